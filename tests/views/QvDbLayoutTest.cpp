#include "database/core/QvDbAuditInfo.h"
#include "database/conversion/QvDbIdMapping.h"
#include "database/core/QvDbFilerController.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbUCSTable.h"
#include "DxfGroupsSupport.h"
#include "entities/QvDbViewport.h"
#include "fileio/dwg/QvDwgFileStream.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "FilingTestSupport.h"
#include "runtime/QvMemoryStream.h"
#include "runtime/QvRuntime.h"
#include "views/QvDbLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class QvDbLayoutTest : public FilingDatabaseTest
{
protected:
  void SetUp() override
  {
    FilingDatabaseTest::SetUp();
    try {
      makeLayout();
    }
    catch (const QvError& error) {
      FAIL() << error.resultCode();
    }
  }
  void makeLayout()
  {
    const QvDbDatabaseImpl* data = database->databaseImpl();
    QvSmartPtr<QvDbBlockTableRecord> block = addRecord<QvDbBlockTableRecord>(data->blockTableId, u"SheetBlock");
    blockId = block->objectImpl()->objectId();
    block = nullptr;
    QvSmartPtr<QvDbLayout> layout = QvDbLayout::makeObject();
    layout->setLayoutName(u"Sheet");
    layout->addToLayoutDictionary(database.get(), blockId);
    layoutId = layout->objectImpl()->objectId();
  }
  void TearDown() override
  {
    viewports.clear();
    FilingDatabaseTest::TearDown();
  }

  // Viewport entities appended to the block.
  void addViewports(int count)
  {
    QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForWrite));
    for (int i = 0; i < count; ++i) {
      QvSmartPtr<QvDbViewport> viewport = QvDbViewport::makeObject();
      viewports.push_back(block->appendEntity(viewport.get()));
    }
  }
  // A layout of the block outside the layout dictionary: it has no persistent reactor,
  // which the bare file stream of the filing forms cannot carry.
  QvDbObjectId addFreeLayout()
  {
    QvSmartPtr<QvDbLayout> layout = QvDbLayout::makeObject();
    const QvDbObjectId id = database->addObject(layout.get());
    layout->setLayoutName(u"Free");
    layout->setOwnedBlockId(blockId);
    return id;
  }
  QvSmartPtr<QvDbLayout> openLayout(int mode = kForRead) { return QvSmartPtr<QvDbLayout>(layoutId.openObjectOrThrow(mode)); }

  QvDbObjectId blockId;
  QvDbObjectId layoutId;
  std::vector<QvDbObjectId> viewports;
};

// The object's record as DXF text writes it.
FileRecord dxfRecordOf(const QvDbObject* object)
{
  QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
  QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  controller->setStream(stream.get());
  controller->setFileVersion(kDwgR2007, 0);
  controller->setDatabase(object->objectImpl()->database());
  QvSmartPtr<QvDbAsciiDxfFilerImpl> filer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
  filer->setController(controller.get());
  object->writeDxf(filer.get());
  filer->writeString(0, u"EOF");
  std::string bytes(stream->size(), '\0');
  stream->toStart();
  stream->readBlock(bytes.data(), std::uint32_t(bytes.size()));
  return recordsOf(bytes).at(0);
}

std::vector<QvDbObjectId> idsOf(const QvArray<QvDbObjectId>& list)
{
  return std::vector<QvDbObjectId>(list.begin(), list.end());
}

// Sets every field of a layout and of its page away from its default.
void dressLayout(QvDbLayout* layout, const QvDbObjectId& ucsId, const QvDbObjectId& viewId)
{
  layout->setTabPosition(4);
  layout->setLayoutFlags(0x2 | 0x40);
  layout->setLimitsMin(QvGePoint2d(-1.5, -2.5));
  layout->setLimitsMax(QvGePoint2d(420.25, 297.75));
  layout->setInsertionBase(QvGePoint3d(1, 2, 3));
  layout->setExtents(QvGePoint3d(-4, -5, -6), QvGePoint3d(7, 8, 9));
  layout->setUcs(QvGePoint3d(10, 11, 12), QvGeVector3d(0, 1, 0), QvGeVector3d(-1, 0, 0));
  layout->setOrthoUcsType(3);
  layout->setElevation(2.75);
  layout->setBaseUcsId(ucsId);
  layout->setNamedUcsId(ucsId);
  layout->requireWriteAccess();
  QvDbPlotSettingsImpl* page = layout->plotSettingsImpl();
  page->pageSetupName = u"Setup";
  page->plotConfigurationName = u"DWF6 ePlot.pc3";
  page->canonicalMediaName = u"ISO_A3_(420.00_x_297.00_MM)";
  page->plotViewId = viewId;
  page->styleSheetName = u"mono.ctb";
  for (int i = 0; i < 4; ++i)
    page->margins[i] = 1.25 * (i + 1);
  page->paperWidth = 420;
  page->paperHeight = 297;
  page->plotOrigin = QvGePoint2d(3.5, 4.5);
  page->windowMin = QvGePoint2d(-10, -20);
  page->windowMax = QvGePoint2d(30, 40);
  page->customScaleNumerator = 2;
  page->customScaleDenominator = 3;
  page->flags = 0x2b4;
  page->paperUnits = 1;
  page->plotRotation = 3;
  page->plotType = 4;
  page->standardScaleType = 22;
  page->standardScaleFactor = 0.05;
  page->paperImageOrigin = QvGePoint2d(0.5, 0.25);
  page->shadePlotMode = 2;
  page->shadePlotResolution = 4;
  page->shadePlotCustomDpi = 150;
}

// The fields as one text, so that a mismatch shows which.
std::string describeLayout(const QvDbLayout* layout)
{
  const QvDbLayoutImpl* d = layout->layoutImpl();
  const QvString text = QvString::format(u"%ls|%d|%x|%g,%g|%g,%g|%g,%g,%g|%g,%g,%g|%g,%g,%g|%g,%g,%g|%g,%g,%g|%g,%g,%g|%d|%g|%d|%d|%d|",
              d->name.text(), d->tabPosition, d->layoutFlags, d->limitsMin.x, d->limitsMin.y, d->limitsMax.x,
              d->limitsMax.y, d->insertionBase.x, d->insertionBase.y, d->insertionBase.z, d->extentsMin.x,
              d->extentsMin.y, d->extentsMin.z, d->extentsMax.x, d->extentsMax.y, d->extentsMax.z, d->ucsOrigin.x,
              d->ucsOrigin.y, d->ucsOrigin.z, d->ucsXAxis.x, d->ucsXAxis.y, d->ucsXAxis.z, d->ucsYAxis.x,
              d->ucsYAxis.y, d->ucsYAxis.z, d->orthoUcsType, d->elevation, int(d->baseUcs.handleOf().value()),
              int(d->namedUcs.handleOf().value()), int(d->ownedBlock.handleOf().value()));
  const QvString page = QvString::format(u"%ls|%ls|%ls|%ls|%ls|%g,%g,%g,%g|%g,%g|%g,%g|%g,%g,%g,%g|%g/%g|%x|%d|%d|%d|%d|%g|%g,%g", d->pageSetupName.text(),
              d->plotConfigurationName.text(), d->canonicalMediaName.text(), layout->getPlotViewName().text(),
              d->styleSheetName.text(), d->margins[0], d->margins[1], d->margins[2], d->margins[3], d->paperWidth,
              d->paperHeight, d->plotOrigin.x, d->plotOrigin.y, d->windowMin.x, d->windowMin.y, d->windowMax.x,
              d->windowMax.y, d->customScaleNumerator, d->customScaleDenominator, d->flags, d->paperUnits,
              d->plotRotation, d->plotType, d->standardScaleType, d->standardScaleFactor, d->paperImageOrigin.x,
              d->paperImageOrigin.y);
  return (text + page).toUtf8();
}

}

// Each form keeps every field of the layout and its page, and the viewport lists where
// the form carries them.
TEST_F(QvDbLayoutTest, FilingKeepsEveryField)
{
  addViewports(3);
  layoutId = addFreeLayout();
  const QvSmartPtr<QvDbSymbolTableRecord> ucs =
      addRecord<QvDbUCSTableRecord>(database->databaseImpl()->ucsTableId, u"Plan");
  const QvDbObjectId ucsId = ucs->objectImpl()->objectId();
  const QvDbObjectId viewId =
      addRecord<QvDbViewTableRecord>(database->databaseImpl()->viewTableId, u"Front")->objectImpl()->objectId();
  {
    QvSmartPtr<QvDbLayout> layout = openLayout(kForWrite);
    dressLayout(layout.get(), ucsId, viewId);
    layout->setActiveViewport(viewports[2]);
  }
  const std::vector<QvDbObjectId> byActivity = {viewports[2], viewports[0], viewports[1]};
  const FilingForm forms[] = {
      {"DwgR2000", &throughDwgFile, kDwgR2000}, {"DwgR2004", &throughDwgFile, kDwgR2004},
      {"DwgR2007", &throughDwgFile, kDwgR2007}, {"Copy", &throughCopyFiler, kDwgR2007},
      {"DxfText", &throughDxfText, kDwgR2007},  {"DxfBinary", &throughDxfBinary, kDwgR2007},
  };
  // The plotted view goes by name in DXF and DWG up to 2000, by its record from 2004 on,
  // and comes back the same view either way.
  const std::string expected = describeLayout(openLayout().get());
  EXPECT_NE(expected.find("|Front|"), std::string::npos);
  for (const FilingForm& form : forms) {
    SCOPED_TRACE(form.name);
    const QvSmartPtr<QvDbLayout> copy = passThrough<QvDbLayout>(layoutId, form);
    EXPECT_EQ(describeLayout(copy.get()), expected);
    EXPECT_EQ(idsOf(copy->viewportIds()), viewports);
    EXPECT_EQ(idsOf(copy->activityIds()), byActivity);
  }
}

// A layout read from a 2000 file lists no viewports; its first read fills both lists from
// the block, the filed last active viewport in front.
TEST_F(QvDbLayoutTest, ListsOfAnOldFileAreRebuiltFromTheBlock)
{
  addViewports(3);
  layoutId = addFreeLayout();
  openLayout(kForWrite)->setActiveViewport(viewports[1]);
  const QvSmartPtr<QvDbLayout> copy = passThrough<QvDbLayout>(layoutId, {"DwgR2000", &throughDwgFile, kDwgR2000});
  EXPECT_EQ(copy->layoutImpl()->viewportList.length(), 0u);
  EXPECT_EQ(idsOf(copy->layoutImpl()->activityList), std::vector<QvDbObjectId>{viewports[1]});
  EXPECT_EQ(copy->firstViewportId(), viewports[0]);
  EXPECT_EQ(idsOf(copy->viewportIds()), viewports);
  EXPECT_EQ(idsOf(copy->activityIds()), (std::vector<QvDbObjectId>{viewports[1], viewports[0], viewports[2]}));
}

// Counts of viewports read from a file are bounded by the data that remains: a cut
// stream fails with an error instead of sizing the list.
TEST_F(QvDbLayoutTest, CutViewportListFailsCleanly)
{
  addViewports(3);
  layoutId = addFreeLayout();
  QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  controller->setFileVersion(kDwgR2004, 0);
  controller->setDatabase(database.get());
  QvSmartPtr<QvDwgFileStream> writer = QvRxObjectImpl<QvDwgFileStream>::createObject();
  writer->setController(controller.get());
  openLayout()->writeDwgData(writer.get());
  const std::vector<std::uint8_t> bytes = writer->bits().buffer();
  for (const std::uint64_t cut : {0, 12}) {
    SCOPED_TRACE(cut);
    QvSmartPtr<QvDwgFileStream> reader = QvRxObjectImpl<QvDwgFileStream>::createObject();
    reader->openOnBuffer(bytes.data(), std::uint32_t(bytes.size()), controller.get());
    reader->bits().setBitLength(writer->bits().bitLength() - cut);
    QvSmartPtr<QvDbLayout> copy = QvDbLayout::makeObject();
    database->addObject(copy.get());
    if (cut == 0) {
      copy->readDwgData(reader.get());
      EXPECT_EQ(copy->layoutImpl()->viewportList.length(), 3u);
    }
    else {
      EXPECT_THROW(copy->readDwgData(reader.get()), QvError);
    }
  }
}

TEST_F(QvDbLayoutTest, ListMaintenance)
{
  addViewports(2);
  QvSmartPtr<QvDbLayout> layout = openLayout(kForWrite);
  EXPECT_EQ(idsOf(layout->viewportIds()), viewports);
  // A new viewport joins the lists second by activity when it is first closed; telling
  // the layout again changes nothing.
  addViewports(1);
  QvDbLayout::noteViewportAdded(QvSmartPtr<QvDbEntity>(viewports[2].openObjectOrThrow(kForRead)).get());
  EXPECT_EQ(idsOf(layout->viewportIds()), viewports);
  EXPECT_EQ(idsOf(layout->activityIds()), (std::vector<QvDbObjectId>{viewports[0], viewports[2], viewports[1]}));
  // List and stack numbers; with MAXACTVP 2 only one viewport after the active one counts.
  auto numbers = [&](const QvDbObjectId& id) {
    const QvSmartPtr<QvDbEntity> viewport(id.openObjectOrThrow(kForRead));
    return std::to_string(QvDbLayout::viewportListNumber(viewport.get())) + "," +
           std::to_string(QvDbLayout::viewportStackNumber(viewport.get()));
  };
  database->updateMAXACTVP(2);
  EXPECT_EQ(numbers(viewports[0]), "1,1");
  EXPECT_EQ(numbers(viewports[2]), "3,2");
  EXPECT_EQ(numbers(viewports[1]), "2,-1");
  // The iterators walk by creation and by activity and pass over erased viewports.
  QvSmartPtr<QvDbEntity>(viewports[1].openObjectOrThrow(kForWrite))->setErased(true);
  std::vector<QvDbObjectId> walked;
  for (QvSmartPtr<LayoutVpIter> it = layout->listViewportsByActivity(); !it->done(); it->step())
    walked.push_back(it->objectId());
  EXPECT_EQ(walked, (std::vector<QvDbObjectId>{viewports[0], viewports[2]}));
  QvSmartPtr<LayoutVpIter> it = layout->listViewports();
  EXPECT_TRUE(it->seek(viewports[2]));
  it->step();
  EXPECT_TRUE(it->done());
  EXPECT_THROW(it->objectId(), QvError);
  // An id outside the list is refused; a new block puts the lists out of step.
  EXPECT_THROW(layout->setActiveViewport(layoutId), QvError);
  layout->setOwnedBlockId(blockId);
  EXPECT_NE(layout->layoutImpl()->viewportList.length(), layout->layoutImpl()->activityList.length());
  EXPECT_EQ(layout->firstViewportId(), viewports[0]);
}

TEST_F(QvDbLayoutTest, NamesAndTabs)
{
  QvSmartPtr<QvDbLayout> layout = openLayout(kForWrite);
  // 70000 keeps its low 16 bits, sign-extended.
  layout->setTabPosition(std::int16_t(70000));
  EXPECT_EQ(layout->tabPosition(), 4464);
  layout->setTabPosition(-1);
  EXPECT_EQ(layout->tabPosition(), -1);
  for (const char16_t* refused : {u"a<b", u"a>b", u"a/b", u"a\\b", u"a\"b", u"a:b", u"a?b", u"a*b", u"a|b", u"a,b",
                                  u"a=b", u"a`b"}) {
    EXPECT_FALSE(isValidLayoutName(refused));
    try {
      layout->setLayoutName(refused);
      ADD_FAILURE() << QvString(refused).toUtf8();
    }
    catch (const QvError& error) {
      EXPECT_EQ(error.resultCode(), 112);
    }
  }
  EXPECT_TRUE(isValidLayoutName(u""));
  layout->setLayoutName(u"Renamed");
  const QvSmartPtr<QvDbDictionary> layouts(database->layoutDictionaryId(false).openObjectOrThrow(kForRead));
  EXPECT_EQ(layouts->findEntryId(u"Renamed"), layoutId);
  // A second layout of a taken name is numbered by the entries.
  QvSmartPtr<QvDbLayout> second = QvDbLayout::makeObject();
  second->setLayoutName(u"renamed");
  second->addToLayoutDictionary(database.get(), blockId);
  EXPECT_EQ(second->getLayoutName().toUtf8(), "Layout 1");
  EXPECT_EQ(second->tabPosition(), 1);
  try {
    second->setLayoutName(u"Renamed");
    ADD_FAILURE();
  }
  catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), 113);
  }
}

// DXF output of a layout without UCS records or known last active viewport.
TEST_F(QvDbLayoutTest, DxfLeavesOutUnsetReferences)
{
  const FileRecord record = dxfRecordOf(openLayout().get());
  EXPECT_EQ(record.type, "LAYOUT");
  // The block, after the owner.
  EXPECT_EQ(record.all(330).back()->value, openLayout()->ownedBlockId().handleOf().toText().toUtf8());
  for (const int code : {331, 345, 346})
    EXPECT_FALSE(record.find(code)) << code;
  // The page's section first, then the layout's.
  const std::vector<const Group*> markers = record.all(100);
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0]->value, "AcDbPlotSettings");
  EXPECT_EQ(markers[1]->value, "AcDbLayout");
  // The page's scale type, its shaded plot, then its scale factor and image origin.
  std::vector<int> order;
  for (const Group& group : record.groups) {
    if (group.code == 100 && group.value == "AcDbLayout")
      break;
    if (group.code == 75 || (group.code >= 76 && group.code <= 78) || (group.code >= 147 && group.code <= 149))
      order.push_back(group.code);
  }
  EXPECT_EQ(order, (std::vector<int>{75, 76, 77, 78, 147, 148, 149}));
}

TEST_F(QvDbLayoutTest, AuditFindsAStrayOverallViewport)
{
  addViewports(2);
  const QvDbObjectId stray = viewports[0];
  openLayout()->ensureListsInStep();
  // The overall viewport leaves the block.
  QvSmartPtr<QvDbEntity>(stray.openObjectOrThrow(kForWrite))->setErased(true);
  struct Audit : QvDbAuditInfo
  {
    void printError(const QvDbObject*, const QvString& value, const QvString& validation,
                    const QvString& fix) override
    {
      lines.push_back(value.toUtf8() + " / " + validation.toUtf8() + " / " + fix.toUtf8());
    }
    std::vector<std::string> lines;
  };
  const std::string finding = "Overall viewport Id " + auditIdText(stray).toUtf8() + " / Invalid / Updated";
  for (bool repair : {false, true}) {
    SCOPED_TRACE(repair);
    Audit info;
    info.setRepairsErrors(repair);
    openLayout(kForWrite)->layoutImpl()->audit(&info);
    EXPECT_EQ(info.lines, std::vector<std::string>{finding});
    EXPECT_EQ(info.errorsFound(), 1);
    EXPECT_EQ(info.errorsFixed(), repair ? 1 : 0);
  }
  EXPECT_EQ(openLayout()->layoutImpl()->viewportList.length(), 0u);
}

// A layout cloned into the layout dictionary takes the first free "Layout %d" name from
// the entry count on and the last tab position; the source keeps its name and entry.
TEST_F(QvDbLayoutTest, ClonesIntoTheDictionaryTakeAFreeNameAndTheLastTab)
{
  const QvSmartPtr<QvDbDictionary> layouts(database->layoutDictionaryId(false).openObjectOrThrow(kForRead));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const std::uint32_t entries = layouts->entryCount();
    QvStaticRxObject<QvDbIdMappingImpl> mapping(database.get(), database.get(), kCloneObjects);
    QvDbDatabase::mapDatabaseRoots(mapping);
    const QvSmartPtr<QvDbObject> clone = openLayout(kForRead)->deepCloneInto(mapping);
    ASSERT_TRUE(clone);
    const QvDbObjectId cloneId = clone->objectImpl()->objectId();
    mapping.translateOwners();
    const QvSmartPtr<QvDbLayout> copy(cloneId.openObjectOrThrow(kForRead));
    const QvString name = copy->getLayoutName();
    EXPECT_EQ(name.toUtf8(), "Layout " + std::to_string(entries));
    EXPECT_EQ(copy->tabPosition(), std::int32_t(entries));
    EXPECT_EQ(layouts->entryCount(), entries + 1);
    EXPECT_EQ(layouts->findEntryId(name), cloneId);
    EXPECT_EQ(layouts->findEntryId(u"Sheet"), layoutId);
  }
}
