#include "solids/entities/QvDbModelerGeometryImpl.h"

#include "database/core/QvDbFiler.h"
#include "database/core/QvRoundTripXrecord.h"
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

wrSilhouette* wrSilhouetteCache::findByViewport(const QvDbObjectId& viewportId)
{
  if (viewportId.isNullId())
    return nullptr;
  const auto found = std::find_if(silhouettes.begin(), silhouettes.end(),
                                  [&viewportId](const wrSilhouette& entry) { return entry.viewportId == viewportId; });
  return found != silhouettes.end() ? &*found : nullptr;
}

wrSilhouette* wrSilhouetteCache::findByIndex(std::int32_t viewportIndex)
{
  const auto found = std::find_if(silhouettes.begin(), silhouettes.end(), [viewportIndex](const wrSilhouette& entry) {
    return entry.viewportIndex == viewportIndex;
  });
  return found != silhouettes.end() ? &*found : nullptr;
}

wrSilhouette* wrSilhouetteCache::entryFor(const QvDbObjectId& viewportId)
{
  if (wrSilhouette* found = findByViewport(viewportId))
    return found;
  if (viewportId.isNullId())
    return nullptr;
  if (silhouettes.size() >= kMaxEntries)
    silhouettes.erase(silhouettes.begin(), silhouettes.end() - (kMaxEntries - 1));
  wrSilhouette& entry = silhouettes.emplace_back();
  entry.viewportId = viewportId;
  return &entry;
}

bool wrSilhouetteCache::dropErasedViewports()
{
  return std::erase_if(silhouettes, [](const wrSilhouette& entry) {
           return !entry.viewportId.isNullId() && entry.viewportId.wasErased();
         }) != 0;
}

namespace {

// The block record of model space or of the current layout; null when it cannot be had.
QvDbObjectId activeSpaceOf(QvDbDatabase& database)
{
  try {
    return database.activeLayoutBlockId();
  } catch (const QvError&) {
    return {};
  }
}

// Visits, in order with their index counted from 0, the viewports a stored index
// counts: the viewport table's live records in model space, the current layout's
// switched-on viewports in paper space. False when the database has no active space or
// its viewports cannot be read.
template <class Visit> bool forEachIndexedViewport(QvDbDatabase& database, Visit visit)
{
  const QvDbObjectId space = activeSpaceOf(database);
  if (space.isNullId())
    return false;
  try {
    std::int32_t index = 0;
    if (space == database.modelSpaceRecordId()) {
      const QvSmartPtr<QvDbSymbolTable> table =
          QvDbSymbolTable::cast(database.viewportTableId().openObjectOrThrow(kForRead).get());
      if (!table)
        return false;
      for (QvSmartPtr<QvDbSymbolTableIterator> records = table->makeIterator(); !records->done(); records->step())
        visit(records->getRecordId(), index++);
      return true;
    }
    const QvSmartPtr<QvDbLayout> layout =
        QvDbLayout::cast(database.currentLayoutId().openObjectOrThrow(kForRead).get());
    if (!layout)
      return false;
    const QvSmartPtr<LayoutVpIter> viewports = layout->listViewports();
    for (viewports->start(); !viewports->done(); viewports->step()) {
      const QvSmartPtr<QvDbViewport> viewport = QvDbViewport::cast(viewports->entity(kForRead).get());
      if (viewport && viewport->isSwitchedOn())
        visit(viewports->objectId(), index++);
    }
    return true;
  } catch (const QvError&) {
    return false;
  }
}

} // namespace

void wrSilhouetteCache::resolveViewportIds(QvDbDatabase* database)
{
  if (!indexesUnresolved || !database || activeSpaceOf(*database).isNullId())
    return;
  indexesUnresolved = false;
  forEachIndexedViewport(*database, [this](const QvDbObjectId& id, std::int32_t index) {
    if (wrSilhouette* entry = findByIndex(index))
      entry->viewportId = id;
  });
}

void wrSilhouetteCache::prepareForSave(QvDbDatabase* database)
{
  if (unchangedSinceLoad || !database)
    return;
  resolveViewportIds(database);
  for (wrSilhouette& entry : silhouettes)
    entry.viewportIndex = -1;
  // Without viewports to count, every entry is written with -1, which no index matches.
  if (!forEachIndexedViewport(*database, [this](const QvDbObjectId& id, std::int32_t index) {
        if (wrSilhouette* entry = findByViewport(id))
          entry->viewportIndex = index;
      }))
    return;
  std::erase_if(silhouettes, [](const wrSilhouette& entry) { return entry.viewportIndex < 0; });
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

void QvDbModelerGeometryImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbEntityImpl::writeRoundTripData(object, mode, version);
  if (version <= kDwgR12)
    replaceByExplosion(object, version);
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
