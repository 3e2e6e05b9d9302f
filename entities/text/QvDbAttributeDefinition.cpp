#include "entities/text/QvDbAttributeDefinition.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiContext.h"
#include "objects/fields/QvDbField.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbAttributeDefinition, QvDbText, 3)
QV_DEFINE_DB_FACTORY(QvDbAttributeDefinition, QvDbAttributeDefinitionImpl)

namespace {

constexpr const char16_t* kDefinitionMarker = u"AcDbAttributeDefinition";
// The data of a definition's field that, as a non-zero integer, keeps the tag shown.
constexpr const char16_t* kFieldShowsTagKey = u"ACFD_FIELDTEXT_ATTDEF";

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

// ---- Filing ----

int QvDbAttributeDefinition::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbText::readDwgData(filer))
    return result;
  impl()->readDwgAttribute(filer);
  return eOk;
}

void QvDbAttributeDefinition::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbText::writeDwgData(filer);
  impl()->writeDwgAttribute(filer);
}

int QvDbAttributeDefinition::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbText::readDxfData(filer))
    return result;
  QvDbAttributeDefinitionImpl* d = impl();
  if (!filer->atSubclass(kDefinitionMarker))
    return eOk;
  // Groups the definition does not know are dropped.
  while (!filer->atFieldsEnd())
    d->readDxfAttributeGroup(filer->nextCode(), filer, kDxfCurrent);
  d->justifyAfterDxfLoad(filer);
  return eOk;
}

void QvDbAttributeDefinition::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  impl()->writeDxfText(filer, kDxfCurrent);
  filer->writeSubclassMarker(kDefinitionMarker);
  impl()->writeDxfAttribute(filer, kDxfCurrent);
}

bool QvDbAttributeDefinition::readDxfR12Group(int code, QvDbDxfFiler* filer)
{
  return readAttributeR12Group(code, filer);
}

void QvDbAttributeDefinition::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  writeAttributeR12Data(filer);
}

// ---- Accessors and drawing ----

QvString QvDbAttributeDefinition::prompt() const
{
  requireReadAccess();
  return impl()->prompt;
}

void QvDbAttributeDefinition::moveToNewOwner(QvDbIdPair& pair, QvDbObject* owner, QvDbIdMapping& mapping)
{
  QvDbEntity::moveToNewOwner(pair, owner, mapping);
  if (const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::cast(owner))
    block->noteAttributeDefinitionAdded();
}

bool QvDbAttributeDefinition::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  QvDbAttributeDefinitionImpl* d = impl();
  QvDbDatabase* database = worldDraw->drawContext() ? worldDraw->drawContext()->database() : nullptr;
  if (!database)
    database = d->database();
  if (!database) {
    d->drawText(worldDraw, d->tag);
    return true;
  }
  // In a layout the tag shows, unless a field gives the value (and is not marked to
  // leave the tag).
  if (d->inLayoutBlock()) {
    if (worldDraw->regenKind() != kGiForExtents && showsFieldValue())
      return QvDbAttributeText::drawInWorld(worldDraw);
    d->drawText(worldDraw, d->tag);
    return true;
  }
  // Inside a block definition only a constant, visible definition shows (its value).
  const std::uint8_t flags = d->attributeFlags;
  if ((flags & kAttributeConstant) && !(flags & kAttributeInvisible))
    return QvDbAttributeText::drawInWorld(worldDraw);
  return true;
}

bool QvDbAttributeDefinition::showsFieldValue() const
{
  const QvSmartPtr<QvDbField> field = QvDbField::cast(getFieldId(u"TEXT", kForRead).get());
  if (!field)
    return false;
  const QvSmartPtr<QvFieldValue> showsTag = field->getData(kFieldShowsTagKey);
  std::int32_t value = 0;
  return !(showsTag && showsTag->getInt32(value) && value != 0);
}
