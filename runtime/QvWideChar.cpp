#include "runtime/QvWideChar.h"

#include <cstdint>
#include <cstring>

namespace {

enum class Parity : std::uint8_t
{
  all,
  even,
  odd
};

// A run of code points that map by a fixed offset; parity limits the run to every
// other code point, as in the alternating upper/lower pairs of the extended blocks.
struct CaseRange
{
  char16_t first;
  char16_t last;
  std::int16_t delta;
  Parity parity;
};

// Simple (one to one) mappings of the Unicode character database.
constexpr CaseRange kToLower[] = {
    {0x0041, 0x005A, 32, Parity::all},
    {0x00C0, 0x00D6, 32, Parity::all},
    {0x00D8, 0x00DE, 32, Parity::all},
    {0x0100, 0x012F, 1, Parity::even},
    {0x0130, 0x0130, 0x0069 - 0x0130, Parity::all},
    {0x0132, 0x0137, 1, Parity::even},
    {0x0139, 0x0148, 1, Parity::odd},
    {0x014A, 0x0177, 1, Parity::even},
    {0x0178, 0x0178, 0x00FF - 0x0178, Parity::all},
    {0x0179, 0x017E, 1, Parity::odd},
    {0x0386, 0x0386, 0x03AC - 0x0386, Parity::all},
    {0x0388, 0x038A, 0x03AD - 0x0388, Parity::all},
    {0x038C, 0x038C, 0x03CC - 0x038C, Parity::all},
    {0x038E, 0x038F, 0x03CD - 0x038E, Parity::all},
    {0x0391, 0x03A1, 32, Parity::all},
    {0x03A3, 0x03AB, 32, Parity::all},
    {0x03D8, 0x03EF, 1, Parity::even},
    {0x0400, 0x040F, 80, Parity::all},
    {0x0410, 0x042F, 32, Parity::all},
    {0x0460, 0x0481, 1, Parity::even},
    {0x048A, 0x04BF, 1, Parity::even},
    {0x04C0, 0x04C0, 0x04CF - 0x04C0, Parity::all},
    {0x04C1, 0x04CE, 1, Parity::odd},
    {0x04D0, 0x052F, 1, Parity::even},
};

constexpr CaseRange kToUpper[] = {
    {0x0061, 0x007A, -32, Parity::all},
    {0x00B5, 0x00B5, 0x039C - 0x00B5, Parity::all},
    {0x00E0, 0x00F6, -32, Parity::all},
    {0x00F8, 0x00FE, -32, Parity::all},
    {0x00FF, 0x00FF, 0x0178 - 0x00FF, Parity::all},
    {0x0101, 0x012F, -1, Parity::odd},
    {0x0131, 0x0131, 0x0049 - 0x0131, Parity::all},
    {0x0133, 0x0137, -1, Parity::odd},
    {0x013A, 0x0148, -1, Parity::even},
    {0x014B, 0x0177, -1, Parity::odd},
    {0x017A, 0x017E, -1, Parity::even},
    {0x017F, 0x017F, 0x0053 - 0x017F, Parity::all},
    {0x03AC, 0x03AC, 0x0386 - 0x03AC, Parity::all},
    {0x03AD, 0x03AF, 0x0388 - 0x03AD, Parity::all},
    {0x03B1, 0x03C1, -32, Parity::all},
    {0x03C2, 0x03C2, 0x03A3 - 0x03C2, Parity::all},
    {0x03C3, 0x03CB, -32, Parity::all},
    {0x03CC, 0x03CC, 0x038C - 0x03CC, Parity::all},
    {0x03CD, 0x03CE, 0x038E - 0x03CD, Parity::all},
    {0x03D9, 0x03EF, -1, Parity::odd},
    {0x0430, 0x044F, -32, Parity::all},
    {0x0450, 0x045F, -80, Parity::all},
    {0x0461, 0x0481, -1, Parity::odd},
    {0x048B, 0x04BF, -1, Parity::odd},
    {0x04C2, 0x04CE, -1, Parity::even},
    {0x04CF, 0x04CF, 0x04C0 - 0x04CF, Parity::all},
    {0x04D1, 0x052F, -1, Parity::odd},
};

template <std::size_t N>
char16_t mapCase(const CaseRange (&table)[N], char16_t ch)
{
  for (const CaseRange& range : table) {
    if (ch < range.first)
      break;
    if (ch > range.last)
      continue;
    const bool odd = (ch & 1) != 0;
    if (range.parity == Parity::all || (range.parity == Parity::odd) == odd)
      return static_cast<char16_t>(ch + range.delta);
    break;
  }
  return ch;
}

bool inSet(char16_t ch, const char16_t* set)
{
  for (; *set; ++set) {
    if (*set == ch)
      return true;
  }
  return false;
}

}

std::size_t qvStrLen(const char16_t* text)
{
  const char16_t* end = text;
  while (*end)
    ++end;
  return static_cast<std::size_t>(end - text);
}

std::size_t qvStrNLen(const char16_t* text, std::size_t limit)
{
  std::size_t n = 0;
  while (n < limit && text[n])
    ++n;
  return n;
}

int qvStrCmp(const char16_t* a, const char16_t* b)
{
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return static_cast<int>(*a) - static_cast<int>(*b);
}

int qvStrCmpCounted(const char16_t* a, std::size_t lengthA, const char16_t* b, std::size_t lengthB)
{
  if (a == b)
    return 0;
  // The shorter text's terminator is compared too; a zero unit inside both ends the
  // order there, as it ends qvStrCmp.
  const std::size_t common = lengthA < lengthB ? lengthA : lengthB;
  constexpr std::uint64_t kLowUnitBits = 0x0001000100010001;
  constexpr std::uint64_t kHighUnitBits = 0x8000800080008000;
  std::size_t i = 0;
  for (; i + 4 <= common; i += 4) {
    std::uint64_t wordA;
    std::uint64_t wordB;
    std::memcpy(&wordA, a + i, sizeof wordA);
    std::memcpy(&wordB, b + i, sizeof wordB);
    if (wordA != wordB)
      break;
    if ((wordA - kLowUnitBits) & ~wordA & kHighUnitBits)
      return 0;
  }
  for (; i < common; ++i) {
    if (a[i] != b[i])
      return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    if (!a[i])
      return 0;
  }
  return static_cast<int>(a[common]) - static_cast<int>(b[common]);
}

int qvStrICmp(const char16_t* a, const char16_t* b)
{
  for (;; ++a, ++b) {
    const int ca = qvToLower(*a);
    const int cb = qvToLower(*b);
    if (ca != cb || ca == 0)
      return ca - cb;
  }
}

const char16_t* qvStrChr(const char16_t* text, char16_t ch)
{
  for (;; ++text) {
    if (*text == ch)
      return text;
    if (*text == 0)
      return nullptr;
  }
}

const char16_t* qvStrStr(const char16_t* text, const char16_t* pattern)
{
  if (*pattern == 0)
    return text;
  for (; *text; ++text) {
    const char16_t* t = text;
    const char16_t* p = pattern;
    while (*p && *t == *p) {
      ++t;
      ++p;
    }
    if (*p == 0)
      return text;
  }
  return nullptr;
}

const char16_t* qvStrPBrk(const char16_t* text, const char16_t* set)
{
  for (; *text; ++text) {
    if (inSet(*text, set))
      return text;
  }
  return nullptr;
}

std::size_t qvStrCSpn(const char16_t* text, const char16_t* set)
{
  std::size_t n = 0;
  while (text[n] && !inSet(text[n], set))
    ++n;
  return n;
}

char16_t qvToUpper(char16_t ch)
{
  if (ch < 0x80)
    return (ch >= u'a' && ch <= u'z') ? static_cast<char16_t>(ch - 32) : ch;
  return mapCase(kToUpper, ch);
}

char16_t qvToLower(char16_t ch)
{
  if (ch < 0x80)
    return (ch >= u'A' && ch <= u'Z') ? static_cast<char16_t>(ch + 32) : ch;
  return mapCase(kToLower, ch);
}
