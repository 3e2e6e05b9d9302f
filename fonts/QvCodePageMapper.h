#pragma once
#include "runtime/QvArray.h"

#include <cstdint>

// Lead bytes of a double-byte code page, both ends included.
struct QvLeadByteRange
{
  std::uint8_t low;
  std::uint8_t high;
};

// One of the numbered code pages in which drawings store narrow text.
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

class QvCodePageRegistry
{
public:
  static constexpr unsigned kCodePageCount = 45;

  // The descriptor of slot id; an id of 45 or above gives slot 0, "undefined", which
  // converts with the system's default narrow code page (Windows-1252).
  static const QvCodePageDescriptor& codePageDescriptor(unsigned id);
};

// The code page of a wide string's narrow copy: one past the table, so it resolves to
// the system's default narrow code page.
constexpr int kDefaultNarrowCodePage = 45;

// Appends the wide characters of narrow text in a code page, then one zero. Stops at a
// zero byte or after byteCount bytes. The escapes "\U+XXXX" and "\M+nXXXX" become the
// characters they name; a byte the code page cannot convert becomes "\M+nXXXX" in the
// double-byte code pages and '?' elsewhere.
void convertNarrowToWide(int codePage, const char* text, int byteCount, QvArray<char16_t>& out);

// Appends the bytes of wide text in a code page, then one zero. Stops at a zero
// character or after charCount characters. The two escapes are copied unchanged; a
// character the code page cannot hold becomes "\U+XXXX" (upper-case hexadecimal).
void convertWideToNarrow(int codePage, const char16_t* text, int charCount, QvArray<char>& out);
