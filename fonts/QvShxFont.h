#pragma once
#include "fonts/QvFont.h"
#include "runtime/QvMutex.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

// An SHX shape font: a text font, a shape file or a unifont. The whole file stays in
// memory with an index of its shapes; a shape's byte code is run into polylines, arcs
// and circles when its character is first drawn and kept per character in four
// variants (vertical or not, extents only or not).
class QvShxFont : public QvFont
{
  QV_DECLARE_MEMBERS(QvShxFont);

  // Reads the file: eFileInternalError when its header is not an SHX header; QvError
  // eInvalidIndex when the index runs past the file.
  int initialize(QvStreamBuf* stream) override;
  // A missing character draws the question mark; eCharacterNotFound when that is
  // missing too. QvError eInvalidIndex when the shape runs past the file.
  int drawCharacter(std::uint16_t code, QvGePoint2d& advance, QvGiConveyorGeometry& geometry,
                    const QvCharacterDrawParams& params) override;
  int drawCharacterToDraw(std::uint16_t code, QvGePoint2d& advance, QvGiCommonDraw& draw,
                          const QvCharacterDrawParams& params) override;
  double above() const override { return m_above; }
  double below() const override { return m_below; }
  int availableChars(std::vector<std::uint16_t>& codes) const override;
  bool hasCharacter(std::uint16_t code) const override;
  void scoreLines(std::uint16_t code, QvGePoint2d& advance, QvGePoint3d* overline, QvGePoint3d* underline,
                  const QvCharacterDrawParams& params) override;
  bool supportsVerticalMode() const override { return (m_modes & 0x02) != 0; }

  // The name stored with the shape; empty when the code has none.
  QvString shapeName(std::uint16_t code) const;
  // The smallest code whose shape carries the name; 0 when none does.
  std::uint16_t shapeNumber(const QvString& name) const;

  // The font a big font falls back on for subshapes it lacks; null for other fonts.
  QvShxFont* mainFont() const { return m_mainFont.get(); }
  void setMainFont(QvShxFont* font) { m_mainFont = font; }

protected:
  // One cached drawing of a character.
  struct Arc
  {
    QvGePoint2d start, middle, end; // counter-clockwise
  };
  struct Circle
  {
    QvGePoint2d centre;
    double radius;
  };
  struct GlyphVariant
  {
    bool valid = false;
    QvGePoint2d advance;
    QvGePoint2d minimum, maximum;
    QvPolyPolygon3d outline;
    std::vector<Arc> arcs;
    std::vector<Circle> circles;
  };
  struct ShapeRecord
  {
    std::uint32_t offset = 0;
    std::array<GlyphVariant, 4> variants;
  };
  class ShapeRun;

  // Reads the index of the file data from the position behind the header.
  virtual void readIndex(std::uint32_t position);
  // Reads the operands of a subshape command and runs it; a result code.
  virtual int runSubshape(ShapeRun& run);
  // The operand bytes of a subshape command, skipped when a vertical-only command is not run.
  virtual void skipSubshapeOperands(ShapeRun& run);

  // Runs the shape of the code in this font as a subshape (a shape of its own at depth
  // 0); eKeyNotFound when the font lacks it or the nesting is too deep.
  int runNestedShape(std::uint16_t code, ShapeRun& run, bool skipVertical);
  // Runs the shape in the font with a fresh state at the run's position and at ratio
  // times its scale, into the run's glyph without its extents; the run's position
  // follows the pen.
  static int runInOtherFont(QvShxFont& font, std::uint16_t code, ShapeRun& run, double ratio);
  // Reads above, below and modes from the font information at the offset.
  void readFontInformation(std::uint32_t offset, bool bigFont);
  // The variant for the flags, computed when needed; null without a glyph.
  GlyphVariant* glyphVariant(std::uint16_t code, const QvCharacterDrawParams& params, bool extentsOnlyCaller);
  int runShape(std::uint16_t code, ShapeRun& run);
  int runCommand(std::uint8_t command, ShapeRun& run);
  // Reads a command and exactly the operands it would read, without running it.
  void skipCommand(ShapeRun& run);
  static void octantArc(ShapeRun& run, std::uint8_t startOffset, std::uint8_t endOffset, int radius, std::int8_t arcCode);
  static void bulgeArc(ShapeRun& run, std::int8_t dx, std::int8_t dy, std::int8_t bulge);
  template <class Sink>
  int drawGlyph(std::uint16_t code, QvGePoint2d& advance, const QvCharacterDrawParams& params, bool extentsOnlyCaller,
                Sink&& sink);
  // The underline or overline of a variant at height y.
  static void scoreLine(const GlyphVariant& variant, double y, QvGePoint3d line[2]);

  mutable QvMutex m_lock;
  QvSmartPtr<QvShxFont> m_mainFont;
  std::vector<std::uint8_t> m_data;
  std::map<std::uint16_t, ShapeRecord> m_index;
  double m_above = 1.0;
  double m_below = 0.0;
  std::uint8_t m_modes = 0;
};

// Reads the header at the stream's start; the QvFontFlag bits it names, 0 when the
// stream holds no SHX font. The stream is left behind the header.
int detectShxKind(QvStreamBuf* stream);
// A shape font or a big font, as the header says, read from the stream; null when the
// header is not an SHX header. QvError as initialize throws it.
QvSmartPtr<QvShxFont> loadShxFont(QvStreamBuf* stream);
