#include "database/drawing/QvDbStandardNames.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/variables/QvDimensionValueKinds.h"
#include "database/variables/QvDimStyleOverrides.h"

namespace {

// Unlinks the first section named "DSTYLE" through its closing brace (or through the
// end of the chain when it has none); false when the chain holds no such section.
bool cutSection(QvResBuf* chain)
{
  QvResBuf* before = chain;
  for (QvResBuf* item = chain->nextInChain(); item; before = item, item = item->nextInChain()) {
    if (item->restype() != kSectionNameItem || item->getString() != kSectionName)
      continue;
    unlinkThroughSectionClose(before);
    return true;
  }
  return false;
}

}

void writeDimStyleOverrides(const QvDbObjectId& styleId, QvDbObject* object, const QvDbDimStyleTableRecord* record)
{
  const QvDimensionInfo& wanted = record->dimensionVariables();
  const QvSmartPtr<QvDbDimStyleTableRecord> styleRecord = openDimStyle(styleId);
  const QvDimensionInfo& style = styleRecord->dimensionVariables();

  QvSmartPtr<QvResBuf> chain = object->getXData(kAcadApplicationName);
  const bool cut = chain && cutSection(chain.get());

  QvResBufChainBuilder section;
  section.append(newResBufString(kSectionNameItem, kSectionName));
  section.append(newResBufString(kSectionBraceItem, kSectionOpen));
  bool differs = false;
#define QV_APPEND_DIFFERENCE(Name, Text, Type, Form, Range, DxfCode, Default)                 \
  if (wanted.Name != style.Name) {                                                            \
    section.append(newResBufInt16(qvdimension::kIntegerItem, std::int16_t(DxfCode)));         \
    section.append(qvdimension::valueItem(wanted.Name));                                      \
    differs = true;                                                                           \
  }
  QV_DIMENSION_VARIABLES(QV_APPEND_DIFFERENCE)
#undef QV_APPEND_DIFFERENCE

  if (!differs) {
    if (cut)
      object->setXData(chain.get());
    return;
  }
  section.append(newResBufString(kSectionBraceItem, kSectionClose));
  if (!chain)
    chain = newResBufString(kApplicationNameItem, kAcadApplicationName);
  chain->insertAfter(section.head().get());
  object->setXData(chain.get());
}
