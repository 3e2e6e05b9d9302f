#pragma once
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "runtime/QvRxClass.h"

#include <cstdint>
#include <vector>

class QvGiCommonDraw;
class QvGiConveyorGeometry;
class QvStreamBuf;

// Bits of QvCharacterDrawParams::flags.
enum QvCharacterDrawFlag : std::uint8_t
{
  kCharVertical = 0x02,
  kCharUnderline = 0x04,
  kCharOverline = 0x08,
  // Pen-up moves count for the extents and no outline is kept.
  kCharExtentsOnly = 0x40,
};

// One glyph of text that a face placed: its index in the face, where it sits from the pen
// and how far the pen then moves (font units), and the first character it comes from.
struct QvPlacedGlyph
{
  std::uint16_t index = 0;
  std::int32_t cluster = 0;
  QvGePoint2d offset;
  QvGePoint2d advance;
};

// What the drawer asks of one character: its flags and the style's spacing factor. With a
// placed glyph the code is that glyph's index and the pen moves by its advance.
struct QvCharacterDrawParams
{
  std::uint8_t flags = 0;
  double tracking = 1.0;
  const QvPlacedGlyph* placed = nullptr;
};

// Contours one after another: contour i has contourSizes[i] points and starts after the
// points of the contours before it.
class QvPolyPolygon3d
{
public:
  virtual ~QvPolyPolygon3d() = default;

  void clear()
  {
    points.clear();
    contourSizes.clear();
  }

  std::vector<QvGePoint3d> points;
  std::vector<int> contourSizes;
};

// A font that text is drawn with: shape, big or TrueType. Glyphs are drawn in font units
// with the character's origin at (0, 0); drawers divide by above() to reach a text
// height of 1. advance receives the pen movement to the next character's origin.
class QvFont : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvFont);

  // Reads the font from the stream; a result code (0 when read).
  virtual int initialize(QvStreamBuf* stream) = 0;
  // eCharacterNotFound when neither the character nor a stand-in can be drawn.
  virtual int drawCharacter(std::uint16_t code, QvGePoint2d& advance, QvGiConveyorGeometry& geometry,
                            const QvCharacterDrawParams& params) = 0;
  // The same through a draw's geometry; a draw for extents may get only what they need.
  virtual int drawCharacterToDraw(std::uint16_t code, QvGePoint2d& advance, QvGiCommonDraw& draw,
                                  const QvCharacterDrawParams& params) = 0;
  virtual double above() const = 0;
  virtual double below() const = 0;
  // Every character code the font defines, ascending, appended; their count.
  virtual int availableChars(std::vector<std::uint16_t>& codes) const = 0;
  virtual bool hasCharacter(std::uint16_t code) const = 0;
  virtual double height() const { return above() + below(); }
  virtual double internalLeading() const { return 0.0; }
  virtual double underlinePosition(double textSize) const { return -0.2 * textSize; }
  virtual double overlinePosition(double textSize) const { return 1.2 * textSize; }
  virtual bool isShxFont() const { return true; }
  virtual double averageWidth() const { return 0.0; }
  // The widest advance of any character; 0 when the font does not say.
  virtual double widestAdvance() const { return 0.0; }
  // The advance as drawCharacter gives it and the end points of the character's overline
  // and underline; a null pointer skips that line.
  virtual void scoreLines(std::uint16_t code, QvGePoint2d& advance, QvGePoint3d* overline, QvGePoint3d* underline,
                          const QvCharacterDrawParams& params)
  {
  }
  // Copies bytes of the font's table (its tag's first character in the low byte; 0 for
  // the whole font file) from the offset into the buffer, at most size of them; with no
  // buffer or a size of 0 answers the bytes there are. -1 for a font without such data.
  virtual int fontData(std::uint32_t table, std::uint32_t offset, void* buffer, std::uint32_t size) const
  {
    return -1;
  }
  virtual bool supportsVerticalMode() const { return false; }
  // The box of what drawCharacter draws for the character, with its advance, from a box
  // the font keeps: false when it keeps none, and the character is drawn to measure it. An
  // empty box (low above high) for a character that draws nothing.
  virtual bool characterBox(std::uint16_t code, QvGePoint2d& advance, const QvCharacterDrawParams& params,
                            QvGePoint2d& low, QvGePoint2d& high)
  {
    return false;
  }

  // The QvFontFlag bits the font was read with.
  int flags() const { return m_flags; }
  void setFlags(int flags) { m_flags = flags; }

private:
  int m_flags = 0;
};
