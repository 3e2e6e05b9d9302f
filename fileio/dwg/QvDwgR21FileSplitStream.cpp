#include "fileio/dwg/QvDwgR21FileSplitStream.h"

#include "runtime/QvError.h"

namespace {

constexpr std::uint16_t kSizeContinues = 0x8000;
constexpr int kSizeWordBits = 16;
constexpr int kLowWordBits = 15;
constexpr std::uint64_t kLargestSize = (std::uint64_t(1) << (kLowWordBits + kSizeWordBits)) - 1;

[[noreturn]] void damaged()
{
  throw QvError(eDwgNeedsRecovery);
}

}

QvDwgStringTrailer splitStringTrailer(const QvDwgStream& bits, std::uint64_t dataStart, std::uint64_t dataEnd)
{
  if (dataEnd <= dataStart || dataEnd > bits.buffer().size() * 8)
    damaged();
  QvDwgStream probe;
  probe.attachBuffer(bits.buffer().data(), std::uint32_t(bits.buffer().size()));
  probe.seekBits(dataEnd - 1);
  QvDwgStringTrailer trailer;
  trailer.hasStrings = probe.readBit();
  trailer.stringStart = trailer.stringEnd = dataEnd - 1;
  if (!trailer.hasStrings)
    return trailer;
  std::uint64_t sizeStart = dataEnd - 1;
  if (sizeStart - dataStart < kSizeWordBits)
    damaged();
  sizeStart -= kSizeWordBits;
  probe.seekBits(sizeStart);
  std::uint64_t size = probe.readRawShort();
  if (size & kSizeContinues) {
    if (sizeStart - dataStart < kSizeWordBits)
      damaged();
    sizeStart -= kSizeWordBits;
    probe.seekBits(sizeStart);
    size = (size & ~std::uint64_t(kSizeContinues)) | std::uint64_t(probe.readRawShort()) << kLowWordBits;
  }
  if (size > sizeStart - dataStart)
    damaged();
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
