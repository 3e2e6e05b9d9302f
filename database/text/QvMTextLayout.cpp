#include "database/text/QvMTextLayout.h"

#include "database/graphics/QvGiContextForDbDatabase.h"

#include <algorithm>
#include <cmath>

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
  double stackWidth = 0.0;
  double stackHeight = 0.0;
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
};

bool isShx(const QvGiTextStyle& style)
{
  return style.font ? style.font->isShxFont() : (style.flags & kTextStyleShxFont) != 0;
}

bool hasContent(const QvMTextFragment& fragment)
{
  return fragment.isStacked ? fragment.stackUpperLength > 0 || fragment.stackLowerLength > 0
                            : fragment.runLength > 0;
}

void measureBox(const QvGiContextForDbDatabase& context, const QvGiTextStyle& style, const QvString& text,
                QvGePoint3d& minimum, QvGePoint3d& maximum, QvGePoint3d* end)
{
  context.measureTextExtents(style, text.text(), text.length(), true, true, minimum, maximum, end);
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
  measureBox(context, style, characters, m.boxMin, m.boxMax, &end);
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
  int kept = characters.length();
  while (kept > 0 && characters[kept - 1] == u' ')
    --kept;
  if (kept == 0) {
    m.trailingBlankWidth = m.inkWidth;
  } else if (kept < characters.length()) {
    QvGePoint3d minimum, maximum;
    measureBox(context, style, characters.substring(0, kept), minimum, maximum, nullptr);
    m.trailingBlankWidth = m.inkWidth - (maximum.x - minimum.x);
  }
  m.overhang = m.advance - (fragment.hasDoubleByte ? m.boxMax.x : m.inkWidth);
  if (std::abs(fragment.obliqueAngle) > kTolerance) {
    const double slant = std::tan(fragment.obliqueAngle) * fragment.textSize;
    if (!shx)
      (slant >= 0.0 ? m.rightOverhang : m.leftOverhang) = slant;
    else {
      // The ink alone, without the pen's moves.
      QvGePoint3d inkMin, inkMax;
      context.measureTextExtents(style, characters.text(), characters.length(), true, false, inkMin, inkMax,
                                 nullptr);
      if (slant >= 0.0) {
        m.rightOverhang = std::max(0.0, inkMax.x - m.advance);
      } else {
        m.slantCorrection = slant - inkMin.x;
        m.leftOverhang = slant;
      }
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
// diagonal fraction ('#') puts them side by side.
Measure measureStack(const QvGiContextForDbDatabase& context, const QvMTextFragment& fragment)
{
  const Measure upper = measureFragment(context, fragment, fragment.stackUpper());
  Measure m = measureFragment(context, fragment, fragment.stackLower());
  m.trailingBlankWidth = m.overhang = 0.0;
  m.leftOverhang = m.rightOverhang = m.slantCorrection = 0.0;
  m.underlineStart = m.underlineEnd = m.overlineStart = m.overlineEnd = 0.0;
  m.upperWidth = upper.inkWidth;
  m.upperHeight = upper.boxMax.y - upper.boxMin.y;
  m.upperMinX = upper.boxMin.x;
  m.upperMaxX = upper.boxMax.x;
  m.lowerWidth = m.inkWidth;
  m.lowerHeight = m.boxMax.y - m.boxMin.y;
  m.lowerMinX = m.boxMin.x;
  m.stackHeight = m.upperHeight + m.lowerHeight;
  if (fragment.stackKind == u'#') {
    m.stackWidth = m.inkWidth = m.lowerWidth + upper.advance;
    m.advance += upper.advance;
  } else {
    m.stackWidth = m.inkWidth = std::max(m.upperWidth, m.lowerWidth);
    m.advance = std::max(upper.advance, m.advance);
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
      : m_context(context), m_in(in), m_fragments(fragments), m_paragraphs(paragraphs),
        m_wrap(in.width * 10.0 > in.textHeight && in.width > 0.0)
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
    lines.push_back(m_line);
    paragraphOfLine.push_back(m_paragraph);
    paragraphStarts.push_back(m_paragraphStart);
    m_lastWrapped = wrapped;
  }

  void place(std::size_t i)
  {
    QvMTextFragment& f = m_fragments[i];
    if (f.paragraphBreak || (f.lineBreak && !hasContent(f))) {
      if (!m_line.fragments.empty()) {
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
    if (overflows && !m_line.fragments.empty() && (m_breakAllowed || f.startsWithDoubleByte || f.tabMark)) {
      closeLine(true);
      startLine(false);
      place(i);
      return;
    }
    m_lastWrapped = false;
    const QvString characters = f.characters(m_in.contents);
    if (!f.tabMark && !f.isStacked && !m_paragraphStart && m_line.fragments.empty() && !characters.isEmpty() &&
        characters[0] == u' ' && !lines.empty()) {
      // The blanks a wrap leaves at the start of a line take no room.
      if (m.trailingBlankWidth >= m.inkWidth)
        return;
    }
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
    if (overflows && m_line.fragments.size() == 1 && m_wrap) {
      closeLine(true);
      startLine(false);
    }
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

QvMTextLayout layoutMText(const QvGiContextForDbDatabase& context, const QvMTextLayoutInput& in)
{
  QvMTextLayout out;
  std::vector<QvMTextFragment> fragments;
  std::vector<QvMTextFragment> stack(1);
  static_cast<QvGiTextStyle&>(stack[0]) = in.style;
  stack[0].putUpsideDown(false);
  stack[0].putBackward(false);
  stack[0].textSize = in.textHeight;
  stack[0].color = in.color;
  std::vector<QvMTextParagraph> paragraphs;
  QvMTextIterator parser(in.contents, true, in.codePage);
  parser.database = context.database();
  parser.parseFragments(fragments, stack, paragraphs, false);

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
  for (const Line& line : lines) {
    baseline -= line.info.advance;
    const double left = column == 0 ? 0.0 : column == 1 ? -line.info.width / 2.0 : -line.info.width;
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
    for (std::size_t k = 0; k < line.fragments.size(); ++k) {
      const QvMTextFragment& f = fragments[line.fragments[k]];
      const Measure& m = breaker.m_measures[line.fragments[k]];
      if (k == 0 && !f.isStacked) {
        shift -= isShx(f) ? (f.hasDoubleByte ? 0.0 : m.boxMin.x) : m.boxMin.x + m.leftOverhang;
        if (std::abs(f.obliqueAngle) <= kTolerance)
          bearing = std::min(0.0, m.boxMin.x);
      } else if (k > 0 && f.startsNewRun && !fragments[line.fragments[k - 1]].isStacked) {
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
      QvGePoint3d position(left + line.x[k] + shift, baseline, 0.0);
      const double fragmentHeight = f.isStacked ? m.stackHeight : f.textSize;
      if (f.alignment == 1 || f.alignment == 2)
        position.y += (alignHeight - fragmentHeight) / (f.alignment == 1 ? 2.0 : 1.0);
      if (f.isStacked) {
        close();
        QvMTextPlacedFragment part;
        part.style = f;
        part.style.putUnderlined(false);
        part.style.putOverlined(false);
        part.color = f.color;
        QvMTextPlacedFragment upper = part;
        splitStack(f, m, position, upper, part);
        for (QvMTextPlacedFragment* piece : {&upper, &part})
          if (!piece->text.isEmpty() || piece->hasUnderline)
            out.fragments.push_back(*piece);
        continue;
      }
      const bool opens = !open || f.startsNewRun || f.tabMark ||
                         std::abs(position.y - open->position.y) > kTolerance;
      if (opens) {
        close();
        out.fragments.emplace_back();
        open = &out.fragments.back();
        open->style = f;
        open->style.putUnderlined(false);
        open->style.putOverlined(false);
        open->position = position;
        open->color = f.color;
        if ((f.flags & kTextStyleUnderlined) != 0) {
          const double y = position.y + (f.font ? f.font->underlinePosition(f.textSize) : -0.2 * f.textSize);
          open->hasUnderline = true;
          open->underline[0] = QvGePoint3d(position.x + m.underlineStart, y, 0.0);
          open->underline[1] = open->underline[0];
        }
        if ((f.flags & kTextStyleOverlined) != 0) {
          const double y = position.y + (f.font ? f.font->overlinePosition(f.textSize) : 1.2 * f.textSize);
          open->hasOverline = true;
          open->overline[0] = QvGePoint3d(position.x + m.overlineStart, y, 0.0);
          open->overline[1] = open->overline[0];
        }
      }
      if (!f.tabMark)
        open->text += f.characters(in.contents);
      lastX = position.x;
      lastMeasure = &m;
    }
    close();
  }
  return out;
}
