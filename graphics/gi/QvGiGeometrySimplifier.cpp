#include "graphics/gi/QvGiGeometrySimplifier.h"

#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "geometry/QvGeParamRange.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiRasterImage.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "graphics/gs/QvGsDevice.h"
#include "runtime/EntityColor.h"

namespace {

constexpr int kDeviationTableSize = 5;

bool isAbsentExtrusion(const QvGeVector3d* extrusion)
{
  return !extrusion || extrusion->isZeroLength(geGlobalTolerance);
}

// Restores what it was given when the scope ends, thrown through or not.
template <class Restore> class ScopeExit
{
public:
  explicit ScopeExit(Restore restore)
      : m_restore(restore)
  {
  }
  ~ScopeExit() { m_restore(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

private:
  Restore m_restore;
};

// A buffer kept between calls, lent empty to one call at a time and taken back when the
// call ends: a call made while it is lent gets a buffer of its own.
struct LentSamples
{
  explicit LentSamples(QvGePoint3dArray& kept)
      : kept(kept)
  {
    samples.swap(kept);
    samples.clear();
  }
  ~LentSamples() { samples.swap(kept); }
  LentSamples(const LentSamples&) = delete;
  LentSamples& operator=(const LentSamples&) = delete;

  QvGePoint3dArray& kept;
  QvGePoint3dArray samples;
};

} // namespace

QvGiGeometrySimplifier::QvGiGeometrySimplifier()
{
  m_deviations.setLengthFill(kDeviationTableSize, 0.0);
}

void QvGiGeometrySimplifier::attachContext(QvGiConveyorContext* context)
{
  m_context = context;
  m_renderMode = 0;
  if (context && context->owningView())
    m_renderMode = context->owningView()->renderMode();
  m_traits = context ? &context->traitsInterface() : nullptr;
}

void QvGiGeometrySimplifier::setDeviationTable(const QvArray<double>& deviations)
{
  m_deviations = deviations;
  m_deviation = nullptr;
}

double QvGiGeometrySimplifier::deviationFor(std::int32_t kind, const QvGePoint3d& point) const
{
  if (m_deviation)
    return m_deviation->deviationFor(kind, point);
  if (kind < 0)
    throw QvError_InvalidIndex();
  return m_deviations[std::uint32_t(kind)];
}

void QvGiGeometrySimplifier::setVertexData(std::int32_t count, const QvGePoint3d* vertices,
                                           const VertexAttributes* attributes)
{
  m_vertexCount = count;
  m_vertices = vertices;
  m_vertexAttributes = attributes;
}

bool QvGiGeometrySimplifier::fillAndEdgeMode(bool& edges) const
{
  const auto filledKind = [this] { return m_context && m_context->currentEffectiveTraits().fillKind == kFillAlways; };
  switch (m_renderMode) {
  case 0:
  case 3:
  case 4: {
    const bool fill = filledKind();
    edges = !fill;
    return fill;
  }
  case 2:
  case 5:
  case 6:
    edges = true;
    return filledKind();
  default:
    edges = true;
    return false;
  }
}

bool QvGiGeometrySimplifier::fillRequired() const
{
  bool edges = false;
  return fillAndEdgeMode(edges);
}

bool QvGiGeometrySimplifier::abortRequested() const
{
  return m_context && m_context->abortRequested();
}

void QvGiGeometrySimplifier::emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                                        const QvGeVector3d* extrusion)
{
  QvGeCircArc3d arc;
  arc.assignCircle(centre, normal, radius);
  LentSamples lent(m_arcSamples);
  QvGePoint3dArray& samples = lent.samples;
  arc.samplePointsBetween(0.0, kGeTwoPi, deviationFor(kDeviationCircle, centre), samples, nullptr);
  samples.setAt(samples.length() - 1, samples.first());
  emitPolyline(std::int32_t(samples.length()), samples.begin(), &normal, extrusion, -1);
}

void QvGiGeometrySimplifier::emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second,
                                               const QvGePoint3d& third, const QvGeVector3d* extrusion)
{
  QvGeCircArc3d arc;
  QvGeStatus status = kGeStatusOk;
  arc.assignThroughPoints(first, second, third, status);
  if (status != kGeStatusOk) {
    const QvGePoint3d points[] = {first, second, third};
    emitPolyline(3, points, extrusion, nullptr, -1);
    return;
  }
  QvGePoint3dArray samples;
  arc.samplePointsBetween(0.0, kGeTwoPi, deviationFor(kDeviationCircle, second), samples, nullptr);
  samples.setAt(samples.length() - 1, samples.first());
  const QvGeVector3d normal = arc.normal();
  emitPolyline(std::int32_t(samples.length()), samples.begin(), &normal, extrusion, -1);
}

void QvGiGeometrySimplifier::emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                                     const QvGeVector3d& startVector, double sweepAngle, std::int32_t arcKind,
                                     const QvGeVector3d* extrusion)
{
  const double deviation = deviationFor(kDeviationCircle, centre);
  if (radius >= -deviation && radius <= deviation) {
    emitPolyline(1, &centre, extrusion, nullptr, -1);
    return;
  }
  QvGeCircArc3d arc;
  arc.assignArc(centre, normal, startVector.unitCopy(), radius, 0.0, sweepAngle);
  QvGeParamRange range;
  arc.getParamRange(range);
  LentSamples lent(m_arcSamples);
  QvGePoint3dArray& samples = lent.samples;
  arc.samplePointsBetween(range.lower, range.upper, deviation, samples, nullptr);
  emitSampledArc(arcKind, centre, samples, &normal, extrusion);
}

void QvGiGeometrySimplifier::emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc, const QvGePoint3d& end,
                                            std::int32_t arcKind, const QvGeVector3d* extrusion)
{
  QvGeCircArc3d arc;
  QvGeStatus status = kGeStatusOk;
  arc.assignThroughPoints(start, onArc, end, status);
  if (status != kGeStatusOk) {
    emitPolyline(1, &start, nullptr, nullptr, -1);
    return;
  }
  QvGeParamRange range;
  arc.getParamRange(range);
  QvGePoint3dArray samples;
  arc.samplePointsBetween(range.lower, range.upper, deviationFor(kDeviationCircle, arc.center()), samples, nullptr);
  // The chain ends exactly where the caller said.
  samples.setAt(0, start);
  samples.setAt(samples.length() - 1, end);
  const QvGeVector3d normal = arc.normal();
  emitSampledArc(arcKind, arc.center(), samples, &normal, extrusion);
}

void QvGiGeometrySimplifier::emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints,
                                             std::int32_t arcKind, const QvGeVector3d* extrusion)
{
  QvGePoint3dArray samples;
  arc.samplePointsBetween(arc.startAngle(), arc.endAngle(), deviationFor(kDeviationCurve, arc.centerPoint()), samples,
                          nullptr);
  emitEllipticArcSamples(arc, endPoints, arcKind, extrusion, samples);
}

void QvGiGeometrySimplifier::emitEllipticArcSamples(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints,
                                                    std::int32_t arcKind, const QvGeVector3d* extrusion,
                                                    QvGePoint3dArray& samples)
{
  if (endPoints) {
    samples.setAt(0, endPoints[0]);
    samples.setAt(samples.length() - 1, endPoints[1]);
  }
  QvGeVector3d normal;
  const bool planar = arc.majorRadius() > 0.0 && arc.minorRadius() > 0.0;
  if (planar)
    normal = arc.normalVector().unitCopy();
  emitSampledArc(arcKind, arc.centerPoint(), samples, planar ? &normal : nullptr, extrusion);
}

void QvGiGeometrySimplifier::emitNurbs(const QvGeNurbCurve3d& curve)
{
  if (curve.controlPointCount() == 0)
    return;
  const double deviation = deviationFor(kDeviationCurve, curve.controlPoint(0));
  QvGeParamRange range;
  curve.getParamRange(range);
  QvGePoint3dArray samples;
  curve.samplePointsBetween(range.lower, range.upper, deviation, samples, nullptr);
  if (!samples.isEmpty())
    emitPolyline(std::int32_t(samples.length()), samples.begin(), nullptr, nullptr, -1);
}

void QvGiGeometrySimplifier::emitSampledArc(std::int32_t arcKind, const QvGePoint3d& centre, QvGePoint3dArray& samples,
                                            const QvGeVector3d* normal, const QvGeVector3d* extrusion)
{
  switch (arcKind) {
  case 0:
    emitPolyline(std::int32_t(samples.length()), samples.begin(), normal, extrusion, -1);
    break;
  case 1:
    samples.append(centre);
    emitPolygon(std::int32_t(samples.length()), samples.begin(), normal, extrusion);
    break;
  case 2:
    emitPolygon(std::int32_t(samples.length()), samples.begin(), normal, extrusion);
    break;
  default:
    break;
  }
}

void QvGiGeometrySimplifier::emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d*,
                                          const QvGeVector3d* extrusion, std::int32_t)
{
  if (count < 0)
    throw QvError(eInvalidInput);
  if (isAbsentExtrusion(extrusion)) {
    sinkPolyline(count, points);
    return;
  }
  if (count == 0)
    return;
  // A band: row i is the point and the point moved by the extrusion.
  QvGePoint3dArray band;
  band.reserve(2 * std::uint32_t(count));
  for (std::int32_t i = 0; i < count; ++i) {
    band.append(points[i]);
    band.append(points[i] + *extrusion);
  }
  emitMesh(std::uint32_t(count), 2, band.begin(), nullptr, nullptr, nullptr);
}

void QvGiGeometrySimplifier::emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                         const QvGeVector3d* extrusion)
{
  if (count < 0)
    throw QvError(eInvalidInput);
  if (isAbsentExtrusion(extrusion)) {
    sinkPolygon(count, points, normal);
    return;
  }
  if (count == 0)
    return;
  // A prism: the moved points first, then the given ones.
  const std::int32_t n = count;
  QvGePoint3dArray vertices;
  vertices.reserve(2 * std::uint32_t(n));
  for (std::int32_t i = 0; i < n; ++i)
    vertices.append(points[i] + *extrusion);
  for (std::int32_t i = 0; i < n; ++i)
    vertices.append(points[i]);
  QvArray<std::int32_t> faces;
  faces.reserve(7 * std::uint32_t(n) + 2);
  faces.append(n);
  for (std::int32_t i = 0; i < n; ++i)
    faces.append(i);
  faces.append(n);
  for (std::int32_t i = 2 * n - 1; i >= n; --i)
    faces.append(i);
  for (std::int32_t i = 0; i + 1 < n; ++i) {
    for (std::int32_t value : {4, i + 1, i, n + i, n + i + 1})
      faces.append(value);
  }
  for (std::int32_t value : {4, 0, n - 1, 2 * n - 1, n})
    faces.append(value);
  emitShell(2 * n, vertices.begin(), std::int32_t(faces.length()), faces.begin(), nullptr, nullptr, nullptr);
}

void QvGiGeometrySimplifier::sinkPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal)
{
  if (count < 3) {
    sinkPolyline(count, points);
    return;
  }
  if (m_polygonDepth > 0) {
    // Nothing below fills: the polygon came round the shell and triangle outputs
    // once already and is drawn as its outline.
    QvGePoint3dArray outline;
    outline.reserve(std::uint32_t(count) + 1);
    for (std::int32_t i = 0; i < count; ++i)
      outline.append(points[i]);
    outline.append(points[0]);
    sinkPolyline(std::int32_t(outline.length()), outline.begin());
    return;
  }
  // The points may be the scratch array the by-index outputs refill.
  QvGePoint3dArray vertices;
  vertices.reserve(std::uint32_t(count));
  QvArray<std::int32_t> faceList;
  faceList.reserve(std::uint32_t(count) + 1);
  faceList.append(count);
  for (std::int32_t i = 0; i < count; ++i) {
    vertices.append(points[i]);
    faceList.append(i);
  }
  FaceAttributes faceAttributes;
  faceAttributes.normals = normal;
  const std::int32_t savedCount = m_vertexCount;
  const QvGePoint3d* savedVertices = m_vertices;
  const VertexAttributes* savedAttributes = m_vertexAttributes;
  ++m_polygonDepth;
  ScopeExit restore([&] {
    --m_polygonDepth;
    setVertexData(savedCount, savedVertices, savedAttributes);
  });
  emitShell(count, vertices.begin(), count + 1, faceList.begin(), nullptr, normal ? &faceAttributes : nullptr, nullptr);
}

void QvGiGeometrySimplifier::sinkTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2, const QvGeVector3d* normal)
{
  if (m_vertexAttributes && m_vertexAttributes->trueColors && m_traits)
    m_traits->setPackedColor(m_vertexAttributes->trueColors[i0]);
  const QvGePoint3d triangle[] = {m_vertices[i0], m_vertices[i1], m_vertices[i2]};
  sinkPolygon(3, triangle, normal);
}

void QvGiGeometrySimplifier::sinkQuad(std::int32_t i0, std::int32_t i1, std::int32_t i2, std::int32_t i3,
                                      const QvGeVector3d* normal)
{
  sinkTriangle(i0, i1, i2, normal);
  sinkTriangle(i3, i2, i1, normal);
}

void QvGiGeometrySimplifier::sinkPolylineByIndices(std::int32_t count, const std::int32_t* indices)
{
  gatherVertices(count, indices);
  sinkPolyline(count, m_gathered.begin());
}

void QvGiGeometrySimplifier::sinkPolygonByIndices(const std::int32_t* loop, const std::int32_t*,
                                                  const QvGeVector3d* normal)
{
  gatherVertices(loop[0], loop + 1);
  sinkPolygon(loop[0], m_gathered.begin(), normal);
}

void QvGiGeometrySimplifier::gatherVertices(std::int32_t count, const std::int32_t* indices)
{
  if (count < 0)
    throw QvError(eInvalidInput);
  // The current vertices may lie in the scratch array itself (a polygon of gathered
  // points handed on as a shell): then they are read through a copy.
  const bool aliased = !m_gathered.isEmpty() && m_vertices >= m_gathered.begin() && m_vertices < m_gathered.end();
  if (aliased) {
    QvGePoint3dArray gathered;
    gathered.reserve(std::uint32_t(count));
    for (std::int32_t i = 0; i < count; ++i)
      gathered.append(m_vertices[indices[i]]);
    m_gathered = gathered;
    return;
  }
  m_gathered.setLength(std::uint32_t(count));
  QvGePoint3d* out = m_gathered.writableData();
  for (std::int32_t i = 0; i < count; ++i)
    out[i] = m_vertices[indices[i]];
}

void QvGiGeometrySimplifier::emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                                      const char16_t* characters, std::int32_t length, bool raw,
                                      const QvGiTextStyle& style, const QvGeVector3d* extrusion)
{
  emitWantedGlyphs(position, u, v, characters, length, raw, style, extrusion, nullptr);
}

void QvGiGeometrySimplifier::emitWantedGlyphs(const QvGePoint3d& position, const QvGeVector3d& u,
                                              const QvGeVector3d& v, const char16_t* characters, std::int32_t length,
                                              bool raw, const QvGiTextStyle& style, const QvGeVector3d* extrusion,
                                              const QvGiContext::GlyphWanted* wanted)
{
  QvGiContext* drawContext = m_context ? m_context->drawContext() : nullptr;
  if (!drawContext)
    return;
  const auto drawGlyphs = [&] {
    if (!wanted || !drawContext->wantedGlyphsToGeometry(*this, position, u, v, characters, length, raw, style,
                                                        extrusion, *wanted))
      drawContext->textToGeometry(*this, position, u, v, characters, length, raw, style, extrusion);
  };
  if ((style.flags & kTextStyleShxFont) || !m_traits) {
    drawGlyphs();
    return;
  }
  // Text in a typeface fills as the host's setting says; the fill in force comes back
  // afterwards, also when a glyph fails.
  m_textInProgress = true;
  const int previousFill = m_traits->fillKind();
  ScopeExit restore([&] {
    m_traits->setFillKind(previousFill);
    m_context->applyEffectiveTraits();
    m_textInProgress = false;
  });
  m_traits->setFillKind(drawContext->fillTextSetting() ? kFillAlways : kFillNever);
  m_context->applyEffectiveTraits();
  drawGlyphs();
}

void QvGiGeometrySimplifier::emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                                       std::int32_t shapeNumber, const QvGiTextStyle& style,
                                       const QvGeVector3d* extrusion)
{
  if (QvGiContext* drawContext = m_context ? m_context->drawContext() : nullptr)
    drawContext->shapeToGeometry(*this, position, u, v, shapeNumber, style, extrusion);
}

void QvGiGeometrySimplifier::emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                             const QvGiRasterImage& image, const QvGePoint2d* boundary,
                                             std::int32_t boundaryCount, std::uint32_t transparency, double brightness,
                                             double contrast, double fade)
{
  if (image.scanLineSize() == 0)
    return;
  sinkRasterImage(origin, u, v, image, transparency, brightness, contrast, fade);

  // Pixel (x, y), y counted down from the top row, lies at origin + x·u + (H − y)·v.
  const double height = image.pixelHeight();
  const auto place = [&](double x, double y) { return origin + u * (x + 0.5) + v * (height - (y + 0.5)); };
  const auto rectangle = [&](const QvGePoint2d& a, const QvGePoint2d& b, QvGePoint3dArray& frame) {
    frame.append(place(a.x, a.y));
    frame.append(place(a.x, b.y));
    frame.append(place(b.x, b.y));
    frame.append(place(b.x, a.y));
  };
  QvGePoint3dArray frame;
  if (boundary && boundaryCount == 2) {
    rectangle(boundary[0], boundary[1], frame);
  } else if (boundary && boundaryCount >= 3) {
    frame.reserve(std::uint32_t(boundaryCount));
    for (std::int32_t i = 0; i < boundaryCount; ++i)
      frame.append(place(boundary[i].x, boundary[i].y));
  } else {
    // No boundary, or one too short to enclose anything: the whole image.
    rectangle({-0.5, -0.5}, {image.pixelWidth() - 0.5, height - 0.5}, frame);
  }

  const QvGeVector3d normal = u.cross(v);
  if (m_traits) {
    // The frame is white and filled; what was in force before comes back after it.
    const std::uint32_t previousColor = m_traits->packedColor();
    const int previousFill = m_traits->fillKind();
    m_traits->setPackedColor(std::uint32_t(kColorByColor) << 24 | 0xFFFFFF);
    m_traits->setFillKind(kFillAlways);
    m_context->applyEffectiveTraits();
    emitPolygon(std::int32_t(frame.length()), frame.begin(), &normal, nullptr);
    m_traits->setPackedColor(previousColor);
    m_traits->setFillKind(previousFill);
    m_context->applyEffectiveTraits();
  } else {
    emitPolygon(std::int32_t(frame.length()), frame.begin(), &normal, nullptr);
  }
  rasterImageDone();
}
