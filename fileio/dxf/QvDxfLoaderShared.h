#pragma once

// What the DXF loader's plain read and its inference of lost structure share.

#include "database/drawing/QvDbDatabaseImpl.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionary.h"
#include "runtime/QvString.h"

namespace QvDxfLoaderShared {

constexpr int kNameCode = 2;
constexpr int kVariableNameCode = 9;
constexpr int kOwnerCode = 330;
constexpr const char16_t* kLayoutDictionaryName = u"ACAD_LAYOUT";

// The database tables that TABLE records fill, with the classes made for them.
struct TableKind
{
  const char16_t* name;
  QvDbObjectId QvDbDatabaseImpl::*id;
  const char16_t* className;
};

constexpr TableKind kTableKinds[] = {
    {u"VPORT", &QvDbDatabaseImpl::viewportTableId, u"AcDbViewportTable"},
    {u"LTYPE", &QvDbDatabaseImpl::linetypeTableId, u"AcDbLinetypeTable"},
    {u"LAYER", &QvDbDatabaseImpl::layerTableId, u"AcDbLayerTable"},
    {u"STYLE", &QvDbDatabaseImpl::textStyleTableId, u"AcDbTextStyleTable"},
    {u"VIEW", &QvDbDatabaseImpl::viewTableId, u"AcDbViewTable"},
    {u"UCS", &QvDbDatabaseImpl::ucsTableId, u"AcDbUCSTable"},
    {u"APPID", &QvDbDatabaseImpl::regAppTableId, u"AcDbRegAppTable"},
    {u"DIMSTYLE", &QvDbDatabaseImpl::dimStyleTableId, u"AcDbDimStyleTable"},
    {u"BLOCK_RECORD", &QvDbDatabaseImpl::blockTableId, u"AcDbBlockTable"},
};

inline QvRxClass* registeredClass(const char16_t* className)
{
  const QvSmartPtr<QvRxDictionary> classes = classDictionary();
  if (!classes)
    return nullptr;
  const QvRxObjectPtr found = classes->itemByName(className);
  return static_cast<QvRxClass*>(found.get());
}

// A group found where another was expected, as errors and reports name it.
inline QvString groupCodeText(int code)
{
  return QvString::format(u"group code %d", code);
}

inline QvString recordText(const QvString& name)
{
  // Control characters of a damaged name are shown in caret notation.
  QvString shown;
  for (int i = 0; i < name.length(); ++i) {
    if (name[i] < u' ') {
      shown += u'^';
      shown += char16_t(name[i] + u'@');
    }
    else {
      shown += name[i];
    }
  }
  return u"record \"" + shown + u"\"";
}

// The records that mark the structure of a table or block section: one in another
// section stands out of place.
inline bool isStrayStructure(const QvString& name)
{
  for (const char16_t* marker : {u"TABLE", u"ENDTAB", u"BLOCK", u"ENDBLK", u"CLASS"})
    if (name.compareNoCase(marker) == 0)
      return true;
  return false;
}

inline bool isSectionMarker(const QvString& name)
{
  return name.compareNoCase(u"SECTION") == 0 || name.compareNoCase(u"EOF") == 0;
}

// The kind of the table of the name, which is also the name of its records; null for
// another name.
inline const TableKind* tableKindNamed(const QvString& name)
{
  for (const TableKind& kind : kTableKinds)
    if (name == kind.name)
      return &kind;
  return nullptr;
}

} // namespace QvDxfLoaderShared
