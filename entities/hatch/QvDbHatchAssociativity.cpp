// Loops built from database objects and the two-way link between an associative hatch
// and the objects its loops came from: the loop lists them, each lists the hatch among its
// persistent reactors.
#include "entities/hatch/QvDbHatch.h"

#include "database/conversion/QvDbIdMapping.h"
#include "database/conversion/QvDbVersionConversion.h"
#include "database/core/QvDbEvalWatcherPE.h"
#include "database/drawing/QvDbDatabase.h"
#include "entities/hatch/QvHatchBoundaryCurves.h"
#include "entities/text/QvDbMText.h"
#include "entities/text/QvDbText.h"
#include "entities/tolerance/QvDbFcf.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"

#include <algorithm>

namespace {

// Gives the object the hatch as a persistent reactor unless it has it already.
void addHatchReactor(QvDbObject* source, const QvDbObjectId& hatchId)
{
  if (!source->hasPersistentReactor(hatchId))
    source->addPersistentReactor(hatchId);
}

bool isTextBoxSource(const QvDbObject* object)
{
  const QvRxClass* kind = object->classOf();
  return kind->inheritsFrom(QvDbText::classDescriptor()) || kind->inheritsFrom(QvDbMText::classDescriptor()) ||
         kind->inheritsFrom(QvDbFcf::classDescriptor());
}

// The curve in the plane's own coordinates with its z dropped; a circular arc that the
// flattening keeps round stays one, another becomes an elliptical arc.
std::unique_ptr<QvGeCurve3d> flattened(std::unique_ptr<QvGeCurve3d> curve, const QvGeMatrix4x4& toPlane)
{
  if (curve->kind() == kGeCircArc3d)
    curve = std::make_unique<QvGeEllipArc3d>(static_cast<const QvGeCircArc3d&>(*curve));
  curve->applyMatrix(toPlane);
  if (curve->kind() != kGeEllipArc3d)
    return curve;
  auto& ellipse = static_cast<QvGeEllipArc3d&>(*curve);
  // A tilted circle flattens onto conjugate axes; a circle seen edge-on bounds nothing.
  QvGeStatus status = kGeStatusOk;
  ellipse.makePrincipalAxes(geGlobalTolerance, status);
  if (status != kGeStatusOk || ellipse.minorRadius() <= geGlobalTolerance.equalPoint)
    throw QvError(eDegenerateGeometry);
  if (!ellipse.isCircle())
    return curve;
  auto arc = std::make_unique<QvGeCircArc3d>();
  arc->assignArc(ellipse.centerPoint(), ellipse.majorAxis().cross(ellipse.minorAxis()), ellipse.majorAxis(),
                 ellipse.majorRadius(), ellipse.startAngle(), ellipse.endAngle());
  return arc;
}

bool hasAnySource(const std::vector<QvDbHatchImpl::Loop>& loops)
{
  for (const QvDbHatchImpl::Loop& loop : loops)
    if (!loop.sourceIds.isEmpty())
      return true;
  return false;
}

}

// ---- Loops from objects ----

std::vector<std::unique_ptr<QvGeCurve2d>>& QvDbHatchImpl::Loop::edgeArray()
{
  if (isPolyline())
    throw QvError(eInvalidInput);
  return edges;
}

void QvDbHatchImpl::Loop::setEdgesFromCurves(const std::vector<SourceCurves>& sources)
{
  flags &= ~kHatchLoopPolyline;
  polyline.reset();
  std::vector<std::unique_ptr<QvGeCurve2d>>& chain = edgeArray();
  for (const SourceCurves& source : sources)
    for (const std::unique_ptr<QvGeCurve3d>& curve : source.curves)
      if (std::unique_ptr<QvGeCurve2d> edge = curve3dToHatchEdge(*curve))
        chain.push_back(std::move(edge));
}

void QvDbHatchImpl::Loop::buildFromObjects(const QvArray<QvDbObjectId>& ids, const QvGePlane& plane,
                                           std::int32_t loopFlags, bool associative, const QvDbObjectId& hatchId,
                                           bool solidFill)
{
  const bool registering = associative && !hatchId.isNullId();
  QvGeMatrix4x4 dropZ;
  dropZ.assignAxes(QvGePoint3d::originPoint, QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector, QvGeVector3d());
  const QvGeMatrix4x4 toPlane = dropZ * QvGeMatrix4x4::inverseFrameOfPlanarEnt(plane);
  std::vector<SourceCurves> sources;
  std::vector<QvSmartPtr<QvDbObject>> opened;
  for (const QvDbObjectId& id : ids) {
    QvSmartPtr<QvDbObject> object = id.openObjectOrThrow(registering ? kForWrite : kForRead);
    const QvSmartPtr<QvDbEntity> entity = QvDbEntity::cast(object.get());
    SourceCurves source;
    source.id = id;
    if (!entity || !collectBoundaryCurves(source.curves, entity.get()))
      continue;
    source.textBox = isTextBoxSource(entity.get());
    for (std::unique_ptr<QvGeCurve3d>& curve : source.curves)
      curve = flattened(std::move(curve), toPlane);
    sources.push_back(std::move(source));
    opened.push_back(std::move(object));
  }
  if (sources.empty())
    throw QvError(eInvalidInput);
  setEdgesFromCurves(sources);
  if (solidFill)
    checkClosedChain();
  flags = (loopFlags | (sources.front().textBox ? kHatchLoopTextbox : 0)) & ~kHatchLoopPolyline;
  if (!associative)
    return;
  for (const SourceCurves& source : sources)
    sourceIds.append(source.id);
  if (registering)
    for (const QvSmartPtr<QvDbObject>& object : opened)
      addHatchReactor(object.get(), hatchId);
}

void QvDbHatch::appendLoopFromObjects(std::int32_t flags, const QvArray<QvDbObjectId>& ids)
{
  // Checked first: sources registered with a hatch that then cannot take the loop would
  // name it for nothing.
  requireWriteAccess();
  QvDbHatchImpl* d = impl();
  QvGePlane plane;
  QvDbPlanarity planarity;
  containingPlane(plane, planarity);
  const QvDbObjectId hatchId = isNewObject() ? QvDbObjectId() : d->objectId();
  QvDbHatchImpl::Loop loop;
  loop.buildFromObjects(ids, plane, flags, d->associative, hatchId, d->solidFill);
  d->clearCaches();
  d->loops.push_back(std::move(loop));
}

// ---- Link to the sources ----

void QvDbHatchImpl::attachToSources()
{
  for (const Loop& loop : loops)
    for (const QvDbObjectId& id : loop.sourceIds)
      addHatchReactor(id.openObjectOrThrow(kForWrite).get(), objectId());
}

void QvDbHatchImpl::detachFromSources()
{
  for (const Loop& loop : loops)
    for (const QvDbObjectId& id : loop.sourceIds)
      if (const QvSmartPtr<QvDbObject> source = id.fetchObject(kForWrite))
        source->removePersistentReactor(objectId());
}

void QvDbHatch::closeHook()
{
  QvDbHatchImpl* d = impl();
  const QvDbDatabase* drawing = d->database();
  if (!d->associative || !drawing || drawing->isSaving() || isUndoing())
    return;
  // A clone is registered by the translation of its sources' reactors.
  if (isNewObject()) {
    if (!isErased() && !isMarkedCloned())
      d->attachToSources();
    return;
  }
  // Undo gives the sources their reactors back by itself.
  if (eraseStateChangedSinceOpen()) {
    if (isErased())
      d->detachFromSources();
    else
      d->attachToSources();
    return;
  }
  // A conversion does not recompute from what it has only half converted.
  if (isModified() && !databaseStateFlag(drawing))
    notifyEvalWatcher(this, this);
}

void QvDbHatch::moveToNewOwner(QvDbIdPair& pair, QvDbObject* owner, QvDbIdMapping& mapping)
{
  QvDbEntity::moveToNewOwner(pair, owner, mapping);
  QvDbHatchImpl* d = impl();
  if (!d->associative)
    return;
  const QvSmartPtr<QvDbObject> object = pair.key.openObjectOrThrow(kForRead);
  const QvSmartPtr<QvDbHatch> original = QvDbHatch::cast(object.get());
  if (!original)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbHatch::classDescriptor());
  const QvDbObjectId selfId = d->objectId();
  // The translation of references turns a cloned source's entry of the original into one
  // of this clone: an entry of the clone already there would be a second.
  std::vector<QvSmartPtr<QvDbObject>> clonedSources;
  bool allCloned = true;
  for (const QvDbHatchImpl::Loop& loop : original->impl()->loops) {
    for (const QvDbObjectId& id : loop.sourceIds) {
      QvDbIdPair sourcePair;
      sourcePair.key = id;
      if (!mapping.lookup(sourcePair) || !sourcePair.isCloned) {
        allCloned = false;
        continue;
      }
      QvSmartPtr<QvDbObject> clone = sourcePair.value.openObjectOrThrow(kForWrite);
      clone->removePersistentReactor(selfId);
      clonedSources.push_back(std::move(clone));
    }
  }
  if (allCloned)
    return;
  // The clone follows nothing: the sources that came along must not name it.
  requireWriteAccess();
  d->associative = false;
  for (const QvSmartPtr<QvDbObject>& clone : clonedSources)
    clone->removePersistentReactor(pair.key);
  dropAllSourceIds();
}

void QvDbHatch::watchEraseChanged(const QvDbObject* object, bool erased)
{
  requireNotifyAccess();
  QvDbHatchImpl* d = impl();
  const QvDbDatabase* drawing = d->database();
  if (!erased || !d->associative || (drawing && drawing->isSaving()) || object->isUndoing())
    return;
  const QvDbObjectId sourceId = object->objectImpl()->objectId();
  auto named = [&](const QvDbHatchImpl::Loop& loop) {
    return std::find(loop.sourceIds.begin(), loop.sourceIds.end(), sourceId) != loop.sourceIds.end();
  };
  if (std::none_of(d->loops.begin(), d->loops.end(), named))
    return;
  upgradeFromNotifyForWrite();
  requireWriteAccess();
  for (QvDbHatchImpl::Loop& loop : d->loops)
    for (std::uint32_t i = loop.sourceIds.length(); i-- > 0;)
      if (loop.sourceIds[i] == sourceId)
        loop.sourceIds.removeAt(i);
  if (!hasAnySource(d->loops))
    d->associative = false;
}
