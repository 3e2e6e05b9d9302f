#include "database/tables/QvDbSymbolTableRecord.h"

#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDwgFieldIo.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbSymbolTable.h"

#include <cstddef>
#include <typeinfo>

QV_DEFINE_RTTI_MEMBERS(QvDbSymbolTableRecord, QvDbObject, u"AcDbSymbolTableRecord")

// ---- Implementation ----

void QvDbSymbolTableRecordImpl::assignName(const QvString& newName)
{
  name = newName;
  markOwnerIndexStale();
}

void QvDbSymbolTableRecordImpl::markOwnerIndexStale() const
{
  const QvDbObjectId owner = ownerId();
  if (owner.isNullId())
    return;
  if (QvSmartPtr<QvDbSymbolTable> table = QvDbSymbolTable::cast(owner.fetchObject(kForRead, true).get()))
    table->tableImpl()->markUnsorted();
}

bool QvDbSymbolTableRecordImpl::renameForXref(int cloneContext, int duplicateHandling, const QvString& recordName,
                                              int number, const QvString& xrefName)
{
  if (cloneContext == 4 && duplicateHandling == 3)
    name = xrefName + u"|" + recordName;
  else
    name = QvString::format(u"%ls$%d$%ls", xrefName.text(), number, recordName.text());
  markOwnerIndexStale();
  return true;
}

void QvDbSymbolTableRecordImpl::markDependentResolved()
{
  if (hasFlag(kRecordXrefDependent))
    setFlag(kRecordXrefResolved, true);
}

// ---- Public record ----

QvString QvDbSymbolTableRecord::getName() const
{
  requireReadAccess();
  return recordImpl()->getName();
}

void QvDbSymbolTableRecord::setName(const QvString& name)
{
  requireWriteAccess();
  recordImpl()->assignName(name);
}

bool QvDbSymbolTableRecord::isDependent() const
{
  requireReadAccess();
  return recordImpl()->hasFlag(kRecordXrefDependent);
}

bool QvDbSymbolTableRecord::isResolved() const
{
  requireReadAccess();
  return recordImpl()->hasFlag(kRecordXrefResolved);
}

QvDbObjectId QvDbSymbolTableRecord::xrefBlockId() const
{
  requireReadAccess();
  return recordImpl()->xrefBlockId;
}

void QvDbSymbolTableRecord::setXrefBlockId(const QvDbObjectId& id)
{
  requireWriteAccess();
  QvDbSymbolTableRecordImpl* d = recordImpl();
  d->xrefBlockId = id;
  d->setFlag(kRecordXrefDependent, !id.isNullId());
}

QvSmartPtr<QvDbSymbolTable> QvDbSymbolTableRecord::owningTable() const
{
  const QvDbObjectId owner = recordImpl()->ownerId();
  return owner.isNullId() ? QvSmartPtr<QvDbSymbolTable>()
                          : QvDbSymbolTable::cast(owner.fetchObject(kForRead, true).get());
}

int QvDbSymbolTableRecord::erasePermission(bool erasing) const
{
  if (erasing)
    return eOk;
  const QvSmartPtr<QvDbSymbolTable> table = owningTable();
  if (!table)
    return eOk;
  const QvDbObjectId holder = table->getAt(recordImpl()->getName());
  return holder.isNullId() || holder == recordImpl()->objectId() ? eOk : eDuplicateRecordName;
}

// ---- DWG ----

namespace {

template <class Io, class Impl>
void fileRecordBase(Io& io, Impl& d)
{
  // The referenced bit, the resolved state as the external-reference index word
  // (0 or 256), the dependent bit, then the block the record depends on. From the 2007
  // format on only the word is kept: every record counts as referenced, and one that
  // depends on an external reference is resolved.
  io.string(d.name);
  const bool bits = io.version() <= kDwgR2004;
  if (bits)
    io.flagBit(d.flags, std::uint8_t(kRecordReferenced));
  std::int16_t resolved = (d.flags & kRecordXrefResolved) ? 256 : 0;
  io.int16(resolved);
  if (bits)
    io.flagBit(d.flags, std::uint8_t(kRecordXrefDependent));
  io.hardPointer(d.xrefBlockId);
  if constexpr (Io::kReading) {
    d.setFlag(kRecordXrefResolved, resolved != 0);
    if (!bits) {
      d.setFlag(kRecordReferenced, true);
      d.setFlag(kRecordXrefDependent, resolved != 0);
    }
  }
}

}

int QvDbSymbolTableRecord::readDwgData(QvDbDwgFiler* filer)
{
  QvDbObject::readDwgData(filer);
  QvDbSymbolTableRecordImpl* d = recordImpl();
  QvDwgIn io(filer);
  fileRecordBase(io, *d);
  QvDbDatabase* database = d->database();
  if (filer->filerKind() == kFileFiler && d->hasFlag(kRecordXrefDependent) && database &&
      !database->databaseImpl()->header().VISRETAIN) {
    setErased(true);
    return eWasErased;
  }
  return eOk;
}

void QvDbSymbolTableRecord::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  QvDwgOut io(filer);
  fileRecordBase(io, std::as_const(*recordImpl()));
}

// ---- DXF ----

int QvDbSymbolTableRecord::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (filer->atSubclass(u"AcDbSymbolTableRecord")) {
    while (!filer->atFieldsEnd())
      filer->nextCode();
  }
  if (!filer->atSubclass(classOf()->className()))
    return eOk;
  readOwnDxfFields(filer);
  return eOk;
}

void QvDbSymbolTableRecord::readOwnDxfFields(QvDbDxfFiler* filer)
{
  QvDbSymbolTableRecordImpl* d = recordImpl();
  while (!filer->atFieldsEnd()) {
    const int code = filer->nextCode();
    if (readOwnDxfGroup(code, filer, kDxfCurrent))
      continue;
    if (code == 2)
      d->name = filer->readString();
    else if (code == 70)
      d->setFlagsFromDxf(filer->readInt16());
  }
}

void QvDbSymbolTableRecord::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  filer->writeSubclassMarker(u"AcDbSymbolTableRecord");
  filer->writeSubclassMarker(classOf()->className());
  const QvDbSymbolTableRecordImpl* d = recordImpl();
  filer->writeName(2, d->getName());
  if (d->dxfFilesFlags())
    filer->writeInt16(70, std::int16_t(d->flags & ~kRecordReferenced));
}

int QvDbSymbolTableRecord::readDxfR12Data(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  QvDbSymbolTableRecordImpl* d = recordImpl();
  while (!filer->atObjectEnd() && !filer->atExtendedData()) {
    const int code = filer->nextCode();
    if (readOwnDxfGroup(code, filer, kDxfR12))
      continue;
    if (code == 2)
      d->name = filer->readString();
    else if (code == 70)
      d->setFlagsFromDxf(filer->readInt16());
  }
  return eOk;
}

void QvDbSymbolTableRecord::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  requireReadAccess();
  const QvDbSymbolTableRecordImpl* d = recordImpl();
  filer->writeName(2, d->getName());
  filer->writeInt16(70, std::int16_t(d->flags & ~kRecordReferenced));
}

QvString recordNameFromId(const QvDbObjectId& id)
{
  const QvSmartPtr<QvDbSymbolTableRecord> record = QvDbSymbolTableRecord::cast(id.fetchObject(kForRead, true).get());
  return record ? record->recordImpl()->getName() : QvString();
}

namespace {

// The record an object held by a stub is, else null. Objects of one type hold their
// record part at the same place in them, which is kept for the type last met: the type
// is read from the object, where the search through the types above it compares their
// names one by one.
const QvDbSymbolTableRecord* recordHeldAs(const QvRxObject* object)
{
  if (!object)
    return nullptr;
  struct Known
  {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;
  };
  thread_local Known known;
  const std::type_info* const type = &typeid(*object);
  if (type == known.type)
    return reinterpret_cast<const QvDbSymbolTableRecord*>(reinterpret_cast<const char*>(object) + known.offset);
  const auto* record = dynamic_cast<const QvDbSymbolTableRecord*>(object);
  if (record)
    known = Known{type, reinterpret_cast<const char*>(record) - reinterpret_cast<const char*>(object)};
  return record;
}

}

QvString ownRecordName(const QvDbObjectId& id)
{
  if (id.isNullId())
    return QvString();
  // The record is read where it lies, unopened: name indexes read a name at every step
  // of a look-up, and opening and closing each record compared costs more than the compare.
  if (const QvDbSymbolTableRecord* record = recordHeldAs(id.stub()->object.get()))
    return record->recordImpl()->getName();
  return id.stub()->flags & kStubRedirected ? QvString() : recordNameFromId(id);
}
