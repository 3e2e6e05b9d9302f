#include "runtime/QvString.h"

#include "runtime/QvAllocator.h"
#include "runtime/QvArray.h"
#include "runtime/QvCodePageMapper.h"
#include "runtime/QvError.h"
#include "runtime/QvFormat.h"
#include "runtime/QvWideChar.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>

namespace {

char16_t g_emptyWideText[1] = {0};

// Publishes the wide text or the narrow copy that a reader makes for a block that
// other holders may be reading at the same time.
std::mutex g_lazyFormLock;

int checkedLength(long long n)
{
  if (n < 0 || n > INT_MAX)
    throw QvError(eOutOfMemory);
  return static_cast<int>(n);
}

int checkedTextLength(const char16_t* text)
{
  return checkedLength(static_cast<long long>(std::min<std::size_t>(qvStrLen(text), LLONG_MAX)));
}

void checkCount(int count, const void* text)
{
  if (count < 0 || (count > 0 && !text))
    throw QvError(eInvalidInput);
}

void copyChars(char16_t* target, const char16_t* source, long long n)
{
  if (n > 0)
    std::memmove(target, source, static_cast<std::size_t>(n) * sizeof(char16_t));
}

}

constinit QvStringData qvEmptyStringData{{-1}, 0, 0, g_emptyWideText, nullptr};

const QvString& sharedEmptyString()
{
  static const QvString empty;
  return empty;
}

namespace {

// The characters that share the allocation of their block (allocBlock's blocks).
char16_t* inlineTextOf(QvStringData* data)
{
  return reinterpret_cast<char16_t*>(data + 1);
}

}

// A block of its own with n characters of room, length n and a terminator at n: the
// header and its characters in one allocation.
QvStringData* QvString::allocBlock(long long n)
{
  const int length = checkedLength(n);
  void* block;
  try {
    block = allocateMemory(sizeof(QvStringData) + (static_cast<std::size_t>(length) + 1) * sizeof(char16_t));
  }
  catch (const std::bad_alloc&) {
    throw QvError(eOutOfMemory);
  }
  auto* data = new (block) QvStringData{{1}, length, length, nullptr, nullptr};
  data->wide = inlineTextOf(data);
  data->wide[length] = 0;
  return data;
}

// A block of its own that will hold only a narrow copy.
QvStringData* QvString::allocNarrowOnlyBlock(char* narrowText)
{
  void* block = allocateMemory(sizeof(QvStringData));
  return new (block) QvStringData{{1}, 0, 0, nullptr, narrowText};
}

void QvString::releaseBlock(QvStringData* data)
{
  if (data == &qvEmptyStringData)
    return;
  if (data->count.fetch_sub(1) - 1 > 0)
    return;
  QvAnsiString::releaseText(data->narrow);
  // Only the wide text made from a narrow copy has an allocation of its own.
  if (data->wide != inlineTextOf(data))
    std::free(data->wide);
  data->~QvStringData();
  freeMemory(data);
}

void QvString::replaceBlock(QvStringData* data)
{
  QvStringData* old = m_data;
  m_data = data;
  releaseBlock(old);
}

QvString::QvString(const char16_t* text)
    : QvString()
{
  if (!text || !*text)
    return;
  const int n = checkedTextLength(text);
  m_data = allocBlock(n);
  copyChars(m_data->wide, text, n);
}

QvString::QvString(const char16_t* text, int length)
    : QvString()
{
  checkCount(length, text);
  if (length == 0)
    return;
  m_data = allocBlock(length);
  copyChars(m_data->wide, text, length);
}

QvString::QvString(char16_t ch, int count)
    : QvString()
{
  if (count <= 0)
    return;
  m_data = allocBlock(count);
  std::fill_n(m_data->wide, count, ch);
}

QvString::QvString(const char* text, int codePage)
    : QvString()
{
  if (!text)
    return;
  QvAnsiString narrow(text, codePage);
  m_data = allocNarrowOnlyBlock(nullptr);
  m_data->narrow = narrow.takeText();
}

QvString::QvString(const char* bytes, int length, int codePage)
    : QvString()
{
  if (!bytes)
    return;
  QvAnsiString narrow(bytes, length, codePage);
  m_data = allocNarrowOnlyBlock(nullptr);
  m_data->narrow = narrow.takeText();
}

QvString::QvString(const QvAnsiString& text)
    : QvString()
{
  if (text.isEmpty())
    return;
  QvAnsiString shared(text);
  m_data = allocNarrowOnlyBlock(nullptr);
  m_data->narrow = shared.takeText();
}

// Only the static block has a negative count, and it is shared by pointer.
QvString::QvString(const QvString& other)
    : m_data(other.m_data)
{
  if (m_data->count.load() >= 0)
    m_data->count.fetch_add(1);
}

QvString::QvString(QvString&& other) noexcept
    : m_data(other.m_data)
{
  other.m_data = &qvEmptyStringData;
}

QvString& QvString::operator=(const QvString& other)
{
  if (other.m_data == m_data)
    return *this;
  if (other.m_data->count.load() >= 0)
    other.m_data->count.fetch_add(1);
  replaceBlock(other.m_data);
  return *this;
}

QvString& QvString::operator=(QvString&& other) noexcept
{
  if (this != &other) {
    replaceBlock(other.m_data);
    other.m_data = &qvEmptyStringData;
  }
  return *this;
}

bool QvString::isEmpty() const
{
  if (wideOf(m_data))
    return m_data->length == 0;
  return QvAnsiString::headerOf(narrowOf(m_data))->length == 0;
}

char16_t QvString::operator[](int index) const
{
  const char16_t* wide = ensureWide();
  if (index < 0 || index >= m_data->length)
    throw QvError_InvalidIndex();
  return wide[index];
}

void QvString::setEmpty()
{
  replaceBlock(&qvEmptyStringData);
}

// The wide text of a block that so far holds only its narrow copy. The conversion runs
// outside the lock; a reader that loses the race to publish drops its own result.
const char16_t* QvString::makeWideFromNarrow() const
{
  const char* narrow = narrowOf(m_data);
  const QvAnsiStringHeader* header = QvAnsiString::headerOf(narrow);
  QvArray<char16_t> chars;
  chars.reserve(2u * static_cast<std::uint32_t>(header->length));
  convertNarrowToWide(header->codePage, narrow, header->length, chars);
  const std::uint32_t n = chars.length();
  auto* wide = static_cast<char16_t*>(std::malloc(n * sizeof(char16_t)));
  if (!wide)
    throw QvError(eOutOfMemory);
  copyChars(wide, chars.begin(), n);
  {
    const std::lock_guard<std::mutex> lock(g_lazyFormLock);
    if (!m_data->wide) {
      m_data->length = static_cast<int>(n - 1);
      m_data->allocated = static_cast<int>(n - 1);
      std::atomic_ref<char16_t*>(m_data->wide).store(wide, std::memory_order_release);
      wide = nullptr;
    }
  }
  std::free(wide);
  return m_data->wide;
}

// The narrow copy in the default narrow code page, made once per block.
char* QvString::ensureNarrow() const
{
  if (isStaticBlock())
    return qvEmptyAnsiString.text;
  if (char* narrow = narrowOf(m_data))
    return narrow;
  QvAnsiString converted(*this, kDefaultNarrowCodePage);
  {
    const std::lock_guard<std::mutex> lock(g_lazyFormLock);
    if (!m_data->narrow)
      std::atomic_ref<char*>(m_data->narrow).store(converted.takeText(), std::memory_order_release);
  }
  return m_data->narrow;
}

// Only a sole owner drops the narrow copy: other holders may still read it.
void QvString::dropNarrowCopy()
{
  if (!ownsBlock() || !m_data->narrow)
    return;
  QvAnsiString::releaseText(m_data->narrow);
  m_data->narrow = nullptr;
}

const char* QvString::narrowText() const
{
  if (isStaticBlock())
    return qvEmptyAnsiString.text;
  if (const char* narrow = narrowOf(m_data))
    return narrow;
  if (m_data->length == 0)
    return qvEmptyAnsiString.text;
  return ensureNarrow();
}

int QvString::narrowLength() const
{
  return QvAnsiString::headerOf(narrowText())->length;
}

int QvString::compareNarrow(const char* text) const
{
  const int order = std::strcmp(ensureNarrow(), text ? text : "");
  return (order > 0) - (order < 0);
}

QvString& QvString::assignNarrow(const char* text)
{
  return *this = QvString(text, kDefaultNarrowCodePage);
}

QvString& QvString::assignAnsi(const QvAnsiString& text)
{
  return *this = QvString(text);
}

QvString& QvString::appendNarrow(const char* text)
{
  return append(QvString(text, kDefaultNarrowCodePage));
}

QvString& QvString::assign(const char16_t* text)
{
  return assignCounted(text ? checkedTextLength(text) : 0, text);
}

QvString& QvString::assignCounted(int count, const char16_t* text)
{
  checkCount(count, text);
  if (count == 0) {
    setEmpty();
    return *this;
  }
  if (pointsIntoBuffer(text)) {
    const QvString copy(text, count);
    return assignCounted(count, copy.m_data->wide);
  }
  prepareForOverwrite(count);
  dropNarrowCopy();
  copyChars(m_data->wide, text, count);
  m_data->length = count;
  m_data->wide[count] = 0;
  return *this;
}

QvString& QvString::append(const QvString& other)
{
  return appendCounted(other.length(), other.text());
}

QvString& QvString::appendText(const char16_t* text)
{
  if (!text)
    return *this;
  return appendCounted(checkedTextLength(text), text);
}

QvString& QvString::appendChar(char16_t ch)
{
  return appendCounted(1, &ch);
}

QvString& QvString::appendCounted(int count, const char16_t* text)
{
  checkCount(count, text);
  if (count == 0)
    return *this;
  ensureWide();
  const long long newLength = static_cast<long long>(m_data->length) + count;
  if (ownsBlock() && m_data->allocated >= newLength) {
    dropNarrowCopy();
    copyChars(m_data->wide + m_data->length, text, count);
    m_data->length = static_cast<int>(newLength);
    m_data->wide[newLength] = 0;
    return *this;
  }
  // A text that grows takes half as much room again, so that a run of appends costs time
  // in proportion to its length; a first append takes just its own.
  const int oldLength = m_data->length;
  // Past the largest length the block's own check refuses the whole text.
  const long long room = oldLength == 0 || newLength > INT_MAX
                             ? newLength
                             : std::min<long long>(newLength + newLength / 2, INT_MAX);
  QvStringData* block = allocBlock(room);
  copyChars(block->wide, m_data->wide, oldLength);
  copyChars(block->wide + oldLength, text, count);
  block->length = static_cast<int>(newLength);
  block->wide[newLength] = 0;
  replaceBlock(block);
  return *this;
}

void QvString::concatInto(long long length1, const char16_t* text1, long long length2, const char16_t* text2)
{
  const long long total = length1 + length2;
  if (total == 0)
    return;
  QvStringData* block = allocBlock(total);
  copyChars(block->wide, text1, length1);
  copyChars(block->wide + length1, text2, length2);
  replaceBlock(block);
}

QvString operator+(const QvString& a, const QvString& b)
{
  QvString result;
  result.concatInto(a.length(), a.text(), b.length(), b.text());
  return result;
}

QvString operator+(const QvString& a, const char16_t* b)
{
  QvString result;
  result.concatInto(a.length(), a.text(), b ? checkedTextLength(b) : 0, b);
  return result;
}

QvString operator+(const char16_t* a, const QvString& b)
{
  QvString result;
  result.concatInto(a ? checkedTextLength(a) : 0, a, b.length(), b.text());
  return result;
}

QvString operator+(const QvString& a, char16_t b)
{
  QvString result;
  result.concatInto(a.length(), a.text(), 1, &b);
  return result;
}

void QvString::clear()
{
  if (!narrowOf(m_data) && m_data->length == 0)
    return;
  setEmpty();
}

int QvString::compare(const char16_t* other) const
{
  return qvStrCmp(text(), other ? other : u"");
}

int QvString::compareNoCase(const char16_t* other) const
{
  return qvStrICmp(text(), other ? other : u"");
}

int QvString::findCharAfter(char16_t ch, int start) const
{
  const char16_t* wide = ensureWide();
  start = std::max(start, 0);
  if (start >= m_data->length)
    return -1;
  const char16_t* found = qvStrChr(wide + start, ch);
  return found ? static_cast<int>(found - wide) : -1;
}

int QvString::findLastChar(char16_t ch) const
{
  const char16_t* wide = ensureWide();
  for (int i = m_data->length - 1; i >= 0; --i) {
    if (wide[i] == ch)
      return i;
  }
  return -1;
}

int QvString::findTextFrom(const char16_t* pattern, int start) const
{
  const char16_t* wide = ensureWide();
  start = std::max(start, 0);
  if (start > m_data->length)
    return -1;
  const char16_t* found = qvStrStr(wide + start, pattern ? pattern : u"");
  return found ? static_cast<int>(found - wide) : -1;
}

int QvString::findOneOf(const char16_t* set) const
{
  const char16_t* wide = ensureWide();
  const char16_t* found = set ? qvStrPBrk(wide, set) : nullptr;
  return found ? static_cast<int>(found - wide) : -1;
}

QvString QvString::substring(int start, int count) const
{
  const int n = length();
  start = std::max(start, 0);
  count = std::max(count, 0);
  if (start > n)
    return sharedEmptyString();
  count = std::min(count, n - start);
  if (start == 0 && count == n)
    return *this;
  return QvString(m_data->wide + start, count);
}

QvString QvString::firstChars(int n) const
{
  n = std::max(n, 0);
  if (n < length())
    return QvString(m_data->wide, n);
  return *this;
}

QvString QvString::lastChars(int n) const
{
  n = std::max(n, 0);
  const int total = length();
  if (n < total)
    return QvString(m_data->wide + total - n, n);
  return *this;
}

QvString QvString::spanExcluding(const char16_t* set) const
{
  return firstChars(static_cast<int>(qvStrCSpn(text(), set ? set : u"")));
}

void QvString::setAt(int index, char16_t ch)
{
  if (index < 0 || index >= length())
    throw QvError_InvalidIndex();
  unshareForWrite();
  m_data->wide[index] = ch;
}

int QvString::deleteAt(int index, int count)
{
  index = std::max(index, 0);
  const int n = length();
  if (count > 0 && index < n) {
    unshareForWrite();
    count = std::min(count, n - index);
    copyChars(m_data->wide + index, m_data->wide + index + count, n - index - count + 1);
    m_data->length = n - count;
  }
  return m_data->length;
}

int QvString::insertText(int index, const char16_t* text)
{
  index = std::max(index, 0);
  if (!text || !*text)
    return length();
  if (pointsIntoBuffer(text)) {
    const QvString copy(text);
    return insertText(index, copy.m_data->wide);
  }
  const int count = checkedTextLength(text);
  unshareForWrite();
  const int oldLength = m_data->length;
  index = std::min(index, oldLength);
  const int newLength = checkedLength(static_cast<long long>(oldLength) + count);
  if (m_data->allocated < newLength) {
    QvStringData* block = allocBlock(newLength);
    copyChars(block->wide, m_data->wide, oldLength + 1);
    replaceBlock(block);
  }
  char16_t* wide = m_data->wide;
  copyChars(wide + index + count, wide + index, oldLength - index + 1);
  copyChars(wide + index, text, count);
  m_data->length = newLength;
  return newLength;
}

int QvString::replaceChar(char16_t oldChar, char16_t newChar)
{
  if (oldChar == newChar || isEmpty())
    return 0;
  unshareForWrite();
  int replaced = 0;
  char16_t* wide = m_data->wide;
  for (int i = 0; i < m_data->length; ++i) {
    if (wide[i] == oldChar) {
      wide[i] = newChar;
      ++replaced;
    }
  }
  return replaced;
}

int QvString::removeChar(char16_t ch)
{
  if (length() == 0)
    return 0;
  unshareForWrite();
  char16_t* wide = m_data->wide;
  const int n = m_data->length;
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    if (wide[i] != ch)
      wide[kept++] = wide[i];
  }
  wide[kept] = 0;
  m_data->length = kept;
  return n - kept;
}

int QvString::replaceAll(const char16_t* pattern, const char16_t* replacement)
{
  if (!pattern || !*pattern)
    return 0;
  if (!replacement)
    replacement = u"";
  if (pointsIntoBuffer(pattern) || pointsIntoBuffer(replacement)) {
    const QvString patternCopy(pattern);
    const QvString replacementCopy(replacement);
    return replaceAll(patternCopy.text(), replacementCopy.text());
  }
  const long long patternLength = static_cast<long long>(qvStrLen(pattern));
  const long long replacementLength = static_cast<long long>(qvStrLen(replacement));

  // Matches never overlap; zero characters inside the text separate pieces searched apart.
  const char16_t* wide = ensureWide();
  const char16_t* end = wide + m_data->length;
  long long matches = 0;
  for (const char16_t* piece = wide; piece < end; piece += qvStrLen(piece) + 1) {
    for (const char16_t* p = piece; (p = qvStrStr(p, pattern)) != nullptr; p += patternLength)
      ++matches;
  }
  if (matches == 0)
    return 0;

  unshareForWrite();
  const int oldLength = m_data->length;
  const int newLength = checkedLength(oldLength + (replacementLength - patternLength) * matches);
  if (m_data->allocated < newLength) {
    QvStringData* block = allocBlock(newLength);
    copyChars(block->wide, m_data->wide, oldLength + 1);
    replaceBlock(block);
  }
  char16_t* currentEnd = m_data->wide + oldLength;
  for (char16_t* piece = m_data->wide; piece < currentEnd; piece += qvStrLen(piece) + 1) {
    for (char16_t* match = piece; (match = const_cast<char16_t*>(qvStrStr(match, pattern))) != nullptr;
         match += replacementLength) {
      copyChars(match + replacementLength, match + patternLength, currentEnd - (match + patternLength));
      copyChars(match, replacement, replacementLength);
      currentEnd += replacementLength - patternLength;
      *currentEnd = 0;
    }
  }
  m_data->length = newLength;
  return static_cast<int>(matches);
}

void QvString::toUpperInPlace()
{
  if (length() == 0)
    return;
  unshareForWrite();
  std::transform(m_data->wide, m_data->wide + m_data->length, m_data->wide, qvToUpper);
}

void QvString::toLowerInPlace()
{
  if (length() == 0)
    return;
  unshareForWrite();
  std::transform(m_data->wide, m_data->wide + m_data->length, m_data->wide, qvToLower);
}

void QvString::stripTrailingChar(char16_t ch)
{
  const char16_t* wide = ensureWide();
  int n = m_data->length;
  while (n > 0 && wide[n - 1] == ch)
    --n;
  if (n == m_data->length)
    return;
  unshareForWrite();
  m_data->length = n;
  m_data->wide[n] = 0;
}

void QvString::stripLeadingChar(char16_t ch)
{
  const char16_t* wide = ensureWide();
  int run = 0;
  while (run < m_data->length && wide[run] == ch)
    ++run;
  deleteAt(0, run);
}

void QvString::stripLeadingSet(const char16_t* set)
{
  if (!set || !*set)
    return;
  const char16_t* wide = ensureWide();
  int run = 0;
  while (run < m_data->length && wide[run] != 0 && qvStrChr(set, wide[run]))
    ++run;
  deleteAt(0, run);
}

QvString& QvString::formatPrintf(const char16_t* format, ...)
{
  va_list arguments;
  va_start(arguments, format);
  formatV(format, arguments);
  va_end(arguments);
  return *this;
}

// Formats into a string of its own that reserves the estimate plus one, and grows it
// when the estimate falls short; the arguments may point into this string's text.
QvString& QvString::formatV(const char16_t* format, va_list arguments)
{
  const long long estimate = estimateFormatLength(format, arguments);
  QvString result;
  char16_t* buffer = result.lockBuffer(estimate < INT_MAX ? static_cast<int>(estimate + 1) : 0);
  const auto capacity = static_cast<std::uint64_t>(result.capacity());
  const std::uint64_t needed = formatBounded(buffer, capacity, format, arguments);
  if (needed > capacity) {
    if (needed > static_cast<std::uint64_t>(INT_MAX))
      throw QvError(eOutOfMemory);
    buffer = result.lockBuffer(static_cast<int>(needed));
    formatBounded(buffer, needed, format, arguments);
  }
  buffer[needed] = 0;
  result.unlockBuffer(-1);
  *this = std::move(result);
  return *this;
}

QvString QvString::format(const char16_t* format, ...)
{
  va_list arguments;
  va_start(arguments, format);
  QvString result;
  try {
    result.formatV(format, arguments);
  }
  catch (...) {
    va_end(arguments);
    throw;
  }
  va_end(arguments);
  return result;
}

char16_t* QvString::lockBuffer(int minimumCapacity)
{
  ensureWide();
  if (ownsBlock() && m_data->allocated >= minimumCapacity) {
    dropNarrowCopy();
    return m_data->wide;
  }
  const int oldLength = m_data->length;
  QvStringData* block = allocBlock(std::max(minimumCapacity, oldLength));
  copyChars(block->wide, m_data->wide, oldLength + 1);
  block->length = oldLength;
  replaceBlock(block);
  return m_data->wide;
}

void QvString::unlockBuffer(int newLength)
{
  if (isStaticBlock()) {
    if (newLength > 0)
      throw QvError(eInvalidInput);
    return;
  }
  unshareForWrite();
  if (newLength == -1)
    newLength = static_cast<int>(qvStrNLen(m_data->wide, static_cast<std::size_t>(m_data->allocated)));
  if (newLength < 0 || newLength > m_data->allocated)
    throw QvError(eInvalidInput);
  m_data->length = newLength;
  m_data->wide[newLength] = 0;
}

char16_t* QvString::lockBufferSetLength(int n)
{
  if (n < 0)
    throw QvError(eInvalidInput);
  char16_t* buffer = lockBuffer(n);
  m_data->length = n;
  buffer[n] = 0;
  return buffer;
}

// Writers call this first: a shared block is copied (and keeps its narrow copy for the
// other holders); an owned block loses its narrow copy. The static block has nothing
// to copy and is never written.
void QvString::unshareForWrite()
{
  ensureWide();
  if (m_data->count.load() >= 2) {
    QvStringData* block = allocBlock(m_data->length);
    copyChars(block->wide, m_data->wide, m_data->length + 1);
    replaceBlock(block);
    return;
  }
  dropNarrowCopy();
}

void QvString::prepareForOverwrite(int n)
{
  if (ownsBlock() && wideOf(m_data) && m_data->allocated >= n)
    return;
  replaceBlock(allocBlock(n));
}

bool QvString::pointsIntoBuffer(const char16_t* text) const
{
  const char16_t* wide = wideOf(m_data);
  const std::less<const char16_t*> before;
  return !isStaticBlock() && wide && text && !before(text, wide) && before(text, wide + m_data->allocated + 1);
}

std::string QvString::toUtf8() const
{
  const char16_t* wide = text();
  const int n = m_data->length;
  std::string utf8;
  utf8.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    char32_t cp = wide[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[++i] - 0xDC00);
    else if (cp >= 0xD800 && cp <= 0xDFFF)
      cp = 0xFFFD;
    if (cp < 0x80) {
      utf8 += static_cast<char>(cp);
    }
    else if (cp < 0x800) {
      utf8 += static_cast<char>(0xC0 | (cp >> 6));
      utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (cp >> 12));
      utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else {
      utf8 += static_cast<char>(0xF0 | (cp >> 18));
      utf8 += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return utf8;
}

QvString QvString::fromUtf8(std::string_view utf8)
{
  QvString result;
  if (utf8.empty())
    return result;
  // No character takes fewer bytes in UTF-8 than code units in UTF-16: the text fits
  // a block of one unit per byte.
  result.m_data = allocBlock(static_cast<long long>(utf8.size()));
  char16_t* const start = result.m_data->wide;
  char16_t* wide = start;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int extra = 0;
    char32_t cp = lead;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      cp = lead & 0x1F;
      minimum = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      cp = lead & 0x0F;
      minimum = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      cp = lead & 0x07;
      minimum = 0x10000;
    }
    else if (lead >= 0x80) {
      *wide++ = u'\uFFFD';
      ++i;
      continue;
    }
    std::size_t j = 1;
    for (; j <= static_cast<std::size_t>(extra) && i + j < utf8.size(); ++j) {
      const auto next = static_cast<unsigned char>(utf8[i + j]);
      if ((next & 0xC0) != 0x80)
        break;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (j <= static_cast<std::size_t>(extra) || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      *wide++ = u'\uFFFD';
      i += j;
      continue;
    }
    if (cp >= 0x10000) {
      *wide++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      *wide++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
    else {
      *wide++ = static_cast<char16_t>(cp);
    }
    i += j;
  }
  *wide = 0;
  result.m_data->length = static_cast<int>(wide - start);
  return result;
}
