#include "database/text/QvMTextIterator.h"

#include "runtime/QvCodePageMapper.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kSmallestWidthFactor = 0.1;
constexpr double kLargestWidthFactor = 10.0;
constexpr double kDefaultTabSizeInHeights = 4.0;

bool isDigit(char16_t c)
{
  return c >= u'0' && c <= u'9';
}

bool isStackSeparator(char16_t c)
{
  return c == u'/' || c == u'#' || c == u'^';
}

// The sign a percent code letter stands for, 0 for another letter.
char16_t percentSign(char16_t letter)
{
  switch (letter) {
  case u'c': case u'C': return 0x00D8;
  case u'd': case u'D': return 0x00B0;
  case u'p': case u'P': return 0x00B1;
  default: return 0;
  }
}

// A number as the standard decimal conversion reads it; digits beyond the double range
// give infinity, which the callers refuse.
double toDouble(const std::string& digits)
{
  return digits.empty() ? 0.0 : std::strtod(digits.c_str(), nullptr);
}

}

QvString translatePercentCodes(const QvString& text)
{
  QvString out;
  const int n = text.length();
  for (int i = 0; i < n; ++i) {
    const char16_t sign = i + 2 < n && text[i] == u'%' && text[i + 1] == u'%' ? percentSign(text[i + 2]) : 0;
    if (sign) {
      out += sign;
      i += 2;
    }
    else {
      out += text[i];
    }
  }
  return out;
}

QvString QvMTextFragment::characters(const QvString& contents) const
{
  if (runInText)
    return text;
  return runStart >= 0 ? contents.substring(runStart, runLength) : QvString();
}

QvString QvMTextFragment::source(const QvString& contents) const
{
  return sourceStart >= 0 ? contents.substring(sourceStart, sourceLength) : QvString();
}

QvMTextIterator::QvMTextIterator(const QvString& contents, bool raw, int codePage, int fontFlags,
                                 const QvShxBigFont* bigFont)
    : QvTextIterator(contents.text(), -1, raw, codePage, fontFlags, bigFont),
      m_contents(contents)
{
}

char16_t QvMTextIterator::next()
{
  m_codeStart = readOffset();
  m_ch = decodeNext();
  return m_ch;
}

char16_t QvMTextIterator::peekRaw(int ahead) const
{
  for (int i = 0; i <= ahead; ++i) {
    if (isAtEnd(m_position + i))
      return 0;
  }
  return m_position[ahead];
}

void QvMTextIterator::openRun()
{
  if (!props().hasRun())
    props().runStart = m_codeStart;
}

bool QvMTextIterator::parseFragments(std::vector<QvMTextFragment>& fragments, std::vector<QvMTextFragment>& stack,
                                     std::vector<QvMTextParagraph>& paragraphs, bool wordsOnly)
{
  m_fragments = &fragments;
  m_stack = &stack;
  m_paragraphs = &paragraphs;
  m_cellBreakMet = false;
  m_stop = false;
  next();
  paragraphs.push_back({0.0, 0.0, kDefaultTabSizeInHeights * props().textSize, {}});
  props().sourceStart = m_codeStart;

  while (m_ch != 0 || zeroMarker()) {
    const bool read = wordsOnly ? stepWordsOnly() : stepFull();
    if (m_stop)
      return m_cellBreakMet;
    if (read)
      next();
  }
  // The pending run, then a closing fragment that carries the final properties.
  emitFragment(false);
  openRun();
  emitFragment(false);
  return m_cellBreakMet;
}

// One character of full mode; answers whether the next character is still to be read.
bool QvMTextIterator::stepFull()
{
  QvMTextFragment& p = props();
  if (m_ch == 0)
    return emitCellBreak();
  switch (m_ch) {
  case u'\t':
    p.startsNewRun = true;
    emitFragment(false);
    emitTab();
    props().sourceStart = readOffset();
    return true;
  case u'\n':
    emitFragment(false);
    emitMarker(readOffset(), &QvMTextFragment::lineBreak);
    return true;
  case u'\r':
    emitFragment(false);
    return true;
  case u' ':
    // A fragment is a word with its trailing spaces, or spaces alone.
    openRun();
    while (next() == u' ')
      ;
    emitFragment(false);
    return false;
  case u'%':
    return stepPercent();
  case u'>':
    if (p.isField && peekRaw() == u'%')
      return stepFieldEnd();
    openRun();
    return true;
  case u'\\':
    // Inside a field a backslash is plain text, and opens no run.
    if (p.isField)
      return true;
    return stepBackslash();
  case u'{':
    emitFragment(false);
    m_stack->push_back(props());
    props().startsNewRun = true;
    return true;
  case u'}':
    emitFragment(false);
    if (m_stack->size() > 1) {
      const std::int32_t sourceStart = props().sourceStart;
      m_stack->pop_back();
      props().sourceStart = sourceStart;
      props().startsNewRun = true;
    }
    return true;
  default:
    if (isDoubleByte()) {
      // Every double-byte character begins a fragment, so a line may break before it.
      if (p.hasRun())
        emitFragment(false);
      props().runStart = m_codeStart;
      props().startsWithDoubleByte = true;
      props().hasDoubleByte = true;
    }
    else {
      openRun();
    }
    return true;
  }
}

bool QvMTextIterator::stepWordsOnly()
{
  switch (m_ch) {
  case 0:
    return emitCellBreak();
  case u' ':
    // Each fragment ends with at most one space.
    openRun();
    next();
    emitFragment(false);
    return false;
  case u'\r':
    emitFragment(false);
    emitMarker(readOffset(), &QvMTextFragment::lineBreak);
    return true;
  case u'\n':
    emitFragment(false);
    if (m_cellBreakMet)
      emitMarker(readOffset(), &QvMTextFragment::lineBreak);
    return true;
  case u'%':
    if (fieldsEnabled && peekRaw() == u'<')
      return stepPercent();
    openRun();
    return true;
  case u'>':
    if (props().isField && peekRaw() == u'%')
      return stepFieldEnd();
    openRun();
    return true;
  default:
    openRun();
    return true;
  }
}

// A field "%<...>%" when its end follows before another field opens; else the percent
// code rule of the text.
bool QvMTextIterator::stepPercent()
{
  if (fieldsEnabled && peekRaw() == u'<') {
    bool closed = false;
    for (const char16_t* q = m_position + 1; !isAtEnd(q) && !isAtEnd(q + 1); ++q) {
      if (q[0] == u'>' && q[1] == u'%') {
        closed = true;
        break;
      }
      if (q[0] == u'%' && q[1] == u'<')
        break;
    }
    if (closed) {
      emitFragment(false);
      ++m_position;
      props().isField = true;
      props().startsNewRun = true;
    }
    else {
      openRun();
    }
    return true;
  }
  openRun();
  // With the iterator's own percent decoding on, the codes arrive decoded.
  const char16_t sign = m_decodePercent || peekRaw() != u'%' ? 0 : percentSign(peekRaw(1));
  if (sign) {
    QvMTextFragment& p = props();
    p.text += m_contents.substring(p.runStart, m_codeStart - p.runStart);
    p.text += sign;
    m_position += 2;
    p.runStart = readOffset();
  }
  return true;
}

bool QvMTextIterator::stepFieldEnd()
{
  emitFragment(false);
  ++m_position;
  props().startsNewRun = true;
  props().isField = false;
  return true;
}

bool QvMTextIterator::stepBackslash()
{
  const int codeAt = m_codeStart;
  emitFragment(false);
  const char16_t letter = next();
  if (letter != u'P' && letter != u'N' && letter != u'~')
    props().startsNewRun = true;
  QvMTextFragment& p = props();
  bool relative = false;
  switch (letter) {
  case u'A': case u'a':
    p.alignment = readIntArgument();
    break;
  case u'C': {
    const int index = readIntArgument();
    if (index >= 0 && index <= kColorIndexNone)
      p.color.assignIndex(index);
    break;
  }
  case u'c': {
    const auto value = std::uint32_t(readIntArgument());
    const std::uint32_t red = value & 0xFF;
    const std::uint32_t green = (value >> 8) & 0xFF;
    const std::uint32_t blue = (value >> 16) & 0xFF;
    p.color = EntityColor(std::uint32_t(kColorByColor) << 24 | red << 16 | green << 8 | blue);
    break;
  }
  case u'F': case u'f':
    applyFontCode();
    break;
  case u'H': case u'h': {
    const double value = readNumberArgument(relative);
    const double size = relative ? value * p.textSize : value;
    // A factor past the double range leaves the size as it was.
    if (std::isfinite(size))
      p.putTextSize(size);
    break;
  }
  case u'L': p.putUnderlined(true); break;
  case u'l': p.putUnderlined(false); break;
  case u'O': p.putOverlined(true); break;
  case u'o': p.putOverlined(false); break;
  case u'P':
  // A column break: until columns are laid out it breaks the paragraph.
  case u'N':
    emitParagraphBreak();
    props().sourceStart = readOffset();
    break;
  case u'p':
    applyParagraphCode(codeAt);
    break;
  case u'Q': case u'q':
    p.putObliqueAngle(readNumberArgument(relative) * kRadiansPerDegree);
    break;
  case u'S': case u's':
    parseStack(codeAt);
    break;
  case u'T': case u't':
    p.putTracking(readNumberArgument(relative));
    break;
  case u'W': case u'w': {
    const double value = readNumberArgument(relative);
    double factor = relative ? value * p.xScale : value;
    if (std::isfinite(factor)) {
      if (factor < kSmallestWidthFactor || factor > kLargestWidthFactor)
        factor = 1.0;
      p.putXScale(factor);
    }
    break;
  }
  case u'\\': case u'{': case u'}':
    // The escaped character alone is a fragment.
    p.runStart = m_codeStart;
    next();
    emitFragment(false);
    props().startsNewRun = true;
    return false;
  case u'~':
    return joinNonBreakingSpace(codeAt);
  default:
    // Not a code: the backslash and what follows stay text.
    p.startsNewRun = false;
    p.runStart = codeAt;
    return false;
  }
  return true;
}

void QvMTextIterator::emitFragment(bool cellBreak)
{
  QvMTextFragment& p = props();
  if (!p.hasRun() && !cellBreak)
    return;
  if (p.hasRun()) {
    if (!p.text.isEmpty()) {
      p.text += m_contents.substring(p.runStart, m_codeStart - p.runStart);
      p.runStart = -1;
      p.runInText = true;
      p.runLength = p.text.length();
    }
    else {
      p.runLength = m_codeStart - p.runStart;
    }
  }
  if (p.sourceStart >= 0)
    p.sourceLength = m_codeStart - p.sourceStart;
  p.cellBreak = cellBreak;
  m_fragments->push_back(p);

  p.startsNewRun = false;
  p.text.setEmpty();
  p.runStart = -1;
  p.runInText = false;
  p.runLength = 0;
  p.sourceLength = 0;
  p.sourceStart = m_codeStart;
  p.cellBreak = false;
  p.startsWithDoubleByte = false;
}

// The run before a "%%v" break, then an empty marker fragment.
bool QvMTextIterator::emitCellBreak()
{
  emitFragment(false);
  emitFragment(true);
  m_cellBreakMet = true;
  return true;
}

// A line break or tab marker: no characters, the source stretch up to sourceEnd.
void QvMTextIterator::emitMarker(std::int32_t sourceEnd, bool QvMTextFragment::* flag)
{
  QvMTextFragment& p = props();
  p.sourceLength = sourceEnd - p.sourceStart;
  p.runStart = -1;
  p.runInText = false;
  p.runLength = 0;
  p.*flag = true;
  m_fragments->push_back(p);
  p.*flag = false;
  p.sourceStart = readOffset();
  p.sourceLength = 0;
}

// The encoder keeps the tab in the tab's stretch; the plain modes leave it out.
void QvMTextIterator::emitTab()
{
  props().startsNewRun = true;
  emitMarker(encodingMode ? readOffset() : m_codeStart, &QvMTextFragment::tabMark);
  props().sourceStart = m_codeStart;
  props().startsNewRun = true;
}

void QvMTextIterator::emitParagraphBreak()
{
  QvMTextFragment& p = props();
  p.paragraphBreak = true;
  emitMarker(readOffset(), &QvMTextFragment::lineBreak);
  props().paragraphBreak = false;
  m_paragraphs->push_back(m_paragraphs->back());
}

// "\S upper separator lower ;": the stacked fragment is appended first and filled when
// its end is found.
void QvMTextIterator::parseStack(int codeAt)
{
  const std::size_t index = m_fragments->size();
  QvMTextFragment stacked = props();
  stacked.isStacked = true;
  stacked.stackKind = 0;
  m_fragments->push_back(stacked);

  QvString collected;
  int separatorAt = -1;
  char16_t separator = 0;
  bool ended = false;
  for (char16_t c = next(); c != 0; c = next()) {
    if (c == u';') {
      ended = true;
      break;
    }
    if (c == u'\\') {
      c = next();
      if (c == 0)
        break;
    }
    else if (isStackSeparator(c)) {
      separatorAt = collected.length();
      separator = c;
    }
    collected += c;
  }

  QvMTextFragment& f = (*m_fragments)[index];
  f.sourceStart = codeAt;
  f.sourceLength = readOffset() - codeAt;
  if (separatorAt >= 0) {
    const QvString upper = translatePercentCodes(collected.substring(0, separatorAt));
    const QvString lower = translatePercentCodes(collected.tailFrom(separatorAt + 1));
    f.text = upper + lower;
    f.stackUpperLength = upper.length();
    f.stackLowerLength = lower.length();
    f.stackKind = separator;
  }
  else if (ended) {
    f.text = translatePercentCodes(collected);
    f.stackUpperLength = f.text.length();
    f.stackLowerLength = 0;
    f.stackKind = u'^';
  }
  else {
    // The contents ended inside the code: it was no stack.
    f.text = QvString(u"\\S") + translatePercentCodes(collected);
    f.runInText = true;
    f.runLength = f.text.length();
    f.isStacked = false;
  }
  props().sourceStart = readOffset();
}

// "\F name [, big font] [| options] ;".
void QvMTextIterator::applyFontCode()
{
  QvString name;
  QvString bigFontName;
  QvString* target = &name;
  char16_t c = 0;
  while ((c = peekRaw()) != 0) {
    ++m_position;
    if (c == u';' || c == u'|')
      break;
    if (c == u',' && target == &name) {
      target = &bigFontName;
      continue;
    }
    if (c != u'\r' && c != u'\n')
      *target += c;
  }

  bool bold = false;
  bool italic = false;
  bool pitchGiven = false;
  int charset = 0;
  int pitchAndFamily = 0;
  bool styleGiven = false;
  int codePage = -1;
  if (c == u'|') {
    while ((c = peekRaw()) != 0) {
      ++m_position;
      if (c == u';')
        break;
      char16_t ended = 0;
      switch (c) {
      case u'b': bold = readIntArgument(&ended) != 0; styleGiven = true; break;
      case u'i': italic = readIntArgument(&ended) != 0; styleGiven = true; break;
      case u'c':
        charset = readIntArgument(&ended) & 0xFF;
        codePage = codePageOfCharset(charset);
        break;
      case u'p':
        pitchAndFamily = readIntArgument(&ended) & 0xFF;
        pitchGiven = true;
        break;
      default: break;
      }
      if (ended == u';')
        break;
    }
  }

  QvMTextFragment& p = props();
  const QvString bigFontBefore = p.bigFontFileName();
  const QvSmartPtr<QvFont> bigFontObjectBefore = p.bigFont;
  const QvString suffix = name.length() >= 4 ? name.tailFrom(name.length() - 4) : QvString();
  const bool fileName = suffix.compareNoCase(u".SHX") == 0 || suffix.compareNoCase(u".TTF") == 0 ||
                        suffix.compareNoCase(u".TTC") == 0 || !(styleGiven || pitchGiven);
  if (fileName) {
    p.putFontFileName(name);
    p.fontDescriptor.flags = (bold ? 1u << 25 : 0u) | (italic ? 1u << 24 : 0u) | std::uint32_t(charset) << 8 |
                             std::uint32_t(pitchAndFamily);
  }
  else {
    p.putTypeface(name, bold, italic, std::uint8_t(charset), std::uint8_t(pitchAndFamily));
  }
  if (codePage >= 0)
    p.codePage = codePage;
  p.markShapeFile(false);
  if (!bigFontName.isEmpty())
    p.putBigFontFileName(bigFontName);
  p.loadFonts(database);
  m_bigFont = nullptr;
  // A shape font keeps the big font in force when the code names none.
  if (bigFontName.isEmpty() && (p.flags & kTextStyleShxFont)) {
    p.putBigFontFileName(bigFontBefore);
    p.bigFont = bigFontObjectBefore;
  }
}

// "\p i first , l left , q alignment , t stop , stop ... ;" on the current paragraph.
void QvMTextIterator::applyParagraphCode(int codeAt)
{
  QvMTextParagraph& paragraph = m_paragraphs->back();
  bool found = false;
  for (char16_t c = next(); c != 0 && c != u';'; c = next()) {
    if (c == u'q') {
      const char16_t alignment = next();
      if (alignment == 0 || alignment == u';')
        break;
      if (alignment == u'l' || alignment == u'c' || alignment == u'r' || alignment == u'j')
        paragraph.alignment = alignment;
    } else if (c == u'i') {
      paragraph.firstIndent = readSignedNumber(found);
    } else if (c == u'l') {
      paragraph.leftIndent = readSignedNumber(found);
    } else if (c == u't') {
      paragraph.tabStops.clear();
      for (;;) {
        const double stop = readSignedNumber(found);
        if (found)
          paragraph.tabStops.push_back(stop);
        const char16_t separator = next();
        if (separator == 0 || separator == u';')
          break;
      }
      break;
    }
  }
  if (encodingMode) {
    QvMTextFragment code = props();
    code.text.setEmpty();
    code.runStart = -1;
    code.runInText = false;
    code.runLength = 0;
    code.startsNewRun = false;
    code.sourceStart = codeAt;
    code.sourceLength = readOffset() - codeAt;
    m_fragments->push_back(code);
  }
  props().sourceStart = readOffset();
}

// "\~": a space that joins the words beside it into one fragment.
bool QvMTextIterator::joinNonBreakingSpace(int codeAt)
{
  QvMTextFragment& p = props();
  if (p.startsNewRun) {
    QvMTextFragment space = p;
    space.text = QvString(u" ");
    space.runStart = -1;
    space.runInText = true;
    space.runLength = 1;
    space.sourceStart = codeAt;
    space.sourceLength = readOffset() - codeAt;
    m_fragments->push_back(space);
    p.sourceStart = readOffset();
    return true;
  }
  if (m_fragments->empty() || m_fragments->back().lineBreak) {
    QvMTextFragment empty = p;
    empty.runStart = -1;
    empty.runLength = 0;
    m_fragments->push_back(empty);
  }
  QvMTextFragment& last = m_fragments->back();
  QvString joined = last.characters(m_contents);
  joined += u' ';
  const char16_t* end = m_position;
  while (!isAtEnd(end) && *end != u' ' && *end != u'\\' && *end != u'{' && *end != u'}')
    ++end;
  while (!isAtEnd(end) && *end == u' ')
    ++end;
  joined += m_contents.substring(readOffset(), int(end - m_position));
  last.text = joined;
  last.runStart = -1;
  last.runInText = true;
  last.runLength = joined.length();
  last.nbspJoined = true;
  if (last.sourceStart >= 0)
    last.sourceLength = offset(end) - last.sourceStart;
  m_position = end;
  props().sourceStart = readOffset();
  if (isAtEnd(end)) {
    m_stop = true;
    return false;
  }
  next();
  return false;
}

int QvMTextIterator::readIntArgument(char16_t* ended)
{
  std::string digits;
  for (char16_t c; (c = peekRaw()) != 0;) {
    if (isDigit(c)) {
      // Nine digits are all an int keeps; the rest are read and dropped.
      if (digits.size() < 9)
        digits.push_back(char(c));
      ++m_position;
      continue;
    }
    if (c == u';' || c == u'|') {
      ++m_position;
      if (ended)
        *ended = c;
    }
    break;
  }
  return digits.empty() ? 0 : std::atoi(digits.c_str());
}

double QvMTextIterator::readNumberArgument(bool& relative)
{
  std::string number;
  bool point = false;
  bool times = false;
  for (char16_t c; (c = peekRaw()) != 0;) {
    const bool sign = number.empty() && (c == u'+' || c == u'-');
    const bool takesPoint = c == u'.' && !point && !times;
    const bool takesTimes = (c == u'x' || c == u'X') && !times;
    if (!(sign || isDigit(c) || takesPoint || takesTimes)) {
      if (c == u';')
        ++m_position;
      break;
    }
    point = point || takesPoint;
    times = times || takesTimes;
    number.push_back(takesTimes ? 'x' : char(c));
    ++m_position;
  }
  relative = !number.empty() && number.back() == 'x';
  return toDouble(number);
}

double QvMTextIterator::readSignedNumber(bool& found)
{
  std::string number;
  bool point = false;
  for (char16_t c; (c = peekRaw()) != 0;) {
    if (!(c == u'-' || isDigit(c) || (c == u'.' && !point)))
      break;
    point = point || c == u'.';
    number.push_back(char(c));
    ++m_position;
  }
  found = !number.empty();
  return toDouble(number);
}

bool QvMTextIterator::scanForParagraphCodes() const
{
  for (const char16_t* p = m_position; !isAtEnd(p); ++p) {
    if (*p == u'\t')
      return false;
    if (*p != u'\\' || isAtEnd(p + 1))
      continue;
    ++p;
    if (*p == u'p' && !isAtEnd(p + 1) && p[1] != u';')
      return false;
  }
  return true;
}
