#include "objects/QvObjectClasses.h"

#include "database/classes/QvDbPendingClasses.h"
#include "database/core/QvDbObject.h"
#include "database/tables/QvDbSortentsTable.h"
#include "objects/QvDbDimAssoc.h"
#include "objects/aux/QvDbDictionaryVar.h"
#include "objects/aux/QvDbKeptObjects.h"
#include "objects/fields/QvDbField.h"
#include "objects/filters/QvDbLayerFilter.h"
#include "objects/filters/QvDbSpatialFilter.h"
#include "objects/images/EmbeddedImageDef.h"
#include "objects/images/QvDbRasterImageDef.h"
#include "objects/indexes/QvDbLayerIndex.h"
#include "objects/indexes/QvDbSpatialIndex.h"
#include "objects/images/QvDbRasterImageDefReactor.h"
#include "objects/images/QvDbRasterVariables.h"
#include "objects/images/QvDbWipeoutVariables.h"
#include "objects/proxy/QvDbProxyEntityData.h"
#include "objects/proxy/QvDbProxyObject.h"
#include "objects/render/QvDbLightList.h"
#include "objects/render/QvDbSectionManager.h"
#include "objects/render/QvDbSectionSettings.h"
#include "objects/render/QvDbMaterial.h"
#include "objects/render/QvDbSun.h"
#include "objects/render/QvDbVisualStyle.h"
#include "objects/styles/QvDbMlineStyle.h"
#include "objects/underlays/QvDbUnderlayDefinition.h"
#include "objects/styles/QvDbTableStyle.h"
#include "objects/values/QvDbDataTable.h"

namespace {

constexpr QvDbClassTableRow kRows[] = {
    QV_ROW(73, QvDbMlineStyle, u"AcDbMlineStyle", u"MLINESTYLE", kApp2000, QvDbObject, 19, 0, 0),
    QV_PENDING_ROW(76, AcDbLongTransaction, u"DUMMY", u"DUMMY", QvDbObject, 22, 42, 0),
    QV_ROW(81, QvDbVbaProject, u"AcDbVbaProject", u"VBA_PROJECT", kObjectDbx, QvDbObject, 19, 0, 0),
};

constexpr QvDbClassRoutine kStart[] = {
    &QvDbProxyObject::registerClass,
    &QvDbProxyEntityData::registerClass,
    &QvDbWipeoutVariables::registerClass,
    &QvDbDimAssoc::registerClass,
    &QvDbRasterImageDefReactor::registerClass,
    &QvDbRasterVariables::registerClass,
    &QvDbIndex::registerClass,
    &QvDbFilter::registerClass,
    &QvDbSpatialIndex::registerClass,
    &QvDbSpatialFilter::registerClass,
    &QvDbLayerFilter::registerClass,
    &QvDbLayerIndex::registerClass,
    &qvpending::QvDbRasterImageDefTransReactor::registerClass,
    &QvDbRasterImageDef::registerClass,
    &EmbeddedImageDef::registerClass,
    &QvDbDictionaryVar::registerClass,
    &QvDbTableStyle::registerClass,
    &QvDbVisualStyle::registerClass,
    &QvDbField::registerClass,
    &QvDbFieldList::registerClass,
    &QvDbLightList::registerClass,
    &QvDbSortentsTable::registerClass,
    &QvDbMaterial::registerClass,
    &QvDbUnderlayDefinition::registerClass,
    &QvDbDwfDefinition::registerClass,
    &QvDbDgnDefinition::registerClass,
    &QvDbUnderlayItem::registerClass,
    &QvDbUnderlayFile::registerClass,
    &QvDbUnderlayHostPE::registerClass,
    &QvDbSectionSettings::registerClass,
    &QvDbSectionManager::registerClass,
    &QvDbSun::registerClass,
    &QvDbDataTable::registerClass,
    &QvDbDataColumn::registerClass,
    &QvDbDataCell::registerClass,
};

constexpr QvDbClassRoutine kStop[] = {
    &QvDbProxyObject::unregisterClass,
    &QvDbProxyEntityData::unregisterClass,
    &QvDbWipeoutVariables::unregisterClass,
    &QvDbDimAssoc::unregisterClass,
    &QvDbRasterImageDefReactor::unregisterClass,
    &QvDbRasterVariables::unregisterClass,
    &QvDbLayerFilter::unregisterClass,
    &QvDbLayerIndex::unregisterClass,
    &QvDbSpatialIndex::unregisterClass,
    &QvDbSpatialFilter::unregisterClass,
    &QvDbIndex::unregisterClass,
    &QvDbFilter::unregisterClass,
    &qvpending::QvDbRasterImageDefTransReactor::unregisterClass,
    &EmbeddedImageDef::unregisterClass,
    &QvDbRasterImageDef::unregisterClass,
    &QvDbDictionaryVar::unregisterClass,
    &QvDbTableStyle::unregisterClass,
    &QvDbVisualStyle::unregisterClass,
    &QvDbField::unregisterClass,
    &QvDbFieldList::unregisterClass,
    &QvDbLightList::unregisterClass,
    &QvDbSortentsTable::unregisterClass,
    &QvDbMaterial::unregisterClass,
    &QvDbUnderlayDefinition::unregisterClass,
    &QvDbDwfDefinition::unregisterClass,
    &QvDbDgnDefinition::unregisterClass,
    &QvDbUnderlayItem::unregisterClass,
    &QvDbUnderlayFile::unregisterClass,
    &QvDbUnderlayHostPE::unregisterClass,
    &QvDbDataTable::unregisterClass,
    &QvDbDataColumn::unregisterClass,
    &QvDbDataCell::unregisterClass,
    &QvDbSectionSettings::unregisterClass,
    &QvDbSectionManager::unregisterClass,
    &QvDbSun::unregisterClass,
};

}

const QvDbAreaClasses& objectClasses()
{
  static constexpr QvDbAreaClasses kClasses{kRows, kStart, kStop};
  return kClasses;
}
