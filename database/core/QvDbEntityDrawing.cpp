#include "database/core/QvDbEntity.h"

#include "database/core/QvDbEntityWithGrDataPE.h"
#include "database/core/QvDbGripPointsPE.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/graphics/QvGiDrawObjectForExplode.h"
#include "database/graphics/QvGrDataSaver.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/block/QvDbBlockReference.h"
#include "geometry/QvGeExtents3d.h"
#include "graphics/gi/QvGiFastExtCalc.h"
#include "graphics/gi/QvGiPathNode.h"
#include "graphics/gs/QvGsModel.h"
#include "graphics/gs/QvGsNode.h"
#include "runtime/QvMemoryStream.h"

#include <memory>

namespace {

// Stored graphics are recorded into a memory stream of pages of this size.
constexpr std::uint32_t kGraphicsPageSize = 2048;

void writeLittleEndian(QvStreamBuf* stream, std::int32_t value)
{
  const auto bits = std::uint32_t(value);
  const std::uint8_t bytes[4] = {std::uint8_t(bits), std::uint8_t(bits >> 8), std::uint8_t(bits >> 16),
                                 std::uint8_t(bits >> 24)};
  stream->writeBlock(bytes, sizeof(bytes));
}

QvSmartPtr<QvDbGripPointsPE> gripExtensionOf(const QvDbEntity* entity)
{
  return QvSmartPtr<QvDbGripPointsPE>(kQvNoCheck, entity);
}

// The move of an entity without grip extension: a translation by the offset of the
// first index's point from that grip.
int translateByFirstIndex(QvDbEntity* entity, const QvGePoint3dArray& grips, const QvGePoint3dArray& points,
                          const QvArray<std::int32_t>& indices)
{
  if (indices.isEmpty())
    return eInvalidInput;
  const std::int32_t index = indices[0];
  if (index < 0 || std::uint32_t(index) >= grips.length() || std::uint32_t(index) >= points.length())
    throw QvError_InvalidIndex();
  return entity->transformInPlace(QvGeMatrix4x4::translationOf(points[index] - grips[index]));
}

int appendPieces(int result, const QvArray<QvRxObjectPtr>& pieces, QvDbBlockTableRecord* block,
                 QvArray<QvDbObjectId>* ids)
{
  if (result != eOk)
    return result;
  for (const QvRxObjectPtr& piece : pieces) {
    const QvDbObjectId id = block->appendEntity(QvSmartPtr<QvDbEntity>(piece).get());
    if (ids)
      ids->append(id);
  }
  return eOk;
}

// The container path handed to a graphics model: nodes are pushed at the front, so the
// list runs from the innermost object outward. A node holds the object's id, and the
// object itself only when it has no id.
class QvDbGsPath
{
public:
  class Node : public QvGiPathNode
  {
  public:
    const QvGiPathNode* parentNode() const override { return next.get(); }
    QvDbObjectId persistentId() const override { return id; }
    const QvGiDrawable* transientDrawable() const override { return object.get(); }
    std::int32_t selectionMarker() const override { return -1; }

    std::unique_ptr<Node> next;
    QvDbObjectId id;
    QvSmartPtr<const QvDbObject> object;
  };

  void push(const QvDbObject* object)
  {
    auto node = std::make_unique<Node>();
    node->id = object->drawableId();
    if (node->id.isNullId())
      node->object = object;
    node->next = std::move(m_front);
    m_front = std::move(node);
  }
  void push(const QvDbObjectId& id)
  {
    const QvSmartPtr<QvDbObject> object = id.openObjectOrThrow(kForRead);
    push(object.get());
  }
  const QvGiPathNode* front() const { return m_front.get(); }

private:
  std::unique_ptr<Node> m_front;
};

}

// ---- Traits and drawing ----

std::uint32_t QvDbEntity::setDrawableAttributes(QvGiDrawableTraits* traits) const
{
  requireReadAccess();
  QvDbEntityImpl* d = entityImpl();
  if (const QvSmartPtr<QvGiSubEntityTraits> subEntity(kQvNoCheck, traits); subEntity) {
    subEntity->setLayerId(d->getLayerId());
    subEntity->setPackedColor(d->color);
    subEntity->setLinetypeId(d->getLinetypeId());
    subEntity->setLwValue(d->lineWeight);
    subEntity->setDashScale(d->linetypeScale);
    subEntity->setExtrusionDepth(d->thickness());
    subEntity->setPlotStyleRef(d->plotStyleType, d->plotStyleNameId);
  }
  std::uint32_t flags = QvDbObject::setDrawableAttributes(traits) | kDrawableIsAnEntity;
  if (d->entityFlags & kEntityInvisible)
    flags |= kDrawableIsInvisible;
  return flags;
}

bool QvDbEntity::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  if (const QvSmartPtr<QvDbEntityWithGrDataPE> storedGraphics(kQvNoCheck, this); storedGraphics)
    return storedGraphics->drawStoredGraphics(this, worldDraw);
  return true;
}

int QvDbEntity::geometricExtents(QvGeExtents3d& extents) const
{
  requireReadAccess();
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(entityImpl()->database());
  QvStaticRxObject<QvGiFastExtCalc> calculator;
  calculator.setDrawContext(&context);
  calculator.drawNested(this);
  return calculator.resultExtents(extents) ? eOk : eNullExtents;
}

void QvDbEntityImpl::saveGraphics(const QvDbEntity* entity, QvBinaryData& bytes, int version) const
{
  const QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream(kGraphicsPageSize);
  QvStaticRxObject<QvGrDataSaver> saver;
  saver.setup(stream.get(), database(), version);
  // The size and the count are known at the end; their places are kept first.
  writeLittleEndian(stream.get(), 0);
  writeLittleEndian(stream.get(), 0);
  saver.drawNested(entity);
  const std::uint32_t size = stream->size();
  stream->toStart();
  writeLittleEndian(stream.get(), std::int32_t(size));
  writeLittleEndian(stream.get(), saver.recordCount());
  bytes.setLength(size);
  stream->toStart();
  stream->readBlock(bytes.writableData(), size);
}

// ---- Explode ----

namespace {

// A new anonymous block of the entity's drawing holding the pieces, and a new reference
// to it with the entity's properties.
QvSmartPtr<QvDbEntity> referenceToPieces(const QvDbEntity* entity, const QvArray<QvRxObjectPtr>& pieces)
{
  QvDbDatabase* database = entity->entityImpl()->database();
  if (!database)
    throw QvError(eNoDatabase);
  QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::instantiate();
  QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeThroughClass();
  if (!block)
    throw QvError(eNotInitializedYet);
  block->setName(u"*X");
  const QvDbObjectId blockId =
      QvSmartPtr<QvDbSymbolTable>(database->blockTableId().openObjectOrThrow(kForWrite))->add(block.get());
  for (const QvRxObjectPtr& piece : pieces)
    block->appendEntity(QvSmartPtr<QvDbEntity>(piece).get());
  reference->setPropertiesFrom(entity);
  reference->setBlockTableRecord(blockId);
  return QvSmartPtr<QvDbEntity>(reference.get());
}

}

int QvDbEntity::explode(QvArray<QvRxObjectPtr>&) const
{
  return eNotApplicable;
}

int QvDbEntity::explodeGeometry(QvArray<QvRxObjectPtr>& pieces) const
{
  requireReadAccess();
  QvStaticRxObject<QvGiDrawObjectForExplode> sink;
  return sink.explode(this, pieces);
}

int QvDbEntity::explodeToBlock(QvDbBlockTableRecord* block, QvArray<QvDbObjectId>* ids) const
{
  QvArray<QvRxObjectPtr> pieces;
  const int result = explode(pieces);
  return appendPieces(result, pieces, block, ids);
}

int QvDbEntity::explodeGeometryToBlock(QvDbBlockTableRecord* block, QvArray<QvDbObjectId>* ids) const
{
  QvArray<QvRxObjectPtr> pieces;
  const int result = explodeGeometry(pieces);
  return appendPieces(result, pieces, block, ids);
}

int QvDbEntity::markInGraphicsModel(bool on, const QvArray<QvDbObjectId>* idPath) const
{
  auto* node = dynamic_cast<QvGsNode*>(graphicsNode());
  if (!node)
    return eOk;
  QvDbGsPath path;
  if (idPath) {
    if (idPath->isEmpty())
      return eInvalidInput;
    path.push(idPath->first().openObjectOrThrow(kForRead)->ownerIdChecked());
    for (const QvDbObjectId& id : *idPath) {
      const QvSmartPtr<QvDbObject> object = id.openObjectOrThrow(kForRead);
      path.push(object.get());
      if (const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::cast(object.get()))
        path.push(reference->blockTableRecord());
    }
  }
  else {
    path.push(ownerIdChecked());
    path.push(this);
  }
  node->model().markPath(path.front(), on);
  return eOk;
}

int QvDbEntity::explodeToEntities(QvSmartPtr<QvDbEntity>& replacement, QvDbEntity* entity, int version,
                                  bool handOver)
{
  if (!entity)
    throw QvError(eNullObjectPointer);
  replacement = nullptr;
  QvArray<QvRxObjectPtr> pieces;
  if (version > kDwgR12) {
    QvStaticRxObject<QvGiDrawObjectForExplode> sink;
    sink.explode(entity, pieces);
  }
  else {
    const QvDbDatabase* database = entity->entityImpl()->database();
    const QvDbHostAppServices* services = database ? database->hostServices() : nullptr;
    QvStaticRxObject<QvGiDrawObjectForExplodeAsR12> sink(services ? services->explodeDeviation() : 0.0,
                                                         services ? services->getR12SaveAccuracy() : 8);
    sink.explode(entity, pieces);
  }

  if (pieces.isEmpty())
    return entity->setErased(true);
  QvSmartPtr<QvDbEntity> piece = pieces.length() == 1 ? QvSmartPtr<QvDbEntity>(pieces[0])
                                                      : referenceToPieces(entity, pieces);
  if (piece->isDatabaseResident())
    entity->swapIdWith(piece->selfId(), true, true);
  else if (handOver)
    entity->handOverIdentityTo(piece.get(), true, true);
  replacement = piece;
  return eOk;
}

// ---- Grips, stretch and snap points ----

int QvDbEntity::gripPoints(QvGePoint3dArray& points) const
{
  if (const QvSmartPtr<QvDbGripPointsPE> grips = gripExtensionOf(this))
    return grips->gripPoints(this, points);
  return eNotImplemented;
}

int QvDbEntity::moveGrips(const QvGePoint3dArray& points, const QvArray<std::int32_t>& indices)
{
  if (const QvSmartPtr<QvDbGripPointsPE> grips = gripExtensionOf(this))
    return grips->moveGrips(this, points, indices);
  if (indices.isEmpty())
    return eInvalidInput;
  QvGePoint3dArray own;
  gripPoints(own);
  return translateByFirstIndex(this, own, points, indices);
}

int QvDbEntity::stretchPoints(QvGePoint3dArray& points) const
{
  if (const QvSmartPtr<QvDbGripPointsPE> grips = gripExtensionOf(this))
    return grips->stretchPoints(this, points);
  return eNotImplemented;
}

int QvDbEntity::moveStretchPoints(const QvGePoint3dArray& points, const QvArray<std::int32_t>& indices)
{
  if (const QvSmartPtr<QvDbGripPointsPE> grips = gripExtensionOf(this))
    return grips->moveStretchPoints(this, points, indices);
  if (indices.isEmpty())
    return eInvalidInput;
  QvGePoint3dArray own;
  stretchPoints(own);
  return translateByFirstIndex(this, own, points, indices);
}

int QvDbEntity::snapPoints(int snapMode, std::int32_t selectionMarker, const QvGePoint3d& pickPoint,
                           const QvGePoint3d& lastPoint, const QvGeMatrix4x4& worldToEye, QvGePoint3dArray& points,
                           const QvGeMatrix4x4& insertion) const
{
  if (const QvSmartPtr<QvDbGripPointsPE> grips = gripExtensionOf(this))
    return grips->snapPoints(this, snapMode, selectionMarker, pickPoint, lastPoint, worldToEye, points, insertion);
  return eNotImplemented;
}
