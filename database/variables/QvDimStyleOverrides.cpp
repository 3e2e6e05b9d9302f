#include "database/variables/QvDimStyleOverrides.h"

#include "database/core/QvDbHostWarnings.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/variables/QvDimensionValueKinds.h"

namespace {

constexpr int kWarningInvalidDimStyleData = 140;

QvDbDatabase* databaseOf(const QvDbObject* object)
{
  return object ? object->objectImpl()->database() : nullptr;
}

// The style of the id, or the drawing's "Standard" dimension style when the id opens
// to no dimension style; null for an object outside a drawing whose style id opens to
// none.
QvSmartPtr<QvDbDimStyleTableRecord> styleOrStandard(const QvDbObjectId& styleId, const QvDbObject* object)
{
  if (QvSmartPtr<QvDbDimStyleTableRecord> style = QvDbDimStyleTableRecord::cast(styleId.fetchObject(kForRead).get()))
    return style;
  QvDbDatabase* database = databaseOf(object);
  if (!database)
    return nullptr;
  // A drawing need not hold a "Standard" style (R12 files often do not): the variables'
  // defaults stand in then.
  const QvDbObjectId standard = standardDimStyleId(database);
  return standard.isNullId() ? nullptr : openDimStyle(standard);
}

// The object's override value item of the code; null when it has none or its section
// cannot be read.
QvSmartPtr<QvResBuf> readableOverride(const QvDbObject* object, int dxfCode)
{
  try {
    return getDimVarOverride(object, dxfCode);
  }
  catch (const QvError& error) {
    if (error.resultCode() != eBadDxfSequence)
      throw;
    return nullptr;
  }
}

template <class T>
T effectiveValue(const QvDbObjectId& styleId, const QvDbObject* object, int dxfCode, T QvDimensionInfo::*member)
{
  QvDbDatabase* reporting = styleId.isNullId() ? databaseOf(object) : styleId.databaseOf();
  try {
    return qvdimension::readValue<T>(effectiveDimVarResBuf(styleId, dxfCode, object).get(), reporting);
  }
  catch (const QvError& error) {
    if (error.resultCode() != eInvalidResBuf)
      throw;
  }
  QvDimensionInfo defaults;
  if (reporting) {
    warnHostForCode(reporting, kWarningInvalidDimStyleData, object ? object->objectImpl()->objectId() : QvDbObjectId());
    defaults.setDefaults(reporting->databaseImpl()->header().MEASUREMENT == 1);
  }
  return defaults.*member;
}

// DIMBLK, DIMBLK1 and DIMBLK2: an item of the wrong kind is not caught.
QvDbObjectId effectiveDimArrowBlock(const QvDbObjectId& styleId, const QvDbObject* object, int dxfCode)
{
  return effectiveDimVarResBuf(styleId, dxfCode, object)->getObjectId(databaseOf(object));
}

// The getter of the variable of the code: DIMBLK, DIMBLK1 and DIMBLK2 go through
// effectiveDimArrowBlock.
template <int DxfCode, class T>
T effectiveOfCode(const QvDbObjectId& styleId, const QvDbObject* object, T QvDimensionInfo::*member)
{
  if constexpr (DxfCode >= 342 && DxfCode <= 344)
    return effectiveDimArrowBlock(styleId, object, DxfCode);
  else
    return effectiveValue<T>(styleId, object, DxfCode, member);
}

}

QvSmartPtr<QvResBuf> emptyDimStyleSection()
{
  return buildResBufChain({newResBufString(kSectionNameItem, kSectionName),
                           newResBufString(kSectionBraceItem, kSectionOpen),
                           newResBufString(kSectionBraceItem, kSectionClose)});
}

void unlinkThroughSectionClose(QvResBuf* before)
{
  QvResBuf* close = before->nextInChain();
  while (close && !isSectionBrace(close, kSectionClose))
    close = close->nextInChain();
  const QvSmartPtr<QvResBuf> rest = close ? close->next() : QvSmartPtr<QvResBuf>();
  before->setNext(rest.get());
}

QvSmartPtr<QvDbDimStyleTableRecord> openDimStyle(const QvDbObjectId& id)
{
  const QvSmartPtr<QvDbObject> object = id.openObjectOrThrow(kForRead);
  QvSmartPtr<QvDbDimStyleTableRecord> style = QvDbDimStyleTableRecord::cast(object.get());
  if (!style)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbDimStyleTableRecord::classDescriptor());
  return style;
}

QvDbObjectId standardDimStyleId(const QvDbDatabase* database)
{
  return symbolTableRecordId(database->databaseImpl()->dimStyleTableId, kStandardName);
}

QvResBuf* findDimStyleOverrideStart(QvResBuf* chain)
{
  for (QvResBuf* item = chain; item; item = item->nextInChain()) {
    if (isSectionBrace(item, kSectionOpen))
      return item;
  }
  return nullptr;
}

QvResBuf* findDimStyleOverrideValue(QvResBuf* start, int dxfCode)
{
  if (!start || !isSectionBrace(start, kSectionOpen))
    return nullptr;
  for (QvResBuf* item = start->nextInChain(); item && item->nextInChain();) {
    if (isSectionBrace(item, kSectionClose))
      return nullptr;
    if (item->restype() != qvdimension::kIntegerItem)
      throw QvError(eBadDxfSequence);
    if (item->getInt16() == dxfCode)
      return item->nextInChain();
    item = item->nextInChain()->nextInChain();
  }
  return nullptr;
}

QvSmartPtr<QvResBuf> getDimVarOverride(const QvDbObject* object, int dxfCode)
{
  const QvSmartPtr<QvResBuf> chain = object->getXData(kAcadApplicationName);
  return QvSmartPtr<QvResBuf>(findDimStyleOverrideValue(findDimStyleOverrideStart(chain.get()), dxfCode));
}

QvSmartPtr<QvResBuf> effectiveDimVarResBuf(const QvDbObjectId& styleId, int dxfCode, const QvDbObject* object)
{
  if (object) {
    if (QvSmartPtr<QvResBuf> overridden = readableOverride(object, dxfCode))
      return overridden;
  }
  const QvSmartPtr<QvDbDimStyleTableRecord> style = styleOrStandard(styleId, object);
  return style ? style->dimensionVariables().valueByDxfCode(dxfCode) : QvDimensionInfo().valueByDxfCode(dxfCode);
}

void setDimVarOverride(QvDbObject* object, int dxfCode, const QvResBuf* value)
{
  QvSmartPtr<QvResBuf> chain = object->getXData(kAcadApplicationName);
  if (!chain)
    chain = newResBufString(kApplicationNameItem, kAcadApplicationName);
  QvResBuf* start = findDimStyleOverrideStart(chain.get());
  if (QvResBuf* found = findDimStyleOverrideValue(start, dxfCode)) {
    found->copyContentsFrom(value);
    object->setXData(chain.get());
    return;
  }
  if (!start) {
    const QvSmartPtr<QvResBuf> section = emptyDimStyleSection();
    chain->insertAfter(section.get());
    start = section->nextInChain();
  }
  QvSmartPtr<QvResBuf> copy = QvResBuf::newResBuf(value->restype());
  copy->copyContentsFrom(value);
  start->insertAfter(buildResBufChain({newResBufInt16(qvdimension::kIntegerItem, std::int16_t(dxfCode)), copy}).get());
  object->setXData(chain.get());
}

void removeDimVarOverride(QvDbObject* object, int dxfCode)
{
  const QvSmartPtr<QvResBuf> chain = object->getXData(kAcadApplicationName);
  QvResBuf* before = findDimStyleOverrideStart(chain.get());
  if (!before)
    return;
  for (QvResBuf* item = before->nextInChain(); item && item->nextInChain();) {
    if (isSectionBrace(item, kSectionClose))
      return;
    if (item->restype() != qvdimension::kIntegerItem)
      throw QvError(eBadDxfSequence);
    QvResBuf* valueItem = item->nextInChain();
    if (item->getInt16() == dxfCode) {
      const QvSmartPtr<QvResBuf> rest = valueItem->next();
      before->setNext(rest.get());
      object->setXData(chain.get());
      return;
    }
    before = valueItem;
    item = valueItem->nextInChain();
  }
}

void fillEffectiveDimVarsRecord(const QvDbObjectId& styleId, const QvDbObject* object,
                                QvDbDimStyleTableRecord* record)
{
  record->requireWriteAccess();
  QvDimensionInfo values = record->dimensionVariables();
  QvDbObjectId style = styleId;
  if (style.isNullId() && databaseOf(object))
    style = standardDimStyleId(databaseOf(object));
  const QvSmartPtr<QvDbObject> opened = style.fetchObject(kForRead);
  if (opened) {
    const QvSmartPtr<QvDbDimStyleTableRecord> styleRecord = QvDbDimStyleTableRecord::cast(opened.get());
    if (!styleRecord)
      throw QvError_NotThatKindOfClass(opened->classOf(), QvDbDimStyleTableRecord::classDescriptor());
    values.assignFrom(styleRecord->dimensionVariables());
  }
  QvDbDatabase* database = style.databaseOf();
  const QvSmartPtr<QvResBuf> chain = object->getXData(kAcadApplicationName);
  const QvResBuf* start = findDimStyleOverrideStart(chain.get());
  for (const QvResBuf* item = start ? start->nextInChain() : nullptr;
       item && item->restype() == qvdimension::kIntegerItem && item->nextInChain();
       item = item->nextInChain()->nextInChain()) {
    try {
      values.setVarByDxfCode(item->getInt16(), item->nextInChain(), database);
    }
    catch (const QvError& error) {
      if (error.resultCode() != eInvalidResBuf)
        throw;
      warnHostForCode(database, kWarningInvalidDimStyleData, object->objectImpl()->objectId());
    }
  }
  record->setDimensionVariables(values);
}

#define QV_DEFINE_DIMENSION_OVERRIDE(Name, Text, Type, Form, Range, DxfCode, Default)     \
  Type effective##Name(const QvDbObjectId& styleId, const QvDbObject* object)            \
  {                                                                                      \
    return effectiveOfCode<DxfCode>(styleId, object, &QvDimensionInfo::Name);            \
  }                                                                                      \
  void set##Name##Override(QvDbObject* object, const Type& value)                        \
  {                                                                                      \
    setDimVarOverride(object, DxfCode, qvdimension::valueItem(value).get());             \
  }
QV_DIMENSION_VARIABLES(QV_DEFINE_DIMENSION_OVERRIDE)
#undef QV_DEFINE_DIMENSION_OVERRIDE
