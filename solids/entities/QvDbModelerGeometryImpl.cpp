#include "solids/entities/QvDbModelerGeometryImpl.h"

#include "entities/QvDbCurve.h"
#include "geometry/QvGePlane.h"
#include "solids/entities/QvModelerDataFiling.h"

wrWire::wrWire(const wrWire& other)
    : type(other.type)
    , selectionMarker(other.selectionMarker)
    , color(other.color)
    , acisIndex(other.acisIndex)
    , points(other.points)
    , transform(other.transform ? std::make_unique<wrWireTransform>(*other.transform) : nullptr)
{
}

wrWire& wrWire::operator=(const wrWire& other)
{
  if (this != &other)
    *this = wrWire(other);
  return *this;
}

void wrWiresCache::reset(std::int32_t count)
{
  isolineCount = count;
  wires.clear();
  matrix.assignIdentity();
  validated = false;
}

QvModelerGeometry* QvDbModelerGeometryImpl::modelerGeometry()
{
  if (!geometry)
    geometry = newOnDemandModelerGeometry();
  return geometry.get();
}

QvModelerGeometry* QvDbModelerGeometryImpl::edgesCacheGeometry()
{
  if (!edgesCache)
    edgesCache = newOnDemandModelerGeometry();
  return edgesCache.get();
}

void QvDbModelerGeometryImpl::clearCaches()
{
  wiresCache.reset();
  silhouetteCache.clear();
  edgesCache = nullptr;
  nurbsCache.clear();
  pointPresent = false;
}

int QvDbModelerGeometryImpl::transformBy(const QvGeMatrix4x4& matrix)
{
  if (matrix.isDegenerate())
    return eDegenerateGeometry;
  if (!matrix.isConformal())
    return eCannotScaleNonUniformly;
  modelerGeometry()->transformBy(matrix);
  // The caches were drawn through their matrices: the new matrix comes after them, as
  // it does after the model's own transformation.
  wiresCache.matrix.preMultiply(matrix);
  for (wrSilhouette& silhouette : silhouetteCache.silhouettes)
    silhouette.matrix.preMultiply(matrix);
  return eOk;
}

int QvDbModelerGeometryImpl::explode(const QvDbEntity* entity, QvArray<QvRxObjectPtr>& pieces)
{
  if (!geometry && !modelerGeometry())
    return eNotApplicable;
  QvArray<QvRxObjectPtr> made;
  if (!geometry->explodeToEntities(made))
    return eCannotExplodeEntity;
  pieces.setLength(made.length());
  for (std::uint32_t i = 0; i < made.length(); ++i) {
    if (auto* piece = dynamic_cast<QvDbEntity*>(made[i].get()))
      piece->setPropertiesFrom(entity);
    pieces.setAt(i, made[i]);
  }
  return eOk;
}

void QvDbModelerGeometryImpl::recolor(EntityColor color)
{
  modelerGeometry()->removeColorAttributes();
  auto paint = [color](std::vector<wrWire>& wires) {
    for (wrWire& wire : wires)
      wire.color = color;
  };
  paint(wiresCache.wires);
  wiresCache.validated = true;
  for (wrSilhouette& silhouette : silhouetteCache.silhouettes) {
    paint(silhouette.wires);
    silhouette.validated = true;
  }
}

int QvDbModelerGeometryImpl::getPlane(QvGePlane& plane)
{
  QvModelerGeometry* held = modelerGeometry();
  return held ? held->getPlane(plane) : int(eGeneralModelingFailure);
}
