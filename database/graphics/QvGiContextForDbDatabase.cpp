#include "database/graphics/QvGiContextForDbDatabase.h"

#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDbObject.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/text/QvPlacedText.h"
#include "database/text/QvTextIterator.h"
#include "fonts/QvFontFlags.h"
#include "fonts/QvShxBigFont.h"
#include "fonts/QvTrueTypeFont.h"
#include "geometry/QvGeCircArc3d.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "graphics/gi/QvGiXform.h"
#include "runtime/QvError.h"
#include "views/QvDbAbstractViewportData.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

QV_DEFINE_MEMBERS(QvGiContextForDbDatabase, QvGiContext, u"QvGiContextForDbDatabase")

namespace {

// The style with its fonts loaded for the database: the style itself when they are, else
// a copy made in copy, loaded. A style made empty takes the font table's lock: most texts
// need no copy.
const QvGiTextStyle& loadedStyle(const QvGiTextStyle& style, QvDbDatabase* database,
                                 std::optional<QvGiTextStyle>& copy)
{
  if (style.fontsLoaded() && style.font)
    return style;
  copy.emplace(style);
  copy->markFontsLoaded(false);
  copy->loadFonts(database);
  return *copy;
}

// Walks the glyphs of a text: glyph(font, code, params, pen, scale, advance) draws one,
// with pen the glyph's origin at a text height of 1 and scale what takes the font's units
// there; it fills advance in font units. The end of the last advance comes back.
template <class Glyph>
QvGePoint2d walkGlyphs(const QvGiTextStyle& style, const char16_t* characters, std::int32_t length, bool raw,
                       std::uint8_t flags, Glyph glyph)
{
  QvGePoint2d pen;
  QvFont* font = style.font.get();
  if (!characters || length == 0 || !font)
    return pen;
  QvShxBigFont* bigFont = style.bigFont && (style.bigFont->flags() & kFontBigFont) != 0
                              ? static_cast<QvShxBigFont*>(style.bigFont.get())
                              : nullptr;
  // A face standing in for a missing big font draws the characters the shape font lacks.
  QvFont* standIn = style.bigFont && !style.bigFont->isShxFont() && font->isShxFont() ? style.bigFont.get() : nullptr;
  QvTextIterator iterator(characters, length, raw, style.codePage, font->flags(), bigFont);
  if (standIn)
    iterator.convertForStandIn(style.bigFontFileName());
  QvCharacterDrawParams params;
  params.tracking = style.tracking;
  // Only a font with a vertical mode runs down; others write vertical text across.
  flags |= style.isVertical() && font->supportsVerticalMode() ? kCharVertical : 0;
  if (raw) {
    flags |= (style.flags & kTextStyleUnderlined) != 0 ? kCharUnderline : 0;
    flags |= (style.flags & kTextStyleOverlined) != 0 ? kCharOverline : 0;
  }
  // A face whose scripts need it draws such text placed as a whole: in visual order, each
  // glyph by its index at the offset and with the advance its neighbours give it.
  QvPlacedText placed;
  if (!bigFont && (font->flags() & kFontTrueType) != 0 &&
      placed.place(static_cast<QvTrueTypeFont&>(*font), characters, length, raw, style.codePage)) {
    const double height = font->above() != 0.0 ? font->above() : 1.0;
    for (std::size_t i = 0; i < placed.glyphs.size(); ++i) {
      const QvPlacedGlyph& placing = placed.glyphs[i];
      params.flags = flags | placed.lineFlags[i];
      params.placed = &placing;
      QvGePoint2d advance;
      glyph(*font, char16_t(placing.index), params,
            QvGePoint2d(pen.x + placing.offset.x / height, pen.y + placing.offset.y / height), 1.0 / height, advance);
      pen = QvGePoint2d(pen.x + advance.x / height, pen.y + advance.y / height);
    }
    return pen;
  }
  for (;;) {
    const char16_t code = iterator.decodeNext();
    if (code == 0)
      break;
    params.flags = flags;
    if (!raw)
      params.flags |= (iterator.underline() ? kCharUnderline : 0) | (iterator.overline() ? kCharOverline : 0);
    QvFont& drawing = iterator.inBigFont() && bigFont                         ? *bigFont
                      : standIn && code >= 0x80 && !font->hasCharacter(code) ? *standIn
                                                                              : *font;
    const double height = drawing.above() != 0.0 ? drawing.above() : 1.0;
    QvGePoint2d advance;
    glyph(drawing, code, params, pen, 1.0 / height, advance);
    pen = QvGePoint2d(pen.x + advance.x / height, pen.y + advance.y / height);
    if (iterator.endReached())
      break;
  }
  return pen;
}

// Collects the box of what glyphs draw, each point placed by the glyph's offset and scale.
class GlyphExtents : public QvGiEmptyGeometry
{
public:
  void place(const QvGePoint2d& offset, double scale)
  {
    m_offset = offset;
    m_scale = scale;
  }
  void add(const QvGePoint3d& p)
  {
    const QvGePoint2d q(m_offset.x + p.x * m_scale, m_offset.y + p.y * m_scale);
    m_minimum = QvGePoint2d(std::min(m_minimum.x, q.x), std::min(m_minimum.y, q.y));
    m_maximum = QvGePoint2d(std::max(m_maximum.x, q.x), std::max(m_maximum.y, q.y));
  }
  void emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d*, const QvGeVector3d*,
                    std::int32_t) override
  {
    for (std::int32_t i = 0; i < count; ++i)
      add(points[i]);
  }
  void emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t, const std::int32_t*,
                 const EdgeAttributes*, const FaceAttributes*, const VertexAttributes*) override
  {
    for (std::int32_t i = 0; i < vertexCount; ++i)
      add(vertices[i]);
  }
  void emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d&, const QvGeVector3d*) override
  {
    add(QvGePoint3d(centre.x - radius, centre.y - radius, 0.0));
    add(QvGePoint3d(centre.x + radius, centre.y + radius, 0.0));
  }
  void emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& middle, const QvGePoint3d& end, std::int32_t,
                      const QvGeVector3d*) override
  {
    // Points along the arc, close enough for the box of a glyph.
    const QvGeCircArc3d arc(start, middle, end);
    constexpr int kSteps = 32;
    for (int i = 0; i <= kSteps; ++i)
      add(arc.evaluate(arc.startAngle() + arc.sweep() * i / kSteps));
  }
  bool empty() const { return m_minimum.x > m_maximum.x; }
  const QvGePoint2d& minimum() const { return m_minimum; }
  const QvGePoint2d& maximum() const { return m_maximum; }

private:
  QvGePoint2d m_offset;
  double m_scale = 1.0;
  QvGePoint2d m_minimum{1e20, 1e20};
  QvGePoint2d m_maximum{-1e20, -1e20};
};

// The box of what the font draws for the character, in font units, with its advance: the
// box the font keeps, else the glyph drawn to measure it; empty (low above high) when the
// glyph draws nothing.
void glyphBox(QvFont& font, char16_t code, const QvCharacterDrawParams& params, QvGePoint2d& advance,
              QvGePoint2d& low, QvGePoint2d& high)
{
  if (font.characterBox(code, advance, params, low, high))
    return;
  GlyphExtents extents;
  font.drawCharacter(code, advance, extents, params);
  low = extents.minimum();
  high = extents.maximum();
}

// The characters of a text of the length, -1 running to the terminating zero.
std::size_t textLength(const char16_t* characters, std::int32_t length)
{
  return !characters ? 0 : length < 0 ? std::char_traits<char16_t>::length(characters) : std::size_t(length);
}

// Passes every primitive on to the target, curves with the extrusion it carries in place
// of their own (none when it carries none): glyphs take the thickness of their text.
class GlyphExtrusion : public QvGiConveyorGeometry
{
public:
  GlyphExtrusion(QvGiConveyorGeometry& target, const QvGeVector3d* extrusion)
      : m_target(target)
      , m_extrusion(extrusion)
  {
  }
  QV_CONVEYOR_GEOMETRY_OVERRIDES

private:
  QvGiConveyorGeometry& m_target;
  const QvGeVector3d* m_extrusion;
};

void GlyphExtrusion::emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform,
                                    std::uint32_t firstSegment, std::uint32_t endSegment)
{
  m_target.emitLwPolyline(polyline, transform, firstSegment, endSegment);
}
void GlyphExtrusion::emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                  const QvGeVector3d*, std::int32_t baseMarker)
{
  m_target.emitPolyline(count, points, normal, m_extrusion, baseMarker);
}
void GlyphExtrusion::emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                 const QvGeVector3d* extrusion)
{
  m_target.emitPolygon(count, points, normal, extrusion);
}
void GlyphExtrusion::emitXline(const QvGePoint3d& first, const QvGePoint3d& second)
{
  m_target.emitXline(first, second);
}
void GlyphExtrusion::emitRay(const QvGePoint3d& base, const QvGePoint3d& through)
{
  m_target.emitRay(base, through);
}
void GlyphExtrusion::emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                              const EdgeAttributes* edges, const FaceAttributes* faces,
                              const VertexAttributes* vertexData)
{
  m_target.emitMesh(rows, columns, vertices, edges, faces, vertexData);
}
void GlyphExtrusion::emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                               const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                               const VertexAttributes* vertexData)
{
  m_target.emitShell(vertexCount, vertices, faceListSize, faceList, edges, faces, vertexData);
}
void GlyphExtrusion::emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third,
                                       const QvGeVector3d*)
{
  m_target.emitCircle3Points(first, second, third, m_extrusion);
}
void GlyphExtrusion::emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                                const QvGeVector3d*)
{
  m_target.emitCircle(centre, radius, normal, m_extrusion);
}
void GlyphExtrusion::emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc, const QvGePoint3d& end,
                                    std::int32_t arcKind, const QvGeVector3d*)
{
  m_target.emitArc3Points(start, onArc, end, arcKind, m_extrusion);
}
void GlyphExtrusion::emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                             const QvGeVector3d& startVector, double sweepAngle, std::int32_t arcKind,
                             const QvGeVector3d*)
{
  m_target.emitArc(centre, radius, normal, startVector, sweepAngle, arcKind, m_extrusion);
}
void GlyphExtrusion::emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t arcKind,
                                     const QvGeVector3d*)
{
  m_target.emitEllipticArc(arc, endPoints, arcKind, m_extrusion);
}
void GlyphExtrusion::emitNurbs(const QvGeNurbCurve3d& curve)
{
  m_target.emitNurbs(curve);
}
void GlyphExtrusion::emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                              const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style,
                              const QvGeVector3d* extrusion)
{
  m_target.emitText(position, u, v, characters, length, raw, style, extrusion);
}
void GlyphExtrusion::emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                               std::int32_t shapeNumber, const QvGiTextStyle& style, const QvGeVector3d* extrusion)
{
  m_target.emitShape(position, u, v, shapeNumber, style, extrusion);
}
void GlyphExtrusion::emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                     const QvGiRasterImage& image, const QvGePoint2d* boundary,
                                     std::int32_t boundaryCount, std::uint32_t transparency, double brightness,
                                     double contrast, double fade)
{
  m_target.emitRasterImage(origin, u, v, image, boundary, boundaryCount, transparency, brightness, contrast, fade);
}
void GlyphExtrusion::emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                  const QvGiMetafile& metafile, bool firstFlag, bool secondFlag)
{
  m_target.emitMetafile(origin, u, v, metafile, firstFlag, secondFlag);
}

} // namespace

// The glyphs of a long text as walkGlyphs yields them, with the text and style they were
// walked for, cut into runs of kGlyphsInARun: each run's pen and the box of what its
// glyphs draw. A walk passes over the runs it does not want without their glyphs.
struct QvGiContextForDbDatabase::GlyphRuns
{
  struct Glyph
  {
    std::uint16_t code;
    // The style's font (0) or big font (1).
    std::uint8_t font;
    std::uint8_t flags;
  };
  struct Run
  {
    QvGePoint2d pen;
    QvGePoint2d low{1e300, 1e300};
    QvGePoint2d high{-1e300, -1e300};
  };

  bool walkedFor(const QvGiTextStyle& loaded, const char16_t* characters, std::size_t length, bool raw) const
  {
    return raw == walkedRaw && loaded.font == fonts[0] && loaded.bigFont == fonts[1] &&
           loaded.flags == styleFlags && loaded.tracking == tracking && loaded.codePage == codePage &&
           loaded.bigFontFileName() == bigFontFileName && text.size() == length &&
           std::equal(text.begin(), text.end(), characters);
  }

  std::u16string text;
  bool walkedRaw = false;
  QvSmartPtr<QvFont> fonts[2];
  std::uint16_t styleFlags = 0;
  double tracking = 1.0;
  std::int32_t codePage = 0;
  QvString bigFontFileName;
  std::vector<Glyph> glyphs;
  std::vector<Run> runs;
  // The pen after the last glyph.
  QvGePoint2d end;
  // The face placed the glyphs, which then are not kept.
  bool placedByTheFace = false;
};

std::shared_ptr<const QvGiContextForDbDatabase::GlyphRuns>
QvGiContextForDbDatabase::glyphRunsOf(const QvGiTextStyle& loaded, const char16_t* characters, std::size_t length,
                                      bool raw) const
{
  constexpr std::size_t kTextsKept = 4;
  {
    std::lock_guard<QvMutex> guard(m_glyphRunsLock);
    for (auto kept = m_glyphRuns.begin(); kept != m_glyphRuns.end(); ++kept) {
      if ((*kept)->walkedFor(loaded, characters, length, raw)) {
        std::rotate(m_glyphRuns.begin(), kept, kept + 1);
        return m_glyphRuns.front()->placedByTheFace ? nullptr : m_glyphRuns.front();
      }
    }
  }
  auto made = std::make_shared<GlyphRuns>();
  made->text.assign(characters, length);
  made->walkedRaw = raw;
  made->fonts[0] = loaded.font;
  made->fonts[1] = loaded.bigFont;
  made->styleFlags = loaded.flags;
  made->tracking = loaded.tracking;
  made->codePage = loaded.codePage;
  made->bigFontFileName = loaded.bigFontFileName();
  made->glyphs.reserve(length);
  made->runs.reserve(length / kGlyphsInARun + 1);
  // Glyphs a face places by their indices, with their neighbours, are not kept; that they
  // are is.
  bool kept = true;
  const auto keep = [&](QvFont& font, char16_t code, const QvCharacterDrawParams& params, const QvGePoint2d& pen,
                        double scale, QvGePoint2d& advance) {
    QvGePoint2d low, high;
    glyphBox(font, code, params, advance, low, high);
    kept = kept && !params.placed && (&font == loaded.font.get() || &font == loaded.bigFont.get());
    if (!kept)
      return;
    if (made->glyphs.size() % kGlyphsInARun == 0)
      made->runs.push_back({pen});
    made->glyphs.push_back({code, std::uint8_t(&font == loaded.font.get() ? 0 : 1), params.flags});
    if (low.x <= high.x && low.y <= high.y) {
      GlyphRuns::Run& run = made->runs.back();
      run.low = QvGePoint2d(std::min(run.low.x, pen.x + low.x * scale), std::min(run.low.y, pen.y + low.y * scale));
      run.high =
          QvGePoint2d(std::max(run.high.x, pen.x + high.x * scale), std::max(run.high.y, pen.y + high.y * scale));
    }
  };
  made->end = walkGlyphs(loaded, characters, std::int32_t(length), raw, 0, keep);
  if (!kept) {
    made->placedByTheFace = true;
    made->glyphs = {};
    made->runs = {};
  }
  std::lock_guard<QvMutex> guard(m_glyphRunsLock);
  m_glyphRuns.insert(m_glyphRuns.begin(), made);
  if (m_glyphRuns.size() > kTextsKept)
    m_glyphRuns.pop_back();
  return kept ? made : nullptr;
}

void QvGiContextForDbDatabase::DatabaseHolder::setDatabase(QvDbDatabase* database)
{
  if (database == m_database)
    return;
  if (m_database)
    m_database->removeReactor(this);
  m_database = database;
  if (m_database)
    m_database->addReactor(this);
}

QvGiContextForDbDatabase::QvGiContextForDbDatabase() = default;

QvGiContextForDbDatabase::~QvGiContextForDbDatabase() = default;

void QvGiContextForDbDatabase::bindDatabase(QvDbDatabase* database)
{
  m_holder.setDatabase(database);
}

QvSmartPtr<QvGiDrawable> QvGiContextForDbDatabase::openDrawable(const QvDbObjectId& id) const
{
  if (id.isNullId())
    return nullptr;
  const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead);
  if (!object)
    return nullptr;
  return QvSmartPtr<QvGiDrawable>(object);
}

void QvGiContextForDbDatabase::reportDrawingFailure(const QvDbObjectId& drawableId, const QvError& error) const
{
  warnHostAboutObject(database(), drawableId, error.messageText());
}

std::int32_t QvGiContextForDbDatabase::defaultLineweight() const
{
  const QvDbDatabase* drawing = database();
  const QvDbHostAppServices* services = drawing ? drawing->hostServices() : nullptr;
  return services ? services->getLWDEFAULT() : 0;
}

bool QvGiContextForDbDatabase::fillTextSetting() const
{
  const QvDbDatabase* drawing = database();
  const QvDbHostAppServices* services = drawing ? drawing->hostServices() : nullptr;
  return services ? services->getTEXTFILL() : true;
}

double QvGiContextForDbDatabase::linetypeScale() const
{
  const QvDbDatabase* drawing = database();
  return drawing ? drawing->databaseImpl()->header().LTSCALE : 1.0;
}

std::int32_t QvGiContextForDbDatabase::isolineCount() const
{
  const QvDbDatabase* drawing = database();
  return drawing ? drawing->databaseImpl()->header().ISOLINES : kDefaultIsolineCount;
}

std::uint16_t QvGiContextForDbDatabase::circleZoomPercent(const QvDbObjectId& viewportId) const
{
  if (viewportId.isNullId())
    return 100;
  const QvSmartPtr<QvDbObject> viewport = viewportId.fetchObject(kForRead);
  if (!viewport)
    return 100;
  const QvSmartPtr<QvDbAbstractViewportData> data = viewHostAs<QvDbAbstractViewportData>(viewport.get());
  return data->circleZoomPercentOf(viewport.get());
}

void QvGiContextForDbDatabase::enableGraphicsCache(bool enable)
{
  m_flags = enable ? (m_flags | kGraphicsCache) : (m_flags & ~kGraphicsCache);
}

void QvGiContextForDbDatabase::textToGeometry(QvGiConveyorGeometry& target, const QvGePoint3d& position,
                                              const QvGeVector3d& u, const QvGeVector3d& v,
                                              const char16_t* characters, std::int32_t length, bool raw,
                                              const QvGiTextStyle& style, const QvGeVector3d* extrusion)
{
  drawGlyphs(target, position, u, v, characters, length, raw, style, extrusion, nullptr);
}

bool QvGiContextForDbDatabase::wantedGlyphsToGeometry(QvGiConveyorGeometry& target, const QvGePoint3d& position,
                                                      const QvGeVector3d& u, const QvGeVector3d& v,
                                                      const char16_t* characters, std::int32_t length, bool raw,
                                                      const QvGiTextStyle& style, const QvGeVector3d* extrusion,
                                                      const GlyphWanted& wanted)
{
  drawGlyphs(target, position, u, v, characters, length, raw, style, extrusion, &wanted);
  return true;
}

void QvGiContextForDbDatabase::drawGlyphs(QvGiConveyorGeometry& target, const QvGePoint3d& position,
                                          const QvGeVector3d& u, const QvGeVector3d& v, const char16_t* characters,
                                          std::int32_t length, bool raw, const QvGiTextStyle& style,
                                          const QvGeVector3d* extrusion, const GlyphWanted* wanted)
{
  std::optional<QvGiTextStyle> copy;
  const QvGiTextStyle& loaded = loadedStyle(style, database(), copy);
  QvGeMatrix4x4 base;
  base.assignAxes(position, u, v, u.cross(v));
  // Shape-font glyphs are drawn with the text's thickness.
  GlyphExtrusion extruded(target, (loaded.flags & kTextStyleShxFont) != 0 ? extrusion : nullptr);
  QvStaticRxObject<QvGiXform> glyphPlacement;
  QvGiConveyorEntryPoint entry;
  glyphPlacement.inputSide().attachSource(entry);
  glyphPlacement.outputSide().setTarget(extruded);
  const auto drawGlyph = [&](QvFont& font, char16_t code, const QvCharacterDrawParams& params,
                             const QvGePoint2d& pen, double scale, QvGePoint2d& advance) {
    if (wanted) {
      QvGePoint2d low, high;
      glyphBox(font, code, params, advance, low, high);
      if (!(*wanted)(QvGePoint2d(pen.x + low.x * scale, pen.y + low.y * scale),
                     QvGePoint2d(pen.x + high.x * scale, pen.y + high.y * scale), false))
        return;
    }
    glyphPlacement.setTransform(base * QvGeMatrix4x4::translationOf(QvGeVector3d(pen.x, pen.y, 0.0)) *
                                QvGeMatrix4x4::scalingUniformOf(scale, QvGePoint3d::originPoint));
    font.drawCharacter(code, advance, entry.geometry(), params);
  };
  const std::size_t count = textLength(characters, length);
  const std::shared_ptr<const GlyphRuns> runs =
      wanted && count >= kLongText ? glyphRunsOf(loaded, characters, count, raw) : nullptr;
  if (!runs) {
    walkGlyphs(loaded, characters, length, raw, 0, drawGlyph);
    return;
  }
  // The same glyphs from the runs, each pen as the walk moved it.
  QvCharacterDrawParams params;
  params.tracking = loaded.tracking;
  for (std::size_t r = 0; r < runs->runs.size(); ++r) {
    const GlyphRuns::Run& run = runs->runs[r];
    if (!(*wanted)(run.low, run.high, true))
      continue;
    QvGePoint2d pen = run.pen;
    const std::size_t end = std::min(runs->glyphs.size(), (r + 1) * kGlyphsInARun);
    for (std::size_t i = r * kGlyphsInARun; i < end; ++i) {
      const GlyphRuns::Glyph& glyph = runs->glyphs[i];
      QvFont& font = *runs->fonts[glyph.font];
      params.flags = glyph.flags;
      const double height = font.above() != 0.0 ? font.above() : 1.0;
      QvGePoint2d advance;
      drawGlyph(font, char16_t(glyph.code), params, pen, 1.0 / height, advance);
      pen = QvGePoint2d(pen.x + advance.x / height, pen.y + advance.y / height);
    }
  }
}

void QvGiContextForDbDatabase::drawSimpleText(QvGiCommonDraw& draw, const QvGePoint3d& position, double height,
                                              double, double, const char16_t* text) const
{
  // A new style holds the built-in font; counting it loaded keeps it from a search by name.
  QvGiTextStyle style;
  style.putTextSize(height);
  style.markFontsLoaded(true);
  draw.geometryInterface().drawTextStyled(position, QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector, text, -1,
                                          true, style);
}

QvGePoint3d QvGiContextForDbDatabase::drawTextThroughDraw(QvGiCommonDraw& draw, const char16_t* characters,
                                                          std::int32_t length, const QvGiTextStyle& style,
                                                          std::uint32_t flags) const
{
  QvGiGeometry& geometry = draw.geometryInterface();
  const QvGeMatrix4x4 modelToWorld = geometry.modelToWorldMatrix();
  if (!characters || length == 0)
    return multiplyMatrixPoint(modelToWorld, QvGePoint3d::originPoint);
  std::optional<QvGiTextStyle> copy;
  const QvGiTextStyle& loaded = loadedStyle(style, database(), copy);

  // From a text height of 1 to the style's size, width, slant and mirroring.
  constexpr double kSteepestSlant = 1.4835298641951802; // 85 degrees
  const double size = loaded.textSize;
  QvGeMatrix4x4 plane = QvGeMatrix4x4::scalingOf(QvGeVector3d(size * loaded.xScale, size, size), QvGePoint3d::originPoint);
  const double angle = loaded.obliqueAngle;
  if (angle != 0.0 && (angle < kSteepestSlant || angle > 2.0 * std::numbers::pi - kSteepestSlant)) {
    QvGeMatrix4x4 shear;
    shear(0, 1) = std::tan(angle);
    plane.preMultiply(shear);
  }
  plane.preMultiply(QvGeMatrix4x4::scalingOf(QvGeVector3d(loaded.isBackward() ? -1.0 : 1.0,
                                                          loaded.isUpsideDown() ? -1.0 : 1.0, 1.0),
                                             QvGePoint3d::originPoint));

  // Glyphs draw without linetype, and their thickness is scaled with them by the main
  // font's glyph transform; both come back afterwards.
  QvGiSubEntityTraits& traits = draw.traitsInterface();
  const QvDbObjectId linetype = traits.linetypeId();
  const double thickness = traits.extrusionDepth();
  const double fontHeight = loaded.font && loaded.font->above() != 0.0 ? loaded.font->above() : 1.0;
  const double glyphScale = size / fontHeight;
  struct Restore
  {
    QvGiSubEntityTraits& traits;
    QvDbObjectId linetype;
    double thickness;
    ~Restore()
    {
      traits.setLinetypeId(linetype);
      traits.setExtrusionDepth(thickness);
    }
  } restore{traits, linetype, thickness};
  traits.setLinetypeId(QvDbObjectId());
  if (std::fabs(thickness) > 1e-10 && glyphScale != 0.0)
    traits.setExtrusionDepth(thickness / glyphScale);

  const bool raw = (flags & 0x4) != 0;
  std::uint8_t fontFlags = (flags & 0x8) != 0 ? kCharExtentsOnly : 0;
  if (!raw && draw.regenKind() == kGiForExtents) {
    fontFlags |= (loaded.flags & kTextStyleUnderlined) != 0 ? kCharUnderline : 0;
    fontFlags |= (loaded.flags & kTextStyleOverlined) != 0 ? kCharOverline : 0;
  }
  const QvGePoint2d end =
      walkGlyphs(loaded, characters, length, raw, fontFlags,
                 [&](QvFont& font, char16_t code, const QvCharacterDrawParams& params, const QvGePoint2d& pen,
                     double scale, QvGePoint2d& advance) {
                   geometry.pushModelMatrix(plane * QvGeMatrix4x4::translationOf(QvGeVector3d(pen.x, pen.y, 0.0)) *
                                            QvGeMatrix4x4::scalingUniformOf(scale, QvGePoint3d::originPoint));
                   struct Pop
                   {
                     QvGiGeometry& geometry;
                     ~Pop() { geometry.popModelMatrix(); }
                   } pop{geometry};
                   font.drawCharacterToDraw(code, advance, draw, params);
                 });
  return multiplyMatrixPoint(modelToWorld * plane, QvGePoint3d(end.x, end.y, 0.0));
}

void QvGiContextForDbDatabase::measureTextExtents(const QvGiTextStyle& style, const char16_t* characters,
                                                  std::int32_t length, bool raw, bool withPenMoves,
                                                  QvGePoint3d& minimum, QvGePoint3d& maximum,
                                                  QvGePoint3d* endPosition) const
{
  std::optional<QvGiTextStyle> copy;
  const QvGiTextStyle& loaded = loadedStyle(style, database(), copy);
  GlyphExtents extents;
  // A long text's runs, kept or made, hold the boxes of its glyphs.
  const std::size_t count = textLength(characters, length);
  const std::shared_ptr<const GlyphRuns> runs =
      !withPenMoves && count >= kLongText ? glyphRunsOf(loaded, characters, count, raw) : nullptr;
  const auto measure = [&](QvFont& font, char16_t code, const QvCharacterDrawParams& params, const QvGePoint2d& pen,
                           double scale, QvGePoint2d& advance) {
    extents.place(pen, scale);
    QvCharacterDrawParams drawn = params;
    drawn.flags &= std::uint8_t(~kCharExtentsOnly);
    QvGePoint2d low, high;
    glyphBox(font, code, drawn, advance, low, high);
    if (low.x <= high.x && low.y <= high.y) {
      extents.add(QvGePoint3d(low.x, low.y, 0.0));
      extents.add(QvGePoint3d(high.x, high.y, 0.0));
    }
    if ((params.flags & kCharExtentsOnly) != 0) {
      // Pen moves count: the glyph's origin and the end of its advance.
      extents.add(QvGePoint3d::originPoint);
      extents.add(QvGePoint3d(advance.x, advance.y, 0.0));
    }
  };
  QvGePoint2d end;
  if (runs) {
    for (const GlyphRuns::Run& run : runs->runs) {
      if (run.low.x <= run.high.x && run.low.y <= run.high.y) {
        extents.add(QvGePoint3d(run.low.x, run.low.y, 0.0));
        extents.add(QvGePoint3d(run.high.x, run.high.y, 0.0));
      }
    }
    end = runs->end;
  } else {
    end = walkGlyphs(loaded, characters, length, raw, withPenMoves ? kCharExtentsOnly : 0, measure);
  }
  // From a text height of 1 to the style's size, width and slant.
  const double size = loaded.textSize;
  const double slant = std::tan(loaded.obliqueAngle);
  const auto toText = [&](const QvGePoint2d& p) {
    return QvGePoint3d((p.x + p.y * slant) * size * loaded.xScale, p.y * size, 0.0);
  };
  if (endPosition)
    *endPosition = toText(end);
  if (extents.empty()) {
    minimum = maximum = QvGePoint3d::originPoint;
    return;
  }
  const QvGePoint3d a = toText(extents.minimum());
  const QvGePoint3d b = toText(QvGePoint2d(extents.maximum().x, extents.minimum().y));
  const QvGePoint3d c = toText(extents.maximum());
  const QvGePoint3d d = toText(QvGePoint2d(extents.minimum().x, extents.maximum().y));
  minimum = QvGePoint3d(std::min({a.x, b.x, c.x, d.x}), std::min({a.y, b.y, c.y, d.y}), 0.0);
  maximum = QvGePoint3d(std::max({a.x, b.x, c.x, d.x}), std::max({a.y, b.y, c.y, d.y}), 0.0);
}

bool QvGiContextForDbDatabase::textExtents(const QvGiTextStyle& style, const char16_t* characters, std::int32_t length,
                                           bool raw, QvGePoint3d& minimum, QvGePoint3d& maximum) const
{
  measureTextExtents(style, characters, length, raw, false, minimum, maximum, nullptr);
  return true;
}

bool QvGiContextForDbDatabase::shapeExtents(const QvGiTextStyle& style, std::int32_t shapeNumber,
                                            QvGePoint3d& minimum, QvGePoint3d& maximum) const
{
  measureShapeExtents(style, shapeNumber, minimum, maximum);
  return true;
}

void QvGiContextForDbDatabase::measureShapeExtents(const QvGiTextStyle& style, std::int32_t shapeNumber,
                                                   QvGePoint3d& minimum, QvGePoint3d& maximum) const
{
  QvGiTextStyle upright(style);
  upright.putBackward(false);
  upright.putUpsideDown(false);
  const char16_t character = char16_t(shapeNumber);
  measureTextExtents(upright, &character, 1, true, false, minimum, maximum, nullptr);
}
