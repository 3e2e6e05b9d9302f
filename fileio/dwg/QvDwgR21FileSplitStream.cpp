#include "fileio/dwg/QvDwgR21FileSplitStream.h"

#include "runtime/QvError.h"

#include <vector>

namespace {

constexpr std::uint16_t kSizeContinues = 0x8000;
constexpr int kSizeWordBits = 16;
constexpr int kLowWordBits = 15;
constexpr std::uint64_t kLargestSize = (std::uint64_t(1) << (kLowWordBits + kSizeWordBits)) - 1;

// count bits (at most 8) at the bit position, most significant first; the caller keeps
// the position within the bytes.
unsigned bitsAt(const std::uint8_t* bytes, std::uint64_t position, int count)
{
  unsigned value = 0;
  for (int i = 0; i < count; ++i, ++position)
    value = value << 1 | ((bytes[position / 8] >> (7 - position % 8)) & 1);
  return value;
}

// A raw 16-bit word at the bit position: its low byte first.
std::uint16_t wordAt(const std::uint8_t* bytes, std::uint64_t position)
{
  return std::uint16_t(bitsAt(bytes, position, 8) | bitsAt(bytes, position + 8, 8) << 8);
}

}

QvDwgStringTrailer splitStringTrailer(const QvDwgStream& bits, std::uint64_t dataStart, std::uint64_t dataEnd)
{
  // Read in place: the trailer of every record is looked for.
  const std::uint8_t* bytes = bits.data();
  if (dataEnd <= dataStart || dataEnd > bits.byteCount() * 8)
    raiseError(eDwgNeedsRecovery);
  QvDwgStringTrailer trailer;
  trailer.hasStrings = bitsAt(bytes, dataEnd - 1, 1) != 0;
  trailer.stringStart = trailer.stringEnd = dataEnd - 1;
  if (!trailer.hasStrings)
    return trailer;
  std::uint64_t sizeStart = dataEnd - 1;
  if (sizeStart - dataStart < kSizeWordBits)
    raiseError(eDwgNeedsRecovery);
  sizeStart -= kSizeWordBits;
  std::uint64_t size = wordAt(bytes, sizeStart);
  if (size & kSizeContinues) {
    if (sizeStart - dataStart < kSizeWordBits)
      raiseError(eDwgNeedsRecovery);
    sizeStart -= kSizeWordBits;
    size = (size & ~std::uint64_t(kSizeContinues)) | std::uint64_t(wordAt(bytes, sizeStart)) << kLowWordBits;
  }
  if (size > sizeStart - dataStart)
    raiseError(eDwgNeedsRecovery);
  trailer.stringStart = sizeStart - size;
  trailer.stringEnd = sizeStart;
  return trailer;
}

void appendStringTrailer(QvDwgStream& out, const QvDwgBitBuffer& strings)
{
  if (strings.bitCount == 0) {
    out.writeBit(false);
    return;
  }
  if (strings.bitCount > kLargestSize)
    throw QvError(eOutOfRange);
  out.writeBits(strings);
  const std::uint64_t size = strings.bitCount;
  if (size >= kSizeContinues) {
    out.writeRawShort(std::uint16_t(size >> kLowWordBits));
    out.writeRawShort(std::uint16_t((size & (kSizeContinues - 1)) | kSizeContinues));
  }
  else {
    out.writeRawShort(std::uint16_t(size));
  }
  out.writeBit(true);
}

QvDwgBitBuffer mergeStringTrailer(const QvDwgBitBuffer& data, const QvDwgBitBuffer& strings)
{
  QvDwgStream out;
  out.writeBits(data);
  appendStringTrailer(out, strings);
  out.seekBits(0);
  return out.readRemainingBits();
}
