#include "solids/entities/QvDbModelerGeometryImpl.h"

#include "database/drawing/QvDbDatabase.h"
#include "geometry/QvGeKind.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiViewport.h"
#include "solids/brep/QvBrTraverser.h"
#include "solids/entities/QvWiresWorldGeometry.h"
#include "solids/modeler/QvDummyModelerGeometry.h"
#include "solids/modeler/QvModelerGeometryCreatorImpl.h"

#include <memory>

// A solid draws its iso-lines once into wires that are drawn again, without the
// modeler, while ISOLINES stays; the edges always come from the modeler.

namespace {

// The header of the database drawn; null outside one.
const QvDbHeaderVariables* headerOf(const QvGiCommonDraw& draw)
{
  const QvGiContext* context = draw.drawContext();
  const QvDbDatabase* database = context ? context->database() : nullptr;
  return database ? &database->databaseImpl()->header() : nullptr;
}

// Pops the model transform it pushed, however the drawing ends.
class PushedTransform
{
public:
  PushedTransform(QvGiGeometry& geometry, const QvGeMatrix4x4& matrix)
      : m_geometry(geometry)
  {
    m_geometry.pushModelMatrix(matrix);
  }
  ~PushedTransform() { m_geometry.popModelMatrix(); }
  PushedTransform(const PushedTransform&) = delete;
  PushedTransform& operator=(const PushedTransform&) = delete;

private:
  QvGiGeometry& m_geometry;
};

// When asked, fills the faces drawn while it lives, then puts the traits' fill back.
class FilledFaces
{
public:
  FilledFaces(QvGiSubEntityTraits& traits, bool fill)
      : m_traits(fill ? &traits : nullptr)
      , m_saved(traits.fillKind())
  {
    if (m_traits)
      m_traits->setFillKind(kFillAlways);
  }
  ~FilledFaces()
  {
    if (m_traits)
      m_traits->setFillKind(m_saved);
  }
  FilledFaces(const FilledFaces&) = delete;
  FilledFaces& operator=(const FilledFaces&) = delete;

private:
  QvGiSubEntityTraits* m_traits;
  int m_saved;
};

constexpr std::int16_t kDefaultIsolines = 4;
constexpr double kDefaultFacetRes = 0.5;

} // namespace

bool QvDbModelerGeometryImpl::drawInWorld(QvGiWorldDraw* worldDraw)
{
  QvModelerGeometry* modeler = worldDraw ? modelerGeometry() : nullptr;
  if (!modeler)
    return false;
  const QvDbHeaderVariables* header = headerOf(*worldDraw);
  const int kind = worldDraw->regenKind();
  switch (kind) {
  case kGiHideOrShadeCommand:
  case kGiRenderCommand:
  case kGiForExplode:
  case kGiSaveWorldDrawForProxy: {
    // A view fills the mesh, the body's surface, which then hides what lies behind it.
    const FilledFaces filled(worldDraw->traitsInterface(), kind == kGiHideOrShadeCommand || kind == kGiRenderCommand);
    modeler->setFacetResolution(header ? header->FACETRES : kDefaultFacetRes);
    modeler->drawInWorld(worldDraw, kModelerDrawShaded);
    break;
  }
  case kGiStandardDisplay:
  case kGiForExtents:
    drawIsolinesAndEdges(*modeler, *worldDraw, header ? header->ISOLINES : kDefaultIsolines);
    break;
  default:
    break;
  }
  reportUndrawableOnceRead();
  return false;
}

void QvDbModelerGeometryImpl::reportUndrawableOnceRead()
{
  // The model a plain load kept unread is looked at once the drawing has read it; every
  // later frame stops at the flag.
  if (!drawableUnchecked || !geometry)
    return;
  const auto* onDemand = dynamic_cast<const QvModelerGeometryOnDemand*>(geometry.get());
  if (onDemand && onDemand->isStillDummy())
    return;
  drawableUnchecked = false;
  reportUndrawable(nullptr, readModelUndrawableReason(geometry.get(), standardSave));
}

void QvDbModelerGeometryImpl::drawIsolinesAndEdges(QvModelerGeometry& modeler, QvGiWorldDraw& worldDraw,
                                                   std::int16_t isolines)
{
  wrWiresCache& cache = wiresCache;
  if (cache.isolineCount != -1 && std::int16_t(cache.isolineCount) == isolines) {
    if (cache.wires.empty()) {
      modeler.drawInWorld(&worldDraw, kModelerDrawEdges);
      return;
    }
    if (cache.validated || !wiresNeedRefresh()) {
      cache.validated = true;
      {
        PushedTransform placed(worldDraw.worldGeometry(), cache.matrix);
        drawWires(&worldDraw, cache.wires);
      }
      modeler.drawInWorld(&worldDraw, kModelerDrawEdges);
      return;
    }
  }
  // Record again: the iso-lines reach the screen and the wires at once.
  cache.isolineCount = worldDraw.contextSetting();
  cache.wires.clear();
  cache.matrix = QvGeMatrix4x4();
  cache.validated = false;
  QvWiresWorldGeometry recorder(worldDraw, cache.wires);
  modeler.drawInWorld(&recorder, kModelerDrawIsolines);
  cache.wires.shrink_to_fit();
  QvGeMatrix4x4 transformation;
  if (modeler.getTransformation(transformation))
    cache.matrix = transformation;
  modeler.drawInWorld(&worldDraw, kModelerDrawEdges);
}

void QvDbModelerGeometryImpl::drawSilhouettes(QvGiViewportDraw* viewportDraw)
{
  QvModelerGeometry* modeler = viewportDraw ? modelerGeometry() : nullptr;
  const QvDbHeaderVariables* header = modeler ? headerOf(*viewportDraw) : nullptr;
  if (!header || viewportDraw->regenKind() != kGiStandardDisplay || !header->DISPSILH)
    return;
  modeler->setFacetResolution(header->FACETRES);
  const QvGiViewport* viewport = nullptr;
  try {
    viewport = &viewportDraw->viewport();
  } catch (const QvError&) {
    return; // drawn outside a device view
  }
  QvDbDatabase* database = viewportDraw->drawContext()->database();
  silhouetteCache.resolveViewportIds(database);
  // A closed viewport's silhouette goes with it.
  if (silhouetteCache.dropErasedViewports())
    silhouetteCache.markModified();
  const QvDbObjectId viewportId = viewportDraw->viewportObjectId();
  const QvGeVector3d direction = viewport->viewDirection();
  const QvGeVector3d up = viewport->cameraUpVector();
  const bool perspective = viewport->isPerspective();
  wrSilhouette* cached = silhouetteCache.findByViewport(viewportId);
  if (cached && cached->isSameView(direction, up, perspective) && (cached->validated || !wiresNeedRefresh())) {
    cached->validated = true;
    PushedTransform placed(viewportDraw->geometryInterface(), cached->matrix);
    drawWires(viewportDraw, cached->wires);
    return;
  }
  // Record again: the outline reaches the screen and the wires at once.
  wrSilhouette* recorded = silhouetteCache.entryFor(viewportId);
  if (!recorded)
    return;
  silhouetteCache.markModified();
  wrSilhouette& entry = *recorded;
  entry.validated = true;
  entry.wires.clear();
  entry.cameraLocation = viewport->cameraLocation();
  entry.cameraTarget = viewport->cameraTarget();
  entry.upVector = up;
  entry.perspective = perspective;
  QvGeMatrix4x4 transformation;
  entry.matrix = modeler->getTransformation(transformation) ? transformation : QvGeMatrix4x4();
  QvSilhouetteViewportDraw recorder(*viewportDraw, entry.wires);
  modeler->drawCachedMesh(&recorder);
  entry.wires.shrink_to_fit();
}

bool QvDbModelerGeometryImpl::drawFaceEdges(QvGiWorldDraw* worldDraw)
{
  modelerGeometry()->drawInWorld(worldDraw, kModelerDrawFaceEdges);
  reportUndrawableOnceRead();
  return true;
}

bool QvDbModelerGeometryImpl::wiresNeedRefresh()
{
  if (fullColor().colorMethod() == kColorByColor)
    return true;
  return geometry && geometry->hasTrueColorAttributes();
}

void QvDbModelerGeometryImpl::drawWires(QvGiCommonDraw* draw, const std::vector<wrWire>& wires)
{
  if (!draw || !modelerGeometry())
    return;
  QvGiGeometry& geometry = draw->geometryInterface();
  QvGiSubEntityTraits& traits = draw->traitsInterface();
  for (const wrWire& wire : wires) {
    traits.setSubentMarker(wire.selectionMarker);
    const std::uint32_t saved = traits.packedColor();
    traits.setPackedColor(wire.color.word());
    std::unique_ptr<PushedTransform> placed;
    if (wire.transform) {
      const wrWireTransform& frame = *wire.transform;
      placed = std::make_unique<PushedTransform>(
          geometry,
          QvGeMatrix4x4().assignAxes(QvGePoint3d() + frame.translation, frame.xAxis, frame.yAxis, frame.zAxis));
    }
    const QvGePoint3dArray& points = wire.points;
    switch (wire.type) {
    case wrWire::kPolyline:
      if (points.length() > 1)
        geometry.drawPolyline(std::int32_t(points.length()), points.dataOrNull());
      break;
    case wrWire::kCircle:
      if (points.length() == 3)
        geometry.drawCircle3Points(points[0], points[1], points[2]);
      break;
    case wrWire::kArc:
      if (points.length() == 3)
        geometry.drawArc3Points(points[0], points[1], points[2], kGiArcSimple);
      break;
    case wrWire::kNurbs:
      if (nurbsCache.empty() && edgesCache)
        fillNurbsCache();
      if (wire.acisIndex >= 0 && std::size_t(wire.acisIndex) < nurbsCache.size() &&
          nurbsCache[std::size_t(wire.acisIndex)].controlPointCount() != 0)
        geometry.drawNurbs(nurbsCache[std::size_t(wire.acisIndex)]);
      break;
    default:
      break;
    }
    placed.reset();
    traits.setPackedColor(saved);
  }
}

void QvDbModelerGeometryImpl::fillNurbsCache()
{
  // The NURBS edges in the order the renderer draws every edge once: type-4 wires
  // index into them.
  nurbsCache.clear();
  QvBrBrep brep;
  if (!edgesCacheGeometry()->getBrep(brep))
    return;
  try {
    QvBrBrepEdgeTraverser edges;
    if (edges.setBrep(brep) != kBrOk)
      return;
    for (; !edges.done(); edges.next()) {
      const QvBrEdge edge = edges.getEdge();
      if (edge.getCurveType() != kGeNurbCurve3d)
        continue;
      const std::unique_ptr<QvGeCurve3d> curve(edge.getCurve());
      if (curve)
        nurbsCache.push_back(static_cast<const QvGeNurbCurve3d&>(*curve));
    }
  } catch (const QvError&) {
    // A model that cannot be walked gives the curves found before.
  }
}
