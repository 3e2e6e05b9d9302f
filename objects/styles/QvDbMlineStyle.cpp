#include "objects/styles/QvDbMlineStyle.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbEntity.h"
#include "database/core/QvDbPropertyUtils.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/tables/QvSymbolNames.h"
#include "entities/QvDbLoadChecks.h"

#include <numbers>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbMlineStyle, QvDbObject, 73)
QV_DEFINE_DB_FACTORY(QvDbMlineStyle, QvDbMlineStyleImpl)

namespace {

constexpr int kMaxNameLength = 32;
constexpr int kMaxElements = 16;
constexpr const char16_t* kStyleMarker = u"AcDbMlineStyle";
// The fewest bits of an element in DWG: its offset, colour and linetype.
constexpr std::uint32_t kElementBits = 6;
// Angles the audit accepts, in degrees.
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kLeastAngle = 10.0;
constexpr double kGreatestAngle = 170.0;

constexpr int kMessageNotRange = 183;
constexpr int kMessageNotDegrees = 185;

// The flag bits in memory (as DXF has them) and in DWG files, which swap the fill and
// miter bits and the inner and outer arc caps.
constexpr struct
{
  std::uint16_t memory;
  std::uint16_t file;
} kFlagBits[] = {
    {1, 2}, {2, 1}, {16, 16}, {32, 64}, {64, 32}, {256, 256}, {512, 1024}, {1024, 512},
};

std::uint16_t translateFlags(std::uint16_t flags, bool toFile)
{
  std::uint16_t result = 0;
  for (const auto& bits : kFlagBits)
    if (flags & (toFile ? bits.memory : bits.file))
      result |= toFile ? bits.file : bits.memory;
  return result;
}

// Linetype indexes of files are the table's stored indexes (32767 ByLayer, 32766 ByBlock,
// else the record's position); an index the table does not hold gives "Continuous".
QvDbObjectId linetypeOfIndex(QvDbDatabase* database, std::int16_t index)
{
  if (!database)
    return QvDbObjectId();
  return linetypeIdAt(database, index, database->databaseImpl()->linetypeContinuousId);
}

// A linetype the table does not hold is written as ByLayer.
std::int16_t indexOfLinetype(QvDbDatabase* database, const QvDbObjectId& id)
{
  constexpr std::int16_t kByLayerIndex = 32767;
  if (!database)
    return kByLayerIndex;
  try {
    return linetypeIndexOf(database, id);
  }
  catch (const QvError&) {
    return kByLayerIndex;
  }
}

// The linetype's name in DXF: "BYLAYER" and "BYBLOCK" for the two special ones.
QvString dxfLinetypeName(const QvDbDatabase* database, const QvDbObjectId& id)
{
  if (database && id == database->databaseImpl()->linetypeByLayerId)
    return u"BYLAYER";
  if (database && id == database->databaseImpl()->linetypeByBlockId)
    return u"BYBLOCK";
  return recordNameFromId(id);
}

// The name cut to 31 characters, spaces made "_", and then made unique in the dictionary
// by a number at its end that keeps it within 31 characters.
QvString repairedName(const QvString& name, const QvDbDictionary* dictionary)
{
  const QvString base = SymbolNameCursor(SymbolNameCursor(name).leftPart(kMaxNameLength - 1)).replaceChar(u' ', u'_');
  if (!dictionary)
    return base;
  const SymbolNameCursor cursor(base);
  const int length = cursor.charCount();
  QvString candidate = base;
  for (int n = 0; dictionary->has(candidate); ++n) {
    const QvString number = QvString::format(u"%d", n);
    candidate = length + number.length() < kMaxNameLength - 1 ? cursor.withTextAppended(number)
                                                              : cursor.withTailReplaced(length, number);
  }
  return candidate;
}

struct StyleFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.string(d.name, 2);
    io.string(d.description, 3);
    std::uint16_t fileFlags = translateFlags(d.flags, true);
    io.int16As(fileFlags);
    if constexpr (Io::kReading)
      d.flags = translateFlags(fileFlags, false);
    io.color(d.fillColor, 62);
    io.real(d.startAngle, 51);
    io.real(d.endAngle, 52);
  }
};

}

QvSmartPtr<QvDbMlineStyle> openMlineStyle(const QvDbObjectId& id)
{
  const QvSmartPtr<QvDbObject> object = id.openObjectOrThrow(kForRead);
  QvSmartPtr<QvDbMlineStyle> style = QvDbMlineStyle::cast(object.get());
  if (!style)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbMlineStyle::classDescriptor());
  return style;
}

bool isValidMlineStyleName(const QvString& name)
{
  const SymbolNameCursor cursor(name);
  return cursor.charCount() < kMaxNameLength && cursor.positionOf(u' ') < 0;
}

QvSmartPtr<QvDbMlineStyle> makeStandardMlineStyle(const QvDbObjectId& linetypeId)
{
  QvSmartPtr<QvDbMlineStyle> style = QvDbMlineStyle::makeObject();
  style->setStyleName(kStandardName);
  style->appendElement(0.5, QvCmColor(), linetypeId);
  style->appendElement(-0.5, QvCmColor(), linetypeId);
  return style;
}

int QvDbMlineStyleImpl::addElement(double offset, const QvCmColor& color, const QvDbObjectId& linetypeId)
{
  elements.append(MlineStyleElement{color, linetypeId, offset});
  return int(elements.length()) - 1;
}

QvString QvDbMlineStyle::styleName() const
{
  requireReadAccess();
  return mlineStyleImpl()->name;
}

void QvDbMlineStyle::setStyleName(const QvString& name)
{
  if (!isValidMlineStyleName(name))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  mlineStyleImpl()->name = name;
}

int QvDbMlineStyle::elementCount() const
{
  requireReadAccess();
  return int(mlineStyleImpl()->elements.length());
}

MlineStyleElement QvDbMlineStyle::elementAt(int index) const
{
  requireReadAccess();
  const QvArray<MlineStyleElement>& elements = mlineStyleImpl()->elements;
  if (index < 0 || std::uint32_t(index) >= elements.length())
    throw QvError_InvalidIndex();
  return elements[std::uint32_t(index)];
}

int QvDbMlineStyle::appendElement(double offset, const QvCmColor& color, const QvDbObjectId& linetypeId)
{
  requireWriteAccess();
  if (elementCount() >= kMaxElements)
    return -1;
  return mlineStyleImpl()->addElement(offset, color, linetypeId);
}

int QvDbMlineStyle::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  QvDbMlineStyleImpl* d = mlineStyleImpl();
  readDwgFields<StyleFields>(filer, *d);
  const std::int32_t count = checkedDwgCount(filer, filer->readUInt8(), kElementBits);
  d->elements.clear();
  for (std::int32_t i = 0; i < count; ++i) {
    MlineStyleElement element;
    element.offset = filer->readDouble();
    element.color.readDwgColor(filer);
    element.linetypeId = filer->filerKind() == kFileFiler ? linetypeOfIndex(filer->database(), filer->readInt16())
                                                          : filer->readHardPointerId();
    d->elements.append(element);
  }
  return eOk;
}

void QvDbMlineStyle::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  const QvDbMlineStyleImpl* d = mlineStyleImpl();
  writeDwgFields<StyleFields>(filer, *d);
  // The count is a byte: further elements are not written.
  const std::uint32_t count = std::min<std::uint32_t>(d->elements.length(), 255);
  filer->writeUInt8(std::uint8_t(count));
  for (std::uint32_t i = 0; i < count; ++i) {
    const MlineStyleElement& element = d->elements[i];
    filer->writeDouble(element.offset);
    element.color.writeDwgColor(filer);
    if (filer->filerKind() == kFileFiler)
      filer->writeInt16(indexOfLinetype(filer->database(), element.linetypeId));
    else
      filer->writeHardPointerId(element.linetypeId);
  }
}

int QvDbMlineStyle::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kStyleMarker))
    return eOk;
  QvDbMlineStyleImpl* d = mlineStyleImpl();
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 2: d->name = filer->readString(); break;
    case 3: d->description = filer->readString(); break;
    case 51: d->startAngle = filer->readAngle(); break;
    case 52: d->endAngle = filer->readAngle(); break;
    case 62:
      filer->pushBackItem();
      d->fillColor.readDxfColor(filer);
      break;
    case 70: d->flags = std::uint16_t(filer->readInt16()); break;
    case 71: {
      const std::int16_t count = filer->readInt16();
      QvDbDatabase* database = d->database() ? d->database() : filer->database();
      if (count > 0 && !database)
        throw QvError(eNoDatabase);
      // The elements run to their count or to the end of the fields, whichever is first.
      for (std::int16_t i = 0; i < count && !filer->atFieldsEnd(); ++i) {
        filer->nextCode();
        const double offset = filer->readDouble();
        QvCmColor color;
        color.readDxfColor(filer);
        QvDbObjectId linetype;
        if (!filer->atFieldsEnd()) {
          filer->nextCode();
          linetype = symbolTableRecordId(database->databaseImpl()->linetypeTableId, filer->readString());
        }
        d->addElement(offset, color, linetype);
      }
      break;
    }
    default: break;
    }
  }
  return eOk;
}

void QvDbMlineStyle::writeDxfData(QvDbDxfFiler* filer) const
{
  requireReadAccess();
  QvDbObject::writeDxfData(filer);
  const QvDbMlineStyleImpl* d = mlineStyleImpl();
  filer->writeSubclassMarker(kStyleMarker);
  filer->writeString(2, d->name);
  filer->writeInt16(70, std::int16_t(d->flags));
  filer->writeString(3, d->description);
  d->fillColor.writeDxfColor(filer);
  filer->writeAngle(51, d->startAngle);
  filer->writeAngle(52, d->endAngle);
  filer->writeInt16(71, std::int16_t(d->elements.length()));
  for (const MlineStyleElement& element : d->elements) {
    filer->writeDouble(49, element.offset);
    element.color.writeDxfColor(filer);
    filer->writeString(6, dxfLinetypeName(d->database(), element.linetypeId));
  }
}

void QvDbMlineStyleImpl::audit(QvDbAuditInfo* info)
{
  QvDbObjectImpl::audit(info);
  const QvDbDatabase* owner = database();
  const QvDbHostAppServices* services = owner ? owner->hostServices() : nullptr;
  const QvSmartPtr<QvDbObject> self = objectId().fetchObject(kForRead, true);
  const bool fix = info->repairsErrors();
  const QvDbObjectId byLayer = owner ? owner->databaseImpl()->linetypeByLayerId : QvDbObjectId();
  int errors = 0;
  const auto report = [&](const QvString& value, const QvString& validation, const QvString& repair) {
    info->printError(self.get(), value, validation, repair);
  };
  if ((flags & 1) && !QvDbEntityImpl::auditColor(fillColor, info, services))
    report(u"Fill color", QvString(), QvString());
  const auto auditAngle = [&](double& angle, const char16_t* value) {
    const double degrees = angle * kDegreesPerRadian;
    if (degrees >= kLeastAngle && degrees <= kGreatestAngle)
      return;
    ++errors;
    report(QvString::format(value, degrees), auditMessage(owner, kMessageNotDegrees, kLeastAngle, kGreatestAngle),
           auditMessage(owner, kMessageSetToDegrees, 90.0));
    if (fix)
      angle = std::numbers::pi / 2.0;
  };
  auditAngle(startAngle, u"Start angle %g");
  auditAngle(endAngle, u"End angle %g");
  const std::uint32_t count = elements.length();
  if (count == 0 || count > std::uint32_t(kMaxElements)) {
    ++errors;
    const int repaired = count == 0 ? 1 : kMaxElements;
    report(QvString::format(u"Segments amount %d", int(std::min<std::uint32_t>(count, 0x7FFFFFFF))),
           auditMessage(owner, kMessageNotRange, 1, kMaxElements), auditMessage(owner, kMessageSetTo, repaired));
    if (fix && count == 0)
      addElement(0.0, QvCmColor(), byLayer);
    else if (fix)
      elements.setLength(std::uint32_t(kMaxElements));
  }
  for (std::uint32_t i = 0; i < elements.length(); ++i) {
    MlineStyleElement& element = elements.writableItem(i);
    bool opens = false;
    try {
      opens = bool(element.linetypeId.fetchObject(kForRead));
    }
    catch (const QvError&) {
    }
    if (!opens) {
      ++errors;
      report(QvString::format(u"Element(%d) linetype Id %ls", int(i), auditIdText(element.linetypeId).text()),
             auditMessage(owner, kMessageInvalid), u"ByLayer");
      if (fix)
        element.linetypeId = byLayer;
    }
    if (!QvDbEntityImpl::auditColor(element.color, info, services))
      report(QvString::format(u"Element(%d) has invalid color", int(i)), QvString(), QvString());
  }
  if (!isValidMlineStyleName(name)) {
    ++errors;
    report(QvString::format(u"MLine Style name \"%ls\"", name.text()), auditMessage(owner, kMessageInvalid),
           auditMessage(owner, kMessageRepaired));
    if (fix) {
      const QvSmartPtr<QvDbObject> ownerObject = ownerId().fetchObject(kForWrite);
      QvSmartPtr<QvDbDictionary> dictionary;
      if (ownerObject) {
        dictionary = QvDbDictionary::cast(ownerObject.get());
        if (!dictionary)
          throw QvError_NotThatKindOfClass(ownerObject->classOf(), QvDbDictionary::classDescriptor());
      }
      const QvString repaired = repairedName(name, dictionary.get());
      if (dictionary)
        dictionary->renameEntry(name, repaired);
      name = repaired;
    }
  }
  if (errors == 0)
    return;
  info->addErrorsFound(errors);
  if (fix)
    info->addErrorsFixed(errors);
}
