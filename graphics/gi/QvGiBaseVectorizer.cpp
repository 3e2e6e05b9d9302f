#include "graphics/gi/QvGiBaseVectorizer.h"

#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiGeometryForwarder.h"
#include "graphics/gi/QvGiModelToViewProc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kThinThickness = 1e-10;
// Obliquing steeper than 85° either way is not applied.
constexpr double kSteepestOblique = 1.4835298641951802;

bool colorIsByBlock(std::uint32_t word)
{
  const EntityColor color(word);
  return color.colorMethod() == kColorByBlock ||
         (color.colorMethod() == kColorByACI && (word & 0xFFFF) == kColorIndexByBlock);
}

bool colorIsByLayer(std::uint32_t word)
{
  const EntityColor color(word);
  return color.colorMethod() == kColorByLayer ||
         (color.colorMethod() == kColorByACI && (word & 0xFFFF) == kColorIndexByLayer);
}

} // namespace

void QvGiLayerTraitsData::reset()
{
  *this = QvGiLayerTraitsData();
}

// The traits interface of the vectorizer: every call goes to the vectorizer, where the
// sinks derived from it take it.
class QvGiBaseVectorizer::TraitsPort final : public QvGiSubEntityTraits
{
public:
  explicit TraitsPort(QvGiBaseVectorizer& owner)
      : m_owner(owner)
  {
  }
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }

  void setColorIndex(std::int16_t index) override { m_owner.setColorIndex(index); }
  void setPackedColor(std::uint32_t packedColor) override { m_owner.setPackedColor(packedColor); }
  void setLayerId(const QvDbObjectId& layerId) override { m_owner.setLayerId(layerId); }
  void setLinetypeId(const QvDbObjectId& linetypeId) override { m_owner.setLinetypeId(linetypeId); }
  void setSubentMarker(std::int32_t marker) override { m_owner.setSubentMarker(marker); }
  void setFillKind(int fillKind) override { m_owner.setFillKind(fillKind); }
  void setFillBasePlane(const QvGePlane* plane) override { m_owner.setFillBasePlane(plane); }
  void setLwValue(std::int32_t lineweight) override { m_owner.setLwValue(lineweight); }
  void setDashScale(double linetypeScale) override { m_owner.setDashScale(linetypeScale); }
  void setExtrusionDepth(double thickness) override { m_owner.setExtrusionDepth(thickness); }
  void setPlotStyleRef(int type, const QvDbObjectId& plotStyleId) override
  {
    m_owner.setPlotStyleRef(type, plotStyleId);
  }
  void setMaterialId(const QvDbObjectId& materialId) override { m_owner.setMaterialId(materialId); }
  void setMaterialMapping(const QvGiMapper* mapping) override { m_owner.setMaterialMapping(mapping); }

  std::int16_t colorIndex() const override { return EntityColor(traits().color).toIndexed(); }
  std::uint32_t packedColor() const override { return traits().color; }
  QvDbObjectId layerId() const override { return traits().layerId; }
  QvDbObjectId linetypeId() const override { return traits().linetypeId; }
  std::int32_t lwValue() const override { return traits().lineweight; }
  double dashScale() const override { return traits().linetypeScale; }
  double extrusionDepth() const override { return traits().thickness; }
  int plotStyleType() const override { return traits().plotStyleType; }
  QvDbObjectId plotStyleRefId() const override { return traits().plotStyleId; }
  int fillKind() const override { return traits().fillKind; }
  bool fillBasePlane(QvGePlane& plane) const override { return m_owner.fillBasePlane(plane); }
  QvDbObjectId materialId() const override { return traits().materialId; }
  const QvGiMapper* materialMapping() const override { return m_owner.materialMapping(); }

private:
  const SubEntityTraitsRecord& traits() const { return m_owner.m_traits; }

  QvGiBaseVectorizer& m_owner;
};

// A geometry interface of the vectorizer, passing every call to the vectorizer.
template <class Interface>
class QvGiBaseVectorizer::GeometryForwarder : public QvGiGeometryForwarder<Interface, QvGiBaseVectorizer>
{
public:
  using QvGiGeometryForwarder<Interface, QvGiBaseVectorizer>::QvGiGeometryForwarder;
};

class QvGiBaseVectorizer::GeometryPort final : public GeometryForwarder<QvGiWorldGeometry>
{
public:
  using GeometryForwarder::GeometryForwarder;
  void reportExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum) override
  {
    m_target.reportExtents(minimum, maximum);
  }
};

class QvGiBaseVectorizer::ViewportGeometryPort final
    : public QvGiViewportGeometryForwarder<QvGiViewportGeometry, QvGiBaseVectorizer>
{
public:
  using QvGiViewportGeometryForwarder::QvGiViewportGeometryForwarder;
};

// The viewport draw of the vectorizer: the common answers are the vectorizer's, the
// geometry its viewport geometry.
class QvGiBaseVectorizer::ViewportDrawPort final : public QvGiViewportDraw
{
public:
  explicit ViewportDrawPort(QvGiBaseVectorizer& owner)
      : m_owner(owner)
  {
  }
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }

  int regenKind() const override { return m_owner.regenKind(); }
  bool abortRequested() const override { return m_owner.abortRequested(); }
  QvGiSubEntityTraits& traitsInterface() const override { return m_owner.traitsInterface(); }
  QvGiContext* drawContext() const override { return m_owner.drawContext(); }
  QvGiGeometry& geometryInterface() const override { return m_owner.viewportGeometry(); }
  bool draggingActive() const override { return m_owner.draggingActive(); }
  double deviationAt(std::int32_t kind, const QvGePoint3d& point) const override
  {
    return m_owner.deviationAt(kind, point);
  }
  std::int32_t contextSetting() const override { return m_owner.contextSetting(); }
  QvGiViewport& viewport() const override
  {
    QvGiViewport* viewport = m_owner.viewportInterface();
    if (!viewport)
      throw QvError(eNotApplicable);
    return *viewport;
  }
  QvGiViewportGeometry& viewportGeometry() const override { return m_owner.viewportGeometry(); }
  QvDbObjectId viewportObjectId() const override { return m_owner.viewportObjectId(); }
  bool isValidViewportId(std::int32_t id) const override { return m_owner.isValidViewportId(id); }

private:
  QvGiBaseVectorizer& m_owner;
};

QvGiBaseVectorizer::QvGiBaseVectorizer()
    : m_traitsPort(std::make_unique<TraitsPort>(*this))
    , m_geometryPort(std::make_unique<GeometryPort>(*this))
    , m_viewportGeometryPort(std::make_unique<ViewportGeometryPort>(*this))
    , m_viewportDrawPort(std::make_unique<ViewportDrawPort>(*this))
    , m_eyeTransform(QvGiXform::makeThroughClass())
    , m_deviceTransform(QvGiXform::makeThroughClass())
    , m_processor(QvGiModelToViewProc::makeThroughClass())
{
  // Model primitives → model connector → processor's model input; eye primitives → their
  // input transform → processor's second input, which takes output coordinates (the
  // processor's own eye frame stays the identity); processor → output connector. Device
  // primitives → their input transform → output connector, past the processor's clipping.
  m_processor->modelInputSide().attachSource(m_modelConnector);
  m_eyeTransform->inputSide().attachSource(m_eyeEntry);
  m_deviceTransform->inputSide().attachSource(m_deviceEntry);
  m_processor->eyeInputSide().attachSource(m_eyeTransform->outputSide());
  m_outputConnector.attachSource(m_processor->outputSide());
  m_outputConnector.attachSource(m_deviceTransform->outputSide());
  // The clippers of the boundaries it is given read the traits (a mesh's fill) and the
  // abort state through this vectorizer, which the processor never outlives.
  m_processor->setStageContext(this);
}

QvGiBaseVectorizer::~QvGiBaseVectorizer() = default;

QvRxObject* QvGiBaseVectorizer::queryProtocol(const QvRxClass* protocol) const
{
  const struct
  {
    const QvRxClass* descriptor;
    QvRxObject* part;
  } parts[] = {
      {QvGiWorldDraw::classDescriptor(), const_cast<QvGiBaseVectorizer*>(this)},
      {QvGiViewportDraw::classDescriptor(), m_viewportDrawPort.get()},
      {QvGiWorldGeometry::classDescriptor(), m_geometryPort.get()},
      {QvGiViewportGeometry::classDescriptor(), m_viewportGeometryPort.get()},
      {QvGiSubEntityTraits::classDescriptor(), m_traitsPort.get()},
  };
  for (const auto& [descriptor, part] : parts)
    if (protocol && descriptor && descriptor->inheritsFrom(protocol)) {
      part->retain();
      return part;
    }
  return QvGiWorldDraw::queryProtocol(protocol);
}

QvGiSubEntityTraits& QvGiBaseVectorizer::traitsInterface() const
{
  return *m_traitsPort;
}

QvGiGeometry& QvGiBaseVectorizer::geometryInterface() const
{
  return *m_geometryPort;
}

QvGiWorldGeometry& QvGiBaseVectorizer::worldGeometry() const
{
  return *m_geometryPort;
}

QvGiViewportDraw& QvGiBaseVectorizer::viewportDraw() const
{
  return *m_viewportDrawPort;
}

QvGiViewportGeometry& QvGiBaseVectorizer::viewportGeometry() const
{
  return *m_viewportGeometryPort;
}

std::int32_t QvGiBaseVectorizer::contextSetting() const
{
  return m_context ? m_context->isolineCount() : QvGiContext::kDefaultIsolineCount;
}

void QvGiBaseVectorizer::setDrawContext(QvGiContext* context)
{
  m_context = context;
  forgetLayerTraits();
}

void QvGiBaseVectorizer::forgetLayerTraits()
{
  m_layerCacheKey = QvDbObjectId();
  m_layerCacheId = QvDbObjectId();
  m_layerTraits.reset();
  m_knownLayers.clear();
  m_traitsDirty = true;
}

const QvGiPathNode* QvGiBaseVectorizer::currentDrawableDesc() const
{
  if (!m_currentDesc)
    return nullptr;
  m_currentDesc->marker = m_subentMarker;
  return m_currentDesc;
}

const QvGiDrawable* QvGiBaseVectorizer::drawableInProgress() const
{
  return m_currentDesc ? m_currentDesc->drawable : nullptr;
}

// ---- Traits ----

void QvGiBaseVectorizer::setTraitsValue(bool changed)
{
  if (changed)
    m_traitsDirty = true;
}

void QvGiBaseVectorizer::setColorIndex(std::int16_t index)
{
  const EntityColor current(m_traits.color);
  if (current.colorMethod() != kColorByColor && current.toIndexed() == index)
    return;
  EntityColor color;
  color.assignIndex(index);
  m_traits.color = color.word();
  m_traitsDirty = true;
}

void QvGiBaseVectorizer::setPackedColor(std::uint32_t packedColor)
{
  setTraitsValue(m_traits.color != packedColor);
  m_traits.color = packedColor;
}

void QvGiBaseVectorizer::setLayerId(const QvDbObjectId& layerId)
{
  setTraitsValue(m_traits.layerId != layerId);
  m_traits.layerId = layerId;
}

void QvGiBaseVectorizer::setLinetypeId(const QvDbObjectId& linetypeId)
{
  setTraitsValue(m_traits.linetypeId != linetypeId);
  m_traits.linetypeId = linetypeId;
}

void QvGiBaseVectorizer::setSubentMarker(std::int32_t marker)
{
  m_subentMarker = marker;
}

void QvGiBaseVectorizer::setFillKind(int fillKind)
{
  setTraitsValue(m_traits.fillKind != fillKind);
  m_traits.fillKind = fillKind;
}

void QvGiBaseVectorizer::setFillBasePlane(const QvGePlane* plane)
{
  const bool wasSet = (m_mode & kModeFillPlane) != 0;
  setTraitsValue(plane || wasSet);
  if (plane) {
    m_fillPlane = *plane;
    m_mode |= kModeFillPlane;
  } else {
    m_mode &= ~kModeFillPlane;
  }
}

bool QvGiBaseVectorizer::fillBasePlane(QvGePlane& plane) const
{
  if (!(m_mode & kModeFillPlane))
    return false;
  plane = m_fillPlane;
  return true;
}

void QvGiBaseVectorizer::setLwValue(std::int32_t lineweight)
{
  setTraitsValue(m_traits.lineweight != lineweight);
  m_traits.lineweight = lineweight;
}

void QvGiBaseVectorizer::setDashScale(double linetypeScale)
{
  setTraitsValue(m_traits.linetypeScale != linetypeScale);
  m_traits.linetypeScale = linetypeScale;
}

void QvGiBaseVectorizer::setExtrusionDepth(double thickness)
{
  setTraitsValue(m_traits.thickness != thickness);
  m_traits.thickness = thickness;
}

void QvGiBaseVectorizer::setPlotStyleRef(int type, const QvDbObjectId& plotStyleId)
{
  setTraitsValue(m_traits.plotStyleType != type || m_traits.plotStyleId != plotStyleId);
  m_traits.plotStyleType = type;
  m_traits.plotStyleId = plotStyleId;
}

void QvGiBaseVectorizer::setMaterialId(const QvDbObjectId& materialId)
{
  setTraitsValue(m_traits.materialId != materialId);
  m_traits.materialId = materialId;
}

void QvGiBaseVectorizer::setMaterialMapping(const QvGiMapper* mapping)
{
  m_materialMapping.reset();
  if (mapping)
    m_materialMapping = *mapping;
}

const QvGiMapper* QvGiBaseVectorizer::materialMapping() const
{
  return m_materialMapping ? &*m_materialMapping : nullptr;
}

QvDbObjectId QvGiBaseVectorizer::layerTraitsFor(const QvDbObjectId& layerId) const
{
  m_layerTraits.reset();
  if (m_context && !layerId.isNullId()) {
    if (const QvSmartPtr<QvGiDrawable> layer = m_context->openDrawable(layerId)) {
      m_layerTraits.flags = layer->setDrawableAttributes(&m_layerTraits);
      return layer->drawableId();
    }
  }
  return QvDbObjectId();
}

void QvGiBaseVectorizer::resolveTraits(const SubEntityTraitsRecord* byBlock, SubEntityTraitsRecord& traits) const
{
  const bool plotting = m_context && m_context->isPlotGeneration();
  const auto lookUpLayer = [&] {
    if (traits.layerId != m_layerCacheKey) {
      m_layerCacheKey = traits.layerId;
      if (const auto known = m_knownLayers.find(traits.layerId.stub()); known != m_knownLayers.end()) {
        m_layerCacheId = known->second.id;
        m_layerTraits = known->second.traits;
      }
      else {
        m_layerCacheId = layerTraitsFor(traits.layerId);
        m_knownLayers.emplace(traits.layerId.stub(), KnownLayer{m_layerCacheId, m_layerTraits});
      }
    }
    const std::uint32_t layer = m_layerTraits.flags;
    const bool hidden = (layer & kLayerOffFlag) || (!(layer & kLayerPlottable) && plotting);
    traits.flags = ((layer & kLayerFrozenFlag) ? kTraitsNotShown : 0u) | (hidden ? kTraitsHidden : 0u);
  };
  lookUpLayer();
  if (byBlock && (m_layerTraits.flags & kLayerTakesBlockLayer)) {
    traits.layerId = byBlock->layerId;
    lookUpLayer();
  }
  if (colorIsByBlock(traits.color))
    traits.color = byBlock ? byBlock->color : std::uint32_t(kColorForeground) << 24;
  if (traits.lineweight == kGiLineweightByBlock)
    traits.lineweight = byBlock ? byBlock->lineweight : 0;
  if (traits.plotStyleType == kGiPlotStyleByBlock) {
    traits.plotStyleType = byBlock ? byBlock->plotStyleType : kGiPlotStyleById;
    traits.plotStyleId = byBlock ? byBlock->plotStyleId : QvDbObjectId();
  }
  if (colorIsByLayer(traits.color))
    traits.color = m_layerTraits.color();
  if (traits.lineweight == kGiLineweightByLayer)
    traits.lineweight = m_layerTraits.lineweight();
  if (traits.lineweight == kGiLineweightDefault)
    traits.lineweight = m_context ? m_context->defaultLineweight() : 0;
  if (traits.plotStyleType == kGiPlotStyleByLayer) {
    traits.plotStyleType = m_layerTraits.plotStyleType();
    traits.plotStyleId = m_layerTraits.plotStyleId();
  }
  if (!(traits.flags & kTraitsNotShown) && !layerShownInView(m_layerCacheId))
    traits.flags |= kTraitsNotShown;
}

const SubEntityTraitsRecord& QvGiBaseVectorizer::currentEffectiveTraits() const
{
  if (m_traitsDirty) {
    m_effectiveTraits = m_traits;
    resolveTraits(m_byBlock, m_effectiveTraits);
    m_traitsDirty = false;
  }
  return m_effectiveTraits;
}

void QvGiBaseVectorizer::resetTraits()
{
  m_traits.reset();
  m_materialMapping.reset();
  m_mode &= ~kModeFillPlane;
  m_traitsDirty = true;
}

std::uint32_t QvGiBaseVectorizer::applyDrawableTraits(const QvGiDrawable* drawable)
{
  resetTraits();
  return drawable->setDrawableAttributes(m_traitsPort.get());
}

bool QvGiBaseVectorizer::shouldDraw(std::uint32_t attributes) const
{
  if ((attributes & kDrawableIsInvisible) && !(m_mode & kModeDrawInvisible))
    return false;
  const SubEntityTraitsRecord& traits = currentEffectiveTraits();
  if (!(m_mode & kModeDrawNotShown) && traits.notShown())
    return false;
  if (!(m_mode & kModeDrawHidden) && !(attributes & (kAttributeShowHidden | kAttributeChildrenByBlock)) &&
      traits.hidden())
    return false;
  return true;
}

bool QvGiBaseVectorizer::drawDrawable(std::uint32_t, const QvGiDrawable* drawable)
{
  const bool done = drawable->drawInWorld(this);
  if (!done && !(m_mode & kModeNoViewportDraw))
    drawable->drawInViewport(m_viewportDrawPort.get());
  return done;
}

bool QvGiBaseVectorizer::passesGate()
{
  const SubEntityTraitsRecord& traits = currentEffectiveTraits();
  if (!(m_mode & kModeDrawHidden) && traits.hidden())
    return false;
  if (!(m_mode & kModeDrawNotShown) && traits.notShown())
    return false;
  if (abortRequested())
    return false;
  applyEffectiveTraits();
  return true;
}

const QvGeVector3d* QvGiBaseVectorizer::extrusionFor(const QvGeVector3d& normal)
{
  const double thickness = currentEffectiveTraits().thickness;
  if (std::fabs(thickness) <= kThinThickness)
    return nullptr;
  const double length = normal.norm();
  if (length == 0.0)
    return nullptr;
  m_extrusion = normal * (thickness / length);
  return &m_extrusion;
}

// ---- Model transform ----

QvGeMatrix4x4 QvGiBaseVectorizer::worldToModelMatrix() const
{
  return modelToWorldMatrix().inverseCopy();
}

QvGeMatrix4x4 QvGiBaseVectorizer::modelToWorldMatrix() const
{
  return m_processor->modelToWorldMatrix();
}

void QvGiBaseVectorizer::setClipDeviation(const QvGiDeviation* deviation)
{
  m_processor->setDeviation(deviation);
}

void QvGiBaseVectorizer::pushModelMatrix(const QvGeMatrix4x4& matrix)
{
  m_processor->pushModelTransform(matrix);
  ++m_modelDepth;
}

void QvGiBaseVectorizer::pushModelNormal(const QvGeVector3d& normal)
{
  // Not through pushModelMatrix, which sinks replace to record the matrix pushed.
  m_processor->pushModelTransform(QvGeMatrix4x4::frameOfNormal(normal));
  ++m_modelDepth;
}

void QvGiBaseVectorizer::popModelMatrix()
{
  if (m_modelDepth == 0)
    throw QvError(eInvalidInput);
  m_processor->popModelTransform();
  --m_modelDepth;
}

void QvGiBaseVectorizer::unwindTo(std::size_t modelDepth, std::size_t clipDepth)
{
  for (; m_clipDepth > clipDepth; --m_clipDepth)
    m_processor->popClipBoundary();
  for (; m_modelDepth > modelDepth; --m_modelDepth)
    m_processor->popModelTransform();
}

// ---- Clip boundaries ----

void QvGiBaseVectorizer::drawClipBoundary(const QvGiClipBoundary& boundary)
{
  // The boundary is in clip space: back through the inverse clip and block transforms.
  const QvGeMatrix4x4 toModel = boundary.inverseBlockTransform * boundary.toClipSpace.inverseCopy();
  const QvGePoint2dArray& corners = boundary.points;
  std::vector<QvGePoint2d> loop;
  if (corners.length() == 2) {
    const QvGePoint2d& a = corners[0];
    const QvGePoint2d& b = corners[1];
    loop = {a, QvGePoint2d(a.x, b.y), b, QvGePoint2d(b.x, a.y)};
  } else {
    loop.assign(corners.begin(), corners.end());
  }
  if (loop.empty())
    return;
  loop.push_back(loop.front());
  std::vector<QvGePoint3d> points;
  for (const QvGePoint2d& corner : loop)
    points.push_back(multiplyMatrixPoint(toModel, QvGePoint3d(corner.x, corner.y, 0.0)));
  const std::uint32_t color = m_traits.color;
  const QvDbObjectId linetype = m_traits.linetypeId;
  setColorIndex(7);
  setLinetypeId(QvDbObjectId());
  applyEffectiveTraits();
  worldEntry().emitPolyline(std::int32_t(points.size()), points.data(), nullptr, nullptr, -1);
  setPackedColor(color);
  setLinetypeId(linetype);
}

void QvGiBaseVectorizer::beginClipBoundary(const QvGiClipBoundary& boundary)
{
  if (boundary.drawBoundary || (m_mode & kModeDrawInvisible))
    drawClipBoundary(boundary);
  m_processor->pushClipBoundary(boundary);
  ++m_clipDepth;
}

void QvGiBaseVectorizer::endClipBoundary()
{
  if (m_clipDepth == 0)
    throw QvError(eNotApplicable);
  m_processor->popClipBoundary();
  --m_clipDepth;
}

// ---- Primitives ----

void QvGiBaseVectorizer::drawCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal)
{
  if (passesGate())
    worldEntry().emitCircle(centre, radius, normal, extrusionFor(normal));
}

void QvGiBaseVectorizer::drawCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second,
                                           const QvGePoint3d& third)
{
  if (!passesGate())
    return;
  // The cross product of the unit chords is shorter than a unit by the sine of their
  // angle: the extrusion takes its direction only, so it is as long as the thickness.
  const QvGeVector3d normal = (second - first).unitCopy().cross((third - first).unitCopy());
  worldEntry().emitCircle3Points(first, second, third, extrusionFor(normal));
}

void QvGiBaseVectorizer::drawArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                                 const QvGeVector3d& startVector, double sweepAngle, int arcType)
{
  if (passesGate())
    worldEntry().emitArc(centre, radius, normal, startVector, sweepAngle, arcType, extrusionFor(normal));
}

void QvGiBaseVectorizer::drawArc3Points(const QvGePoint3d& start, const QvGePoint3d& middle, const QvGePoint3d& end,
                                        int arcType)
{
  if (!passesGate())
    return;
  // As for a circle through three points: the thickness along the chords' normal.
  const QvGeVector3d normal = (middle - start).unitCopy().cross((end - start).unitCopy());
  worldEntry().emitArc3Points(start, middle, end, arcType, extrusionFor(normal));
}

void QvGiBaseVectorizer::drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                      std::int32_t subentMarker)
{
  if (count <= 0 || !points || !passesGate())
    return;
  worldEntry().emitPolyline(count, points, normal, normal ? extrusionFor(*normal) : nullptr, subentMarker);
}

void QvGiBaseVectorizer::drawPolygon(std::int32_t count, const QvGePoint3d* points)
{
  if (count <= 0 || !points || !passesGate())
    return;
  worldEntry().emitPolygon(count, points, nullptr, nullptr);
}

void QvGiBaseVectorizer::drawLwPolyline(const QvGiPolyline& polyline, std::uint32_t firstSegment,
                                        std::uint32_t endSegment)
{
  if (passesGate())
    worldEntry().emitLwPolyline(polyline, nullptr, firstSegment, endSegment);
}

void QvGiBaseVectorizer::drawMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                                  const EdgeAttributes* edges, const FaceAttributes* faces,
                                  const VertexAttributes* vertexData)
{
  if (passesGate())
    worldEntry().emitMesh(rows, columns, vertices, edges, faces, vertexData);
}

void QvGiBaseVectorizer::drawShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                                   const std::int32_t* faceList, const EdgeAttributes* edges,
                                   const FaceAttributes* faces, const VertexAttributes* vertexData)
{
  if (passesGate())
    worldEntry().emitShell(vertexCount, vertices, faceListSize, faceList, edges, faces, vertexData);
}

void QvGiBaseVectorizer::textBasis(const QvGeVector3d& normal, const QvGeVector3d& direction, double height,
                                   double widthFactor, double obliqueAngle, bool mirrorX, bool mirrorY, QvGeVector3d& u,
                                   QvGeVector3d& v)
{
  const double h = height == 0.0 ? 1.0 : height;
  const double w = widthFactor == 0.0 ? 1.0 : widthFactor;
  const QvGeMatrix4x4 frame = QvGeMatrix4x4::frameOfNormal(normal);
  const QvGeVector3d planar = multiplyMatrixVector(QvGeMatrix4x4::inverseFrameOfNormal(normal), direction);
  const double alpha = std::atan2(planar.y, planar.x);
  u = QvGeVector3d(h * w, 0, 0);
  v = QvGeVector3d(0, h, 0);
  const bool steep = obliqueAngle >= kSteepestOblique && obliqueAngle <= 2 * std::numbers::pi - kSteepestOblique;
  if (std::fabs(obliqueAngle) > 1e-10 && !steep)
    v = v + u * (std::tan(obliqueAngle) / w);
  if (mirrorX) {
    u.x = -u.x;
    v.x = -v.x;
  }
  if (mirrorY)
    v.y = -v.y;
  const QvGeVector3d zAxis(0, 0, 1);
  u.rotateAbout(alpha, zAxis);
  v.rotateAbout(alpha, zAxis);
  u = multiplyMatrixVector(frame, u);
  v = multiplyMatrixVector(frame, v);
}

std::array<QvGePoint3d, 4> QvGiBaseVectorizer::textBoxCorners(const QvGePoint3d& position, const QvGeVector3d& u,
                                                              const QvGeVector3d& v, const QvGePoint3d& low,
                                                              const QvGePoint3d& high)
{
  const QvGePoint3d corner = position + u * low.x + v * low.y;
  const QvGeVector3d across = u * (high.x - low.x);
  const QvGeVector3d up = v * (high.y - low.y);
  return {corner, corner + across, corner + up, corner + across + up};
}

void QvGiBaseVectorizer::drawTextStyled(const QvGePoint3d& position, const QvGeVector3d& normal,
                                        const QvGeVector3d& direction, const char16_t* characters, std::int32_t length,
                                        bool raw, const QvGiTextStyle& style)
{
  if (!passesGate())
    return;
  QvGeVector3d u, v;
  textBasis(normal, direction, style.textSize, style.xScale, style.obliqueAngle, style.isBackward(),
            style.isUpsideDown(), u, v);
  // u and v carry size, width, obliquing and mirroring: the style passed on does not.
  m_textStyle = style;
  m_textStyle.putBackward(false);
  m_textStyle.putUpsideDown(false);
  m_textStyle.obliqueAngle = 0.0;
  m_textStyle.textSize = 1.0;
  m_textStyle.xScale = 1.0;
  worldEntry().emitText(position, u, v, characters, length, raw, m_textStyle, extrusionFor(normal));
}

void QvGiBaseVectorizer::drawTextScaled(const QvGePoint3d& position, const QvGeVector3d& normal,
                                        const QvGeVector3d& direction, double height, double widthFactor,
                                        double obliqueAngle, const QvString& text)
{
  if (!passesGate())
    return;
  if (m_context)
    m_context->fillDefaultTextStyle(m_textStyle);
  QvGeVector3d u, v;
  textBasis(normal, direction, height, widthFactor, obliqueAngle, false, false, u, v);
  worldEntry().emitText(position, u, v, text.text(), text.length(), true, m_textStyle, extrusionFor(normal));
}

void QvGiBaseVectorizer::drawXline(const QvGePoint3d& first, const QvGePoint3d& second)
{
  if (passesGate())
    worldEntry().emitXline(first, second);
}

void QvGiBaseVectorizer::drawRay(const QvGePoint3d& base, const QvGePoint3d& through)
{
  if (passesGate())
    worldEntry().emitRay(base, through);
}

void QvGiBaseVectorizer::drawNurbs(const QvGeNurbCurve3d& curve)
{
  if (passesGate())
    worldEntry().emitNurbs(curve);
}

void QvGiBaseVectorizer::drawEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, int arcType)
{
  if (passesGate())
    worldEntry().emitEllipticArc(arc, endPoints, arcType, nullptr);
}

void QvGiBaseVectorizer::drawWorldLine(const QvGePoint3d& first, const QvGePoint3d& second)
{
  if (!passesGate())
    return;
  const QvGeMatrix4x4 toModel = worldToModelMatrix();
  const QvGePoint3d points[] = {multiplyMatrixPoint(toModel, first), multiplyMatrixPoint(toModel, second)};
  worldEntry().emitPolyline(2, points, nullptr, nullptr, -1);
}

// ---- Viewport primitives ----

void QvGiBaseVectorizer::sendViewPoints(QvGiConveyorEntryPoint& entry, std::int32_t count, const QvGePoint3d* points,
                                        bool polygon)
{
  if (count <= 0 || !points || !passesGate())
    return;
  onViewDependentGeometry();
  if (polygon)
    entry.geometry().emitPolygon(count, points, nullptr, nullptr);
  else
    entry.geometry().emitPolyline(count, points, nullptr, nullptr, -1);
}

void QvGiBaseVectorizer::viewPolylineA(std::int32_t count, const QvGePoint3d* points)
{
  sendViewPoints(m_eyeEntry, count, points, false);
}

void QvGiBaseVectorizer::viewPolygonA(std::int32_t count, const QvGePoint3d* points)
{
  sendViewPoints(m_eyeEntry, count, points, true);
}

void QvGiBaseVectorizer::viewPolylineB(std::int32_t count, const QvGePoint3d* points)
{
  sendViewPoints(m_deviceEntry, count, points, false);
}

void QvGiBaseVectorizer::viewPolygonB(std::int32_t count, const QvGePoint3d* points)
{
  sendViewPoints(m_deviceEntry, count, points, true);
}

void QvGiBaseVectorizer::viewRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                         const QvGiRasterImage& image, const QvGePoint2d* boundary,
                                         std::int32_t boundaryCount, std::uint32_t transparency, double brightness,
                                         double contrast, double fade)
{
  if (passesGate())
    worldEntry().emitRasterImage(origin, u, v, image, boundary, boundaryCount, transparency, brightness, contrast,
                                 fade);
}

void QvGiBaseVectorizer::viewMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                      const QvGiMetafile& metafile, bool firstFlag, bool secondFlag)
{
  if (passesGate())
    worldEntry().emitMetafile(origin, u, v, metafile, firstFlag, secondFlag);
}

// ---- Nested drawables ----

bool QvGiBaseVectorizer::drawNested(const QvGiDrawable* drawable)
{
  if (!drawable)
    throw QvError(eNullObjectPointer);
  if (abortRequested())
    return true;
  const NestingScope nesting(*this);
  if (nesting.tooDeep())
    return true;

  QvGiLocalDrawableDesc desc;
  desc.parent = m_currentDesc;
  desc.id = drawable->drawableId();
  desc.drawable = drawable;
  if (desc.parent)
    desc.parent->marker = m_subentMarker;
  const std::int32_t savedMarker = m_subentMarker;
  const std::size_t modelDepth = m_modelDepth;
  const std::size_t clipDepth = m_clipDepth;
  const bool inherit = desc.parent && (desc.parent->attributes & kAttributeChildrenByBlock);
  const bool inheritAll = inherit && (desc.parent->attributes & kAttributeInheritAll) == kAttributeInheritAll;
  const SubEntityTraitsRecord savedTraits = m_traits;
  SubEntityTraitsRecord byBlock = m_traits;
  const SubEntityTraitsRecord* savedByBlock = m_byBlock;
  const std::uint32_t savedMode = m_mode;
  struct Restore
  {
    QvGiBaseVectorizer& vectorizer;
    const QvGiLocalDrawableDesc& desc;
    std::int32_t marker;
    std::size_t modelDepth;
    std::size_t clipDepth;
    bool inherit;
    const SubEntityTraitsRecord& traits;
    const SubEntityTraitsRecord* byBlock;
    std::uint32_t mode;
    ~Restore()
    {
      if (inherit) {
        vectorizer.m_byBlock = byBlock;
        vectorizer.m_traits = traits;
        vectorizer.m_traitsDirty = true;
      }
      vectorizer.m_mode = mode;
      vectorizer.m_subentMarker = marker;
      vectorizer.m_currentDesc = desc.parent;
      // What the drawable left pushed.
      vectorizer.unwindTo(modelDepth, clipDepth);
    }
  } restore{*this, desc, savedMarker, modelDepth, clipDepth, inherit, savedTraits, savedByBlock, savedMode};
  m_currentDesc = &desc;

  if (inherit) {
    resolveTraits(savedByBlock, byBlock);
    m_byBlock = &byBlock;
    desc.attributes = applyDrawableTraits(drawable);
    if (!shouldDraw(desc.attributes))
      return true;
    if (inheritAll)
      m_mode |= kModeInheritAll;
    return drawDrawable(desc.attributes, drawable);
  }
  desc.attributes = applyDrawableTraits(drawable);
  const std::uint32_t kind = drawable->drawableKind();
  if (shouldDraw(desc.attributes) || (kind >= 1 && kind <= 3))
    return drawDrawable(desc.attributes, drawable);
  return true;
}
