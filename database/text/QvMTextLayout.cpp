#include "database/text/QvMTextLayout.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "runtime/QvCodePageMapper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

constexpr double kTolerance = 1e-10;

// The measures of one fragment in its own frame, pen at the origin.
struct Measure
{
  double advance = 0.0;
  double inkWidth = 0.0;
  double trailingBlankWidth = 0.0;
  // What lies between the ink's end and the pen's end, left out of a line's width.
  double overhang = 0.0;
  QvGePoint3d boxMin;
  QvGePoint3d boxMax;
  double underlineStart = 0.0;
  double underlineEnd = 0.0;
  double overlineStart = 0.0;
  double overlineEnd = 0.0;
  // What slanted text reaches beyond its pen on the left and right, and the shift that
  // brings text slanted backwards to its pen.
  double leftOverhang = 0.0;
  double rightOverhang = 0.0;
  double slantCorrection = 0.0;
  // A stacked fragment: the boxes of its two parts and the size of the whole.
  double upperWidth = 0.0;
  double lowerWidth = 0.0;
  double upperHeight = 0.0;
  double lowerHeight = 0.0;
  double upperMinX = 0.0;
  double lowerMinX = 0.0;
  double upperMaxX = 0.0;
  double upperAdvance = 0.0;
  double lowerAdvance = 0.0;
  double stackWidth = 0.0;
  double stackHeight = 0.0;
  // Text running down a column: the width the ink takes across it, where the first
  // character's ink begins and where the pen ends (its y).
  double inkHeight = 0.0;
  double firstCharMinX = 0.0;
  double penEnd = 0.0;
};

// The values that space one line from the one before.
struct LineInfo
{
  double advance = 0.0;
  double width = 0.0;
  double lowest = 0.0;
  double ascent = 0.0;
  double ascentTextSize = 0.0;
  double maxTextSize = 0.0;
  double stackHeight = 0.0;
  double lastTextSize = 0.0;
  double atLeastTextSize = 0.0;
};

struct Line
{
  // Indexes of the fragments on the line, with their pen x from the line's start.
  std::vector<std::size_t> fragments;
  std::vector<double> x;
  LineInfo info;
  // The line ends where the width broke it, not at a break of the text.
  bool wrapped = false;
};

// Lines break at the reference width when it is above a tenth of the text height.
bool wrapsAtWidth(const QvMTextLayoutInput& in)
{
  return in.width * 10.0 > in.textHeight && in.width > 0.0;
}

bool isShx(const QvGiTextStyle& style)
{
  return style.font ? style.font->isShxFont() : (style.flags & kTextStyleShxFont) != 0;
}

bool hasContent(const QvMTextFragment& fragment)
{
  return fragment.isStacked ? fragment.stackUpperLength > 0 || fragment.stackLowerLength > 0 : fragment.runLength > 0;
}

// A paragraph break, or a line break that carries no text.
bool isHardBreak(const QvMTextFragment& fragment)
{
  return fragment.paragraphBreak || (fragment.lineBreak && !hasContent(fragment));
}

// A run of spaces alone: every fragment here that begins with a space, as spaces end the
// word before them.
bool isBlankRun(const QvMTextFragment& fragment, const QvString& contents)
{
  if (fragment.tabMark || fragment.isStacked || !hasContent(fragment))
    return false;
  const QvString characters = fragment.characters(contents);
  for (int k = 0; k < characters.length(); ++k)
    if (characters[k] != u' ')
      return false;
  return !characters.isEmpty();
}

void measureBox(const QvGiContextForDbDatabase& context, const QvGiTextStyle& style, const QvString& text,
                QvGePoint3d& minimum, QvGePoint3d& maximum, QvGePoint3d* end)
{
  context.measureTextExtents(style, text.text(), text.length(), true, true, minimum, maximum, end);
}

// The box a run counts across: its pen's travel, narrowed for a shape font to where its
// ink lies. A run of spaces has no ink and keeps its pen's travel; a run that starts with
// a space keeps its start at the pen.
void measureRunBox(const QvGiContextForDbDatabase& context, const QvGiTextStyle& style, bool shx,
                   const QvString& text, QvGePoint3d& minimum, QvGePoint3d& maximum, QvGePoint3d* end)
{
  measureBox(context, style, text, minimum, maximum, end);
  int blanks = 0;
  while (blanks < text.length() && text[blanks] == u' ')
    ++blanks;
  if (!shx || blanks == text.length())
    return;
  QvGePoint3d inkMin, inkMax;
  context.measureTextExtents(style, text.text(), text.length(), true, false, inkMin, inkMax, nullptr);
  if (blanks == 0)
    minimum.x = inkMin.x;
  maximum.x = inkMax.x;
}

// What a run's trailing spaces take of its ink width: all of it for spaces alone, else
// what is left when the run without them, sized by extent, is taken away.
template <class Extent>
double trailingBlankWidth(const QvString& characters, double inkWidth, Extent extent)
{
  int kept = characters.length();
  while (kept > 0 && characters[kept - 1] == u' ')
    --kept;
  if (kept == 0)
    return inkWidth;
  return kept < characters.length() ? inkWidth - extent(characters.substring(0, kept)) : 0.0;
}

Measure measureFragment(const QvGiContextForDbDatabase& context, const QvMTextFragment& fragment,
                        const QvString& characters)
{
  Measure m;
  if (characters.isEmpty())
    return m;
  const bool shx = isShx(fragment);
  QvGiTextStyle style(fragment);
  style.putUnderlined(false);
  style.putOverlined(false);
  if (!shx)
    style.obliqueAngle = 0.0;
  QvGePoint3d end;
  measureRunBox(context, style, shx, characters, m.boxMin, m.boxMax, &end);
  m.advance = end.x;
  const bool underlined = (fragment.flags & kTextStyleUnderlined) != 0;
  const bool overlined = (fragment.flags & kTextStyleOverlined) != 0;
  const double underlineY = fragment.font ? fragment.font->underlinePosition(fragment.textSize)
                                          : -0.2 * fragment.textSize;
  if (overlined)
    m.boxMax.y = std::max(m.boxMax.y, 1.2 * fragment.textSize);
  if (underlined)
    m.boxMin.y = std::min(m.boxMin.y, underlineY);
  if (!shx)
    m.boxMax.y = fragment.textSize;
  m.inkWidth = m.boxMax.x - m.boxMin.x;
  m.trailingBlankWidth = trailingBlankWidth(characters, m.inkWidth, [&](const QvString& kept) {
    QvGePoint3d minimum, maximum;
    measureRunBox(context, style, shx, kept, minimum, maximum, nullptr);
    return maximum.x - minimum.x;
  });
  m.overhang = m.advance - (fragment.hasDoubleByte ? m.boxMax.x : m.inkWidth);
  if (std::abs(fragment.obliqueAngle) > kTolerance) {
    const double slant = std::tan(fragment.obliqueAngle) * fragment.textSize;
    if (!shx)
      (slant >= 0.0 ? m.rightOverhang : m.leftOverhang) = slant;
    else if (slant >= 0.0) {
      m.rightOverhang = std::max(0.0, m.boxMax.x - m.advance);
    } else {
      m.slantCorrection = slant - m.boxMin.x;
      m.leftOverhang = slant;
    }
  }
  const double start = shx ? m.boxMin.x : 0.0;
  const double stop = (shx ? m.inkWidth : m.advance) - m.trailingBlankWidth + start;
  if (underlined) {
    m.underlineStart = shx ? start : underlineY * std::tan(fragment.obliqueAngle);
    m.underlineEnd = stop - start + m.underlineStart;
  }
  if (overlined) {
    const double overlineY =
        fragment.font ? fragment.font->overlinePosition(fragment.textSize) : 1.2 * fragment.textSize;
    m.overlineStart = shx ? start : overlineY * std::tan(fragment.obliqueAngle);
    m.overlineEnd = stop - start + m.overlineStart;
  }
  return m;
}

// The two parts of a stack measured as text, then the whole: a fraction ('/') and a
// tolerance ('^') stack them over each other, the wider part setting the width; a
// diagonal fraction ('#') puts them side by side. Slanted parts lean past their boxes,
// and the stack's advance makes room for that.
Measure measureStack(const QvGiContextForDbDatabase& context, const QvMTextFragment& fragment)
{
  const Measure upper = measureFragment(context, fragment, fragment.stackUpper());
  const Measure lower = measureFragment(context, fragment, fragment.stackLower());
  Measure m;
  m.boxMin = lower.boxMin;
  m.boxMax = lower.boxMax;
  m.upperWidth = upper.inkWidth;
  m.upperHeight = upper.boxMax.y - upper.boxMin.y;
  m.upperMinX = upper.boxMin.x;
  m.upperMaxX = upper.boxMax.x;
  m.lowerWidth = lower.inkWidth;
  m.lowerHeight = lower.boxMax.y - lower.boxMin.y;
  m.lowerMinX = lower.boxMin.x;
  m.upperAdvance = upper.advance;
  m.lowerAdvance = lower.advance;
  m.stackHeight = m.upperHeight + m.lowerHeight;
  const bool slanted = std::abs(fragment.obliqueAngle) > kTolerance;
  const double slant = slanted ? std::tan(fragment.obliqueAngle) * fragment.textSize : 0.0;
  const bool shx = isShx(fragment);
  // A part measured upright: the box of its ink and its pen end.
  const auto upright = [&](const QvString& part, QvGePoint3d& minimum, QvGePoint3d& maximum, QvGePoint3d& end) {
    QvGiTextStyle style(fragment);
    style.putUnderlined(false);
    style.putOverlined(false);
    style.obliqueAngle = 0.0;
    context.measureTextExtents(style, part.text(), part.length(), true, false, minimum, maximum, &end);
  };
  if (fragment.stackKind == u'#') {
    m.stackWidth = m.inkWidth = m.lowerWidth + upper.advance;
    m.advance = lower.advance + upper.advance;
    if (slanted) {
      double d = 0.0;
      QvGePoint3d minimum, maximum, end;
      if (slant < 0.0) {
        upright(fragment.stackLower(), minimum, maximum, end);
        d = maximum.x - lower.boxMax.x;
      }
      if (shx) {
        const double lowerReach = slant < 0.0 ? end.x - m.lowerMinX - slant - d : lower.boxMax.x - m.lowerMinX;
        m.advance = m.upperMaxX - m.upperMinX + fragment.textSize / 3.0 + lowerReach;
      } else {
        m.upperMinX += upper.leftOverhang;
        m.lowerMinX += lower.leftOverhang;
        // The factors just below 0.8 and 0.45 are those stored drawings were laid out with.
        if (slant < 0.0) {
          m.advance = (lower.boxMax.x - m.lowerMinX) + (m.upperMaxX - m.upperMinX) + 0.7999999999999999 * fragment.textSize;
        } else {
          m.upperMaxX += slant;
          m.advance = (slant + lower.boxMax.x - m.lowerMinX) + (m.upperMaxX - m.upperMinX) + 0.44999999999999996 * fragment.textSize;
        }
      }
    }
  } else {
    m.stackWidth = m.inkWidth = std::max(m.upperWidth, m.lowerWidth);
    m.advance = std::max(upper.advance, lower.advance);
    if (slanted && shx) {
      // The part that reaches further, measured upright, sets where the pen ends.
      const bool upperWider = upper.advance > lower.advance;
      const Measure& wider = upperWider ? upper : lower;
      QvGePoint3d minimum, maximum, end;
      upright(upperWider ? fragment.stackUpper() : fragment.stackLower(), minimum, maximum, end);
      const double d = maximum.x - wider.boxMax.x;
      m.advance = slant >= 0.0 ? wider.boxMax.x - minimum.x
                               : m.advance - slant - d - minimum.x - wider.boxMin.x;
    } else if (slanted) {
      m.lowerWidth += lower.rightOverhang - lower.leftOverhang;
      m.upperWidth += upper.rightOverhang - upper.leftOverhang;
      m.upperMinX += upper.leftOverhang;
      m.lowerMinX += lower.leftOverhang;
      m.stackWidth = m.inkWidth = std::max(m.upperWidth, m.lowerWidth);
      m.advance = m.inkWidth + fragment.textSize * (slant >= 0.0 ? 0.11666666666666665 : 0.4666666666666666);
    }
    m.stackHeight += fragment.textSize / 3.0;
  }
  return m;
}

// Where the parts of a stack at the position go, with the bar or slash that joins them;
// the upper part first.
void splitStack(const QvMTextFragment& f, const Measure& m, const QvGePoint3d& position,
                QvMTextPlacedFragment& upper, QvMTextPlacedFragment& lower)
{
  const double x = position.x;
  const double middle = position.y + m.stackHeight / 2.0;
  upper.text = f.stackUpper();
  lower.text = f.stackLower();
  if (f.stackKind == u'#') {
    upper.position = QvGePoint3d(x - m.upperMinX, middle, 0.0);
    lower.position = QvGePoint3d(x + m.upperMaxX - m.upperMinX + f.textSize / 3.0 - m.lowerMinX, position.y, 0.0);
    // A slash twice the text size long at about 55 degrees.
    const double angle = 0.959931;
    const QvGePoint3d centre(x + m.upperMaxX - m.upperMinX + f.textSize / 6.0, middle, 0.0);
    const QvGeVector3d half(f.textSize * std::cos(angle), f.textSize * std::sin(angle), 0.0);
    upper.hasUnderline = true;
    upper.underline[0] = centre - half;
    upper.underline[1] = centre + half;
    return;
  }
  const bool fraction = f.stackKind == u'/';
  lower.position = QvGePoint3d((fraction ? x + m.stackWidth / 2.0 - m.lowerWidth / 2.0 : x) - m.lowerMinX,
                               middle - f.textSize / 6.0 - m.lowerHeight, 0.0);
  upper.position = QvGePoint3d((fraction ? x + m.stackWidth / 2.0 - m.upperWidth / 2.0 : x) - m.upperMinX,
                               lower.position.y + f.textSize / 6.0 + m.stackHeight / 2.0, 0.0);
  if (fraction) {
    upper.hasUnderline = true;
    upper.underline[0] = QvGePoint3d(x, middle, 0.0);
    upper.underline[1] = QvGePoint3d(x + m.stackWidth, middle, 0.0);
  }
}

// The extra room "at least" spacing leaves under a line for its tallest text.
double atLeastLineGap(const LineInfo& p, double f)
{
  const double a = p.ascent, b = p.ascentTextSize, c = p.stackHeight, d = p.atLeastTextSize;
  if (std::max(a, d) < c) {
    const double t1 = (b / 3.0 - (c - a)) * f;
    const double t2 = (4.0 * d / 3.0 - c) * f;
    return (t1 > 0.0 && t2 > 0.0 ? std::max(t1, t2) : 0.0) + (f - 1.0) * c;
  }
  if (a <= d)
    return (f - 1.0) * d + f * d / 3.0;
  if (d <= c)
    return f * b / 3.0 + (f - 1.0) * a;
  return std::max(f * b / 3.0 + (f - 1.0) * a, f * d / 3.0 - (a - d) + (f - 1.0) * d);
}

LineInfo makeLineInfo(const QvMTextLayoutInput& in, bool firstLine, const LineInfo& measured, const LineInfo* previous)
{
  const double h = in.textHeight;
  const double f = in.lineSpacingFactor;
  LineInfo line = measured;
  if (std::abs(measured.ascentTextSize) <= kTolerance) {
    if (std::abs(measured.width) > kTolerance && std::abs(measured.maxTextSize) > kTolerance)
      line.ascent = measured.maxTextSize;
    else
      line.ascent = h;
    line.ascentTextSize = h;
  }
  if (in.lineSpacingStyle == 1) {
    line.atLeastTextSize = measured.maxTextSize;
    line.advance = firstLine || !previous ? std::max(measured.ascent, measured.stackHeight)
                                          : std::max(line.stackHeight, line.ascent) +
                                                atLeastLineGap(*previous, f) + f * h / 3.0;
  } else {
    line.advance = firstLine ? h : f * h * (5.0 / 3.0);
  }
  return line;
}

double lineAlignHeight(const LineInfo& line, int style)
{
  return style == 1 ? std::max({line.stackHeight, line.atLeastTextSize, line.ascent}) : line.maxTextSize;
}

// Line breaking: every fragment of the contents measured and put on a line at its pen x.
class LineBreaker
{
public:
  LineBreaker(const QvGiContextForDbDatabase& context, const QvMTextLayoutInput& in,
              std::vector<QvMTextFragment>& fragments, const std::vector<QvMTextParagraph>& paragraphs)
      : m_context(context)
      , m_in(in)
      , m_fragments(fragments)
      , m_paragraphs(paragraphs)
      , m_wrap(wrapsAtWidth(in))
  {
  }

  void run()
  {
    m_measures.resize(m_fragments.size());
    startLine(true);
    for (std::size_t i = 0; i < m_fragments.size(); ++i)
      place(i);
    if (!m_line.fragments.empty())
      closeLine(false);
  }

  std::vector<Line> lines;
  std::vector<Measure> m_measures;
  // Per line: whether it opens a paragraph, and the paragraph's index.
  std::vector<std::size_t> paragraphOfLine;
  std::vector<bool> paragraphStarts;

private:
  const QvMTextParagraph& paragraph() const
  {
    static const QvMTextParagraph kNone;
    return m_paragraph < m_paragraphs.size() ? m_paragraphs[m_paragraph] : kNone;
  }

  void startLine(bool paragraphStart)
  {
    m_line = Line();
    m_paragraphStart = paragraphStart;
    const QvMTextParagraph& p = paragraph();
    m_pen = paragraphStart ? std::max(0.0, p.firstIndent + p.leftIndent) : std::max(0.0, p.leftIndent);
    m_overhang = m_trailing = 0.0;
    m_measured = LineInfo();
    m_measured.lowest = 1e10;
    m_breakAllowed = true;
  }

  void closeLine(bool wrapped)
  {
    m_measured.width = m_pen - m_overhang - m_trailing;
    const double lowest = m_measured.lowest;
    m_line.info = makeLineInfo(m_in, lines.empty(), m_measured, lines.empty() ? nullptr : &lines.back().info);
    m_line.info.lowest = lowest;
    m_line.wrapped = wrapped;
    lines.push_back(m_line);
    paragraphOfLine.push_back(m_paragraph);
    paragraphStarts.push_back(m_paragraphStart);
    m_lastWrapped = wrapped;
  }

  void place(std::size_t i)
  {
    QvMTextFragment& f = m_fragments[i];
    if (isHardBreak(f)) {
      if (m_line.fragments.size() == 1 && m_line.fragments[0] > 0 &&
          isBlankRun(m_fragments[m_line.fragments[0]], m_in.contents)) {
        closeBlankLine();
      } else if (!m_line.fragments.empty()) {
        closeLine(false);
      } else if (!m_lastWrapped) {
        // An empty line, as tall as the marker's text.
        m_measured.maxTextSize = m_measured.ascent = m_measured.ascentTextSize = m_measured.lastTextSize = f.textSize;
        m_measured.lowest = 0.0;
        closeLine(false);
      }
      m_lastWrapped = false;
      if (f.paragraphBreak)
        ++m_paragraph;
      startLine(f.paragraphBreak);
      return;
    }
    Measure& m = m_measures[i];
    if (f.tabMark) {
      double target = nextTabStop(paragraph(), m_pen);
      const double left = std::max(0.0, paragraph().leftIndent);
      if (paragraph().firstIndent < 0.0 && left > m_pen && left < target)
        target = left;
      m.advance = m.inkWidth = m.trailingBlankWidth = target - m_pen;
      m.underlineStart = m.overlineStart = -m_overhang;
      m.underlineEnd = m.overlineEnd = target - m_pen;
    } else if (hasContent(f)) {
      if (!f.fontsLoaded())
        f.loadFonts(m_context.database());
      m = f.isStacked ? measureStack(m_context, f) : measureFragment(m_context, f, f.characters(m_in.contents));
    } else {
      return;
    }
    const bool overflows =
        m_wrap && m_pen + (f.tabMark ? m.advance : m.inkWidth - m.trailingBlankWidth) > m_in.width;
    // A word that overflows a line holding only a tab stays after the tab and ends the line.
    const bool afterLoneTab = m_line.fragments.size() == 1 && m_fragments[m_line.fragments[0]].tabMark;
    if (overflows && !m_line.fragments.empty() &&
        (f.tabMark || (!afterLoneTab && (m_breakAllowed || f.startsWithDoubleByte)))) {
      closeLine(true);
      startLine(false);
      place(i);
      return;
    }
    m_lastWrapped = false;
    if (m_line.fragments.empty() && isBlankRun(f, m_in.contents)) {
      // Blanks that open a line only move the pen; the line's size comes from what follows.
      m_line.fragments.push_back(i);
      m_line.x.push_back(m_pen);
      m_pen += m.advance;
      return;
    }
    const QvString characters = f.characters(m_in.contents);
    if (f.isStacked)
      m_measured.stackHeight = std::max(m_measured.stackHeight, m.stackHeight);
    if (!f.tabMark) {
      m_measured.maxTextSize = std::max(m_measured.maxTextSize, f.textSize);
      m_measured.lowest = std::min(m_measured.lowest, m.boxMin.y);
      if (m.boxMax.y > m_measured.ascent || m_measured.ascentTextSize == 0.0) {
        m_measured.ascent = std::max(m_measured.ascent, m.boxMax.y);
        m_measured.ascentTextSize = f.textSize;
      }
      m_measured.lastTextSize = f.textSize;
      m_breakAllowed = f.isStacked || characters.isEmpty() || characters[characters.length() - 1] == u' ';
    }
    m_line.fragments.push_back(i);
    m_line.x.push_back(m_pen);
    m_pen += m.advance;
    m_overhang = f.tabMark ? 0.0 : m.overhang;
    m_trailing = m.trailingBlankWidth;
    if (overflows && (m_line.fragments.size() == 1 || afterLoneTab)) {
      closeLine(true);
      startLine(false);
    }
  }

  // A hard break ends a line that holds blanks alone. After another hard break the line is
  // an empty one; after a wrap the blanks and the break close the line before.
  void closeBlankLine()
  {
    const std::size_t blank = m_line.fragments[0];
    if (isHardBreak(m_fragments[blank - 1]) || lines.empty() || !lines.back().wrapped) {
      m_pen = m_overhang = m_trailing = 0.0;
      m_measured = LineInfo();
      closeLine(false);
      return;
    }
    Line& before = lines.back();
    before.x.push_back(before.fragments.empty() ? 0.0 : before.x.back() + m_measures[before.fragments.back()].advance);
    before.fragments.push_back(blank);
    before.wrapped = false;
  }

  const QvGiContextForDbDatabase& m_context;
  const QvMTextLayoutInput& m_in;
  std::vector<QvMTextFragment>& m_fragments;
  const std::vector<QvMTextParagraph>& m_paragraphs;
  const bool m_wrap;
  Line m_line;
  LineInfo m_measured;
  std::size_t m_paragraph = 0;
  double m_pen = 0.0;
  double m_overhang = 0.0;
  double m_trailing = 0.0;
  bool m_paragraphStart = true;
  bool m_breakAllowed = true;
  bool m_lastWrapped = false;
};

// A run that flows down a column: measured along y with the pen's moves, across x by
// its ink; the first character's ink sets where the column's edge is.
Measure measureDown(const QvGiContextForDbDatabase& context, const QvMTextFragment& fragment,
                    const QvString& characters)
{
  Measure m;
  if (characters.isEmpty())
    return m;
  QvGiTextStyle style(fragment);
  style.putUnderlined(false);
  style.putOverlined(false);
  const auto inkBox = [&](const QvString& text, QvGePoint3d& minimum, QvGePoint3d& maximum) {
    context.measureTextExtents(style, text.text(), text.length(), true, false, minimum, maximum, nullptr);
  };
  QvGePoint3d end;
  measureBox(context, style, characters, m.boxMin, m.boxMax, &end);
  m.penEnd = end.y;
  m.advance = m.boxMax.y - m.boxMin.y;
  m.inkHeight = m.boxMax.x - m.boxMin.x;
  QvGePoint3d minimum, maximum;
  inkBox(characters.substring(0, 1), minimum, maximum);
  m.firstCharMinX = minimum.x;
  inkBox(characters, minimum, maximum);
  m.inkWidth = maximum.y - minimum.y;
  if ((fragment.flags & kTextStyleUnderlined) != 0) {
    m.underlineStart = m.firstCharMinX;
    m.underlineEnd = maximum.x;
  }
  if ((fragment.flags & kTextStyleOverlined) != 0) {
    m.overlineStart = m.firstCharMinX;
    m.overlineEnd = maximum.x;
  }
  m.trailingBlankWidth = trailingBlankWidth(characters, m.inkWidth, [&](const QvString& kept) {
    inkBox(kept, minimum, maximum);
    return maximum.y - minimum.y;
  });
  return m;
}

// A stack in a column: its parts measured as level text, then set across the column.
Measure measureStackDown(const QvGiContextForDbDatabase& context, const QvMTextFragment& fragment)
{
  QvMTextFragment level = fragment;
  level.putVertical(false);
  Measure m = measureStack(context, level);
  const double reach = std::max(m.upperAdvance, m.lowerAdvance);
  const double g = m.stackHeight / 2.0 - (fragment.textSize / 6.0 + m.lowerHeight);
  m.inkHeight = reach;
  m.advance = m.inkWidth = m.stackHeight + g;
  m.trailingBlankWidth = 0.0;
  m.boxMax.x = reach;
  m.boxMax.y = 0.0;
  m.penEnd = g - fragment.textSize / 2.0;
  return m;
}

struct Column
{
  std::vector<std::size_t> fragments;
  // The step to the next column, and how far down the column's text reaches.
  double advance = 0.0;
  double length = 0.0;
};

// Breaks the fragments of text that flows down into columns at the reference width,
// which bounds a column's length; the columns follow one another to the right.
std::vector<Column> breakColumns(const QvGiContextForDbDatabase& context, const QvMTextLayoutInput& in,
                                 std::vector<QvMTextFragment>& fragments, std::vector<Measure>& measures)
{
  const double w = in.width;
  const double h = in.textHeight;
  const double f = in.lineSpacingFactor;
  const bool wrap = w * 10.0 > h && w > 0.1 * h;
  const auto columnOf = [&](double width, double length) {
    Column column;
    column.advance = in.lineSpacingStyle == 1 ? f * width : f * h * 2.0;
    column.length = length;
    return column;
  };
  std::vector<Column> columns;
  Column current;
  // halves: half the text size of each fragment of the column so far, which shortens
  // the room a column has, so that larger text wraps sooner.
  double y = 0.0, overlap = 0.0, width = 0.0, extra = 0.0, halves = 0.0;
  bool lastWrapped = false;
  const auto close = [&] {
    Column column = columnOf(extra + width, y - overlap);
    column.fragments = std::move(current.fragments);
    columns.push_back(std::move(column));
    current = Column();
    y = overlap = width = extra = halves = 0.0;
  };
  for (std::size_t i = 0; i < fragments.size(); ++i) {
    QvMTextFragment& fragment = fragments[i];
    const bool marker = isHardBreak(fragment);
    Measure& m = measures[i];
    if (!marker) {
      if (!hasContent(fragment))
        continue;
      if (!fragment.fontsLoaded())
        fragment.loadFonts(context.database());
      m = fragment.isStacked ? measureStackDown(context, fragment)
                             : measureDown(context, fragment, fragment.characters(in.contents));
    }
    const bool overflows = !marker && wrap && y + m.inkWidth - m.trailingBlankWidth + halves >= w;
    halves += fragment.textSize / 2.0;
    if (!marker && !overflows) {
      if (m.trailingBlankWidth > kTolerance && y + m.inkWidth + halves > w)
        extra = fragment.textSize * 2.0 / 3.0;
      width = std::max(width, m.inkHeight);
      current.fragments.push_back(i);
      y += m.advance;
      overlap = m.advance - m.inkWidth;
      lastWrapped = false;
      continue;
    }
    if (!current.fragments.empty()) {
      if (overflows)
        extra = 0.0;
      else
        current.fragments.push_back(i);
      close();
      if (overflows) {
        lastWrapped = true;
        --i;
      } else {
        lastWrapped = false;
      }
      continue;
    }
    if (marker && lastWrapped) {
      // The hard break right after a wrap ends the wrapped column, not a new one.
      columns.back().fragments.push_back(i);
      lastWrapped = false;
      continue;
    }
    current.fragments.push_back(i);
    width = m.inkHeight;
    y = m.inkWidth;
    close();
    lastWrapped = overflows;
  }
  if (!current.fragments.empty())
    close();
  return columns;
}

// A run opened at the position in the fragment's style and colour, its underline and
// overline to come as segments.
QvMTextPlacedFragment openRun(const QvMTextFragment& f, const QvGePoint3d& position)
{
  QvMTextPlacedFragment run;
  run.style = f;
  run.style.putUnderlined(false);
  run.style.putOverlined(false);
  run.position = position;
  run.color = f.color;
  run.isField = f.isField;
  return run;
}

// Where the box behind field text starts and ends from the pen: at its ink's left (at the
// pen when the ink starts right of it) and, trailing spaces left out, at its pen's end.
std::pair<double, double> fieldInkSpan(const QvGiContextForDbDatabase& context, const QvGiTextStyle& style,
                                       const QvString& text)
{
  int kept = text.length();
  while (kept > 0 && text[kept - 1] == u' ')
    --kept;
  QvGePoint3d minimum, maximum, end;
  context.measureTextExtents(style, text.text(), kept, true, false, minimum, maximum, &end);
  return {std::min(0.0, minimum.x), end.x};
}

// The box behind field text from left to right along its baseline, as high as the font
// reaches above and below, slanted as the text is; lower left first, then clockwise.
std::array<QvGePoint3d, 4> fieldBoxCorners(const QvGiContextForDbDatabase& context, const QvGiTextStyle& style,
                                           double left, double right)
{
  const double size = style.textSize;
  double bottom, top;
  if (isShx(style) || !style.font || style.font->above() == 0.0) {
    QvGePoint3d minimum, maximum;
    context.measureTextExtents(style, u"Ay/", 3, true, false, minimum, maximum, nullptr);
    bottom = minimum.y;
    top = maximum.y;
  } else {
    const QvFont& font = *style.font;
    bottom = -std::abs(font.below() * size / font.above());
    top = font.height() * size / font.above() + bottom;
  }
  const double angle = style.obliqueAngle;
  const double degrees = angle * 180.0 / std::numbers::pi;
  const double shear = std::abs(angle) > kTolerance && (degrees < 85.0 || degrees > 275.0) ? std::tan(angle) : 0.0;
  return {QvGePoint3d(left + shear * bottom, bottom, 0.0), QvGePoint3d(left + shear * top, top, 0.0),
          QvGePoint3d(right + shear * top, top, 0.0), QvGePoint3d(right + shear * bottom, bottom, 0.0)};
}

// The box behind a run of field text, placed at the run's position.
void placeFieldBox(const QvGiContextForDbDatabase& context, QvMTextPlacedFragment& run)
{
  const auto [left, right] = fieldInkSpan(context, run.style, run.text);
  const std::array<QvGePoint3d, 4> corners = fieldBoxCorners(context, run.style, left, right);
  for (int i = 0; i < 4; ++i)
    run.fieldBox[i] = run.position + (corners[i] - QvGePoint3d::originPoint);
}

// The underline and overline of a run opened at the position start at the heights
// given, from the run's first fragment's measured starts.
void startDecorations(QvMTextPlacedFragment& run, const QvMTextFragment& f, const Measure& m, double underlineY,
                      double overlineY)
{
  if ((f.flags & kTextStyleUnderlined) != 0) {
    run.hasUnderline = true;
    run.underline[0] = run.underline[1] = QvGePoint3d(run.position.x + m.underlineStart, underlineY, 0.0);
  }
  if ((f.flags & kTextStyleOverlined) != 0) {
    run.hasOverline = true;
    run.overline[0] = run.overline[1] = QvGePoint3d(run.position.x + m.overlineStart, overlineY, 0.0);
  }
}

double underlineOffset(const QvMTextFragment& f)
{
  return f.font ? f.font->underlinePosition(f.textSize) : -0.2 * f.textSize;
}

double overlineOffset(const QvMTextFragment& f)
{
  return f.font ? f.font->overlinePosition(f.textSize) : 1.2 * f.textSize;
}

// The two parts of a stack at the position, each appended that has text or a line.
void appendStackParts(const QvMTextFragment& f, const Measure& m, const QvGePoint3d& position,
                      std::vector<QvMTextPlacedFragment>& out)
{
  QvMTextPlacedFragment lower = openRun(f, position);
  QvMTextPlacedFragment upper = lower;
  splitStack(f, m, position, upper, lower);
  for (QvMTextPlacedFragment* piece : {&upper, &lower})
    if (!piece->text.isEmpty() || piece->hasUnderline)
      out.push_back(*piece);
}

// Measures a run once (the layout hands it no part of a stack, which has its own measures).
void measureRunOnce(const QvGiContextForDbDatabase& context, QvMTextPlacedFragment& run)
{
  if (run.measured)
    return;
  QvGePoint3d minimum, maximum, end;
  context.measureTextExtents(run.style, run.text.text(), run.text.length(), true, false, minimum, maximum, &end);
  run.measuredWidth = maximum.x - minimum.x;
  run.measuredHeight = maximum.y - minimum.y;
  run.measuredAdvance = end.x;
  run.measured = true;
}

// A fragment joined by non-breaking spaces runs down the column word by word: its text
// parsed again with its own properties, each word a run of its own below the one before,
// its ink's edge on the column's. Answers the x of the last word.
double layoutJoinedDown(const QvGiContextForDbDatabase& context, const QvMTextLayoutInput& in,
                        const QvMTextFragment& fragment, const Measure& measure, const QvGePoint3d& position,
                        std::vector<QvMTextPlacedFragment>& out)
{
  const QvString text = fragment.characters(in.contents);
  std::vector<QvMTextFragment> stack(1, fragment);
  stack[0].text = QvString();
  stack[0].runInText = stack[0].nbspJoined = stack[0].startsNewRun = false;
  stack[0].runStart = stack[0].sourceStart = -1;
  stack[0].runLength = stack[0].sourceLength = 0;
  std::vector<QvMTextFragment> pieces;
  std::vector<QvMTextParagraph> paragraphs;
  QvMTextIterator parser(text, true, in.codePage);
  parser.database = context.database();
  parser.parseFragments(pieces, stack, paragraphs, false);
  const double x0 = position.x + measure.firstCharMinX;
  QvGePoint3d at = position;
  bool first = true;
  for (QvMTextFragment& piece : pieces) {
    if (piece.isStacked || !hasContent(piece))
      continue;
    if (!piece.fontsLoaded())
      piece.loadFonts(context.database());
    const QvString characters = piece.characters(text);
    const Measure m = measureDown(context, piece, characters);
    if (!first)
      at.x = x0 - m.firstCharMinX;
    first = false;
    QvMTextPlacedFragment run = openRun(piece, at);
    run.text = characters;
    startDecorations(run, piece, m, at.y - overlineOffset(piece), at.y - underlineOffset(piece));
    run.underline[1].x = at.x + m.underlineEnd;
    run.overline[1].x = at.x + m.overlineEnd;
    out.push_back(run);
    at.y += m.penEnd;
  }
  return at.x;
}

void layoutDown(const QvGiContextForDbDatabase& context, const QvMTextLayoutInput& in,
                std::vector<QvMTextFragment>& fragments, QvMTextLayout& out)
{
  std::vector<Measure> measures(fragments.size());
  const std::vector<Column> columns = breakColumns(context, in, fragments, measures);
  const double f = in.lineSpacingFactor;
  const double h = in.textHeight;
  const double gap = f * h * (in.lineSpacingStyle == 2 ? 2.0 : 2.0 / 3.0);
  double total = 0.0;
  for (const Column& column : columns) {
    total += column.advance;
    out.actualHeight = std::max(out.actualHeight, column.length);
  }
  if (!columns.empty())
    total += double(columns.size() - 1) * gap;
  out.actualWidth = total;
  out.lineCount = int(columns.size());

  const int attachment = in.attachment >= 1 && in.attachment <= 9 ? in.attachment : 1;
  const int row = (attachment - 1) / 3;
  const int place = (attachment - 1) % 3;
  double columnX = place == 0 ? 0.0 : place == 1 ? -total / 2.0 : -total;
  for (const Column& column : columns) {
    double y = row == 0 ? 0.0 : row == 1 ? column.length / 2.0 : column.length;
    QvMTextPlacedFragment* open = nullptr;
    const Measure* last = nullptr;
    double lastX = 0.0;
    const auto close = [&] {
      if (open && open->hasUnderline)
        open->underline[1].x = lastX + last->underlineEnd;
      if (open && open->hasOverline)
        open->overline[1].x = lastX + last->overlineEnd;
      open = nullptr;
    };
    double x = columnX;
    // A new run drops below the pen by the box top of the fragment before it (none at the
    // column's top or after a stack). No further text size after an overlined fragment:
    // the column's length has no room for it, so the text would run past its frame.
    double drop = 0.0;
    // The fragment before was joined: the next one goes on from its last word.
    bool afterJoined = false;
    // The last run of the column, measured once the column is done.
    std::size_t lastRun = out.fragments.size();
    for (std::size_t k = 0; k < column.fragments.size(); ++k) {
      const QvMTextFragment& fragment = fragments[column.fragments[k]];
      if (!hasContent(fragment))
        continue;
      const Measure& m = measures[column.fragments[k]];
      if ((!open && !afterJoined) || fragment.startsNewRun || fragment.isStacked) {
        x = columnX - m.firstCharMinX;
        y -= fragment.isStacked ? m.advance : drop;
      }
      const QvGePoint3d position(x, y, 0.0);
      y += m.penEnd;
      drop = fragment.isStacked ? 0.0 : m.boxMax.y;
      afterJoined = false;
      if (fragment.isStacked) {
        close();
        QvMTextFragment level = fragment;
        level.putVertical(false);
        appendStackParts(level, m, position, out.fragments);
        lastRun = out.fragments.size();
        continue;
      }
      if (fragment.nbspJoined) {
        close();
        const std::size_t first = out.fragments.size();
        x = layoutJoinedDown(context, in, fragment, m, position, out.fragments);
        lastRun = out.fragments.size() > first ? out.fragments.size() - 1 : lastRun;
        afterJoined = true;
        continue;
      }
      if (!open || fragment.startsNewRun) {
        close();
        out.fragments.push_back(openRun(fragment, position));
        open = &out.fragments.back();
        lastRun = out.fragments.size() - 1;
        // Down a column the lines run across its top.
        startDecorations(*open, fragment, m, position.y - overlineOffset(fragment),
                         position.y - underlineOffset(fragment));
      }
      open->text += fragment.characters(in.contents);
      lastX = position.x;
      last = &m;
    }
    close();
    if (lastRun < out.fragments.size())
      measureRunOnce(context, out.fragments[lastRun]);
    columnX += in.lineSpacingStyle == 2 ? 2.0 * f * h : gap + column.advance;
  }
}

// The shift of each fragment of a justified line from its fragment first on: the room left
// on the line is shared among the spaces between its words after its last tab.
std::vector<double> justifiedShifts(const Line& line, std::size_t first, const std::vector<QvMTextFragment>& fragments,
                                    const QvString& contents, double room)
{
  std::vector<double> shifts(line.fragments.size(), 0.0);
  std::vector<std::size_t> gaps;
  for (std::size_t k = first + 1; k < line.fragments.size(); ++k) {
    const QvMTextFragment& before = fragments[line.fragments[k - 1]];
    if (fragments[line.fragments[k]].tabMark || before.tabMark) {
      gaps.clear();
      continue;
    }
    const QvString characters = before.characters(contents);
    if (!before.isStacked && !characters.isEmpty() && characters[characters.length() - 1] == u' ')
      gaps.push_back(k);
  }
  if (!(room > 0.0) || gaps.empty())
    return shifts;
  const double share = room / double(gaps.size());
  for (const std::size_t gap : gaps)
    for (std::size_t k = gap; k < shifts.size(); ++k)
      shifts[k] += share;
  return shifts;
}

} // namespace

double nextTabStop(const QvMTextParagraph& paragraph, double x)
{
  const double size = paragraph.defaultTabSize;
  const double step = size > 0.00001 ? (std::floor(x / size) + 1.0) * size : x + 0.00001;
  if (paragraph.tabStops.empty() || x < 0.0)
    return step;
  double stop = paragraph.tabStops.back();
  for (const double s : paragraph.tabStops)
    if (s > x) {
      stop = s;
      break;
    }
  return stop > x + 0.00001 ? stop : step;
}

namespace {

// The contents cut into fragments that start with the input's style, size and colour,
// and the paragraphs' settings. The encoding mode keeps the stretches of tabs and
// paragraph codes.
void parseContents(const QvGiContextForDbDatabase& context, const QvMTextLayoutInput& in, bool encoding,
                   std::vector<QvMTextFragment>& fragments, std::vector<QvMTextParagraph>& paragraphs)
{
  std::vector<QvMTextFragment> stack(1);
  static_cast<QvGiTextStyle&>(stack[0]) = in.style;
  stack[0].putUpsideDown(false);
  stack[0].putBackward(false);
  stack[0].textSize = in.textHeight;
  stack[0].color = in.color;
  QvMTextIterator parser(in.contents, true, in.codePage);
  parser.database = context.database();
  parser.encodingMode = encoding;
  parser.fieldsEnabled = in.fieldsEnabled;
  parser.parseFragments(fragments, stack, paragraphs, in.wordsOnly);
}

// The spaces that come nearest to the width in the style: none when a space or the
// width is too small to count.
QvString spacesForWidth(const QvGiContextForDbDatabase& context, const QvGiTextStyle& style, double width)
{
  QvGePoint3d minimum, maximum, end;
  context.measureTextExtents(style, u" ", 1, true, false, minimum, maximum, &end);
  const double space = end.x;
  const double wanted = width - space / 2.0;
  if (!(space > 0.00001 && wanted > 0.00001))
    return QvString();
  QvString spaces;
  // However wide a damaged indent, no more than this many.
  for (double reached = 0.0; reached < wanted && spaces.length() < 10000; reached += space)
    spaces += u' ';
  return spaces;
}

} // namespace

QvString flattenMTextParagraphs(const QvGiContextForDbDatabase& context, const QvMTextLayoutInput& input)
{
  QvMTextLayoutInput in = input;
  in.style.putVertical(false);
  std::vector<QvMTextFragment> fragments;
  std::vector<QvMTextParagraph> paragraphs;
  parseContents(context, in, true, fragments, paragraphs);
  const QvString& contents = in.contents;
  QvString out;
  int copied = 0;
  double x = 0.0;
  bool paragraphStart = true;
  bool lineStart = true;
  std::size_t paragraphIndex = 0;
  static const QvMTextParagraph kNone;
  for (QvMTextFragment& f : fragments) {
    if (f.sourceStart < 0)
      continue;
    // Codes the parser keeps in no stretch (those before a paragraph code) stay.
    if (f.sourceStart > copied)
      out += contents.substring(copied, f.sourceStart - copied);
    copied = std::max(copied, f.sourceStart + f.sourceLength);
    QvString raw = f.source(contents);
    const QvMTextParagraph& paragraph = paragraphIndex < paragraphs.size() ? paragraphs[paragraphIndex] : kNone;
    const bool isBreak = isHardBreak(f);
    if (isBreak) {
      // A break ends its line, however far the line reached, and is written once.
      out += raw;
      x = 0.0;
      lineStart = true;
      if (f.paragraphBreak) {
        paragraphStart = true;
        ++paragraphIndex;
      }
      continue;
    }
    if (!f.tabMark && !hasContent(f)) {
      // Paragraph codes go; other codes stay.
      if (raw.substring(0, 2) != u"\\p")
        out += raw;
      continue;
    }
    if (!f.fontsLoaded())
      f.loadFonts(context.database());
    const auto indent = [&](double width) {
      if (width > 1e-10) {
        out += spacesForWidth(context, f, width);
        x += width;
      }
    };
    if (paragraphStart)
      indent(paragraph.leftIndent + paragraph.firstIndent);
    else if (lineStart)
      indent(paragraph.leftIndent);
    paragraphStart = false;
    Measure m;
    if (f.tabMark) {
      m.advance = m.inkWidth = m.trailingBlankWidth = nextTabStop(paragraph, x) - x;
      // The tab itself gives way to spaces as wide.
      if (!raw.isEmpty() && raw[raw.length() - 1] == u'\t')
        raw = raw.substring(0, raw.length() - 1);
      raw += spacesForWidth(context, f, m.advance);
    } else {
      m = f.isStacked ? measureStack(context, f) : measureFragment(context, f, f.characters(contents));
    }
    // What reaches the width starts a new line, unless it starts its line already.
    if (!lineStart && in.width > 0.0 && in.width <= x + m.inkWidth - m.trailingBlankWidth) {
      int kept = out.length();
      while (kept > 0 && out[kept - 1] == u' ')
        --kept;
      out = out.substring(0, kept) + u"\\P";
      x = 0.0;
      indent(std::max(0.0, paragraph.leftIndent));
    }
    out += raw;
    x += m.advance;
    lineStart = false;
  }
  if (copied < contents.length())
    out += contents.tailFrom(copied);
  return out;
}

QvMTextLayout layoutMText(const QvGiContextForDbDatabase& context, const QvMTextLayoutInput& input)
{
  QvMTextLayoutInput in = input;
  if (in.style.isVertical()) {
    // Only a font that knows how to run down can fill columns; others run across.
    QvGiTextStyle probe = in.style;
    if (!probe.fontsLoaded())
      probe.loadFonts(context.database());
    in.style.putVertical(probe.font && probe.font->supportsVerticalMode());
  }
  QvMTextLayout out;
  std::vector<QvMTextFragment> fragments;
  std::vector<QvMTextParagraph> paragraphs;
  parseContents(context, in, false, fragments, paragraphs);
  if (in.style.isVertical()) {
    layoutDown(context, in, fragments, out);
    return out;
  }

  LineBreaker breaker(context, in, fragments, paragraphs);
  breaker.run();
  const std::vector<Line>& lines = breaker.lines;
  out.lineCount = int(lines.size());
  double total = 0.0;
  for (const Line& line : lines) {
    total += line.info.advance;
    out.actualWidth = std::max(out.actualWidth, line.info.width);
  }
  if (in.lineSpacingStyle == 2)
    total += in.textHeight / 3.0;
  else if (!lines.empty())
    total -= std::min(0.0, lines.back().info.lowest);
  out.actualHeight = total;

  const int attachment = in.attachment >= 1 && in.attachment <= 9 ? in.attachment : 1;
  const int row = (attachment - 1) / 3;
  const int column = (attachment - 1) % 3;
  double baseline = row == 0 ? 0.0 : row == 1 ? total / 2.0 : total;
  // Aligned paragraphs place their lines within the block: the reference width, else
  // the widest line, placed by the attachment point's column.
  const double blockWidth = wrapsAtWidth(in) ? in.width : out.actualWidth;
  const double blockLeft = column == 0 ? 0.0 : column == 1 ? -blockWidth / 2.0 : -blockWidth;
  // A line skipped for holding blanks alone hands its advance to the next line.
  const LineInfo* skipped = nullptr;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const Line& line = lines[l];
    // The blanks a wrap leaves at the start of a line are not drawn, and what follows
    // them starts the line.
    const QvMTextFragment* opening = line.fragments.empty() ? nullptr : &fragments[line.fragments[0]];
    const std::size_t first =
        !breaker.paragraphStarts[l] && opening && opening->startsNewRun && isBlankRun(*opening, in.contents) ? 1 : 0;
    if (first == 1 && line.fragments.size() == 1 && line.wrapped) {
      skipped = &line.info;
      continue;
    }
    baseline -= (skipped ? skipped : &line.info)->advance;
    skipped = nullptr;
    const double dropped = first == 1 ? breaker.m_measures[line.fragments[0]].advance : 0.0;
    const std::size_t paragraph = breaker.paragraphOfLine[l];
    const char16_t alignment = paragraph < paragraphs.size() ? paragraphs[paragraph].alignment : 0;
    double left = column == 0 ? 0.0 : column == 1 ? -line.info.width / 2.0 : -line.info.width;
    if (alignment == u'l' || alignment == u'j')
      left = blockLeft;
    else if (alignment == u'c')
      left = blockLeft + (blockWidth - line.info.width) / 2.0;
    else if (alignment == u'r')
      left = blockLeft + blockWidth - line.info.width;
    // A justified line fills the block with what it draws, the blanks left out not counted.
    const std::vector<double> spread =
        alignment == u'j' && line.wrapped
            ? justifiedShifts(line, first, fragments, in.contents, blockWidth - (line.info.width - dropped))
            : std::vector<double>(line.fragments.size(), 0.0);
    const double alignHeight = lineAlignHeight(line.info, in.lineSpacingStyle);
    QvMTextPlacedFragment* open = nullptr;
    double lastX = 0.0;
    const Measure* lastMeasure = nullptr;
    const auto close = [&] {
      if (!open)
        return;
      if (open->hasUnderline)
        open->underline[1].x = lastX + lastMeasure->underlineEnd;
      if (open->hasOverline)
        open->overline[1].x = lastX + lastMeasure->overlineEnd;
      open = nullptr;
    };
    // Slanted runs beside upright ones move the pen by what they overhang.
    double shift = 0.0;
    double bearing = 0.0;
    for (std::size_t k = first; k < line.fragments.size(); ++k) {
      const QvMTextFragment& f = fragments[line.fragments[k]];
      const Measure& m = breaker.m_measures[line.fragments[k]];
      if (k == first && !f.isStacked) {
        shift -= isShx(f) ? (f.hasDoubleByte ? 0.0 : m.boxMin.x) : m.boxMin.x + m.leftOverhang;
        if (std::abs(f.obliqueAngle) <= kTolerance)
          bearing = std::min(0.0, m.boxMin.x);
      } else if (k > first && f.startsNewRun && !fragments[line.fragments[k - 1]].isStacked) {
        const QvMTextFragment& before = fragments[line.fragments[k - 1]];
        const Measure& previous = breaker.m_measures[line.fragments[k - 1]];
        shift -= bearing;
        bearing = 0.0;
        const double slant = std::abs(before.obliqueAngle) > kTolerance
                                 ? std::tan(before.obliqueAngle) * before.textSize
                                 : 0.0;
        if (!f.isStacked || slant >= 0.0)
          shift += previous.slantCorrection + previous.rightOverhang - m.leftOverhang;
        else
          shift += previous.slantCorrection - slant;
      }
      QvGePoint3d position(left + line.x[k] - dropped + shift + spread[k], baseline, 0.0);
      const double fragmentHeight = f.isStacked ? m.stackHeight : f.textSize;
      if (f.alignment == 1 || f.alignment == 2)
        position.y += (alignHeight - fragmentHeight) / (f.alignment == 1 ? 2.0 : 1.0);
      if (f.isStacked) {
        close();
        appendStackParts(f, m, position, out.fragments);
        continue;
      }
      const bool opens = !open || f.startsNewRun || f.tabMark || (k > first && spread[k] != spread[k - 1]) ||
                         std::abs(position.y - open->position.y) > kTolerance;
      if (opens) {
        close();
        out.fragments.push_back(openRun(f, position));
        open = &out.fragments.back();
        startDecorations(*open, f, m, position.y + underlineOffset(f), position.y + overlineOffset(f));
      }
      if (!f.tabMark)
        open->text += f.characters(in.contents);
      lastX = position.x;
      lastMeasure = &m;
    }
    close();
  }
  for (QvMTextPlacedFragment& run : out.fragments)
    if (run.isField && !run.text.isEmpty())
      placeFieldBox(context, run);
  return out;
}

std::vector<std::array<QvGePoint3d, 4>> fieldBoxesOfLine(const QvGiContextForDbDatabase& context,
                                                         const QvGiTextStyle& style, const QvString& fieldText)
{
  std::vector<QvMTextFragment> fragments;
  std::vector<QvMTextFragment> stack(1);
  std::vector<QvMTextParagraph> paragraphs;
  static_cast<QvGiTextStyle&>(stack[0]) = style;
  stack[0].putUpsideDown(false);
  stack[0].putBackward(false);
  const QvDbDatabase* database = context.database();
  QvMTextIterator parser(fieldText, true, database ? database->currentDWGCODEPAGE() : kDefaultNarrowCodePage);
  parser.database = context.database();
  parser.fieldsEnabled = true;
  parser.parseFragments(fragments, stack, paragraphs, true);
  std::vector<std::array<QvGePoint3d, 4>> boxes;
  double pen = 0.0;
  for (const QvMTextFragment& f : fragments) {
    const QvString characters = f.characters(fieldText);
    const double advance = measureFragment(context, f, characters).advance;
    if (f.isField && !characters.isEmpty())
      boxes.push_back(fieldBoxCorners(context, f, pen + fieldInkSpan(context, f, characters).first, pen + advance));
    pen += advance;
  }
  return boxes;
}
