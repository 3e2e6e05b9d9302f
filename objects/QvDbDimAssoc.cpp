#include "objects/QvDbDimAssoc.h"

#include "database/classes/QvDbPendingClasses.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/conversion/QvDbVersionConversion.h"
#include "database/core/QvDbEvalWatcherPE.h"
#include "database/drawing/QvDbDatabase.h"
#include "entities/QvDbLoadChecks.h"
#include "runtime/QvError.h"

QV_DEFINE_MEMBERS_WITH(QvDbDimAssoc, QvDbObject, u"AcDbDimAssoc", &QvDbDimAssoc::createInstance,
                       (QvClassFilingData{19, 0, 0, u"DIMASSOC", qvpending::kDimAssocApplication}))
QV_DEFINE_DB_FACTORY(QvDbDimAssoc, QvDbDimAssocImpl)
QV_DEFINE_MEMBERS(QvDbOsnapPointRef, QvRxObject, u"QvDbOsnapPointRef")

QvSmartPtr<QvDbOsnapPointRef> QvDbOsnapPointRef::createObject()
{
  return QvRxObjectImpl<QvDbOsnapPointRef>::createObject();
}

namespace {

constexpr const char16_t* kDimAssocMarker = u"AcDbDimAssoc";
constexpr const char16_t* kPointRefName = u"AcDbOsnapPointRef";
constexpr int kEntryCount = 4;

bool usesIntersection(std::int32_t osnapType)
{
  return osnapType == 6 || osnapType == 11;
}

// ---- DWG ----

void readPath(QvDbDwgFiler* filer, QvDbOsnapObjectPath& path)
{
  const std::int32_t count = checkedDwgCount(filer, filer->readInt32(), 1);
  if (count == 0)
    return;
  for (std::int32_t i = 0; i < count; ++i)
    path.objectIds.append(filer->readSoftPointerId());
  path.subentType = filer->readInt32();
  path.subentIndex = filer->readInt32();
  const std::int32_t handles = checkedDwgCount(filer, filer->readInt32(), 1);
  for (std::int32_t i = 0; i < handles; ++i)
    path.xrefHandles.push_back(QvDbHandleValue::fromText(filer->readString().text()));
}

void writePath(QvDbDwgFiler* filer, const QvDbOsnapObjectPath& path)
{
  filer->writeInt32(std::int32_t(path.objectIds.length()));
  if (path.objectIds.isEmpty())
    return;
  for (const QvDbObjectId& id : path.objectIds)
    filer->writeSoftPointerId(id);
  filer->writeInt32(path.subentType);
  filer->writeInt32(path.subentIndex);
  filer->writeInt32(std::int32_t(path.xrefHandles.size()));
  for (const QvDbHandleValue& handle : path.xrefHandles)
    filer->writeString(handle.toText());
}

// A chain, one reference after the other while each says another follows.
QvSmartPtr<QvDbOsnapPointRef> readChain(QvDbDwgFiler* filer)
{
  QvSmartPtr<QvDbOsnapPointRef> head = QvDbOsnapPointRef::createObject();
  QvDbOsnapPointRef* ref = head.get();
  for (std::size_t length = 1;; ++length) {
    filer->readString();
    ref->osnapType = filer->readUInt8();
    readPath(filer, ref->mainObject);
    ref->nearParam = filer->readDouble();
    ref->osnapPoint = filer->readPoint3d();
    if (usesIntersection(ref->osnapType))
      readPath(filer, ref->intersectObject);
    if (!filer->readBool())
      return head;
    if (length == kMaxOsnapChainLength)
      throw QvError(eDwgNeedsRecovery);
    ref->lastPointRef = QvDbOsnapPointRef::createObject();
    ref = ref->lastPointRef.get();
  }
}

void writeChain(QvDbDwgFiler* filer, const QvDbOsnapPointRef* ref)
{
  for (; ref; ref = ref->lastPointRef.get()) {
    filer->writeString(kPointRefName);
    filer->writeUInt8(std::uint8_t(ref->osnapType));
    writePath(filer, ref->mainObject);
    filer->writeDouble(ref->nearParam);
    filer->writePoint3d(ref->osnapPoint);
    if (usesIntersection(ref->osnapType))
      writePath(filer, ref->intersectObject);
    filer->writeBool(ref->lastPointRef.get() != nullptr);
  }
}

// ---- DXF ----

void writeDxfPath(QvDbDxfFiler* filer, const QvDbOsnapObjectPath& path, int offset)
{
  if (path.objectIds.isEmpty())
    return;
  for (const QvDbObjectId& id : path.objectIds)
    filer->writeObjectId(331 + offset, id);
  filer->writeInt16(73 + offset, std::int16_t(path.subentType));
  filer->writeInt32(91 + offset, path.subentIndex);
  for (const QvDbHandleValue& handle : path.xrefHandles)
    filer->writeString(301 + offset, handle.toText());
}

// Reads the groups of the references. False when they come out of order: a group before
// any reference, a reference of another name, or more references than the flags allow.
class DxfChainReader
{
public:
  explicit DxfChainReader(QvDbDimAssocImpl& d)
      : m_d(d)
  {
  }

  bool readGroup(int code, QvDbDxfFiler* filer)
  {
    switch (code) {
    case 1: return startReference(filer->readString());
    case 70: m_d.transSpaceFlag = filer->readInt16() != 0; return true;
    case 71: m_d.rotatedDimType = std::uint8_t(filer->readInt16()); return true;
    case 90: m_flags = std::uint32_t(filer->readInt32()); return true;
    case 330: m_d.dimensionId = filer->readObjectId(); return true;
    default: break;
    }
    if (!m_current)
      return false;
    QvDbOsnapPointRef& ref = *m_current;
    switch (code) {
    case 10: ref.osnapPoint = filer->readPoint3d(); break;
    case 40: ref.nearParam = filer->readDouble(); break;
    case 72: ref.osnapType = filer->readInt16(); break;
    case 73: ref.mainObject.subentType = filer->readInt16(); break;
    case 74: ref.intersectObject.subentType = filer->readInt16(); break;
    case 91: ref.mainObject.subentIndex = filer->readInt32(); break;
    case 92: ref.intersectObject.subentIndex = filer->readInt32(); break;
    case 331: ref.mainObject.objectIds.append(filer->readObjectId()); break;
    case 332: ref.intersectObject.objectIds.append(filer->readObjectId()); break;
    case 301: ref.mainObject.xrefHandles.push_back(QvDbHandleValue::fromText(filer->readString().text())); break;
    case 302:
      ref.intersectObject.xrefHandles.push_back(QvDbHandleValue::fromText(filer->readString().text()));
      break;
    case 75:
      // The chained reference is made here and filled after the next group 1.
      if (filer->readInt16() != 0 && !ref.lastPointRef) {
        if (m_length == kMaxOsnapChainLength)
          return false;
        ref.lastPointRef = QvDbOsnapPointRef::createObject();
      }
      break;
    default: break;
    }
    return true;
  }

private:
  bool startReference(const QvString& name)
  {
    if (name != kPointRefName)
      return false;
    if (m_current && m_current->lastPointRef) {
      m_current = m_current->lastPointRef.get();
      ++m_length;
      return true;
    }
    int entry = m_entry + 1;
    while (entry < kEntryCount && !(m_flags & (1u << entry)))
      ++entry;
    if (entry >= kEntryCount)
      return false;
    m_entry = entry;
    m_d.pointRefs[std::size_t(entry)] = QvDbOsnapPointRef::createObject();
    m_current = m_d.pointRefs[std::size_t(entry)].get();
    m_length = 1;
    return true;
  }

  QvDbDimAssocImpl& m_d;
  std::uint32_t m_flags = 0;
  int m_entry = -1;
  QvDbOsnapPointRef* m_current = nullptr;
  // The references of the current chain so far.
  std::size_t m_length = 0;
};

}

void QvDbDimAssocImpl::audit(QvDbAuditInfo* info)
{
  QvDbObjectImpl::audit(info);
  if (dimensionId.fetchObject(kForRead))
    return;
  info->addErrorsFound(1);
  const QvSmartPtr<QvDbObject> self = objectId().fetchObject(kForRead, true);
  info->printError(self.get(), QvString(u"Dimension Id ") + auditIdText(dimensionId),
                   auditMessage(database(), kMessageInvalid), auditMessage(database(), kMessageRemoved));
  if (info->repairsErrors())
    setErasedFlag(true);
}

int QvDbDimAssoc::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  QvDbDimAssocImpl* d = dimAssocImpl();
  const std::uint32_t flags = std::uint32_t(filer->readInt32());
  d->transSpaceFlag = filer->readBool();
  d->rotatedDimType = filer->readUInt8();
  d->dimensionId = filer->readSoftPointerId();
  for (int i = 0; i < kEntryCount; ++i) {
    if (flags & (1u << i))
      d->pointRefs[std::size_t(i)] = readChain(filer);
  }
  return eOk;
}

void QvDbDimAssoc::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  const QvDbDimAssocImpl* d = dimAssocImpl();
  filer->writeInt32(std::int32_t(associationFlags()));
  filer->writeBool(d->transSpaceFlag);
  filer->writeUInt8(d->rotatedDimType);
  filer->writeSoftPointerId(d->dimensionId);
  for (const QvSmartPtr<QvDbOsnapPointRef>& chain : d->pointRefs)
    writeChain(filer, chain.get());
}

int QvDbDimAssoc::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kDimAssocMarker))
    return eOk;
  QvDbDimAssocImpl* d = dimAssocImpl();
  DxfChainReader reader(*d);
  bool inOrder = true;
  while (!filer->atFieldsEnd()) {
    // After a group out of order the rest of the subclass is passed over.
    const int code = filer->nextCode();
    if (inOrder && !reader.readGroup(code, filer))
      inOrder = false;
  }
  if (!inOrder)
    reportRepair(loadAuditOf(d), d->objectId(), u"Dimension associativity references",
                 auditMessage(d->database(), kMessageInvalid), u"Kept as far as read");
  return eOk;
}

void QvDbDimAssoc::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  const QvDbDimAssocImpl* d = dimAssocImpl();
  filer->writeSubclassMarker(kDimAssocMarker);
  filer->writeObjectId(330, d->dimensionId);
  filer->writeInt32(90, std::int32_t(associationFlags()));
  filer->writeInt16(70, d->transSpaceFlag ? 1 : 0);
  filer->writeInt16(71, d->rotatedDimType);
  for (const QvSmartPtr<QvDbOsnapPointRef>& chain : d->pointRefs) {
    for (const QvDbOsnapPointRef* ref = chain.get(); ref; ref = ref->lastPointRef.get()) {
      filer->writeString(1, kPointRefName);
      filer->writeInt16(72, std::int16_t(ref->osnapType));
      writeDxfPath(filer, ref->mainObject, 0);
      filer->writeDouble(40, ref->nearParam);
      filer->writePoint3d(10, ref->osnapPoint);
      if (usesIntersection(ref->osnapType))
        writeDxfPath(filer, ref->intersectObject, 1);
      filer->writeInt16(75, ref->lastPointRef ? 1 : 0);
    }
  }
}

void QvDbDimAssoc::watchChanged(const QvDbObject* object)
{
  requireNotifyAccess();
  if (!watcherIgnoresChange(dimAssocImpl()->database(), object))
    notifyEvalWatcher(this, object);
}

QvDbObjectId QvDbDimAssoc::dimensionId() const
{
  requireReadAccess();
  return dimAssocImpl()->dimensionId;
}

std::uint32_t QvDbDimAssoc::associationFlags() const
{
  requireReadAccess();
  std::uint32_t flags = 0;
  for (int i = 0; i < kEntryCount; ++i) {
    if (dimAssocImpl()->pointRefs[std::size_t(i)])
      flags |= 1u << i;
  }
  return flags;
}

const QvDbOsnapPointRef* QvDbDimAssoc::pointRef(int index) const
{
  requireReadAccess();
  if (index < 0 || index >= kEntryCount)
    throw QvError(eInvalidIndex);
  return dimAssocImpl()->pointRefs[std::size_t(index)].get();
}

bool QvDbDimAssoc::transSpaceFlag() const
{
  requireReadAccess();
  return dimAssocImpl()->transSpaceFlag;
}

std::uint8_t QvDbDimAssoc::rotatedDimType() const
{
  requireReadAccess();
  return dimAssocImpl()->rotatedDimType;
}
