#pragma once
#include "database/text/QvMTextIterator.h"
#include "geometry/QvGePoint3d.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "runtime/EntityColor.h"
#include "runtime/QvString.h"

#include <array>
#include <vector>

class QvGiContextForDbDatabase;

// What the layout of an MText reads: its contents, the style and colour its text starts
// with, the reference width, the text height, the line spacing and the attachment point.
struct QvMTextLayoutInput
{
  QvString contents;
  QvGiTextStyle style;
  EntityColor color;
  double width = 0.0;
  double textHeight = 0.0;
  double lineSpacingFactor = 1.0;
  // 1 "at least": lines grow with their tallest text; 2 exactly the factor's spacing.
  int lineSpacingStyle = 1;
  // 1 to 9: rows top, middle, bottom; columns left, center, right. Others place as 1.
  int attachment = 1;
  int codePage = 30;
  // The contents come from a field: its "%<...>%" parts are fields, shown on boxes.
  bool fieldsEnabled = false;
  // No format code is read: the text breaks at its spaces and carriage returns only.
  bool wordsOnly = false;
};

// One run of text of one line, placed on its baseline in the MText's own frame (the
// insertion point at the origin, x along the text), with the underline and overline it
// carries as segments rather than as style flags. The upper part of a stack carries its
// fraction bar or slash as its underline.
struct QvMTextPlacedFragment
{
  QvGiTextStyle style;
  QvString text;
  QvGePoint3d position;
  EntityColor color;
  bool hasUnderline = false;
  bool hasOverline = false;
  QvGePoint3d underline[2];
  QvGePoint3d overline[2];
  // Field text shows on a box behind it: the box's corners, lower left first.
  bool isField = false;
  QvGePoint3d fieldBox[4];
  // The run's box width and height and its pen's end x, measured as it stands; filled
  // for the last run of each column of text that runs down.
  bool measured = false;
  double measuredWidth = 0.0;
  double measuredHeight = 0.0;
  double measuredAdvance = 0.0;
};

struct QvMTextLayout
{
  std::vector<QvMTextPlacedFragment> fragments;
  double actualWidth = 0.0;
  double actualHeight = 0.0;
  int lineCount = 0;
};

// Breaks the contents into lines at the reference width (off when it is not above a
// tenth of the text height), moves tabs to their stops and lines to their indents,
// spaces the lines and places the block by its attachment point, measuring every piece
// through the context. Text whose style is vertical runs down in columns instead, when
// its font can run down: the reference width bounds a column's length and the columns
// follow one another to the right.
QvMTextLayout layoutMText(const QvGiContextForDbDatabase& context, const QvMTextLayoutInput& input);

// The stop a tab at x goes to: the first tab stop beyond x, else the next multiple of the
// default tab size.
double nextTabStop(const QvMTextParagraph& paragraph, double x);

// The contents without tabs and paragraph indents, for files that know neither: each
// indent and tab becomes the spaces nearest its width, and where a line reaches the
// reference width a break is put in, so that the text keeps its lines.
QvString flattenMTextParagraphs(const QvGiContextForDbDatabase& context, const QvMTextLayoutInput& input);

// The boxes behind the field text of one line of text in the style, its pen starting at
// the origin: the text with its field markers ("%<...>%") cut into words, each word of a
// field boxed from its ink's left to its pen's end, as high as the font reaches.
std::vector<std::array<QvGePoint3d, 4>> fieldBoxesOfLine(const QvGiContextForDbDatabase& context,
                                                         const QvGiTextStyle& style, const QvString& fieldText);
