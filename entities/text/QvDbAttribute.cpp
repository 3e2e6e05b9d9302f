#include "entities/text/QvDbAttribute.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvResBuf.h"
#include "database/drawing/QvDbDatabase.h"
#include "entities/text/QvDbAttributeDefinition.h"
#include "graphics/gi/QvGiDrawable.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbAttribute, QvDbText, 2)
QV_DEFINE_DB_FACTORY(QvDbAttribute, QvDbAttributeImpl)

namespace {

constexpr const char16_t* kAttributeMarker = u"AcDbAttribute";
constexpr const char16_t* kLockApplication = u"AcDbAttr";
constexpr int kDwgAC1005Version = kDwgAC1005;

}

// ---- The attribute part ----

void QvDbAttributeImpl::putAttributeFlagBits(std::uint8_t bits)
{
  attributeFlags = std::uint8_t((attributeFlags & ~0x0F) | (bits & 0x0F));
}

void QvDbAttributeImpl::setLockPosition(bool on)
{
  attributeFlags = std::uint8_t(on ? attributeFlags | kAttributeLockPosition : attributeFlags & ~kAttributeLockPosition);
}

void QvDbAttributeImpl::readDwgFields(QvDbDwgFiler* filer, QvString* prompt)
{
  tag = filer->readString();
  fieldLength = filer->readInt16();
  putAttributeFlagBits(filer->readUInt8());
  if (filer->dwgVersion() >= kDwgAC701a)
    setLockPosition(filer->readBool());
  if (prompt)
    *prompt = filer->readString();
}

void QvDbAttributeImpl::writeDwgFields(QvDbDwgFiler* filer, const QvString* prompt) const
{
  filer->writeString(tag);
  filer->writeInt16(fieldLength);
  filer->writeUInt8(attributeFlagBits());
  if (filer->dwgVersion() >= kDwgAC701a)
    filer->writeBool((attributeFlags & kAttributeLockPosition) != 0);
  if (prompt)
    filer->writeString(*prompt);
}

void QvDbAttributeImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbTextImpl::writeRoundTripData(object, mode, version);
  if (version > kDwgR2004 || !(attributeFlags & kAttributeLockPosition) || !database())
    return;
  database()->registerApplicationName(kLockApplication);
  setXData(buildResBufChain({newResBufString(1001, kLockApplication), newResBufInt16(1070, 0),
                             newResBufInt16(1070, 1)})
               .get(),
           false);
}

void QvDbAttributeImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbTextImpl::readRoundTripData(object, mode, version);
  if (version > kDwgR2004)
    return;
  const QvSmartPtr<QvResBuf> chain = getXData(kLockApplication, false);
  const QvSmartPtr<QvResBuf> first = chain ? chain->next() : QvSmartPtr<QvResBuf>();
  const QvSmartPtr<QvResBuf> second = first ? first->next() : QvSmartPtr<QvResBuf>();
  if (!second) {
    setLockPosition(false);
    return;
  }
  setLockPosition(second->getInt16() != 0);
  setXData(newResBufString(1001, kLockApplication).get(), false);
}

// ---- What attributes and definitions share ----

QvString QvDbAttributeText::tag() const
{
  requireReadAccess();
  return attributeImpl()->tag;
}

std::int16_t QvDbAttributeText::fieldLength() const
{
  requireReadAccess();
  return attributeImpl()->fieldLength;
}

std::uint8_t QvDbAttributeText::attributeFlagBits() const
{
  requireReadAccess();
  return attributeImpl()->attributeFlagBits();
}

void QvDbAttributeText::putAttributeFlagBits(std::uint8_t bits)
{
  requireWriteAccess();
  attributeImpl()->putAttributeFlagBits(bits);
}

bool QvDbAttributeText::invisibleFlag() const
{
  requireReadAccess();
  return (attributeImpl()->attributeFlags & kAttributeInvisible) != 0;
}

bool QvDbAttributeText::constantFlag() const
{
  requireReadAccess();
  return (attributeImpl()->attributeFlags & kAttributeConstant) != 0;
}

bool QvDbAttributeText::verifyFlag() const
{
  requireReadAccess();
  return (attributeImpl()->attributeFlags & kAttributeVerify) != 0;
}

bool QvDbAttributeText::presetFlag() const
{
  requireReadAccess();
  return (attributeImpl()->attributeFlags & kAttributePreset) != 0;
}

bool QvDbAttributeText::lockPositionFlag() const
{
  requireReadAccess();
  return (attributeImpl()->attributeFlags & kAttributeLockPosition) != 0;
}

int QvDbAttributeText::readDxfR12Data(QvDbDxfFiler* filer)
{
  attributeImpl()->setLockPosition(false);
  if (const int result = QvDbEntity::readDxfR12Data(filer))
    return result;
  attributeImpl()->finishDxfR12Points();
  return attributeImpl()->finishLoad(this);
}

bool QvDbAttributeText::readAttributeR12Group(int code, QvDbDxfFiler* filer)
{
  QvDbAttributeImpl* d = attributeImpl();
  switch (code) {
  case 2: d->tag = filer->readString(); return true;
  case 70: d->putAttributeFlagBits(std::uint8_t(filer->readInt16())); return true;
  case 73: d->fieldLength = filer->readInt16(); return true;
  case 74: d->verticalMode = std::uint8_t(filer->readInt16()); return true;
  default: return d->QvDbTextImpl::readDxfR12Group(code, filer);
  }
}

void QvDbAttributeText::writeTextR12Fields(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfR12Data(filer);
  attributeImpl()->writeDxfR12Fields(filer);
}

// ---- ATTRIB ----

int QvDbAttribute::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbText::readDwgData(filer))
    return result;
  attributeImpl()->readDwgFields(filer, nullptr);
  return eOk;
}

void QvDbAttribute::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbText::writeDwgData(filer);
  attributeImpl()->writeDwgFields(filer, nullptr);
}

int QvDbAttribute::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbText::readDxfData(filer))
    return result;
  QvDbAttributeImpl* d = attributeImpl();
  if (!filer->atSubclass(kAttributeMarker))
    return eOk;
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 2: d->tag = filer->readString(); break;
    case 7: d->readDxfStyleName(filer); break;
    case 41: d->widthFactor = filer->readDouble(); break;
    case 50: d->rotation = filer->readAngle(); break;
    case 51: d->obliqueAngle = filer->readAngle(); break;
    case 70: d->putAttributeFlagBits(std::uint8_t(filer->readInt16())); break;
    case 71: d->readDxfGroup(71, filer); break;
    case 72: d->horizontalMode = std::uint8_t(filer->readInt16()); break;
    case 73: d->fieldLength = filer->readInt16(); break;
    case 74: d->verticalMode = std::uint8_t(filer->readInt16()); break;
    case 280: d->setLockPosition(filer->readInt16() != 0); break;
    default: break;
    }
  }
  return eOk;
}

void QvDbAttribute::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  QvDbAttributeImpl* d = attributeImpl();
  d->writeDxfFields(filer);
  filer->writeSubclassMarker(kAttributeMarker);
  filer->writeString(2, d->tag);
  filer->writeInt16(70, d->attributeFlagBits());
  filer->writeInt16IfNotDefault(74, d->verticalMode, 0);
  if (filer->dwgVersion() >= kDwgAC701a)
    filer->writeUInt8(280, (d->attributeFlags & kAttributeLockPosition) ? 1 : 0);
}

bool QvDbAttribute::readDxfR12Group(int code, QvDbDxfFiler* filer)
{
  if (code == 67) {
    filer->readInt16();
    return true;
  }
  return readAttributeR12Group(code, filer) || QvDbEntity::readDxfR12Group(code, filer);
}

void QvDbAttribute::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  writeTextR12Fields(filer);
  QvDbAttributeImpl* d = attributeImpl();
  filer->writeString(2, d->tag);
  filer->writeInt16(70, d->attributeFlagBits());
  if (filer->dwgVersion() >= kDwgAC1005Version)
    filer->writeInt16IfNotDefault(74, d->verticalMode, 0);
}

std::uint32_t QvDbAttribute::setDrawableAttributes(QvGiDrawableTraits* traits) const
{
  requireReadAccess();
  std::uint32_t flags = QvDbText::setDrawableAttributes(traits);
  const QvDbDatabase* owner = attributeImpl()->database();
  const int mode = owner ? owner->currentATTMODE() : 1;
  if (mode == 0 || (mode == 1 && (attributeImpl()->attributeFlags & kAttributeInvisible)))
    flags |= kDrawableIsInvisible;
  return flags;
}

void QvDbAttribute::setAttributesFromDefinition(const QvDbAttributeDefinition* definition,
                                                const QvGeMatrix4x4& blockTransform)
{
  requireWriteAccess();
  definition->requireReadAccess();
  setPropertiesFrom(definition);
  putNormal(definition->normal());
  putPosition(definition->positionPoint());
  putAlignmentPoint(definition->alignmentPoint());
  putThickness(definition->thickness());
  putObliqueAngle(definition->obliqueAngle());
  putRotation(definition->rotation());
  putHeight(definition->height());
  putWidthFactor(definition->widthFactor());
  putMirroredInX(definition->isMirroredInX());
  putMirroredInY(definition->isMirroredInY());
  putTextString(definition->textString());
  putTextStyle(definition->textStyle());
  putHorizontalMode(definition->horizontalMode());
  putVerticalMode(definition->verticalMode());
  QvDbAttributeImpl* d = attributeImpl();
  d->fieldLength = definition->fieldLength();
  d->tag = definition->tag();
  d->putAttributeFlagBits(definition->attributeFlagBits());
  d->setLockPosition(definition->lockPositionFlag());
  applyBlockTransform(blockTransform);
}

void QvDbAttribute::applyBlockTransform(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  if (const int result = attributeImpl()->transformBy(matrix, true))
    throw QvError(result);
}
