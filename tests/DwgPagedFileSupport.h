#pragma once
#include "DwgFileTestSupport.h"
#include "fileio/dwg/QvDwgCrc.h"
#include "fileio/dwg/QvDwgR18Container.h"
#include "runtime/QvFlatMemStream.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// 2004 and 2007 sample drawings taken apart into their named sections and written again
// as new files, so that a test can change a section's content, add a section or state
// page sizes that the file does not have; every check value the reader verifies is
// computed anew.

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
  // 2004: 2 compressed, 1 stored.
  std::uint32_t compression = 0;
  std::uint32_t id = 0;
  std::uint64_t encrypted = 0;
};

inline DwgPagedSection* findPagedSection(std::vector<DwgPagedSection>& sections, const std::string& name)
{
  for (DwgPagedSection& section : sections) {
    if (section.name == name)
      return &section;
  }
  return nullptr;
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

// A 2004 sample's sections, written again by write(): the section map's page first, then
// each section's pages in the order of the list, then the page map and the repeated
// header block. Page ids follow that order from 1.
struct DwgR18FileWriter
{
  explicit DwgR18FileWriter(const std::string& sample)
      : original(fileBytes(sampleFile(sample)))
  {
    QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(original.data(), std::uint32_t(original.size()));
    QvDwgR18Container container;
    container.open(stream.get());
    for (const QvDwgR18Section& s : container.sections())
      sections.push_back({s.name, container.readSection(s.name.c_str()), s.maxPageSize, s.compression, s.id, s.encrypted});
    securityFlags = littleEndianAt(original, 0x18, 4);
  }

  // The page id of the section's first page in the file write() makes.
  std::uint32_t firstPageId(const std::string& name) const
  {
    std::uint32_t id = 2;
    for (const DwgPagedSection& s : sections) {
      if (s.name == name)
        return id;
      id += std::uint32_t(pageCount(s));
    }
    return 0;
  }

  std::vector<std::uint8_t> write() const
  {
    std::vector<std::uint8_t> file(original.begin(), original.begin() + 0x100);
    struct Page
    {
      std::uint32_t id;
      std::uint64_t address;
      std::uint64_t size;
    };
    std::vector<Page> pages;
    const auto place = [&](std::uint32_t id, std::vector<std::uint8_t> page) {
      page.resize((page.size() + 0x1F) / 0x20 * 0x20);
      pages.push_back({id, file.size(), page.size()});
      file.insert(file.end(), page.begin(), page.end());
    };
    // The section map states the pages' data sizes, which come first.
    std::vector<std::vector<std::uint8_t>> pageData;
    std::vector<std::uint8_t> map;
    for (std::uint64_t word : {std::uint64_t(sections.size()), std::uint64_t(2), std::uint64_t(0x7400),
                               std::uint64_t(0), std::uint64_t(sections.size())})
      appendLittleEndian(map, word, 4);
    std::uint32_t id = 2;
    for (const DwgPagedSection& s : sections) {
      const std::size_t count = pageCount(s);
      appendLittleEndian(map, s.content.size(), 8);
      appendLittleEndian(map, count, 4);
      appendLittleEndian(map, s.maxPageSize, 4);
      appendLittleEndian(map, 1, 4);
      appendLittleEndian(map, s.compression, 4);
      appendLittleEndian(map, s.id, 4);
      appendLittleEndian(map, s.encrypted, 4);
      std::vector<std::uint8_t> name(64);
      std::copy(s.name.begin(), s.name.end(), name.begin());
      map.insert(map.end(), name.begin(), name.end());
      for (std::size_t p = 0; p < count; ++p, ++id) {
        const std::size_t start = p * s.maxPageSize;
        const std::vector<std::uint8_t> part(s.content.begin() + start,
                                             s.content.begin() + std::min<std::size_t>(s.content.size(), start + s.maxPageSize));
        pageData.push_back(s.compression == 2 ? dwgR18LiteralStream(part) : part);
        appendLittleEndian(map, id, 4);
        appendLittleEndian(map, pageData.back().size(), 4);
        appendLittleEndian(map, start, 8);
      }
    }
    place(1, systemPage(0x4163003B, map));
    id = 2;
    std::size_t next = 0;
    for (const DwgPagedSection& s : sections) {
      for (std::size_t p = 0; p < pageCount(s); ++p, ++id)
        place(id, dataPage(s, p * s.maxPageSize, pageData[next++], file.size()));
    }
    const std::uint32_t pageMapId = id;
    // The page map lists itself: its size depends on its entries' count only.
    std::vector<std::uint8_t> entries;
    const auto listPages = [&](std::uint64_t ownSize) {
      entries.clear();
      for (const Page& page : pages) {
        appendLittleEndian(entries, page.id, 4);
        const auto claim = claimedSizes.find(page.id);
        appendLittleEndian(entries, claim != claimedSizes.end() ? claim->second : page.size, 4);
      }
      appendLittleEndian(entries, pageMapId, 4);
      appendLittleEndian(entries, ownSize, 4);
    };
    listPages(0);
    const std::uint64_t ownSize = (systemPage(0x41630E3B, entries).size() + 0x1F) / 0x20 * 0x20;
    listPages(ownSize);
    const std::uint64_t pageMapAddress = file.size();
    place(pageMapId, systemPage(0x41630E3B, entries));

    std::vector<std::uint8_t> block = dwgR18HeaderBlockXor(&original.at(0x80));
    putLittleEndian(block, 0x28, pageMapId, 4);
    putLittleEndian(block, 0x2C, file.size() - 0x100, 8);
    putLittleEndian(block, 0x34, file.size(), 8);
    putLittleEndian(block, 0x3C, 0, 4);
    putLittleEndian(block, 0x40, pages.size(), 4);
    putLittleEndian(block, 0x50, pageMapId, 4);
    putLittleEndian(block, 0x54, pageMapAddress - 0x100, 8);
    putLittleEndian(block, 0x5C, 1, 4);
    putLittleEndian(block, 0x60, pageMapId, 4);
    putLittleEndian(block, 0x64, 0, 4);
    putLittleEndian(block, 0x68, 0, 4);
    putLittleEndian(block, 0x68, dwgCrc32(0, block.data(), block.size()), 4);
    const std::vector<std::uint8_t> stored = dwgR18HeaderBlockXor(block.data());
    std::copy(stored.begin(), stored.end(), file.begin() + 0x80);
    file.insert(file.end(), stored.begin(), stored.end());
    // The preview and the properties are found by their data's file offset.
    const auto dataAddress = [&](const std::string& name) -> std::uint64_t {
      const std::uint32_t first = firstPageId(name);
      for (const Page& page : pages) {
        if (first != 0 && page.id == first)
          return page.address + 32;
      }
      return 0;
    };
    putLittleEndian(file, 0x0D, dataAddress("AcDb:Preview"), 4);
    putLittleEndian(file, 0x20, dataAddress("AcDb:SummaryInfo"), 4);
    putLittleEndian(file, 0x18, securityFlags, 4);
    return file;
  }

  std::vector<std::uint8_t> original;
  std::vector<DwgPagedSection> sections;
  // The sizes the page map states for these page ids in place of their true ones.
  std::map<std::uint32_t, std::uint64_t> claimedSizes;
  std::uint32_t securityFlags = 0;

private:
  static std::size_t pageCount(const DwgPagedSection& s)
  {
    return s.maxPageSize == 0 ? 0 : (s.content.size() + s.maxPageSize - 1) / s.maxPageSize;
  }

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
