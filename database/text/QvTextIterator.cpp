#include "database/text/QvTextIterator.h"

#include "database/text/QvCodePageNames.h"
#include "fonts/QvFontFlags.h"
#include "fonts/QvShxBigFont.h"
#include "runtime/QvCodePageMapper.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cstdint>

namespace {

// The characters of the signs in text, and the codes that stand for them while no font
// has chosen its own.
constexpr char16_t kDegreeSign = 176;
constexpr char16_t kPlusMinusSign = 177;
constexpr char16_t kDiameterSign = 216;
constexpr char16_t kEmptySetSign = 8709;
constexpr char16_t kDegreeMarker = 256;
constexpr char16_t kPlusMinusMarker = 257;
constexpr char16_t kDiameterMarker = 258;
// The code page of simplified Chinese ("ANSI_936").
constexpr int kAnsi936 = 39;

// The code a font draws a sign with: the first rule whose flags the font has decides.
struct SymbolRule
{
  int flags;
  char16_t code;
};
constexpr SymbolRule kDegreeRules[] = {
    {kFontToleranceSymbols, 126}, {kFontSymbolShapes, 248}, {kFontShapes10, 127},
    {kFontTrueType | kFontUnifont, kDegreeSign}, {0, kDegreeMarker},
};
constexpr SymbolRule kPlusMinusRules[] = {
    {kFontPlusMinus177, kPlusMinusSign}, {kFontToleranceSymbols, 96}, {kFontSymbolShapes, 241},
    {kFontShapes10, 128}, {kFontTrueType | kFontUnifont, kPlusMinusSign}, {0, kPlusMinusMarker},
};
constexpr SymbolRule kDiameterRules[] = {
    {kFontToleranceSymbols, 110}, {kFontSymbolShapes, 237}, {kFontShapes10, 129},
    {kFontTrueType, kDiameterSign}, {kFontUnifont, kEmptySetSign}, {0, kDiameterMarker},
};

// The last rule of each table applies when the font has none of the other flags.
template <std::size_t N>
char16_t symbolFor(const SymbolRule (&rules)[N], int fontFlags)
{
  for (std::size_t i = 0; i + 1 < N; ++i) {
    if (fontFlags & rules[i].flags)
      return rules[i].code;
  }
  return rules[N - 1].code;
}

bool isSign(char16_t ch)
{
  return ch == kDegreeSign || ch == kPlusMinusSign || ch == kDiameterSign || ch == kEmptySetSign;
}

bool isDecimalDigit(char16_t c)
{
  return c >= u'0' && c <= u'9';
}

}

QvTextIterator::QvTextIterator(const char16_t* text, int limit, bool raw, int codePage, int fontFlags,
                               const QvShxBigFont* bigFont)
    : m_text(text ? text : u""),
      m_limit(text ? limit : -1),
      m_codePage(codePage),
      m_bigFont(bigFont),
      m_fontFlags(fontFlags),
      m_position(m_text),
      m_decodePercent(!raw)
{
  if (limit < -1)
    throw QvError(eInvalidInput);
}

bool QvTextIterator::isAtEnd(const char16_t* p) const
{
  return (m_limit >= 0 && p >= m_text + m_limit) || *p == 0;
}

std::ptrdiff_t QvTextIterator::available(const char16_t* p) const
{
  return m_limit >= 0 ? m_text + m_limit - p : PTRDIFF_MAX;
}

char16_t QvTextIterator::readRawChar()
{
  m_current = *m_position++;
  return m_current;
}

char16_t QvTextIterator::symbolCode(char16_t ch) const
{
  switch (ch) {
  case kDegreeSign: return symbolFor(kDegreeRules, m_fontFlags);
  case kPlusMinusSign: return symbolFor(kPlusMinusRules, m_fontFlags);
  case kDiameterSign:
  case kEmptySetSign: return symbolFor(kDiameterRules, m_fontFlags);
  default: return ch;
  }
}

// A character that the big font draws as a double-byte code: either it begins a pair
// with the character after it, or it converts into the big font's code page.
char16_t QvTextIterator::bigFontCode(char16_t ch)
{
  if (m_bigFontCodePage == 0)
    m_bigFontCodePage = codePageOfBigFont(m_bigFont->fileName());
  if (m_bigFontCodePage == 0)
    return ch;
  if (m_bigFont->isEscapeByte(ch) && !isAtEnd(m_position) && *m_position < 255) {
    const auto code = static_cast<std::uint16_t>((ch & 0xFF) * 256 + *m_position);
    if (m_bigFont->hasCharacter(code)) {
      ++m_position;
      m_inBigFont = true;
      m_doubleByte = true;
      return code;
    }
  }
  std::uint16_t code;
  if (unicodeToCodePage(ch, m_bigFontCodePage, &code) == eOk && m_bigFont->isEscapeByte(code >> 8) &&
      m_bigFont->hasCharacter(code)) {
    m_inBigFont = true;
    m_doubleByte = true;
    return code;
  }
  return ch;
}

void QvTextIterator::convertForStandIn(const QvString& bigFontFileName)
{
  m_standIn = true;
  m_standInCodePage = codePageOfBigFont(bigFontFileName);
  // The Chinese national-standard big fonts ("gb...", "hz...") the list of big fonts lacks.
  const QvString prefix = bigFontFileName.substring(0, std::min(2, bigFontFileName.length()));
  if (m_standInCodePage == 0 && (prefix.compareNoCase(u"gb") == 0 || prefix.compareNoCase(u"hz") == 0))
    m_standInCodePage = kAnsi936;
  if (m_standInCodePage == 0 && isDoubleByteCodePage(m_codePage))
    m_standInCodePage = m_codePage;
}

// A character that holds the lead byte of a double-byte code of the stand-in's code page,
// as a reader of the iterator's code page made it, followed by one that holds a trail
// byte: both are taken and paired is the character of that code.
bool QvTextIterator::standInPair(char16_t ch, char16_t& paired)
{
  const auto byteOf = [&](char16_t c, std::uint8_t& byte) {
    std::uint16_t code = c;
    if (c >= 0x80 && (unicodeToCodePage(c, m_codePage, &code) != eOk || code > 0xFF))
      return false;
    byte = static_cast<std::uint8_t>(code);
    return true;
  };
  std::uint8_t lead;
  std::uint8_t trail;
  if (ch < 0x80 || isAtEnd(m_position) || !byteOf(ch, lead) || !isLeadByteInCodePage(lead, m_standInCodePage) ||
      !byteOf(*m_position, trail) ||
      codePageToUnicode(static_cast<std::uint16_t>(lead << 8 | trail), m_standInCodePage, &paired) != eOk)
    return false;
  ++m_position;
  return true;
}

// "%%o" and "%%u", and a dropped "%%X" before a big font, go on with the following
// character: a loop, so that a long run of codes cannot exhaust the stack.
char16_t QvTextIterator::decodeNext()
{
  for (;;) {
    m_zeroMarker = false;
    if (isAtEnd(m_position)) {
      m_endReached = true;
      return 0;
    }
    if (isAtEnd(m_position + 1))
      m_endReached = true;
    m_current = 0;
    m_inBigFont = false;
    m_doubleByte = false;

    const char16_t* p = m_position;
    const std::ptrdiff_t left = available(p);
    char16_t ch;
    if (isMultiByteEscape(p, left)) {
      ch = static_cast<char16_t>(hexRunValue(p + 4));
      m_position += 8;
      m_inBigFont = m_bigFont && m_bigFont->hasCharacter(ch);
      m_doubleByte = isEscapeCodePage(codePageOfEscapeDigit(p[3]));
      char16_t converted;
      if (m_standIn && codePageToUnicode(ch, codePageOfEscapeDigit(p[3]), &converted) == eOk) {
        ch = converted;
        m_doubleByte = false;
      }
    }
    else if (isUnicodeEscape(p, left)) {
      ch = symbolCode(static_cast<char16_t>(hexRunValue(p + 3)));
      m_position += 7;
    }
    else if (p[0] == u'%' && left >= 2 && p[1] == u'%' && !m_decodePercent) {
      ch = u'%';
      ++m_position;
    }
    else if (p[0] == u'%' && left >= 3 && p[1] == u'%' && p[2] != 0) {
      const char16_t code = p[2];
      m_position += 3;
      switch (code) {
      case u'%': ch = u'%'; break;
      case u'c': case u'C': ch = symbolCode(kDiameterSign); break;
      case u'd': case u'D': ch = symbolCode(kDegreeSign); break;
      case u'p': case u'P': ch = symbolCode(kPlusMinusSign); break;
      case u'o': case u'O':
        m_overline = !m_overline;
        continue;
      case u'u': case u'U':
        m_underline = !m_underline;
        continue;
      default:
        if ((code == u'v' || code == u'V') && m_zeroMarkerEnabled) {
          ch = 0;
          m_zeroMarker = true;
          break;
        }
        if (isDecimalDigit(code)) {
          int digits = 0;
          int value = 0;
          while (digits < 3 && digits + 2 < left && isDecimalDigit(p[2 + digits]))
            value = value * 10 + (p[2 + digits++] - u'0');
          m_position = p + 2 + digits;
          ch = static_cast<char16_t>(value);
          // A "1.0" shape font takes the sign markers as the signs.
          if (m_fontFlags & kFontShapes10) {
            if (ch == kDegreeMarker)
              ch = symbolCode(kDegreeSign);
            else if (ch == kPlusMinusMarker)
              ch = symbolCode(kPlusMinusSign);
            else if (ch == kDiameterMarker)
              ch = symbolCode(kDiameterSign);
          }
          break;
        }
        if (m_bigFont)
          continue;
        ch = code;
        break;
      }
    }
    else {
      ch = readRawChar();
      // A byte of a double-byte code may look like a sign in the drawing's code page.
      char16_t paired;
      if (m_standInCodePage != 0 && standInPair(ch, paired))
        ch = paired;
      else if (isSign(ch))
        ch = symbolCode(ch);
      else if (!(m_fontFlags & kFontTrueType) && m_bigFont)
        ch = bigFontCode(ch);
    }

    if (isAtEnd(m_position))
      m_endReached = true;
    m_current = ch;
    m_currentValid = true;
    return ch;
  }
}

char16_t QvTextIterator::pendingChar()
{
  if (!m_currentValid)
    decodeNext();
  return m_current;
}

void QvTextIterator::collectAll(QvArray<char16_t>& out)
{
  for (char16_t ch = pendingChar(); ch != 0; ch = decodeNext())
    out.append(ch);
}

// A chunk ends behind the unit that brings it to count characters, or at the end of the
// text; so every unit lands in exactly one chunk and the last chunk says so.
int QvTextIterator::copyUpTo(int count, QvString& out)
{
  const char16_t* start = m_position;
  out.setEmpty();
  if (isAtEnd(start)) {
    m_endReached = true;
    return kTextChunkNone;
  }
  do
    decodeNext();
  while (m_position - start < count && !isAtEnd(m_position));
  out = QvString(start, static_cast<int>(m_position - start));
  return isAtEnd(m_position) ? kTextChunkLast : kTextChunkMore;
}

QvAnsiString& QvTextIterator::encodeForCodePage(QvAnsiString& out, int bigFontCodePage, int drawingCodePage)
{
  QvArray<char> bytes;
  const char16_t bigFontDigit = escapeDigitOfCodePage(bigFontCodePage);
  for (const char16_t* p = m_position; !isAtEnd(p); ++p) {
    const char16_t ch = *p;
    std::uint16_t code;
    if (ch < 127) {
      bytes.append(static_cast<char>(ch));
    }
    else if (unicodeToCodePage(ch, m_codePage, &code) == eOk) {
      if (code >> 8)
        bytes.append(static_cast<char>(code >> 8));
      bytes.append(static_cast<char>(code & 0xFF));
    }
    else if (drawingCodePage != m_codePage && unicodeToCodePage(ch, drawingCodePage, &code) == eOk) {
      appendUnicodeEscape(bytes, ch);
    }
    // A code page without an escape digit cannot be named by "\M+".
    else if (bigFontCodePage != m_codePage && bigFontDigit != u'0' &&
             unicodeToCodePage(ch, bigFontCodePage, &code) == eOk) {
      appendMultiByteEscape(bytes, bigFontDigit, code);
    }
    else {
      appendUnicodeEscape(bytes, ch);
    }
  }
  out = QvAnsiString(bytes.begin(), static_cast<int>(bytes.length()), m_codePage);
  return out;
}

void QvTextIterator::initAt(QvNarrowTextState& state, const QvAnsiString& text, int codePage)
{
  state.start = text.text();
  state.position = state.start;
  state.limit = text.length();
  state.codePage = codePage;
  state.current = 0;
}

char16_t QvTextIterator::decodeNextNarrow(QvNarrowTextState& state)
{
  state.current = 0;
  const char* p = state.position;
  const char* end = state.start + state.limit;
  if (p >= end || *p == 0)
    return 0;
  const std::ptrdiff_t left = end - p;
  if (isUnicodeEscape(p, left)) {
    state.current = static_cast<char16_t>(hexRunValue(p + 3));
    state.position += 7;
  }
  else if (isMultiByteEscape(p, left)) {
    state.current = static_cast<char16_t>(hexRunValue(p + 4));
    state.position += 8;
  }
  else {
    const auto lead = static_cast<unsigned char>(*p);
    ++state.position;
    // A lead byte at the end of the text stands alone.
    if (isDoubleByteCodePage(state.codePage) && isLeadByteInCodePage(lead, state.codePage) &&
        state.position < end && *state.position != 0)
      state.current = static_cast<char16_t>(lead * 256 + static_cast<unsigned char>(*state.position++));
    else
      state.current = lead;
  }
  return state.current;
}

int QvTextIterator::copyUpToNarrow(QvNarrowTextState& state, int count, QvAnsiString& out)
{
  const char* start = state.position;
  const char* end = state.start + state.limit;
  const auto atEnd = [&] { return state.position >= end || *state.position == 0; };
  out.setEmpty();
  if (atEnd())
    return kTextChunkNone;
  do
    decodeNextNarrow(state);
  while (state.position - start < count && !atEnd());
  out = QvAnsiString(start, static_cast<int>(state.position - start), state.codePage);
  return atEnd() ? kTextChunkLast : kTextChunkMore;
}
