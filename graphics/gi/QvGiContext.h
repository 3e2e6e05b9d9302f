#pragma once
#include "database/ids/QvDbObjectId.h"
#include "runtime/EntityColor.h"
#include "runtime/QvRxClass.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class QvDbDatabase;
class QvError;
class QvGiCommonDraw;
class QvGePoint2d;
class QvGePoint3d;
class QvGeVector3d;
class QvGiConveyorGeometry;
class QvGiDrawable;
class QvGiTextStyle;

// What a plot style gives a drawing; the defaults are the answer without a plot-style
// table: the object's own colour (white), linetype, fill, line ends and joins and
// lineweight, screened 100 %.
struct QvPlotStyleData
{
  // The flags by position: grey output asked for; set by a view when the colour it gives
  // is not white.
  enum Flag : std::size_t
  {
    kGrayscale = 0,
    kNotWhite = 1,
  };
  // The settings by position.
  enum Setting : std::size_t
  {
    kScreening = 0,
    kLinetype = 3,
    kFillStyle = 4,
    kLineEnd = 5,
    kLineJoin = 6,
  };
  static constexpr std::int16_t kOwnLinetype = 31;
  static constexpr std::int16_t kFillSolid = 64;
  static constexpr std::int16_t kOwnFill = 73;

  // Colour method by colour with all 24 colour bits set.
  std::uint32_t color = std::uint32_t(kColorByColor) << 24 | 0xFFFFFFu;
  bool flags[3] = {false, false, false};
  std::int16_t settings[7] = {100, -1, -1, kOwnLinetype, kOwnFill, 4, 5};
  std::uint32_t words[2] = {0, 0};
  // Millimetres; negative for the object's own.
  double lineweight = -1.0;
};

// The grey of a colour, each channel weighted by how bright it looks.
constexpr std::uint8_t greyLevel(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
  return std::uint8_t((30u * red + 59u * green + 11u * blue) / 100u);
}

// The drawing context that a vectorizer draws for: the database drawn and the
// questions the drawing asks of its surroundings.
class QvGiContext : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiContext);

  // The database drawn; null when none.
  virtual QvDbDatabase* database() const { return nullptr; }
  // True when the drawing under way should stop.
  virtual bool isAborted() const { return false; }
  // True while the output is made for plotting.
  virtual bool isPlotGeneration() const { return false; }

  // Draws the text glyph by glyph into the target as polylines, polygons and shells;
  // a length of -1 runs to the terminating zero. This context has no glyph outlines
  // and draws nothing.
  virtual void textToGeometry(QvGiConveyorGeometry& target, const QvGePoint3d& position, const QvGeVector3d& u,
                              const QvGeVector3d& v, const char16_t* characters, std::int32_t length, bool raw,
                              const QvGiTextStyle& style, const QvGeVector3d* extrusion)
  {
  }
  // Asked of a glyph, or of a run of glyphs one after another, with its box: low and high
  // corners in the plane of the text where u and v span a unit, empty (low above high)
  // when nothing draws. For a glyph, whether it is drawn; for a run, whether each of its
  // glyphs is asked in turn, else the run is passed over.
  using GlyphWanted = std::function<bool(const QvGePoint2d& low, const QvGePoint2d& high, bool run)>;
  // Walks the text's glyphs as textToGeometry places them, each one's box taken from the
  // box its font keeps rather than from its outline, and draws into the target only the
  // glyphs wanted; runs may be offered first. False, with nothing walked, when this
  // context has no fonts, as here.
  virtual bool wantedGlyphsToGeometry(QvGiConveyorGeometry& target, const QvGePoint3d& position,
                                      const QvGeVector3d& u, const QvGeVector3d& v, const char16_t* characters,
                                      std::int32_t length, bool raw, const QvGiTextStyle& style,
                                      const QvGeVector3d* extrusion, const GlyphWanted& wanted)
  {
    return false;
  }
  // Draws the shape as a one-character raw text of the style's shape font, never
  // backward or upside down; nothing when the style's shape file was sought and not found.
  virtual void shapeToGeometry(QvGiConveyorGeometry& target, const QvGePoint3d& position, const QvGeVector3d& u,
                               const QvGeVector3d& v, std::int32_t shapeNumber, const QvGiTextStyle& style,
                               const QvGeVector3d* extrusion);
  // Draws the text raw through the draw's geometry at the position, along +X in the plane
  // of +Z, the height given. This context has no fonts and draws nothing.
  virtual void drawSimpleText(QvGiCommonDraw& draw, const QvGePoint3d& position, double height, double width,
                              double obliqueAngle, const char16_t* text) const
  {
  }
  // The box of the text's glyphs in the style, in the plane of the text (the style's
  // size and width factor applied, the origin at the start of the baseline); false when
  // this context has no fonts to measure with, as here.
  virtual bool textExtents(const QvGiTextStyle& style, const char16_t* characters, std::int32_t length, bool raw,
                           QvGePoint3d& minimum, QvGePoint3d& maximum) const
  {
    return false;
  }
  // The same for one shape of the style's shape font; false without fonts, as here.
  virtual bool shapeExtents(const QvGiTextStyle& style, std::int32_t shapeNumber, QvGePoint3d& minimum,
                            QvGePoint3d& maximum) const
  {
    return false;
  }
  // Whether text drawn with a typeface is filled.
  virtual bool fillTextSetting() const { return false; }
  // The object of the id as a drawable, with a reference; null when it cannot be had.
  virtual QvSmartPtr<QvGiDrawable> openDrawable(const QvDbObjectId& id) const;
  // The drawing's own linetype scale, by which every linetype scale is multiplied.
  virtual double globalLinetypeScale() const { return 1.0; }
  // What lineweight -3 (the default) stands for.
  virtual std::int32_t defaultLineweight() const { return 0; }
  // The kind of plot styles the drawing is drawn with: 0 none, 1 by colour, 2 named. This
  // context has no plot-style table: 0, and the queries leave the record as it was.
  virtual std::int32_t plotStyleKind() const { return 0; }
  // The record of the named style whose entry in the plot-style-name dictionary has the id.
  virtual void plotStyleByName(const QvDbObjectId& nameId, QvPlotStyleData& data) const {}
  // The record of the colour-dependent style of the colour index.
  virtual void plotStyleByColorIndex(std::int32_t colorIndex, QvPlotStyleData& data) const {}
  // The number of isolines curved surfaces are drawn with.
  virtual std::int32_t isolineCount() const { return kDefaultIsolineCount; }
  static constexpr std::int32_t kDefaultIsolineCount = 4;
  // The style of text drawn without one of its own.
  virtual void fillDefaultTextStyle(QvGiTextStyle& style) const;
  // A drawable (by its id, null for one outside a database) failed while it drew and
  // is left out of the frame. This context hands the error's text to the running
  // toolkit's system services as a warning.
  virtual void reportDrawingFailure(const QvDbObjectId& drawableId, const QvError& error) const;
};
