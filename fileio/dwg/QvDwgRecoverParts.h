#pragma once

// What the recovering loader's file, object and root passes share.

#include "database/core/QvDbObject.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionary.h"

#include <iterator>

namespace QvRecoverParts {

// The symbol tables a drawing needs, with the class of their records and the database's
// field of their id.
struct RootTable
{
  const char16_t* tableClass;
  const char16_t* recordClass;
  QvDbObjectId QvDbDatabaseImpl::*field;
};

constexpr RootTable kRootTables[] = {
    {u"AcDbBlockTable", u"AcDbBlockTableRecord", &QvDbDatabaseImpl::blockTableId},
    {u"AcDbLayerTable", u"AcDbLayerTableRecord", &QvDbDatabaseImpl::layerTableId},
    {u"AcDbTextStyleTable", u"AcDbTextStyleTableRecord", &QvDbDatabaseImpl::textStyleTableId},
    {u"AcDbLinetypeTable", u"AcDbLinetypeTableRecord", &QvDbDatabaseImpl::linetypeTableId},
    {u"AcDbViewTable", u"AcDbViewTableRecord", &QvDbDatabaseImpl::viewTableId},
    {u"AcDbUCSTable", u"AcDbUCSTableRecord", &QvDbDatabaseImpl::ucsTableId},
    {u"AcDbViewportTable", u"AcDbViewportTableRecord", &QvDbDatabaseImpl::viewportTableId},
    {u"AcDbRegAppTable", u"AcDbRegAppTableRecord", &QvDbDatabaseImpl::regAppTableId},
    {u"AcDbDimStyleTable", u"AcDbDimStyleTableRecord", &QvDbDatabaseImpl::dimStyleTableId},
    {u"AcDbVXTable", u"AcDbVXTableRecord", &QvDbDatabaseImpl::vxTableId},
};
constexpr int kRootTableCount = int(std::size(kRootTables));
constexpr int kBlockTableRow = 0;
constexpr int kLayerTableRow = 1;
constexpr int kTextStyleTableRow = 2;
constexpr int kLinetypeTableRow = 3;
constexpr int kViewTableRow = 4;
constexpr int kUcsTableRow = 5;
constexpr int kViewportTableRow = 6;
constexpr int kRegAppTableRow = 7;
constexpr int kDimStyleTableRow = 8;
constexpr int kVxTableRow = 9;

inline bool opens(const QvDbObjectId& id)
{
  return !id.isNullId() && id.fetchObject(kForRead) != nullptr;
}

// Whether the id opens to an object of exactly the class.
inline bool opensAs(const QvDbObjectId& id, const char16_t* className)
{
  const QvSmartPtr<QvDbObject> object = id.isNullId() ? nullptr : id.fetchObject(kForRead);
  return object && object->classOf()->className().compare(className) == 0;
}

inline QvRxClass* classNamed(const char16_t* name)
{
  QvSmartPtr<QvRxDictionary> classes = classDictionary();
  return classes ? static_cast<QvRxClass*>(classes->itemByName(name).get()) : nullptr;
}

} // namespace QvRecoverParts
