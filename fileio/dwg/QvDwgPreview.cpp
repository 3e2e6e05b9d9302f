#include "fileio/dwg/QvDwgPreview.h"

#include "fileio/dwg/QvDwgPagedContainer.h"
#include "fileio/dwg/QvDwgStream.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr std::uint8_t kPreviewStart[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                            0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
constexpr std::uint8_t kPreviewEnd[16] = {0xE0, 0xDA, 0x92, 0xF8, 0x2B, 0xC9, 0xD7, 0xD7,
                                          0x62, 0xA8, 0x35, 0xC0, 0x62, 0xBB, 0xEF, 0xD4};
constexpr std::uint32_t kPreviewAddressAt = 13;
constexpr std::uint32_t kEntrySize = 9;
// The information header: its size, then the signed width and height.
constexpr std::size_t kInfoHeaderMinimum = 12;
constexpr std::uint32_t kAppInfoFormat = 3;
constexpr std::uint32_t kAppInfoChecksumSize = 16;

enum PreviewEntry : std::uint8_t
{
  kHeaderEntry = 1,
  kBitmapEntry = 2,
  kMetafileEntry = 3,
};

std::uint32_t u32(const std::uint8_t* at)
{
  return dwgUInt32At(at);
}

std::vector<std::uint8_t> bytesAt(QvStreamBuf* stream, std::uint64_t address, std::uint64_t count)
{
  return readDwgFileBytes(stream, address, count);
}

int infoHeaderField(const std::vector<std::uint8_t>& bitmap, std::size_t at)
{
  if (bitmap.size() < kInfoHeaderMinimum)
    return 0;
  const std::int32_t value = std::int32_t(u32(&bitmap[at]));
  return value < 0 ? -value : value;
}

// The texts of the properties: a 16-bit count that includes a closing zero, of bytes in
// the drawing's code page, or of UTF-16 units in the 2007 format.
QvString readCountedText(QvDwgStream& in, int codePage, bool wide)
{
  const std::uint16_t count = in.readRawShort();
  if (count > in.bitsRemaining() / (wide ? 16 : 8))
    throw QvError(eDwgNeedsRecovery);
  if (wide) {
    std::u16string units(count, u'\0');
    for (char16_t& unit : units)
      unit = char16_t(in.readRawShort());
    units.resize(std::min<std::size_t>(units.find(u'\0'), count));
    return units.empty() ? QvString() : QvString(units.c_str(), int(units.size()));
  }
  if (count == 0)
    return QvString();
  std::vector<char> bytes(count);
  in.readRawBytes(bytes.data(), count);
  const std::size_t length = strnlen(bytes.data(), count);
  return length ? QvString(bytes.data(), int(length), codePage) : QvString();
}

// A 16-bit count of UTF-16 units that includes a closing zero, then the units.
QvString readCountedWideText(QvDwgStream& in)
{
  const std::uint16_t count = in.readRawShort();
  if (count > in.bitsRemaining() / 16)
    throw QvError(eDwgNeedsRecovery);
  std::u16string units(count, u'\0');
  for (char16_t& unit : units)
    unit = char16_t(in.readRawShort());
  const std::size_t length = units.find(u'\0');
  return QvString(units.data(), int(length == std::u16string::npos ? units.size() : length));
}

QvDwgSummaryInfo::Time readTime(QvDwgStream& in)
{
  QvDwgSummaryInfo::Time value;
  value.day = in.readRawLong();
  value.milliseconds = in.readRawLong();
  return value;
}

}

int QvDwgPreviewImage::width() const
{
  return infoHeaderField(bitmap, 4);
}

int QvDwgPreviewImage::height() const
{
  return infoHeaderField(bitmap, 8);
}

QvDwgPreviewImage readDwgPreviewImage(QvStreamBuf* stream)
{
  if (!stream)
    throw QvError(eNullObjectPointer);
  if (stream->size() < kPreviewAddressAt + 4)
    throw QvError(eEndOfFile);
  const std::uint32_t address = u32(bytesAt(stream, kPreviewAddressAt, 4).data());
  const std::vector<std::uint8_t> head = bytesAt(stream, address, sizeof(kPreviewStart) + 5);
  if (address == 0 || std::memcmp(head.data(), kPreviewStart, sizeof(kPreviewStart)) != 0)
    throw QvError(eDwgNeedsRecovery);
  const std::uint32_t size = u32(&head[16]);
  const std::uint64_t entries = std::uint64_t(address) + sizeof(kPreviewStart) + 4;
  const std::vector<std::uint8_t> block = bytesAt(stream, entries, std::uint64_t(size) + sizeof(kPreviewEnd));
  if (std::memcmp(block.data() + size, kPreviewEnd, sizeof(kPreviewEnd)) != 0)
    throw QvError(eDwgNeedsRecovery);
  const std::size_t count = block.empty() ? 0 : block[0];
  if (size < 1 + count * kEntrySize)
    throw QvError(eDwgNeedsRecovery);
  QvDwgPreviewImage image;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = &block[1 + i * kEntrySize];
    std::vector<std::uint8_t>* into = entry[0] == kHeaderEntry   ? &image.header
                                      : entry[0] == kBitmapEntry ? &image.bitmap
                                      : entry[0] == kMetafileEntry ? &image.metafile
                                                                   : nullptr;
    if (into)
      *into = bytesAt(stream, u32(entry + 1), u32(entry + 5));
  }
  return image;
}

QvDwgSummaryInfo readDwgSummaryInfo(QvStreamBuf* stream)
{
  return readContainerSummaryInfo(*openDwgPagedContainer(stream));
}

QvDwgSummaryInfo readContainerSummaryInfo(const QvDwgPagedContainer& container)
{
  const std::vector<std::uint8_t> bytes = container.readSection("AcDb:SummaryInfo", true);
  QvDwgSummaryInfo info;
  if (bytes.empty())
    return info;
  QvDwgStream in;
  in.attachBuffer(bytes.data(), std::uint32_t(bytes.size()));
  const int codePage = container.codePage();
  const bool wide = container.hasWideTexts();
  QvString* const texts[] = {&info.title,    &info.subject,     &info.author,         &info.keywords,
                             &info.comments, &info.lastSavedBy, &info.revisionNumber, &info.hyperlinkBase};
  for (QvString* text : texts)
    *text = readCountedText(in, codePage, wide);
  info.totalEditingTime = readTime(in);
  info.created = readTime(in);
  info.updated = readTime(in);
  const std::size_t count = in.readRawShort();
  // Each property takes at least its two counts.
  if (count > in.bitsRemaining() / 8 / 4)
    throw QvError(eDwgNeedsRecovery);
  for (std::size_t i = 0; i < count; ++i) {
    QvString name = readCountedText(in, codePage, wide);
    info.customProperties.emplace_back(std::move(name), readCountedText(in, codePage, wide));
  }
  return info;
}

QvDwgAppInfo readDwgAppInfo(QvStreamBuf* stream)
{
  const std::unique_ptr<QvDwgPagedContainer> container = openDwgPagedContainer(stream);
  const std::vector<std::uint8_t> bytes = container->readSection("AcDb:AppInfo", true);
  QvDwgAppInfo info;
  if (bytes.empty())
    return info;
  QvDwgStream in;
  in.attachBuffer(bytes.data(), std::uint32_t(bytes.size()));
  if (in.readRawLong() != kAppInfoFormat)
    throw QvError(eDwgNeedsRecovery);
  info.listName = readCountedWideText(in);
  const std::uint32_t count = in.readRawLong();
  // Each text takes at least its checksum and its count.
  if (count > in.bitsRemaining() / 8 / (kAppInfoChecksumSize + 2))
    throw QvError(eDwgNeedsRecovery);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t checksum[kAppInfoChecksumSize];
    in.readRawBytes(checksum, kAppInfoChecksumSize);
    info.texts.push_back(readCountedWideText(in));
  }
  return info;
}
