#include "DrawingTestSupport.h"
#include "QvTestSupport.h"

#include "database/core/QvDbFilerController.h"
#include "database/dictionaries/QvDbDictionaryWithDefault.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbDimStyleTable.h"
#include "database/tables/QvDbFontTable.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/tables/QvDbViewportTable.h"
#include "objects/styles/QvDbMlineStyle.h"
#include "services/QvHostSystemServices.h"
#include "views/QvDbLayout.h"
#include "views/QvDbLayoutUpdater.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DatabaseContentsTest : public DrawingTest
{
protected:
  // The name an object is known by: a record's or layout's own name, else its entry
  // name in the dictionary that owns it.
  static std::u16string nameOf(const QvDbObject* object)
  {
    if (const auto record = QvDbSymbolTableRecord::cast(object))
      return record->getName().toStdU16();
    if (const auto layout = QvDbLayout::cast(object))
      return layout->getLayoutName().toStdU16();
    const QvSmartPtr<QvDbDictionary> owner =
        QvDbDictionary::cast(object->objectImpl()->ownerId().fetchObject(kForRead).get());
    return owner ? owner->entryNameOf(object->objectImpl()->objectId()).toStdU16() : std::u16string();
  }

  // A drawing that a DXF (source kind 1) or DWG (0) loader of the version is reading.
  QvSmartPtr<QvDbDatabase> drawingBeingRead(int version, int sourceKind)
  {
    QvSmartPtr<QvDbDatabase> database = m_host->makeDatabase(false, 0);
    m_loader = QvRxObjectImpl<QvDbFilerController>::createObject();
    m_loader->setFileVersion(version, 0);
    m_loader->setDatabase(database.get());
    database->databaseImpl()->setFilerController(m_loader.get());
    database->databaseImpl()->sourceKind = sourceKind;
    database->createDefaultContents(0);
    return database;
  }

  template <class T>
  static QvSmartPtr<T> openAs(const QvDbObjectId& id)
  {
    return QvSmartPtr<T>(id.openObjectOrThrow(kForRead));
  }

  QvSmartPtr<QvDbFilerController> m_loader;
};

struct ExpectedObject
{
  std::uint64_t handle;
  const char16_t* className;
  const char16_t* name;
};

// Every object of a new drawing in handle order. Drawings saved by the CAD program
// itself carry the same handles (tables 1 to 0xB, the dictionaries 0xC to 0xF and 0x17
// to 0x1A, layer "0" 0x10, "Standard" 0x11, "ACAD" 0x12, the linetypes 0x14 to 0x16,
// "*Model_Space" 0x1F with its BLOCK and ENDBLK, "Model" 0x22, the dimension style 0x27).
const ExpectedObject kNewDrawing[] = {
    {0x1, u"AcDbBlockTable", u""},
    {0x2, u"AcDbLayerTable", u""},
    {0x3, u"AcDbTextStyleTable", u""},
    {0x4, u"AcDbFontTable", u""},
    {0x5, u"AcDbLinetypeTable", u""},
    {0x6, u"AcDbViewTable", u""},
    {0x7, u"AcDbUCSTable", u""},
    {0x8, u"AcDbViewportTable", u""},
    {0x9, u"AcDbRegAppTable", u""},
    {0xA, u"AcDbDimStyleTable", u""},
    {0xB, u"AcDbVXTable", u""},
    {0xC, u"AcDbDictionary", u""},
    {0xD, u"AcDbDictionary", u"ACAD_GROUP"},
    {0xE, u"AcDbDictionaryWithDefault", u"ACAD_PLOTSTYLENAME"},
    {0xF, u"AcDbPlaceHolder", u"Normal"},
    {0x10, u"AcDbLayerTableRecord", u"0"},
    {0x11, u"AcDbTextStyleTableRecord", u"Standard"},
    {0x12, u"AcDbRegAppTableRecord", u"ACAD"},
    {0x14, u"AcDbLinetypeTableRecord", u"ByBlock"},
    {0x15, u"AcDbLinetypeTableRecord", u"ByLayer"},
    {0x16, u"AcDbLinetypeTableRecord", u"Continuous"},
    {0x17, u"AcDbDictionary", u"ACAD_MLINESTYLE"},
    {0x18, u"AcDbMlineStyle", u"Standard"},
    {0x19, u"AcDbDictionary", u"ACAD_PLOTSETTINGS"},
    {0x1A, u"AcDbDictionary", u"ACAD_LAYOUT"},
    {0x1B, u"AcDbBlockTableRecord", u"*Paper_Space"},
    {0x1C, u"AcDbBlockBegin", u""},
    {0x1D, u"AcDbBlockEnd", u""},
    {0x1E, u"AcDbLayout", u"Layout1"},
    {0x1F, u"AcDbBlockTableRecord", u"*Model_Space"},
    {0x20, u"AcDbBlockBegin", u""},
    {0x21, u"AcDbBlockEnd", u""},
    {0x22, u"AcDbLayout", u"Model"},
    {0x23, u"AcDbBlockTableRecord", u"*Paper_Space0"},
    {0x24, u"AcDbBlockBegin", u""},
    {0x25, u"AcDbBlockEnd", u""},
    {0x26, u"AcDbLayout", u"Layout2"},
    {0x27, u"AcDbDimStyleTableRecord", u"Standard"},
    {0x28, u"AcDbFontTableRecord", u"simplex.shx"},
    {0x29, u"AcDbViewportTableRecord", u"*Active"},
};

TEST_F(DatabaseContentsTest, ANewDrawingHoldsTheStandardObjectsUnderTheirHandles)
{
  for (const int measurement : {0, 1}) {
    SCOPED_TRACE(measurement);
    QvSmartPtr<QvDbDatabase> database = newDrawing(measurement);
    for (const ExpectedObject& expected : kNewDrawing) {
      SCOPED_TRACE(expected.handle);
      const QvDbObjectId id = database->idFromHandle(expected.handle);
      ASSERT_FALSE(id.isNullId());
      const QvSmartPtr<QvDbObject> object = id.openObjectOrThrow(kForRead);
      EXPECT_EQ(std::u16string(object->classOf()->className().text()), expected.className);
      const std::u16string name = expected.handle == 0x27 && measurement ? u"ISO-25" : expected.name;
      EXPECT_EQ(nameOf(object.get()), name);
    }
    EXPECT_TRUE(database->idFromHandle(0x13).isNullId());
    EXPECT_EQ(database->handseed(), QvDbHandleValue(0x2A));
    EXPECT_EQ(database->approximateObjectCount(), std::size(kNewDrawing));
  }
}

TEST_F(DatabaseContentsTest, TheIdsAndCurrentValuesPointAtTheStandardObjects)
{
  QvSmartPtr<QvDbDatabase> database = newDrawing();
  const auto id = [&](std::uint64_t handle) { return database->idFromHandle(handle); };
  const QvDbDatabaseImpl* data = database->databaseImpl();
  const struct
  {
    QvDbObjectId actual;
    std::uint64_t handle;
  } ids[] = {
      {database->blockTableId(), 0x1},           {database->layerTableId(), 0x2},
      {database->textStyleTableId(), 0x3},       {data->fontTableId, 0x4},
      {database->linetypeTableId(), 0x5},        {database->viewTableId(), 0x6},
      {database->ucsTableId(), 0x7},             {database->viewportTableId(), 0x8},
      {database->regAppTableId(), 0x9},          {database->dimStyleTableId(), 0xA},
      {data->vxTableId, 0xB},                    {database->namedObjectsDictionaryId(), 0xC},
      {data->groupDictionaryId, 0xD},            {data->plotStyleNameDictionaryId, 0xE},
      {data->linetypeByBlockId, 0x14},           {data->linetypeByLayerId, 0x15},
      {data->linetypeContinuousId, 0x16},        {data->mlineStyleDictionaryId, 0x17},
      {data->plotSettingsDictionaryId, 0x19},    {data->layoutDictionaryId, 0x1A},
      {database->paperSpaceRecordId(), 0x1B},    {database->modelSpaceRecordId(), 0x1F},
      {database->currentCLAYER(), 0x10},         {database->currentTEXTSTYLE(), 0x11},
      {database->currentCELTYPE(), 0x15},        {database->currentCMLSTYLE(), 0x18},
      {database->currentDIMSTYLE(), 0x27},       {database->currentDIMTXSTY(), 0x11},
      {database->currentLayoutId(), 0x22},
  };
  for (const auto& expected : ids)
    EXPECT_EQ(expected.actual, id(expected.handle)) << expected.handle;

  const QvSmartPtr<QvDbDictionaryWithDefault> plotStyles = openAs<QvDbDictionaryWithDefault>(id(0xE));
  EXPECT_EQ(plotStyles->defaultEntryId(), id(0xF));
  EXPECT_EQ(openAs<QvDbLayerTableRecord>(id(0x10))->plotStyleNameId(), id(0xF));
  const QvSmartPtr<QvDbDictionary> named = openAs<QvDbDictionary>(id(0xC));
  EXPECT_EQ(named->entryCount(), 5u);
  EXPECT_EQ(openAs<QvDbLinetypeTableRecord>(id(0x16))->description(), QvString(u"Solid line"));
  EXPECT_EQ(openAs<QvDbTextStyleTableRecord>(id(0x11))->fontFileName(), QvString(u"txt"));
  const QvSmartPtr<QvDbMlineStyle> mlineStyle = openAs<QvDbMlineStyle>(id(0x18));
  ASSERT_EQ(mlineStyle->elementCount(), 2);
  EXPECT_EQ(mlineStyle->elementAt(0).offset, 0.5);
  EXPECT_EQ(mlineStyle->elementAt(1).offset, -0.5);
  EXPECT_EQ(mlineStyle->elementAt(1).linetypeId, id(0x15));
  EXPECT_TRUE(mlineStyle->elementAt(0).color.isByLayer());

  EXPECT_EQ(database->currentDWGCODEPAGE(), m_services->systemCodePage());
  EXPECT_EQ(data->nestingCount(), 0);
  EXPECT_TRUE(database->databaseImpl()->reactors().contains(layoutUpdaterInstance()));
  const QvDbDate created = data->header().TDUCREATE;
  EXPECT_NE(created.julianDay(), 0u);
  EXPECT_EQ(data->header().TDUUPDATE.julianDay(), created.julianDay());
  EXPECT_EQ(data->header().TDUUPDATE.milliseconds(), created.milliseconds() + 1);
  EXPECT_EQ(data->header().TDINDWG.julianDay(), 0u);
  EXPECT_EQ(data->header().TDINDWG.milliseconds(), 1u);
  EXPECT_EQ(data->header().TDUSRTIMER.milliseconds(), 1u);
}

TEST_F(DatabaseContentsTest, LayoutsAreBoundToTheirBlocksAndTakeTheirSpaceSettings)
{
  const struct
  {
    int measurement;
    QvGePoint2d limits;
    double dimensionText;
    double priorTextSize;
    double viewHeight;
  } systems[] = {{0, QvGePoint2d(12, 9), 0.18, 0.2, 9.0}, {1, QvGePoint2d(420, 297), 2.5, 2.5, 297.0}};
  for (const auto& system : systems) {
    SCOPED_TRACE(system.measurement);
    QvSmartPtr<QvDbDatabase> database = newDrawing(system.measurement);
    const auto id = [&](std::uint64_t handle) { return database->idFromHandle(handle); };
    const struct
    {
      std::uint64_t layout;
      std::uint64_t block;
      std::int32_t tab;
    } layouts[] = {{0x1E, 0x1B, 1}, {0x22, 0x1F, 0}, {0x26, 0x23, 2}};
    for (const auto& expected : layouts) {
      const QvSmartPtr<QvDbLayout> layout = openAs<QvDbLayout>(id(expected.layout));
      EXPECT_EQ(layout->ownedBlockId(), id(expected.block));
      EXPECT_EQ(layout->tabPosition(), expected.tab);
      EXPECT_EQ(layout->objectImpl()->ownerId(), id(0x1A));
      EXPECT_EQ(openAs<QvDbBlockTableRecord>(id(expected.block))->linkedLayoutId(), id(expected.layout));
    }
    const QvSmartPtr<QvDbLayout> model = openAs<QvDbLayout>(id(0x22));
    EXPECT_TRUE(model->getModelType());
    EXPECT_TRUE(model->getUseStandardScale());
    EXPECT_EQ(model->getStdScaleType(), 0);
    EXPECT_EQ(model->getPlotType(), 0);
    EXPECT_TRUE(model->limitsMax().coincides(system.limits));
    const QvSmartPtr<QvDbLayout> paper = openAs<QvDbLayout>(id(0x1E));
    EXPECT_FALSE(paper->getModelType());
    EXPECT_TRUE(paper->limitsMax().coincides(system.limits));
    EXPECT_EQ(paper->layoutFlags() & kLayoutPaperLinetypeScaling, kLayoutPaperLinetypeScaling);

    const QvSmartPtr<QvDbDimStyleTableRecord> dimStyle = openAs<QvDbDimStyleTableRecord>(id(0x27));
    EXPECT_EQ(dimStyle->dimensionVariables().DIMTXT, system.dimensionText);
    EXPECT_EQ(dimStyle->dimensionVariables().DIMTXSTY, id(0x11));
    EXPECT_EQ(openAs<QvDbTextStyleTableRecord>(id(0x11))->priorSize(), system.priorTextSize);
    EXPECT_EQ(openAs<QvDbViewportTableRecord>(id(0x29))->viewHeight(), system.viewHeight);
    EXPECT_EQ(database->currentMEASUREMENT(), system.measurement);
  }
}

TEST_F(DatabaseContentsTest, ALoaderGetsOnlyTheSkeletonItsFileCannotBeReliedOnToHold)
{
  const struct
  {
    int version;
    int sourceKind;
    const char16_t* modelSpace;
    bool standardRecords;
  } loads[] = {{16, 0, u"$MODEL_SPACE", false}, {16, 1, u"$MODEL_SPACE", true}, {23, 1, u"*Model_Space", true}};
  for (const auto& load : loads) {
    SCOPED_TRACE(load.version * 10 + load.sourceKind);
    QvSmartPtr<QvDbDatabase> database = drawingBeingRead(load.version, load.sourceKind);
    const QvDbDatabaseImpl* data = database->databaseImpl();
    EXPECT_EQ(database->currentINSUNITS(), 0);
    EXPECT_EQ(database->currentDWGCODEPAGE(), 0);
    EXPECT_EQ(!database->layerZeroId().isNullId(), load.standardRecords);
    EXPECT_EQ(!database->regAppAcadId().isNullId(), load.standardRecords);
    EXPECT_EQ(!database->continuousLinetypeId().isNullId(), load.standardRecords);
    EXPECT_EQ(database->currentCLAYER(), database->layerZeroId());
    EXPECT_EQ(database->currentCELTYPE(), database->byLayerLinetypeId());
    EXPECT_FALSE(database->byBlockLinetypeId().isNullId());
    EXPECT_TRUE(database->currentDIMSTYLE().isNullId());
    EXPECT_TRUE(database->firstDimStyleId().isNullId());
    EXPECT_TRUE(openAs<QvDbViewportTable>(database->viewportTableId())->findActiveRecordId().isNullId());

    const QvSmartPtr<QvDbBlockTable> blocks = openAs<QvDbBlockTable>(database->blockTableId());
    EXPECT_EQ(blocks->recordIds().length(), 2u);
    EXPECT_EQ(openAs<QvDbBlockTableRecord>(database->modelSpaceRecordId())->getName(), QvString(load.modelSpace));
    const QvSmartPtr<QvDbDictionary> layouts = openAs<QvDbDictionary>(data->layoutDictionaryId);
    EXPECT_EQ(layouts->entryCount(), 2u);
    EXPECT_TRUE(layouts->hasEntryNamed(u"Model"));
    EXPECT_TRUE(layouts->hasEntryNamed(u"Layout1"));
    // The loader reads its own font setting; the default font still gets its record.
    EXPECT_TRUE(openAs<QvDbFontTable>(data->fontTableId)->has(u"simplex.shx"));
  }
}

}
