#pragma once
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

class QvDbDatabase;
class QvError;
class QvGiCommonDraw;
class QvGePoint3d;
class QvGeVector3d;
class QvGiConveyorGeometry;
class QvGiDrawable;
class QvGiTextStyle;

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
  // Whether text drawn with a typeface is filled.
  virtual bool fillTextSetting() const { return false; }
  // The object of the id as a drawable, with a reference; null when it cannot be had.
  virtual QvSmartPtr<QvGiDrawable> openDrawable(const QvDbObjectId& id) const;
  // The drawing's own linetype scale, by which every linetype scale is multiplied.
  virtual double globalLinetypeScale() const { return 1.0; }
  // What lineweight -3 (the default) stands for.
  virtual std::int32_t defaultLineweight() const { return 0; }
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
