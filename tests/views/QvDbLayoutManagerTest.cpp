#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "fileio/dwg/DwgLoadingTestSupport.h"
#include "views/QvDbLayout.h"
#include "views/QvDbLayoutManager.h"

#include <gtest/gtest.h>

#include <functional>

using QvDbLayoutManagerTest = DwgLoadingTest;

namespace {

int codeOf(const std::function<void()>& operation)
{
  try {
    operation();
  }
  catch (const QvError& error) {
    return error.resultCode();
  }
  return 0;
}

QvSmartPtr<QvDbLayout> openLayout(const QvDbObjectId& id)
{
  return QvSmartPtr<QvDbLayout>(id.openObjectOrThrow(kForRead));
}

QvSmartPtr<QvDbBlockTableRecord> openBlock(const QvDbObjectId& id)
{
  return QvSmartPtr<QvDbBlockTableRecord>(id.openObjectOrThrow(kForRead));
}

// The current layout agrees with TILEMODE and the paper-space block, and the header
// holds the values of the layout that lives in it.
void expectHeaderFollowsLayouts(QvDbDatabase* drawing)
{
  const QvDbObjectId paperBlock = drawing->paperSpaceRecordId();
  EXPECT_EQ(openBlock(paperBlock)->getName(), QvString(u"*Paper_Space"));
  const QvSmartPtr<QvDbLayout> paper = openLayout(openBlock(paperBlock)->linkedLayoutId());
  EXPECT_EQ(paper->ownedBlockId(), paperBlock);
  EXPECT_EQ(drawing->findActiveLayoutName(false), paper->getLayoutName());
  EXPECT_EQ(drawing->currentLayoutId(), drawing->findLayoutNamed(drawing->findActiveLayoutName(true)));
  if (drawing->currentTILEMODE()) {
    EXPECT_EQ(drawing->findActiveLayoutName(true), QvString(u"Model"));
    return;
  }
  EXPECT_TRUE(drawing->currentPLIMMIN().coincides(paper->limitsMin()));
  EXPECT_TRUE(drawing->currentPLIMMAX().coincides(paper->limitsMax()));
  EXPECT_TRUE(drawing->currentPEXTMIN().coincides(paper->extentsMin()));
  EXPECT_TRUE(drawing->currentPEXTMAX().coincides(paper->extentsMax()));
  EXPECT_TRUE(drawing->currentPINSBASE().coincides(paper->insertionBase()));
  EXPECT_EQ(drawing->currentPSLTSCALE(), paper->psLtScale());
  EXPECT_EQ(drawing->currentPLIMCHECK(), paper->limitsChecking());
}

enum class Op
{
  kCurrent,
  kCreate,
  kRename,
  kDelete,
};

struct ManagerCase
{
  Op op;
  const char16_t* name;
  const char16_t* newName;
  int code;
  // After the step: the current layout, the layout of the paper-space block, TILEMODE
  // and the number of layouts.
  const char16_t* current;
  const char16_t* paper;
  bool tileMode;
  int count;
};

}

// One drawing taken through a run of layout operations: each either fails with its
// code and changes nothing, or leaves the current layout, the paper-space block and
// the header as the case says. The sample starts in model space with "Layout2" behind
// the paper-space block.
TEST_F(QvDbLayoutManagerTest, OperationsKeepTheCurrentLayoutConsistent)
{
  const ManagerCase cases[] = {
      {Op::kCurrent, u"layout1", nullptr, 0, u"Layout1", u"Layout1", false, 3},
      {Op::kCurrent, u"Layout1", nullptr, 0, u"Layout1", u"Layout1", false, 3},
      {Op::kCurrent, u"Nowhere", nullptr, eSetActiveLayoutFailed, u"Layout1", u"Layout1", false, 3},
      {Op::kCurrent, u"MODEL", nullptr, 0, u"Model", u"Layout1", true, 3},
      {Op::kCurrent, u"Layout2", nullptr, 0, u"Layout2", u"Layout2", false, 3},
      {Op::kCreate, u"a<b", nullptr, eInvalidLayoutNameGiven, u"Layout2", u"Layout2", false, 3},
      {Op::kCreate, u"", nullptr, eInvalidLayoutNameGiven, u"Layout2", u"Layout2", false, 3},
      {Op::kCreate, u"Sheet", nullptr, 0, u"Layout2", u"Layout2", false, 4},
      {Op::kRename, u"Sheet", u"layout2", eLayoutAlreadyExists, u"Layout2", u"Layout2", false, 4},
      {Op::kRename, u"Sheet", u"x|y", eInvalidLayoutNameGiven, u"Layout2", u"Layout2", false, 4},
      {Op::kRename, u"Sheet", u"", eInvalidLayoutNameGiven, u"Layout2", u"Layout2", false, 4},
      {Op::kRename, u"Ghost", u"Any", eNullObjectId, u"Layout2", u"Layout2", false, 4},
      {Op::kRename, u"Model", u"Layout1", eLayoutAlreadyExists, u"Layout2", u"Layout2", false, 4},
      {Op::kRename, u"Sheet", u"Plan", 0, u"Layout2", u"Layout2", false, 4},
      {Op::kRename, u"Layout2", u"Elevation", 0, u"Elevation", u"Elevation", false, 4},
      {Op::kDelete, u"Model", nullptr, eModelLayoutNotDeletable, u"Elevation", u"Elevation", false, 4},
      {Op::kDelete, u"Ghost", nullptr, eInvalidKey, u"Elevation", u"Elevation", false, 4},
      {Op::kCurrent, u"Plan", nullptr, 0, u"Plan", u"Plan", false, 4},
      {Op::kCurrent, u"Model", nullptr, 0, u"Model", u"Plan", true, 4},
      // The current paper layout hands the paper-space block on; model space stays.
      {Op::kDelete, u"Plan", nullptr, 0, u"Model", u"Layout1", true, 3},
      {Op::kDelete, u"Elevation", nullptr, 0, u"Model", u"Layout1", true, 2},
      {Op::kDelete, u"Layout1", nullptr, eLastPaperLayoutNotDeletable, u"Model", u"Layout1", true, 2},
      {Op::kCurrent, u"Layout1", nullptr, 0, u"Layout1", u"Layout1", false, 2},
      {Op::kDelete, u"Layout1", nullptr, eLastPaperLayoutNotDeletable, u"Layout1", u"Layout1", false, 2},
      {Op::kCreate, u"Detail", nullptr, 0, u"Layout1", u"Layout1", false, 3},
      {Op::kDelete, u"Layout1", nullptr, 0, u"Detail", u"Detail", false, 2},
      {Op::kCurrent, u"Model", nullptr, 0, u"Model", u"Detail", true, 2},
  };
  const QvSmartPtr<QvDbDatabase> drawing = readSample("example_2000.dwg");
  ASSERT_TRUE(drawing->currentTILEMODE());
  ASSERT_EQ(drawing->findActiveLayoutName(false), QvString(u"Layout2"));
  int step = 0;
  for (const ManagerCase& c : cases) {
    SCOPED_TRACE(step++);
    const int code = codeOf([&] {
      switch (c.op) {
      case Op::kCurrent:
        drawing->setCurrentLayout(c.name);
        break;
      case Op::kCreate:
        drawing->createLayout(c.name);
        break;
      case Op::kRename:
        drawing->renameLayout(c.name, c.newName);
        break;
      case Op::kDelete:
        drawing->deleteLayout(c.name);
        break;
      }
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(drawing->findActiveLayoutName(true), QvString(c.current));
    EXPECT_EQ(drawing->findActiveLayoutName(false), QvString(c.paper));
    EXPECT_EQ(drawing->currentTILEMODE(), c.tileMode);
    EXPECT_EQ(drawing->countLayouts(), c.count);
    expectHeaderFollowsLayouts(drawing.get());
  }
}

// A new layout gets a paper-space block of its own, linked both ways; a taken name is
// replaced by a free one, and a refused name makes no block.
TEST_F(QvDbLayoutManagerTest, CreatedLayoutsOwnANewBlock)
{
  const QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(true, 0);
  const auto blockCount = [&] {
    return QvSmartPtr<QvDbSymbolTable>(drawing->blockTableId().openObjectOrThrow(kForRead))->recordIds().length();
  };
  const auto blocksBefore = blockCount();
  EXPECT_EQ(codeOf([&] { drawing->createLayout(u"a*b"); }), eInvalidLayoutNameGiven);
  EXPECT_EQ(blockCount(), blocksBefore);

  QvDbObjectId blockId;
  const QvDbObjectId layoutId = drawing->createLayout(u"LAYOUT1", &blockId);
  EXPECT_EQ(blockCount(), blocksBefore + 1);
  const QvString name = openLayout(layoutId)->getLayoutName();
  EXPECT_NE(name, QvString(u"LAYOUT1"));
  EXPECT_EQ(drawing->findLayoutNamed(name), layoutId);
  EXPECT_EQ(openLayout(layoutId)->ownedBlockId(), blockId);
  EXPECT_EQ(openBlock(blockId)->linkedLayoutId(), layoutId);
  EXPECT_NE(blockId, drawing->paperSpaceRecordId());
  EXPECT_NE(openBlock(blockId)->getName(), QvString(u"*Paper_Space"));
  // Making it current hands it the paper-space block and its name.
  drawing->setCurrentLayoutById(layoutId);
  EXPECT_EQ(drawing->paperSpaceRecordId(), blockId);
  EXPECT_EQ(openBlock(blockId)->getName(), QvString(u"*Paper_Space"));
  EXPECT_FALSE(drawing->currentTILEMODE());
  expectHeaderFollowsLayouts(drawing.get());
}
