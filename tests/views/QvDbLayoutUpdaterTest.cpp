#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/filers/QvDbUndoFiler.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "fileio/dwg/DwgLoadingTestSupport.h"
#include "views/QvDbLayout.h"
#include "views/QvDbLayoutUpdater.h"

#include <gtest/gtest.h>

using QvDbLayoutUpdaterTest = DwgLoadingTest;

namespace {

QvSmartPtr<QvDbLayout> openedLayout(const QvDbObjectId& blockId)
{
  const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForRead));
  return QvSmartPtr<QvDbLayout>(block->linkedLayoutId().openObjectOrThrow(kForRead));
}

}

// Header values of the current layouts flow into the layout that lives in them.
TEST_F(QvDbLayoutUpdaterTest, HeaderChangesReachTheLayouts)
{
  const QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(true, 0);
  drawing->updatePLIMMAX(QvGePoint2d(30, 20));
  drawing->updatePLIMMIN(QvGePoint2d(-1, -2));
  drawing->updatePINSBASE(QvGePoint3d(1, 2, 3));
  drawing->updatePLIMCHECK(true);
  drawing->updatePSLTSCALE(false);
  drawing->updateLIMMAX(QvGePoint2d(500, 400));
  drawing->updateINSBASE(QvGePoint3d(7, 8, 9));
  drawing->updateLIMCHECK(true);
  const QvSmartPtr<QvDbLayout> paper = openedLayout(drawing->paperSpaceRecordId());
  EXPECT_TRUE(paper->limitsMax().coincides(QvGePoint2d(30, 20)));
  EXPECT_TRUE(paper->limitsMin().coincides(QvGePoint2d(-1, -2)));
  EXPECT_TRUE(paper->insertionBase().coincides(QvGePoint3d(1, 2, 3)));
  EXPECT_EQ(paper->layoutFlags(), kLayoutLimitsChecking);
  const QvSmartPtr<QvDbLayout> model = openedLayout(drawing->modelSpaceRecordId());
  EXPECT_TRUE(model->limitsMax().coincides(QvGePoint2d(500, 400)));
  EXPECT_TRUE(model->insertionBase().coincides(QvGePoint3d(7, 8, 9)));
  EXPECT_TRUE(model->limitsChecking());
  // The layout's own setter goes through the header.
  QvSmartPtr<QvDbLayout>(paper->objectImpl()->objectId().openObjectOrThrow(kForWrite))->setLimitsMax(QvGePoint2d(44, 33));
  EXPECT_TRUE(drawing->currentPLIMMAX().coincides(QvGePoint2d(44, 33)));
}

// A paper layout without paper that becomes current gets the default page of the
// drawing's measurement.
TEST_F(QvDbLayoutUpdaterTest, NewPaperLayoutGetsTheDefaultPage)
{
  struct Case
  {
    int measurement;
    const char* media;
    QvGePoint2d limitsMin, limitsMax;
  };
  for (const Case& c : {Case{1, "ISO_A4_(210.00_x_297.00_MM)", {-20, -7.5}, {277, 202.5}},
                        Case{0, "Letter_(8.50_x_11.00_Inches)", {-0.25, -0.25}, {10.75, 8.25}}}) {
    SCOPED_TRACE(c.media);
    const QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(true, c.measurement);
    drawing->updateMEASUREMENT(c.measurement);
    drawing->updateTILEMODE(false);
    const QvSmartPtr<QvDbLayout> paper = openedLayout(drawing->paperSpaceRecordId());
    EXPECT_EQ(paper->getMediaName().toUtf8(), c.media);
    EXPECT_EQ(paper->getPlotRotation(), 1);
    EXPECT_EQ(paper->getPlotType(), 5);
    EXPECT_EQ(paper->plotSettingsImpl()->plotConfigurationName.toUtf8(), "none_device");
    EXPECT_TRUE(drawing->currentPLIMMIN().coincides(c.limitsMin));
    EXPECT_TRUE(drawing->currentPLIMMAX().coincides(c.limitsMax));
    EXPECT_TRUE(paper->limitsMax().coincides(c.limitsMax));
  }
}

// Making the model layout current adds a missing "*Active" viewport record.
TEST_F(QvDbLayoutUpdaterTest, ModelLayoutGetsAnActiveViewportRecord)
{
  const QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(true, 0);
  drawing->updateTILEMODE(false);
  {
    const QvSmartPtr<QvDbSymbolTable> viewports(drawing->viewportTableId().openObjectOrThrow(kForWrite));
    const QvSmartPtr<QvDbObject> active(viewports->getAt(u"*Active").openObjectOrThrow(kForWrite));
    active->setErased(true);
  }
  drawing->updateTILEMODE(true);
  const QvSmartPtr<QvDbSymbolTable> viewports(drawing->viewportTableId().openObjectOrThrow(kForRead));
  EXPECT_FALSE(viewports->getAt(u"*Active").isNullId());
}

// Undoing a change of TILEMODE puts the old layout back through the undo records alone:
// the activation does not run again (here it would make the "*Active" record, erased
// while nothing was recorded, anew).
TEST_F(QvDbLayoutUpdaterTest, UndoingTilemodeDoesNotActivateTheLayoutAgain)
{
  const QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(true, 0);
  ASSERT_TRUE(drawing->currentTILEMODE());
  QvDbUndoFiler* undo = drawing->databaseImpl()->undoFilerToRecord();
  undo->startUndoMark(1);
  drawing->updateTILEMODE(false);
  drawing->adjustOpenNesting(true);
  {
    const QvSmartPtr<QvDbSymbolTable> viewports(drawing->viewportTableId().openObjectOrThrow(kForRead));
    viewports->getAt(u"*Active").openObjectOrThrow(kForWrite)->setErased(true);
  }
  drawing->adjustOpenNesting(false);
  undo->undoToMark(1);
  EXPECT_TRUE(drawing->currentTILEMODE());
  const QvSmartPtr<QvDbSymbolTable> viewports(drawing->viewportTableId().openObjectOrThrow(kForRead));
  EXPECT_TRUE(viewports->getAt(u"*Active").isNullId());
}
