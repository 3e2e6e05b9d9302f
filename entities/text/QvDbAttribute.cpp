#include "entities/text/QvDbAttribute.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/core/QvResBuf.h"
#include "database/drawing/QvDbDatabase.h"
#include "entities/text/QvDbAttributeDefinition.h"
#include "graphics/gi/QvGiDrawable.h"

#include <algorithm>
#include <iterator>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbAttribute, QvDbText, 2)
QV_DEFINE_DB_FACTORY(QvDbAttribute, QvDbAttributeImpl)

namespace {

constexpr const char16_t* kAttributeMarker = u"AcDbAttribute";
constexpr const char16_t* kLockApplication = u"AcDbAttr";
// The text's groups an attribute's own subclass may give again.
constexpr int kTextGroupsOfAttribute[] = {7, 41, 50, 51, 71, 72};

// The attribute's part, after the text's: DWG in filing order; DXF the groups of the
// subclass (the field length only read), where a definition puts its prompt first and
// gives its vertical mode from AC1013 on (in R12 files from AC1007 on, an attribute's from
// AC1005 on). The lock bit travels from AC701a on, in DXF in the current form only.
struct AttributeFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& fields) const
  {
    auto& d = const_cast<QvDbAttributeImpl&>(static_cast<const QvDbAttributeImpl&>(fields));
    QvString* prompt = d.definitionPrompt();
    if (prompt) {
      io.dxf(
          QvDxfGroup(3).currentOnly(), [&](QvDbDxfFiler* filer) { *prompt = filer->readString(); },
          [&](QvDbDxfFiler* filer) { filer->writeName(3, *prompt); });
      io.string(*prompt, QvDxfGroup(3).r12Only().dxfOnly());
    }
    io.string(d.tag, QvDxfGroup(2));
    io.int16(d.fieldLength);
    io.dxf(
        QvDxfGroup(73), [&](QvDbDxfFiler* filer) { d.fieldLength = filer->readInt16(); }, [](QvDbDxfFiler*) {});
    io.dwg([&](QvDbDwgFiler* filer) { d.putAttributeFlagBits(filer->readUInt8()); },
           [&](QvDbDwgFiler* filer) { filer->writeUInt8(d.attributeFlagBits()); });
    io.dxf(
        QvDxfGroup(70), [&](QvDbDxfFiler* filer) { d.putAttributeFlagBits(std::uint8_t(filer->readInt16())); },
        [&](QvDbDxfFiler* filer) { filer->writeInt16(70, d.attributeFlagBits()); });
    if (io.version() >= (prompt ? kDwgAC1013 : 0))
      io.uint8(d.verticalMode, QvDxfGroup(74).currentOnly().dxfOnly().orDefault(0));
    // R12 DXF definitions carry their vertical mode from AC1007 on.
    if (io.version() >= (prompt ? kDwgAC1007 : kDwgAC1005))
      io.uint8(d.verticalMode, QvDxfGroup(74).r12Only().dxfOnly().orDefault(0));
    if (io.version() >= kDwgAC701a) {
      const bool locked = (d.attributeFlags & kAttributeLockPosition) != 0;
      io.dwg([&](QvDbDwgFiler* filer) { d.setLockPosition(filer->readBool()); },
             [&](QvDbDwgFiler* filer) { filer->writeBool(locked); });
      io.dxf(
          QvDxfGroup(280).currentOnly(), [&](QvDbDxfFiler* filer) { d.setLockPosition(filer->readInt16() != 0); },
          [&](QvDbDxfFiler* filer) { filer->writeUInt8(280, locked ? 1 : 0); });
    }
    if (prompt)
      io.string(*prompt);
  }
};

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

void QvDbAttributeImpl::readDwgAttribute(QvDbDwgFiler* filer)
{
  readDwgFields<AttributeFields>(filer, *this);
}

void QvDbAttributeImpl::writeDwgAttribute(QvDbDwgFiler* filer) const
{
  writeDwgFields<AttributeFields>(filer, *this);
}

bool QvDbAttributeImpl::readDxfAttributeGroup(int code, QvDbDxfFiler* filer, QvDxfForm form)
{
  return readDxfFields<AttributeFields>(filer, code, form, *this);
}

void QvDbAttributeImpl::writeDxfAttribute(QvDbDxfFiler* filer, QvDxfForm form) const
{
  writeDxfFields<AttributeFields>(filer, form, *this);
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
  attributeImpl()->justifyAfterDxfLoad(filer);
  return attributeImpl()->finishLoad(this);
}

bool QvDbAttributeText::readAttributeR12Group(int code, QvDbDxfFiler* filer)
{
  return attributeImpl()->readDxfAttributeGroup(code, filer, kDxfR12) || readTextR12Group(code, filer);
}

void QvDbAttributeText::writeAttributeR12Data(QvDbDxfFiler* filer) const
{
  writeTextR12Data(filer);
  attributeImpl()->writeDxfAttribute(filer, kDxfR12);
}

// ---- ATTRIB ----

int QvDbAttribute::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbText::readDwgData(filer))
    return result;
  attributeImpl()->readDwgAttribute(filer);
  return eOk;
}

void QvDbAttribute::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbText::writeDwgData(filer);
  attributeImpl()->writeDwgAttribute(filer);
}

int QvDbAttribute::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbText::readDxfData(filer))
    return result;
  QvDbAttributeImpl* d = attributeImpl();
  if (!filer->atSubclass(kAttributeMarker))
    return eOk;
  // Some of the text's groups may come again; other groups are passed over.
  while (!filer->atFieldsEnd()) {
    const int code = filer->nextCode();
    if (!d->readDxfAttributeGroup(code, filer, kDxfCurrent) &&
        std::find(std::begin(kTextGroupsOfAttribute), std::end(kTextGroupsOfAttribute), code) !=
            std::end(kTextGroupsOfAttribute))
      d->readDxfTextGroup(code, filer, kDxfCurrent);
  }
  d->justifyAfterDxfLoad(filer);
  return eOk;
}

void QvDbAttribute::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  QvDbAttributeImpl* d = attributeImpl();
  d->writeDxfText(filer, kDxfCurrent);
  filer->writeSubclassMarker(kAttributeMarker);
  d->writeDxfAttribute(filer, kDxfCurrent);
}

bool QvDbAttribute::readDxfR12Group(int code, QvDbDxfFiler* filer)
{
  // The paper-space flag of an attribute is its reference's.
  if (code == 67) {
    filer->readInt16();
    return true;
  }
  return readAttributeR12Group(code, filer);
}

void QvDbAttribute::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  writeAttributeR12Data(filer);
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
