#pragma once
#include "runtime/QvAnsiString.h"

#include <atomic>
#include <cstdarg>
#include <string>
#include <string_view>

// The counted block that copies of a string share.
struct QvStringData
{
  // Negative: never shared (the static empty block only).
  std::atomic<int> count;
  // 0 while the text exists only as the narrow copy.
  int length;
  int allocated;
  // allocated + 1 characters, zero-terminated at length; null while only the narrow
  // copy exists. Set once from null by a reader, so read it through wideOf().
  char16_t* wide;
  // Text of a narrow string header holding the same text, or null. Set once from null
  // by a reader (under a lock); only a sole owner drops it.
  char* narrow;
};
extern QvStringData qvEmptyStringData;

// Wide string of UTF-16 code units. Copies share one counted block until one of them
// writes; text that arrives narrow is kept narrow until somebody reads the wide form,
// and the narrow form of wide text is made once and cached in the block. Sizes above
// 2^31 - 1 characters and allocator refusals throw QvError(eOutOfMemory).
class QvString
{
public:
  QvString() noexcept
      : m_data(&qvEmptyStringData)
  {
  }
  QvString(const char16_t* text);
  // Copies length characters, embedded zeros included.
  QvString(const char16_t* text, int length);
  QvString(char16_t ch, int count);
  // Narrow text in a drawing code page; converted to wide when first read.
  QvString(const char* text, int codePage);
  QvString(const char* bytes, int length, int codePage);
  explicit QvString(const QvAnsiString& text);
  QvString(const QvString& other);
  QvString(QvString&& other) noexcept;
  ~QvString() { releaseBlock(m_data); }

  QvString& operator=(const QvString& other);
  QvString& operator=(QvString&& other) noexcept;
  QvString& operator=(const char16_t* text) { return assign(text); }

  // The zero-terminated wide text, made from the narrow copy when needed.
  const char16_t* text() const { return ensureWide(); }
  const char16_t* wideText() const { return text(); }
  int length() const
  {
    ensureWide();
    return m_data->length;
  }
  // True when neither the wide nor the narrow form holds a character.
  bool isEmpty() const;
  // Checked: an index outside the text throws QvError(eInvalidIndex).
  char16_t operator[](int index) const;

  // Introspection for diagnostics and tests: the block's count (-1 for the static
  // empty block), the wide capacity, and which forms the block holds.
  int referenceCount() const { return m_data->count.load(); }
  int capacity() const { return m_data->allocated; }
  bool hasWideText() const { return wideOf(m_data) != nullptr; }
  bool hasNarrowCopy() const { return narrowOf(m_data) != nullptr; }
  bool sharesBlockWith(const QvString& other) const { return m_data == other.m_data; }

  void setEmpty();

  // The text in the default narrow code page (45), made once and cached.
  const char* narrowText() const;
  int narrowLength() const;
  // Byte order of the narrow text against a narrow text: -1, 0 or 1.
  int compareNarrow(const char* text) const;
  QvString& assignNarrow(const char* text);
  QvString& assignAnsi(const QvAnsiString& text);
  QvString& appendNarrow(const char* text);

  QvString& assign(const char16_t* text);
  QvString& assignCounted(int count, const char16_t* text);
  QvString& append(const QvString& other);
  QvString& appendText(const char16_t* text);
  QvString& appendChar(char16_t ch);
  QvString& appendCounted(int count, const char16_t* text);
  QvString& operator+=(const QvString& other) { return append(other); }
  QvString& operator+=(const char16_t* text) { return appendText(text); }
  QvString& operator+=(char16_t ch) { return appendChar(ch); }
  void clear();

  friend QvString operator+(const QvString& a, const QvString& b);
  friend QvString operator+(const QvString& a, const char16_t* b);
  friend QvString operator+(const char16_t* a, const QvString& b);
  friend QvString operator+(const QvString& a, char16_t b);

  // Code-unit order: <0, 0 or >0.
  int compare(const char16_t* other) const;
  int compare(const QvString& other) const { return compare(other.text()); }
  // Order of the lower-case forms.
  int compareNoCase(const char16_t* other) const;
  int compareNoCase(const QvString& other) const { return compareNoCase(other.text()); }
  friend bool operator==(const QvString& a, const QvString& b) { return a.compare(b) == 0; }
  friend bool operator==(const QvString& a, const char16_t* b) { return a.compare(b) == 0; }
  friend bool operator<(const QvString& a, const QvString& b) { return a.compare(b) < 0; }
  friend bool operator<(const QvString& a, const char16_t* b) { return a.compare(b) < 0; }

  // Indices count characters from 0; -1 means not found.
  int findFirstChar(char16_t ch) const { return findCharAfter(ch, 0); }
  int findCharAfter(char16_t ch, int start) const;
  int findLastChar(char16_t ch) const;
  int findText(const char16_t* pattern) const { return findTextFrom(pattern, 0); }
  int findTextFrom(const char16_t* pattern, int start) const;
  int findOneOf(const char16_t* set) const;

  QvString substring(int start, int count) const;
  QvString tailFrom(int start) const { return substring(start, length() - start); }
  QvString firstChars(int n) const;
  QvString lastChars(int n) const;
  QvString spanExcluding(const char16_t* set) const;

  void setAt(int index, char16_t ch);
  int deleteAt(int index, int count);
  int insertText(int index, const char16_t* text);
  int replaceChar(char16_t oldChar, char16_t newChar);
  int removeChar(char16_t ch);
  int replaceAll(const char16_t* pattern, const char16_t* replacement);
  void toUpperInPlace();
  void toLowerInPlace();
  // Only code 32 counts as a blank.
  void stripTrailingBlanks() { stripTrailingChar(u' '); }
  void stripTrailingChar(char16_t ch);
  void stripLeadingBlanks() { stripLeadingChar(u' '); }
  void stripLeadingChar(char16_t ch);
  void stripLeadingSet(const char16_t* set);

  // printf-style formatting in the C locale: %s and %ls take a wide text (char16_t*),
  // %hs and %S a narrow one, %I64d and %lld 64-bit integers.
  QvString& formatPrintf(const char16_t* format, ...);
  QvString& formatV(const char16_t* format, va_list arguments);
  static QvString format(const char16_t* format, ...);

  char16_t* lockBuffer(int minimumCapacity);
  // -1 measures up to the first zero.
  void unlockBuffer(int newLength = -1);
  char16_t* lockBufferSetLength(int n);

  std::u16string toStdU16() const { return std::u16string(text(), static_cast<std::size_t>(length())); }
  // UTF-8 of the text; unpaired surrogates become U+FFFD.
  std::string toUtf8() const;
  // Invalid UTF-8 sequences become U+FFFD.
  static QvString fromUtf8(std::string_view utf8);

private:
  friend class QvAnsiString;

  static char16_t* wideOf(const QvStringData* data)
  {
    return std::atomic_ref<char16_t*>(const_cast<QvStringData*>(data)->wide).load(std::memory_order_acquire);
  }
  static char* narrowOf(const QvStringData* data)
  {
    return std::atomic_ref<char*>(const_cast<QvStringData*>(data)->narrow).load(std::memory_order_acquire);
  }
  const char16_t* ensureWide() const
  {
    char16_t* wide = wideOf(m_data);
    return wide ? wide : makeWideFromNarrow();
  }
  const char16_t* makeWideFromNarrow() const;
  char* ensureNarrow() const;
  bool isStaticBlock() const { return m_data == &qvEmptyStringData; }
  bool ownsBlock() const { return m_data->count.load() == 1; }

  static QvStringData* allocBlock(long long n);
  static QvStringData* allocNarrowOnlyBlock(char* narrowText);
  static void releaseBlock(QvStringData* data);
  void replaceBlock(QvStringData* data);
  void dropNarrowCopy();
  void unshareForWrite();
  void prepareForOverwrite(int n);
  void concatInto(long long length1, const char16_t* text1, long long length2, const char16_t* text2);
  bool pointsIntoBuffer(const char16_t* text) const;

  QvStringData* m_data;
};

// A string on the static empty block; substrings that start past the end copy it.
const QvString& sharedEmptyString();
