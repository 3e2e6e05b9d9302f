#include "solids/entities/QvDbModelerGeometryImpl.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbCurve.h"
#include "entities/QvDbViewport.h"
#include "geometry/QvGePlane.h"
#include "solids/entities/QvModelerDataFiling.h"
#include "views/QvDbLayout.h"

#include <algorithm>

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

bool wrSilhouette::isSameView(const QvGeVector3d& direction, const QvGeVector3d& up, bool perspectiveView) const
{
  return perspective == perspectiveView &&
         (cameraLocation - cameraTarget).unitCopy().isEqualWithin(direction.unitCopy()) &&
         upVector.unitCopy().isEqualWithin(up.unitCopy());
}

wrSilhouette* wrSilhouetteCache::findByViewport(std::int32_t viewportIndex)
{
  const auto found = std::find_if(silhouettes.begin(), silhouettes.end(), [viewportIndex](const wrSilhouette& entry) {
    return entry.viewportIndex == viewportIndex;
  });
  return found != silhouettes.end() ? &*found : nullptr;
}

wrSilhouette& wrSilhouetteCache::entryFor(std::int32_t viewportIndex)
{
  if (wrSilhouette* found = findByViewport(viewportIndex))
    return *found;
  if (silhouettes.size() >= kMaxEntries)
    silhouettes.erase(silhouettes.begin(), silhouettes.end() - (kMaxEntries - 1));
  wrSilhouette& entry = silhouettes.emplace_back();
  entry.viewportIndex = viewportIndex;
  return entry;
}

namespace {

// How many viewports a silhouette's index counts among; -1 when that cannot be told.
std::int32_t viewportCount(QvDbDatabase& database)
{
  try {
    if (database.databaseImpl()->header().TILEMODE) {
      const QvSmartPtr<QvDbSymbolTable> table =
          QvDbSymbolTable::cast(database.viewportTableId().openObjectOrThrow(kForRead).get());
      return table ? std::int32_t(table->recordIds().length()) : -1;
    }
    const QvSmartPtr<QvDbLayout> layout = QvDbLayout::cast(database.currentLayoutId().openObjectOrThrow(kForRead).get());
    if (!layout)
      return -1;
    std::int32_t count = 0;
    const QvArray<QvDbObjectId>& viewports = layout->viewportIds();
    for (std::uint32_t i = 0; i < viewports.length(); ++i) {
      const QvSmartPtr<QvDbViewport> viewport = QvDbViewport::cast(viewports[i].openObjectOrThrow(kForRead).get());
      count += viewport && viewport->isSwitchedOn();
    }
    return count;
  } catch (const QvError&) {
    return -1;
  }
}

} // namespace

void wrSilhouetteCache::prepareForSave(QvDbDatabase* database)
{
  if (unchangedSinceLoad || !database)
    return;
  const std::int32_t count = viewportCount(*database);
  if (count < 0)
    return;
  std::erase_if(silhouettes, [count](const wrSilhouette& entry) {
    return entry.viewportIndex < 0 || entry.viewportIndex >= count;
  });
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
