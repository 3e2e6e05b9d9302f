#include "runtime/QvAnsiString.h"

#include "runtime/QvArray.h"
#include "runtime/QvCodePageMapper.h"
#include "runtime/QvError.h"
#include "runtime/QvFormat.h"
#include "runtime/QvString.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

constinit QvAnsiStringEmptyBlock qvEmptyAnsiString{{-1, 0, 0, 0}, {0}};

namespace {

int checkedLength(long long n)
{
  if (n < 0 || n > INT_MAX)
    throw QvError(eOutOfMemory);
  return static_cast<int>(n);
}

int checkCount(int count, const char* bytes)
{
  if (count < 0 || (count > 0 && !bytes))
    throw QvError(eInvalidInput);
  return count;
}

}

QvAnsiStringHeader* QvAnsiString::headerOf(const char* text)
{
  if (isStaticText(text))
    return &qvEmptyAnsiString.header;
  return reinterpret_cast<QvAnsiStringHeader*>(const_cast<char*>(text) - sizeof(QvAnsiStringHeader));
}

// A header of n bytes (code page 0) followed by its text, zero-terminated at n; n = 0
// gives the static header.
char* QvAnsiString::allocText(long long n)
{
  const int length = checkedLength(n);
  if (length == 0)
    return qvEmptyAnsiString.text;
  void* block = std::malloc(sizeof(QvAnsiStringHeader) + static_cast<std::size_t>(length) + 1);
  if (!block)
    throw QvError(eOutOfMemory);
  auto* header = new (block) QvAnsiStringHeader{{1}, length, length, 0};
  char* text = reinterpret_cast<char*>(header + 1);
  text[length] = 0;
  return text;
}

void QvAnsiString::releaseText(char* text)
{
  if (!text || isStaticText(text))
    return;
  QvAnsiStringHeader* header = headerOf(text);
  if (header->count.fetch_sub(1) - 1 <= 0) {
    header->~QvAnsiStringHeader();
    std::free(header);
  }
}

QvAnsiString::QvAnsiString(const char* text)
    : QvAnsiString(text, 0)
{
}

QvAnsiString::QvAnsiString(const char* text, int codePage)
    : QvAnsiString(text, text ? checkedLength(static_cast<long long>(std::strlen(text))) : 0, codePage)
{
}

QvAnsiString::QvAnsiString(const char* bytes, int length, int codePage)
    : m_text(allocText(checkCount(length, bytes)))
{
  if (length == 0)
    return;
  std::memcpy(m_text, bytes, static_cast<std::size_t>(length));
  header()->codePage = codePage;
}

QvAnsiString::QvAnsiString(const QvAnsiString& other)
    : QvAnsiString()
{
  assignShared(other.m_text);
}

QvAnsiString::QvAnsiString(QvAnsiString&& other) noexcept
    : m_text(other.m_text)
{
  other.m_text = qvEmptyAnsiString.text;
}

QvAnsiString::QvAnsiString(const QvString& wide, int codePage)
    : QvAnsiString()
{
  const char* copy = QvString::narrowOf(wide.m_data);
  if (copy) {
    const int copyCodePage = headerOf(copy)->codePage;
    if (copyCodePage == codePage || copyCodePage == 0 || codePage == 0) {
      assignShared(const_cast<char*>(copy));
      return;
    }
  }
  const int length = wide.length();
  const long long reserve = 2LL * length + 2;
  if (reserve > UINT32_MAX)
    throw QvError(eOutOfMemory);
  QvArray<char> bytes;
  bytes.reserve(static_cast<std::uint32_t>(reserve));
  convertWideToNarrow(codePage, wide.text(), length, bytes);
  assignCounted(static_cast<int>(bytes.length() - 1), bytes.begin());
}

QvAnsiString::~QvAnsiString()
{
  releaseText(m_text);
}

QvAnsiString& QvAnsiString::operator=(const QvAnsiString& other)
{
  assignShared(other.m_text);
  return *this;
}

QvAnsiString& QvAnsiString::operator=(QvAnsiString&& other) noexcept
{
  if (this != &other) {
    releaseText(m_text);
    m_text = other.m_text;
    other.m_text = qvEmptyAnsiString.text;
  }
  return *this;
}

// Shares the other text's header, or copies its text when that header is never shared.
void QvAnsiString::assignShared(char* otherText)
{
  if (otherText == m_text)
    return;
  QvAnsiStringHeader* other = headerOf(otherText);
  if (other->count.load() < 0) {
    assignCounted(other->length, otherText);
    return;
  }
  other->count.fetch_add(1);
  releaseText(m_text);
  m_text = otherText;
}

void QvAnsiString::releaseToEmpty()
{
  releaseText(m_text);
  m_text = qvEmptyAnsiString.text;
}

char* QvAnsiString::takeText()
{
  char* text = m_text;
  m_text = qvEmptyAnsiString.text;
  return text;
}

void QvAnsiString::setEmpty()
{
  releaseToEmpty();
}

void QvAnsiString::unshareForWrite()
{
  QvAnsiStringHeader* old = header();
  if (old->count.load() < 2)
    return;
  char* text = allocText(old->length);
  std::memcpy(text, m_text, static_cast<std::size_t>(old->length) + 1);
  releaseText(m_text);
  m_text = text;
}

void QvAnsiString::prepareForOverwrite(int n)
{
  const QvAnsiStringHeader* current = header();
  if (current->count.load() <= 1 && current->allocated >= n)
    return;
  char* text = allocText(n);
  releaseText(m_text);
  m_text = text;
}

QvAnsiString& QvAnsiString::assign(const char* text)
{
  return assignCounted(text ? checkedLength(static_cast<long long>(std::strlen(text))) : 0, text);
}

QvAnsiString& QvAnsiString::assignCounted(int count, const char* bytes)
{
  checkCount(count, bytes);
  if (pointsIntoBuffer(bytes)) {
    const QvAnsiString copy(bytes, count, 0);
    return assignCounted(count, copy.m_text);
  }
  prepareForOverwrite(count);
  if (isStaticText(m_text))
    return *this;
  std::memcpy(m_text, bytes, static_cast<std::size_t>(count));
  header()->length = count;
  m_text[count] = 0;
  return *this;
}

QvAnsiString& QvAnsiString::assignBytes(const char* bytes, int count)
{
  *this = QvAnsiString(bytes, count, 0);
  return *this;
}

QvAnsiString& QvAnsiString::appendCounted(int count, const char* bytes)
{
  checkCount(count, bytes);
  if (count == 0)
    return *this;
  QvAnsiStringHeader* current = header();
  const long long newLength = static_cast<long long>(current->length) + count;
  if (current->count.load() == 1 && current->allocated >= newLength) {
    std::memmove(m_text + current->length, bytes, static_cast<std::size_t>(count));
    current->length = static_cast<int>(newLength);
    m_text[newLength] = 0;
    return *this;
  }
  char* text = allocText(newLength);
  std::memcpy(text, m_text, static_cast<std::size_t>(current->length));
  std::memcpy(text + current->length, bytes, static_cast<std::size_t>(count));
  releaseText(m_text);
  m_text = text;
  return *this;
}

QvAnsiString& QvAnsiString::appendText(const char* text)
{
  if (!text)
    return *this;
  return appendCounted(checkedLength(static_cast<long long>(std::strlen(text))), text);
}

QvAnsiString& QvAnsiString::appendChar(char ch)
{
  return appendCounted(1, &ch);
}

QvAnsiString& QvAnsiString::append(const QvAnsiString& other)
{
  return appendCounted(other.length(), other.m_text);
}

void QvAnsiString::clear()
{
  if (length() == 0)
    return;
  releaseToEmpty();
}

int QvAnsiString::findCharFrom(char ch, int start) const
{
  start = std::max(start, 0);
  if (start >= length())
    return -1;
  const char* found = std::strchr(m_text + start, ch);
  return found ? static_cast<int>(found - m_text) : -1;
}

QvAnsiString QvAnsiString::substring(int start, int count) const
{
  const int n = length();
  start = std::max(start, 0);
  count = std::max(count, 0);
  if (start > n)
    return QvAnsiString();
  count = std::min(count, n - start);
  if (start == 0 && count == n)
    return *this;
  return QvAnsiString(m_text + start, count, 0);
}

QvAnsiString QvAnsiString::firstChars(int n) const
{
  n = std::max(n, 0);
  if (n < length())
    return QvAnsiString(m_text, n, 0);
  return *this;
}

int QvAnsiString::replaceChar(char oldChar, char newChar)
{
  if (oldChar == newChar)
    return 0;
  unshareForWrite();
  int replaced = 0;
  const int n = length();
  for (int i = 0; i < n; ++i) {
    if (m_text[i] == oldChar) {
      m_text[i] = newChar;
      ++replaced;
    }
  }
  return replaced;
}

int QvAnsiString::replaceAll(const char* pattern, const char* replacement)
{
  if (!pattern || !*pattern)
    return 0;
  if (!replacement)
    replacement = "";
  if (pointsIntoBuffer(pattern) || pointsIntoBuffer(replacement)) {
    const QvAnsiString patternCopy(pattern);
    const QvAnsiString replacementCopy(replacement);
    return replaceAll(patternCopy.m_text, replacementCopy.m_text);
  }
  const long long patternLength = static_cast<long long>(std::strlen(pattern));
  const long long replacementLength = static_cast<long long>(std::strlen(replacement));

  // Matches never overlap; zero bytes inside the text separate pieces searched apart.
  const char* end = m_text + length();
  long long matches = 0;
  for (const char* piece = m_text; piece < end; piece += std::strlen(piece) + 1) {
    for (const char* p = piece; (p = std::strstr(p, pattern)) != nullptr; p += patternLength)
      ++matches;
  }
  if (matches == 0)
    return 0;

  unshareForWrite();
  const int oldLength = length();
  const int newLength = checkedLength(oldLength + (replacementLength - patternLength) * matches);
  if (header()->allocated < newLength || header()->count.load() > 1) {
    char* text = allocText(newLength);
    std::memcpy(text, m_text, static_cast<std::size_t>(oldLength) + 1);
    releaseText(m_text);
    m_text = text;
  }
  char* currentEnd = m_text + oldLength;
  for (char* piece = m_text; piece < currentEnd; piece += std::strlen(piece) + 1) {
    for (char* match = piece; (match = std::strstr(match, pattern)) != nullptr; match += replacementLength) {
      std::memmove(match + replacementLength, match + patternLength,
                   static_cast<std::size_t>(currentEnd - (match + patternLength)));
      std::memcpy(match, replacement, static_cast<std::size_t>(replacementLength));
      currentEnd += replacementLength - patternLength;
      *currentEnd = 0;
    }
  }
  header()->length = newLength;
  return static_cast<int>(matches);
}

QvAnsiString& QvAnsiString::formatPrintf(const char* format, ...)
{
  va_list arguments;
  va_start(arguments, format);
  formatV(format, arguments);
  va_end(arguments);
  return *this;
}

// Formats into a string of its own that reserves the estimate, and grows it when the
// estimate falls short; the arguments may point into this string's text.
QvAnsiString& QvAnsiString::formatV(const char* format, va_list arguments)
{
  const long long estimate = estimateFormatLength(format, arguments);
  QvAnsiString result;
  char* buffer = result.lockBuffer(estimate <= INT_MAX ? static_cast<int>(estimate) : 0);
  std::uint64_t capacity = static_cast<std::uint64_t>(result.capacity());
  const std::uint64_t needed = formatBounded(buffer, capacity, format, arguments);
  if (needed > capacity) {
    if (needed > static_cast<std::uint64_t>(INT_MAX))
      throw QvError(eOutOfMemory);
    buffer = result.lockBuffer(static_cast<int>(needed));
    formatBounded(buffer, needed, format, arguments);
  }
  if (needed != 0) {
    buffer[needed] = 0;
    result.unlockBuffer(-1);
  }
  *this = std::move(result);
  return *this;
}

char* QvAnsiString::lockBuffer(int minimumCapacity)
{
  const QvAnsiStringHeader* current = header();
  if (current->count.load() > 1 || current->allocated < minimumCapacity) {
    char* text = allocText(std::max(minimumCapacity, current->length));
    std::memcpy(text, m_text, static_cast<std::size_t>(current->length) + 1);
    headerOf(text)->length = current->length;
    releaseText(m_text);
    m_text = text;
  }
  return m_text;
}

void QvAnsiString::unlockBuffer(int newLength)
{
  unshareForWrite();
  QvAnsiStringHeader* current = header();
  if (newLength == -1)
    newLength = static_cast<int>(strnlen(m_text, static_cast<std::size_t>(current->allocated)));
  if (newLength < 0 || newLength > current->allocated)
    throw QvError(eInvalidInput);
  if (isStaticText(m_text))
    return;
  current->length = newLength;
  m_text[newLength] = 0;
}

char* QvAnsiString::setLengthTerminated(int n)
{
  if (n < 0)
    throw QvError(eInvalidInput);
  lockBuffer(n);
  if (isStaticText(m_text))
    return m_text;
  QvAnsiStringHeader* current = header();
  current->length = n;
  current->codePage = 0;
  m_text[n] = 0;
  return m_text;
}

int QvAnsiString::compare(const char* other) const
{
  const int order = std::strcmp(m_text, other ? other : "");
  return (order > 0) - (order < 0);
}

bool QvAnsiString::pointsIntoBuffer(const char* bytes) const
{
  const std::less<const char*> before;
  return !isStaticText(m_text) && bytes && !before(bytes, m_text) && before(bytes, m_text + capacity() + 1);
}
