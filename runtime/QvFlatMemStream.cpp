#include "runtime/QvFlatMemStream.h"

#include "runtime/QvError.h"

#include <cstring>
#include <limits>

QvFlatMemStream::QvFlatMemStream(std::uint8_t* data, std::uint32_t length, std::uint32_t start)
    : m_data(data), m_end(start + length), m_position(start)
{
  const std::uint64_t end = std::uint64_t{start} + length;
  if (end > std::numeric_limits<std::uint32_t>::max() || (!data && end > 0))
    raiseError(eInvalidInput);
}

QvSmartPtr<QvStreamBuf> QvFlatMemStream::makeStream(std::uint8_t* data, std::uint32_t length,
                                                    std::uint32_t start)
{
  return QvRxObjectImpl<QvFlatMemStream>::createObject(data, length, start);
}

std::uint32_t QvFlatMemStream::moveTo(std::int32_t offset, int origin)
{
  m_position = streamSeekTarget(offset, origin, m_position, m_end);
  return m_position;
}

std::uint8_t QvFlatMemStream::readByte()
{
  if (m_position >= m_end)
    raiseError(eEndOfFile);
  return m_data[m_position++];
}

// Copies use memmove: a destination stream may lie over the same block.
void QvFlatMemStream::readBlock(void* destination, std::uint32_t count)
{
  if (count > m_end - m_position)
    raiseError(eEndOfFile);
  if (count > 0)
    std::memmove(destination, m_data + m_position, count);
  m_position += count;
}

void QvFlatMemStream::writeByte(std::uint8_t value)
{
  if (m_position >= m_end)
    raiseError(eEndOfFile);
  m_data[m_position++] = value;
}

void QvFlatMemStream::writeBlock(const void* source, std::uint32_t count)
{
  if (count > m_end - m_position)
    raiseError(eEndOfFile);
  if (count > 0)
    std::memmove(m_data + m_position, source, count);
  m_position += count;
}

void QvFlatMemStream::copyRangeTo(QvStreamBuf* destination, std::uint32_t from, std::uint32_t to)
{
  if (!destination)
    raiseError(eInvalidInput);
  if (from > m_end || to > m_end)
    raiseError(eEndOfFile);
  if (to > from)
    destination->writeBlock(m_data + from, to - from);
}
