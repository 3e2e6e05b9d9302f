#include "runtime/QvMemoryStreamImpl.h"

#include "runtime/QvError.h"
#include "runtime/QvStreamBuf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

// One allocation: the links, the stream offset of the first byte, then the bytes.
struct QvMemoryStreamPages::Page
{
  Page* next;
  Page* previous;
  std::uint32_t start;

  std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(this + 1); }
};

namespace {

constexpr std::uint32_t kLargestSize = std::numeric_limits<std::uint32_t>::max();

}

QvMemoryStreamPages::~QvMemoryStreamPages()
{
  while (m_first) {
    Page* next = m_first->next;
    std::free(m_first);
    m_first = next;
  }
}

void QvMemoryStreamPages::appendPage()
{
  void* block = std::malloc(sizeof(Page) + std::size_t{m_pageSize});
  if (!block)
    raiseError(eOutOfMemory);
  // Pages are only appended below the 32-bit size limit, so the start fits.
  const std::uint32_t start = m_last ? m_last->start + m_pageSize : 0;
  Page* page = new (block) Page{nullptr, m_last, start};
  if (m_last)
    m_last->next = page;
  else
    m_first = page;
  if (!m_current)
    m_current = page;
  m_last = page;
  ++m_pageCount;
}

void QvMemoryStreamPages::growTo(std::uint64_t bytes)
{
  Page* const oldLast = m_last;
  Page* const oldCurrent = m_current;
  try {
    while (std::uint64_t{m_pageSize} * m_pageCount < bytes)
      appendPage();
  }
  catch (...) {
    freePagesAfter(oldLast);
    m_current = oldCurrent;
    throw;
  }
}

void QvMemoryStreamPages::freePagesAfter(Page* page)
{
  Page* doomed = page ? page->next : m_first;
  while (doomed) {
    Page* next = doomed->next;
    std::free(doomed);
    --m_pageCount;
    doomed = next;
  }
  m_last = page;
  if (page)
    page->next = nullptr;
  else
    m_first = nullptr;
}

void QvMemoryStreamPages::selectPageOf(std::uint32_t target)
{
  const std::uint32_t pageStart = target - target % m_pageSize;
  if (std::uint64_t{pageStart} >= std::uint64_t{m_pageSize} * m_pageCount) {
    m_current = nullptr;
    return;
  }
  const auto distance = [pageStart](const Page* page) {
    return page->start > pageStart ? page->start - pageStart : pageStart - page->start;
  };
  Page* page = distance(m_last) < pageStart ? m_last : m_first;
  if (m_current && distance(m_current) < distance(page))
    page = m_current;
  while (page->start < pageStart)
    page = page->next;
  while (page->start > pageStart)
    page = page->previous;
  m_current = page;
}

void QvMemoryStreamPages::assignPageSize(std::uint32_t bytes)
{
  if (bytes == 0 || (m_pageCount > 0 && bytes != m_pageSize))
    raiseError(eInvalidInput);
  m_pageSize = bytes;
}

void QvMemoryStreamPages::reserveCapacity(std::uint32_t bytes)
{
  growTo(bytes);
}

void QvMemoryStreamPages::toStart()
{
  m_position = 0;
  m_current = m_first;
}

std::uint32_t QvMemoryStreamPages::moveTo(std::int32_t offset, int origin)
{
  const std::uint32_t target = streamSeekTarget(offset, origin, m_position, m_size);
  if (target != m_position) {
    selectPageOf(target);
    m_position = target;
  }
  return m_position;
}

std::uint8_t QvMemoryStreamPages::readByte()
{
  if (m_position >= m_size)
    raiseError(eEndOfFile);
  const std::uint8_t value = m_current->bytes()[m_position % m_pageSize];
  if (++m_position % m_pageSize == 0)
    m_current = m_current->next;
  return value;
}

void QvMemoryStreamPages::readBlock(void* destination, std::uint32_t count)
{
  if (count > m_size - m_position)
    raiseError(eEndOfFile);
  auto* out = static_cast<std::uint8_t*>(destination);
  std::uint32_t offset = m_position % m_pageSize;
  while (count > 0) {
    const std::uint32_t chunk = std::min(count, m_pageSize - offset);
    std::memcpy(out, m_current->bytes() + offset, chunk);
    out += chunk;
    count -= chunk;
    m_position += chunk;
    offset += chunk;
    if (offset == m_pageSize) {
      m_current = m_current->next;
      offset = 0;
    }
  }
}

double QvMemoryStreamPages::readDouble()
{
  double value;
  readBlock(&value, sizeof value);
  return value;
}

void QvMemoryStreamPages::advancePage(bool create)
{
  if (create && !m_current && !m_last) {
    appendPage();
    return;
  }
  Page* page = m_current ? m_current : m_last;
  // At the very end of the last page its next page is the one to come.
  const bool pastLast = !m_current;
  if (pastLast || !page->next) {
    if (!create)
      raiseError(eEndOfFile);
    if (m_last->start + std::uint64_t{m_pageSize} * 2 > kLargestSize)
      raiseError(eOutOfMemory);
    appendPage();
  }
  Page* next = pastLast ? m_last : page->next;
  if (m_size < next->start) {
    // What lies between the end and the new position reads as zeros.
    for (Page* p = m_current; p && p != next; p = p->next) {
      const std::uint32_t from = std::max(m_size, p->start) - p->start;
      std::memset(p->bytes() + from, 0, m_pageSize - from);
    }
    m_size = next->start;
  }
  m_current = next;
  m_position = next->start;
}

void QvMemoryStreamPages::writeByte(std::uint8_t value)
{
  if (m_position == kLargestSize)
    raiseError(eOutOfMemory);
  if (!m_current)
    appendPage();
  m_current->bytes()[m_position % m_pageSize] = value;
  if (++m_position % m_pageSize == 0)
    m_current = m_current->next;
  m_size = std::max(m_size, m_position);
}

void QvMemoryStreamPages::writeBlock(const void* source, std::uint32_t count)
{
  if (count > kLargestSize - m_position)
    raiseError(eOutOfMemory);
  // Every page the block needs exists before the first byte moves, so a refused page
  // leaves the stream as it was.
  growTo(std::uint64_t{m_position} + count);
  const auto* in = static_cast<const std::uint8_t*>(source);
  std::uint32_t offset = m_position % m_pageSize;
  while (count > 0) {
    const std::uint32_t chunk = std::min(count, m_pageSize - offset);
    std::memcpy(m_current->bytes() + offset, in, chunk);
    in += chunk;
    count -= chunk;
    m_position += chunk;
    offset += chunk;
    if (offset == m_pageSize) {
      m_current = m_current->next;
      offset = 0;
    }
  }
  m_size = std::max(m_size, m_position);
}

void QvMemoryStreamPages::cutAtPosition()
{
  if (!m_current)
    return;
  freePagesAfter(m_current);
  m_size = m_position;
}
