#include "objects/fields/QvDbField.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/text/QvTextIterator.h"
#include "entities/QvDbLoadChecks.h"

QV_DEFINE_MEMBERS_WITH(QvDbField, QvDbObject, u"AcDbField", &QvDbField::createInstance,
                       (QvClassFilingData{25, 0, 0x480, u"FIELD", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbField, QvDbFieldImpl)
QV_DEFINE_MEMBERS_WITH(QvDbFieldList, QvDbObject, u"AcDbFieldList", &QvDbFieldList::createInstance,
                       (QvClassFilingData{25, 0, 0x480, u"FIELDLIST", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbFieldList, QvDbFieldListImpl)

namespace {

constexpr const char16_t* kFieldMarker = u"AcDbField";
constexpr const char16_t* kIdSetMarker = u"AcDbIdSet";
constexpr const char16_t* kFieldListMarker = u"AcDbFieldList";
// Codes of 250 characters and more are cut into chunks of at least 250.
constexpr int kCodeChunk = 250;
// The most child fields or referred objects a field, and fields a list, may hold.
constexpr std::int32_t kMaxReferences = 1 << 20;
// The fewest bits of a data entry in DWG: its key and the value's kind.
constexpr std::uint32_t kDataEntryBits = 4;
// The last release without fields, and the one up to which they can be kept aside.
constexpr int kLastVersionWithoutFields = 16;
constexpr int kLastVersionKeepingFields = 23;

std::int32_t checkedReferenceCount(std::int32_t count)
{
  if (count < 0 || count > kMaxReferences)
    throw QvError(eDwgNeedsRecovery);
  return count;
}

// The ids a filer files: a file keeps no null or erased ids; copies keep every place.
std::vector<QvDbObjectId> filedIds(const QvDbFiler* filer, const std::vector<QvDbObjectId>& ids)
{
  if (filer->filerKind() != kFileFiler)
    return ids;
  std::vector<QvDbObjectId> kept;
  for (const QvDbObjectId& id : ids)
    if (!id.isNullId() && !id.wasErased())
      kept.push_back(id);
  return kept;
}

QvString placeholder(const char16_t* name, std::size_t index)
{
  return QvString::format(u"%%<\\%ls %d>%%", name, int(index));
}

// A handle as a decimal number, as the compositions show an object.
QvString handleNumber(const QvDbObjectId& id)
{
  return QvString::format(u"%llu", static_cast<unsigned long long>(id.handleOf().value()));
}

QvString trimmedBlanks(const QvString& text)
{
  int start = 0;
  int end = text.length();
  while (start < end && text.text()[start] == u' ')
    ++start;
  while (end > start && text.text()[end - 1] == u' ')
    --end;
  return text.substring(start, end - start);
}

// An older release has no fields: the object leaves the dictionary that names it, unless
// the release keeps them aside and the host asks for that.
void dropFromOwnerForOlderVersion(QvDbObject* object, int version)
{
  QvDbDatabase* database = object->objectImpl()->database();
  const bool keepsAside = database && database->hostServices() && database->hostServices()->keepRoundTripData();
  if (version > kLastVersionKeepingFields || (version > kLastVersionWithoutFields && keepsAside))
    return;
  const QvSmartPtr<QvDbObject> owner = object->objectImpl()->ownerId().openObjectOrThrow(kForRead);
  const QvSmartPtr<QvDbDictionary> dictionary = QvDbDictionary::cast(owner.get());
  if (!dictionary)
    throw QvError_NotThatKindOfClass(owner->classOf(), QvDbDictionary::classDescriptor());
  QvSmartPtr<QvDbDictionary>(kQvNoCheck, object->objectImpl()->ownerId().openObjectOrThrow(kForWrite).get())
      ->dropEntryById(object->objectImpl()->objectId());
}

} // namespace

QvDbFieldImpl::QvDbFieldImpl()
    : value(QvFieldValue::makeFieldValue())
{
}

void QvDbFieldImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  if (version > kLastVersionKeepingFields)
    return QvDbObjectImpl::writeRoundTripData(object, mode, version);
  dropFromOwnerForOlderVersion(object, version);
}

void QvDbFieldListImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  if (version > kLastVersionKeepingFields)
    return QvDbObjectImpl::writeRoundTripData(object, mode, version);
  dropFromOwnerForOlderVersion(object, version);
}

double fieldTextChecksum(const QvString& text)
{
  double sum = 0.0;
  for (int i = 0; i < text.length(); ++i)
    sum += double(i + 1) * double(std::uint16_t(text.text()[i]));
  return sum;
}

QvString QvDbField::evaluatorId() const
{
  requireReadAccess();
  return fieldImpl()->evaluatorId;
}

void QvDbField::setEvaluatorId(const QvString& id)
{
  requireWriteAccess();
  fieldImpl()->evaluatorId = id;
}

QvString QvDbField::fieldCode() const
{
  requireReadAccess();
  return fieldImpl()->fieldCode;
}

void QvDbField::setFieldCode(const QvString& code)
{
  requireWriteAccess();
  fieldImpl()->fieldCode = code;
}

std::vector<QvDbObjectId> QvDbField::childIds() const
{
  requireReadAccess();
  return fieldImpl()->childIds;
}

void QvDbField::setChildIds(const std::vector<QvDbObjectId>& ids)
{
  requireWriteAccess();
  fieldImpl()->childIds = ids;
}

std::vector<QvDbObjectId> QvDbField::objectIds() const
{
  requireReadAccess();
  return fieldImpl()->objectIds;
}

void QvDbField::setObjectIds(const std::vector<QvDbObjectId>& ids)
{
  requireWriteAccess();
  fieldImpl()->objectIds = ids;
}

std::int32_t QvDbField::state() const
{
  requireReadAccess();
  return fieldImpl()->state;
}

QvString QvDbField::valueString() const
{
  requireReadAccess();
  return fieldImpl()->valueString;
}

void QvDbField::setValueString(const QvString& text)
{
  requireWriteAccess();
  fieldImpl()->valueString = text;
}

QvSmartPtr<QvFieldValue> QvDbField::value() const
{
  requireReadAccess();
  return fieldImpl()->value;
}

bool QvDbField::isPlainTextField() const
{
  requireReadAccess();
  return fieldImpl()->evaluatorId == QvString(kTextEvaluator) && !fieldImpl()->childIds.empty();
}

QvString QvDbField::composeFieldText(std::int32_t mode)
{
  requireReadAccess();
  return composeAt(mode, 0);
}

QvString QvDbField::composeAt(std::int32_t mode, int depth)
{
  // A damaged file can make a field its own descendant.
  if (depth > kMaxNesting)
    throw QvError(eInvalidInput);
  QvDbFieldImpl* d = fieldImpl();
  if (!d->childIds.empty()) {
    QvString text = d->fieldCode;
    for (std::size_t i = 0; i < d->childIds.size(); ++i) {
      const QvSmartPtr<QvDbField> child(d->childIds[i].openObjectOrThrow(kForRead));
      text.replaceAll(placeholder(u"_FldIdx", i).text(), child->composeAt(mode, depth + 1).text());
    }
    return text;
  }
  QvString text;
  if (mode == 0 || mode == kComposeWrapped || (mode & (kComposeCode | 4))) {
    text = d->fieldCode;
  } else if (mode & kComposeValue) {
    if (d->valueString.isEmpty())
      d->valueString = d->value->getDisplayText();
    text = d->valueString;
  } else if (mode & kComposeHandle) {
    text = u"_FldId " + handleNumber(objectImpl()->objectId());
  } else if (mode & kComposeBareCode) {
    text = d->fieldCode;
    text.replaceAll((u"\\" + d->evaluatorId + u" ").text(), u"");
    if (const int cut = text.findText(u" \\f "); cut >= 0)
      text = text.substring(0, cut);
    text = trimmedBlanks(text);
  }
  for (std::size_t i = 0; i < d->objectIds.size(); ++i)
    text.replaceAll(placeholder(u"_ObjIdx", i).text(), handleNumber(d->objectIds[i]).text());
  if (mode & (kComposeHandle | kComposeWrapped))
    text = u"%<" + text + u">%";
  return text;
}

QvSmartPtr<QvFieldValue> QvDbField::getData(const QvString& key) const
{
  requireReadAccess();
  for (const auto& [entryKey, value] : fieldImpl()->data)
    if (entryKey == key)
      return value;
  return QvSmartPtr<QvFieldValue>();
}

void QvDbField::setData(const QvString& key, QvFieldValue* value)
{
  requireWriteAccess();
  for (auto& [entryKey, entryValue] : fieldImpl()->data) {
    if (entryKey == key) {
      entryValue = value;
      return;
    }
  }
  fieldImpl()->data.emplace_back(key, value);
}

std::uint32_t QvDbField::dataCount() const
{
  requireReadAccess();
  return std::uint32_t(fieldImpl()->data.size());
}

std::pair<QvString, QvSmartPtr<QvFieldValue>> QvDbField::dataAt(std::uint32_t index) const
{
  requireReadAccess();
  if (index >= fieldImpl()->data.size())
    throw QvError_InvalidIndex();
  return fieldImpl()->data[index];
}

int QvDbField::addToDatabaseIfNew(QvDbDatabase* database)
{
  if (!objectImpl()->objectId().isNullId())
    return eAlreadyInDb;
  database->addObject(this);
  return eOk;
}

void QvDbField::closeHook()
{
  if ((objectImpl()->database() && objectImpl()->database()->isSaving()) || !isModified() || !canWrite() ||
      !isPlainTextField())
    return;
  QvDbFieldImpl* d = fieldImpl();
  const QvString text = composeAt(kComposeValue, 0);
  d->valueString = text;
  d->value->setText(text);
  d->state = 8;
  QvSmartPtr<QvFieldValue> checksum = getData(kChecksumKey);
  if (!checksum) {
    checksum = QvFieldValue::makeFieldValue();
    d->data.emplace_back(kChecksumKey, checksum);
  }
  checksum->setReal(fieldTextChecksum(text));
  // The object that holds the field (owner of the extension dictionary that owns the
  // "ACAD_FIELD" dictionary) is marked changed, so that it is saved and drawn anew.
  const QvSmartPtr<QvDbDictionary> fields = QvDbDictionary::cast(objectImpl()->ownerId().fetchObject(kForRead).get());
  if (!fields)
    return;
  const QvSmartPtr<QvDbObject> extension = fields->objectImpl()->ownerId().openObjectOrThrow(kForRead);
  if (!QvDbDictionary::cast(extension.get()))
    throw QvError_NotThatKindOfClass(extension->classOf(), QvDbDictionary::classDescriptor());
  if (const QvSmartPtr<QvDbObject> holder = extension->objectImpl()->ownerId().fetchObject(kForWrite))
    holder->requireWriteAccess();
}

int QvDbField::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  QvDbFieldImpl* d = fieldImpl();
  d->evaluatorId = filer->readString();
  d->fieldCode = filer->readString();
  d->childIds.clear();
  d->objectIds.clear();
  for (std::int32_t i = checkedReferenceCount(filer->readInt32()); i > 0; --i)
    d->childIds.push_back(filer->readHardOwnerId());
  for (std::int32_t i = checkedReferenceCount(filer->readInt32()); i > 0; --i)
    d->objectIds.push_back(filer->readSoftPointerId());
  if (filer->dwgVersion() <= kDwgR2004)
    d->format = filer->readString();
  d->evaluationOptions = filer->readInt32();
  d->filingOptions = filer->readInt32();
  d->state = filer->readInt32();
  d->evaluationStatus = filer->readInt32();
  d->errorCode = filer->readInt32();
  d->errorMessage = filer->readString();
  d->value = QvFieldValue::makeFieldValue();
  d->value->readDwgData(filer);
  d->valueName = kValueName;
  d->valueString = filer->readString();
  filer->readInt32();
  d->data.clear();
  for (std::int32_t i = checkedDwgCount(filer, filer->readInt32(), kDataEntryBits); i > 0; --i) {
    QvString key = filer->readString();
    QvSmartPtr<QvFieldValue> value = QvFieldValue::makeFieldValue();
    value->readDwgData(filer);
    d->data.emplace_back(std::move(key), std::move(value));
  }
  return eOk;
}

void QvDbField::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  const QvDbFieldImpl* d = fieldImpl();
  filer->writeString(d->evaluatorId);
  filer->writeString(d->fieldCode);
  const std::vector<QvDbObjectId> children = filedIds(filer, d->childIds);
  filer->writeInt32(std::int32_t(children.size()));
  for (const QvDbObjectId& id : children)
    filer->writeHardOwnerId(id);
  const std::vector<QvDbObjectId> objects = filedIds(filer, d->objectIds);
  filer->writeInt32(std::int32_t(objects.size()));
  for (const QvDbObjectId& id : objects)
    filer->writeSoftPointerId(id);
  if (filer->dwgVersion() <= kDwgR2004)
    filer->writeString(d->format);
  filer->writeInt32(d->evaluationOptions);
  filer->writeInt32(d->filingOptions);
  filer->writeInt32(d->state);
  filer->writeInt32(d->evaluationStatus);
  filer->writeInt32(d->errorCode);
  filer->writeString(d->errorMessage);
  d->value->writeDwgData(filer);
  filer->writeString(d->valueString);
  filer->writeInt32(d->valueString.length());
  filer->writeInt32(std::int32_t(d->data.size()));
  for (const auto& [key, value] : d->data) {
    filer->writeString(key);
    value->writeDwgData(filer);
  }
}

int QvDbField::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kFieldMarker))
    return eOk;
  QvDbFieldImpl* d = fieldImpl();
  d->childIds.clear();
  d->objectIds.clear();
  d->fieldCode.setEmpty();
  std::int64_t childrenExpected = 0;
  while (!filer->atFieldsEnd()) {
    const int code = filer->nextCode();
    switch (code) {
    case 1:
      d->evaluatorId = filer->readString();
      break;
    case 2:
    case 3:
      d->fieldCode += filer->readString();
      break;
    case 4:
      d->format = filer->readString();
      break;
    case 300:
      d->errorMessage = filer->readString();
      break;
    case 301:
      d->valueString = filer->readString();
      break;
    // The counts announce the ids that follow; room grows with the ids actually read.
    case 90:
      childrenExpected = filer->readInt32();
      break;
    case 360: {
      const QvDbObjectId id = filer->readObjectId();
      if (childrenExpected > 0) {
        --childrenExpected;
        d->childIds.push_back(id);
      }
      break;
    }
    case 331:
      d->objectIds.push_back(filer->readObjectId());
      break;
    case 91:
      d->evaluationOptions = filer->readInt32();
      break;
    case 92:
      d->filingOptions = filer->readInt32();
      break;
    case 94:
      d->state = filer->readInt32();
      break;
    case 95:
      d->evaluationStatus = filer->readInt32();
      break;
    case 96:
      d->errorCode = filer->readInt32();
      break;
    case 6:
    case 7: {
      QvString key = filer->readString();
      QvSmartPtr<QvFieldValue> value = QvFieldValue::makeFieldValue();
      value->readDxfData(filer);
      if (code == 7) {
        d->value = value;
        d->valueName = key;
      } else {
        d->data.emplace_back(std::move(key), std::move(value));
      }
      break;
    }
    default:
      break;
    }
  }
  return eOk;
}

void QvDbField::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  const QvDbFieldImpl* d = fieldImpl();
  filer->writeSubclassMarker(kFieldMarker);
  filer->writeString(1, d->evaluatorId);
  if (d->fieldCode.length() < kCodeChunk) {
    filer->writeString(2, d->fieldCode);
  } else {
    // Chunks end at the first character boundary at or past 250 characters, so that none
    // splits a %% code or an escape; a chunk that reached the mark is a 3, the last a 2.
    QvTextIterator iterator(d->fieldCode.text(), -1, false, 0, 0, nullptr);
    QvString chunk;
    while (iterator.copyUpTo(kCodeChunk, chunk) != kTextChunkNone)
      filer->writeString(chunk.length() >= kCodeChunk ? 3 : 2, chunk);
  }
  filer->writeString(4, d->format);
  const std::vector<QvDbObjectId> children = filedIds(filer, d->childIds);
  filer->writeInt32(90, std::int32_t(children.size()));
  for (const QvDbObjectId& id : children)
    filer->writeObjectId(360, id);
  if (const std::vector<QvDbObjectId> objects = filedIds(filer, d->objectIds); !objects.empty()) {
    filer->writeInt32(97, std::int32_t(objects.size()));
    for (const QvDbObjectId& id : objects)
      filer->writeObjectId(331, id);
  }
  filer->writeInt32(91, d->evaluationOptions);
  filer->writeInt32(92, d->filingOptions);
  filer->writeInt32(94, d->state);
  filer->writeInt32(95, d->evaluationStatus);
  filer->writeInt32(96, d->errorCode);
  filer->writeString(300, d->errorMessage);
  filer->writeInt32(93, std::int32_t(d->data.size()));
  for (const auto& [key, value] : d->data) {
    filer->writeString(6, key);
    value->writeDxfData(filer);
  }
  filer->writeString(7, d->valueName);
  d->value->writeDxfData(filer);
  filer->writeString(301, d->valueString);
  filer->writeInt32(98, d->valueString.length());
}

std::vector<QvDbObjectId> QvDbFieldList::fieldIds() const
{
  requireReadAccess();
  return fieldListImpl()->fieldIds;
}

void QvDbFieldList::addFieldIdOnce(const QvDbObjectId& id)
{
  requireWriteAccess();
  std::vector<QvDbObjectId>& ids = fieldListImpl()->fieldIds;
  if (std::find(ids.begin(), ids.end(), id) == ids.end())
    ids.push_back(id);
}

int QvDbFieldList::detachField(const QvDbObjectId& fieldId)
{
  requireWriteAccess();
  std::vector<QvDbObjectId>& ids = fieldListImpl()->fieldIds;
  if (const auto at = std::find(ids.begin(), ids.end(), fieldId); at != ids.end())
    *at = QvDbObjectId();
  return eOk;
}

int QvDbFieldList::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  QvDbFieldListImpl* d = fieldListImpl();
  const std::int32_t count = checkedReferenceCount(filer->readInt32());
  d->flag = filer->readBool();
  // Undo reads into the list as it is now.
  d->fieldIds.clear();
  for (std::int32_t i = 0; i < count; ++i)
    d->fieldIds.push_back(filer->readSoftPointerId());
  return eOk;
}

void QvDbFieldList::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  const QvDbFieldListImpl* d = fieldListImpl();
  const std::vector<QvDbObjectId> fields = filedIds(filer, d->fieldIds);
  filer->writeInt32(std::int32_t(fields.size()));
  filer->writeBool(d->flag);
  for (const QvDbObjectId& id : fields)
    filer->writeSoftPointerId(id);
}

int QvDbFieldList::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kIdSetMarker))
    return eOk;
  QvDbFieldListImpl* d = fieldListImpl();
  d->fieldIds.clear();
  while (!filer->atFieldsEnd()) {
    if (filer->atSubclass(kFieldListMarker))
      break;
    if (filer->nextCode() == 330)
      d->fieldIds.push_back(filer->readObjectId());
  }
  return eOk;
}

void QvDbFieldList::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  const QvDbFieldListImpl* d = fieldListImpl();
  filer->writeSubclassMarker(kIdSetMarker);
  const std::vector<QvDbObjectId> fields = filedIds(filer, d->fieldIds);
  filer->writeInt32(90, std::int32_t(fields.size()));
  for (const QvDbObjectId& id : fields)
    filer->writeObjectId(330, id);
  filer->writeSubclassMarker(kFieldListMarker);
}

std::optional<QvString> heldFieldText(const QvDbObject& holder, std::int32_t mode)
{
  // Fields hang from the extension dictionary, which most holders have not.
  if (holder.extensionDictionaryId().isNullId())
    return std::nullopt;
  try {
    return composedFieldText(holder.fieldIdByName(u"TEXT"), mode);
  } catch (const QvError&) {
    return std::nullopt;
  }
}

std::optional<QvString> composedFieldText(const QvDbObjectId& fieldId, std::int32_t mode)
{
  if (fieldId.isNullId())
    return std::nullopt;
  try {
    const QvSmartPtr<QvDbField> field = QvDbField::cast(fieldId.fetchObject(kForRead).get());
    return field ? std::optional(field->composeFieldText(mode)) : std::nullopt;
  } catch (const QvError&) {
    return std::nullopt;
  }
}

QvString fieldTextForDrawing(const QvDbObject& holder, const QvString& contents)
{
  return heldFieldText(holder, QvDbField::kComposeValue).value_or(contents);
}
