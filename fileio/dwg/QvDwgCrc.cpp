#include "fileio/dwg/QvDwgCrc.h"

#include "runtime/QvError.h"

#include <array>

namespace {

constexpr std::array<std::uint16_t, 256> makeCrcTable()
{
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned value = i;
    for (int bit = 0; bit < 8; ++bit)
      value = (value & 1) ? (value >> 1) ^ 0xA001 : value >> 1;
    table[i] = std::uint16_t(value);
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = makeCrcTable();

std::uint16_t stepCrc(std::uint16_t crc, std::uint8_t byte)
{
  return std::uint16_t((crc >> 8) ^ kCrcTable[(crc ^ byte) & 0xFF]);
}

}

std::uint16_t dwgCrc8(std::uint16_t seed, const std::uint8_t* data, std::size_t size)
{
  for (std::size_t i = 0; i < size; ++i)
    seed = stepCrc(seed, data[i]);
  return seed;
}

std::uint32_t dwgCrc32(const std::uint8_t* data, std::size_t size)
{
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

std::uint32_t dwgPageChecksum(std::uint32_t seed, const std::uint8_t* data, std::size_t size)
{
  constexpr std::size_t kChunk = 0x15B0;
  constexpr std::uint32_t kModulus = 0xFFF1;
  std::uint32_t low = seed & 0xFFFF;
  std::uint32_t high = seed >> 16;
  while (size > 0) {
    const std::size_t chunk = size < kChunk ? size : kChunk;
    for (std::size_t i = 0; i < chunk; ++i) {
      low += data[i];
      high += low;
    }
    low %= kModulus;
    high %= kModulus;
    data += chunk;
    size -= chunk;
  }
  return high << 16 | low;
}

QvSmartPtr<QvStreamWithCrc16> QvStreamWithCrc16::wrap(QvStreamBuf* stream)
{
  if (!stream)
    throw QvError(eNullObjectPointer);
  return QvRxObjectImpl<QvStreamWithCrc16>::createObject(stream);
}

void QvStreamWithCrc16::checkZero() const
{
  if (m_crc != 0)
    throw QvError(eDwgCrcDoesNotMatch);
}

std::uint8_t QvStreamWithCrc16::readByte()
{
  const std::uint8_t byte = m_stream->readByte();
  m_crc = stepCrc(m_crc, byte);
  return byte;
}

void QvStreamWithCrc16::readBlock(void* destination, std::uint32_t count)
{
  m_stream->readBlock(destination, count);
  m_crc = dwgCrc8(m_crc, static_cast<const std::uint8_t*>(destination), count);
}

void QvStreamWithCrc16::writeByte(std::uint8_t value)
{
  m_stream->writeByte(value);
  m_crc = stepCrc(m_crc, value);
}

void QvStreamWithCrc16::writeBlock(const void* source, std::uint32_t count)
{
  m_stream->writeBlock(source, count);
  m_crc = dwgCrc8(m_crc, static_cast<const std::uint8_t*>(source), count);
}

QvStreamWithCrc16* queryCrc16Stream(QvStreamBuf* stream)
{
  return dynamic_cast<QvStreamWithCrc16*>(stream);
}
