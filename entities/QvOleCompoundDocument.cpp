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
// Bit 0 of the flags of the "\1Ole" stream: the object is a link.
constexpr std::uint32_t kLinkedObject = 0x1;
// The first byte of the class ids of the monikers named here; the other bytes are those
// of every system class id.
constexpr std::uint8_t kFileMoniker = 0x03;
constexpr std::uint8_t kItemMoniker = 0x04;
constexpr std::uint8_t kCompositeMoniker = 0x09;
constexpr std::uint8_t kSystemClassTail[15] = {0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
// Composite monikers nest no deeper than this.
constexpr int kMaxMonikerDepth = 8;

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
  std::uint16_t word() { return littleWord(take(2)); }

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

namespace {

// A zero-ended single-byte text of the declared length, each byte one character.
std::u16string ansiText(Fields& in, std::uint32_t length)
{
  const std::uint8_t* bytes = in.take(length);
  std::u16string text;
  for (std::uint32_t i = 0; i < length && bytes[i] != 0; ++i)
    text.push_back(char16_t(bytes[i]));
  return text;
}

// The display name of one moniker (class id, then its data): a file moniker's path, "..\"
// once for each level it climbs; an item moniker's delimiter and item; a composite's
// parts in order. Other monikers name nothing here.
std::u16string monikerDisplayName(Fields& in, int depth)
{
  if (depth > kMaxMonikerDepth)
    damaged();
  const std::uint8_t* classId = in.take(16);
  if (std::memcmp(classId + 1, kSystemClassTail, sizeof kSystemClassTail) != 0)
    return std::u16string();
  switch (classId[0]) {
  case kFileMoniker: {
    const std::uint16_t climbs = in.word();
    std::u16string path = ansiText(in, in.dword());
    in.take(2 + 2 + 16 + 4); // end server, version, reserved
    if (const std::uint32_t unicodeSize = in.dword(); unicodeSize != 0) {
      const std::uint32_t unicodeBytes = in.dword();
      in.take(2); // key value
      const std::uint8_t* units = in.take(unicodeBytes);
      path.clear();
      for (std::uint32_t i = 0; i + 1 < unicodeBytes; i += 2)
        path.push_back(char16_t(littleWord(units + i)));
    }
    std::u16string name;
    for (std::uint16_t i = 0; i < climbs; ++i)
      name += u"..\\";
    return name + path;
  }
  case kItemMoniker: {
    std::u16string delimiter = ansiText(in, in.dword());
    return delimiter + ansiText(in, in.dword());
  }
  case kCompositeMoniker: {
    const std::uint32_t count = in.dword();
    std::u16string name;
    for (std::uint32_t i = 0; i < count; ++i)
      name += monikerDisplayName(in, depth + 1);
    return name;
  }
  default:
    return std::u16string();
  }
}

// Passes over a moniker stream of the "\1Ole" stream: its size counts the size field too.
void skipMonikerStream(Fields& in)
{
  const std::uint32_t size = in.dword();
  if (size > 4)
    in.take(size - 4);
}

}

std::u16string readOleLinkSource(const std::uint8_t* bytes, std::size_t size)
{
  std::vector<std::uint8_t> stream;
  if (!QvOleCompoundDocument(bytes, size).readStream(u"\x01Ole", stream))
    return std::u16string();
  Fields in(stream);
  in.dword(); // version
  if ((in.dword() & kLinkedObject) == 0)
    return std::u16string();
  in.take(8); // update option, reserved
  skipMonikerStream(in); // reserved moniker
  skipMonikerStream(in); // relative source
  const std::uint32_t absoluteSize = in.dword();
  if (absoluteSize <= 4)
    return std::u16string();
  std::vector<std::uint8_t> moniker;
  const std::uint8_t* absolute = in.take(absoluteSize - 4);
  moniker.assign(absolute, absolute + (absoluteSize - 4));
  Fields monikerFields(moniker);
  return monikerDisplayName(monikerFields, 0);
}
