#pragma once
#include <atomic>
#include <cstdarg>

class QvString;

// Header in front of a narrow string's text, in the same allocation.
struct QvAnsiStringHeader
{
  // Negative: never shared (the static empty header only).
  std::atomic<int> count;
  int length;
  int allocated;
  // The drawing code page of the bytes; 0 when none is recorded.
  int codePage;
};
static_assert(sizeof(QvAnsiStringHeader) == 16);

// The header of every empty narrow string, followed by its one zero byte.
struct QvAnsiStringEmptyBlock
{
  QvAnsiStringHeader header;
  char text[4];
};
extern QvAnsiStringEmptyBlock qvEmptyAnsiString;

// Narrow (8-bit) string: one pointer to text that a counted header precedes. Copies
// share the allocation until one of them writes. Sizes above 2^31 - 1 bytes and
// allocator refusals throw QvError(eOutOfMemory).
class QvAnsiString
{
public:
  QvAnsiString() noexcept
      : m_text(qvEmptyAnsiString.text)
  {
  }
  QvAnsiString(const char* text);
  // The code page is recorded for a non-empty text.
  QvAnsiString(const char* text, int codePage);
  QvAnsiString(const char* bytes, int length, int codePage);
  // The wide text in a drawing code page; reuses the wide string's narrow copy when
  // either code page allows it. The result records no code page.
  QvAnsiString(const QvString& wide, int codePage);
  QvAnsiString(const QvAnsiString& other);
  QvAnsiString(QvAnsiString&& other) noexcept;
  ~QvAnsiString();

  QvAnsiString& operator=(const QvAnsiString& other);
  QvAnsiString& operator=(QvAnsiString&& other) noexcept;
  QvAnsiString& operator=(const char* text) { return assign(text); }

  const char* text() const { return m_text; }
  int length() const { return header()->length; }
  bool isEmpty() const { return header()->length == 0; }
  int codePage() const { return header()->codePage; }
  // Capacity in bytes without the terminator.
  int capacity() const { return header()->allocated; }
  // -1 for the static empty header.
  int referenceCount() const { return header()->count.load(); }
  bool sharesBufferWith(const QvAnsiString& other) const { return m_text == other.m_text; }

  void setEmpty();
  QvAnsiString& assign(const char* text);
  QvAnsiString& assignCounted(int count, const char* bytes);
  // Replaces the string with a copy of count bytes (code page 0).
  QvAnsiString& assignBytes(const char* bytes, int count);
  QvAnsiString& appendCounted(int count, const char* bytes);
  QvAnsiString& appendText(const char* text);
  QvAnsiString& appendChar(char ch);
  QvAnsiString& append(const QvAnsiString& other);
  QvAnsiString& operator+=(const QvAnsiString& other) { return append(other); }
  QvAnsiString& operator+=(const char* text) { return appendText(text); }
  QvAnsiString& operator+=(char ch) { return appendChar(ch); }
  void clear();

  int findChar(char ch) const { return findCharFrom(ch, 0); }
  int findCharFrom(char ch, int start) const;
  QvAnsiString substring(int start, int count) const;
  QvAnsiString tailFrom(int start) const { return substring(start, length() - start); }
  QvAnsiString firstChars(int n) const;

  int replaceChar(char oldChar, char newChar);
  int replaceAll(const char* pattern, const char* replacement);

  // printf-style formatting in the C locale: %s takes a narrow text, %ls and %S a wide
  // one (char16_t), converted in the default narrow code page.
  QvAnsiString& formatPrintf(const char* format, ...);
  QvAnsiString& formatV(const char* format, va_list arguments);

  char* lockBuffer(int minimumCapacity);
  // -1 measures up to the first zero byte.
  void unlockBuffer(int newLength = -1);
  char* setLengthTerminated(int n);

  // Byte order as unsigned values: <0, 0 or >0.
  int compare(const char* other) const;
  friend bool operator==(const QvAnsiString& a, const QvAnsiString& b) { return a.compare(b.m_text) == 0; }
  friend bool operator==(const QvAnsiString& a, const char* b) { return a.compare(b) == 0; }

private:
  friend class QvString;

  static QvAnsiStringHeader* headerOf(const char* text);
  static bool isStaticText(const char* text) { return text == qvEmptyAnsiString.text; }
  static char* allocText(long long n);
  static void releaseText(char* text);
  QvAnsiStringHeader* header() const { return headerOf(m_text); }

  void assignShared(char* otherText);
  void releaseToEmpty();
  void unshareForWrite();
  void prepareForOverwrite(int n);
  // True for bytes inside this string's own allocation.
  bool pointsIntoBuffer(const char* bytes) const;
  // Hands the text over to a wide string's data block and leaves this string empty.
  char* takeText();

  char* m_text;
};
