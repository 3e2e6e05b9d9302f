#include "fileio/dwg/QvDwgR21Container.h"

#include "fileio/QvDrawingFileError.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::uint32_t kR21FileHeaderSize = 0x80;
constexpr std::uint64_t kR21PagesStart = 0x480;
// Data bytes per codeword: of the file header block and the maps, of data pages.
constexpr std::size_t kSystemDataBytes = kDwgCodewordSize - kDwgSystemPageCode.parityBytes;
constexpr std::size_t kPageDataBytes = kDwgCodewordSize - kDwgDataPageCode.parityBytes;
constexpr std::size_t kHeaderCodewords = 3;
// The header block: three checks, the compressed length and a zero, then the data.
constexpr std::size_t kHeaderDataAt = 32;
constexpr std::size_t kHeaderFieldsSize = 0x110;
// The stored copies of the maps' data; more would only be a way to make reads huge.
constexpr std::uint64_t kMaxCorrectionFactor = 16;
// A section map entry: eight 64-bit values before the name; a page entry: seven.
constexpr std::size_t kSectionEntrySize = 8 * 8;
constexpr std::size_t kR21PageEntrySize = 7 * 8;
constexpr std::uint64_t kStoredEncoding = 1;
constexpr std::uint64_t kCodedEncoding = 4;
// What a byte stored on disk may expand to at most: a bound for sizes that the file
// states beside its data, checked before they are reserved. A coded page takes at least
// one codeword on disk (255 bytes, rounded up to 256) and common writers expand none past
// 0xF800 bytes, their largest section page size: 0x100 times its size on disk covers
// that, as it bounds the 2004 format's runs.
constexpr std::uint64_t kR21MaxExpansion = 0x100;

std::uint64_t roundUp(std::uint64_t value, std::uint64_t step)
{
  return (value + step - 1) / step * step;
}

// ---- Decompression ----

// The order in which a literal run's last r bytes (r below 32) are written: runs of
// consecutive input indexes, each a start and a count.
struct LiteralRun
{
  std::uint8_t start;
  std::uint8_t count;
};
using LiteralOrder = std::array<LiteralRun, 7>;

constexpr std::array<LiteralOrder, 32> kLiteralOrders = {{
    {},
    {{{0, 1}}},
    {{{1, 1}, {0, 1}}},
    {{{2, 1}, {1, 1}, {0, 1}}},
    {{{0, 4}}},
    {{{4, 1}, {0, 4}}},
    {{{5, 1}, {1, 4}, {0, 1}}},
    {{{6, 1}, {5, 1}, {1, 4}, {0, 1}}},
    {{{0, 8}}},
    {{{8, 1}, {0, 8}}},
    {{{9, 1}, {1, 8}, {0, 1}}},
    {{{10, 1}, {9, 1}, {1, 8}, {0, 1}}},
    {{{8, 4}, {0, 8}}},
    {{{12, 1}, {8, 4}, {0, 8}}},
    {{{13, 1}, {9, 4}, {1, 8}, {0, 1}}},
    {{{14, 1}, {13, 1}, {9, 4}, {1, 8}, {0, 1}}},
    {{{8, 8}, {0, 8}}},
    {{{9, 8}, {8, 1}, {0, 8}}},
    {{{17, 1}, {9, 8}, {1, 8}, {0, 1}}},
    {{{18, 1}, {17, 1}, {16, 1}, {8, 8}, {0, 8}}},
    {{{16, 4}, {8, 8}, {0, 8}}},
    {{{20, 1}, {16, 4}, {8, 8}, {0, 8}}},
    {{{21, 1}, {20, 1}, {16, 4}, {8, 8}, {0, 8}}},
    {{{22, 1}, {21, 1}, {20, 1}, {16, 4}, {8, 8}, {0, 8}}},
    {{{16, 8}, {8, 8}, {0, 8}}},
    {{{17, 8}, {16, 1}, {8, 8}, {0, 8}}},
    {{{25, 1}, {17, 8}, {16, 1}, {8, 8}, {0, 8}}},
    {{{26, 1}, {25, 1}, {17, 8}, {16, 1}, {8, 8}, {0, 8}}},
    {{{24, 4}, {16, 8}, {8, 8}, {0, 8}}},
    {{{28, 1}, {24, 4}, {16, 8}, {8, 8}, {0, 8}}},
    {{{29, 1}, {28, 1}, {24, 4}, {16, 8}, {8, 8}, {0, 8}}},
    {{{30, 1}, {26, 4}, {18, 8}, {10, 8}, {2, 8}, {1, 1}, {0, 1}}},
}};

// Each order writes every one of its r bytes once.
constexpr bool literalOrdersArePermutations()
{
  for (std::size_t r = 0; r < kLiteralOrders.size(); ++r) {
    std::array<int, 32> seen{};
    std::size_t total = 0;
    for (const LiteralRun& run : kLiteralOrders[r]) {
      for (std::size_t i = run.start; i < std::size_t(run.start) + run.count; ++i) {
        if (i >= r || seen[i]++)
          return false;
      }
      total += run.count;
    }
    if (total != r)
      return false;
  }
  return true;
}
static_assert(literalOrdersArePermutations());

constexpr std::size_t kLiteralBlock = 32;
constexpr std::size_t kLiteralQuarter = 8;

// The 2007 decompressor's literal runs on top of the checked cursors.
class R21Expander : public QvDwgExpansion
{
public:
  using QvDwgExpansion::QvDwgExpansion;

  // The length of a literal run from its opcode; a byte, then 16-bit words, extend it.
  std::size_t literalLength(std::uint8_t opcode)
  {
    std::size_t length = std::size_t(opcode) + 8;
    if (length == 0x17) {
      const std::uint8_t b = next();
      length += b;
      if (b == 0xFF) {
        std::size_t word = 0;
        do {
          word = next();
          word |= std::size_t(next()) << 8;
          length += word;
        } while (word == 0xFFFF);
      }
    }
    return length;
  }
  // The input's blocks of 32 bytes come out as their quarters backwards; the rest in the
  // order of its length.
  void literal(std::size_t length)
  {
    const std::uint8_t* from = nullptr;
    std::uint8_t* to = nullptr;
    takeLiteral(length, from, to);
    for (; length >= kLiteralBlock; length -= kLiteralBlock, from += kLiteralBlock) {
      for (std::size_t q = kLiteralBlock; q > 0; q -= kLiteralQuarter, to += kLiteralQuarter)
        std::memcpy(to, from + q - kLiteralQuarter, kLiteralQuarter);
    }
    for (const LiteralRun& run : kLiteralOrders[length]) {
      std::memcpy(to, from + run.start, run.count);
      to += run.count;
    }
  }
};

// A copy instruction: its length and distance back, and the last byte it read, whose
// low three bits count the literals after it.
struct CopyInstruction
{
  std::size_t length = 0;
  std::size_t offset = 0;
  std::uint8_t last = 0;
};

CopyInstruction decodeCopy(R21Expander& x, std::uint8_t opcode)
{
  CopyInstruction c;
  switch (opcode >> 4) {
  case 0: {
    const std::uint8_t b1 = x.next();
    const std::uint8_t b2 = x.next();
    c.length = (opcode & 0x0F) + 0x13 + (b2 & 0x80 ? 0x10 : 0);
    c.offset = (std::size_t(b2 & 0x78) << 5) + b1 + 1;
    c.last = b2;
    break;
  }
  case 1: {
    const std::uint8_t b1 = x.next();
    const std::uint8_t b2 = x.next();
    c.length = (opcode & 0x0F) + 3;
    c.offset = (std::size_t(b2 & 0xF8) << 5) + b1 + 1;
    c.last = b2;
    break;
  }
  case 2: {
    const std::uint8_t b1 = x.next();
    const std::uint8_t b2 = x.next();
    c.offset = b1 | std::size_t(b2) << 8;
    const std::uint8_t b3 = x.next();
    if (opcode & 8) {
      const std::uint8_t b4 = x.next();
      c.length = (opcode & 7) + (std::size_t(b3) << 3) + (std::size_t(b4 & 0xF8) << 8) + 0x100;
      c.offset += 1;
      c.last = b4;
    }
    else {
      c.length = (opcode & 7) + (b3 & 0xF8);
      c.last = b3;
    }
    break;
  }
  default: {
    const std::uint8_t b1 = x.next();
    c.length = opcode >> 4;
    c.offset = (std::size_t(b1 & 0xF8) << 1) + (opcode & 0x0F) + 1;
    c.last = b1;
    break;
  }
  }
  return c;
}

}

std::size_t dwgR21Decompress(const std::uint8_t* input, std::size_t inputSize, std::uint8_t* output,
                             std::size_t outputSize)
{
  R21Expander x(input, inputSize, output, outputSize);
  std::uint8_t opcode = x.next();
  std::size_t literals = 0;
  if ((opcode & 0xF0) == 0x20) {
    x.next();
    x.next();
    literals = x.next() & 7;
    if (literals == 0)
      raiseError(eDwgNeedsRecovery);
  }
  while (!x.exhausted()) {
    if (literals == 0)
      literals = x.literalLength(opcode);
    x.literal(literals);
    literals = 0;
    if (x.exhausted())
      break;
    opcode = x.next();
    for (;;) {
      const CopyInstruction c = decodeCopy(x, opcode);
      x.copy(c.length, c.offset);
      literals = c.last & 7;
      if (literals != 0 || x.exhausted())
        break;
      opcode = x.next();
      if (opcode >> 4 == 0)
        break;
      if (opcode >= 0xF0)
        opcode &= 0x0F;
    }
  }
  return x.written();
}

std::vector<std::uint8_t> dwgDeinterleave(const std::uint8_t* stored, std::size_t storedSize, std::size_t codewords,
                                          const QvDwgReedSolomonCode& code, QvDwgCodewordMend* mend)
{
  if (codewords > storedSize / kDwgCodewordSize)
    raiseError(eDwgNeedsRecovery);
  const std::size_t dataBytes = kDwgCodewordSize - code.parityBytes;
  std::vector<std::uint8_t> data(codewords * dataBytes);
  std::uint8_t* to = data.data();
  std::array<std::uint8_t, kDwgCodewordSize> codeword;
  for (std::size_t i = 0; i < codewords; ++i) {
    for (std::size_t j = 0; j < kDwgCodewordSize; ++j)
      codeword[j] = stored[i + j * codewords];
    const QvDwgCodewordMend mended = dwgMendCodeword(codeword.data(), code);
    if (mend) {
      mend->mendedBytes += mended.mendedBytes;
      mend->beyondRepair = mend->beyondRepair || mended.beyondRepair;
    }
    to = std::copy_n(codeword.begin(), dataBytes, to);
  }
  return data;
}

// ---- File header ----

void QvDwgR21Container::open(QvStreamBuf* stream)
{
  if (!stream)
    throw QvError(eNullObjectPointer);
  m_stream = stream;
  m_fileSize = stream->size();
  m_pages.clear();
  m_sections.clear();
  readFileHeader();
}

void QvDwgR21Container::readFileHeader()
{
  if (m_fileSize < kR21PagesStart)
    throwDwgDamage(kFileEndsInFileHeaderMessage, m_fileSize, eEndOfFile);
  const std::vector<std::uint8_t> head = readDwgFileBytes(m_stream, 0, kR21FileHeaderSize);
  readCommonFileHeader(head.data());
  if (dataEncrypted())
    throw QvError(ePasswordRequired);

  std::uint8_t fields[kHeaderFieldsSize] = {};
  readGivingDamageReason(
      [&] {
        const std::vector<std::uint8_t> block =
            decodePage("File header", kR21FileHeaderSize, kHeaderCodewords, kDwgSystemPageCode);
        // A compressed length of 0 or below: the fields are stored as they are.
        const std::int32_t compressed = std::int32_t(dwgUInt32At(&block[24]));
        if (compressed <= 0)
          std::memcpy(fields, &block[kHeaderDataAt], kHeaderFieldsSize);
        else if (std::size_t(compressed) > block.size() - kHeaderDataAt ||
                 dwgR21Decompress(&block[kHeaderDataAt], std::size_t(compressed), fields, kHeaderFieldsSize) !=
                     kHeaderFieldsSize)
          raiseError(eDwgNeedsRecovery);
      },
      [] { return kR21FileHeaderSize; }, kFileHeaderDamagedMessage);
  // The repeated header block closes the file: a file of another size is cut or grown.
  if (dwgUInt64At(fields + 0x08) > m_fileSize)
    throwDwgDamage(kFileShorterThanStatedMessage, m_fileSize);
  if (dwgUInt64At(fields + 0x08) != m_fileSize)
    throwDwgDamage(kFileHeaderDamagedMessage, kR21FileHeaderSize);
  const std::uint64_t pageMapFactor = dwgUInt64At(fields + 0x18);
  const std::uint64_t pageMapOffset = dwgUInt64At(fields + 0x38);
  const std::uint64_t pageMapCompressed = dwgUInt64At(fields + 0x50);
  const std::uint64_t pageMapExpanded = dwgUInt64At(fields + 0x58);
  const std::uint64_t sectionMapCompressed = dwgUInt64At(fields + 0xB0);
  const std::uint64_t sectionMapId = dwgUInt64At(fields + 0xC0);
  const std::uint64_t sectionMapExpanded = dwgUInt64At(fields + 0xC8);
  const std::uint64_t sectionMapFactor = dwgUInt64At(fields + 0xD8);
  if (pageMapOffset > m_fileSize - kR21PagesStart)
    throwDwgDamage(kPageMapBeyondEndMessage, kR21PagesStart + pageMapOffset);
  m_pageMapAddress = kR21PagesStart + pageMapOffset;
  readGivingDamageReason([&] { readPageMap(m_pageMapAddress, pageMapCompressed, pageMapExpanded, pageMapFactor); },
                         [&] { return m_pageMapAddress; }, kPageMapDamagedMessage);
  // A section map whose page the page map lacks is the page map's damage.
  m_sectionMapAddress = 0;
  readGivingDamageReason(
      [&] { readSectionMap(sectionMapId, sectionMapCompressed, sectionMapExpanded, sectionMapFactor); },
      [&] { return m_sectionMapAddress != 0 ? m_sectionMapAddress : m_pageMapAddress; }, kSectionMapDamagedMessage);
}

// ---- Pages ----

std::vector<std::uint8_t> QvDwgR21Container::decodePage(const std::string& name, std::uint64_t address,
                                                        std::uint64_t codewords, const QvDwgReedSolomonCode& code,
                                                        bool wholeOnly) const
{
  const std::vector<std::uint8_t> stored = readDwgFileBytes(m_stream, address, codewords * kDwgCodewordSize);
  QvDwgCodewordMend mend;
  std::vector<std::uint8_t> data = dwgDeinterleave(stored.data(), stored.size(), codewords, code, &mend);
  if (mend.beyondRepair && wholeOnly)
    raiseError(eDwgNeedsRecovery);
  if (mend.mendedBytes != 0)
    m_damagedPages.push_back(DamagedPage{name, address, false, true});
  return data;
}

// The data is stored factor times over, in whole 8-byte units, before it is coded.
std::vector<std::uint8_t> QvDwgR21Container::readSystemPage(const char* name, std::uint64_t address,
                                                            std::uint64_t compressedSize,
                                                            std::uint64_t expandedSize, std::uint64_t factor) const
{
  if (compressedSize == 0 || compressedSize > m_fileSize || factor == 0 || factor > kMaxCorrectionFactor)
    raiseError(eDwgNeedsRecovery);
  const std::uint64_t codewords = (roundUp(compressedSize, 8) * factor + kSystemDataBytes - 1) / kSystemDataBytes;
  const std::uint64_t storedSize = codewords * kDwgCodewordSize;
  if (expandedSize > storedSize * kR21MaxExpansion)
    raiseError(eDwgNeedsRecovery);
  std::vector<std::uint8_t> data = decodePage(name, address, codewords, kDwgSystemPageCode);
  if (compressedSize >= expandedSize) {
    data.resize(expandedSize);
    return data;
  }
  std::vector<std::uint8_t> expanded = reserveBuffer(expandedSize);
  if (dwgR21Decompress(data.data(), compressedSize, expanded.data(), expanded.size()) != expandedSize)
    raiseError(eDwgNeedsRecovery);
  return expanded;
}

// Pairs of a page's size and its id; pages follow one another from 0x480 in the order
// of the map, and an id below 0 marks a gap. Each page lies within the file
// (takeDwgPageSpan), so the spans add up to no more than the file. An id that repeats
// would give one page two places: the map is damaged then.
void QvDwgR21Container::readPageMap(std::uint64_t address, std::uint64_t compressedSize, std::uint64_t expandedSize,
                                    std::uint64_t factor)
{
  const std::vector<std::uint8_t> data = readSystemPage("Page map", address, compressedSize, expandedSize, factor);
  std::uint64_t where = kR21PagesStart;
  for (std::size_t at = 0; at + 16 <= data.size(); at += 16) {
    const std::uint64_t size = dwgUInt64At(&data[at]);
    const std::int64_t id = std::int64_t(dwgUInt64At(&data[at + 8]));
    const std::uint64_t start = where;
    const std::uint64_t span = takeDwgPageSpan(where, size, m_fileSize, m_readsDamagedPages);
    if (id >= 0 && !m_pages.emplace(std::uint64_t(id), PageSpan{start, span}).second)
      raiseError(eDwgNeedsRecovery);
  }
}

const QvDwgR21Container::PageSpan* QvDwgR21Container::findPage(std::uint64_t id) const
{
  const auto found = m_pages.find(id);
  return found == m_pages.end() ? nullptr : &found->second;
}

const QvDwgR21Container::PageSpan& QvDwgR21Container::page(std::uint64_t id) const
{
  const PageSpan* found = findPage(id);
  if (!found)
    raiseError(eDwgNeedsRecovery);
  return *found;
}

// Entries follow one another to the end of the data: eight values, the name in UTF-16,
// the pages.
void QvDwgR21Container::readSectionMap(std::uint64_t pageId, std::uint64_t compressedSize,
                                       std::uint64_t expandedSize, std::uint64_t factor)
{
  m_sectionMapAddress = page(pageId).address;
  const std::vector<std::uint8_t> data =
      readSystemPage("Section map", m_sectionMapAddress, compressedSize, expandedSize, factor);
  std::size_t at = 0;
  while (data.size() - at >= kSectionEntrySize) {
    const std::uint8_t* entry = &data[at];
    QvDwgR21Section section;
    section.size = dwgUInt64At(entry);
    section.maxPageSize = dwgUInt64At(entry + 8);
    section.encrypted = dwgUInt64At(entry + 16);
    const std::uint64_t nameSize = dwgUInt64At(entry + 32);
    section.encoding = dwgUInt64At(entry + 48);
    const std::uint64_t pageCount = dwgUInt64At(entry + 56);
    at += kSectionEntrySize;
    if (nameSize > data.size() - at)
      raiseError(eDwgNeedsRecovery);
    for (std::size_t i = 0; i + 1 < nameSize; i += 2) {
      const char16_t unit = char16_t(data[at + i] | data[at + i + 1] << 8);
      if (unit == 0)
        break;
      section.name.push_back(unit < 0x80 ? char(unit) : '?');
    }
    at += std::size_t(nameSize);
    if (pageCount > (data.size() - at) / kR21PageEntrySize)
      raiseError(eDwgNeedsRecovery);
    for (std::uint64_t p = 0; p < pageCount; ++p, at += kR21PageEntrySize) {
      QvDwgR21SectionPage page;
      page.start = dwgUInt64At(&data[at]);
      page.pageId = dwgUInt64At(&data[at + 16]);
      page.expandedSize = dwgUInt64At(&data[at + 24]);
      page.compressedSize = dwgUInt64At(&data[at + 32]);
      section.pages.push_back(page);
    }
    m_sections.push_back(std::move(section));
  }
}

std::vector<std::string> QvDwgR21Container::sectionNames() const
{
  return dwgSectionNames(m_sections);
}

const QvDwgR21Section* QvDwgR21Container::section(const char* name) const
{
  return findDwgSection(m_sections, name);
}

std::uint64_t QvDwgR21Container::sectionAddress(const char* name) const
{
  return dwgSectionAddress(*this, name, m_sectionMapAddress);
}

void QvDwgR21Container::readDataPage(const QvDwgR21Section& section, const QvDwgR21SectionPage& entry,
                                     std::vector<std::uint8_t>& content) const
{
  if (!m_readsDamagedPages) {
    expandDataPage(section, entry, content);
    return;
  }
  const PageSpan* span = findPage(entry.pageId);
  try {
    expandDataPage(section, entry, content);
  }
  catch (const QvError& error) {
    if (error.resultCode() != eDwgNeedsRecovery)
      throw;
    m_damagedPages.push_back(DamagedPage{section.name, span ? span->address : 0, true});
  }
}

void QvDwgR21Container::expandDataPage(const QvDwgR21Section& section, const QvDwgR21SectionPage& entry,
                                       std::vector<std::uint8_t>& content) const
{
  const PageSpan& span = page(entry.pageId);
  const std::uint64_t compressed = entry.compressedSize;
  const std::uint64_t expanded = entry.expandedSize;
  if (compressed == 0 || compressed > span.size || expanded > span.size * kR21MaxExpansion || entry.start > content.size())
    raiseError(eDwgNeedsRecovery);
  std::vector<std::uint8_t> data;
  if (section.encoding == kCodedEncoding) {
    const std::uint64_t codewords = (roundUp(compressed, 8) + kPageDataBytes - 1) / kPageDataBytes;
    if (codewords * kDwgCodewordSize > span.size)
      raiseError(eDwgNeedsRecovery);
    data = decodePage(section.name, span.address, codewords, kDwgDataPageCode, m_readsDamagedPages);
  }
  else {
    data = readDwgFileBytes(m_stream, span.address, compressed);
  }
  std::uint8_t* into = content.data() + entry.start;
  const std::size_t room = std::min<std::uint64_t>(content.size() - entry.start, expanded);
  if (compressed < expanded && room == expanded) {
    // The page expands in place; what it leaves of its size is zeros, as in a page of
    // its own.
    const std::size_t written = dwgR21Decompress(data.data(), compressed, into, room);
    std::memset(into + written, 0, room - written);
  }
  else if (compressed < expanded) {
    std::vector<std::uint8_t> page = reserveBuffer(expanded);
    dwgR21Decompress(data.data(), compressed, page.data(), page.size());
    std::memcpy(into, page.data(), room);
  }
  else {
    std::memcpy(into, data.data(), room);
  }
}

std::vector<std::uint8_t> QvDwgR21Container::readSection(const char* name, bool optional) const
{
  const QvDwgR21Section* found = section(name);
  if (!found) {
    if (optional)
      return {};
    raiseError(eDwgNeedsRecovery);
  }
  const QvDwgR21Section& s = *found;
  if (isSectionEncrypted(s.name, s.encrypted))
    throw QvError(ePasswordRequired);
  if (s.pages.empty())
    return {};
  if (s.encoding != kStoredEncoding && s.encoding != kCodedEncoding)
    raiseError(eDwgNeedsRecovery);
  // Each page of the file serves a section once and expands to what its size on disk
  // bounds (a page may expand past the section's page size): the content is bounded by
  // the file before it is allocated. A page the file lost (one without bytes, or that
  // the page map lacks) is read as lost by a recovering read; the content is then
  // bounded by the file as a whole.
  std::vector<std::uint64_t> ids;
  std::uint64_t capacity = 0;
  for (const QvDwgR21SectionPage& entry : s.pages) {
    const PageSpan* span = findPage(entry.pageId);
    const bool lost = m_readsDamagedPages && (!span || span->size == 0);
    if (!lost && entry.expandedSize > page(entry.pageId).size * kR21MaxExpansion)
      raiseError(eDwgNeedsRecovery);
    if (entry.expandedSize > m_fileSize * kR21MaxExpansion - capacity)
      raiseError(eDwgNeedsRecovery);
    capacity += entry.expandedSize;
    ids.push_back(entry.pageId);
  }
  std::sort(ids.begin(), ids.end());
  if (std::adjacent_find(ids.begin(), ids.end()) != ids.end() || s.size > capacity)
    raiseError(eDwgNeedsRecovery);
  std::vector<std::uint8_t> content = reserveBuffer(s.size);
  for (const QvDwgR21SectionPage& entry : s.pages)
    readDataPage(s, entry, content);
  return content;
}
