#include "database/core/QvDbXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbVXTable.h"
#include "entities/QvDbViewport.h"
#include "fileio/dwg/DwgLoadingTestSupport.h"
#include "TempFolder.h"
#include "views/QvDbLayout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <string>
#include <vector>

// Layouts after a drawing is read: the layouts every drawing gets, the links to their
// blocks, the viewport lists of old files and the data old formats carry.

using QvDbLayoutRepairTest = DwgLoadingTest;

namespace {

QvSmartPtr<QvDbLayout> layoutOf(const QvDbObjectId& blockId, int mode = kForRead)
{
  const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForRead));
  return QvSmartPtr<QvDbLayout>(block->linkedLayoutId().openObjectOrThrow(mode));
}

QvDbObjectId addViewport(const QvDbObjectId& blockId)
{
  QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForWrite));
  return block->appendEntity(QvDbViewport::makeObject().get());
}

QvDbObjectId addVxRecord(QvDbDatabase* drawing, const QvDbObjectId& viewportId, const char16_t* name)
{
  QvSmartPtr<QvDbVXTableRecord> record = QvDbVXTableRecord::makeObject();
  record->setName(name);
  record->setViewportId(viewportId);
  QvSmartPtr<QvDbSymbolTable> table(drawing->databaseImpl()->vxTableId.openObjectOrThrow(kForWrite));
  return table->add(record.get());
}

void linkVx(const QvDbObjectId& from, const QvDbObjectId& to)
{
  QvSmartPtr<QvDbVXTableRecord>(from.openObjectOrThrow(kForWrite))->setPreviousVxId(to);
}

std::vector<QvDbObjectId> ids(const QvArray<QvDbObjectId>& list)
{
  return std::vector<QvDbObjectId>(list.begin(), list.end());
}

}

// R12 DXF drawings get "Model" and "Layout1", linked both ways with their blocks; making
// "Layout1" current gives it its overall viewport.
TEST_F(QvDbLayoutRepairTest, R12DrawingsGetModelAndPaperLayouts)
{
  for (const char* sample : {"example_r12.dxf", "r12/Constraints.dxf", "r12/Leader.dxf"}) {
    SCOPED_TRACE(sample);
    const QvSmartPtr<QvDbDatabase> drawing = readSample(sample);
    ASSERT_TRUE(drawing);
    const QvSmartPtr<QvDbDictionary> layouts(drawing->layoutDictionaryId(false).openObjectOrThrow(kForRead));
    EXPECT_EQ(layouts->entryCount(), 2u);
    const struct
    {
      const char16_t* name;
      QvDbObjectId block;
      int tab;
    } expected[] = {{u"Model", drawing->modelSpaceRecordId(), 0}, {u"Layout1", drawing->paperSpaceRecordId(), 1}};
    for (const auto& e : expected) {
      const QvDbObjectId layoutId = layouts->getAt(e.name);
      ASSERT_FALSE(layoutId.isNullId());
      const QvSmartPtr<QvDbLayout> layout(layoutId.openObjectOrThrow(kForRead));
      EXPECT_EQ(layout->ownedBlockId(), e.block);
      EXPECT_EQ(layout->tabPosition(), e.tab);
      const QvSmartPtr<QvDbBlockTableRecord> block(e.block.openObjectOrThrow(kForRead));
      EXPECT_EQ(block->linkedLayoutId(), layoutId);
    }
    // The file holds no page: made current, the layout gets the default paper by
    // MEASUREMENT and keeps the paper limits the file gave.
    const QvGePoint2d limitsMin = drawing->currentPLIMMIN();
    const QvGePoint2d limitsMax = drawing->currentPLIMMAX();
    drawing->setCurrentLayoutById(layouts->getAt(u"Layout1"));
    EXPECT_TRUE(drawing->currentPLIMMIN().coincides(limitsMin));
    EXPECT_TRUE(drawing->currentPLIMMAX().coincides(limitsMax));
    const QvSmartPtr<QvDbLayout> paper = layoutOf(drawing->paperSpaceRecordId());
    double width = 0;
    double height = 0;
    paper->getPaperSize(width, height);
    const bool metric = drawing->currentMEASUREMENT() == 1;
    EXPECT_DOUBLE_EQ(width, metric ? 210 : 215.9);
    EXPECT_DOUBLE_EQ(height, metric ? 297 : 279.4);
    ASSERT_FALSE(paper->firstViewportId().isNullId());
    const QvSmartPtr<QvDbViewport> overall(paper->firstViewportId().openObjectOrThrow(kForRead));
    EXPECT_EQ(overall->objectImpl()->ownerId(), drawing->paperSpaceRecordId());
    EXPECT_TRUE(overall->isOverallViewport());
  }
}

// An old drawing saved in paper space opens on a paper layout that has its page and its
// overall viewport, with the paper limits of the file.
TEST_F(QvDbLayoutRepairTest, OldDrawingSavedInPaperSpaceOpensOnASetUpLayout)
{
  std::ifstream in(std::string(samplePath("example_r12.dxf").toUtf8()), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string tileModeOn = "$TILEMODE\n 70\n     1";
  const std::size_t at = text.find(tileModeOn);
  ASSERT_NE(at, std::string::npos);
  text[at + tileModeOn.size() - 1] = '0';
  const TempFolder folder;
  const QvSmartPtr<QvDbDatabase> drawing = m_host.readFile(
      QvString::fromUtf8(folder.write("paper.dxf", text)), kShareDenyWrite, false, QvString());
  ASSERT_FALSE(drawing->currentTILEMODE());
  const QvSmartPtr<QvDbLayout> paper = layoutOf(drawing->paperSpaceRecordId());
  ASSERT_FALSE(paper->firstViewportId().isNullId());
  double width = 0;
  double height = 0;
  paper->getPaperSize(width, height);
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  const QvSmartPtr<QvDbDatabase> original = readSample("example_r12.dxf");
  EXPECT_TRUE(drawing->currentPLIMMIN().coincides(original->currentPLIMMIN()));
  EXPECT_TRUE(drawing->currentPLIMMAX().coincides(original->currentPLIMMAX()));
}

// A new paper layout made current gets the overall viewport, on layer "0", centred on
// the paper limits and 1.058 times their size.
TEST_F(QvDbLayoutRepairTest, NewPaperLayoutGetsItsOverallViewport)
{
  const QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(true, 1);
  drawing->updateMEASUREMENT(1);
  drawing->updateTILEMODE(false);
  const QvSmartPtr<QvDbLayout> paper = layoutOf(drawing->paperSpaceRecordId());
  ASSERT_EQ(paper->viewportIds().length(), 1u);
  const QvSmartPtr<QvDbViewport> overall(paper->firstViewportId().openObjectOrThrow(kForRead));
  EXPECT_TRUE(overall->paperCenter().coincides(QvGePoint3d(128.5, 97.5, 0)));
  EXPECT_TRUE(overall->modelViewCenter().coincides(QvGePoint2d(128.5, 97.5)));
  EXPECT_DOUBLE_EQ(overall->paperWidth(), 297 * 1.058);
  EXPECT_DOUBLE_EQ(overall->paperHeight(), 210 * 1.058);
  EXPECT_DOUBLE_EQ(overall->modelViewHeight(), 210 * 1.058);
  EXPECT_EQ(overall->getLayerId(), symbolTableRecordId(drawing->databaseImpl()->layerTableId, u"0"));
  // Made current again, it keeps the one it has.
  drawing->updateTILEMODE(true);
  drawing->updateTILEMODE(false);
  EXPECT_EQ(layoutOf(drawing->paperSpaceRecordId())->viewportIds().length(), 1u);
}

// The VX chain runs from the current record through each record's link; records off the
// chain follow in table order; a cyclic chain leaves the lists reset.
TEST_F(QvDbLayoutRepairTest, ListsFromTheVxTable)
{
  const QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(true, 0);
  const QvDbObjectId paperSpace = drawing->paperSpaceRecordId();
  const QvDbObjectId a = addViewport(paperSpace);
  const QvDbObjectId b = addViewport(paperSpace);
  const QvDbObjectId c = addViewport(paperSpace);
  const QvDbObjectId vxA = addVxRecord(drawing.get(), a, u"A");
  const QvDbObjectId vxB = addVxRecord(drawing.get(), b, u"B");
  const QvDbObjectId vxC = addVxRecord(drawing.get(), c, u"C");
  // A record whose viewport is gone is left out.
  addVxRecord(drawing.get(), QvDbObjectId(), u"D");
  linkVx(vxC, vxA);
  drawing->databaseImpl()->vxHeaderId = vxC;
  const QvSmartPtr<QvDbLayout> paper = layoutOf(paperSpace);
  paper->rebuildListsFromVXTable(drawing.get());
  EXPECT_EQ(ids(paper->viewportIds()), (std::vector<QvDbObjectId>{a, b, c}));
  EXPECT_EQ(ids(paper->activityIds()), (std::vector<QvDbObjectId>{c, a, b}));

  // Without a current record the activity is the list.
  drawing->databaseImpl()->vxHeaderId = QvDbObjectId();
  paper->rebuildListsFromVXTable(drawing.get());
  EXPECT_EQ(ids(paper->activityIds()), (std::vector<QvDbObjectId>{a, b, c}));

  drawing->databaseImpl()->vxHeaderId = vxC;
  linkVx(vxA, vxB);
  linkVx(vxB, vxC);
  paper->rebuildListsFromVXTable(drawing.get());
  EXPECT_TRUE(paper->layoutImpl()->viewportList.isEmpty());
  ASSERT_EQ(paper->layoutImpl()->activityList.length(), 1u);
  EXPECT_TRUE(paper->layoutImpl()->activityList.first().isNullId());
}

// The repair drops dictionary entries that are no layouts, erases layouts without a
// block, relinks the blocks and makes the missing layouts.
TEST_F(QvDbLayoutRepairTest, RepairAfterLoad)
{
  const QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(true, 0);
  const QvDbObjectId paperSpace = drawing->paperSpaceRecordId();
  const QvDbObjectId modelSpace = drawing->modelSpaceRecordId();
  QvDbObjectId stray;
  QvDbObjectId orphan;
  {
    QvSmartPtr<QvDbDictionary> layouts(drawing->layoutDictionaryId(false).openObjectOrThrow(kForWrite));
    stray = layouts->setAt(u"Layout9", QvDbXrecord::makeObject().get());
    QvSmartPtr<QvDbLayout> lost = QvDbLayout::makeObject();
    orphan = layouts->setAt(u"Lost", lost.get());
    // The model layout goes; the paper block forgets its layout.
    QvSmartPtr<QvDbObject>(layouts->getAt(u"Model").openObjectOrThrow(kForWrite))->setErased(true);
    layouts->dropEntryByName(u"Model");
  }
  const QvDbObjectId paperLayout = QvSmartPtr<QvDbBlockTableRecord>(paperSpace.openObjectOrThrow(kForRead))->linkedLayoutId();
  QvSmartPtr<QvDbBlockTableRecord>(paperSpace.openObjectOrThrow(kForWrite))->setLinkedLayoutId(QvDbObjectId());
  ensureLayoutsAfterLoad(drawing.get());
  const QvSmartPtr<QvDbDictionary> layouts(drawing->layoutDictionaryId(false).openObjectOrThrow(kForRead));
  EXPECT_FALSE(layouts->hasEntryId(stray));
  EXPECT_TRUE(orphan.wasErased());
  EXPECT_EQ(QvSmartPtr<QvDbBlockTableRecord>(paperSpace.openObjectOrThrow(kForRead))->linkedLayoutId(), paperLayout);
  const QvSmartPtr<QvDbLayout> model = layoutOf(modelSpace);
  EXPECT_EQ(model->getLayoutName().toUtf8(), "Model");
  EXPECT_EQ(layouts->getAt(u"Model"), model->objectImpl()->objectId());
}

// Writing for R14 leaves a self-reference in the layout's block; reading takes it away
// with the extension dictionary it needed.
TEST_F(QvDbLayoutRepairTest, SelfReferenceRoundTrip)
{
  const QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(true, 0);
  const QvDbObjectId modelSpace = drawing->modelSpaceRecordId();
  const QvSmartPtr<QvDbLayout> model = layoutOf(modelSpace, kForWrite);
  model->objectImpl()->writeRoundTripData(model.get(), 0, kDwgR2000);
  EXPECT_TRUE(QvSmartPtr<QvDbBlockTableRecord>(modelSpace.openObjectOrThrow(kForRead))->extensionDictionaryId().isNullId());
  model->objectImpl()->writeRoundTripData(model.get(), 0, kDwgR14);
  QvDbObjectId extensionId = QvSmartPtr<QvDbBlockTableRecord>(modelSpace.openObjectOrThrow(kForRead))->extensionDictionaryId();
  ASSERT_FALSE(extensionId.isNullId());
  {
    const QvSmartPtr<QvDbDictionary> extension(extensionId.openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbXrecord> xrecord(extension->getAt(u"ACAD_LAYOUTSELFREF").openObjectOrThrow(kForRead));
    const QvSmartPtr<QvResBuf> data = xrecord->dataChain();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->restype(), 340);
    EXPECT_EQ(data->getObjectId(drawing.get()), modelSpace);
    EXPECT_FALSE(data->nextInChain());
  }
  model->objectImpl()->readRoundTripData(model.get(), 0, kDwgR14);
  EXPECT_TRUE(QvSmartPtr<QvDbBlockTableRecord>(modelSpace.openObjectOrThrow(kForRead))->extensionDictionaryId().isNullId());
  EXPECT_TRUE(extensionId.wasErased());

  // A layout whose block is gone is erased.
  QvSmartPtr<QvDbLayout> lost = QvDbLayout::makeObject();
  const QvDbObjectId lostId =
      QvSmartPtr<QvDbDictionary>(drawing->layoutDictionaryId(false).openObjectOrThrow(kForWrite))->setAt(u"Lost", lost.get());
  lost->objectImpl()->readRoundTripData(lost.get(), 0, kDwgR14);
  EXPECT_TRUE(lostId.wasErased());
}

TEST_F(QvDbLayoutRepairTest, PaperSpaceBlockName)
{
  EXPECT_EQ(paperSpaceBlockName(kDwgR12).toUtf8(), "$PAPER_SPACE");
  EXPECT_EQ(paperSpaceBlockName(kDwgAC1012).toUtf8(), "*Paper_Space");
}

// After a DXF read the repair rebuilds the lists from the block again, keeping the last
// active viewport that group 331 named in front.
TEST_F(QvDbLayoutRepairTest, DxfRepairKeepsTheLastActiveViewport)
{
  const QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(true, 0);
  const QvDbObjectId paperSpace = drawing->paperSpaceRecordId();
  std::vector<QvDbObjectId> viewports;
  for (std::int16_t number : {3, 1, 2}) {
    QvSmartPtr<QvDbViewport> viewport = QvDbViewport::makeObject();
    viewport->viewportImpl()->storedListNumber = number;
    viewport->viewportImpl()->storedStatusNumber = number;
    QvSmartPtr<QvDbBlockTableRecord> block(paperSpace.openObjectOrThrow(kForWrite));
    viewports.push_back(block->appendEntity(viewport.get()));
  }
  {
    // As the layout's own DXF reading leaves it: 331 named the last viewport.
    const QvSmartPtr<QvDbLayout> paper = layoutOf(paperSpace, kForWrite);
    paper->resetViewportLists();
    paper->layoutImpl()->activityList.setAt(0, viewports[0]);
    paper->rebuildListsFromBlock();
  }
  drawing->databaseImpl()->sourceKind = 1;
  ensureLayoutsAfterLoad(drawing.get());
  const QvSmartPtr<QvDbLayout> paper = layoutOf(paperSpace);
  EXPECT_EQ(ids(paper->viewportIds()), (std::vector<QvDbObjectId>{viewports[1], viewports[2], viewports[0]}));
  EXPECT_EQ(ids(paper->activityIds()), (std::vector<QvDbObjectId>{viewports[0], viewports[1], viewports[2]}));
}

// R14 and R13 drawings after the repair hold the layouts their 2000 re-save holds: the
// same names, tabs, blocks, pages and viewport lists.
TEST_F(QvDbLayoutRepairTest, OldDrawingsMatchTheir2000Resave)
{
  const struct
  {
    const char* old;
    const char* resave;
  } pairs[] = {{"example_r14.dwg", "example_2000.dwg"},
               {"example_r13.dwg", "example_2000.dwg"},
               {"r14/Constraints.dwg", "2000/Constraints.dwg"},
               {"r14/Leader.dwg", "2000/Leader.dwg"}};
  const auto handles = [](const QvArray<QvDbObjectId>& list) {
    std::vector<std::string> texts;
    for (const QvDbObjectId& id : list)
      texts.push_back(id.isNullId() ? std::string() : id.handleOf().toText().toUtf8());
    return texts;
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.old);
    const QvSmartPtr<QvDbDatabase> old = readSample(pair.old);
    const QvSmartPtr<QvDbDatabase> resave = readSample(pair.resave);
    ASSERT_TRUE(old && resave);
    const QvSmartPtr<QvDbDictionary> oldLayouts(old->layoutDictionaryId(false).openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbDictionary> newLayouts(resave->layoutDictionaryId(false).openObjectOrThrow(kForRead));
    EXPECT_EQ(oldLayouts->entryCount(), newLayouts->entryCount());
    for (const QvDbDictItem& entry : newLayouts->entries()) {
      SCOPED_TRACE(entry.name.toUtf8());
      const QvSmartPtr<QvDbLayout> expected(entry.id.openObjectOrThrow(kForRead));
      const QvDbObjectId oldId = oldLayouts->getAt(entry.name);
      ASSERT_FALSE(oldId.isNullId());
      const QvSmartPtr<QvDbLayout> layout(oldId.openObjectOrThrow(kForRead));
      EXPECT_EQ(layout->tabPosition(), expected->tabPosition());
      EXPECT_EQ(layout->ownedBlockId().handleOf(), expected->ownedBlockId().handleOf());
      EXPECT_EQ(QvSmartPtr<QvDbBlockTableRecord>(layout->ownedBlockId().openObjectOrThrow(kForRead))->linkedLayoutId(),
                oldId);
      // The self-reference an old file carries in the block is gone.
      const QvDbObjectId extensionId =
          QvSmartPtr<QvDbBlockTableRecord>(layout->ownedBlockId().openObjectOrThrow(kForRead))->extensionDictionaryId();
      if (!extensionId.isNullId())
        EXPECT_FALSE(QvSmartPtr<QvDbDictionary>(extensionId.openObjectOrThrow(kForRead))->has(u"ACAD_LAYOUTSELFREF"));
      EXPECT_EQ(layout->getMediaName(), expected->getMediaName());
      EXPECT_EQ(layout->getPlotRotation(), expected->getPlotRotation());
      EXPECT_TRUE(layout->limitsMin().coincides(expected->limitsMin()));
      EXPECT_TRUE(layout->limitsMax().coincides(expected->limitsMax()));
      EXPECT_EQ(handles(layout->viewportIds()), handles(expected->viewportIds()));
      // The model layout's last active "viewport" is the "*Active" VPORT record, which
      // the R13 file leaves out.
      if (layout->ownedBlockId() != old->modelSpaceRecordId())
        EXPECT_EQ(handles(layout->activityIds()), handles(expected->activityIds()));
    }
  }
}
