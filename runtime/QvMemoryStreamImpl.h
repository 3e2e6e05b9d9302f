#pragma once
#include <cstdint>

// The pages, position and size of a paged memory stream with the stream operations
// on them. The page that holds the byte at the position is kept at hand, so byte
// reads and writes touch one page and one counter; it is null only when the position
// is exactly the end of the last page.
class QvMemoryStreamPages
{
public:
  QvMemoryStreamPages() = default;
  QvMemoryStreamPages(const QvMemoryStreamPages&) = delete;
  QvMemoryStreamPages& operator=(const QvMemoryStreamPages&) = delete;
  ~QvMemoryStreamPages();

  bool atEnd() const { return m_position >= m_size; }
  std::uint32_t position() const { return m_position; }
  std::uint32_t size() const { return m_size; }
  void cutAtPosition();
  void toStart();
  std::uint32_t moveTo(std::int32_t offset, int origin);
  std::uint8_t readByte();
  void readBlock(void* destination, std::uint32_t count);
  // Eight bytes as a double; eEndOfFile when fewer remain.
  double readDouble();
  // To the start of the next page; with create a missing page is appended first (with
  // no page at all, the first one, the position staying). Without create and without a
  // next page eEndOfFile. The bytes passed over that lay beyond the end read as zeros.
  void advancePage(bool create);
  // Writing past 4 GiB - 1 bytes throws eOutOfMemory, as does a refused page.
  void writeByte(std::uint8_t value);
  void writeBlock(const void* source, std::uint32_t count);
  std::uint32_t pageSize() const { return m_pageSize; }
  void assignPageSize(std::uint32_t bytes);
  void reserveCapacity(std::uint32_t bytes);
  std::uint32_t pageCount() const { return m_pageCount; }

private:
  struct Page;

  void appendPage();
  // Appends pages until they hold that many bytes; all or none.
  void growTo(std::uint64_t bytes);
  void freePagesAfter(Page* page);
  // Makes current the page holding the byte at target, walking from the nearest of
  // the first, current and last pages.
  void selectPageOf(std::uint32_t target);

  std::uint32_t m_pageCount = 0;
  Page* m_first = nullptr;
  Page* m_current = nullptr;
  Page* m_last = nullptr;
  std::uint32_t m_position = 0;
  std::uint32_t m_size = 0;
  std::uint32_t m_pageSize = 1024;
};

// Copy filers keep their data in a paged stream without any stream interface.
struct QvMemoryStreamDummyBase
{
};

// The paged memory stream over a base: QvMemoryStream for the runtime's counted stream,
// QvStaticRxObject<QvStreamBuf> for one embedded in its owner, QvMemoryStreamDummyBase
// for a bare one. The operations carry no `override` because over the bare base there
// is nothing to override; over a stream base they replace its operations of the same
// signature.
template <class Base>
class QvMemoryStreamImpl : public Base
{
public:
  bool atEnd() { return m_pages.atEnd(); }
  std::uint32_t position() { return m_pages.position(); }
  std::uint32_t size() { return m_pages.size(); }
  void cutAtPosition() { m_pages.cutAtPosition(); }
  void toStart() { m_pages.toStart(); }
  std::uint32_t moveTo(std::int32_t offset, int origin) { return m_pages.moveTo(offset, origin); }
  std::uint8_t readByte() { return m_pages.readByte(); }
  void readBlock(void* destination, std::uint32_t count) { m_pages.readBlock(destination, count); }
  double readDouble() { return m_pages.readDouble(); }
  void advancePage(bool create) { m_pages.advancePage(create); }
  void writeByte(std::uint8_t value) { m_pages.writeByte(value); }
  void writeBlock(const void* source, std::uint32_t count) { m_pages.writeBlock(source, count); }
  std::uint32_t pageSize() const { return m_pages.pageSize(); }
  void assignPageSize(std::uint32_t bytes) { m_pages.assignPageSize(bytes); }
  void reserveCapacity(std::uint32_t bytes) { m_pages.reserveCapacity(bytes); }
  std::uint32_t pageCount() const { return m_pages.pageCount(); }

private:
  QvMemoryStreamPages m_pages;
};
