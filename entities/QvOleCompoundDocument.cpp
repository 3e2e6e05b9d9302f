#include "entities/QvOleCompoundDocument.h"

#include "runtime/QvError.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint32_t kHeaderSize = 512;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint32_t kEntrySize = 128;
constexpr std::uint32_t kHeaderFatEntries = 109;
constexpr std::uint8_t kStreamEntry = 2;
constexpr std::uint8_t kRootEntry = 5;
// Clipboard formats of presentations.
constexpr std::uint32_t kFormatMetafilePicture = 3;
constexpr std::uint32_t kFormatDib = 8;
constexpr std::uint32_t kFormatEnhancedMetafile = 14;

[[noreturn]] void damaged()
{
  throw QvError(eInvalidInput);
}

std::uint32_t littleDword(const std::uint8_t* p)
{
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t littleWord(const std::uint8_t* p)
{
  return std::uint16_t(p[0] | p[1] << 8);
}

// Reads little-endian fields of a byte block; past its end the block is damaged.
class Fields
{
public:
  explicit Fields(const std::vector<std::uint8_t>& bytes)
      : m_bytes(bytes)
  {
  }
  const std::uint8_t* take(std::size_t count)
  {
    if (count > m_bytes.size() - m_position)
      damaged();
    const std::uint8_t* at = m_bytes.data() + m_position;
    m_position += count;
    return at;
  }
  std::uint32_t dword() { return littleDword(take(4)); }

private:
  const std::vector<std::uint8_t>& m_bytes;
  std::size_t m_position = 0;
};

}

QvOleCompoundDocument::QvOleCompoundDocument(const std::uint8_t* bytes, std::size_t size)
    : m_bytes(bytes), m_size(size)
{
  if (size < kHeaderSize || std::memcmp(bytes, kSignature, sizeof kSignature) != 0)
    damaged();
  const std::uint16_t sectorShift = littleWord(bytes + 0x1E);
  const std::uint16_t miniShift = littleWord(bytes + 0x20);
  if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6)
    damaged();
  m_sectorSize = 1u << sectorShift;
  m_miniSectorSize = 1u << miniShift;
  m_miniCutoff = littleDword(bytes + 0x38);
  const std::uint32_t fatSectors = littleDword(bytes + 0x2C);
  const std::uint32_t firstDirectory = littleDword(bytes + 0x30);
  const std::uint32_t firstMiniFat = littleDword(bytes + 0x3C);
  std::uint32_t difatSector = littleDword(bytes + 0x44);
  const std::uint32_t difatSectors = littleDword(bytes + 0x48);

  // The FAT sectors: the header's list, then the chained extension sectors.
  const std::size_t sectorCount = (size - std::min<std::size_t>(size, m_sectorSize)) / m_sectorSize;
  if (fatSectors > sectorCount)
    damaged();
  std::vector<std::uint32_t> fatSectorList;
  for (std::uint32_t i = 0; i < std::min(fatSectors, kHeaderFatEntries); ++i)
    fatSectorList.push_back(littleDword(bytes + 0x4C + 4 * i));
  const std::uint32_t perSector = m_sectorSize / 4;
  for (std::uint32_t d = 0; d < difatSectors && fatSectorList.size() < fatSectors; ++d) {
    if (d > sectorCount)
      damaged();
    const std::uint8_t* extension = sector(difatSector);
    for (std::uint32_t i = 0; i + 1 < perSector && fatSectorList.size() < fatSectors; ++i)
      fatSectorList.push_back(littleDword(extension + 4 * i));
    difatSector = littleDword(extension + 4 * (perSector - 1));
  }
  if (fatSectorList.size() != fatSectors)
    damaged();
  for (const std::uint32_t index : fatSectorList) {
    const std::uint8_t* table = sector(index);
    for (std::uint32_t i = 0; i < perSector; ++i)
      m_fat.push_back(littleDword(table + 4 * i));
  }

  // The directory: every entry of its chain.
  for (const std::uint32_t index : chain(firstDirectory, m_fat)) {
    const std::uint8_t* block = sector(index);
    for (std::uint32_t offset = 0; offset + kEntrySize <= m_sectorSize; offset += kEntrySize) {
      const std::uint8_t* raw = block + offset;
      Entry entry;
      const std::uint16_t nameBytes = std::min<std::uint16_t>(littleWord(raw + 64), 64);
      for (std::uint16_t i = 0; i + 1 < nameBytes; i += 2) {
        const char16_t c = char16_t(littleWord(raw + i));
        if (c == 0)
          break;
        entry.name.push_back(c);
      }
      entry.type = raw[66];
      entry.start = littleDword(raw + 116);
      entry.size = littleDword(raw + 120);
      m_entries.push_back(entry);
    }
  }
  if (m_entries.empty() || m_entries[0].type != kRootEntry)
    damaged();

  // The mini stream lives in the root entry's chain, its table in the mini FAT chain.
  for (const std::uint32_t index : chain(firstMiniFat, m_fat)) {
    const std::uint8_t* table = sector(index);
    for (std::uint32_t i = 0; i < perSector; ++i)
      m_miniFat.push_back(littleDword(table + 4 * i));
  }
  m_miniStream = readChain(m_entries[0].start, m_entries[0].size);
}

const std::uint8_t* QvOleCompoundDocument::sector(std::uint32_t index) const
{
  const std::uint64_t offset = (std::uint64_t(index) + 1) * m_sectorSize;
  if (index >= kEndOfChain - 4 || offset + m_sectorSize > m_size)
    damaged();
  return m_bytes + offset;
}

std::vector<std::uint32_t> QvOleCompoundDocument::chain(std::uint32_t start, const std::vector<std::uint32_t>& table) const
{
  std::vector<std::uint32_t> sectors;
  for (std::uint32_t at = start; at != kEndOfChain && at != kNoStream;) {
    // A chain longer than its table loops.
    if (at >= table.size() || sectors.size() >= table.size())
      damaged();
    sectors.push_back(at);
    at = table[at];
  }
  return sectors;
}

std::vector<std::uint8_t> QvOleCompoundDocument::readChain(std::uint32_t start, std::uint64_t size) const
{
  std::vector<std::uint8_t> bytes;
  for (const std::uint32_t index : chain(start, m_fat)) {
    if (bytes.size() >= size)
      break;
    const std::uint8_t* block = sector(index);
    bytes.insert(bytes.end(), block, block + m_sectorSize);
  }
  if (bytes.size() < size)
    damaged();
  bytes.resize(std::size_t(size));
  return bytes;
}

bool QvOleCompoundDocument::readStream(const std::u16string& namePrefix, std::vector<std::uint8_t>& stream) const
{
  for (const Entry& entry : m_entries) {
    if (entry.type != kStreamEntry || entry.name.compare(0, namePrefix.size(), namePrefix) != 0)
      continue;
    if (entry.size >= m_miniCutoff) {
      stream = readChain(entry.start, entry.size);
      return true;
    }
    stream.clear();
    for (const std::uint32_t index : chain(entry.start, m_miniFat)) {
      const std::uint64_t offset = std::uint64_t(index) * m_miniSectorSize;
      if (stream.size() >= entry.size)
        break;
      if (offset + m_miniSectorSize > m_miniStream.size())
        damaged();
      stream.insert(stream.end(), m_miniStream.begin() + std::ptrdiff_t(offset),
                    m_miniStream.begin() + std::ptrdiff_t(offset + m_miniSectorSize));
    }
    if (stream.size() < entry.size)
      damaged();
    stream.resize(std::size_t(entry.size));
    return true;
  }
  return false;
}

QvOlePresentation readOlePresentation(const std::uint8_t* bytes, std::size_t size)
{
  QvOlePresentation presentation;
  std::vector<std::uint8_t> stream;
  if (!QvOleCompoundDocument(bytes, size).readStream(u"\x02OlePres", stream))
    return presentation;
  Fields in(stream);
  const std::uint32_t marker = in.dword();
  // A format named by a string is none of those drawn here.
  if (marker != 0xFFFFFFFF && marker != 0xFFFFFFFE)
    return presentation;
  const std::uint32_t format = in.dword();
  const std::uint32_t deviceSize = in.dword();
  if (deviceSize > 4)
    in.take(deviceSize - 4);
  in.take(16); // aspect, index, advise flags, reserved
  presentation.width = std::int32_t(in.dword());
  presentation.height = std::int32_t(in.dword());
  const std::uint32_t dataSize = in.dword();
  const std::uint8_t* data = in.take(dataSize);
  switch (format) {
  case kFormatMetafilePicture:
    presentation.kind = QvGiSelfPicture::Metafile;
    break;
  case kFormatDib:
    presentation.kind = QvGiSelfPicture::Dib;
    break;
  case kFormatEnhancedMetafile:
    presentation.kind = QvGiSelfPicture::EnhancedMetafile;
    break;
  default:
    return presentation;
  }
  presentation.data.assign(data, data + dataSize);
  return presentation;
}
