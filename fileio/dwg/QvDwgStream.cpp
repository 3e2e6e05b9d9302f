#include "fileio/dwg/QvDwgStream.h"

#include "database/core/QvDxfGroupCodes.h"
#include "fileio/dwg/QvDwgCrc.h"
#include "runtime/QvAnsiString.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {

constexpr double kOne = 1.0;
constexpr std::uint64_t kMaxTextLength = 0xFFFF;
// The T form changes to UTF-16 after the 2004 format.
constexpr int kLastNarrowTextVersion = 25;

std::uint64_t lowBits(unsigned count)
{
  return count >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
}

// The value whose bytes, low first, were read as the most significant bits first
// (1 to 8 bytes).
std::uint64_t swapBytes(std::uint64_t value, unsigned byteCount)
{
  return __builtin_bswap64(value) >> (64 - 8 * byteCount);
}

unsigned bytesNeeded(std::uint64_t value)
{
  unsigned count = 0;
  while (value) {
    ++count;
    value >>= 8;
  }
  return count;
}

[[noreturn]] void malformed()
{
  throw QvError(eDwgNeedsRecovery);
}

}

QvDbHandleValue QvDwgHandleRef::resolve(QvDbHandleValue objectHandle) const
{
  const std::uint64_t base = objectHandle.value();
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  switch (code) {
  case kDwgRefNextHandle:
    if (base == kMax)
      malformed();
    return base + 1;
  case kDwgRefPreviousHandle:
    if (base == 0)
      malformed();
    return base - 1;
  case kDwgRefPlusOffset:
    if (value > kMax - base)
      malformed();
    return base + value;
  case kDwgRefMinusOffset:
    if (value > base)
      malformed();
    return base - value;
  default:
    return value;
  }
}

void QvDwgStream::attachBuffer(const std::uint8_t* data, std::uint32_t size)
{
  if (!data && size)
    throw QvError(eInvalidInput);
  m_bytes.assign(data, data + size);
  m_view = nullptr;
  m_position = 0;
  m_end = std::uint64_t(size) * 8;
}

void QvDwgStream::adoptBuffer(std::vector<std::uint8_t>&& bytes)
{
  m_bytes = std::move(bytes);
  m_view = nullptr;
  m_position = 0;
  m_end = std::uint64_t(m_bytes.size()) * 8;
}

void QvDwgStream::viewBuffer(const std::uint8_t* data, std::uint32_t size)
{
  if (!data && size)
    throw QvError(eInvalidInput);
  m_bytes.clear();
  // An empty view reads like an empty buffer of its own.
  m_view = size ? data : nullptr;
  m_viewSize = size;
  m_position = 0;
  m_end = std::uint64_t(size) * 8;
}

void QvDwgStream::ownBytes()
{
  if (!m_view)
    return;
  m_bytes.assign(m_view, m_view + m_viewSize);
  m_view = nullptr;
}

void QvDwgStream::seekBits(std::uint64_t position)
{
  if (position > m_end)
    throw QvError(eEndOfFile);
  m_position = position;
}

void QvDwgStream::setBitLength(std::uint64_t end)
{
  if (end > std::uint64_t(byteCount()) * 8)
    throw QvError(eEndOfFile);
  m_end = end;
}

void QvDwgStream::trimToWrittenLength()
{
  ownBytes();
  m_bytes.resize((m_end + 7) / 8);
}

void QvDwgStream::skipToByteBoundary()
{
  if (const unsigned offset = unsigned(m_position & 7))
    takeBits(8 - offset);
}

void QvDwgStream::padToByteBoundary()
{
  if (const unsigned offset = unsigned(m_position & 7))
    putBits(0, 8 - offset);
}

void QvDwgStream::requireBits(std::uint64_t count) const
{
  if (count > bitsRemaining())
    throw QvError(eEndOfFile);
}

std::uint64_t QvDwgStream::takeBits(unsigned count)
{
  requireBits(count);
  // Most reads fit in the eight bytes from the current one, and the rest of a read of
  // up to 64 bits in the byte after them: one load, most significant bit first.
  const std::uint8_t* bytes = data();
  const std::size_t first = std::size_t(m_position >> 3);
  const unsigned skip = unsigned(m_position & 7);
  if (count > 0 && first + 8 <= byteCount()) {
    std::uint64_t word;
    std::memcpy(&word, bytes + first, sizeof word);
    if constexpr (std::endian::native == std::endian::little)
      word = __builtin_bswap64(word);
    word <<= skip;
    if (count + skip > 64) {
      if (first + 9 > byteCount())
        return takeBitsOneByOne(count);
      word |= bytes[first + 8] >> (8 - skip);
    }
    m_position += count;
    return word >> (64 - count);
  }
  return takeBitsOneByOne(count);
}

std::uint64_t QvDwgStream::takeBitsOneByOne(unsigned count)
{
  std::uint64_t value = 0;
  while (count) {
    const unsigned available = 8 - unsigned(m_position & 7);
    const unsigned take = std::min(available, count);
    const unsigned byte = data()[m_position >> 3];
    value = (value << take) | ((byte >> (available - take)) & lowBits(take));
    m_position += take;
    count -= take;
  }
  return value;
}

void QvDwgStream::putBits(std::uint64_t value, unsigned count)
{
  ownBytes();
  const std::uint64_t bytesWanted = (m_position + count + 7) / 8;
  if (m_bytes.size() < bytesWanted)
    m_bytes.resize(bytesWanted);
  while (count) {
    const unsigned available = 8 - unsigned(m_position & 7);
    const unsigned put = std::min(available, count);
    const unsigned shift = available - put;
    const unsigned bits = unsigned((value >> (count - put)) & lowBits(put));
    std::uint8_t& byte = m_bytes[m_position >> 3];
    byte = std::uint8_t((byte & ~(lowBits(put) << shift)) | (bits << shift));
    m_position += put;
    count -= put;
  }
  m_end = std::max(m_end, m_position);
}

// ---- Bits ----

bool QvDwgStream::readBit()
{
  return takeBits(1) != 0;
}

void QvDwgStream::writeBit(bool value)
{
  putBits(value ? 1 : 0, 1);
}

std::uint8_t QvDwgStream::readTwoBits()
{
  return std::uint8_t(takeBits(2));
}

void QvDwgStream::writeTwoBits(std::uint8_t value)
{
  putBits(value & 3, 2);
}

std::uint8_t QvDwgStream::readBitTriplet()
{
  std::uint8_t value = 0;
  for (int i = 0; i < 3; ++i) {
    const bool bit = readBit();
    value = std::uint8_t(value << 1 | (bit ? 1 : 0));
    if (!bit)
      break;
  }
  return value;
}

void QvDwgStream::writeBitTriplet(std::uint8_t value)
{
  switch (value) {
  case 0:
    return putBits(0, 1);
  case 2:
    return putBits(2, 2);
  case 6:
    return putBits(6, 3);
  case 7:
    return putBits(7, 3);
  default:
    throw QvError(eInvalidInput);
  }
}

// ---- Raw values ----

std::uint8_t QvDwgStream::readRawChar()
{
  return std::uint8_t(takeBits(8));
}

void QvDwgStream::writeRawChar(std::uint8_t value)
{
  putBits(value, 8);
}

std::uint16_t QvDwgStream::readRawShort()
{
  return std::uint16_t(swapBytes(takeBits(16), 2));
}

void QvDwgStream::writeRawShort(std::uint16_t value)
{
  putBits(swapBytes(value, 2), 16);
}

std::uint32_t QvDwgStream::readRawLong()
{
  return std::uint32_t(swapBytes(takeBits(32), 4));
}

void QvDwgStream::writeRawLong(std::uint32_t value)
{
  putBits(swapBytes(value, 4), 32);
}

double QvDwgStream::readRawDouble()
{
  return storedDouble(std::bit_cast<double>(swapBytes(takeBits(64), 8)));
}

void QvDwgStream::writeRawDouble(double value)
{
  putBits(swapBytes(std::bit_cast<std::uint64_t>(value), 8), 64);
}

void QvDwgStream::readRawBytes(void* destination, std::uint64_t count)
{
  if (count > bitsRemaining() / 8)
    throw QvError(eEndOfFile);
  auto* out = static_cast<std::uint8_t*>(destination);
  if ((m_position & 7) == 0) {
    if (count)
      std::memcpy(out, data() + (m_position >> 3), count);
    m_position += count * 8;
    return;
  }
  // Off a byte boundary each byte joins the tail of one stored byte and the head of the
  // next, which the remaining bits hold.
  // That next byte is there for the last one too, as the bits read run into it. Eight
  // bytes go at a time, through one load of the eight stored bytes they start in.
  const unsigned skip = unsigned(m_position & 7);
  const std::uint8_t* in = data() + (m_position >> 3);
  std::uint64_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= count; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, in + i, sizeof word);
      word = __builtin_bswap64(__builtin_bswap64(word) << skip | in[i + 8] >> (8 - skip));
      std::memcpy(out + i, &word, sizeof word);
    }
  }
  for (; i < count; ++i)
    out[i] = std::uint8_t((in[i] << skip) | (in[i + 1] >> (8 - skip)));
  m_position += count * 8;
}

void QvDwgStream::writeRawBytes(const void* source, std::uint64_t count)
{
  const auto* in = static_cast<const std::uint8_t*>(source);
  ownBytes();
  if (!count)
    return;
  const std::uint64_t first = m_position >> 3;
  const unsigned skip = unsigned(m_position & 7);
  // Off a byte boundary the bytes spill into one more stored byte.
  const std::uint64_t bytesWanted = first + count + (skip ? 1 : 0);
  if (m_bytes.size() < bytesWanted)
    m_bytes.resize(bytesWanted);
  std::uint8_t* out = m_bytes.data() + first;
  if (skip == 0) {
    std::memcpy(out, in, count);
  } else {
    // Each byte ends the stored byte begun before it and begins the next; the bits
    // before the position and after the last one written stay as they were.
    const unsigned kept = 8 - skip;
    std::uint8_t carry = std::uint8_t(out[0] & ~lowBits(kept));
    for (std::uint64_t i = 0; i < count; ++i) {
      out[i] = std::uint8_t(carry | in[i] >> skip);
      carry = std::uint8_t(in[i] << kept);
    }
    out[count] = std::uint8_t(carry | (out[count] & lowBits(kept)));
  }
  m_position += count * 8;
  m_end = std::max(m_end, m_position);
}

QvGePoint2d QvDwgStream::readRawPoint2d()
{
  const double x = readRawDouble();
  return QvGePoint2d(x, readRawDouble());
}

void QvDwgStream::writeRawPoint2d(const QvGePoint2d& point)
{
  writeRawDouble(point.x);
  writeRawDouble(point.y);
}

// ---- Compressed numbers ----

std::int16_t QvDwgStream::readBitShort()
{
  switch (readTwoBits()) {
  case 0:
    return std::int16_t(readRawShort());
  case 1:
    return readRawChar();
  case 2:
    return 0;
  default:
    return 256;
  }
}

void QvDwgStream::writeBitShort(std::int16_t value)
{
  if (value == 0) {
    writeTwoBits(2);
  }
  else if (value == 256) {
    writeTwoBits(3);
  }
  else if (value > 0 && value < 256) {
    writeTwoBits(1);
    writeRawChar(std::uint8_t(value));
  }
  else {
    writeTwoBits(0);
    writeRawShort(std::uint16_t(value));
  }
}

std::int32_t QvDwgStream::readBitLong()
{
  switch (readTwoBits()) {
  case 0:
    return std::int32_t(readRawLong());
  case 1:
    return readRawChar();
  case 2:
    return 0;
  default:
    malformed();
  }
}

void QvDwgStream::writeBitLong(std::int32_t value)
{
  if (value == 0) {
    writeTwoBits(2);
  }
  else if (value > 0 && value < 256) {
    writeTwoBits(1);
    writeRawChar(std::uint8_t(value));
  }
  else {
    writeTwoBits(0);
    writeRawLong(std::uint32_t(value));
  }
}

std::uint64_t QvDwgStream::readBitLongLong()
{
  const unsigned count = unsigned(takeBits(3));
  requireBits(std::uint64_t(count) * 8);
  std::uint64_t value = 0;
  for (unsigned i = 0; i < count; ++i)
    value |= std::uint64_t(readRawChar()) << (8 * i);
  return value;
}

void QvDwgStream::writeBitLongLong(std::uint64_t value)
{
  if (value >> 56)
    throw QvError(eInvalidInput);
  const unsigned count = bytesNeeded(value);
  putBits(count, 3);
  for (unsigned i = 0; i < count; ++i)
    writeRawChar(std::uint8_t(value >> (8 * i)));
}

double QvDwgStream::readBitDouble()
{
  switch (readTwoBits()) {
  case 0:
    return readRawDouble();
  case 1:
    return 1.0;
  case 2:
    return 0.0;
  default:
    malformed();
  }
}

void QvDwgStream::writeBitDouble(double value)
{
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  if (bits == std::bit_cast<std::uint64_t>(kOne)) {
    writeTwoBits(1);
  }
  else if (bits == 0) {
    writeTwoBits(2);
  }
  else {
    writeTwoBits(0);
    writeRawDouble(value);
  }
}

double QvDwgStream::readDefaultedDouble(double defaultValue)
{
  const std::uint8_t code = readTwoBits();
  if (code == 0)
    return defaultValue;
  if (code == 3)
    return readRawDouble();
  std::uint8_t bytes[8];
  std::memcpy(bytes, &defaultValue, 8);
  if (code == 2) {
    const std::uint16_t middle = readRawShort();
    bytes[4] = std::uint8_t(middle);
    bytes[5] = std::uint8_t(middle >> 8);
  }
  const std::uint32_t low = readRawLong();
  for (int i = 0; i < 4; ++i)
    bytes[i] = std::uint8_t(low >> (8 * i));
  double value;
  std::memcpy(&value, bytes, 8);
  return storedDouble(value);
}

void QvDwgStream::writeDefaultedDouble(double value, double defaultValue)
{
  std::uint8_t bytes[8];
  std::uint8_t defaults[8];
  std::memcpy(bytes, &value, 8);
  std::memcpy(defaults, &defaultValue, 8);
  if (std::memcmp(bytes, defaults, 8) == 0) {
    writeTwoBits(0);
    return;
  }
  if (std::memcmp(bytes + 4, defaults + 4, 4) == 0) {
    writeTwoBits(1);
  }
  else if (std::memcmp(bytes + 6, defaults + 6, 2) == 0) {
    writeTwoBits(2);
    writeRawChar(bytes[4]);
    writeRawChar(bytes[5]);
  }
  else {
    writeTwoBits(3);
    writeRawDouble(value);
    return;
  }
  writeRawBytes(bytes, 4);
}

QvGePoint3d QvDwgStream::readBitPoint3d()
{
  const double x = readBitDouble();
  const double y = readBitDouble();
  return QvGePoint3d(x, y, readBitDouble());
}

void QvDwgStream::writeBitPoint3d(const QvGePoint3d& point)
{
  writeBitDouble(point.x);
  writeBitDouble(point.y);
  writeBitDouble(point.z);
}

QvGePoint3d QvDwgStream::readDefaultedPoint3d(const QvGePoint3d& defaultPoint)
{
  const double x = readDefaultedDouble(defaultPoint.x);
  const double y = readDefaultedDouble(defaultPoint.y);
  return QvGePoint3d(x, y, readDefaultedDouble(defaultPoint.z));
}

void QvDwgStream::writeDefaultedPoint3d(const QvGePoint3d& point, const QvGePoint3d& defaultPoint)
{
  writeDefaultedDouble(point.x, defaultPoint.x);
  writeDefaultedDouble(point.y, defaultPoint.y);
  writeDefaultedDouble(point.z, defaultPoint.z);
}

// ---- Modular numbers ----

std::uint64_t QvDwgStream::readModularChar(int* byteCount)
{
  constexpr int kMostBytes = 10;
  std::uint64_t value = 0;
  for (int i = 0; i < kMostBytes; ++i) {
    const std::uint8_t byte = readRawChar();
    const std::uint64_t group = byte & 0x7F;
    const int shift = 7 * i;
    // The tenth byte has room for one bit only.
    if (shift == 63 && group > 1)
      malformed();
    value |= group << shift;
    if (!(byte & 0x80)) {
      if (byteCount)
        *byteCount = i + 1;
      return value;
    }
  }
  malformed();
}

void QvDwgStream::writeModularChar(std::uint64_t value)
{
  do {
    std::uint8_t byte = value & 0x7F;
    value >>= 7;
    if (value)
      byte |= 0x80;
    writeRawChar(byte);
  } while (value);
}

std::int32_t QvDwgStream::readSignedModularChar(int* byteCount)
{
  constexpr int kMostBytes = 6;
  std::uint64_t magnitude = 0;
  for (int i = 0; i < kMostBytes; ++i) {
    const std::uint8_t byte = readRawChar();
    const int shift = 7 * i;
    if (byte & 0x80) {
      magnitude |= std::uint64_t(byte & 0x7F) << shift;
      continue;
    }
    magnitude |= std::uint64_t(byte & 0x3F) << shift;
    const bool negative = (byte & 0x40) != 0;
    if (magnitude > (negative ? 0x80000000u : 0x7FFFFFFFu))
      malformed();
    if (byteCount)
      *byteCount = i + 1;
    return negative ? std::int32_t(-std::int64_t(magnitude)) : std::int32_t(magnitude);
  }
  malformed();
}

void QvDwgStream::writeSignedModularChar(std::int32_t value)
{
  const bool negative = value < 0;
  std::uint64_t magnitude = negative ? std::uint64_t(-std::int64_t(value)) : std::uint64_t(value);
  while (magnitude > 0x3F) {
    writeRawChar(std::uint8_t((magnitude & 0x7F) | 0x80));
    magnitude >>= 7;
  }
  writeRawChar(std::uint8_t(magnitude | (negative ? 0x40 : 0)));
}

std::uint32_t QvDwgStream::readModularShort()
{
  constexpr int kMostShorts = 3;
  std::uint64_t value = 0;
  for (int i = 0; i < kMostShorts; ++i) {
    const std::uint16_t word = readRawShort();
    value |= std::uint64_t(word & 0x7FFF) << (15 * i);
    if (!(word & 0x8000)) {
      if (value > 0xFFFFFFFFu)
        malformed();
      return std::uint32_t(value);
    }
  }
  malformed();
}

void QvDwgStream::writeModularShort(std::uint32_t value)
{
  do {
    std::uint16_t word = value & 0x7FFF;
    value >>= 15;
    if (value)
      word |= 0x8000;
    writeRawShort(word);
  } while (value);
}

// ---- Handles ----

QvDwgHandleRef QvDwgStream::readHandleRef()
{
  QvDwgHandleRef reference;
  reference.code = std::uint8_t(takeBits(4));
  const unsigned count = unsigned(takeBits(4));
  if (count > 8)
    malformed();
  reference.value = takeBits(count * 8);
  return reference;
}

void QvDwgStream::writeHandleRef(std::uint8_t code, std::uint64_t value)
{
  if (code > 15)
    throw QvError(eInvalidInput);
  const unsigned count = bytesNeeded(value);
  putBits(code, 4);
  putBits(count, 4);
  putBits(value, count * 8);
}

// ---- Texts ----

QvString QvDwgStream::readNarrowText(int codePage)
{
  const std::uint16_t length = std::uint16_t(readBitShort());
  if (length > bitsRemaining() / 8)
    throw QvError(eEndOfFile);
  std::vector<char> bytes(length);
  readRawBytes(bytes.data(), length);
  const auto zero = std::find(bytes.begin(), bytes.end(), '\0');
  const int used = int(zero - bytes.begin());
  return used ? QvString(bytes.data(), used, codePage) : QvString();
}

void QvDwgStream::writeNarrowText(const QvString& text, int codePage)
{
  const QvAnsiString narrow(text, codePage);
  if (std::uint64_t(narrow.length()) > kMaxTextLength)
    throw QvError(eStringTooLong);
  writeBitShort(std::int16_t(std::uint16_t(narrow.length())));
  writeRawBytes(narrow.text(), std::uint64_t(narrow.length()));
}

QvString QvDwgStream::readWideText()
{
  const std::uint16_t length = std::uint16_t(readBitShort());
  if (length > bitsRemaining() / 16)
    throw QvError(eEndOfFile);
  std::u16string units(length, u'\0');
  for (char16_t& unit : units)
    unit = char16_t(readRawShort());
  const std::size_t used = units.find(u'\0');
  return QvString(units.data(), int(used == std::u16string::npos ? units.size() : used));
}

void QvDwgStream::writeWideText(const QvString& text)
{
  const int length = text.length();
  if (std::uint64_t(length) > kMaxTextLength)
    throw QvError(eStringTooLong);
  writeBitShort(std::int16_t(std::uint16_t(length)));
  const char16_t* units = text.text();
  for (int i = 0; i < length; ++i)
    writeRawShort(units[i]);
}

QvString QvDwgStream::readText(int version, int codePage)
{
  return version > kLastNarrowTextVersion ? readWideText() : readNarrowText(codePage);
}

void QvDwgStream::writeText(const QvString& text, int version, int codePage)
{
  if (version > kLastNarrowTextVersion)
    writeWideText(text);
  else
    writeNarrowText(text, codePage);
}

// ---- Bit runs ----

QvDwgBitBuffer QvDwgStream::readRemainingBits()
{
  QvDwgBitBuffer bits;
  bits.bitCount = bitsRemaining();
  bits.bytes.resize((bits.bitCount + 7) / 8);
  const std::uint64_t wholeBytes = bits.bitCount / 8;
  readRawBytes(bits.bytes.data(), wholeBytes);
  if (const unsigned rest = unsigned(bits.bitCount & 7))
    bits.bytes[wholeBytes] = std::uint8_t(takeBits(rest) << (8 - rest));
  return bits;
}

void QvDwgStream::writeBits(const QvDwgBitBuffer& bits)
{
  const std::uint64_t wholeBytes = bits.bitCount / 8;
  const unsigned rest = unsigned(bits.bitCount & 7);
  if (bits.bytes.size() < wholeBytes + (rest ? 1 : 0))
    throw QvError(eInvalidInput);
  writeRawBytes(bits.bytes.data(), wholeBytes);
  if (rest)
    putBits(bits.bytes[wholeBytes] >> (8 - rest), rest);
}

// ---- CRC ----

std::uint16_t QvDwgStream::crcUpToPosition(std::uint16_t seed, std::uint64_t fromByte) const
{
  const std::uint64_t toByte = m_position / 8;
  if (fromByte > toByte)
    throw QvError(eInvalidInput);
  return dwgCrc8(seed, data() + fromByte, std::size_t(toByte - fromByte));
}

void QvDwgStream::checkCrc(std::uint16_t seed, std::uint64_t fromByte)
{
  skipToByteBoundary();
  const std::uint16_t expected = crcUpToPosition(seed, fromByte);
  if (readRawShort() != expected)
    throw QvError(eDwgCrcDoesNotMatch);
}

void QvDwgStream::writeCrc(std::uint16_t seed, std::uint64_t fromByte)
{
  padToByteBoundary();
  writeRawShort(crcUpToPosition(seed, fromByte));
}
