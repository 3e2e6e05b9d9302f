#include "DrawingTestSupport.h"
#include "database/host/FileStreamBase.h"
#include "QvTestSupport.h"

#include "database/filers/QvDbUndoFiler.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "entities/QvDbLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The bytes an object writes into a copy filer: its whole state as copies see it.
class CopyBytes : public QvDbDwgCopyFiler
{
public:
  std::vector<std::uint8_t> of(const QvDbObjectId& id)
  {
    const QvSmartPtr<QvDbObject> object = id.openObjectOrThrow(kForRead);
    object->writeDwg(this);
    std::vector<std::uint8_t> bytes(data().size());
    data().toStart();
    data().readBlock(bytes.data(), std::uint32_t(bytes.size()));
    return bytes;
  }
};

// An undo filer whose log a test can cut short.
class CuttableUndoFiler : public QvDbUndoFiler
{
public:
  using QvDbUndoFiler::QvDbUndoFiler;
  void cutBytes(std::uint32_t count)
  {
    data().moveTo(-std::int32_t(count), kSeekFromEnd);
    data().cutAtPosition();
  }
  std::uint32_t pageSize() { return data().pageSize(); }
};

class UndoMarksTest : public DrawingTest
{
protected:
  void SetUp() override
  {
    DrawingTest::SetUp();
    m_drawing = m_host->readFile(QvString::fromUtf8(sampleFile("example_2000.dwg").string()), kShareDenyWrite, false,
                                 QvString());
    ASSERT_TRUE(m_drawing);
    m_layer = open<QvDbSymbolTable>(m_drawing->layerTableId(), kForRead)->getAt(u"0");
    for (auto it = open<QvDbBlockTableRecord>(m_drawing->modelSpaceRecordId(), kForRead)->makeEntityIterator();
         !it->done() && m_line.isNullId(); it->step()) {
      if (QvDbLine::cast(it->objectId().openObjectOrThrow(kForRead).get()))
        m_line = it->objectId();
    }
    ASSERT_FALSE(m_layer.isNullId());
    ASSERT_FALSE(m_line.isNullId());
  }
  void TearDown() override
  {
    m_drawing = nullptr;
    DrawingTest::TearDown();
  }

  struct State
  {
    std::vector<std::uint8_t> layer;
    std::vector<std::uint8_t> line;
    double ltscale;
    bool operator==(const State&) const = default;
  };
  State state() const { return {CopyBytes().of(m_layer), CopyBytes().of(m_line), m_drawing->currentLTSCALE()}; }

  // A layer's colour, a line's end point and a header variable, changed in one
  // transaction.
  void change(std::int16_t colour, double x, double ltscale)
  {
    m_drawing->startTransaction();
    QvCmColor color;
    color.setColorIndex(colour);
    open<QvDbLayerTableRecord>(m_layer, kForWrite)->setColor(color);
    open<QvDbLine>(m_line, kForWrite)->putEndPoint(QvGePoint3d(x, 1, 0));
    m_drawing->updateLTSCALE(ltscale);
    m_drawing->endTransaction();
  }

  QvSmartPtr<QvDbDatabase> m_drawing;
  QvDbObjectId m_layer;
  QvDbObjectId m_line;
};

TEST_F(UndoMarksTest, UndoToAMarkRestoresTheStateAtThatMarkAndNewRecordsOverwriteTheUndone)
{
  QvDbUndoFiler* undo = m_drawing->databaseImpl()->undoFilerToRecord();
  const State atStart = state();
  undo->startUndoMark(1);
  change(5, 11, 2.0);
  const State atMark2 = state();
  const std::int64_t endBeforeMark2 = undo->tellBits();
  undo->startUndoMark(2);
  change(6, 22, 3.0);
  ASSERT_NE(state(), atMark2);

  undo->undoToMark(2);
  EXPECT_EQ(state(), atMark2);
  EXPECT_EQ(undo->currentMark(), 2);
  // The next record starts where the undone mark did.
  EXPECT_EQ(undo->tellBits(), endBeforeMark2);
  undo->startUndoMark(2);
  change(7, 33, 4.0);
  undo->undoToMark(2);
  EXPECT_EQ(state(), atMark2);

  undo->undoToMark(1);
  EXPECT_EQ(state(), atStart);
  EXPECT_EQ(undo->currentMark(), 1);
}

// A mark the log does not hold undoes the whole log and stops at its start; no mark
// at all is refused.
TEST_F(UndoMarksTest, AMarkNotInTheLogStopsAtItsStart)
{
  QvDbUndoFiler* undo = m_drawing->databaseImpl()->undoFilerToRecord();
  const State atStart = state();
  undo->startUndoMark(1);
  change(5, 11, 2.0);
  EXPECT_NE(undo->recordCount(), 0u);
  // The records are in memory, none paged out.
  EXPECT_FALSE(undo->hasUndoData());
  undo->undoToMark(7);
  EXPECT_EQ(state(), atStart);
  EXPECT_EQ(undo->recordCount(), 0u);
  EXPECT_EQ(undo->tellBits(), 0);
  undo->undoToMark(7);
  EXPECT_EQ(errorCodeOf([&] { undo->undoToMark(0); }), eNoActiveTransactions);
}

// A full copy cut short fails with 29 and leaves the object as it was; the damaged
// record is gone, so the next undo ends at once.
TEST_F(UndoMarksTest, ARecordCutShortThrowsAndLeavesTheObjectAsItWas)
{
  const QvSmartPtr<CuttableUndoFiler> undo = QvRxObjectImpl<CuttableUndoFiler>::createObject(m_drawing.get());
  EXPECT_EQ(undo->pageSize(), 1024u);
  undo->beginTransactionLevel(1);
  undo->beginObjectRecord(open<QvDbLine>(m_line, kForRead).get(), true);
  undo->cutBytes(5);
  open<QvDbLine>(m_line, kForWrite)->putEndPoint(QvGePoint3d(99, 1, 0));
  const std::vector<std::uint8_t> changed = CopyBytes().of(m_line);
  EXPECT_EQ(errorCodeOf([&] { undo->undoToTransactionLevel(1); }), eEndOfFile);
  EXPECT_EQ(CopyBytes().of(m_line), changed);
  undo->undoToTransactionLevel(1);
  EXPECT_EQ(undo->recordCount(), 0u);
}

} // namespace
