#pragma once
#include "DwgFileTestSupport.h"
#include "ReedSolomonEncoder.h"
#include "fileio/dwg/QvDwgCrc.h"
#include "fileio/dwg/QvDwgR18Container.h"
#include "fileio/dwg/QvDwgR21Container.h"
#include "runtime/QvFlatMemStream.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// 2004 and 2007 sample drawings taken apart into their named sections (by the containers,
// which read every untouched sample) and written again as new files, so that a test can
// change a section's content, add a section or state page sizes that the file does not
// have; every check value the reader verifies is computed anew.

inline void putLittleEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, int size)
{
  if (bytes.size() < at + size)
    bytes.resize(at + size);
  for (int i = 0; i < size; ++i)
    bytes[at + i] = std::uint8_t(value >> (8 * i));
}

inline void appendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint64_t value, int size)
{
  putLittleEndian(bytes, bytes.size(), value, size);
}

// A named section as the file's section map describes it, with its whole content.
struct DwgPagedSection
{
  std::string name;
  std::vector<std::uint8_t> content;
  std::uint64_t maxPageSize = 0;
  // 2004: 2 compressed, 1 stored; 2007: 4 Reed-Solomon coded, 1 stored.
  std::uint32_t encoding = 0;
  std::uint32_t id = 0;
  std::uint64_t encrypted = 0;
  // A larger size that the section map states in place of the content's, when not 0;
  // in the 2007 format the first page states the expanded size that makes up for it.
  std::uint64_t statedSize = 0;

  std::uint64_t mapSize() const { return statedSize ? statedSize : content.size(); }
  std::size_t pageCount() const { return maxPageSize == 0 ? 0 : (content.size() + maxPageSize - 1) / maxPageSize; }
  // The content of the page.
  std::vector<std::uint8_t> page(std::size_t p) const
  {
    const std::size_t start = p * maxPageSize;
    return std::vector<std::uint8_t>(content.begin() + start,
                                     content.begin() + std::min<std::size_t>(content.size(), start + maxPageSize));
  }
};

inline DwgPagedSection* findPagedSection(std::vector<DwgPagedSection>& sections, const std::string& name)
{
  for (DwgPagedSection& section : sections) {
    if (section.name == name)
      return &section;
  }
  return nullptr;
}

// The result code of opening the container over the bytes and reading every section.
template <class Container>
int readEverySection(Container& container, std::vector<std::uint8_t>& bytes)
{
  QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
  return errorCodeOf([&] {
    container.open(stream.get());
    for (const auto& section : container.sections())
      container.readSection(section.name.c_str());
  });
}

// count bits from the bit of the bytes, first bit most significant, as bit streams hold
// them; and the same bits written.
inline std::uint32_t bitsAt(const std::vector<std::uint8_t>& bytes, std::size_t bit, int count)
{
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i, ++bit)
    value = value << 1 | ((bytes.at(bit / 8) >> (7 - bit % 8)) & 1);
  return value;
}

inline void putBits(std::vector<std::uint8_t>& bytes, std::size_t bit, std::uint32_t value, int count)
{
  for (int i = count - 1; i >= 0; --i, ++bit) {
    const std::uint8_t mask = std::uint8_t(0x80 >> (bit % 8));
    bytes.at(bit / 8) = (value >> i) & 1 ? bytes.at(bit / 8) | mask : bytes.at(bit / 8) & ~mask;
  }
}

// A sentinel-framed section's data (header, classes) with its CRC-16 computed anew:
// the size field at 16, the data, the check, the end sentinel.
inline void refreshFramedSectionCrc(std::vector<std::uint8_t>& framed)
{
  const std::size_t size = littleEndianAt(framed, 16, 4);
  const std::uint16_t crc = dwgCrc8(0xC0C1, &framed.at(16), 4 + size);
  putLittleEndian(framed, 20 + size, crc, 2);
}

// The data as a 2004 compressed stream of one literal run and the end opcode (which the
// format allows for a page's first instruction). A run takes at least four bytes: shorter
// data is padded with zeros, which lie past the section's size.
inline std::vector<std::uint8_t> dwgR18LiteralStream(std::vector<std::uint8_t> data)
{
  if (data.size() < 4)
    data.resize(4);
  std::vector<std::uint8_t> out;
  if (data.size() <= 18) {
    out.push_back(std::uint8_t(data.size() - 3));
  }
  else {
    out.push_back(0);
    std::size_t extra = data.size() - 18;
    for (; extra > 0xFF; extra -= 0xFF)
      out.push_back(0);
    out.push_back(std::uint8_t(extra));
  }
  out.insert(out.end(), data.begin(), data.end());
  out.push_back(0x11);
  return out;
}

// The 0x6C bytes at 0x80 of a 2004 file XORed with the format's generated sequence:
// decrypts what is stored, encrypts what is plain.
inline std::vector<std::uint8_t> dwgR18HeaderBlockXor(const std::uint8_t* bytes)
{
  std::vector<std::uint8_t> block;
  std::uint32_t state = 1;
  for (std::size_t i = 0; i < 0x6C; ++i) {
    state = state * 0x343FD + 0x269EC3;
    block.push_back(std::uint8_t(bytes[i] ^ (state >> 16)));
  }
  return block;
}

// A 2004 or 2007 sample's sections, to be written again: the section map's page first
// (id 1), then each section's pages in the order of the list (ids from 2), then the page
// map and the repeated header block.
struct DwgPagedFileWriter
{
  // The sections of the container opened over the sample, numbered in their order.
  template <class Container>
  DwgPagedFileWriter(const std::string& sample, Container&& container)
      : original(fileBytes(sampleFile(sample)))
  {
    QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(original.data(), std::uint32_t(original.size()));
    container.open(stream.get());
    for (const auto& s : container.sections()) {
      DwgPagedSection section{s.name, container.readSection(s.name.c_str()), s.maxPageSize, encodingOf(s)};
      section.id = std::uint32_t(sections.size());
      section.encrypted = s.encrypted;
      sections.push_back(std::move(section));
    }
    securityFlags = littleEndianAt(original, 0x18, 4);
  }

  // The page id of the section's first page in the file written.
  std::uint32_t firstPageId(const std::string& name) const
  {
    std::uint32_t id = 2;
    for (const DwgPagedSection& s : sections) {
      if (s.name == name)
        return id;
      id += std::uint32_t(s.pageCount());
    }
    return 0;
  }
  // The size the page map states for the page.
  std::uint64_t mapPageSize(std::uint32_t id, std::uint64_t size) const
  {
    const auto claim = claimedSizes.find(id);
    return claim != claimedSizes.end() ? claim->second : size;
  }

  std::vector<std::uint8_t> original;
  std::vector<DwgPagedSection> sections;
  // The sizes the page map states for these page ids in place of their true ones.
  std::map<std::uint32_t, std::uint64_t> claimedSizes;
  std::uint32_t securityFlags = 0;

protected:
  struct PlacedPage
  {
    std::uint32_t id;
    std::uint64_t address;
    std::uint64_t size;
  };
  // A file being written: its bytes and its pages in order.
  struct PagedFile
  {
    // Appends the page, padded to whole 32 bytes.
    void place(std::uint32_t id, std::vector<std::uint8_t> page)
    {
      page.resize((page.size() + 0x1F) / 0x20 * 0x20);
      pages.push_back({id, bytes.size(), page.size()});
      bytes.insert(bytes.end(), page.begin(), page.end());
    }
    std::uint64_t address(std::uint32_t id) const
    {
      for (const PlacedPage& page : pages) {
        if (page.id == id)
          return page.address;
      }
      return 0;
    }

    std::vector<std::uint8_t> bytes;
    std::vector<PlacedPage> pages;
  };

  // The page map's data: an entry (appended by entry(data, id, size)) for every page
  // placed and for the page map itself, whose size, given by pageSize(data), depends on
  // the entries' count only.
  template <class Entry, class PageSize>
  std::vector<std::uint8_t> pageMapData(const PagedFile& file, std::uint32_t pageMapId, Entry entry,
                                        PageSize pageSize) const
  {
    std::vector<std::uint8_t> data;
    const auto list = [&](std::uint64_t ownSize) {
      data.clear();
      for (const PlacedPage& page : file.pages)
        entry(data, page.id, mapPageSize(page.id, page.size));
      entry(data, pageMapId, ownSize);
    };
    list(0);
    list((pageSize(data) + 0x1F) / 0x20 * 0x20);
    return data;
  }

  // The security flags, and the file offsets of the preview's and the properties' data:
  // their first page's address and the offset of the data in the page.
  void putFileHeaderFields(PagedFile& file, std::uint64_t dataOffset) const
  {
    for (const auto& [at, name] : {std::pair<std::size_t, const char*>{0x0D, "AcDb:Preview"}, {0x20, "AcDb:SummaryInfo"}}) {
      const std::uint64_t page = file.address(firstPageId(name));
      putLittleEndian(file.bytes, at, page ? page + dataOffset : 0, 4);
    }
    putLittleEndian(file.bytes, 0x18, securityFlags, 4);
  }

private:
  static std::uint32_t encodingOf(const QvDwgR18Section& s) { return s.compression; }
  static std::uint32_t encodingOf(const QvDwgR21Section& s) { return std::uint32_t(s.encoding); }
};

struct DwgR18FileWriter : DwgPagedFileWriter
{
  explicit DwgR18FileWriter(const std::string& sample)
      : DwgPagedFileWriter(sample, QvDwgR18Container())
  {
  }

  std::vector<std::uint8_t> write() const
  {
    PagedFile file;
    file.bytes.assign(original.begin(), original.begin() + 0x100);
    // The section map states the pages' data sizes, which come first.
    std::vector<std::vector<std::uint8_t>> pageData;
    std::vector<std::uint8_t> map;
    for (std::uint64_t word : {std::uint64_t(sections.size()), std::uint64_t(2), std::uint64_t(0x7400),
                               std::uint64_t(0), std::uint64_t(sections.size())})
      appendLittleEndian(map, word, 4);
    std::uint32_t id = 2;
    for (const DwgPagedSection& s : sections) {
      const std::size_t count = s.pageCount();
      appendLittleEndian(map, s.mapSize(), 8);
      appendLittleEndian(map, count, 4);
      appendLittleEndian(map, s.maxPageSize, 4);
      appendLittleEndian(map, 1, 4);
      appendLittleEndian(map, s.encoding, 4);
      appendLittleEndian(map, s.id, 4);
      appendLittleEndian(map, s.encrypted, 4);
      std::vector<std::uint8_t> name(64);
      std::copy(s.name.begin(), s.name.end(), name.begin());
      map.insert(map.end(), name.begin(), name.end());
      for (std::size_t p = 0; p < count; ++p, ++id) {
        pageData.push_back(s.encoding == 2 ? dwgR18LiteralStream(s.page(p)) : s.page(p));
        appendLittleEndian(map, id, 4);
        appendLittleEndian(map, pageData.back().size(), 4);
        appendLittleEndian(map, p * s.maxPageSize, 8);
      }
    }
    file.place(1, systemPage(0x4163003B, map));
    id = 2;
    std::size_t next = 0;
    for (const DwgPagedSection& s : sections) {
      for (std::size_t p = 0; p < s.pageCount(); ++p, ++id)
        file.place(id, dataPage(s, p * s.maxPageSize, pageData[next++], file.bytes.size()));
    }
    const std::uint32_t pageMapId = id;
    const std::vector<std::uint8_t> entries = pageMapData(
        file, pageMapId,
        [](std::vector<std::uint8_t>& data, std::uint32_t page, std::uint64_t size) {
          appendLittleEndian(data, page, 4);
          appendLittleEndian(data, size, 4);
        },
        [](const std::vector<std::uint8_t>& data) { return systemPage(0x41630E3B, data).size(); });
    const std::uint64_t pageMapAddress = file.bytes.size();
    file.place(pageMapId, systemPage(0x41630E3B, entries));

    std::vector<std::uint8_t> block = dwgR18HeaderBlockXor(&original.at(0x80));
    putLittleEndian(block, 0x28, pageMapId, 4);
    putLittleEndian(block, 0x2C, file.bytes.size() - 0x100, 8);
    putLittleEndian(block, 0x34, file.bytes.size(), 8);
    putLittleEndian(block, 0x3C, 0, 4);
    putLittleEndian(block, 0x40, file.pages.size(), 4);
    putLittleEndian(block, 0x50, pageMapId, 4);
    putLittleEndian(block, 0x54, pageMapAddress - 0x100, 8);
    putLittleEndian(block, 0x5C, 1, 4);
    putLittleEndian(block, 0x60, pageMapId, 4);
    putLittleEndian(block, 0x64, 0, 4);
    putLittleEndian(block, 0x68, 0, 4);
    putLittleEndian(block, 0x68, dwgCrc32(0, block.data(), block.size()), 4);
    const std::vector<std::uint8_t> stored = dwgR18HeaderBlockXor(block.data());
    std::copy(stored.begin(), stored.end(), file.bytes.begin() + 0x80);
    file.bytes.insert(file.bytes.end(), stored.begin(), stored.end());
    // The preview and the properties are found by their data, after the page header.
    putFileHeaderFields(file, 32);
    return file.bytes;
  }

private:
  // The 20-byte header (type, sizes, compression 2, checksum) and the data compressed.
  static std::vector<std::uint8_t> systemPage(std::uint32_t type, const std::vector<std::uint8_t>& data)
  {
    const std::vector<std::uint8_t> compressed = dwgR18LiteralStream(data);
    std::vector<std::uint8_t> page;
    appendLittleEndian(page, type, 4);
    appendLittleEndian(page, data.size(), 4);
    appendLittleEndian(page, compressed.size(), 4);
    appendLittleEndian(page, 2, 4);
    appendLittleEndian(page, 0, 4);
    const std::uint32_t seed = dwgPageChecksum(0, page.data(), page.size());
    putLittleEndian(page, 16, dwgPageChecksum(seed, compressed.data(), compressed.size()), 4);
    page.insert(page.end(), compressed.begin(), compressed.end());
    return page;
  }

  // The 32-byte header masked with the page's address, then the data. A page takes at
  // least a 256th of its section's page size, which the reader holds as the most a page
  // can expand.
  static std::vector<std::uint8_t> dataPage(const DwgPagedSection& s, std::uint64_t start,
                                            const std::vector<std::uint8_t>& data, std::uint64_t address)
  {
    std::vector<std::uint8_t> header;
    const std::uint32_t dataChecksum = dwgPageChecksum(0, data.data(), data.size());
    const std::uint64_t size = std::max<std::uint64_t>(32 + data.size(), (s.maxPageSize + 0xFF) / 0x100);
    for (std::uint64_t word : {std::uint64_t(0x4163043B), std::uint64_t(s.id), std::uint64_t(data.size()),
                               (size + 0x1F) / 0x20 * 0x20, start, std::uint64_t(0), std::uint64_t(0),
                               std::uint64_t(dataChecksum)})
      appendLittleEndian(header, word, 4);
    putLittleEndian(header, 24, dwgPageChecksum(dataChecksum, header.data(), header.size()), 4);
    const std::uint32_t mask = 0x4164536B ^ std::uint32_t(address);
    for (std::size_t w = 0; w < 32; w += 4)
      putLittleEndian(header, w, littleEndianAt(header, w, 4) ^ mask, 4);
    header.insert(header.end(), data.begin(), data.end());
    header.resize(size);
    return header;
  }
};

// The data in codewords of 255 bytes stored interleaved (byte j of codeword i at
// i + j x codewords), dataBytes of each codeword taken from the data in turn, followed by
// its parity.
inline std::vector<std::uint8_t> dwgInterleave(const std::vector<std::uint8_t>& data, std::size_t dataBytes)
{
  const std::size_t codewords = std::max<std::size_t>(1, (data.size() + dataBytes - 1) / dataBytes);
  std::vector<std::uint8_t> padded = data;
  padded.resize(codewords * dataBytes);
  std::vector<std::uint8_t> stored(codewords * 255);
  for (std::size_t i = 0; i < codewords; ++i) {
    const std::array<std::uint8_t, 255> codeword =
        rsEncode(&padded[i * dataBytes], 255 - dataBytes, rsFieldOf(255 - dataBytes));
    for (std::size_t j = 0; j < 255; ++j)
      stored[i + j * codewords] = codeword[j];
  }
  return stored;
}

// A 2007 sample's sections, written again with every page stored as it is (the format's
// compressed size equal to the expanded one): the header block's fields stored too, the
// maps coded once over (correction factor 1), the pages of sections of encoding 4 coded.
struct DwgR21FileWriter : DwgPagedFileWriter
{
  explicit DwgR21FileWriter(const std::string& sample)
      : DwgPagedFileWriter(sample, QvDwgR21Container())
  {
  }

  std::vector<std::uint8_t> write() const
  {
    PagedFile file;
    file.bytes.assign(original.begin(), original.begin() + 0x80);
    file.bytes.resize(0x480);
    std::vector<std::uint8_t> map;
    std::uint32_t id = 2;
    for (const DwgPagedSection& s : sections) {
      const std::size_t count = s.pageCount();
      const std::u16string name(s.name.begin(), s.name.end());
      for (std::uint64_t value : {s.mapSize(), s.maxPageSize, s.encrypted, std::uint64_t(0),
                                  std::uint64_t(name.size() + 1) * 2, std::uint64_t(0), std::uint64_t(s.encoding),
                                  std::uint64_t(count)})
        appendLittleEndian(map, value, 8);
      for (char16_t unit : name + u'\0')
        appendLittleEndian(map, unit, 2);
      for (std::size_t p = 0; p < count; ++p, ++id) {
        const std::uint64_t size = s.page(p).size();
        const std::uint64_t expanded = p == 0 ? size + s.mapSize() - s.content.size() : size;
        for (std::uint64_t value : {std::uint64_t(p * s.maxPageSize), size, std::uint64_t(id), expanded, size,
                                    std::uint64_t(0), std::uint64_t(0)})
          appendLittleEndian(map, value, 8);
      }
    }
    file.place(1, systemPage(map));
    id = 2;
    for (const DwgPagedSection& s : sections) {
      for (std::size_t p = 0; p < s.pageCount(); ++p, ++id)
        file.place(id, s.encoding == 4 ? dwgInterleave(inWholeUnits(s.page(p)), 251) : s.page(p));
    }
    const std::uint32_t pageMapId = id;
    const std::vector<std::uint8_t> entries = pageMapData(
        file, pageMapId,
        [](std::vector<std::uint8_t>& data, std::uint32_t page, std::uint64_t size) {
          appendLittleEndian(data, size, 8);
          appendLittleEndian(data, page, 8);
        },
        [](const std::vector<std::uint8_t>& data) { return systemPage(data).size(); });
    const std::uint64_t pageMapAddress = file.bytes.size();
    file.place(pageMapId, systemPage(entries));

    // The header block: three checks, a compressed length of 0 (the fields are stored),
    // a zero, then the fields.
    const std::uint64_t copyAddress = file.bytes.size();
    std::vector<std::uint8_t> block(32);
    const std::pair<std::size_t, std::uint64_t> fields[] = {
        {0x00, 0x70},           {0x08, copyAddress + 0x3D8}, {0x18, 1},
        {0x28, pageMapAddress - 0x480}, {0x30, pageMapId},   {0x38, pageMapAddress - 0x480},
        {0x40, pageMapId},      {0x48, copyAddress - 0x480}, {0x50, entries.size()},
        {0x58, entries.size()}, {0x60, file.pages.size()},        {0x68, pageMapId},
        {0x70, 0x20},           {0x78, 0x40},                {0x88, 0xF800},
        {0x90, 4},              {0x98, 1},                   {0xA0, sections.size()},
        {0xB0, map.size()},     {0xB8, 1},                   {0xC0, 1},
        {0xC8, map.size()},     {0xD8, 1},                   {0xE8, 0x60100},
    };
    for (const auto& [at, value] : fields)
      putLittleEndian(block, 32 + at, value, 8);
    block.resize(3 * 239);
    const std::vector<std::uint8_t> stored = dwgInterleave(block, 239);
    std::copy(stored.begin(), stored.end(), file.bytes.begin() + 0x80);
    const std::vector<std::uint8_t> copy(file.bytes.begin() + 0x80, file.bytes.begin() + 0x80 + 0x3D8);
    file.bytes.insert(file.bytes.end(), copy.begin(), copy.end());
    // The preview and the properties are found by their raw page.
    putFileHeaderFields(file, 0);
    return file.bytes;
  }

private:
  // Coded data is taken in whole 8-byte units.
  static std::vector<std::uint8_t> inWholeUnits(std::vector<std::uint8_t> data)
  {
    data.resize((data.size() + 7) / 8 * 8);
    return data;
  }
  // A map's data stored once over in codewords of 239 data bytes.
  static std::vector<std::uint8_t> systemPage(const std::vector<std::uint8_t>& data)
  {
    return dwgInterleave(inWholeUnits(data), 239);
  }
};
