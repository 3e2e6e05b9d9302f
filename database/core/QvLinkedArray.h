#pragma once
#include "runtime/QvAllocator.h"
#include "runtime/QvError.h"

#include <cstdint>
#include <new>

// A list in pages of a fixed capacity: pages are appended as the last one fills and are
// never compacted. Positions are (page, index) pairs that step across pages.
template <class T>
class QvLinkedArray
{
public:
  struct Page
  {
    Page* next = nullptr;
    Page* previous = nullptr;
    std::uint32_t used = 0;
    T* entries() { return reinterpret_cast<T*>(this + 1); }
    const T* entries() const { return reinterpret_cast<const T*>(this + 1); }
  };
  struct Position
  {
    Page* page = nullptr;
    std::uint32_t index = 0;
  };

  explicit QvLinkedArray(std::uint32_t pageCapacity)
      : m_pageCapacity(pageCapacity)
  {
  }
  QvLinkedArray(const QvLinkedArray&) = delete;
  QvLinkedArray& operator=(const QvLinkedArray&) = delete;
  ~QvLinkedArray() { clear(); }

  std::uint32_t length() const { return m_length; }
  std::uint32_t pageCount() const { return m_pageCount; }
  std::uint32_t pageCapacity() const { return m_pageCapacity; }
  bool isEmpty() const { return m_length == 0; }

  void append(const T& value)
  {
    if (!m_last || m_last->used == m_pageCapacity)
      appendPage();
    new (m_last->entries() + m_last->used) T(value);
    ++m_last->used;
    ++m_length;
  }
  // Frees every page.
  void clear()
  {
    for (Page* page = m_first; page;) {
      Page* next = page->next;
      for (std::uint32_t i = 0; i < page->used; ++i)
        page->entries()[i].~T();
      page->~Page();
      freeMemory(page);
      page = next;
    }
    m_first = m_last = nullptr;
    m_pageCount = m_length = 0;
  }

  const Page* firstPage() const { return m_first; }
  const Page* lastPage() const { return m_last; }
  Position first() const { return Position{m_first, 0}; }
  Position last() const { return m_last && m_last->used ? Position{m_last, m_last->used - 1} : Position{}; }
  static bool isValid(const Position& at) { return at.page && at.index < at.page->used; }
  static void stepForward(Position& at)
  {
    if (++at.index >= at.page->used && at.page->next)
      at = Position{at.page->next, 0};
  }
  static void stepBack(Position& at)
  {
    if (at.index > 0)
      --at.index;
    else if (at.page->previous)
      at = Position{at.page->previous, at.page->previous->used - 1};
    else
      at = Position{};
  }
  // A position beyond its page's entries throws QvError_InvalidIndex.
  static T& at(const Position& position)
  {
    if (!isValid(position))
      throw QvError_InvalidIndex();
    return position.page->entries()[position.index];
  }

  template <class F>
  void forEach(F f) const
  {
    for (Page* page = m_first; page; page = page->next) {
      for (std::uint32_t i = 0; i < page->used; ++i)
        f(page->entries()[i]);
    }
  }

private:
  void appendPage()
  {
    void* block = allocateMemory(sizeof(Page) + sizeof(T) * m_pageCapacity);
    Page* page = new (block) Page;
    page->previous = m_last;
    (m_last ? m_last->next : m_first) = page;
    m_last = page;
    ++m_pageCount;
  }

  Page* m_first = nullptr;
  Page* m_last = nullptr;
  std::uint32_t m_pageCount = 0;
  std::uint32_t m_pageCapacity;
  std::uint32_t m_length = 0;
};
