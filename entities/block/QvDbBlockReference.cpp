#include "entities/block/QvDbBlockReference.h"

#include "database/classes/QvDbClassTable.h"
#include "database/conversion/QvDbCloneFilers.h"
#include "database/conversion/QvDbIdMapping.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvSymbolNames.h"
#include "entities/QvDbCurve.h"
#include "entities/QvDbLoadChecks.h"
#include "entities/QvDbSequenceEnd.h"
#include "entities/block/QvDbInsertFields.h"
#include "entities/text/QvDbAttribute.h"
#include "entities/text/QvDbText.h"
#include "geometry/QvGePlane.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "graphics/gi/QvGiClipBoundary.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"
#include "objects/filters/QvDbSpatialFilter.h"

#include <cmath>
#include <vector>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbBlockReference, QvDbEntity, 7)
QV_DEFINE_DB_FACTORY(QvDbBlockReference, QvDbBlockReferenceImpl)

namespace {

constexpr const char16_t* kAttributeClass = u"AcDbAttribute";
constexpr double kZeroScale = 1e-15;
constexpr double kUniformScaleTolerance = 1e-10;
constexpr double kElevationTolerance = 1e-10;

constexpr int kMessageErased = 362;
constexpr int kMessageRecord = 363;
constexpr int kMessageMissing = 364;
constexpr int kMessageZeroScale = 365;
constexpr int kMessageNoZeroScale = 366;

// The depth of references drawing inside one another on this thread.
thread_local int t_nesting = 0;

class NestingScope
{
public:
  NestingScope() { ++t_nesting; }
  ~NestingScope() { --t_nesting; }
  NestingScope(const NestingScope&) = delete;
  NestingScope& operator=(const NestingScope&) = delete;
  bool tooDeep() const { return t_nesting > QvDbBlockReference::kMaxNesting; }
};

// The model matrices and the clip a reference pushes on the geometry, popped in reverse
// when the scope ends early through an exception.
class PushedGeometry
{
public:
  explicit PushedGeometry(QvGiWorldGeometry& geometry)
      : m_geometry(geometry)
  {
  }
  PushedGeometry(const PushedGeometry&) = delete;
  PushedGeometry& operator=(const PushedGeometry&) = delete;
  ~PushedGeometry()
  {
    try {
      for (; m_models > 0; --m_models)
        m_geometry.popModelMatrix();
      if (m_clipped)
        m_geometry.endClipBoundary();
    }
    catch (const QvError&) {
      // The geometry's own stack is beyond repair; what it answers is kept.
    }
  }

  void pushModelMatrix(const QvGeMatrix4x4& matrix)
  {
    m_geometry.pushModelMatrix(matrix);
    ++m_models;
  }
  void popModelMatrix()
  {
    --m_models;
    m_geometry.popModelMatrix();
  }
  void noteClip() { m_clipped = true; }
  void endClip()
  {
    if (!m_clipped)
      return;
    m_clipped = false;
    m_geometry.endClipBoundary();
  }

private:
  QvGiWorldGeometry& m_geometry;
  int m_models = 0;
  bool m_clipped = false;
};

bool isUnitZ(const QvGeVector3d& normal)
{
  return normal == QvGeVector3d::zAxisVector;
}

// The one anonymous block of the kind (*U, *D, *X...) that no reference names; null when
// there is none or more than one.
QvDbObjectId unreferencedAnonymousBlock(QvDbDatabase* database, const QvString& kind)
{
  const QvSmartPtr<QvDbSymbolTable> blocks(database->blockTableId().openObjectOrThrow(kForRead).get());
  QvDbObjectId found;
  for (const QvDbObjectId& id : blocks->recordIds()) {
    const QvSmartPtr<QvDbBlockTableRecord> block(kQvNoCheck, id.fetchObject(kForRead).get());
    if (!block || !block->isAnonymous() || isModelOrPaperSpaceName(block->getName()) ||
        block->getName().firstChars(kind.length()).compareNoCase(kind) != 0)
      continue;
    QvArray<QvDbObjectId> references;
    block->blockReferenceIds(references);
    if (!references.isEmpty())
      continue;
    if (!found.isNullId())
      return QvDbObjectId();
    found = id;
  }
  return found;
}

// Names a block after the whole file is read: an R12 file may define its blocks after
// the references to them. A name still absent becomes a new empty block, reported; an
// empty name, which no block can hold, a new empty anonymous block, and an anonymous name
// (*U99) the one block of its kind (*U) that nothing references, whose name the file lost
// (so that what it holds is drawn), else a new one of its kind, which the table numbers.
class BlockNameResolver final : public QvDxfLoadResolver
{
public:
  BlockNameResolver(const QvDbObjectId& referenceId, const QvString& name, QvDbAuditInfo* info)
      : m_referenceId(referenceId)
      , m_name(name)
      , m_info(info)
  {
  }

  void resolve(QvDbDatabase* database) override
  {
    const QvSmartPtr<QvDbBlockReference> reference(m_referenceId.openObjectOrThrow(kForWrite).get());
    const bool nameless = m_name.isEmpty();
    QvDbObjectId blockId = nameless ? QvDbObjectId() : findBlockRecordIdByName(database, m_name);
    if (blockId.isNullId()) {
      const bool anonymous = !nameless && m_name[0] == u'*' && !isModelOrPaperSpaceName(m_name);
      if (anonymous)
        blockId = unreferencedAnonymousBlock(database, m_name.firstChars(2));
      if (blockId.isNullId()) {
        const QvSmartPtr<QvDbSymbolTable> blocks(database->blockTableId().openObjectOrThrow(kForWrite).get());
        const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
        block->setName(nameless ? QvString(u"*U") : anonymous ? m_name.firstChars(2) : m_name);
        blockId = blocks->add(block.get());
      }
      const QvString missing =
          nameless ? auditMessage(database, kMessageEmptyName) : auditMessage(database, kMessageMissing, m_name.text());
      const QvString made =
          nameless || anonymous ? u"Set to " + symbolTableRecordName(blockId) : auditMessage(database, kMessageCreated);
      if (m_info) {
        m_info->printError(reference.get(), missing, auditMessage(database, kMessageInvalid), made);
        m_info->addErrorsFound(1);
        m_info->addErrorsFixed(1);
      }
      else {
        warnHost(database, QvString::format(u"%ls: %ls - %ls", auditObjectText(reference.get()).text(), missing.text(),
                                            made.text()));
      }
    }
    reference->setBlockTableRecord(blockId);
  }

private:
  QvDbObjectId m_referenceId;
  QvString m_name;
  QvDbAuditInfo* m_info;
};

}

QvDbObjectId findBlockRecordIdByName(QvDbDatabase* database, const QvString& name)
{
  if (!database)
    return QvDbObjectId();
  const QvSmartPtr<QvDbSymbolTable> blocks(database->blockTableId().openObjectOrThrow(kForRead).get());
  return blocks->getAt(name);
}

// ---- Record ----

bool QvDbBlockReferenceImpl::acceptsEntityClass(const QvRxClass* entityClass) const
{
  for (const QvRxClass* c = entityClass; c; c = c->parentClass())
    if (c->className() == kAttributeClass)
      return true;
  return false;
}

void QvDbBlockReferenceImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbEntityImpl::writeRoundTripData(object, mode, version);
  std::vector<QvDbObjectId> attributes;
  for (const QvSmartPtr<QvDbObjectIterator> it = makeIterator(); !it->done(); it->step())
    attributes.push_back(it->objectId());
  for (const QvDbObjectId& id : attributes)
    if (const QvSmartPtr<QvDbObject> attribute = id.fetchObject(kForWrite); QvDbAttribute::cast(attribute.get()))
      attribute->objectImpl()->writeRoundTripData(attribute.get(), mode, version);
}

void QvDbBlockReferenceImpl::ensureSequenceEnd()
{
  if (entityCount() > 0)
    QvEntitySeqEndContainer::ensureSequenceEnd();
}

QvGeMatrix4x4 QvDbBlockReferenceImpl::blockTransform() const
{
  QvGeMatrix4x4 transform = QvGeMatrix4x4::translationOf(position - QvGePoint3d::originPoint);
  transform.postMultiply(QvGeMatrix4x4::frameOfNormal(normal));
  transform.postMultiply(QvGeMatrix4x4::rotationOf(rotation, QvGeVector3d::zAxisVector, QvGePoint3d::originPoint));
  transform.postMultiply(QvGeMatrix4x4::scalingOf(QvGeVector3d(scaleFactors.sx, scaleFactors.sy, scaleFactors.sz),
                                                  QvGePoint3d::originPoint));
  return transform;
}

void QvDbBlockReferenceImpl::setBlockRecordId(const QvDbObjectId& id)
{
  if (id == blockRecordId)
    return;
  QvDbBlockTableRecord::removeBlockReferenceId(blockRecordId, objectId());
  blockRecordId = id;
  isRegistered = QvDbBlockTableRecord::addBlockReferenceId(blockRecordId, objectId());
}

void QvDbBlockReferenceImpl::repairZeroScale(QvDbAuditInfo* info)
{
  double* factors[] = {&scaleFactors.sx, &scaleFactors.sy, &scaleFactors.sz};
  if (std::all_of(std::begin(factors), std::end(factors), [](const double* f) { return std::fabs(*f) > kZeroScale; }))
    return;
  const QvDbDatabase* db = database();
  const QvString text = auditMessage(db, kMessageZeroScale, scaleFactors.sx, scaleFactors.sy, scaleFactors.sz);
  if (info)
    reportRepair(info, objectId(), text, auditMessage(db, kMessageNoZeroScale), u"1.0");
  else
    warnHost(db, QvString::format(u"%ls:\n%ls", objectDescription(objectId()).text(), text.text()));
  for (double* factor : factors)
    if (std::fabs(*factor) <= kZeroScale)
      *factor = 1.0;
}

void QvDbBlockReferenceImpl::audit(QvDbAuditInfo* info)
{
  QvDbEntityImpl::audit(info);
  checkAndRepairList(info);
  repairZeroScale(info);
  QvDbDatabase* db = database();
  const bool repair = info->repairsErrors();
  const QvSmartPtr<QvDbObject> self = objectId().fetchObject(kForRead, true);
  if (!blockRecordId.fetchObject(kForRead)) {
    info->addErrorsFound(1);
    if (const QvSmartPtr<QvDbObject> erased = blockRecordId.fetchObject(kForRead, true)) {
      info->printError(self.get(), auditMessage(db, kMessageErased, auditObjectText(erased.get()).text()),
                       auditMessage(db, kMessageInvalid), auditMessage(db, kMessageUnerased));
      if (repair)
        blockRecordId.openObjectOrThrow(kForWrite, true)->setErased(false);
    }
    else {
      info->printError(self.get(), auditMessage(db, kMessageRecord, auditIdText(blockRecordId).text()),
                       auditMessage(db, kMessageInvalid), auditMessage(db, kMessageCreated));
      if (repair && db) {
        // A block of the generated name stands in, with its name as its only text.
        const QvString name = auditGeneratedNameForId(blockRecordId);
        QvDbObjectId replacement = findBlockRecordIdByName(db, name);
        if (replacement.isNullId()) {
          const QvSmartPtr<QvDbSymbolTable> blocks(db->blockTableId().openObjectOrThrow(kForWrite).get());
          const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
          block->setName(name);
          replacement = blocks->add(block.get());
          const QvSmartPtr<QvDbText> text = QvDbText::makeObject();
          text->putTextString(name);
          block->appendEntity(text.get());
        }
        blockRecordId = replacement;
        isRegistered = false;
      }
    }
    if (repair)
      info->addErrorsFixed(1);
  }
  if (repair) {
    QvDbBlockTableRecord::removeBlockReferenceId(blockRecordId, objectId());
    isRegistered = QvDbBlockTableRecord::addBlockReferenceId(blockRecordId, objectId());
  }
}

bool QvDbBlockReferenceImpl::beginXclip(QvGiWorldDraw* worldDraw, const QvDbObjectId& extensionId)
{
  if (extensionId.isNullId())
    return false;
  const QvSmartPtr<QvDbObject> extension = extensionId.fetchObject(kForRead);
  if (!extension)
    return false;
  const QvSmartPtr<QvDbDictionary> dictionary(extension.get());
  const QvSmartPtr<QvDbObject> filters = dictionary->openEntry(kFilterDictionaryName, kForRead);
  if (!filters)
    return false;
  const QvSmartPtr<QvDbObject> entry = QvSmartPtr<QvDbDictionary>(filters.get())->openEntry(kSpatialFilterKey, kForRead);
  if (!entry)
    return false;
  const QvSmartPtr<QvDbSpatialFilter> filter(entry.get());
  if (!filter->isEnabled())
    return false;
  QvGiClipBoundary boundary;
  filter->getDefinition(boundary);
  // The frame follows the drawing being drawn, not the filter's own.
  const QvGiContext* context = worldDraw->drawContext();
  const QvDbDatabase* drawing = context ? context->database() : nullptr;
  boundary.drawBoundary = drawing ? drawing->currentXCLIPFRAME() : boundary.drawBoundary;
  worldDraw->worldGeometry().beginClipBoundary(boundary);
  return true;
}

QvGePoint3d QvDbBlockReferenceImpl::planePosition() const
{
  return isUnitZ(normal) ? position : multiplyMatrixPoint(QvGeMatrix4x4::inverseFrameOfNormal(normal), position);
}

QvString QvDbBlockReferenceImpl::blockName() const
{
  return blockRecordId.fetchObject(kForRead) ? symbolTableRecordName(blockRecordId) : QvString();
}

void QvDbBlockReferenceImpl::readBlockName(QvDbDxfFiler* filer)
{
  const QvString name = filer->readString();
  const QvDbObjectId blockId = name.isEmpty() ? QvDbObjectId() : findBlockRecordIdByName(database(), name);
  if (!blockId.isNullId()) {
    setBlockRecordId(blockId);
    return;
  }
  // A block the file defines later, or never.
  if (QvDbFilerController* controller = filer->controller())
    controller->addLoadResolver(std::make_unique<BlockNameResolver>(objectId(), name, loadAuditOf(this)));
}

void QvDbBlockReferenceImpl::finishDwgRead(QvDbDwgFiler* filer)
{
  if (!isUnitZ(normal))
    position = multiplyMatrixPoint(QvGeMatrix4x4::frameOfNormal(normal), position);
  // Files of R2000 and later keep each block's list of references themselves.
  isRegistered = !objectId().isNullId() && filer->dwgVersion() >= kDwgAC1500 && filer->filerKind() != kCopyFiler;
}

void QvDbBlockReferenceImpl::finishRead(QvDbAuditInfo* info)
{
  if (!r12Normal.isZeroLength())
    normal = r12Normal;
  normal = auditNormalVector(normal, info, objectId());
  if (std::fabs(r12Elevation) > kElevationTolerance && !r12ZSeen)
    position.z = r12Elevation;
  r12Normal = QvGeVector3d();
  r12Elevation = 0.0;
  r12ZSeen = false;
  repairZeroScale(info);
  if (!isUnitZ(normal))
    position = multiplyMatrixPoint(QvGeMatrix4x4::frameOfNormal(normal), position);
}

// ---- Accessors ----

QvSmartPtr<QvDbBlockReference> QvDbBlockReference::instantiate()
{
  return makeObject();
}

QvDbObjectId QvDbBlockReference::blockTableRecord() const
{
  requireReadAccess();
  return referenceImpl()->blockRecordId;
}

QvGePoint3d QvDbBlockReference::position() const
{
  requireReadAccess();
  return referenceImpl()->position;
}

QvGeScaleFactors QvDbBlockReference::scaleFactors() const
{
  requireReadAccess();
  return referenceImpl()->scaleFactors;
}

double QvDbBlockReference::rotation() const
{
  requireReadAccess();
  return referenceImpl()->rotation;
}

QvGeVector3d QvDbBlockReference::normal() const
{
  requireReadAccess();
  return referenceImpl()->normal;
}

QvGeMatrix4x4 QvDbBlockReference::blockTransform() const
{
  requireReadAccess();
  return referenceImpl()->blockTransform();
}

QvGeMatrix4x4 QvDbBlockReference::drawingTransform() const
{
  QvGeMatrix4x4 transform = blockTransform();
  if (const QvSmartPtr<QvDbBlockTableRecord> block =
          QvDbBlockTableRecord::cast(referenceImpl()->blockRecordId.fetchObject(kForRead).get()))
    transform.postMultiply(QvGeMatrix4x4::translationOf(QvGePoint3d::originPoint - block->origin()));
  return transform;
}

void QvDbBlockReference::setBlockTableRecord(const QvDbObjectId& id)
{
  requireWriteAccess();
  referenceImpl()->setBlockRecordId(id);
}

void QvDbBlockReference::setPosition(const QvGePoint3d& position)
{
  requireWriteAccess();
  referenceImpl()->position = position;
}

void QvDbBlockReference::setScaleFactors(const QvGeScaleFactors& scale)
{
  requireWriteAccess();
  for (double factor : {scale.sx, scale.sy, scale.sz})
    if (std::fabs(factor) <= kZeroScale)
      throw QvError(eInvalidInput);
  QvDbBlockReferenceImpl* d = referenceImpl();
  if (const QvSmartPtr<QvDbObject> object = d->blockRecordId.fetchObject(kForRead)) {
    const QvSmartPtr<QvDbBlockTableRecord> block(object.get());
    if (block->scalingMode() == 1 && (std::fabs(scale.sx - scale.sy) > kUniformScaleTolerance ||
                                      std::fabs(scale.sy - scale.sz) > kUniformScaleTolerance))
      throw QvError(eCannotScaleNonUniformly);
  }
  d->scaleFactors = scale;
}

void QvDbBlockReference::setRotation(double rotation)
{
  requireWriteAccess();
  referenceImpl()->rotation = rotation;
}

void QvDbBlockReference::setNormal(const QvGeVector3d& normal)
{
  requireWriteAccess();
  referenceImpl()->normal = normal;
}

int QvDbBlockReference::setBlockTransform(const QvGeMatrix4x4& matrix)
{
  if (!matrix.hasPerpendicularAxes())
    return eCannotTransformNonOrtho;
  requireWriteAccess();
  QvDbBlockReferenceImpl* d = referenceImpl();
  if (const QvSmartPtr<QvDbBlockTableRecord> block =
          QvDbBlockTableRecord::cast(d->blockRecordId.fetchObject(kForRead).get()))
    if (block->scalingMode() == 1 && !matrix.isConformal())
      return eCannotScaleNonUniformly;
  const QvGeVector3d zAxis = matrix.zColumn();
  QvGeScaleFactors scale(matrix.xColumn().norm(), matrix.yColumn().norm(), zAxis.norm());
  const QvGeVector3d normal = zAxis / scale.sz;
  QvGeMatrix4x4 inPlane = QvGeMatrix4x4::inverseFrameOfNormal(normal) * matrix;
  if (inPlane.det3() <= 0.0)
    scale.sx = -scale.sx;
  const double xOfX = inPlane(0, 0) / scale.sx;
  const double yOfX = inPlane(1, 0) / scale.sx;
  d->position = QvGePoint3d::originPoint + matrix.translationColumn();
  d->scaleFactors = scale;
  d->normal = normal;
  d->rotation = std::atan2(yOfX, xOfX);
  return eOk;
}

QvSmartPtr<QvDbObjectIterator> QvDbBlockReference::attributeIterator() const
{
  requireReadAccess();
  return referenceImpl()->makeIterator();
}

QvDbObjectId QvDbBlockReference::appendAttribute(QvDbEntity* attribute)
{
  requireWriteAccess();
  QvDbBlockReferenceImpl* d = referenceImpl();
  if (!attribute || !d->acceptsEntityClass(attribute->classOf()))
    throw QvError(eNotThatKindOfClass);
  return d->addEntityId(attribute);
}

QvSmartPtr<QvDbSequenceEnd> QvDbBlockReference::openSequenceEnd(int mode) const
{
  requireReadAccess();
  const QvSmartPtr<QvDbObject> object = referenceImpl()->sequenceEndId.fetchObject(mode);
  return object ? QvSmartPtr<QvDbSequenceEnd>(object.get()) : QvSmartPtr<QvDbSequenceEnd>();
}

// ---- Drawing ----

std::uint32_t QvDbBlockReference::setDrawableAttributes(QvGiDrawableTraits* traits) const
{
  return QvDbEntity::setDrawableAttributes(traits) | kAttributeChildrenByBlock;
}

bool QvDbBlockReference::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  drawCells(worldDraw, 1, 1, QvGeVector3d(), QvGeVector3d());
  return true;
}

void QvDbBlockReference::drawCells(QvGiWorldDraw* worldDraw, int rows, int columns, const QvGeVector3d& columnStep,
                                   const QvGeVector3d& rowStep) const
{
  requireReadAccess();
  const QvDbBlockReferenceImpl* d = referenceImpl();
  const QvSmartPtr<QvDbBlockTableRecord> block =
      QvDbBlockTableRecord::cast(d->blockRecordId.fetchObject(kForRead).get());
  if (!block)
    return;
  const NestingScope nesting;
  if (nesting.tooDeep())
    return;
  // An external reference's drawing loads before its origin is read: attaching moves it.
  block->resolveExternalReference();
  QvGeMatrix4x4 transform = d->blockTransform();
  transform.postMultiply(QvGeMatrix4x4::translationOf(QvGePoint3d::originPoint - block->origin()));
  transform.zeroSmallEntries();

  QvGiWorldGeometry& geometry = worldDraw->worldGeometry();
  PushedGeometry pushed(geometry);
  pushed.pushModelMatrix(transform);
  if (QvDbBlockReferenceImpl::beginXclip(worldDraw, extensionDictionaryId()))
    pushed.noteClip();
  const auto eachCell = [&](auto draw) {
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < columns; ++column) {
        if (worldDraw->abortRequested())
          return;
        draw(double(column) * columnStep + double(row) * rowStep);
      }
  };
  // Each cell moves the block by its offset inside the reference's frame.
  eachCell([&](const QvGeVector3d& offset) {
    if (offset.isZeroLength()) {
      geometry.drawNested(block.get());
      return;
    }
    pushed.pushModelMatrix(QvGeMatrix4x4::translationOf(offset));
    geometry.drawNested(block.get());
    pushed.popModelMatrix();
  });
  pushed.popModelMatrix();

  if (worldDraw->regenKind() != kGiForExplode && d->entityCount() > 0) {
    std::vector<QvSmartPtr<QvDbEntity>> attributes;
    for (const QvSmartPtr<QvDbObjectIterator> it = d->makeIterator(); !it->done(); it->step())
      if (QvSmartPtr<QvDbEntity> attribute = it->entity(kForRead))
        attributes.push_back(std::move(attribute));
    // Attributes are kept in world coordinates: only each cell's offset moves them.
    eachCell([&](const QvGeVector3d& offset) {
      const QvGeVector3d moved = multiplyMatrixVector(transform, offset);
      const bool shifted = !moved.isZeroLength();
      if (shifted)
        pushed.pushModelMatrix(QvGeMatrix4x4::translationOf(moved));
      for (const QvSmartPtr<QvDbEntity>& attribute : attributes) {
        if (worldDraw->abortRequested())
          break;
        geometry.drawNested(attribute.get());
      }
      if (shifted)
        pushed.popModelMatrix();
    });
  }
  pushed.endClip();
}

// ---- Transformation and explode ----

int QvDbBlockReference::containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const
{
  requireReadAccess();
  const QvSmartPtr<QvDbBlockTableRecord> block =
      QvDbBlockTableRecord::cast(referenceImpl()->blockRecordId.fetchObject(kForRead).get());
  if (!block)
    return eNotApplicable;
  QvGeMatrix4x4 transform = referenceImpl()->blockTransform();
  transform.postMultiply(QvGeMatrix4x4::translationOf(QvGePoint3d::originPoint - block->origin()));
  QvGePoint3d origin;
  QvGeVector3d xAxis, yAxis, zAxis;
  transform.getAxes(origin, xAxis, yAxis, zAxis);
  plane.setFromOriginAndAxes(origin, xAxis, yAxis);
  planarity = kPlanar;
  return eOk;
}

int QvDbBlockReference::transformInPlace(const QvGeMatrix4x4& matrix)
{
  if (!matrix.isConformal())
    return eCannotScaleNonUniformly;
  if (const int result = setBlockTransform(matrix * blockTransform()))
    return result;
  for (const QvSmartPtr<QvDbObjectIterator> it = referenceImpl()->makeIterator(); !it->done(); it->step())
    if (const QvSmartPtr<QvDbEntity> attribute = it->entity(kForWrite))
      attribute->transformInPlace(matrix);
  transformXData(matrix);
  return eOk;
}

int QvDbBlockReference::transformedCopy(const QvGeMatrix4x4& matrix, QvSmartPtr<QvDbEntity>& copy) const
{
  requireReadAccess();
  const QvRxObjectPtr made = cloneObject();
  const QvSmartPtr<QvDbBlockReference> clone = QvDbBlockReference::cast(made.get());
  if (!clone)
    throw QvError_NotThatKindOfClass(made ? made->classOf() : nullptr, QvDbBlockReference::classDescriptor());
  if (const int result = clone->setBlockTransform(matrix * clone->blockTransform()))
    return result;
  clone->transformXData(matrix);
  for (const QvSmartPtr<QvDbObjectIterator> it = clone->referenceImpl()->makeIterator(); !it->done(); it->step()) {
    const QvSmartPtr<QvDbEntity> entity = it->entity(kForWrite);
    const QvSmartPtr<QvDbAttribute> attribute = QvDbAttribute::cast(entity.get());
    if (!attribute)
      throw QvError_NotThatKindOfClass(entity ? entity->classOf() : nullptr, QvDbAttribute::classDescriptor());
    attribute->applyBlockTransform(matrix);
  }
  copy = clone;
  return eOk;
}

int QvDbBlockReference::explode(QvArray<QvRxObjectPtr>& pieces) const
{
  requireReadAccess();
  const QvSmartPtr<QvDbBlockTableRecord> block(referenceImpl()->blockRecordId.openObjectOrThrow(kForRead).get());
  if (!block->isExplodable())
    return eCannotExplodeEntity;
  const std::uint32_t before = pieces.length();
  explodeGeometry(pieces);
  // The attributes shown become the texts their drawing makes.
  for (const QvSmartPtr<QvDbObjectIterator> it = referenceImpl()->makeIterator(); !it->done(); it->step())
    if (const QvSmartPtr<QvDbEntity> attribute = it->entity(kForRead))
      attribute->explodeGeometry(pieces);
  return pieces.length() > before ? eOk : eCannotExplodeEntity;
}

// ---- Registration with the block ----

void QvDbBlockReference::closeHook()
{
  if (!canWrite())
    return;
  QvDbBlockReferenceImpl* d = referenceImpl();
  d->ensureSequenceEnd();
  if (!d->isRegistered)
    d->isRegistered = QvDbBlockTableRecord::addBlockReferenceId(d->blockRecordId, d->objectId());
}

void QvDbBlockReference::handOverHook(QvDbObject* newObject)
{
  QvDbEntity::handOverHook(newObject);
  QvDbBlockReferenceImpl* d = referenceImpl();
  if (const QvSmartPtr<QvDbBlockReference> other = QvDbBlockReference::cast(newObject))
    other->referenceImpl()->isRegistered = true;
  else
    QvDbBlockTableRecord::removeBlockReferenceId(d->blockRecordId, d->objectId());
  d->isRegistered = false;
}

// ---- Files ----

QV_INSERT_FIELDS_FILING(QvDbBlockReference, referenceImpl)

int QvDbBlockReference::readDxf(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxf(filer))
    return result;
  QvDbBlockReferenceImpl* d = referenceImpl();
  QvDbFilerController* controller = filer->controller();
  if (!controller || filer->filerKind() != kFileFiler)
    return eOk;
  // The attributes that follow, up to and including the sequence end; any other record
  // belongs to the loader.
  for (;;) {
    std::int32_t code = 0;
    try {
      code = filer->nextCode();
    }
    catch (const QvError& error) {
      if (error.resultCode() == eEndOfFile)
        return eOk;
      throw;
    }
    if (code != 0)
      throw QvError(eBadDxfSequence);
    const QvString name = filer->readString();
    filer->pushBackItem();
    const bool end = name.compareNoCase(u"SEQEND") == 0;
    if (!end && name.compareNoCase(u"ATTRIB") != 0)
      return eOk;
    const QvSmartPtr<QvDbObject> object = controller->loadObjectAt(0);
    if (!object)
      return eOk;
    if (end) {
      d->sequenceEndId = object->objectImpl()->objectId();
      object->assignOwner(d->objectId());
      return eOk;
    }
    const QvSmartPtr<QvDbEntity> attribute(object.get());
    attribute->assignOwner(QvDbObjectId());
    d->addEntityId(attribute.get());
  }
}

void QvDbBlockReference::writeDxf(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxf(filer);
  referenceImpl()->writeDxfWithSequenceEnd(filer);
}

// ---- Explode into a block ----

namespace {

// The clone itself when the transform keeps its shapes and it follows; else a transformed
// copy. Null when neither follows.
QvSmartPtr<QvDbEntity> transformedForExplode(QvDbEntity* clone, const QvGeMatrix4x4& transform)
{
  if (transform.isConformal() && transform.det3() > 0.0 && clone->transformInPlace(transform) == eOk)
    return QvSmartPtr<QvDbEntity>(clone);
  QvSmartPtr<QvDbEntity> copy;
  if (clone->transformedCopy(transform, copy) == eOk)
    return copy;
  return nullptr;
}

// The pieces of the clone's explode, each transformed; empty when a piece does not follow.
std::vector<QvSmartPtr<QvDbEntity>> explodedForExplode(QvDbEntity* clone, const QvGeMatrix4x4& transform)
{
  QvArray<QvRxObjectPtr> pieces;
  if (clone->explode(pieces) != eOk || pieces.isEmpty())
    return {};
  std::vector<QvSmartPtr<QvDbEntity>> placed;
  for (const QvRxObjectPtr& piece : pieces) {
    const QvSmartPtr<QvDbEntity> entity = QvDbEntity::cast(piece.get());
    QvSmartPtr<QvDbEntity> moved = entity ? transformedForExplode(entity.get(), transform) : nullptr;
    if (!moved)
      return {};
    placed.push_back(std::move(moved));
  }
  return placed;
}

// Places the clones in the owner by the transform; what follows no transform goes,
// untransformed, into a new "*E" block placed by a new reference. False when nothing
// could be placed.
bool transformClonesIntoOwner(const std::vector<QvDbObjectId>& clones, QvDbBlockTableRecord* owner,
                              const QvGeMatrix4x4& transform, QvArray<QvDbObjectId>* ids)
{
  QvSmartPtr<QvDbBlockTableRecord> kept;
  bool placed = false;
  for (const QvDbObjectId& id : clones) {
    const QvSmartPtr<QvDbEntity> clone(id.openObjectOrThrow(kForWrite).get());
    clone->assignOwner(QvDbObjectId());
    if (const QvSmartPtr<QvDbEntity> moved = transformedForExplode(clone.get(), transform)) {
      const QvDbObjectId placedId = owner->appendEntity(moved.get());
      if (moved != clone)
        clone->setErased(true);
      if (ids)
        ids->append(placedId);
      placed = true;
      continue;
    }
    if (const std::vector<QvSmartPtr<QvDbEntity>> pieces = explodedForExplode(clone.get(), transform); !pieces.empty()) {
      for (const QvSmartPtr<QvDbEntity>& piece : pieces)
        owner->appendEntity(piece.get());
      clone->setErased(true);
      placed = true;
      continue;
    }
    if (!kept) {
      kept = QvDbBlockTableRecord::makeObject();
      kept->setName(u"*E");
      const QvSmartPtr<QvDbSymbolTable> blocks(owner->objectImpl()->database()->blockTableId().openObjectOrThrow(kForWrite).get());
      blocks->add(kept.get());
    }
    kept->appendEntity(clone.get());
  }
  if (!placed)
    return false;
  if (kept) {
    const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::makeObject();
    const QvDbObjectId referenceId = owner->appendEntity(reference.get());
    reference->setBlockTableRecord(kept->objectImpl()->objectId());
    if (reference->setBlockTransform(transform) != eOk)
      return false;
    if (ids)
      ids->append(referenceId);
  }
  return true;
}

}

int QvDbBlockReference::explodeIntoBlock(QvDbBlockTableRecord* owner, QvArray<QvDbObjectId>* ids) const
{
  if (!owner)
    throw QvError(eNullObjectPointer);
  requireReadAccess();
  const QvDbBlockReferenceImpl* d = referenceImpl();
  const QvSmartPtr<QvDbBlockTableRecord> block(d->blockRecordId.openObjectOrThrow(kForRead).get());
  if (!block->isExplodable())
    return eCannotExplodeEntity;
  QvDbDatabase* source = block->isFromExternalReference() ? block->attachedXrefDatabase() : d->database();
  QvDbDatabase* destination = owner->objectImpl()->database();
  if (!source)
    throw QvError(eNoDatabase);
  if (!destination)
    throw QvError(eInvalidInput);
  std::vector<QvDbObjectId> entities;
  for (const QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step())
    entities.push_back(it->objectId());
  if (entities.empty())
    return eOk;

  const bool sameDatabase = source == destination;
  QvStaticRxObject<QvDbIdMappingImpl> mapping(source, destination, sameDatabase ? kCloneExplode : kCloneWblockObjects);
  if (!sameDatabase)
    QvDbDatabase::mapDatabaseRoots(mapping);
  const QvGeMatrix4x4 transform = drawingTransform();
  bool identity = true;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      identity = identity && transform(row, column) == QvGeMatrix4x4::identityMatrix(row, column);
  destination->startTransaction();
  try {
    std::vector<QvDbObjectId> clones;
    for (const QvDbObjectId& id : entities) {
      const QvSmartPtr<QvDbObject> entity = id.openObjectOrThrow(kForRead);
      const QvSmartPtr<QvDbObject> clone = sameDatabase ? entity->deepCloneInto(mapping) : entity->wblockCloneInto(mapping);
      QvDbIdPair pair{id, {}};
      if (!clone || !mapping.lookup(pair) || !pair.isCloned)
        continue;
      // The clones wait outside any owner until they are placed below.
      pair.isOwnerXlated = true;
      mapping.assign(pair);
      clones.push_back(pair.value);
    }
    // What the block held stands for the owner.
    const QvDbObjectId ownerId = owner->objectImpl()->objectId();
    mapping.assign({d->blockRecordId, ownerId, true, true});
    if (block->isFromExternalReference())
      mapping.assign({source->modelSpaceRecordId(), ownerId, true, true});
    mapping.translateOwners();
    QvDbXlateFiler::processIdMap(mapping);
    if (identity) {
      for (const QvDbObjectId& clone : clones) {
        owner->appendEntity(QvSmartPtr<QvDbEntity>(clone.openObjectOrThrow(kForWrite).get()).get());
        if (ids)
          ids->append(clone);
      }
    }
    else if (!transformClonesIntoOwner(clones, owner, transform, ids)) {
      destination->abortTransaction();
      return eCannotExplodeEntity;
    }
  }
  catch (...) {
    destination->abortTransaction();
    throw;
  }
  destination->endTransaction();
  return eOk;
}
