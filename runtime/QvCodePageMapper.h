#pragma once
#include "runtime/QvArray.h"

#include <cstddef>
#include <cstdint>

class QvString;

// Lead bytes of a double-byte code page, both ends included.
struct QvLeadByteRange
{
  std::uint8_t low;
  std::uint8_t high;
};

// One of the 45 numbered code pages in which drawings store narrow text.
struct QvCodePageDescriptor
{
  int id;
  const char16_t* name;
  // The platform code page that converts it; 0 is the system's default narrow code page.
  int systemCodePage;
  // Unicode value of each byte 0x80-0xFF, used when the platform cannot convert; null
  // when the code page has no such fallback.
  const char16_t* byteTable;
  const QvLeadByteRange* leadByteRanges;
  int leadByteRangeCount;
};

// The descriptors are constant data: nothing to build at start-up or free at shut-down,
// and no lock around a lookup.
class QvCodePageRegistry
{
public:
  static constexpr unsigned kCodePageCount = 45;

  // The descriptor of slot id; an id of 45 or above gives slot 0, "undefined", which
  // converts with the system's default narrow code page (Windows-1252). Slot 43 holds a
  // second "undefined" descriptor whose id is 0.
  static const QvCodePageDescriptor& codePageDescriptor(unsigned id);
  // The kind of a built-in big-font file name, the whole name compared without regard
  // to case: 1 Japanese, 2 traditional Chinese, 3 Korean, 5 simplified Chinese; -1 when
  // the name is not listed.
  static int bigFontKind(const QvString& fileName);
};

// The code page of a wide string's narrow copy: one past the table, so it resolves to
// the system's default narrow code page.
constexpr int kDefaultNarrowCodePage = 45;

// Ids that name the same double-byte code page as a canonical one: 22 -> 38, 24 -> 41,
// 25 -> 40, 26 -> 42, 31 -> 39; any other id unchanged.
int normalizeCodePageId(int id);
// The platform code page of the normalized id (0 for the system default).
int windowsCodePageOf(int id);
bool isCodePageAvailable(int id);
bool isLeadByteInCodePage(std::uint8_t byte, int id);

// Single characters, the platform converter first, the descriptor's byte table second.
// A code is one byte, or a lead byte in the high 8 bits and a trail byte in the low 8.
// Both return eOk or eCodepageNotFound; a failure leaves out untouched, except that a
// character below 0x80 is written through unchanged by a code page with a byte table.
int codePageToUnicode(std::uint16_t code, int id, char16_t* out);
int unicodeToCodePage(char16_t ch, int id, std::uint16_t* out);

// Appends the wide characters of narrow text in a code page, then one zero. Stops at a
// zero byte or after length bytes. The escapes "\U+XXXX" and "\M+nXXXX" become the
// characters they name; a byte the code page cannot convert becomes "\M+nXXXX" in the
// double-byte code pages with an escape digit and '?' elsewhere. A negative length
// throws eInvalidInput.
void multiByteToUnicode(int id, const char* text, int length, QvArray<char16_t>& out);
// Appends the bytes of wide text in a code page, then one zero. Stops at a zero
// character or after length characters. The two escapes are copied unchanged; a
// character the code page cannot hold becomes "\U+XXXX" (upper-case hexadecimal).
void unicodeToMultiByte(int id, const char16_t* text, int length, QvArray<char>& out);

// The names under which the string types call the two conversions.
inline void convertNarrowToWide(int id, const char* text, int length, QvArray<char16_t>& out)
{
  multiByteToUnicode(id, text, length, out);
}
inline void convertWideToNarrow(int id, const char16_t* text, int length, QvArray<char>& out)
{
  unicodeToMultiByte(id, text, length, out);
}

// The code page of a font character set (its low 16 bits count); 0 for unknown sets.
int codePageOfCharset(int charset);
// The code page of a big font by its file name (".shx" is added to a name without a
// '.'); 0 for a name that is not a built-in big font.
int codePageOfBigFont(const QvString& fileName);

// UTF-8 of 16-bit text, each appended to out and ended by one zero. A length of 0 means
// up to the terminating zero. Decoding takes stray bytes as the characters of the same
// value and surrogate pairs from four-byte sequences; encoding writes a surrogate pair
// as one four-byte sequence and a lone surrogate like any other unit.
void decodeUtf8(const char* text, int length, QvArray<char16_t>& out);
void encodeUtf8(const char16_t* text, int length, QvArray<char>& out);

// The text escapes, recognised only when they lie wholly within the available
// characters: "\U+" and four hexadecimal digits; "\M+", a digit '1'-'5' and four
// hexadecimal digits. The tests read no further than the first character that fails.
bool isUnicodeEscape(const char* p, std::ptrdiff_t available);
bool isUnicodeEscape(const char16_t* p, std::ptrdiff_t available);
bool isMultiByteEscape(const char* p, std::ptrdiff_t available);
bool isMultiByteEscape(const char16_t* p, std::ptrdiff_t available);
// The value of the four hexadecimal digits at p, or -1 when one is not a digit.
int hexRunValue(const char* p);
int hexRunValue(const char16_t* p);

// The code page that the digit of a "\M+" escape names ('1' 38, '2' 41, '3' 40, '4' 42,
// '5' 39; only the low byte counts), 0 for any other character; and back, '0' for a
// code page without a digit (22 shares '1' with 38).
int codePageOfEscapeDigit(char16_t digit);
char16_t escapeDigitOfCodePage(int id);

// Append "\U+" and the four upper-case hexadecimal digits of ch; "\M+", the digit and
// the four digits of code.
void appendUnicodeEscape(QvArray<char>& out, char16_t ch);
void appendMultiByteEscape(QvArray<char>& out, char16_t digit, std::uint16_t code);
