#pragma once
#include "runtime/QvError.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

// Header in front of an array's elements; copies of an array share it until one writes.
struct QvArrayBuffer
{
  std::atomic<int> count;
  // Above 0: a step in elements; 0 or below: minus a percentage of the length.
  int growBy;
  std::uint32_t allocated;
  std::uint32_t length;
};
static_assert(sizeof(QvArrayBuffer) == 16);

// The buffer of every empty array; never freed and never written but through its count.
QvArrayBuffer* qvSharedEmptyArrayBuffer();

// Element policy for types moved as plain bytes.
template <class T>
struct QvMemoryAllocator
{
  static constexpr bool kReallocInPlace = true;
  static void copyConstruct(T* target, const T* source, std::size_t n)
  {
    if (n)
      std::memcpy(static_cast<void*>(target), static_cast<const void*>(source), n * sizeof(T));
  }
  static void move(T* target, const T* source, std::size_t n)
  {
    if (n)
      std::memmove(static_cast<void*>(target), static_cast<const void*>(source), n * sizeof(T));
  }
  static void constructFill(T* target, std::size_t n, const T& value)
  {
    for (std::size_t i = 0; i < n; ++i)
      std::memcpy(static_cast<void*>(target + i), static_cast<const void*>(&value), sizeof(T));
  }
  static void constructDefault(T* target, std::size_t n)
  {
    if (n)
      std::memset(static_cast<void*>(target), 0, n * sizeof(T));
  }
  static void destroy(T*, std::size_t) {}
};

// Element policy for types with constructors, assignment and destructors.
template <class T>
struct QvObjectsAllocator
{
  static constexpr bool kReallocInPlace = false;
  static void copyConstruct(T* target, const T* source, std::size_t n)
  {
    for (std::size_t i = 0; i < n; ++i)
      new (target + i) T(source[i]);
  }
  // Assignment in the direction that keeps overlapping ranges intact.
  static void move(T* target, const T* source, std::size_t n)
  {
    if (target < source) {
      for (std::size_t i = 0; i < n; ++i)
        target[i] = source[i];
    }
    else {
      for (std::size_t i = n; i-- > 0;)
        target[i] = source[i];
    }
  }
  static void constructFill(T* target, std::size_t n, const T& value)
  {
    for (std::size_t i = 0; i < n; ++i)
      new (target + i) T(value);
  }
  static void constructDefault(T* target, std::size_t n)
  {
    for (std::size_t i = 0; i < n; ++i)
      new (target + i) T();
  }
  static void destroy(T* items, std::size_t n)
  {
    for (std::size_t i = n; i-- > 0;)
      items[i].~T();
  }
};

template <class T>
using QvDefaultArrayAllocator =
    std::conditional_t<std::is_trivially_copyable_v<T>, QvMemoryAllocator<T>, QvObjectsAllocator<T>>;

namespace qvdetail {
// Allocates a buffer of n elements of the given size: refuses sizes beyond 32 bits with
// eOutOfMemory, as the buffer header counts in 32 bits.
QvArrayBuffer* allocateArrayBuffer(std::uint64_t n, std::size_t elementSize, int growBy);
QvArrayBuffer* reallocateArrayBuffer(QvArrayBuffer* buffer, std::uint64_t n, std::size_t elementSize);
std::uint64_t arrayGrowthCapacity(const QvArrayBuffer* buffer, std::uint64_t request);
}

// Growable array sharing its buffer between copies (copy on write).
template <class T, class A = QvDefaultArrayAllocator<T>>
class QvArray
{
public:
  using value_type = T;

  QvArray()
      : m_data(itemsOf(acquireEmpty()))
  {
  }
  // A grow step of 0 keeps the shared empty buffer, whatever the capacity.
  QvArray(std::uint32_t capacity, int growBy)
  {
    if (growBy == 0)
      m_data = itemsOf(acquireEmpty());
    else
      m_data = itemsOf(qvdetail::allocateArrayBuffer(capacity, sizeof(T), growBy));
  }
  QvArray(std::initializer_list<T> items)
      : QvArray()
  {
    reserve(static_cast<std::uint32_t>(items.size()));
    for (const T& item : items)
      append(item);
  }
  QvArray(const QvArray& other)
      : m_data(other.m_data)
  {
    buffer()->count.fetch_add(1);
  }
  QvArray& operator=(const QvArray& other)
  {
    other.buffer()->count.fetch_add(1);
    release(buffer());
    m_data = other.m_data;
    return *this;
  }
  ~QvArray() { release(buffer()); }
  // Exchanges the two arrays' items without counting a share of either.
  void swap(QvArray& other) noexcept { std::swap(m_data, other.m_data); }

  std::uint32_t length() const { return buffer()->length; }
  std::uint32_t capacity() const { return buffer()->allocated; }
  int growLength() const { return buffer()->growBy; }
  bool isEmpty() const { return length() == 0; }
  bool isShared() const { return buffer()->count.load() > 1; }

  const T* dataOrNull() const { return isEmpty() ? nullptr : m_data; }
  const T* begin() const { return m_data; }
  const T* end() const { return m_data + length(); }
  const T& operator[](std::uint32_t index) const
  {
    checkIndex(index);
    return m_data[index];
  }
  const T& at(std::uint32_t index) const { return (*this)[index]; }
  const T& first() const { return (*this)[0]; }
  const T& last() const { return (*this)[length() - 1]; }

  T* writableData()
  {
    if (isEmpty())
      return nullptr;
    unshare();
    return m_data;
  }
  T* writableEnd()
  {
    T* data = writableData();
    return data ? data + length() : nullptr;
  }
  T& writableItem(std::uint32_t index)
  {
    checkIndex(index);
    unshare();
    return m_data[index];
  }
  T& lastItemMutable() { return writableItem(length() - 1); }
  void setAt(std::uint32_t index, const T& value) { writableItem(index) = value; }

  void checkIndex(std::uint32_t index) const
  {
    if (index >= length())
      throw QvError_InvalidIndex();
  }

  // Inserts before index (index = length appends). The value may be an element of
  // this array: it is taken before anything moves.
  void insertAt(std::uint32_t index, const T& value)
  {
    const std::uint32_t n = length();
    if (index > n)
      throw QvError(eInvalidIndex);
    T kept(value);
    if (index == n) {
      setLengthFill(n + 1, kept);
      return;
    }
    growFor(std::uint64_t(n) + 1);
    A::constructDefault(m_data + n, 1);
    buffer()->length = n + 1;
    A::move(m_data + index + 1, m_data + index, n - index);
    m_data[index] = kept;
  }
  // Appends and returns the new element's index.
  std::uint32_t append(const T& value)
  {
    const std::uint32_t index = length();
    insertAt(index, value);
    return index;
  }
  // Appends a default element and returns it for the caller to fill.
  T* appendSlot()
  {
    setLength(length() + 1);
    return m_data + length() - 1;
  }
  // Inserts n copies of value before position; returns the writable position.
  T* insertRange(const T* position, std::uint32_t n, const T& value)
  {
    const std::uint32_t index = indexOfPointer(position);
    const std::uint32_t oldLength = length();
    if (n == 0)
      return writableData() ? m_data + index : nullptr;
    T kept(value);
    growFor(std::uint64_t(oldLength) + n);
    A::constructFill(m_data + oldLength, n, kept);
    buffer()->length = oldLength + n;
    if (index != oldLength) {
      A::move(m_data + index + n, m_data + index, oldLength - index);
      std::fill(m_data + index, m_data + index + n, kept);
    }
    return m_data + index;
  }

  void setLength(std::uint32_t n)
  {
    const std::uint32_t oldLength = length();
    if (n > oldLength) {
      ensureCapacity(n, true);
      A::constructDefault(m_data + oldLength, n - oldLength);
    }
    else if (n < oldLength) {
      shrinkTo(n);
    }
    buffer()->length = n;
  }
  void setLengthFill(std::uint32_t n, const T& value)
  {
    const std::uint32_t oldLength = length();
    if (n > oldLength) {
      T kept(value);
      growFor(n);
      A::constructFill(m_data + oldLength, n - oldLength, kept);
      buffer()->length = n;
    }
    else {
      setLength(n);
    }
  }
  void clear() { setLength(0); }

  void removeAt(std::uint32_t index)
  {
    checkIndex(index);
    const std::uint32_t n = length();
    if (index < n - 1) {
      unshare();
      A::move(m_data + index, m_data + index + 1, n - 1 - index);
    }
    setLength(n - 1);
  }
  // Removes the first element equal to the value; false when there is none.
  bool removeFirst(const T& value)
  {
    const T* found = std::find(begin(), end(), value);
    if (found == end())
      return false;
    removeAt(indexOfPointer(found));
    return true;
  }
  // Removes the elements first to last, both included.
  void removeSubArray(std::uint32_t first, std::uint32_t last)
  {
    const std::uint32_t n = length();
    if (first >= n || last < first || last >= n)
      throw QvError(eInvalidIndex);
    unshare();
    const std::uint32_t removed = last - first + 1;
    A::move(m_data + first, m_data + last + 1, n - 1 - last);
    A::destroy(m_data + n - removed, removed);
    buffer()->length = n - removed;
  }
  // Removes [first, last); returns the writable position of first.
  T* eraseRange(const T* first, const T* last)
  {
    const std::uint32_t firstIndex = indexOfPointer(first);
    const std::uint32_t lastIndex = indexOfPointer(last);
    if (firstIndex != lastIndex) {
      if (lastIndex < firstIndex)
        throw QvError(eInvalidIndex);
      removeSubArray(firstIndex, lastIndex - 1);
    }
    return writableData() ? m_data + firstIndex : nullptr;
  }

  void reserve(std::uint32_t n)
  {
    if (capacity() < n)
      setCapacity(n);
  }
  // A capacity below the length cuts the length; 0 returns to the shared empty buffer.
  void setCapacity(std::uint32_t n)
  {
    if (n == 0) {
      QvArrayBuffer* old = buffer();
      m_data = itemsOf(acquireEmpty());
      release(old);
    }
    else if (n != capacity()) {
      reallocate(n, !isShared(), true);
    }
  }
  void ensureCapacity(std::uint32_t n, bool inPlace)
  {
    if (isShared())
      reallocate(n, false, false);
    else if (capacity() < n)
      reallocate(n, inPlace, false);
  }
  void unshare()
  {
    if (isShared())
      reallocate(capacity(), false, false);
  }

  bool operator==(const QvArray& other) const
  {
    return length() == other.length() && std::equal(begin(), end(), other.begin());
  }

private:
  QvArrayBuffer* buffer() const
  {
    return reinterpret_cast<QvArrayBuffer*>(reinterpret_cast<char*>(m_data) - sizeof(QvArrayBuffer));
  }
  static T* itemsOf(QvArrayBuffer* header)
  {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(header) + sizeof(QvArrayBuffer));
  }
  static QvArrayBuffer* acquireEmpty()
  {
    QvArrayBuffer* empty = qvSharedEmptyArrayBuffer();
    empty->count.fetch_add(1);
    return empty;
  }
  static void release(QvArrayBuffer* header)
  {
    if (header->count.fetch_sub(1) - 1 == 0 && header != qvSharedEmptyArrayBuffer()) {
      A::destroy(itemsOf(header), header->length);
      std::free(header);
    }
  }

  std::uint32_t indexOfPointer(const T* position) const
  {
    if (position < m_data || position > m_data + length())
      throw QvError(eInvalidIndex);
    return static_cast<std::uint32_t>(position - m_data);
  }

  // Room for n elements before an insertion.
  void growFor(std::uint64_t n)
  {
    if (n > UINT32_MAX)
      throw QvError(eOutOfMemory);
    if (isShared())
      reallocate(n, false, false);
    else if (capacity() < n)
      reallocate(n, true, false);
  }

  void shrinkTo(std::uint32_t n)
  {
    if (isShared()) {
      reallocate(n, false, false);
    }
    else {
      A::destroy(m_data + n, length() - n);
      buffer()->length = n;
    }
  }

  void reallocate(std::uint64_t n, bool inPlace, bool exact)
  {
    QvArrayBuffer* old = buffer();
    const std::uint64_t newCapacity = exact ? n : qvdetail::arrayGrowthCapacity(old, n);
    const std::uint32_t kept = static_cast<std::uint32_t>(std::min<std::uint64_t>(old->length, n));
    if (inPlace && A::kReallocInPlace && old->length != 0) {
      QvArrayBuffer* moved = qvdetail::reallocateArrayBuffer(old, newCapacity, sizeof(T));
      moved->length = kept;
      m_data = itemsOf(moved);
      return;
    }
    QvArrayBuffer* fresh = qvdetail::allocateArrayBuffer(newCapacity, sizeof(T), old->growBy);
    A::copyConstruct(itemsOf(fresh), m_data, kept);
    fresh->length = kept;
    m_data = itemsOf(fresh);
    release(old);
  }

  T* m_data;
};
