#pragma once
#include "runtime/QvStreamBuf.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The 32-bit and 64-bit little-endian values at the bytes.
std::uint32_t dwgUInt32At(const std::uint8_t* at);
std::uint64_t dwgUInt64At(const std::uint8_t* at);
// count bytes of the stream from the address; a range past the stream's end throws
// eDwgNeedsRecovery before anything is allocated.
std::vector<std::uint8_t> readDwgFileBytes(QvStreamBuf* stream, std::uint64_t address, std::uint64_t count);
// The part within the file of the page of a page map that starts at where and states
// the size; where moves to the next page. A page that starts at or past the file's end
// throws eDwgNeedsRecovery. Only the last page may reach past the end (common writers
// state its size over the repeated header block that closes the file): where moves to
// the end then, so a page after it fails. The spans add up to no more than the file.
// A recovering read (lostPagesKept) goes on past the end: every page keeps the address
// the sizes before it give, and the pages there have no bytes (their data is lost).
std::uint64_t takeDwgPageSpan(std::uint64_t& where, std::uint64_t size, std::uint64_t fileSize,
                              bool lostPagesKept = false);

// The bounds-checked cursors of the decompressors: every input byte taken and every
// output byte written is checked to be there; a fault throws eDwgNeedsRecovery.
class QvDwgExpansion
{
public:
  QvDwgExpansion(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t outSize)
      : m_in(in), m_inSize(inSize), m_out(out), m_outSize(outSize)
  {
  }

  bool exhausted() const { return m_read >= m_inSize; }
  std::uint8_t next();
  // As byte by byte: an overlapping copy repeats what it has just written.
  void copy(std::size_t length, std::size_t offset);
  std::size_t written() const { return m_written; }

protected:
  // Takes count input bytes for a literal run and answers them with the place of their
  // output, after checking that both are there.
  void takeLiteral(std::size_t count, const std::uint8_t*& from, std::uint8_t*& to);

  const std::uint8_t* m_in;
  std::size_t m_inSize;
  std::uint8_t* m_out;
  std::size_t m_outSize;
  std::size_t m_read = 0;
  std::size_t m_written = 0;
};

// The section of the name in a section map's list; null when there is none.
template <class Section>
const Section* findDwgSection(const std::vector<Section>& sections, const char* name)
{
  for (const Section& section : sections) {
    if (section.name == name)
      return &section;
  }
  return nullptr;
}

// Where the container's section of the name lies: the address of its first page, else
// that of the section map, which lacks it or its pages.
template <class Container>
std::uint64_t dwgSectionAddress(const Container& container, const char* name, std::uint64_t sectionMapAddress)
{
  const auto* section = container.section(name);
  const auto* first = section && !section->pages.empty() ? container.findPage(section->pages.front().pageId) : nullptr;
  return first ? first->address : sectionMapAddress;
}

template <class Section>
std::vector<std::string> dwgSectionNames(const std::vector<Section>& sections)
{
  std::vector<std::string> names;
  for (const Section& section : sections)
    names.push_back(section.name);
  return names;
}

// The paged container of 2004 and 2007-format files, as the loaders and the readers of
// drawing properties use it: the file header's values and the named sections, each
// assembled from its pages. Every address, size and count read is checked against the
// file before it is used; structure that cannot be right throws eDwgNeedsRecovery, a
// file whose data is encrypted ePasswordRequired, as does reading an encrypted section.
class QvDwgPagedContainer
{
public:
  virtual ~QvDwgPagedContainer() = default;

  // Reads the file header and the maps from the stream, which the container uses from
  // then on without holding it.
  virtual void open(QvStreamBuf* stream) = 0;
  // The section's content; a missing section throws eDwgNeedsRecovery unless optional
  // (then it gives no bytes).
  virtual std::vector<std::uint8_t> readSection(const char* name, bool optional = false) const = 0;
  // Whether the texts of the sections outside the bit streams are UTF-16 (2007) rather
  // than bytes of the drawing's code page (2004).
  virtual bool hasWideTexts() const = 0;
  // The names of the sections the section map lists, in its order.
  virtual std::vector<std::string> sectionNames() const = 0;
  // Where damage of the section of the name is found: the address of its first page, or
  // that of the section map when it lacks the section or its pages.
  virtual std::uint64_t sectionAddress(const char* name) const = 0;

  int maintenanceVersion() const { return m_maintenance; }
  std::uint8_t writerRelease() const { return m_writerRelease; }
  std::uint8_t writerMaintenance() const { return m_writerMaintenance; }
  std::uint16_t codePage() const { return m_codePage; }
  std::uint32_t previewAddress() const { return m_previewAddress; }
  std::uint32_t summaryInfoAddress() const { return m_summaryAddress; }
  // The security flags of the file header (data encrypted 0x01, properties encrypted
  // 0x02, signed 0x10, time-stamped 0x20).
  std::uint32_t securityFlags() const { return m_securityFlags; }
  // The largest buffer the container has reserved for data whose size the file states
  // (expanded pages, assembled sections), in bytes.
  std::uint64_t largestReservation() const { return m_largestReservation; }

  // A data page that a recovering read took as it was (its checksum failed) or lost (its
  // data could not be read: its part of the section stays as far as it was expanded,
  // the rest zero), or a 2007 page whose codewords were mended from their parity (its
  // data whole again; noted by every read).
  struct DamagedPage
  {
    std::string section;
    std::uint64_t address = 0;
    bool lost = false;
    bool mended = false;
  };
  // From then on the container reads data pages as a recovery does: each damaged page
  // (2004: its checksum fails; 2007: its parity cannot mend it, then lost), one the page
  // map lacks and one the file lost (past its end) are noted and the section is
  // assembled all the same. Asked before
  // the container opens, the page map keeps the pages past the end.
  void readDamagedPages() { m_readsDamagedPages = true; }
  // The pages noted since the last call.
  std::vector<DamagedPage> takeDamagedPages() const
  {
    std::vector<DamagedPage> pages;
    pages.swap(m_damagedPages);
    return pages;
  }

protected:
  // Every buffer whose size the file states is reserved here, after the size has been
  // checked against the file.
  std::vector<std::uint8_t> reserveBuffer(std::uint64_t size) const;
  // The values of the first 0x2C bytes, which both formats share.
  void readCommonFileHeader(const std::uint8_t* head);
  // Whether the flags say the drawing's data is encrypted: the file is refused then.
  bool dataEncrypted() const;
  // Whether the section of the name cannot be read without the password: its own flag
  // (encrypted 1) says so, or the security flags do for the drawing's properties
  // (AcDb:Preview and AcDb:SummaryInfo) or for its data (every other section).
  bool isSectionEncrypted(const std::string& name, std::uint64_t encrypted) const;

  int m_maintenance = 0;
  std::uint8_t m_writerRelease = 0;
  std::uint8_t m_writerMaintenance = 0;
  std::uint16_t m_codePage = 0;
  std::uint32_t m_securityFlags = 0;
  std::uint32_t m_previewAddress = 0;
  std::uint32_t m_summaryAddress = 0;
  bool m_readsDamagedPages = false;
  mutable std::vector<DamagedPage> m_damagedPages;

private:
  mutable std::uint64_t m_largestReservation = 0;
};

// The container of the stream's release, opened: the 2004 one for "AC1018", the 2007 one
// for "AC1021"; another release throws eInvalidDwgVersion, a stream too short to name
// one eEndOfFile. A recovering read has it read damaged pages from its opening.
std::unique_ptr<QvDwgPagedContainer> openDwgPagedContainer(QvStreamBuf* stream, bool readsDamagedPages = false);
