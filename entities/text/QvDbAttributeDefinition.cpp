#include "entities/text/QvDbAttributeDefinition.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiContext.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbAttributeDefinition, QvDbText, 3)
QV_DEFINE_DB_FACTORY(QvDbAttributeDefinition, QvDbAttributeDefinitionImpl)

namespace {

constexpr const char16_t* kDefinitionMarker = u"AcDbAttributeDefinition";
// The R12 DXF release from which definitions carry their vertical mode.
constexpr int kDwgAC1007 = 14;

}

bool QvDbAttributeDefinitionImpl::inLayoutBlock() const
{
  QvDbDatabase* owner = database();
  if (!owner)
    return true;
  const QvDbObjectId block = ownerId();
  if (block == owner->modelSpaceRecordId() || block == owner->paperSpaceRecordId())
    return true;
  const QvSmartPtr<QvDbBlockTableRecord> record = QvDbBlockTableRecord::cast(block.fetchObject(kForRead).get());
  return record && record->hasLinkedLayout();
}

QvString QvDbAttributeDefinitionImpl::measuredString() const
{
  return inLayoutBlock() ? tag : contents;
}

// ---- DWG ----

int QvDbAttributeDefinition::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbText::readDwgData(filer))
    return result;
  impl()->readDwgFields(filer, &impl()->prompt);
  return eOk;
}

void QvDbAttributeDefinition::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbText::writeDwgData(filer);
  impl()->writeDwgFields(filer, &impl()->prompt);
}

// ---- DXF ----

int QvDbAttributeDefinition::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbText::readDxfData(filer))
    return result;
  QvDbAttributeDefinitionImpl* d = impl();
  if (!filer->atSubclass(kDefinitionMarker))
    return eOk;
  // Groups the definition does not know are dropped.
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 2: d->tag = filer->readString(); break;
    case 3: d->prompt = filer->readString(); break;
    case 70: d->putAttributeFlagBits(std::uint8_t(filer->readInt16())); break;
    case 73: d->fieldLength = filer->readInt16(); break;
    case 74: d->verticalMode = std::uint8_t(filer->readInt16()); break;
    case 280: d->setLockPosition(filer->readInt16() != 0); break;
    default: break;
    }
  }
  return eOk;
}

void QvDbAttributeDefinition::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  QvDbAttributeDefinitionImpl* d = impl();
  d->writeDxfFields(filer);
  filer->writeSubclassMarker(kDefinitionMarker);
  filer->writeName(3, d->prompt);
  filer->writeString(2, d->tag);
  filer->writeInt16(70, d->attributeFlagBits());
  if (filer->dwgVersion() >= kDwgAC1013)
    filer->writeInt16IfNotDefault(74, d->verticalMode, 0);
  if (filer->dwgVersion() >= kDwgAC701a)
    filer->writeUInt8(280, (d->attributeFlags & kAttributeLockPosition) ? 1 : 0);
}

bool QvDbAttributeDefinition::readDxfR12Group(int code, QvDbDxfFiler* filer)
{
  if (code == 3) {
    impl()->prompt = filer->readString();
    return true;
  }
  return readAttributeR12Group(code, filer) || QvDbEntity::readDxfR12Group(code, filer);
}

void QvDbAttributeDefinition::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  writeTextR12Fields(filer);
  QvDbAttributeDefinitionImpl* d = impl();
  filer->writeString(3, d->prompt);
  filer->writeString(2, d->tag);
  filer->writeInt16(70, d->attributeFlagBits());
  if (filer->dwgVersion() >= kDwgAC1007)
    filer->writeInt16IfNotDefault(74, d->verticalMode, 0);
}

// ---- Accessors and drawing ----

QvString QvDbAttributeDefinition::prompt() const
{
  requireReadAccess();
  return impl()->prompt;
}

bool QvDbAttributeDefinition::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  QvDbAttributeDefinitionImpl* d = impl();
  QvDbDatabase* database = worldDraw->drawContext() ? worldDraw->drawContext()->database() : nullptr;
  if (!database)
    database = d->database();
  if (!database || d->inLayoutBlock()) {
    d->drawText(worldDraw, d->tag);
    return true;
  }
  // Inside a block definition only a constant, visible definition shows (its value).
  const std::uint8_t flags = d->attributeFlags;
  if ((flags & kAttributeConstant) && !(flags & kAttributeInvisible))
    d->drawText(worldDraw, d->contents);
  return true;
}
