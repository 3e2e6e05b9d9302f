#include "database/classes/QvDbClassTable.h"

#include "database/classes/QvAcadModule.h"
#include "database/classes/QvDbDwgClassMap.h"
#include "database/classes/QvDbPendingClasses.h"
#include "database/core/QvDbXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/dictionaries/QvDbGroup.h"
#include "database/dictionaries/QvDbPlaceHolder.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbAbstractViewTableRecord.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbDimStyleTable.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/tables/QvDbFontTable.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbRegAppTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/tables/QvDbUCSTable.h"
#include "database/tables/QvDbViewportTable.h"
#include "database/tables/QvDbViewportTableRecord.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "database/tables/QvDbVXTable.h"
#include "entities/QvDb2dPolyline.h"
#include "entities/QvDb2dVertex.h"
#include "entities/QvDb3dPolyline.h"
#include "entities/QvDb3dPolylineVertex.h"
#include "entities/QvDbArc.h"
#include "entities/QvDbBlockBegin.h"
#include "entities/QvDbBlockEnd.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbCurve.h"
#include "entities/QvDbEllipse.h"
#include "entities/QvDbFace.h"
#include "entities/QvDbFaceRecord.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbPoint.h"
#include "entities/QvDbPolyFaceMesh.h"
#include "entities/QvDbPolygonMesh.h"
#include "entities/QvDbPolyline.h"
#include "entities/QvDbRay.h"
#include "entities/QvDbSequenceEnd.h"
#include "entities/QvDbSpline.h"
#include "entities/QvDbTrace.h"
#include "entities/QvDbVertex.h"
#include "entities/QvDbViewport.h"
#include "objects/aux/QvDbPlotSettings.h"
#include "objects/styles/QvDbMlineStyle.h"
#include "runtime/QvRxDictionary.h"
#include "views/QvDbLayout.h"

#include <cstdint>
#include <iterator>

namespace {

struct ClassTableRow
{
  int typeNumber;
  const char16_t* className;
  const char16_t* dxfName;
  const char16_t* applicationName;
  QvRxClass* (*parent)();
  QvRxClass** (*descriptorVariable)();
  QvPseudoConstructor constructor;
  int dwgVersion;
  int maintenanceVersion;
  std::uint32_t proxyFlags;
};

constexpr const char16_t* kApp2000 = kStandardClassApplicationName;
constexpr const char16_t* kQuotedApp = kStandardRecordApplicationName;
constexpr const char16_t* kObjectDbx = qvpending::kObjectDbxApplication;

// A row of a class whose class block is built: it is made through its factory.
#define QV_ROW(number, Class, name, dxf, app, Parent, version, maintenance, flags)          \
  {number, name, dxf, app, &Parent::classDescriptor, &Class::descriptorVariable,            \
   &Class::createInstance, version, maintenance, flags}
// A row of a class not built yet: its descriptor makes nothing.
#define QV_PENDING_ROW(number, Name, dxf, app, Parent, version, maintenance, flags)         \
  {number, u"" #Name, dxf, app, &Parent::classDescriptor,                                   \
   &qvpending::Name::descriptorVariable, nullptr, version, maintenance, flags}

// Parents come before their children.
constexpr ClassTableRow kRows[] = {
    QV_PENDING_ROW(1, AcDbText, u"TEXT", kApp2000, QvDbEntity, 19, 0, 0),
    QV_PENDING_ROW(2, AcDbAttribute, u"ATTRIB", kApp2000, qvpending::AcDbText, 19, 0, 0),
    QV_PENDING_ROW(3, AcDbAttributeDefinition, u"ATTDEF", kApp2000, qvpending::AcDbText, 19, 0, 0),
    QV_ROW(4, QvDbBlockBegin, u"AcDbBlockBegin", u"BLOCK", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(5, QvDbBlockEnd, u"AcDbBlockEnd", u"ENDBLK", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(6, QvDbSequenceEnd, u"AcDbSequenceEnd", u"SEQEND", kApp2000, QvDbEntity, 19, 0, 0),
    QV_PENDING_ROW(7, AcDbBlockReference, u"INSERT", kApp2000, QvDbEntity, 19, 0, 0),
    QV_PENDING_ROW(8, AcDbMInsertBlock, u"INSERT", kApp2000, qvpending::AcDbBlockReference, 19, 0, 0),
    QV_ROW(10, QvDb2dVertex, u"AcDb2dVertex", u"VERTEX", kApp2000, QvDbVertex, 19, 0, 0),
    QV_ROW(11, QvDb3dPolylineVertex, u"AcDb3dPolylineVertex", u"VERTEX", kApp2000, QvDbVertex, 19, 0, 0),
    QV_ROW(12, QvDbPolygonMeshVertex, u"AcDbPolygonMeshVertex", u"VERTEX", kApp2000, QvDbVertex, 19, 0, 0),
    QV_ROW(13, QvDbPolyFaceMeshVertex, u"AcDbPolyFaceMeshVertex", u"VERTEX", kApp2000, QvDbVertex, 19, 0, 0),
    QV_ROW(14, QvDbFaceRecord, u"AcDbFaceRecord", u"VERTEX", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(15, QvDb2dPolyline, u"AcDb2dPolyline", u"POLYLINE", kApp2000, QvDbCurve, 19, 0, 0),
    QV_ROW(16, QvDb3dPolyline, u"AcDb3dPolyline", u"POLYLINE", kApp2000, QvDbCurve, 19, 0, 0),
    QV_ROW(17, QvDbArc, u"AcDbArc", u"ARC", kApp2000, QvDbCurve, 19, 0, 0),
    QV_ROW(18, QvDbCircle, u"AcDbCircle", u"CIRCLE", kApp2000, QvDbCurve, 19, 0, 0),
    QV_ROW(19, QvDbLine, u"AcDbLine", u"LINE", kApp2000, QvDbCurve, 19, 0, 0),
    QV_PENDING_ROW(20, AcDbOrdinateDimension, u"DIMENSION", kApp2000, qvpending::AcDbDimension, 19, 0, 0),
    QV_PENDING_ROW(21, AcDbRotatedDimension, u"DIMENSION", kApp2000, qvpending::AcDbDimension, 19, 0, 0),
    QV_PENDING_ROW(22, AcDbAlignedDimension, u"DIMENSION", kApp2000, qvpending::AcDbDimension, 19, 0, 0),
    QV_PENDING_ROW(23, AcDb3PointAngularDimension, u"DIMENSION", kApp2000, qvpending::AcDbDimension, 19, 0, 0),
    QV_PENDING_ROW(24, AcDb2LineAngularDimension, u"DIMENSION", kApp2000, qvpending::AcDbDimension, 19, 0, 0),
    QV_PENDING_ROW(25, AcDbRadialDimension, u"DIMENSION", kApp2000, qvpending::AcDbDimension, 19, 0, 0),
    QV_PENDING_ROW(26, AcDbDiametricDimension, u"DIMENSION", kApp2000, qvpending::AcDbDimension, 19, 0, 0),
    QV_ROW(27, QvDbPoint, u"AcDbPoint", u"POINT", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(28, QvDbFace, u"AcDbFace", u"3DFACE", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(29, QvDbPolyFaceMesh, u"AcDbPolyFaceMesh", u"POLYLINE", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(30, QvDbPolygonMesh, u"AcDbPolygonMesh", u"POLYLINE", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(31, QvDbSolid, u"AcDbSolid", u"SOLID", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(32, QvDbTrace, u"AcDbTrace", u"TRACE", kApp2000, QvDbEntity, 19, 0, 0),
    QV_PENDING_ROW(33, AcDbShape, u"SHAPE", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(34, QvDbViewport, u"AcDbViewport", u"VIEWPORT", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(35, QvDbEllipse, u"AcDbEllipse", u"ELLIPSE", kApp2000, QvDbCurve, 19, 0, 0),
    QV_ROW(36, QvDbSpline, u"AcDbSpline", u"SPLINE", kApp2000, QvDbCurve, 19, 0, 0),
    QV_PENDING_ROW(37, AcDbRegion, u"REGION", kApp2000, QvDbEntity, 19, 0, 0),
    QV_PENDING_ROW(38, AcDb3dSolid, u"3DSOLID", kApp2000, QvDbEntity, 19, 0, 0),
    QV_PENDING_ROW(39, AcDbBody, u"BODY", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(40, QvDbRay, u"AcDbRay", u"RAY", kApp2000, QvDbCurve, 19, 0, 0),
    QV_ROW(41, QvDbXline, u"AcDbXline", u"XLINE", kApp2000, QvDbCurve, 19, 0, 0),
    QV_ROW(42, QvDbDictionary, u"AcDbDictionary", u"DICTIONARY", kApp2000, QvDbObject, 19, 0, 0),
    QV_PENDING_ROW(43, AcDbOleFrame, u"OLEFRAME", kApp2000, qvpending::AcDbFrame, 19, 0, 0),
    QV_PENDING_ROW(44, AcDbMText, u"MTEXT", kApp2000, QvDbEntity, 19, 0, 0),
    QV_PENDING_ROW(45, AcDbLeader, u"LEADER", kApp2000, QvDbCurve, 19, 0, 0),
    QV_PENDING_ROW(46, AcDbFcf, u"TOLERANCE", kApp2000, QvDbEntity, 19, 0, 0),
    QV_PENDING_ROW(47, AcDbMline, u"MLINE", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(48, QvDbBlockTable, u"AcDbBlockTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(49, QvDbBlockTableRecord, u"AcDbBlockTableRecord", u"BLOCK_RECORD", kQuotedApp, QvDbSymbolTableRecord, 19, 0, 0),
    QV_ROW(50, QvDbLayerTable, u"AcDbLayerTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(51, QvDbLayerTableRecord, u"AcDbLayerTableRecord", u"LAYER", kApp2000, QvDbSymbolTableRecord, 19, 0, 0),
    QV_ROW(52, QvDbTextStyleTable, u"AcDbTextStyleTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(53, QvDbTextStyleTableRecord, u"AcDbTextStyleTableRecord", u"STYLE", kApp2000, QvDbSymbolTableRecord, 19, 0, 0),
    QV_ROW(54, QvDbFontTable, u"AcDbFontTable", u"FONT", kQuotedApp, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(55, QvDbFontTableRecord, u"AcDbFontTableRecord", u"FONT", kQuotedApp, QvDbSymbolTableRecord, 19, 0, 0),
    QV_ROW(56, QvDbLinetypeTable, u"AcDbLinetypeTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(57, QvDbLinetypeTableRecord, u"AcDbLinetypeTableRecord", u"LTYPE", kApp2000, QvDbSymbolTableRecord, 19, 0, 0),
    QV_ROW(60, QvDbViewTable, u"AcDbViewTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(61, QvDbViewTableRecord, u"AcDbViewTableRecord", u"VIEW", kApp2000, QvDbAbstractViewTableRecord, 19, 0, 0),
    QV_ROW(62, QvDbUCSTable, u"AcDbUCSTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(63, QvDbUCSTableRecord, u"AcDbUCSTableRecord", u"UCS", kApp2000, QvDbSymbolTableRecord, 19, 0, 0),
    QV_ROW(64, QvDbViewportTable, u"AcDbViewportTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(65, QvDbViewportTableRecord, u"AcDbViewportTableRecord", u"VPORT", kApp2000, QvDbAbstractViewTableRecord, 19, 0, 0),
    QV_ROW(66, QvDbRegAppTable, u"AcDbRegAppTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(67, QvDbRegAppTableRecord, u"AcDbRegAppTableRecord", u"APPID", kApp2000, QvDbSymbolTableRecord, 19, 0, 0),
    QV_ROW(68, QvDbDimStyleTable, u"AcDbDimStyleTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(69, QvDbDimStyleTableRecord, u"AcDbDimStyleTableRecord", u"DIMSTYLE", kApp2000, QvDbSymbolTableRecord, 19, 0, 0),
    QV_ROW(70, QvDbVXTable, u"AcDbVXTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(71, QvDbVXTableRecord, u"AcDbVXTableRecord", u"VX_TABLE_RECORD", kApp2000, QvDbSymbolTableRecord, 19, 0, 0),
    QV_ROW(72, QvDbGroup, u"AcDbGroup", u"GROUP", kApp2000, QvDbObject, 19, 0, 0),
    QV_ROW(73, QvDbMlineStyle, u"AcDbMlineStyle", u"MLINESTYLE", kApp2000, QvDbObject, 19, 0, 0),
    QV_PENDING_ROW(74, AcDbOle2Frame, u"OLE2FRAME", kApp2000, qvpending::AcDbOleFrame, 21, 0, 0x8000),
    QV_PENDING_ROW(76, AcDbLongTransaction, u"DUMMY", u"DUMMY", QvDbObject, 22, 42, 0),
    QV_ROW(77, QvDbPolyline, u"AcDbPolyline", u"LWPOLYLINE", kApp2000, QvDbCurve, 20, 0, 0x8000),
    QV_PENDING_ROW(78, AcDbHatch, u"HATCH", kApp2000, QvDbEntity, 20, 0, 0x8000),
    QV_ROW(79, QvDbXrecord, u"AcDbXrecord", u"XRECORD", kApp2000, QvDbObject, 21, 0, 0x8000),
    QV_ROW(80, QvDbPlaceHolder, u"AcDbPlaceHolder", u"ACDBPLACEHOLDER", kObjectDbx, QvDbObject, 22, 42, 0),
    QV_PENDING_ROW(81, AcDbVbaProject, u"VBA_PROJECT", kObjectDbx, QvDbObject, 19, 0, 0),
    QV_ROW(82, QvDbLayout, u"AcDbLayout", u"LAYOUT", kObjectDbx, QvDbPlotSettings, 22, 42, 0),
};
static_assert(std::size(kRows) == 78);

#undef QV_ROW
#undef QV_PENDING_ROW

// Fills a row's entry and enters it into the class dictionary under its name.
void registerRow(QvDbDwgClassMap& classMap, const ClassTableRow& row)
{
  QvDbDwgClassMap::Entry& entry = classMap.entryAt(row.typeNumber);
  *row.descriptorVariable() = &entry;
  entry.initClassDescriptor(currentDatabaseModule(), row.parent(), row.constructor,
                            QvString(row.className), QvString(row.dxfName),
                            QvString(row.applicationName), row.dwgVersion, row.maintenanceVersion,
                            row.proxyFlags);
  if (QvRxDictionary* dictionary = classDictionaryIfRunning())
    dictionary->setItem(entry.className(), &entry);
}

void unregisterRow(QvRxClass*& descriptor)
{
  if (QvRxDictionary* dictionary = classDictionaryIfRunning())
    dictionary->removeByName(descriptor->className());
  descriptor = nullptr;
}

QvDbDwgClassMap& requireClassMap()
{
  QvDbDwgClassMap* classMap = databaseModule();
  if (!classMap)
    throw QvError(eNotInitializedYet);
  return *classMap;
}

const ClassTableRow& rowOf(int typeNumber)
{
  for (const ClassTableRow& row : kRows)
    if (row.typeNumber == typeNumber)
      return row;
  throw QvError(eInvalidInput);
}

}

void registerClassTable()
{
  QvDbDwgClassMap& classMap = requireClassMap();
  for (const ClassTableRow& row : kRows)
    registerRow(classMap, row);
}

void unregisterClassTable()
{
  for (const ClassTableRow& row : kRows)
    if (QvRxClass*& descriptor = *row.descriptorVariable())
      unregisterRow(descriptor);
}

void registerClassTableRow(int typeNumber)
{
  const ClassTableRow& row = rowOf(typeNumber);
  if (*row.descriptorVariable())
    throw QvError(eExtendedError);
  registerRow(requireClassMap(), row);
}

void unregisterClassTableRow(int typeNumber)
{
  QvRxClass*& descriptor = *rowOf(typeNumber).descriptorVariable();
  if (!descriptor)
    throw QvError(eNotInitializedYet);
  unregisterRow(descriptor);
}
