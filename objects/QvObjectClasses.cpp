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
    QV_ROW(76, QvDbLongTransaction, u"AcDbLongTransaction", u"DUMMY", u"DUMMY", QvDbObject, 22, 42, 0),
    QV_ROW(81, QvDbVbaProject, u"AcDbVbaProject", u"VBA_PROJECT", kObjectDbx, QvDbObject, 19, 0, 0),
};

constexpr const QvRxClassRow* kOtherClasses[] = {
    QvDbProxyObject::classRow(),
    QvDbProxyEntityData::classRow(),
    QvDbWipeoutVariables::classRow(),
    QvDbDimAssoc::classRow(),
    QvDbRasterImageDefReactor::classRow(),
    QvDbRasterVariables::classRow(),
    QvDbIndex::classRow(),
    QvDbFilter::classRow(),
    QvDbSpatialIndex::classRow(),
    QvDbSpatialFilter::classRow(),
    QvDbLayerFilter::classRow(),
    QvDbLayerIndex::classRow(),
    qvpending::QvDbRasterImageDefTransReactor::classRow(),
    QvDbRasterImageDef::classRow(),
    EmbeddedImageDef::classRow(),
    QvDbDictionaryVar::classRow(),
    QvDbTableStyle::classRow(),
    QvDbVisualStyle::classRow(),
    QvDbField::classRow(),
    QvDbFieldList::classRow(),
    QvDbLightList::classRow(),
    QvDbSortentsTable::classRow(),
    QvDbMaterial::classRow(),
    QvDbUnderlayDefinition::classRow(),
    QvDbDwfDefinition::classRow(),
    QvDbDgnDefinition::classRow(),
    QvDbUnderlayItem::classRow(),
    QvDbUnderlayFile::classRow(),
    QvDbUnderlayHostPE::classRow(),
    QvDbSectionSettings::classRow(),
    QvDbSectionManager::classRow(),
    QvDbSun::classRow(),
    QvDbDataTable::classRow(),
    QvDbDataColumn::classRow(),
    QvDbDataCell::classRow(),
};

}

const QvDbAreaClasses& objectClasses()
{
  static constexpr QvDbAreaClasses kClasses{kRows, kOtherClasses};
  return kClasses;
}
