#pragma once
#include "fileio/dwg/QvDwgPagedContainer.h"
#include "fileio/dwg/QvDwgReedSolomon.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Expands data compressed the 2007 way into the output: literal runs, whose bytes come
// in a shuffled order, and copies from the output written so far. A copy from before
// the output's start, output past its size or a read past the input throw
// eDwgNeedsRecovery. Answers the bytes written.
std::size_t dwgR21Decompress(const std::uint8_t* input, std::size_t inputSize, std::uint8_t* output,
                             std::size_t outputSize);

// The data bytes of codewords Reed-Solomon coded codewords of 255 bytes of the code
// stored interleaved (byte j of codeword i at i + j x codewords): the data bytes of each
// codeword in turn, each codeword mended from its parity first (dwgMendCodeword; one
// damaged past that is taken as it is, for the checks of its contents to decide). The
// count of bytes mended is added to mend when given, which also notes a codeword beyond
// repair. Bytes fewer than the codewords take throw eDwgNeedsRecovery.
std::vector<std::uint8_t> dwgDeinterleave(const std::uint8_t* stored, std::size_t storedSize, std::size_t codewords,
                                          const QvDwgReedSolomonCode& code, QvDwgCodewordMend* mend = nullptr);

// One page of a 2007 section: where its data lies in the section, its page id, its
// size expanded and as stored.
struct QvDwgR21SectionPage
{
  std::uint64_t start = 0;
  std::uint64_t pageId = 0;
  std::uint64_t expandedSize = 0;
  std::uint64_t compressedSize = 0;
};

// A section described by the 2007 section map. Encoding 4: its pages are Reed-Solomon
// coded; 1: stored as they are.
struct QvDwgR21Section
{
  std::string name;
  std::uint64_t size = 0;
  std::uint64_t maxPageSize = 0;
  std::uint64_t encrypted = 0;
  std::uint64_t encoding = 0;
  std::vector<QvDwgR21SectionPage> pages;
};

// The paged container of 2007-format files: the file header block at 0x80 (Reed-Solomon
// coded, compressed), the page map (page id to file address), the section map, and
// sections assembled from their pages. Every coded page is mended from its parity as it
// is read; each one mended is noted as a damaged page (mended). The 64-bit checks of the
// format are not verified: damage past the parity shows as structure that cannot be
// right, or in the checks of the sections' contents. A recovering read takes a data page
// that its parity cannot mend, that lies past the file's end or that the page map lacks
// as lost, as the base class says.
class QvDwgR21Container : public QvDwgPagedContainer
{
public:
  void open(QvStreamBuf* stream) override;
  std::vector<std::uint8_t> readSection(const char* name, bool optional = false) const override;
  std::vector<std::string> sectionNames() const override;
  bool hasWideTexts() const override { return true; }

  const std::vector<QvDwgR21Section>& sections() const { return m_sections; }
  // The section of the name; null when there is none.
  const QvDwgR21Section* section(const char* name) const;

  struct PageSpan
  {
    std::uint64_t address = 0;
    std::uint64_t size = 0;
  };
  // A page's file address and size on disk; eDwgNeedsRecovery when the map lacks it.
  const PageSpan& page(std::uint64_t id) const;
  // The same; null when the map lacks it.
  const PageSpan* findPage(std::uint64_t id) const;
  std::uint64_t sectionAddress(const char* name) const override;
  std::uint64_t pageMapAddress() const { return m_pageMapAddress; }
  std::uint64_t sectionMapAddress() const { return m_sectionMapAddress; }

private:
  void readFileHeader();
  // A system page at the address: its codewords de-interleaved, the copies its
  // correction factor adds dropped, expanded.
  std::vector<std::uint8_t> readSystemPage(const char* name, std::uint64_t address, std::uint64_t compressedSize,
                                           std::uint64_t expandedSize, std::uint64_t factor) const;
  // The data of the coded bytes stored at the address, mended; a page mended is noted
  // under the name. With wholeOnly, a codeword beyond repair throws eDwgNeedsRecovery.
  std::vector<std::uint8_t> decodePage(const std::string& name, std::uint64_t address, std::uint64_t codewords,
                                       const QvDwgReedSolomonCode& code, bool wholeOnly = false) const;
  void readPageMap(std::uint64_t address, std::uint64_t compressedSize, std::uint64_t expandedSize,
                   std::uint64_t factor);
  void readSectionMap(std::uint64_t pageId, std::uint64_t compressedSize, std::uint64_t expandedSize,
                      std::uint64_t factor);
  // Reads the page into the content; a recovering read notes a page it cannot read as
  // lost (expandDataPage throws for it).
  void readDataPage(const QvDwgR21Section& section, const QvDwgR21SectionPage& entry,
                    std::vector<std::uint8_t>& content) const;
  void expandDataPage(const QvDwgR21Section& section, const QvDwgR21SectionPage& entry,
                      std::vector<std::uint8_t>& content) const;

  QvStreamBuf* m_stream = nullptr;
  std::uint64_t m_fileSize = 0;
  std::uint64_t m_pageMapAddress = 0;
  std::uint64_t m_sectionMapAddress = 0;
  std::map<std::uint64_t, PageSpan> m_pages;
  std::vector<QvDwgR21Section> m_sections;
};
