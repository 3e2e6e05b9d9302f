#include "fileio/dwg/QvDwgR18Container.h"

#include "fileio/QvDrawingFileError.h"
#include "fileio/dwg/QvDwgCrc.h"
#include "fileio/dwg/QvDwgStream.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kFileHeaderSize = 0x80;
constexpr std::uint32_t kEncryptedSize = 0x6C;
constexpr std::uint32_t kPagesStart = 0x100;
constexpr char kEncryptedMark[] = "AcFssFcAJMB";
constexpr std::uint32_t kPageMapType = 0x41630E3B;
constexpr std::uint32_t kSectionMapType = 0x4163003B;
constexpr std::uint32_t kDataPageType = 0x4163043B;
constexpr std::uint32_t kDataPageMask = 0x4164536B;
constexpr std::uint32_t kSystemHeaderSize = 20;
constexpr std::uint32_t kDataHeaderSize = 32;
constexpr std::uint32_t kSectionNameSize = 64;
constexpr std::uint32_t kDescriptionSize = 8 + 6 * 4 + kSectionNameSize;
constexpr std::uint32_t kPageEntrySize = 16;
// A gap's entry in the page map: parent, left, right and a zero.
constexpr std::uint32_t kGapLinksSize = 16;
constexpr std::uint32_t kStored = 1;
constexpr std::uint32_t kCompressed = 2;
// A compressed byte yields at most 0xFF output bytes: the longest output per input
// byte is a zero byte of a run count, which adds 0xFF to a copy's length, and every
// opcode with its offset bytes yields less per byte. So a page, header included, expands
// to less than 0x100 times its size on disk: the bound of every size stated beside
// compressed data, checked before the size is reserved.
constexpr std::uint64_t kMaxExpansion = 0x100;

std::uint32_t u32(const std::uint8_t* at)
{
  return dwgUInt32At(at);
}

void put32(std::uint8_t* at, std::uint32_t value)
{
  for (int i = 0; i < 4; ++i)
    at[i] = std::uint8_t(value >> (8 * i));
}

// The 2004 decompressor's counts on top of the checked cursors.
class Expander : public QvDwgExpansion
{
public:
  using QvDwgExpansion::QvDwgExpansion;

  // The count of a run of zero bytes, 0xFF each, ended by a non-zero byte b: the sum
  // plus b. Capped by the output, so the count cannot wrap.
  std::size_t extended()
  {
    std::size_t sum = 0;
    for (std::uint8_t b = next(); ; b = next()) {
      if (b != 0)
        return sum + b;
      sum += 0xFF;
      if (sum > m_outSize)
        raiseError(eDwgNeedsRecovery);
    }
  }
  std::size_t literalLength(std::uint8_t opcode)
  {
    const std::size_t n = opcode & 0x0F;
    return n != 0 ? n + 3 : 0x0F + extended() + 3;
  }
  std::size_t longCount(std::uint8_t opcode, std::uint8_t mask)
  {
    const std::size_t c = opcode & mask;
    return (c != 0 ? c : extended() + mask) + 2;
  }
  void literal(std::size_t count)
  {
    const std::uint8_t* from = nullptr;
    std::uint8_t* to = nullptr;
    takeLiteral(count, from, to);
    if (count)
      std::memcpy(to, from, count);
  }
};

constexpr std::uint8_t kEndOpcode = 0x11;

}

std::size_t dwgR18Decompress(const std::uint8_t* input, std::size_t inputSize, std::uint8_t* output,
                             std::size_t outputSize)
{
  Expander x(input, inputSize, output, outputSize);
  std::uint8_t opcode = x.next();
  if (opcode >> 4 == 0) {
    x.literal(x.literalLength(opcode));
    opcode = x.next();
  }
  while (opcode != kEndOpcode) {
    std::size_t length = 0;
    std::size_t offset = 0;
    std::size_t literals = 0;
    if (opcode < 0x10) {
      raiseError(eDwgNeedsRecovery);
    }
    else if (opcode < 0x40) {
      const bool far = opcode < 0x20;
      length = x.longCount(opcode, far ? 0x07 : 0x1F);
      const std::uint8_t b1 = x.next();
      const std::uint8_t b2 = x.next();
      offset = std::size_t(b1 >> 2) | std::size_t(b2) << 6;
      offset += far ? (std::size_t(opcode & 8) << 11) + 0x4000 : 1;
      literals = b1 & 3;
    }
    else {
      length = (opcode >> 4) - 1;
      const std::uint8_t b1 = x.next();
      offset = (std::size_t((opcode >> 2) & 3) | std::size_t(b1) << 2) + 1;
      literals = opcode & 3;
    }
    x.copy(length, offset);
    if (literals == 0) {
      opcode = x.next();
      if (opcode >> 4 != 0)
        continue;
      literals = x.literalLength(opcode);
    }
    x.literal(literals);
    opcode = x.next();
  }
  return x.written();
}

// ---- File header ----

std::vector<std::uint8_t> QvDwgR18Container::readBytes(std::uint64_t address, std::uint64_t count) const
{
  return readDwgFileBytes(m_stream, address, count);
}

void QvDwgR18Container::open(QvStreamBuf* stream)
{
  if (!stream)
    throw QvError(eNullObjectPointer);
  m_stream = stream;
  m_fileSize = stream->size();
  readFileHeader();
}

void QvDwgR18Container::readFileHeader()
{
  if (m_fileSize < kPagesStart)
    throwDwgDamage(kFileEndsInFileHeaderMessage, m_fileSize, eEndOfFile);
  const std::vector<std::uint8_t> head = readBytes(0, kPagesStart);
  readCommonFileHeader(head.data());

  // The block is XORed with the bytes of a linear congruential sequence from 1.
  std::uint8_t block[kEncryptedSize];
  std::uint32_t state = 1;
  for (std::uint32_t i = 0; i < kEncryptedSize; ++i) {
    state = state * 0x343FD + 0x269EC3;
    block[i] = std::uint8_t(head[kFileHeaderSize + i] ^ (state >> 16));
  }
  if (std::memcmp(block, kEncryptedMark, sizeof(kEncryptedMark)) != 0)
    throwDwgDamage(kFileHeaderDamagedMessage, kFileHeaderSize);
  const std::uint32_t stored = u32(block + 0x68);
  put32(block + 0x68, 0);
  if (dwgCrc32(0, block, kEncryptedSize) != stored)
    throwDwgDamage(kFileHeaderCheckMessage, kFileHeaderSize + 0x68, eDwgCrcDoesNotMatch);
  if (dataEncrypted())
    throw QvError(ePasswordRequired);

  const std::uint32_t gapCount = u32(block + 0x3C);
  const std::uint32_t pageCount = u32(block + 0x40);
  const std::uint64_t pageMapOffset = dwgUInt64At(block + 0x54);
  // Every entry of the page map takes at least 8 bytes of the file's pages.
  if (gapCount > m_fileSize / 8 || pageCount > m_fileSize / 8)
    throwDwgDamage(kFileHeaderDamagedMessage, kFileHeaderSize + 0x3C);
  if (pageMapOffset > m_fileSize - kPagesStart)
    throwDwgDamage(kPageMapBeyondEndMessage, kPagesStart + pageMapOffset);
  const std::uint64_t pageMap = kPagesStart + pageMapOffset;
  readGivingDamageReason([&] { readPageMap(pageMap, pageCount + gapCount); }, [=] { return pageMap; },
                         kPageMapDamagedMessage);
  // A section map whose page the page map lacks is the page map's damage.
  const std::uint32_t sectionMapPage = u32(block + 0x5C);
  readGivingDamageReason([&] { readSectionMap(sectionMapPage); },
                         [&] {
                           const PageSpan* found = findPage(sectionMapPage);
                           return found ? found->address : pageMap;
                         },
                         kSectionMapDamagedMessage);
}

// ---- Pages ----

std::vector<std::uint8_t> QvDwgR18Container::readSystemPage(std::uint64_t address, std::uint32_t type) const
{
  std::vector<std::uint8_t> header = readBytes(address, kSystemHeaderSize);
  const std::uint32_t expandedSize = u32(&header[4]);
  const std::uint32_t compressedSize = u32(&header[8]);
  const std::uint32_t checksum = u32(&header[16]);
  if (u32(&header[0]) != type || u32(&header[12]) != kCompressed)
    raiseError(eDwgNeedsRecovery);
  if (expandedSize > (std::uint64_t(compressedSize) + 1) * kMaxExpansion)
    raiseError(eDwgNeedsRecovery);
  const std::vector<std::uint8_t> data = readBytes(address + kSystemHeaderSize, compressedSize);
  put32(&header[16], 0);
  const std::uint32_t seed = dwgPageChecksum(0, header.data(), header.size());
  if (dwgPageChecksum(seed, data.data(), data.size()) != checksum)
    throw QvError(eDwgCrcDoesNotMatch);
  std::vector<std::uint8_t> expanded = reserveBuffer(expandedSize);
  if (dwgR18Decompress(data.data(), data.size(), expanded.data(), expanded.size()) != expandedSize)
    raiseError(eDwgNeedsRecovery);
  return expanded;
}

// Pages follow one another from 0x100 in the order of the map; a gap is space between
// pages. Each page lies within the file (takeDwgPageSpan; a recovering read keeps those
// past its end without bytes), so the spans add up to no more than the file. Ids that
// repeat would give one page two places: the map is damaged then.
void QvDwgR18Container::readPageMap(std::uint64_t address, std::uint32_t entryCount)
{
  const std::vector<std::uint8_t> data = readSystemPage(address, kPageMapType);
  QvDwgStream in;
  in.attachBuffer(data.data(), std::uint32_t(data.size()));
  std::uint64_t where = kPagesStart;
  for (std::uint32_t i = 0; i < entryCount && !in.isExhausted(); ++i) {
    const std::int32_t id = std::int32_t(in.readRawLong());
    const std::uint32_t size = in.readRawLong();
    const std::uint64_t start = where;
    const std::uint64_t span = takeDwgPageSpan(where, size, m_fileSize, m_readsDamagedPages);
    if (id < 0)
      in.seekBits(in.tellBits() + kGapLinksSize * 8);
    else
      m_pages.push_back(PageSpan{std::uint32_t(id), start, std::uint32_t(span)});
  }
  std::sort(m_pages.begin(), m_pages.end(), [](const PageSpan& a, const PageSpan& b) { return a.id < b.id; });
  const auto repeated =
      std::adjacent_find(m_pages.begin(), m_pages.end(), [](const PageSpan& a, const PageSpan& b) { return a.id == b.id; });
  if (repeated != m_pages.end())
    raiseError(eDwgNeedsRecovery);
}

const QvDwgR18Container::PageSpan* QvDwgR18Container::findPage(std::uint32_t id) const
{
  const auto found =
      std::lower_bound(m_pages.begin(), m_pages.end(), id, [](const PageSpan& p, std::uint32_t key) { return p.id < key; });
  return found == m_pages.end() || found->id != id ? nullptr : &*found;
}

const QvDwgR18Container::PageSpan& QvDwgR18Container::page(std::uint32_t id) const
{
  const PageSpan* found = findPage(id);
  if (!found)
    raiseError(eDwgNeedsRecovery);
  return *found;
}

void QvDwgR18Container::readSectionMap(std::uint32_t pageId)
{
  m_sectionMapAddress = page(pageId).address;
  const std::vector<std::uint8_t> data = readSystemPage(m_sectionMapAddress, kSectionMapType);
  QvDwgStream in;
  in.attachBuffer(data.data(), std::uint32_t(data.size()));
  const std::uint32_t count = in.readRawLong();
  // Page size and its kin, then the count again.
  in.seekBits(in.tellBits() + 4 * 4 * 8);
  if (count > in.bitsRemaining() / 8 / kDescriptionSize)
    raiseError(eDwgNeedsRecovery);
  m_sections.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    QvDwgR18Section section;
    section.size = in.readRawLong();
    section.size |= std::uint64_t(in.readRawLong()) << 32;
    const std::uint32_t pageCount = in.readRawLong();
    section.maxPageSize = in.readRawLong();
    in.readRawLong();
    section.compression = in.readRawLong();
    section.id = in.readRawLong();
    section.encrypted = in.readRawLong();
    char name[kSectionNameSize];
    in.readRawBytes(name, kSectionNameSize);
    section.name.assign(name, strnlen(name, kSectionNameSize));
    if (pageCount > in.bitsRemaining() / 8 / kPageEntrySize)
      raiseError(eDwgNeedsRecovery);
    for (std::uint32_t p = 0; p < pageCount; ++p) {
      QvDwgR18SectionPage entry;
      entry.pageId = in.readRawLong();
      entry.dataSize = in.readRawLong();
      entry.start = in.readRawLong();
      entry.start |= std::uint64_t(in.readRawLong()) << 32;
      section.pages.push_back(entry);
    }
    m_sections.push_back(std::move(section));
  }
}

std::vector<std::string> QvDwgR18Container::sectionNames() const
{
  return dwgSectionNames(m_sections);
}

const QvDwgR18Section* QvDwgR18Container::section(const char* name) const
{
  return findDwgSection(m_sections, name);
}

std::uint64_t QvDwgR18Container::sectionAddress(const char* name) const
{
  return dwgSectionAddress(*this, name, m_sectionMapAddress);
}

void QvDwgR18Container::readDataPage(const QvDwgR18Section& section, const QvDwgR18SectionPage& entry,
                                     std::vector<std::uint8_t>& content) const
{
  if (!m_readsDamagedPages) {
    expandDataPage(section, entry, content);
    return;
  }
  const PageSpan* span = findPage(entry.pageId);
  const std::uint64_t address = span ? span->address : 0;
  try {
    if (!expandDataPage(section, entry, content))
      m_damagedPages.push_back(DamagedPage{section.name, address, false});
  }
  catch (const QvError& error) {
    if (error.resultCode() != eDwgNeedsRecovery)
      throw;
    m_damagedPages.push_back(DamagedPage{section.name, address, true});
  }
}

bool QvDwgR18Container::expandDataPage(const QvDwgR18Section& section, const QvDwgR18SectionPage& entry,
                                       std::vector<std::uint8_t>& content) const
{
  const PageSpan& span = page(entry.pageId);
  if (span.size < kDataHeaderSize)
    raiseError(eDwgNeedsRecovery);
  std::vector<std::uint8_t> header = readBytes(span.address, kDataHeaderSize);
  const std::uint32_t mask = kDataPageMask ^ std::uint32_t(span.address);
  for (std::uint32_t w = 0; w < kDataHeaderSize; w += 4)
    put32(&header[w], u32(&header[w]) ^ mask);
  const std::uint32_t dataSize = u32(&header[8]);
  if (u32(&header[0]) != kDataPageType || u32(&header[4]) != section.id || u32(&header[16]) != entry.start ||
      dataSize > span.size - kDataHeaderSize)
    raiseError(eDwgNeedsRecovery);
  const std::vector<std::uint8_t> data = readBytes(span.address + kDataHeaderSize, dataSize);
  const std::uint32_t dataChecksum = dwgPageChecksum(0, data.data(), data.size());
  const std::uint32_t headerChecksum = u32(&header[24]);
  put32(&header[24], 0);
  const bool checksumHolds =
      u32(&header[28]) == dataChecksum && dwgPageChecksum(dataChecksum, header.data(), header.size()) == headerChecksum;
  if (!checksumHolds && !m_readsDamagedPages)
    throw QvError(eDwgCrcDoesNotMatch);
  std::uint8_t* into = content.data() + entry.start;
  const std::size_t room = content.size() - entry.start;
  if (section.compression == kCompressed) {
    dwgR18Decompress(data.data(), data.size(), into, std::min<std::size_t>(room, section.maxPageSize));
  }
  else {
    if (dataSize > room)
      raiseError(eDwgNeedsRecovery);
    std::memcpy(into, data.data(), dataSize);
  }
  return checksumHolds;
}

std::vector<std::uint8_t> QvDwgR18Container::readSection(const char* name, bool optional) const
{
  const QvDwgR18Section* found = section(name);
  if (!found) {
    if (optional)
      return {};
    raiseError(eDwgNeedsRecovery);
  }
  const QvDwgR18Section& s = *found;
  if (isSectionEncrypted(s.name, s.encrypted))
    throw QvError(ePasswordRequired);
  // A section may state a size without having pages (the template of some files): it
  // holds nothing then.
  if (s.pages.empty())
    return {};
  if (s.compression != kStored && s.compression != kCompressed)
    raiseError(eDwgNeedsRecovery);
  // Each page of the file serves a section once, and yields at most its page size, so
  // the content is bounded by the file before it is allocated. A page the file lost
  // (one without bytes, or that the page map lacks) is read as lost by a recovering
  // read; the content is then bounded by the file as a whole.
  std::vector<std::uint32_t> ids;
  for (const QvDwgR18SectionPage& entry : s.pages) {
    const PageSpan* span = findPage(entry.pageId);
    const bool lost = m_readsDamagedPages && (!span || span->size == 0);
    if (!lost && s.maxPageSize > std::uint64_t(page(entry.pageId).size) * kMaxExpansion)
      raiseError(eDwgNeedsRecovery);
    ids.push_back(entry.pageId);
  }
  std::sort(ids.begin(), ids.end());
  if (std::adjacent_find(ids.begin(), ids.end()) != ids.end())
    raiseError(eDwgNeedsRecovery);
  const std::uint64_t capacity = std::uint64_t(s.pages.size()) * s.maxPageSize;
  if (s.size > capacity || capacity > m_fileSize * kMaxExpansion)
    raiseError(eDwgNeedsRecovery);
  std::vector<std::uint8_t> content = reserveBuffer(capacity);
  for (const QvDwgR18SectionPage& entry : s.pages) {
    if (entry.start >= capacity)
      raiseError(eDwgNeedsRecovery);
    readDataPage(s, entry, content);
  }
  content.resize(s.size);
  return content;
}
