#include "entities/QvDbBlockBegin.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTable.h"
#include "runtime/QvMessageTable.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbBlockBegin, QvDbEntity, 4)
QV_DEFINE_DB_FACTORY(QvDbBlockBegin, QvDbBlockBeginImpl)

namespace {

constexpr std::uint8_t kXrefFlags = kBlockExternalReference | kBlockOverlay | kRecordXrefResolved | kRecordReferenced;

// The header values a BLOCK carries in DXF.
struct BlockHeader
{
  QvString name;
  QvString path;
  QvString description;
  QvGePoint3d basePoint = QvGePoint3d::originPoint;
  std::uint8_t flags = 0;
  bool unloaded = false;
};

// The path group: older files carry none for the model- and paper-space blocks.
QvString pathForVersion(const QvDbBlockTableRecord* record, int version)
{
  const QvString name = record->getName();
  if (version < kDwgAC1500 && (namesEqualNoCase(name, kModelSpaceName) || namesEqualNoCase(name, kPaperSpaceName)))
    return QvString();
  return record->xrefPathName();
}

QvString messageText(int code)
{
  const char16_t* text = messageTableText(code);
  return text ? QvString(text) : QvString();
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
  if (filer->filerKind() != kFileFiler)
    return eOk;
  const QvString name = filer->readString();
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
  if (filer->filerKind() != kFileFiler)
    return;
  const QvSmartPtr<QvDbBlockTableRecord> record = ownerRecord(kForRead);
  filer->writeString(record ? record->getName() : QvString());
}

// ---- DXF ----

int QvDbBlockBegin::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  if (!filer->atSubclass(u"AcDbBlockBegin"))
    return eOk;
  BlockHeader header;
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 1:
      header.path = filer->readString();
      break;
    case 2:
      header.name = filer->readString();
      break;
    case 4:
      header.description = filer->readString();
      break;
    case 10:
      header.basePoint = filer->readPoint3d();
      break;
    case 70:
      header.flags = std::uint8_t(filer->readInt16());
      break;
    case 71:
      header.unloaded = (filer->readInt16() & 1) != 0;
      break;
    default:
      break;
    }
  }

  QvDbDatabase* database = objectImpl()->database();
  const QvDbObjectId self = objectImpl()->objectId();
  const int version = filer->dwgVersion();
  if (header.name.isEmpty()) {
    header.name = auditUniqueName(0);
    warnHostAboutObject(database, self, messageText(292) + u" - " + header.name);
  }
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
    warnHostAboutObject(database, self, QvString::format(messageText(364).text(), header.name.text()));
  }
  assignOwner(record->objectImpl()->objectId());
  QvDbBlockTableRecordImpl* block = record->blockImpl();
  setRecordFlags(block, header.flags, kBlockAnonymous | kBlockExternalReference | kBlockOverlay | kRecordXrefDependent);
  block->setFlag(kRecordXrefResolved, false);
  block->description = header.description;
  block->xrefPath = header.path;
  block->origin = header.basePoint;
  block->blockFlags = header.unloaded ? block->blockFlags | kBlockUnloaded : block->blockFlags & ~kBlockUnloaded;
  block->setNameFromFile(header.name, version);
  return eOk;
}

void QvDbBlockBegin::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  const QvSmartPtr<QvDbBlockTableRecord> record = ownerRecord(kForRead);
  filer->writeSubclassMarker(u"AcDbBlockBegin");
  if (!record)
    return;
  const QvDbBlockTableRecordImpl* block = record->blockImpl();
  const QvString name = record->getName();
  std::uint8_t flags = block->flags & (kBlockAnonymous | kBlockHasAttributeDefinitions | kRecordXrefDependent);
  if (block->hasFlag(kBlockExternalReference))
    flags |= block->flags & kXrefFlags;
  filer->writeName(2, name);
  filer->writeInt16(70, flags);
  filer->writeInt16(71, (block->blockFlags & kBlockUnloaded) ? 1 : 0);
  filer->writePoint3d(10, block->origin);
  filer->writeName(3, name);
  filer->writeString(1, pathForVersion(record.get(), filer->dwgVersion()));
  filer->writeStringIfSet(4, block->description);
}

int QvDbBlockBegin::readDxfR12Data(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  BlockHeader header;
  while (!filer->atObjectEnd() && !filer->atExtendedData()) {
    const int code = filer->nextCode();
    switch (code) {
    case 1:
      header.path = filer->readString();
      break;
    case 2:
      header.name = filer->readString();
      break;
    case 3:
    case 67:
      break;
    case 10:
      header.basePoint.x = filer->readDouble();
      break;
    case 20:
      header.basePoint.y = filer->readDouble();
      break;
    case 30:
      header.basePoint.z = filer->readDouble();
      break;
    case 70:
      header.flags = std::uint8_t(filer->readInt16());
      break;
    default:
      readDxfR12Group(code, filer);
      break;
    }
  }

  QvDbDatabase* database = objectImpl()->database();
  if (!database)
    throw QvError(eNoDatabase);
  const int version = filer->dwgVersion();
  QvSmartPtr<QvDbBlockTableRecord> record = ownerRecord(kForWrite);
  if (!record) {
    record = QvDbBlockTableRecord::makeObject();
    record->blockImpl()->setNameFromFile(header.name, version);
    QvSmartPtr<QvDbBlockTable> table(database->databaseImpl()->blockTableId.openObjectOrThrow(kForWrite));
    const QvDbObjectId holder = table->getAt(record->getName());
    if (!holder.isNullId()) {
      // The name is taken: this block is dropped.
      warnHostAboutObject(database, objectImpl()->objectId(), messageText(284));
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
  block->origin = header.basePoint;
  block->setNameFromFile(header.name, version);
  return eOk;
}

void QvDbBlockBegin::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  const QvSmartPtr<QvDbBlockTableRecord> record = ownerRecord(kForRead);
  if (!record)
    return;
  const QvDbBlockTableRecordImpl* block = record->blockImpl();
  const int version = filer->dwgVersion();
  if (record->objectImpl()->objectId() == paperSpaceRecordId(objectImpl()->database()))
    filer->writeInt16(67, 1);
  filer->writeName(8, recordNameFromId(entityImpl()->getLayerId()));
  const QvString name = record->getName();
  filer->writeName(2, name);
  std::uint8_t flags = block->flags & (kBlockAnonymous | kBlockHasAttributeDefinitions);
  if (block->hasFlag(kBlockExternalReference))
    flags |= block->flags & (kBlockExternalReference | kRecordXrefResolved | kRecordReferenced);
  if (version > 13)
    flags |= block->flags & kRecordXrefDependent;
  filer->writeInt16(70, flags);
  if (version < 12)
    filer->writePoint2d(10, QvGePoint2d(block->origin.x, block->origin.y));
  else
    filer->writePoint3d(10, block->origin);
  if (version > 13) {
    filer->writeName(3, name);
    filer->writeString(1, pathForVersion(record.get(), version));
  }
}
