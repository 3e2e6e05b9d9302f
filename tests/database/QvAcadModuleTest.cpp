#include "database/classes/QvAcadModule.h"
#include "database/classes/QvDbClassTable.h"
#include "database/classes/QvDbDwgClassMap.h"
#include "database/classes/QvDbPendingClasses.h"
#include "database/classes/QvProxyStuff.h"
#include "database/core/QvDbDatabaseCollection.h"
#include "database/core/QvDbEntity.h"
#include "database/core/QvRxEvent.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbSymbolTableRecord.h"
#include "entities/QvOleItemHandlerModule.h"
#include "runtime/QvEdCommandStack.h"
#include "runtime/QvRuntimeFixture.h"
#include "runtime/QvRxDictionary.h"
#include "runtime/QvRxDictionaryImpl.h"
#include "runtime/QvRxDynamicLinker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The classes of fixed DWG type with their type numbers and filing data.
struct TableRow
{
  int typeNumber;
  const char* className;
  const char* dxfName;
  const char* applicationName;
  const char* parentName;
  int dwgVersion;
  int maintenanceVersion;
  std::uint32_t proxyFlags;
};

constexpr const char* k2000 = "AutoCAD 2000";
constexpr const char* kQuoted = "\"AutoCAD\"";
constexpr const char* kDbx = "ObjectDBX Classes";

const TableRow kRows[] = {
    {1, "AcDbText", "TEXT", k2000, "AcDbEntity", 19, 0, 0},
    {2, "AcDbAttribute", "ATTRIB", k2000, "AcDbText", 19, 0, 0},
    {3, "AcDbAttributeDefinition", "ATTDEF", k2000, "AcDbText", 19, 0, 0},
    {4, "AcDbBlockBegin", "BLOCK", k2000, "AcDbEntity", 19, 0, 0},
    {5, "AcDbBlockEnd", "ENDBLK", k2000, "AcDbEntity", 19, 0, 0},
    {6, "AcDbSequenceEnd", "SEQEND", k2000, "AcDbEntity", 19, 0, 0},
    {7, "AcDbBlockReference", "INSERT", k2000, "AcDbEntity", 19, 0, 0},
    {8, "AcDbMInsertBlock", "INSERT", k2000, "AcDbBlockReference", 19, 0, 0},
    {10, "AcDb2dVertex", "VERTEX", k2000, "AcDbVertex", 19, 0, 0},
    {11, "AcDb3dPolylineVertex", "VERTEX", k2000, "AcDbVertex", 19, 0, 0},
    {12, "AcDbPolygonMeshVertex", "VERTEX", k2000, "AcDbVertex", 19, 0, 0},
    {13, "AcDbPolyFaceMeshVertex", "VERTEX", k2000, "AcDbVertex", 19, 0, 0},
    {14, "AcDbFaceRecord", "VERTEX", k2000, "AcDbEntity", 19, 0, 0},
    {15, "AcDb2dPolyline", "POLYLINE", k2000, "AcDbCurve", 19, 0, 0},
    {16, "AcDb3dPolyline", "POLYLINE", k2000, "AcDbCurve", 19, 0, 0},
    {17, "AcDbArc", "ARC", k2000, "AcDbCurve", 19, 0, 0},
    {18, "AcDbCircle", "CIRCLE", k2000, "AcDbCurve", 19, 0, 0},
    {19, "AcDbLine", "LINE", k2000, "AcDbCurve", 19, 0, 0},
    {20, "AcDbOrdinateDimension", "DIMENSION", k2000, "AcDbDimension", 19, 0, 0},
    {21, "AcDbRotatedDimension", "DIMENSION", k2000, "AcDbDimension", 19, 0, 0},
    {22, "AcDbAlignedDimension", "DIMENSION", k2000, "AcDbDimension", 19, 0, 0},
    {23, "AcDb3PointAngularDimension", "DIMENSION", k2000, "AcDbDimension", 19, 0, 0},
    {24, "AcDb2LineAngularDimension", "DIMENSION", k2000, "AcDbDimension", 19, 0, 0},
    {25, "AcDbRadialDimension", "DIMENSION", k2000, "AcDbDimension", 19, 0, 0},
    {26, "AcDbDiametricDimension", "DIMENSION", k2000, "AcDbDimension", 19, 0, 0},
    {27, "AcDbPoint", "POINT", k2000, "AcDbEntity", 19, 0, 0},
    {28, "AcDbFace", "3DFACE", k2000, "AcDbEntity", 19, 0, 0},
    {29, "AcDbPolyFaceMesh", "POLYLINE", k2000, "AcDbEntity", 19, 0, 0},
    {30, "AcDbPolygonMesh", "POLYLINE", k2000, "AcDbEntity", 19, 0, 0},
    {31, "AcDbSolid", "SOLID", k2000, "AcDbEntity", 19, 0, 0},
    {32, "AcDbTrace", "TRACE", k2000, "AcDbEntity", 19, 0, 0},
    {33, "AcDbShape", "SHAPE", k2000, "AcDbEntity", 19, 0, 0},
    {34, "AcDbViewport", "VIEWPORT", k2000, "AcDbEntity", 19, 0, 0},
    {35, "AcDbEllipse", "ELLIPSE", k2000, "AcDbCurve", 19, 0, 0},
    {36, "AcDbSpline", "SPLINE", k2000, "AcDbCurve", 19, 0, 0},
    {37, "AcDbRegion", "REGION", k2000, "AcDbEntity", 19, 0, 0},
    {38, "AcDb3dSolid", "3DSOLID", k2000, "AcDbEntity", 19, 0, 0},
    {39, "AcDbBody", "BODY", k2000, "AcDbEntity", 19, 0, 0},
    {40, "AcDbRay", "RAY", k2000, "AcDbCurve", 19, 0, 0},
    {41, "AcDbXline", "XLINE", k2000, "AcDbCurve", 19, 0, 0},
    {42, "AcDbDictionary", "DICTIONARY", k2000, "AcDbObject", 19, 0, 0},
    {43, "AcDbOleFrame", "OLEFRAME", k2000, "AcDbFrame", 19, 0, 0},
    {44, "AcDbMText", "MTEXT", k2000, "AcDbEntity", 19, 0, 0},
    {45, "AcDbLeader", "LEADER", k2000, "AcDbCurve", 19, 0, 0},
    {46, "AcDbFcf", "TOLERANCE", k2000, "AcDbEntity", 19, 0, 0},
    {47, "AcDbMline", "MLINE", k2000, "AcDbEntity", 19, 0, 0},
    {48, "AcDbBlockTable", "TABLE", k2000, "AcDbSymbolTable", 19, 0, 0},
    {49, "AcDbBlockTableRecord", "BLOCK_RECORD", kQuoted, "AcDbSymbolTableRecord", 19, 0, 0},
    {50, "AcDbLayerTable", "TABLE", k2000, "AcDbSymbolTable", 19, 0, 0},
    {51, "AcDbLayerTableRecord", "LAYER", k2000, "AcDbSymbolTableRecord", 19, 0, 0},
    {52, "AcDbTextStyleTable", "TABLE", k2000, "AcDbSymbolTable", 19, 0, 0},
    {53, "AcDbTextStyleTableRecord", "STYLE", k2000, "AcDbSymbolTableRecord", 19, 0, 0},
    {54, "AcDbFontTable", "FONT", kQuoted, "AcDbSymbolTable", 19, 0, 0},
    {55, "AcDbFontTableRecord", "FONT", kQuoted, "AcDbSymbolTableRecord", 19, 0, 0},
    {56, "AcDbLinetypeTable", "TABLE", k2000, "AcDbSymbolTable", 19, 0, 0},
    {57, "AcDbLinetypeTableRecord", "LTYPE", k2000, "AcDbSymbolTableRecord", 19, 0, 0},
    {60, "AcDbViewTable", "TABLE", k2000, "AcDbSymbolTable", 19, 0, 0},
    {61, "AcDbViewTableRecord", "VIEW", k2000, "AcDbAbstractViewTableRecord", 19, 0, 0},
    {62, "AcDbUCSTable", "TABLE", k2000, "AcDbSymbolTable", 19, 0, 0},
    {63, "AcDbUCSTableRecord", "UCS", k2000, "AcDbSymbolTableRecord", 19, 0, 0},
    {64, "AcDbViewportTable", "TABLE", k2000, "AcDbSymbolTable", 19, 0, 0},
    {65, "AcDbViewportTableRecord", "VPORT", k2000, "AcDbAbstractViewTableRecord", 19, 0, 0},
    {66, "AcDbRegAppTable", "TABLE", k2000, "AcDbSymbolTable", 19, 0, 0},
    {67, "AcDbRegAppTableRecord", "APPID", k2000, "AcDbSymbolTableRecord", 19, 0, 0},
    {68, "AcDbDimStyleTable", "TABLE", k2000, "AcDbSymbolTable", 19, 0, 0},
    {69, "AcDbDimStyleTableRecord", "DIMSTYLE", k2000, "AcDbSymbolTableRecord", 19, 0, 0},
    {70, "AcDbVXTable", "TABLE", k2000, "AcDbSymbolTable", 19, 0, 0},
    {71, "AcDbVXTableRecord", "VX_TABLE_RECORD", k2000, "AcDbSymbolTableRecord", 19, 0, 0},
    {72, "AcDbGroup", "GROUP", k2000, "AcDbObject", 19, 0, 0},
    {73, "AcDbMlineStyle", "MLINESTYLE", k2000, "AcDbObject", 19, 0, 0},
    {74, "AcDbOle2Frame", "OLE2FRAME", k2000, "AcDbOleFrame", 21, 0, 0x8000},
    {76, "AcDbLongTransaction", "DUMMY", "DUMMY", "AcDbObject", 22, 42, 0},
    {77, "AcDbPolyline", "LWPOLYLINE", k2000, "AcDbCurve", 20, 0, 0x8000},
    {78, "AcDbHatch", "HATCH", k2000, "AcDbEntity", 20, 0, 0x8000},
    {79, "AcDbXrecord", "XRECORD", k2000, "AcDbObject", 21, 0, 0x8000},
    {80, "AcDbPlaceHolder", "ACDBPLACEHOLDER", kDbx, "AcDbObject", 22, 42, 0},
    {81, "AcDbVbaProject", "VBA_PROJECT", kDbx, "AcDbObject", 19, 0, 0},
    {82, "AcDbLayout", "LAYOUT", kDbx, "AcDbPlotSettings", 22, 42, 0},
};
static_assert(std::size(kRows) == 78);

// Start: the event classes, then the parents of the table.
const char* const kStartBeforeTable[] = {
    "QvRxEvent", "QvEditor", "QvRxEventImpl", "QvEditorImpl", "QvDbFontServices",
    "QvDbDatabaseCollection", "QvAveModule", "AcDbObject", "QvBagFilerModule", "AcDbEntity",
    "AcDbCurve", "AcDbSymbolTable", "AcDbSymbolTableRecord", "AcDbPlotSettings",
    "QvDbPlotSettingsValidatorPE", "AcDbAbstractViewTable", "AcDbAbstractViewTableRecord",
    "AcDbVertex", "AcDbDimension", "QvDbDimensionRecomputePE", "AcDbFrame", "AcDbIdBuffer",
};

// Start after the table: the database and file classes, then the proxy, extension,
// field, render and selection classes.
const char* const kStartAfterTable[] = {
    "QvDbDxfBase", "QvDbDxfDimension", "QvDbDxfInsert", "QvDbDxfPolyline", "QvDbDxfVertex",
    "QvDbFiler", "QvDbDwgFiler", "HatchXDataFiler", "QvModelerGeometry", "QvModelerGeometryCreator",
    "QvOleItemHandler", "QvOleItemHandlerBase", "AcDbImage", "AcDbRasterImage", "AcDbWipeout",
    "AcDbWipeoutVariables", "QvDummyModelerGeometry", "QvHatchPatternManager",
    "QvModelerGeometryOnDemand", "QvDbSymbolTableIterator", "QvDbBlockTableIterator",
    "QvDbLinetypeTableIterator", "CAseDLPNTableRecord", "QvDbDictionaryIterator",
    "AcDbDictionaryWithDefault", "AcDbDimAssoc", "QvDbOsnapPointRef", "QvValue", "QvFieldValue",
    "QvDbGroupIterator", "QvDbBlockChangeIteratorImpl", "QvDbObjectReactor", "AcDbProxyEntityData",
    "AcDbArcAlignedText", "AcDbRasterImageDefReactor", "AcDbRasterVariables", "QvDbXrecordIterator",
    "QvDbFilerController", "QvDwgFileController", "QvStreamWithCrc", "QvStreamWithCrc16",
    "QvDwgInController", "QvDwgFileLoader", "QvDwgR12FileLoader", "QvDwgR12FileWriter",
    "QvDwgR12Loader", "QvDwgR12Recover", "QvDwgR18FileLoader", "QvDwgR18FileRecover",
    "QvDwgR21FileLoader", "QvDwgR21FileRecover", "QvDwgFileWriter", "QvDwgR18FileWriter", "QvStreamWithCrc32",
    "QvDwgRecover", "QvDwgStream", "QvDwgFileSplitStream", "QvDwgR21FileSplitStream",
    "QvDbDxfLoader", "QvDbDxfWriter", "QvDbDeepCloneFiler", "QvDbWblockCloneFiler",
    "QvDbBlockIterator", "QvDbFilteredBlockIterator", "AcDbIndex", "AcDbFilter", "AcDbSpatialIndex",
    "AcDbSpatialFilter", "AcDbLayerFilter", "AcDbLayerIndex", "QvDbDatabase", "QvDbDatabaseReactor",
    "QvDbDxfFiler", "QvDbGraphNode", "QvDbIdMapping", "QvDbIdMappingIter", "QvDbIdMappingImpl",
    "QvDbIdMappingIterImpl", "QvDbObjectIterator", "QvRxRasterServices",
    "QvDbRasterImageDefTransReactor", "AcDbRasterImageDef", "EmbeddedImageDef", "QvDbSelectionSetIterator",
    "QvDbSelectionSet", "QvDbTransactionReactor", "QvDbXlateFilerImpl", "QvDbXrefGraphNode",
    "QvGiContextForDbDatabase", "QvGsLayoutHelper", "QvGsPaperLayoutHelper",
    "QvGsModelLayoutHelper", "QvLyLayerFilterManager", "QvLyLayerFilterManagerImpl",
    "AcLyLayerFilter", "QvLyRootFilter", "AcLyLayerGroup", "QvLyInUseFilter",
    "QvFileDependencyInfo", "QvFileDependencyManager", "QvProxyClass", "QvDbDatabaseSummaryInfo",
    "QvDbSummaryInfoImpl", "QvXDataIterator", "QvShxFont", "QvShxBigFont", "QvRxEventReactor", "QvEditorReactor",
    "QvDbHostAppServices", "QvResBuf", "QvDbCommandContext", "QvCrypt", "QvDbUserIO",
    "AcDbProxyEntityWrapper", "AcDbProxyObjectWrapper", "AcDbDxfZombieEntity",
    "AcDbDxfZombieObject", "AcDbDictionaryVar", "AcDbColor", "AcDbTable", "AcDbTableStyle",
    "AcDbVisualStyle", "AcDbField", "AcDbFieldList", "AcDbLightList", "AcDbSortentsTable",
    "AcDbMaterial", "RText", "AcDbArcDimension", "AcDbRadialDimensionLarge",
    "QvDbLayoutManagerReactor", "QvTrueTypeFont", "QvAbstractViewPE", "QvDbAbstractViewportData",
    "AcDbHelix", "AcDbUnderlayDefinition", "AcDbDwfDefinition", "AcDbDgnDefinition",
    "AcDbUnderlayReference", "AcDbDwfReference", "AcDbDgnReference", "QvDbUnderlayItem",
    "QvDbUnderlayFile", "QvDbUnderlayHostPE", "AcDbSurface", "AcDbSweptSurface", "AcDbPlaneSurface",
    "AcDbRevolvedSurface", "AcDbExtrudedSurface", "AcDbLoftedSurface", "AcDbLight", "AcDbSection",
    "AcDbSectionSettings", "AcDbSectionManager", "AcDbSun", "AcDbDataTable", "QvDbDataColumn",
    "QvDbDataCell", "AcDbProxyObject", "AcDbProxyEntity", "QvDbProxyExt", "QvDbEntityWithGrDataPE",
    "QvDbEntityHyperlinkPE", "QvDbGripPointsPE", "QvDbEvalWatcherPE",
    "QvDbDimensionRecomputePELoader", "QvDbCurvePE", "QvFdFieldEvaluator",
    "QvFdFieldEvaluatorLoader", "QvFdFieldReactor", "QvFdFieldEngine", "QvFdFieldResult",
    "AcDbRenderSettings", "AcDbMentalRayRenderSettings", "QvDbSelectionFilter",
    "QvDbSelectionMethod", "QvDbVisualSelection", "QvDbParametrizedSFilter", "QvDbUnbuiltObject",
    "QvDbUnbuiltEntity",
};

// Stop before the table.
const char* const kStopBeforeTable[] = {
    "QvDbUnbuiltEntity", "QvDbUnbuiltObject", "QvDbParametrizedSFilter", "QvDbSelectionFilter", "QvDbVisualSelection", "QvDbSelectionMethod",
    "AcDbRenderSettings", "AcDbMentalRayRenderSettings", "QvFdFieldEvaluator",
    "QvFdFieldEvaluatorLoader", "QvFdFieldReactor", "QvFdFieldEngine", "QvFdFieldResult",
    "QvDbCurvePE", "QvDbDimensionRecomputePELoader", "QvDbEvalWatcherPE", "QvDbEntityWithGrDataPE",
    "QvDbProxyExt", "AcDbProxyObject", "AcDbProxyEntity", "QvDbAbstractViewportData",
    "QvAbstractViewPE", "QvDbEntityHyperlinkPE", "QvTrueTypeFont", "QvDbLayoutManagerReactor",
    "QvDbGripPointsPE", "QvDbDxfBase", "QvDbDxfDimension", "QvDbDxfInsert", "QvDbDxfPolyline",
    "QvDbDxfVertex", "HatchXDataFiler", "QvModelerGeometry", "QvModelerGeometryCreator",
    "QvOleItemHandlerBase", "QvOleItemHandler", "AcDbImage", "AcDbRasterImage", "AcDbWipeout",
    "AcDbWipeoutVariables", "QvDummyModelerGeometry", "QvHatchPatternManager",
    "QvModelerGeometryOnDemand", "QvDbBlockTableIterator", "QvDbLinetypeTableIterator",
    "QvDbSymbolTableIterator", "CAseDLPNTableRecord", "QvDbDictionaryIterator",
    "AcDbDictionaryWithDefault", "AcDbDimAssoc", "QvDbOsnapPointRef", "QvFieldValue",
    "QvDbGroupIterator", "QvDbBlockChangeIteratorImpl", "QvDbObjectReactor", "AcDbProxyEntityData",
    "AcDbArcAlignedText", "AcDbRasterImageDefReactor", "AcDbRasterVariables", "QvDbXrecordIterator",
    "QvDwgFileController", "QvStreamWithCrc", "QvStreamWithCrc16", "QvDwgFileLoader",
    "QvDwgInController", "QvDwgR12FileLoader", "QvDwgR12FileWriter", "QvDwgR12Loader",
    "QvDwgR12Recover", "QvDwgR18FileLoader", "QvDwgR18FileRecover", "QvDwgR18FileWriter",
    "QvDwgR21FileLoader", "QvDwgR21FileRecover", "QvStreamWithCrc32", "QvDwgRecover", "QvDbDwgFiler", "QvDwgStream",
    "QvDwgFileWriter", "QvDwgR21FileSplitStream", "QvDwgFileSplitStream", "QvDbDxfLoader",
    "QvDbDxfWriter", "QvDbDeepCloneFiler", "QvDbWblockCloneFiler", "QvDbBlockIterator",
    "QvDbFilteredBlockIterator", "AcDbLayerFilter", "AcDbLayerIndex", "AcDbSpatialIndex",
    "AcDbSpatialFilter", "AcDbIndex", "AcDbFilter", "QvDbDatabase", "QvDbDatabaseReactor",
    "QvDbFilerController", "QvDbFiler", "QvDbDxfFiler", "QvDbGraphNode", "QvDbIdMapping",
    "QvDbIdMappingIter", "QvDbIdMappingImpl", "QvDbIdMappingIterImpl", "QvDbObjectIterator",
    "QvRxRasterServices", "QvDbRasterImageDefTransReactor", "AcDbRasterImageDef", "EmbeddedImageDef",
    "QvDbSelectionSetIterator", "QvDbSelectionSet", "QvDbTransactionReactor", "QvDbXlateFilerImpl",
    "QvDbXrefGraphNode", "QvGiContextForDbDatabase", "QvGsLayoutHelper", "QvGsPaperLayoutHelper",
    "QvGsModelLayoutHelper", "QvLyLayerFilterManagerImpl", "QvLyLayerFilterManager",
    "QvLyRootFilter", "QvLyInUseFilter", "AcLyLayerFilter", "AcLyLayerGroup",
    "QvFileDependencyInfo", "QvFileDependencyManager", "QvProxyClass", "QvDbDatabaseSummaryInfo",
    "QvDbSummaryInfoImpl", "QvXDataIterator", "QvShxFont", "QvShxBigFont", "QvRxEventReactor", "QvEditorReactor",
    "QvDbHostAppServices", "QvResBuf", "QvDbCommandContext", "QvCrypt", "QvDbUserIO",
    "AcDbProxyEntityWrapper", "AcDbProxyObjectWrapper", "AcDbDxfZombieEntity",
    "AcDbDxfZombieObject", "AcDbDictionaryVar", "AcDbColor", "AcDbTable", "AcDbTableStyle",
    "AcDbVisualStyle", "AcDbField", "AcDbFieldList", "AcDbLightList", "AcDbSortentsTable",
    "AcDbMaterial", "RText", "AcDbArcDimension", "AcDbRadialDimensionLarge", "AcDbHelix",
    "AcDbUnderlayDefinition", "AcDbDwfDefinition", "AcDbDgnDefinition", "AcDbUnderlayReference",
    "AcDbDwfReference", "AcDbDgnReference", "QvDbUnderlayItem", "QvDbUnderlayFile",
    "QvDbUnderlayHostPE", "AcDbSurface", "AcDbSweptSurface", "AcDbPlaneSurface",
    "AcDbRevolvedSurface", "AcDbExtrudedSurface", "AcDbLoftedSurface", "AcDbLight", "AcDbDataTable",
    "QvDbDataColumn", "QvDbDataCell", "AcDbSection", "AcDbSectionSettings", "AcDbSectionManager",
    "AcDbSun",
};

// Stop after the table: its parents, then the event classes.
const char* const kStopAfterTable[] = {
    "AcDbIdBuffer", "AcDbFrame", "AcDbVertex", "AcDbDimension", "QvDbDimensionRecomputePE",
    "AcDbAbstractViewTableRecord", "AcDbAbstractViewTable", "AcDbPlotSettings",
    "QvDbPlotSettingsValidatorPE", "AcDbSymbolTableRecord", "AcDbSymbolTable", "AcDbEntity",
    "AcDbCurve", "QvBagFilerModule", "AcDbObject", "QvValue", "QvAveModule",
    "QvDbDatabaseCollection", "QvDbFontServices", "QvRxEventImpl", "QvEditorImpl", "QvEditor",
    "QvRxEvent",
};

// Stands in for the class dictionary and keeps, in order, the names that registrations
// enter and remove.
class RecordingClassDictionary : public QvRxDictionary
{
public:
  explicit RecordingClassDictionary(QvRxDictionary* inner)
      : m_inner(inner)
  {
  }

  std::vector<std::string> entered;
  std::vector<std::string> removed;

  QvRxObjectPtr setItem(const QvString& name, QvRxObject* object, std::uint32_t* id) override
  {
    entered.push_back(name.toUtf8());
    return m_inner->setItem(name, object, id);
  }
  QvRxObjectPtr removeByName(const QvString& name) override
  {
    removed.push_back(name.toUtf8());
    return m_inner->removeByName(name);
  }

  void reserve(std::uint32_t size) override { m_inner->reserve(size); }
  QvRxObjectPtr itemAt(std::uint32_t id) const override { return m_inner->itemAt(id); }
  QvRxObjectPtr itemByName(const QvString& name) const override { return m_inner->itemByName(name); }
  QvRxObjectPtr setItemAt(std::uint32_t id, QvRxObject* object) override { return m_inner->setItemAt(id, object); }
  bool renameAt(std::uint32_t id, const QvString& name) override { return m_inner->renameAt(id, name); }
  QvRxObjectPtr removeAt(std::uint32_t id) override { return m_inner->removeAt(id); }
  bool hasIndex(std::uint32_t id) const override { return m_inner->hasIndex(id); }
  bool hasName(const QvString& name) const override { return m_inner->hasName(name); }
  std::int32_t indexOf(const QvString& name) const override { return m_inner->indexOf(name); }
  QvString nameAt(std::uint32_t id) const override { return m_inner->nameAt(id); }
  std::uint32_t count() const override { return m_inner->count(); }
  QvSmartPtr<QvRxDictionaryIterator> makeIterator(int order) const override { return m_inner->makeIterator(order); }
  bool comparesCase() const override { return m_inner->comparesCase(); }

private:
  QvSmartPtr<QvRxDictionary> m_inner;
};

template <std::size_t N>
void append(std::vector<std::string>& names, const char* const (&more)[N])
{
  names.insert(names.end(), std::begin(more), std::end(more));
}

std::vector<std::string> tableClassNames()
{
  std::vector<std::string> names;
  for (const TableRow& row : kRows)
    names.push_back(row.className);
  return names;
}

std::set<std::string> classNames()
{
  std::set<std::string> names;
  for (auto it = classDictionary()->makeIterator(); !it->atEnd(); it->advance())
    names.insert(it->currentName().toUtf8());
  return names;
}

class DatabaseModuleTest : public BareRuntimeTest
{
protected:
  void SetUp() override
  {
    BareRuntimeTest::SetUp();
    before = classNames();
    recorder = QvRxObjectImpl<RecordingClassDictionary>::createObject(classDictionary().get());
    setClassDictionaryPointer(recorder.get());
    module = obtainStaticModule(QvString(u"QV_Db"), &createDatabaseModule);
  }
  void TearDown() override
  {
    if (module)
      dropModule();
    setClassDictionaryPointer(classDictionary().get());
    recorder = nullptr;
    BareRuntimeTest::TearDown();
  }

  void dropModule()
  {
    // Making an OLE item handler starts the handler module, which holds the module of the
    // handler class while it runs: it goes first.
    if (oleItemHandlerModule())
      moduleRegistry()->dropModule(QvString(u"QvOleItemHandler"));
    EXPECT_TRUE(moduleRegistry()->dropModule(module->loadName()));
    module = nullptr;
  }
  static QvSmartPtr<QvRxClass> descriptorNamed(const char* name)
  {
    return QvSmartPtr<QvRxClass>(kQvNoCheck, classDictionary()->itemByName(QvString::fromUtf8(name)).get());
  }

  std::set<std::string> before;
  QvSmartPtr<RecordingClassDictionary> recorder;
  QvRxModule* module = nullptr;
};

// The module registers its phases in a fixed order: the event classes and the table's
// parents, the table, the other classes; within the table and the other classes each
// area keeps its own order, and every class comes after its parent.
TEST_F(DatabaseModuleTest, RegistersAndRemovesTheClassesPhaseByPhaseParentsFirst)
{
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->loadName(), QvString(u"StaticModules/QV_Db"));
  const std::vector<std::string> table = tableClassNames();
  const auto sorted = [](std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto listed = [](const auto& names) { return std::vector<std::string>(std::begin(names), std::end(names)); };
  // Splits the recorded names into the phase before the table, the table and the rest.
  const auto phases = [&](const std::vector<std::string>& names, std::size_t first) {
    const auto tableStart = names.begin() + static_cast<std::ptrdiff_t>(first);
    const auto tableEnd = tableStart + static_cast<std::ptrdiff_t>(table.size());
    return std::array<std::vector<std::string>, 3>{std::vector<std::string>(names.begin(), tableStart),
                                                   std::vector<std::string>(tableStart, tableEnd),
                                                   std::vector<std::string>(tableEnd, names.end())};
  };
  // The graphics interface module starts first, with its stage classes, and stops last.
  const auto isGiClass = [&](const std::string& name) {
    const QvSmartPtr<QvRxClass> descriptor = descriptorNamed(name.c_str());
    return descriptor && descriptor->owningModule() &&
           descriptor->owningModule()->loadName() == QvString(u"StaticModules/QV_Gi");
  };
  const auto giEnd = std::find_if_not(recorder->entered.begin(), recorder->entered.end(), isGiClass);
  const std::vector<std::string> giClasses(recorder->entered.begin(), giEnd);
  EXPECT_EQ(std::count(giClasses.begin(), giClasses.end(), "QvGiModelToViewProc"), 1);
  EXPECT_EQ(std::count(giClasses.begin(), giClasses.end(), "QvGiXform"), 1);
  EXPECT_EQ(std::count_if(giEnd, recorder->entered.end(), isGiClass), 0);
  recorder->entered.erase(recorder->entered.begin(), giEnd);
  ASSERT_GE(recorder->entered.size(), std::size(kStartBeforeTable) + table.size());
  const auto started = phases(recorder->entered, std::size(kStartBeforeTable));
  EXPECT_EQ(started[0], listed(kStartBeforeTable));
  EXPECT_EQ(sorted(started[1]), sorted(table));
  EXPECT_EQ(sorted(started[2]), sorted(listed(kStartAfterTable)));
  const std::set<std::string> ours(recorder->entered.begin(), recorder->entered.end());
  std::set<std::string> registered;
  for (const std::string& name : recorder->entered)
  {
    const QvSmartPtr<QvRxClass> descriptor = descriptorNamed(name.c_str());
    ASSERT_NE(descriptor.get(), nullptr) << name;
    const QvRxClass* parent = descriptor->parentClass();
    if (parent && ours.count(parent->className().toUtf8()))
      EXPECT_TRUE(registered.count(parent->className().toUtf8())) << name << " before its parent";
    registered.insert(name);
  }
  EXPECT_TRUE(recorder->removed.empty());

  dropModule();
  ASSERT_GE(recorder->removed.size(), giClasses.size());
  const auto giStopped = recorder->removed.end() - static_cast<std::ptrdiff_t>(giClasses.size());
  EXPECT_EQ(std::vector<std::string>(giStopped, recorder->removed.end()),
            std::vector<std::string>(giClasses.rbegin(), giClasses.rend()));
  recorder->removed.erase(giStopped, recorder->removed.end());
  ASSERT_GE(recorder->removed.size(), std::size(kStopBeforeTable) + table.size());
  const auto stopped = phases(recorder->removed, std::size(kStopBeforeTable));
  EXPECT_EQ(sorted(stopped[0]), sorted(listed(kStopBeforeTable)));
  EXPECT_EQ(stopped[1], started[1]);
  EXPECT_EQ(stopped[2], listed(kStopAfterTable));
}

TEST_F(DatabaseModuleTest, TableClassesAreTheEntriesOfTheirTypeNumbers)
{
  QvDbDwgClassMap* classMap = databaseModule();
  ASSERT_NE(classMap, nullptr);
  for (const TableRow& row : kRows) {
    SCOPED_TRACE(row.className);
    const QvSmartPtr<QvRxClass> descriptor = descriptorNamed(row.className);
    ASSERT_FALSE(descriptor.isNull());
    EXPECT_EQ(descriptor.get(), &classMap->entryAt(row.typeNumber));
    EXPECT_EQ(classMap->typeNumberOf(descriptor.get()), row.typeNumber);
    EXPECT_EQ(descriptor->dxfClassName().toUtf8(), row.dxfName);
    EXPECT_EQ(descriptor->applicationName().toUtf8(), row.applicationName);
    int maintenance = -1;
    EXPECT_EQ(descriptor->formatVersions(&maintenance), row.dwgVersion);
    EXPECT_EQ(maintenance, row.maintenanceVersion);
    EXPECT_EQ(descriptor->proxyFlagBits(), row.proxyFlags);
    ASSERT_NE(descriptor->parentClass(), nullptr);
    EXPECT_EQ(descriptor->parentClass()->className().toUtf8(), row.parentName);
    EXPECT_EQ(descriptor->owningModule(), module);
  }
  for (int unused : {0, 9, 58, 59, 75}) {
    EXPECT_TRUE(classMap->entryAt(unused).className().isEmpty()) << unused;
    EXPECT_EQ(classMap->entryAt(unused).constructorRoutine(), nullptr) << unused;
  }
  EXPECT_EQ(classMap->typeNumberOf(descriptorNamed("AcDbProxyEntity").get()), 498);
  EXPECT_EQ(classMap->typeNumberOf(descriptorNamed("AcDbProxyObject").get()), 499);
  EXPECT_EQ(classMap->typeNumberOf(QvDbEntity::classDescriptor()), 0);
  EXPECT_EQ(errorCodeOf([&] { classMap->entryAt(83); }), eInvalidInput);
}

TEST_F(DatabaseModuleTest, StartingTwiceAndStoppingTwiceFailAndAStopThenAStartWorks)
{
  const std::set<std::string> started = classNames();
  EXPECT_EQ(errorCodeOf([&] { module->startModule(); }), eExtendedError);
  EXPECT_EQ(classNames(), started);
  EXPECT_EQ(errorCodeOf([] { QvDbDictionary::registerClass(); }), eExtendedError);

  module->stopModule();
  EXPECT_EQ(classNames(), before);
  EXPECT_EQ(currentDatabaseModule(), nullptr);
  EXPECT_EQ(QvDbEntity::classDescriptor(), nullptr);
  EXPECT_EQ(errorCodeOf([] { QvDbEntity::unregisterClass(); }), eNotInitializedYet);
  EXPECT_EQ(errorCodeOf([] { QvDbDictionary::unregisterClass(); }), eNotInitializedYet);
  // A stop without a start takes the system-variable dictionary and the field engine out
  // of the registry before it fails at the first class.
  for (const char16_t* key : {u"QVDB_SYSVARDICT", u"FieldEngine"})
    registryRoot()->setItem(QvString(key), makePlainDictionary().get());
  EXPECT_EQ(errorCodeOf([&] { module->stopModule(); }), eNotInitializedYet);
  for (const char16_t* key : {u"QVDB_SYSVARDICT", u"FieldEngine"})
    EXPECT_TRUE(registryRoot()->itemByName(QvString(key)).isNull()) << QvString(key).toUtf8();

  module->startModule();
  EXPECT_EQ(classNames(), started);
  EXPECT_EQ(currentDatabaseModule(), module);
  EXPECT_EQ(databaseModule()->entryAt(82).className(), QvString(u"AcDbLayout"));
}

TEST_F(DatabaseModuleTest, ClassesWithAConstructorAreMadeThroughTheirDescriptors)
{
  const std::set<std::string> kProxyCarriers = {"AcDbProxyEntityWrapper", "AcDbProxyObjectWrapper",
                                                "AcDbDxfZombieEntity", "AcDbDxfZombieObject"};
  std::set<std::string> made;
  for (auto it = classDictionary()->makeIterator(); !it->atEnd(); it->advance()) {
    const QvSmartPtr<QvRxClass> descriptor(kQvNoCheck, it->currentObject().get());
    if (!descriptor || descriptor->owningModule() != module)
      continue;
    SCOPED_TRACE(it->currentName().toUtf8());
    const QvRxObjectPtr object = descriptor->instantiate();
    if (!descriptor->constructorRoutine()) {
      EXPECT_TRUE(object.isNull());
      continue;
    }
    ASSERT_FALSE(object.isNull());
    made.insert(it->currentName().toUtf8());
    // The classes that carry proxies through files make proxies.
    if (kProxyCarriers.count(it->currentName().toUtf8())) {
      EXPECT_TRUE(keptProxyDataOf(QvDbObject::cast(object.get()).get()));
      continue;
    }
    EXPECT_TRUE(object->classOf()->inheritsFrom(descriptor.get()));
  }
  for (const char* name : {"AcDbDictionary", "AcDbBlockBegin", "AcDbLayerTableRecord", "AcDbViewportTable",
                           "AcDbGroup", "AcDbXrecord", "AcDbColor", "QvResBuf", "QvDbDatabase", "QvEditorImpl",
                           "QvStreamWithCrc16", "QvStreamWithCrc32", "QvDbIdMapping"})
    EXPECT_EQ(made.count(name), 1u) << name;
}

TEST_F(DatabaseModuleTest, TablesDictionariesAndRecordsMadeByNameStartEmpty)
{
  const struct
  {
    const char* className;
    const char* dxfTableName;
  } kTables[] = {
      {"AcDbBlockTable", "BLOCK_RECORD"}, {"AcDbLayerTable", "LAYER"},         {"AcDbTextStyleTable", "STYLE"},
      {"AcDbLinetypeTable", "LTYPE"},     {"AcDbViewTable", "VIEW"},           {"AcDbUCSTable", "UCS"},
      {"AcDbViewportTable", "VPORT"},     {"AcDbRegAppTable", "APPID"},        {"AcDbDimStyleTable", "DIMSTYLE"},
      {"AcDbFontTable", "SYMBOL_TABLE_RECORD"}, {"AcDbVXTable", "SYMBOL_TABLE_RECORD"},
  };
  for (const auto& expected : kTables) {
    SCOPED_TRACE(expected.className);
    const QvSmartPtr<QvDbSymbolTable> table(QvRxClass::findByName(QvString::fromUtf8(expected.className)));
    EXPECT_TRUE(table->tableImpl()->isSorted());
    EXPECT_EQ(table->tableImpl()->indexLength(), 0u);
    EXPECT_EQ(table->tableImpl()->items().length(), 0u);
    EXPECT_EQ(table->tableImpl()->dxfTableName().toUtf8(), expected.dxfTableName);
  }

  const QvSmartPtr<QvDbDictionary> dictionary(QvRxClass::findByName(QvString(u"AcDbDictionary")));
  EXPECT_TRUE(dictionary->dictionaryImpl()->isSorted());
  EXPECT_EQ(dictionary->dictionaryImpl()->items().length(), 0u);
  EXPECT_FALSE(dictionary->dictionaryImpl()->treatAsHard);
  EXPECT_EQ(dictionary->dictionaryImpl()->mergeStyle, 1);

  for (const char* name : {"AcDbBlockTableRecord", "AcDbLayerTableRecord", "AcDbTextStyleTableRecord",
                           "AcDbFontTableRecord", "AcDbLinetypeTableRecord", "AcDbViewTableRecord",
                           "AcDbUCSTableRecord", "AcDbViewportTableRecord", "AcDbRegAppTableRecord",
                           "AcDbDimStyleTableRecord", "AcDbVXTableRecord"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbSymbolTableRecord> record(QvRxClass::findByName(QvString::fromUtf8(name)));
    EXPECT_EQ(record->recordImpl()->flagsByte(), 0x40);
    EXPECT_TRUE(record->recordImpl()->name.isEmpty());
    EXPECT_TRUE(record->recordImpl()->xrefBlockId.isNullId());
  }
}

TEST_F(DatabaseModuleTest, StopLeavesTheRuntimeAsBeforeTheStart)
{
  EXPECT_FALSE(registryRoot()->itemByName(QvString(kRegisteredCommandsKey)).isNull());
  EXPECT_FALSE(registryRoot()->itemByName(QvString(u"QVDB_SYSVARDICT")).isNull());
  EXPECT_TRUE(QvDbDatabaseCollection::cast(registryRoot()->itemByName(QvString(u"QvDbDatabaseCollection")).get()));
  const QvSmartPtr<QvRxEvent> events = rxEventInstance();
  ASSERT_TRUE(events);
  EXPECT_EQ(registryRoot()->itemByName(QvString(kEditorRegistryKey)).get(), events.get());
  dropModule();
  EXPECT_FALSE(rxEventInstance());
  EXPECT_TRUE(registryRoot()->itemByName(QvString(kEditorRegistryKey)).isNull());
  EXPECT_EQ(classNames(), before);
  EXPECT_EQ(databaseModule(), nullptr);
  EXPECT_EQ(currentDatabaseModule(), nullptr);
  EXPECT_TRUE(registryRoot()->itemByName(QvString(kRegisteredCommandsKey)).isNull());
  EXPECT_TRUE(registryRoot()->itemByName(QvString(u"QVDB_SYSVARDICT")).isNull());
  EXPECT_TRUE(registryRoot()->itemByName(QvString(u"QvDbDatabaseCollection")).isNull());
}

// A module deleted with its table registered, as the linker deletes one whose start
// failed, takes its entries out of the class dictionary.
using DatabaseModuleLifetimeTest = RuntimeTest;

TEST_F(DatabaseModuleLifetimeTest, ADeletedModuleLeavesNoEntryBehind)
{
  const std::set<std::string> before = classNames();
  QvRxModule* module = createDatabaseModule(QvString(u"QV_Db"));
  ASSERT_NE(databaseModule(), nullptr);
  registerClassTable();
  EXPECT_EQ(QvDbDictionary::classDescriptor(), &databaseModule()->entryAt(42));
  module->destroyModule();
  EXPECT_EQ(databaseModule(), nullptr);
  EXPECT_EQ(QvDbDictionary::classDescriptor(), nullptr);
  EXPECT_EQ(classNames(), before);
}

// A start that fails at its first class leaves the module current until it is deleted.
TEST_F(DatabaseModuleLifetimeTest, ADeletedModuleIsNoLongerCurrent)
{
  QvRxEvent::registerClass();
  QvRxModule* module = createDatabaseModule(QvString(u"QV_Db"));
  EXPECT_EQ(errorCodeOf([&] { module->startModule(); }), eExtendedError);
  EXPECT_EQ(currentDatabaseModule(), module);
  module->destroyModule();
  EXPECT_EQ(currentDatabaseModule(), nullptr);
  QvRxEvent::unregisterClass();
}

}
