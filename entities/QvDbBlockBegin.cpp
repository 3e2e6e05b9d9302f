#include "entities/QvDbBlockBegin.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTable.h"
#include "runtime/QvMessageTable.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbBlockBegin, QvDbEntity, 4)
QV_DEFINE_DB_FACTORY(QvDbBlockBegin, QvDbBlockBeginImpl)

namespace {

constexpr std::uint8_t kXrefFlags = kBlockExternalReference | kBlockOverlay | kRecordXrefResolved | kRecordReferenced;

// The header values a BLOCK carries; its block record holds them.
struct BlockHeader
{
  QvString name;
  QvString path;
  QvString description;
  QvGePoint3d basePoint = QvGePoint3d::originPoint;
  std::uint8_t flags = 0;
  bool unloaded = false;
  // What an R12 BLOCK gives of the entity part.
  bool paperSpace = false;
  QvString layerName;
};

// A DWG file carries the name alone. DXF gives the header with the name twice (3 only
// written); an R12 file gives the paper-space flag and the layer first, and files of
// the oldest versions a base point in 2D.
struct BlockHeaderFields
{
  template <class Io, class Header>
  void operator()(Io& io, Header& h) const
  {
    const int version = io.version();
    if (io.filerKind() == kFileFiler)
      io.string(h.name);
    io.dxf(QvDxfGroup(67).r12Only(), [](auto*) {},
           [&](auto* filer) {
             if (h.paperSpace)
               filer->writeInt16(67, 1);
           });
    io.dxfOut(QvDxfGroup(8).r12Only(), [&](auto* filer) { filer->writeName(8, h.layerName); });
    io.string(h.name, QvDxfGroup(2).dxfOnly().symbolName());
    io.uint8(h.flags, QvDxfGroup(70).dxfOnly());
    io.boolean(h.unloaded, QvDxfGroup(71).currentOnly().dxfOnly());
    if (version < 12)
      io.dxfOut(QvDxfGroup(10), [&](auto* filer) { filer->writePoint2d(10, QvGePoint2d(h.basePoint.x, h.basePoint.y)); });
    else
      io.point3d(h.basePoint, QvDxfGroup(10).dxfOnly());
    if (version > 13) {
      io.dxfOut(QvDxfGroup(3), [&](auto* filer) { filer->writeName(3, h.name); });
      io.string(h.path, QvDxfGroup(1).dxfOnly());
    }
    io.string(h.description, QvDxfGroup(4).currentOnly().dxfOnly().ifSet().symbolName());
  }
};

// The path group: older files carry none for the model- and paper-space blocks.
QvString pathForVersion(const QvDbBlockTableRecord* record, int version)
{
  const QvString name = record->getName();
  if (version < kDwgAC1500 && isModelOrPaperSpaceName(name))
    return QvString();
  return record->xrefPathName();
}

// The header as a form writes it: the flags a BLOCK shows depend on the form and, in
// R12, on the version.
BlockHeader headerOf(const QvDbBlockTableRecord* record, QvDxfForm form, int version)
{
  const QvDbBlockTableRecordImpl* block = record->blockImpl();
  BlockHeader header;
  header.name = record->getName();
  header.path = pathForVersion(record, version);
  header.description = block->description;
  header.basePoint = block->origin;
  header.unloaded = (block->blockFlags & kBlockUnloaded) != 0;
  const bool xref = block->hasFlag(kBlockExternalReference);
  if (form == kDxfCurrent) {
    header.flags = block->flags & (kBlockAnonymous | kBlockHasAttributeDefinitions | kRecordXrefDependent);
    if (xref)
      header.flags |= block->flags & kXrefFlags;
  }
  else {
    header.flags = block->flags & (kBlockAnonymous | kBlockHasAttributeDefinitions);
    if (xref)
      header.flags |= block->flags & (kBlockExternalReference | kRecordXrefResolved | kRecordReferenced);
    if (version > 13)
      header.flags |= block->flags & kRecordXrefDependent;
  }
  return header;
}

QvString messageText(int code)
{
  const char16_t* text = messageTableText(code);
  return text ? QvString(text) : QvString();
}

// A repair the reader made of the BLOCK: one error found and fixed in the audit of a
// recovering load, else the warning to the host.
void reportBlockRepair(const QvDbBlockBegin* block, const QvDbDxfFiler* filer, const QvString& value,
                       const QvString& repair, const QvString& warning)
{
  const QvDbObjectImpl* d = block->objectImpl();
  const QvDbFilerController* controller = filer->controller();
  if (QvDbAuditInfo* info = controller ? controller->auditInfo() : nullptr) {
    info->addErrorsFound(1);
    info->addErrorsFixed(1);
    info->printError(block, value, QvString(u"Invalid"), repair);
    return;
  }
  warnHostAboutObject(d->database(), d->objectId(), warning);
}

// A BLOCK without a name takes that of the record the reader reads it for (the owner it
// gave the BLOCK before reading it), else the name that stands in for none: the reader
// gives the record a name of its own.
void nameNamelessBlock(BlockHeader& header, const QvDbObjectId& readFor, const QvDbBlockBegin* block,
                       const QvDbDxfFiler* filer)
{
  if (!header.name.isEmpty())
    return;
  const QvSmartPtr<QvDbBlockTableRecord> owner = QvDbBlockTableRecord::cast(readFor.fetchObject(kForRead).get());
  header.name = owner ? owner->getName() : auditUniqueName(0);
  reportBlockRepair(block, filer, messageText(292), header.name, messageText(292) + u" - " + header.name);
}

void setRecordFlags(QvDbBlockTableRecordImpl* block, std::uint8_t read, std::uint8_t taken)
{
  block->flags = std::uint8_t((block->flags & ~taken) | (read & taken));
}

}

QvSmartPtr<QvDbBlockTableRecord> QvDbBlockBegin::ownerRecord(int mode) const
{
  return QvDbBlockTableRecord::cast(objectImpl()->ownerId().fetchObject(mode).get());
}

// ---- DWG ----

int QvDbBlockBegin::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbEntity::readDwgData(filer))
    return result;
  BlockHeader header;
  readDwgFields<BlockHeaderFields>(filer, header);
  const QvString& name = header.name;
  if (name.isEmpty() || name[0] != u'*')
    return eOk;
  const QvSmartPtr<QvDbBlockTableRecord> record = ownerRecord(kForWrite);
  if (!record)
    return eOk;
  QvDbBlockTableRecordImpl* block = record->blockImpl();
  if (!block->name.isEmpty() && block->name[0] == u'*') {
    block->fullName = name;
    return eOk;
  }
  warnHostForCode(objectImpl()->database(), eInvalidBlockTableRecordName, objectImpl()->objectId());
  block->setNameFromFile(name, filer->dwgVersion());
  return eOk;
}

void QvDbBlockBegin::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbEntity::writeDwgData(filer);
  BlockHeader header;
  if (filer->filerKind() == kFileFiler) {
    if (const QvSmartPtr<QvDbBlockTableRecord> record = ownerRecord(kForRead))
      header.name = record->getName();
  }
  writeDwgFields<BlockHeaderFields>(filer, header);
}

// ---- DXF ----

int QvDbBlockBegin::readDxfData(QvDbDxfFiler* filer)
{
  const QvDbObjectId readFor = objectImpl()->ownerId();
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  BlockHeader header;
  if (!filer->atSubclass(u"AcDbBlockBegin"))
    return eOk;
  while (!filer->atFieldsEnd())
    readDxfFields<BlockHeaderFields>(filer, filer->nextCode(), kDxfCurrent, header);

  QvDbDatabase* database = objectImpl()->database();
  const int version = filer->dwgVersion();
  nameNamelessBlock(header, readFor, this, filer);
  if (!database)
    throw QvError(eNoDatabase);
  QvSmartPtr<QvDbBlockTableRecord> record =
      QvDbBlockTableRecord::cast(symbolTableRecordId(database->databaseImpl()->blockTableId, header.name)
                                     .fetchObject(kForWrite)
                                     .get());
  if (!record) {
    record = QvDbBlockTableRecord::makeObject();
    record->blockImpl()->setNameFromFile(header.name, version);
    QvSmartPtr<QvDbBlockTable> table(database->databaseImpl()->blockTableId.openObjectOrThrow(kForWrite));
    table->add(record.get());
    const QvString missing = QvString::format(messageText(364).text(), header.name.text());
    reportBlockRepair(this, filer, missing, QvString(u"Created"), missing);
  }
  assignOwner(record->objectImpl()->objectId());
  QvDbBlockTableRecordImpl* block = record->blockImpl();
  setRecordFlags(block, header.flags, kBlockAnonymous | kBlockExternalReference | kBlockOverlay | kRecordXrefDependent);
  block->setFlag(kRecordXrefResolved, false);
  block->description = header.description;
  block->xrefPath = header.path;
  block->linkXrefPath(true);
  block->origin = header.basePoint;
  block->blockFlags = header.unloaded ? block->blockFlags | kBlockUnloaded : block->blockFlags & ~kBlockUnloaded;
  block->setNameFromFile(header.name, version);
  return eOk;
}

void QvDbBlockBegin::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  filer->writeSubclassMarker(u"AcDbBlockBegin");
  if (const QvSmartPtr<QvDbBlockTableRecord> record = ownerRecord(kForRead))
    writeDxfFields<BlockHeaderFields>(filer, kDxfCurrent, headerOf(record.get(), kDxfCurrent, filer->dwgVersion()));
}

int QvDbBlockBegin::readDxfR12Data(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  const QvDbObjectId readFor = objectImpl()->ownerId();
  BlockHeader header;
  while (!filer->atObjectEnd() && !filer->atExtendedData()) {
    const int code = filer->nextCode();
    if (!readDxfFields<BlockHeaderFields>(filer, code, kDxfR12, header))
      readDxfR12Group(code, filer);
  }

  QvDbDatabase* database = objectImpl()->database();
  if (!database)
    throw QvError(eNoDatabase);
  nameNamelessBlock(header, readFor, this, filer);
  const int version = filer->dwgVersion();
  QvSmartPtr<QvDbBlockTableRecord> record = ownerRecord(kForWrite);
  if (!record) {
    record = QvDbBlockTableRecord::makeObject();
    record->blockImpl()->setNameFromFile(header.name, version);
    QvSmartPtr<QvDbBlockTable> table(database->databaseImpl()->blockTableId.openObjectOrThrow(kForWrite));
    const QvDbObjectId holder = table->getAt(record->getName());
    if (!holder.isNullId()) {
      // The name is taken: this block is dropped.
      reportBlockRepair(this, filer, messageText(284), QvString(u"Removed"), messageText(284));
      setErased(true);
      return eWasErased;
    }
    database->addObject(record.get(), table->objectImpl()->objectId(), database->handseed());
    table->add(record.get());
    assignOwner(record->objectImpl()->objectId());
  }
  QvDbBlockTableRecordImpl* block = record->blockImpl();
  setRecordFlags(block, header.flags, std::uint8_t(~kBlockHasAttributeDefinitions));
  block->xrefPath = header.path;
  block->linkXrefPath(true);
  block->origin = header.basePoint;
  block->setNameFromFile(header.name, version);
  return eOk;
}

// An R12 BLOCK gives of the entity part only its paper-space flag and layer.
void QvDbBlockBegin::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  const QvSmartPtr<QvDbBlockTableRecord> record = ownerRecord(kForRead);
  if (!record)
    return;
  BlockHeader header = headerOf(record.get(), kDxfR12, filer->dwgVersion());
  header.paperSpace = record->objectImpl()->objectId() == paperSpaceRecordId(objectImpl()->database());
  header.layerName = recordNameFromId(entityImpl()->getLayerId());
  writeDxfFields<BlockHeaderFields>(filer, kDxfR12, header);
}
