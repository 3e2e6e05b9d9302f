#pragma once
#include "database/drawing/QvDbDatabaseReactor.h"
#include "graphics/gi/QvGiContext.h"
#include "runtime/QvMutex.h"

#include <cstdint>
#include <memory>
#include <vector>

class QvGiCommonDraw;

// The drawing context over a database: the vectorizer's questions answered from the
// bound database and its host services. It holds the database without a reference, as
// a reactor that lets go when the database is destroyed. It never asks to abort.
// Text and shapes draw glyph by glyph in the fonts of their style, loaded for the bound
// database.
class QvGiContextForDbDatabase : public QvGiContext
{
  QV_DECLARE_MEMBERS(QvGiContextForDbDatabase);

  // Flag bits.
  enum : std::uint32_t
  {
    kForPlotting = 0x10,
    kGraphicsCache = 0x20,
  };

  QvGiContextForDbDatabase();
  ~QvGiContextForDbDatabase() override;
  QvGiContextForDbDatabase(const QvGiContextForDbDatabase&) = delete;
  QvGiContextForDbDatabase& operator=(const QvGiContextForDbDatabase&) = delete;

  // Leaves the database held before; null only detaches.
  void bindDatabase(QvDbDatabase* database);
  // Null when unbound or after the database was destroyed.
  QvDbDatabase* database() const override { return m_holder.database(); }
  // Opens the object of the id for read; null for a null id or one that cannot be had,
  // QvError_NotThatKindOfClass for an object that is not drawable.
  QvSmartPtr<QvGiDrawable> openDrawable(const QvDbObjectId& id) const override;

  // Settings: the host's LWDEFAULT and TEXTFILL, the database's LTSCALE and ISOLINES;
  // the base answers (0, true, 1.0, 4) without a database.
  std::int32_t defaultLineweight() const override;
  bool fillTextSetting() const override;
  // Each glyph scaled from font units by the font's height above the baseline, the
  // characters walked by the text iterator, double-byte codes drawn in the big font. The
  // curves of shape-font glyphs carry the extrusion given, unscaled.
  void textToGeometry(QvGiConveyorGeometry& target, const QvGePoint3d& position, const QvGeVector3d& u,
                      const QvGeVector3d& v, const char16_t* characters, std::int32_t length, bool raw,
                      const QvGiTextStyle& style, const QvGeVector3d* extrusion) override;
  // The same, each glyph's box from the box its font keeps, else from its drawing. The
  // glyphs of the last few texts of kLongText characters or more walked so, or measured,
  // are kept in runs, which later walks of the same text and style offer before their
  // glyphs.
  bool wantedGlyphsToGeometry(QvGiConveyorGeometry& target, const QvGePoint3d& position, const QvGeVector3d& u,
                              const QvGeVector3d& v, const char16_t* characters, std::int32_t length, bool raw,
                              const QvGiTextStyle& style, const QvGeVector3d* extrusion,
                              const GlyphWanted& wanted) override;
  // Draws the text glyph by glyph through the draw's geometry, in the plane of its model
  // transform from the origin: the style's size, width factor, oblique angle (only below
  // 85 degrees either way) and mirroring applied, without linetype, a thickness counted in
  // model units. Flag 0x4 takes the text raw, 0x8 counts the moves of a shape font's pen
  // for extents. The end of the last advance comes back in world coordinates.
  QvGePoint3d drawTextThroughDraw(QvGiCommonDraw& draw, const char16_t* characters, std::int32_t length,
                                  const QvGiTextStyle& style, std::uint32_t flags) const;
  // In the built-in font at the height; the width and the oblique angle are not used.
  void drawSimpleText(QvGiCommonDraw& draw, const QvGePoint3d& position, double height, double width,
                      double obliqueAngle, const char16_t* text) const override;
  // The box of the text's glyphs in the plane of the text (text height and width factor
  // applied, the origin at the start of the baseline) and the end of its last advance;
  // both corners at the origin when nothing draws. With pen moves, the moves of a shape
  // font's pen count as well.
  void measureTextExtents(const QvGiTextStyle& style, const char16_t* characters, std::int32_t length, bool raw,
                          bool withPenMoves, QvGePoint3d& minimum, QvGePoint3d& maximum,
                          QvGePoint3d* endPosition) const;
  // The box of measureTextExtents without pen moves.
  bool textExtents(const QvGiTextStyle& style, const char16_t* characters, std::int32_t length, bool raw,
                   QvGePoint3d& minimum, QvGePoint3d& maximum) const override;
  // The same for one shape of the style's shape font.
  void measureShapeExtents(const QvGiTextStyle& style, std::int32_t shapeNumber, QvGePoint3d& minimum,
                           QvGePoint3d& maximum) const;
  bool shapeExtents(const QvGiTextStyle& style, std::int32_t shapeNumber, QvGePoint3d& minimum,
                    QvGePoint3d& maximum) const override;
  // Warns the database's host, naming the drawable.
  void reportDrawingFailure(const QvDbObjectId& drawableId, const QvError& error) const override;
  double linetypeScale() const;
  // The same LTSCALE, which the graphics interface multiplies every linetype scale by.
  double globalLinetypeScale() const override { return linetypeScale(); }
  std::int32_t isolineCount() const override;
  bool isPlotGeneration() const override { return (m_flags & kForPlotting) != 0; }
  // The circle zoom percent of the viewport object; 100 for a null id or an object that
  // cannot be opened, eNotThatKindOfClass for an object that is not a viewport.
  std::uint16_t circleZoomPercent(const QvDbObjectId& viewportId) const;
  // No plot-style table is attached to a drawing context: kind 0, default data.
  std::int32_t plotStyleKind() const override { return 0; }
  void plotStyleByColorIndex(std::int32_t colorIndex, QvPlotStyleData& data) const override
  {
    data = QvPlotStyleData();
  }
  void plotStyleByName(const QvDbObjectId& nameId, QvPlotStyleData& data) const override { data = QvPlotStyleData(); }

  // Whether the drawing keeps a graphics cache.
  void enableGraphicsCache(bool enable);
  bool graphicsCacheEnabled() const { return (m_flags & kGraphicsCache) != 0; }
  // The colour behind the drawing (0x00BBGGRR), the device's background: stored as
  // given, 0 until set.
  QvGiContextForDbDatabase& setCanvasColor(std::uint32_t color)
  {
    m_canvasColor = color;
    return *this;
  }
  std::uint32_t canvasColor() const { return m_canvasColor; }
  // The same colour, named for the palette the device takes with it.
  void setPaletteBackground(std::uint32_t color) { m_canvasColor = color; }
  std::uint32_t paletteBackground() const { return m_canvasColor; }

  static constexpr std::size_t kLongText = 65536;
  static constexpr std::size_t kGlyphsInARun = 256;

private:
  struct GlyphRuns;

  // The runs kept of the text in the style, made and kept when there are none.
  std::shared_ptr<const GlyphRuns> glyphRunsOf(const QvGiTextStyle& loaded, const char16_t* characters,
                                               std::size_t length, bool raw) const;
  // textToGeometry, with wanted only the glyphs it wants.
  void drawGlyphs(QvGiConveyorGeometry& target, const QvGePoint3d& position, const QvGeVector3d& u,
                  const QvGeVector3d& v, const char16_t* characters, std::int32_t length, bool raw,
                  const QvGiTextStyle& style, const QvGeVector3d* extrusion, const GlyphWanted* wanted);

  // Holds the bound database as one of its reactors, without a reference.
  class DatabaseHolder : public QvDbDatabaseReactor
  {
  public:
    DatabaseHolder() = default;
    ~DatabaseHolder() override { setDatabase(nullptr); }
    DatabaseHolder(const DatabaseHolder&) = delete;
    DatabaseHolder& operator=(const DatabaseHolder&) = delete;

    int retain() const override { return 1; }
    int releaseRef() const override { return 1; }
    QvDbDatabase* database() const { return m_database; }
    void setDatabase(QvDbDatabase* database);
    void goodbye(const QvDbDatabase* database) override { setDatabase(nullptr); }

  private:
    QvDbDatabase* m_database = nullptr;
  };

  DatabaseHolder m_holder;
  // The glyph runs of the last long texts walked with a wish, the latest first.
  mutable QvMutex m_glyphRunsLock;
  mutable std::vector<std::shared_ptr<const GlyphRuns>> m_glyphRuns;
  std::uint32_t m_flags = 0;
  std::uint32_t m_canvasColor = 0;
};

// A context over the database for measuring text: the drawing's context when it is one
// over that database, else one of its own for as long as it lives.
class QvGiMeasuringContext
{
public:
  QvGiMeasuringContext(QvDbDatabase* database, const QvGiContext* drawing)
  {
    m_context = dynamic_cast<const QvGiContextForDbDatabase*>(drawing);
    if (!m_context || m_context->database() != database) {
      m_own.bindDatabase(database);
      m_context = &m_own;
    }
  }
  ~QvGiMeasuringContext() { m_own.bindDatabase(nullptr); }
  QvGiMeasuringContext(const QvGiMeasuringContext&) = delete;
  QvGiMeasuringContext& operator=(const QvGiMeasuringContext&) = delete;
  const QvGiContextForDbDatabase& operator*() const { return *m_context; }

private:
  QvStaticRxObject<QvGiContextForDbDatabase> m_own;
  const QvGiContextForDbDatabase* m_context = nullptr;
};
