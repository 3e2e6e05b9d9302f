#include "fileio/dwg/QvDwgCrc.h"

#include "runtime/QvError.h"
#include "runtime/QvRxClass.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QV_DWG_CRC_FOLDS 1
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Slice k holds the CRC of each byte followed by k zero bytes, so that eight bytes are
// taken in one step.
constexpr std::array<std::array<std::uint16_t, 256>, 8> makeCrcSlices()
{
  std::array<std::array<std::uint16_t, 256>, 8> slices{};
  slices[0] = kCrcTable;
  for (std::size_t k = 1; k < slices.size(); ++k) {
    for (unsigned i = 0; i < 256; ++i) {
      const std::uint16_t previous = slices[k - 1][i];
      slices[k][i] = std::uint16_t((previous >> 8) ^ kCrcTable[previous & 0xFF]);
    }
  }
  return slices;
}

constexpr std::array<std::array<std::uint16_t, 256>, 8> kCrcSlices = makeCrcSlices();

constexpr std::array<std::uint32_t, 256> makeCrc32Table()
{
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit)
      value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    table[i] = value;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrc32Table = makeCrc32Table();

template <class Wrapper>
QvSmartPtr<Wrapper> wrapStream(QvStreamBuf* stream)
{
  if (!stream)
    throw QvError(eNullObjectPointer);
  QvSmartPtr<Wrapper> wrapper = QvRxObjectImpl<Wrapper>::createObject();
  wrapper->setWrapped(stream);
  return wrapper;
}

std::uint16_t stepCrc(std::uint16_t crc, std::uint8_t byte)
{
  return std::uint16_t((crc >> 8) ^ kCrcTable[(crc ^ byte) & 0xFF]);
}

std::uint16_t tableCrc(std::uint16_t seed, const std::uint8_t* data, std::size_t size)
{
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const unsigned first = seed ^ (data[i] | unsigned(data[i + 1]) << 8);
    seed = std::uint16_t(kCrcSlices[7][first & 0xFF] ^ kCrcSlices[6][first >> 8] ^ kCrcSlices[5][data[i + 2]] ^
                         kCrcSlices[4][data[i + 3]] ^ kCrcSlices[3][data[i + 4]] ^ kCrcSlices[2][data[i + 5]] ^
                         kCrcSlices[1][data[i + 6]] ^ kCrcSlices[0][data[i + 7]]);
  }
  for (; i < size; ++i)
    seed = stepCrc(seed, data[i]);
  return seed;
}

#ifdef QV_DWG_CRC_FOLDS

// Carry-less folding. The CRC from 0 is the remainder of the bytes as one polynomial
// (each byte's bit 0 its highest term) times x^16, by the polynomial 0x18005; a seed
// adds into the first two bytes. A block of 16 bytes followed by D more bits adds the
// remainder of its polynomial times x^D, which its two 64-bit halves reach by two
// carry-less products: blocks fold into the next until one is left, which the tables
// then take like any other 16 bytes. Bit-reflected factors give a product one place
// short, so each factor is the remainder of x^(n - 1) in place of x^n.

// The remainder of x^n by 0x18005, bit i the term x^i.
constexpr std::uint64_t powerRemainder(unsigned n)
{
  std::uint64_t value = 1;
  for (unsigned i = 0; i < n; ++i) {
    value <<= 1;
    if (value & 0x10000)
      value ^= 0x18005;
  }
  return value;
}

// The factor as a reflected 64-bit half takes it: the term x^i in bit 63 - i.
constexpr std::uint64_t reflected(std::uint64_t value)
{
  std::uint64_t result = 0;
  for (unsigned i = 0; i < 64; ++i) {
    if (value >> i & 1)
      result |= std::uint64_t(1) << (63 - i);
  }
  return result;
}

// Folding over the 128 bits of the next block: the first half (the higher terms) by
// x^(128 + 64), the second by x^128.
constexpr std::uint64_t kFoldFirstHalf = reflected(powerRemainder(128 + 64 - 1));
constexpr std::uint64_t kFoldSecondHalf = reflected(powerRemainder(128 - 1));

__attribute__((target("pclmul"))) std::uint16_t foldedCrc(std::uint16_t seed, const std::uint8_t* data,
                                                          std::size_t size)
{
  const __m128i factors = _mm_set_epi64x(std::int64_t(kFoldSecondHalf), std::int64_t(kFoldFirstHalf));
  __m128i block = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), _mm_cvtsi32_si128(seed));
  std::size_t at = 16;
  for (; at + 16 <= size; at += 16) {
    const __m128i first = _mm_clmulepi64_si128(block, factors, 0x00);
    const __m128i second = _mm_clmulepi64_si128(block, factors, 0x11);
    block = _mm_xor_si128(_mm_xor_si128(first, second), _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)));
  }
  std::uint8_t last[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), block);
  return tableCrc(tableCrc(0, last, sizeof last), data + at, size - at);
}

bool canFold()
{
  static const bool supported = __builtin_cpu_supports("pclmul");
  return supported;
}

#endif

}

QV_DEFINE_RTTI_MEMBERS(QvStreamWithCrc, QvStreamBuf, u"QvStreamWithCrc")
QV_DEFINE_MEMBERS(QvStreamWithCrc16, QvStreamWithCrc, u"QvStreamWithCrc16")
QV_DEFINE_MEMBERS(QvStreamWithCrc32, QvStreamWithCrc, u"QvStreamWithCrc32")

std::uint16_t dwgCrc8(std::uint16_t seed, const std::uint8_t* data, std::size_t size)
{
#ifdef QV_DWG_CRC_FOLDS
  // Folding pays from a few blocks on.
  if (size >= 64 && canFold())
    return foldedCrc(seed, data, size);
#endif
  return tableCrc(seed, data, size);
}

std::uint32_t dwgCrc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size)
{
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i)
    crc = (crc >> 8) ^ kCrc32Table[(crc ^ data[i]) & 0xFF];
  return ~crc;
}

QvString QvStreamWithCrc::streamName() const
{
  return inner()->streamName();
}

QvStreamBuf* QvStreamWithCrc::inner() const
{
  if (!m_stream)
    throw QvError(eNullObjectPointer);
  return m_stream.get();
}

std::uint8_t QvStreamWithCrc::readByte()
{
  const std::uint8_t byte = inner()->readByte();
  runCrc(&byte, 1);
  return byte;
}

void QvStreamWithCrc::readBlock(void* destination, std::uint32_t count)
{
  inner()->readBlock(destination, count);
  runCrc(static_cast<const std::uint8_t*>(destination), count);
}

void QvStreamWithCrc::writeByte(std::uint8_t value)
{
  inner()->writeByte(value);
  runCrc(&value, 1);
}

void QvStreamWithCrc::writeBlock(const void* source, std::uint32_t count)
{
  inner()->writeBlock(source, count);
  runCrc(static_cast<const std::uint8_t*>(source), count);
}

std::uint32_t dwgPageChecksum(std::uint32_t seed, const std::uint8_t* data, std::size_t size)
{
  constexpr std::size_t kChunk = 0x15B0;
  constexpr std::uint32_t kModulus = 0xFFF1;
  std::uint32_t low = seed & 0xFFFF;
  std::uint32_t high = seed >> 16;
  while (size > 0) {
    const std::size_t chunk = size < kChunk ? size : kChunk;
    std::size_t i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time: the running total gains sixteen times the byte sum before
    // them and each byte weighted by the count of totals it enters (16 for the first,
    // 1 for the last); the same values, as no sum overflows within a chunk.
    const __m128i zero = _mm_setzero_si128();
    const __m128i firstWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i secondWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    for (; i + 16 <= chunk; i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      const __m128i sums = _mm_sad_epu8(bytes, zero);
      __m128i weighted = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), firstWeights),
                                       _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), secondWeights));
      weighted = _mm_add_epi32(weighted, _mm_shuffle_epi32(weighted, 0x4E));
      weighted = _mm_add_epi32(weighted, _mm_shuffle_epi32(weighted, 0xB1));
      high += 16 * low + std::uint32_t(_mm_cvtsi128_si32(weighted));
      low += std::uint32_t(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
    }
#endif
    for (; i < chunk; ++i) {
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
  return wrapStream<QvStreamWithCrc16>(stream);
}

void QvStreamWithCrc16::checkZero() const
{
  if (m_crc != 0)
    throw QvError(eDwgCrcDoesNotMatch);
}

QvSmartPtr<QvStreamWithCrc32> QvStreamWithCrc32::wrap(QvStreamBuf* stream)
{
  return wrapStream<QvStreamWithCrc32>(stream);
}

QvStreamWithCrc16* queryCrc16Stream(QvStreamBuf* stream)
{
  return dynamic_cast<QvStreamWithCrc16*>(stream);
}
