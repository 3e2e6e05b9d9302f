#include "database/core/QvDbObject.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbXrecord.h"
#include "database/core/QvErrorContextWithId.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/tables/QvDbSymbolTable.h"
#include "objects/fields/QvDbField.h"

#include <algorithm>

namespace {

// The erase and append state that undo records ahead of the owner.
constexpr std::uint8_t kUndoErasedBit = 0x1;
constexpr std::uint8_t kUndoAppendUndoneBit = 0x2;
// A count read from a file reserves room in steps no larger than this.
constexpr std::uint32_t kReactorReserveStep = 65535;

constexpr int kApplicationGroupCode = 102;
constexpr int kReactorCode = 330;
constexpr int kOwnerCode = 330;
constexpr int kExtensionDictionaryCode = 360;
constexpr const char16_t* kReactorsGroup = u"{ACAD_REACTORS";
constexpr const char16_t* kExtensionDictionaryGroup = u"{ACAD_XDICTIONARY";
constexpr const char16_t* kGroupEnd = u"}";
constexpr const char16_t* kFieldListKey = u"ACAD_FIELDLIST";

bool isIdCollectingKind(int kind)
{
  return kind == kIdXlateFiler || kind == kIdFiler || kind == kPurgeFiler;
}

// Reads the groups of an application group up to its closing brace, nested groups
// included, and hands the ids under the code to the action. A damaged group without its
// brace ends with the object's fields.
template <class Action>
void readApplicationGroup(QvDbDxfFiler* filer, int idCode, Action action)
{
  int depth = 1;
  while (depth > 0 && !filer->atFieldsEnd()) {
    const int code = filer->nextCode();
    if (code == kApplicationGroupCode) {
      const QvString text = filer->readString();
      if (text.length() > 0 && text[0] == u'{')
        ++depth;
      else if (text.length() > 0 && text[0] == u'}')
        --depth;
    }
    else if (code == idCode) {
      action(filer->readObjectId());
    }
  }
}

}

// ---- DWG form ----

int QvDbObject::readDwgData(QvDbDwgFiler* filer)
{
  requireWriteAccess();
  QvDbObjectImpl* d = m_impl;
  const int kind = filer->filerKind();
  const bool resident = !d->m_id.isNullId();
  auto takeOwner = [&](const QvDbObjectId& owner) {
    if (resident)
      d->setOwnerId(owner);
  };
  switch (kind) {
  case kFileFiler:
    if (!ownerSetByLoader()) {
      // An owner the file leaves null is claimed later by the object that owns this one.
      const QvDbObjectId owner = filer->readSoftPointerId();
      const QvDbFilerController* controller = filer->controller();
      if (!owner.isNullId() || !controller || controller->loaderState() != 0)
        takeOwner(owner);
    }
    break;
  case kCopyFiler:
    break;
  case kUndoFiler: {
    const std::uint8_t state = filer->readUInt8();
    if (resident)
      setErased((state & kUndoErasedBit) != 0);
    if (state & kUndoAppendUndoneBit)
      d->setStatus(kStatusAppendUndone, true);
    takeOwner(filer->readSoftPointerId());
    break;
  }
  case kWblockCloneFiler:
    takeOwner(filer->readHardPointerId());
    break;
  default:
    takeOwner(filer->readSoftPointerId());
    break;
  }

  const std::int32_t count = filer->readInt32();
  if (count < 0)
    throw QvError(eInvalidInput);
  QvArray<QvDbObjectId>& reactors = d->m_persistentReactors;
  reactors.clear();
  reactors.reserve(std::min(std::uint32_t(count), kReactorReserveStep));
  for (std::int32_t i = 0; i < count; ++i) {
    const QvDbObjectId reactor = filer->readSoftPointerId();
    if (kind != kFileFiler || !reactor.isNullId())
      reactors.append(reactor);
  }

  if (filer->dwgVersion() <= kDwgR2000 || !filer->readBool())
    d->m_extensionDictionary = filer->readHardOwnerId();
  else
    d->m_extensionDictionary = QvDbObjectId();
  return eOk;
}

void QvDbObject::writeDwgData(QvDbDwgFiler* filer) const
{
  requireReadAccess();
  const QvDbObjectImpl* d = m_impl;
  const int kind = filer->filerKind();
  const QvDbObjectId owner = d->ownerId();
  switch (kind) {
  case kFileFiler:
    if (!ownerSetByLoader())
      filer->writeSoftPointerId(owner);
    break;
  case kCopyFiler:
    break;
  case kUndoFiler: {
    std::uint8_t state = 0;
    if (!d->m_id.isNullId() && d->m_id.wasErased())
      state |= kUndoErasedBit;
    if (d->hasStatus(kStatusAppendUndone))
      state |= kUndoAppendUndoneBit;
    filer->writeUInt8(state);
    filer->writeSoftPointerId(owner);
    break;
  }
  case kWblockCloneFiler:
    filer->writeHardPointerId(owner);
    break;
  default:
    filer->writeSoftPointerId(owner);
    break;
  }

  const QvArray<QvDbObjectId>& reactors = d->m_persistentReactors;
  if (kind == kFileFiler) {
    // The references go to the file's handle stream and the count to its data stream,
    // where the reader finds the count first.
    std::int32_t written = 0;
    for (const QvDbObjectId& reactor : reactors) {
      if (reactor.wasErased())
        continue;
      filer->writeSoftPointerId(reactor);
      ++written;
    }
    filer->writeInt32(written);
  }
  else {
    filer->writeInt32(std::int32_t(reactors.length()));
    for (const QvDbObjectId& reactor : reactors)
      filer->writeSoftPointerId(reactor);
  }

  const bool noDictionary = d->m_extensionDictionary.isNullId();
  const bool flagged = filer->dwgVersion() > kDwgR2000;
  if (flagged)
    filer->writeBool(noDictionary);
  if (!flagged || !noDictionary)
    filer->writeHardOwnerId(d->m_extensionDictionary);
}

void QvDbObject::writeDwg(QvDbDwgFiler* filer) const
{
  requireReadAccess();
  writeDwgData(filer);
  QvDbObjectImpl* d = m_impl;
  const int kind = filer->filerKind();
  if (isIdCollectingKind(kind)) {
    const QvSmartPtr<QvResBuf> chain = d->getXData(QvString(), true);
    for (const QvResBuf* item = chain.get(); item; item = item->nextInChain()) {
      if (item->restype() == kXDataAppNameCode && filer->tracksReferences())
        filer->addReference(registeredAppId(d->database(), item->getString()), kHardPointerRef);
      writeResBufToDwg(item, filer);
    }
    writeResBufToDwg(QvResBuf::newResBuf(kEndOfResBufs).get(), filer);
    return;
  }
  if (kind == kWblockCloneFiler && filer->tracksReferences()) {
    const QvSmartPtr<QvResBuf> chain = d->getXData(QvString(), false);
    QvDbDatabase* database = d->database();
    for (const QvResBuf* item = chain.get(); item; item = item->nextInChain()) {
      if (item->restype() == kXDataAppNameCode)
        filer->addReference(registeredAppId(database, item->getString()), kHardPointerRef);
      else if (item->restype() == kXDataLayerNameCode && database)
        filer->addReference(symbolTableRecordId(database->databaseImpl()->layerTableId, item->getString()),
                            kHardPointerRef);
    }
  }
  d->writeXDataDwg(filer);
}

void QvDbObject::readDwg(QvDbDwgFiler* filer)
{
  requireWriteAccess();
  readDwgData(filer);
  QvDbObjectImpl* d = m_impl;
  if (!isIdCollectingKind(filer->filerKind())) {
    d->readXDataDwg(filer);
    return;
  }
  d->m_xdata.reset();
  QvResBufChainBuilder chain;
  for (QvSmartPtr<QvResBuf> item = readResBufFromDwg(filer); item->restype() != kEndOfResBufs;
       item = readResBufFromDwg(filer)) {
    // Extended data holds nothing else; a neutral or damaged filer ends here.
    if (item->restype() < kFirstXDataCode || item->restype() > kLastXDataCode)
      throw QvError(eInvalidGroupCode);
    chain.append(item);
  }
  if (chain.head())
    d->setXData(chain.head().get(), true);
}

int QvDbObject::filingVersion(const QvDbFiler* filer, int* maintenanceVersion) const
{
  int filerMaintenance = 0;
  const int filerVersion = filer->dwgVersion(&filerMaintenance);
  if (filesWithClassVersion()) {
    int classMaintenance = 0;
    const int classVersion = classOf()->formatVersions(&classMaintenance);
    if (filerVersion < classVersion) {
      if (maintenanceVersion)
        *maintenanceVersion = classMaintenance;
      return classVersion;
    }
  }
  if (maintenanceVersion)
    *maintenanceVersion = filerMaintenance;
  return filerVersion;
}

int QvDbObject::cloningMergeStyle() const
{
  requireReadAccess();
  return 1;
}

// ---- DXF form ----

int QvDbObject::readDxfData(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  QvDbObjectImpl* d = m_impl;
  d->m_persistentReactors.clear();
  const bool fileFiler = filer->filerKind() == kFileFiler;
  while (!filer->atFieldsEnd()) {
    const int code = filer->nextCode();
    if (code == kOwnerCode) {
      assignOwner(filer->readObjectId());
    }
    else if (code == kApplicationGroupCode) {
      const QvString group = filer->readString();
      if (group == kReactorsGroup) {
        readApplicationGroup(filer, kReactorCode, [&](const QvDbObjectId& id) {
          if (!fileFiler || !id.isNullId())
            d->m_persistentReactors.append(id);
        });
      }
      else if (group == kExtensionDictionaryGroup) {
        readApplicationGroup(filer, kExtensionDictionaryCode,
                             [&](const QvDbObjectId& id) { d->m_extensionDictionary = id; });
      }
    }
  }
  return eOk;
}

void QvDbObject::writeDxfData(QvDbDxfFiler* filer) const
{
  requireReadAccess();
  const QvDbObjectImpl* d = m_impl;
  filer->writeHandle(dxfHandleCode(), d->m_id.handleOf());
  if (!d->m_persistentReactors.isEmpty()) {
    const bool fileFiler = filer->filerKind() == kFileFiler;
    filer->writeString(kApplicationGroupCode, kReactorsGroup);
    for (const QvDbObjectId& reactor : d->m_persistentReactors)
      if (!fileFiler || !reactor.wasErased())
        filer->writeObjectId(kReactorCode, reactor);
    filer->writeString(kApplicationGroupCode, kGroupEnd);
  }
  if (!d->m_extensionDictionary.isNullId()) {
    filer->writeString(kApplicationGroupCode, kExtensionDictionaryGroup);
    filer->writeObjectId(kExtensionDictionaryCode, d->m_extensionDictionary);
    filer->writeString(kApplicationGroupCode, kGroupEnd);
  }
  filer->writeObjectId(kOwnerCode, d->ownerId());
}

// R12 files hold entities and table records only: a class of neither has no R12 form.
int QvDbObject::readDxfR12Data(QvDbDxfFiler*)
{
  return eNotApplicable;
}

void QvDbObject::writeDxfR12Data(QvDbDxfFiler*) const {}

void QvDbObject::writeDxf(QvDbDxfFiler* filer) const
{
  requireReadAccess();
  // A drawing's object still open for write is not saved; one outside any drawing,
  // written in another's place, is.
  if (filer->filerKind() == kFileFiler && hasStatus(kStatusModified) && !m_impl->m_id.isNullId())
    throw QvError_WasOpenForWrite(m_impl->m_id);
  if (QvDbFilerController* controller = filer->controller())
    controller->meterStep();
  filer->writeString(0, savingClass()->dxfClassName());
  if (filer->dwgVersion() <= kDwgR12)
    writeDxfR12Data(filer);
  else
    writeDxfData(filer);
  if (m_impl->hasXDataToFile()) {
    filer->reservedHook();
    m_impl->writeXDataDxf(filer);
  }
}

int QvDbObject::readDxf(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  const int result = filer->dwgVersion() <= kDwgR12 ? readDxfR12Data(filer) : readDxfData(filer);
  if (result != eOk)
    return result;
  m_impl->readXDataDxf(filer);
  return eOk;
}

// ---- Extended data ----

QvSmartPtr<QvResBuf> QvDbObject::getXData(const QvString& appName) const
{
  requireReadAccess();
  return m_impl->getXData(appName, false);
}

void QvDbObject::setXData(const QvResBuf* chain)
{
  requireWriteAccess();
  m_impl->setXData(chain, false);
}

// ---- Extension dictionary ----

void QvDbObjectImpl::ensureExtensionDictionary()
{
  if (!m_extensionDictionary.isNullId() && !m_extensionDictionary.wasErased())
    return;
  if (!m_extensionDictionary.isNullId()) {
    const QvSmartPtr<QvDbDictionary> revived(kQvNoCheck, m_extensionDictionary.fetchObject(kForWrite, true).get());
    if (revived) {
      revived->setErased(false);
      revived->removeAll();
      revived->setTreatElementsAsHard(true);
      return;
    }
  }
  if (!hasStatus(kStatusOpenForWrite))
    throw QvError(eNotOpenForWrite);
  if (!m_database)
    throw QvError(eNoDatabase);
  const bool graphicsChanged = hasStatus(kStatusGraphicsChanged);
  // A new extension dictionary owns its entries softly; a revived one (above) hard.
  QvSmartPtr<QvDbDictionary> dictionary = QvDbDictionary::makeObject();
  m_extensionDictionary = m_database->addObject(dictionary.get(), m_id);
  setStatus(kStatusGraphicsChanged, graphicsChanged);
}

QvDbObjectId QvDbObject::extensionDictionaryId() const
{
  requireReadAccess();
  const QvDbObjectId& id = m_impl->m_extensionDictionary;
  return id.isNullId() || id.wasErased() ? QvDbObjectId() : id;
}

void QvDbObject::ensureExtensionDictionary()
{
  requireReadAccess();
  m_impl->ensureExtensionDictionary();
}

bool QvDbObject::releaseExtensionDictionary()
{
  requireReadAccess();
  const QvDbObjectId id = m_impl->m_extensionDictionary;
  const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead);
  if (!object)
    return true;
  const QvSmartPtr<QvDbDictionary> dictionary(object);
  if (dictionary->numEntries() != 0)
    return false;
  const QvSmartPtr<QvDbObject> writable = id.openObjectOrThrow(kForWrite);
  writable->setErased(true);
  return true;
}

QvSmartPtr<QvDbXrecord> QvDbObject::extensionXrecord(const QvString& key, int mergeStyle)
{
  ensureExtensionDictionary();
  const QvSmartPtr<QvDbDictionary> dictionary(m_impl->m_extensionDictionary.openObjectOrThrow(kForWrite));
  const QvDbObjectId existing = dictionary->getAt(key);
  if (!existing.isNullId()) {
    QvSmartPtr<QvDbXrecord> xrecord(existing.openObjectOrThrow(kForWrite));
    xrecord->setCloningMergeStyle(mergeStyle);
    return xrecord;
  }
  QvSmartPtr<QvDbXrecord> xrecord = QvDbXrecord::makeObject();
  dictionary->setAt(key, xrecord.get());
  return xrecord;
}

QvDbObjectId QvDbObject::fieldDictionaryId() const
{
  const QvDbObjectId dictionaryId = extensionDictionaryId();
  const QvSmartPtr<QvDbDictionary> dictionary(kQvNoCheck, dictionaryId.fetchObject(kForRead).get());
  return dictionary ? dictionary->getAt(kFieldDictionaryKey) : QvDbObjectId();
}

QvSmartPtr<QvDbDictionary> QvDbObject::openFieldDictionary(int mode) const
{
  return QvSmartPtr<QvDbDictionary>(kQvNoCheck, fieldDictionaryId().fetchObject(mode).get());
}

QvDbObjectId QvDbObject::fieldIdByName(const QvString& propertyName) const
{
  const QvSmartPtr<QvDbDictionary> fields = openFieldDictionary(kForRead);
  return fields ? fields->getAt(propertyName) : QvDbObjectId();
}

QvSmartPtr<QvDbObject> QvDbObject::getFieldId(const QvString& propertyName, int mode) const
{
  return fieldIdByName(propertyName).fetchObject(mode);
}

namespace {

// The drawing's field list, opened for write; null when it has none, and
// QvError_NotThatKindOfClass when its entry holds another class.
QvSmartPtr<QvDbFieldList> openFieldList(const QvDbDictionary& named)
{
  const QvSmartPtr<QvDbObject> entry = named.openEntry(kFieldListKey, kForWrite);
  if (entry && !QvDbFieldList::cast(entry.get()))
    throw QvError_NotThatKindOfClass(entry->classOf(), QvDbFieldList::classDescriptor());
  return QvSmartPtr<QvDbFieldList>(kQvNoCheck, entry.get());
}

} // namespace

QvDbObjectId QvDbObject::attachField(const QvString& propertyName, QvDbField* field)
{
  requireWriteAccess();
  if (!field)
    throw QvError(eNullObjectPointer);
  QvDbDatabase* database = m_impl->database();
  if (!database)
    throw QvError(eNoDatabase);
  field->objectImpl()->setDatabase(database);
  if (const QvSmartPtr<QvDbField> parent = QvDbField::cast(this)) {
    QvDbObjectId id = field->objectImpl()->objectId();
    if (id.isNullId())
      id = database->addObject(field, m_impl->m_id);
    else
      field->assignOwner(m_impl->m_id);
    parent->fieldImpl()->childIds.push_back(id);
    return id;
  }
  const QvSmartPtr<QvDbDictionary> named(database->namedObjectsDictionaryId().openObjectOrThrow(kForWrite));
  QvSmartPtr<QvDbFieldList> list = openFieldList(*named);
  ensureExtensionDictionary();
  const QvSmartPtr<QvDbDictionary> extension(m_impl->m_extensionDictionary.openObjectOrThrow(kForWrite));
  QvSmartPtr<QvDbDictionary> fields(kQvNoCheck, extension->openEntry(kFieldDictionaryKey, kForWrite).get());
  if (!fields) {
    fields = QvDbDictionary::makeObject();
    fields->setTreatElementsAsHard(true);
    extension->setAt(kFieldDictionaryKey, fields.get());
  }
  const QvDbObjectId id = fields->setAt(propertyName, field);
  if (!list) {
    list = QvDbFieldList::makeObject();
    named->setAt(kFieldListKey, list.get());
  }
  list->addFieldIdOnce(id);
  return id;
}

int QvDbObject::detachField(const QvDbObjectId& fieldId)
{
  requireWriteAccess();
  if (const QvSmartPtr<QvDbDictionary> fields = openFieldDictionary(kForWrite)) {
    fields->removeId(fieldId);
    if (fields->numEntries() == 0) {
      const QvSmartPtr<QvDbDictionary> extension(extensionDictionaryId().openObjectOrThrow(kForWrite));
      extension->remove(kFieldDictionaryKey);
      // Nothing refers to the empty dictionary any more.
      fields->setErased(true);
    }
  }
  if (QvDbDatabase* database = m_impl->database()) {
    const QvSmartPtr<QvDbDictionary> named(database->namedObjectsDictionaryId().openObjectOrThrow(kForRead));
    if (const QvSmartPtr<QvDbFieldList> list = openFieldList(*named))
      list->detachField(fieldId);
  }
  return eOk;
}

QvDbObjectId QvDbObject::detachFieldByName(const QvString& propertyName)
{
  requireWriteAccess();
  const QvDbObjectId id = fieldIdByName(propertyName);
  if (!id.isNullId())
    detachField(id);
  return id;
}
