#pragma once
#include "fileio/dwg/QvDwgPagedContainer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Expands the compressed data of a 2004-format page into the output: literal runs and
// copies from the output written so far, ending at the end opcode. A copy from before
// the output's start, output past its size, input that ends before the end opcode or an
// opcode that is none throw eDwgNeedsRecovery. Answers the bytes written.
std::size_t dwgR18Decompress(const std::uint8_t* input, std::size_t inputSize, std::uint8_t* output,
                             std::size_t outputSize);

// One page of a section: its page id, its data's size on disk and where its data lies
// in the section.
struct QvDwgR18SectionPage
{
  std::uint32_t pageId = 0;
  std::uint32_t dataSize = 0;
  std::uint64_t start = 0;
};

// A section described by the section map.
struct QvDwgR18Section
{
  std::string name;
  std::uint64_t size = 0;
  std::uint32_t maxPageSize = 0;
  std::uint32_t compression = 0;
  std::uint32_t id = 0;
  std::uint32_t encrypted = 0;
  std::vector<QvDwgR18SectionPage> pages;
};

// The paged container of 2004-format files: the file header with its encrypted block,
// the page map (page id to file address), the section map, and sections assembled from
// their data pages. Every address, size and count read is checked against the file
// before it is used; a page whose checksum fails throws eDwgCrcDoesNotMatch, structure
// that cannot be right eDwgNeedsRecovery, a file whose data is encrypted
// ePasswordRequired. A recovering read takes damaged data pages as the base class says.
class QvDwgR18Container : public QvDwgPagedContainer
{
public:
  // Reads the file header, the page map and the section map.
  void open(QvStreamBuf* stream) override;
  std::vector<std::uint8_t> readSection(const char* name, bool optional = false) const override;
  std::vector<std::string> sectionNames() const override;
  bool hasWideTexts() const override { return false; }

  const std::vector<QvDwgR18Section>& sections() const { return m_sections; }
  // The section of the name; null when there is none.
  const QvDwgR18Section* section(const char* name) const;

  // A page's file address and size on disk; eDwgNeedsRecovery when the map lacks it.
  struct PageSpan
  {
    std::uint32_t id = 0;
    std::uint64_t address = 0;
    std::uint32_t size = 0;
  };
  const PageSpan& page(std::uint32_t id) const;
  // The page of the id; null when the map lacks it.
  const PageSpan* findPage(std::uint32_t id) const;
  std::uint64_t sectionAddress(const char* name) const override;

private:
  void readFileHeader();
  void readPageMap(std::uint64_t address, std::uint32_t pageCount);
  void readSectionMap(std::uint32_t pageId);
  // A system page of the type at the address, checked and expanded.
  std::vector<std::uint8_t> readSystemPage(std::uint64_t address, std::uint32_t type) const;
  std::vector<std::uint8_t> readBytes(std::uint64_t address, std::uint64_t count) const;
  void readDataPage(const QvDwgR18Section& section, const QvDwgR18SectionPage& entry,
                    std::vector<std::uint8_t>& content) const;
  // The page's data into its place in the content: answers whether its checksums hold
  // (when they fail it throws eDwgCrcDoesNotMatch unless damaged pages are read).
  bool expandDataPage(const QvDwgR18Section& section, const QvDwgR18SectionPage& entry,
                      std::vector<std::uint8_t>& content) const;

  QvStreamBuf* m_stream = nullptr;
  std::uint64_t m_fileSize = 0;
  std::uint64_t m_sectionMapAddress = 0;
  std::vector<PageSpan> m_pages;
  std::vector<QvDwgR18Section> m_sections;
};
