#include "DrawingTestSupport.h"
#include "QvTestSupport.h"

#include "database/core/QvResBuf.h"
#include "database/filers/QvDbUndoFiler.h"
#include "database/tables/QvDbBlockTable.h"
#include "views/QvDbLayout.h"

#include <gtest/gtest.h>

namespace {

constexpr int kTransactionIsActive = 100;

class DatabaseUndoTest : public DrawingTest
{
protected:
  void SetUp() override
  {
    DrawingTest::SetUp();
    m_database = newDrawing();
  }
  void TearDown() override
  {
    m_database = nullptr;
    DrawingTest::TearDown();
  }

  // Replays one database record (kind and payload as the writer gives them) as the
  // undo filer does: inside a transaction, so that aborting it replays what the replay
  // recorded in turn.
  template <class Write>
  void replayInTransaction(Write write)
  {
    m_database->startTransaction();
    replay(write);
  }
  template <class Write>
  void replay(Write write)
  {
    QvDbDwgCopyFiler record(m_database.get());
    write(record);
    record.rewind();
    m_database->replayPartialUndo(&record, QvDbDatabase::classDescriptor());
  }

  QvDbDatabaseImpl* data() const { return m_database->databaseImpl(); }

  QvSmartPtr<QvDbDatabase> m_database;
};

TEST_F(DatabaseUndoTest, AHeaderVariableRecordSetsTheOldValueAndRecordsTheUndoneOne)
{
  m_database->startTransaction();
  m_database->updateLTSCALE(2.5);
  m_database->abortTransaction();
  EXPECT_EQ(m_database->currentLTSCALE(), 1.0);

  replayInTransaction([](QvDbDwgFiler& record) {
    record.writeInt16(22);
    record.writeDouble(0.5);
  });
  EXPECT_EQ(m_database->currentLTSCALE(), 0.5);
  m_database->abortTransaction();
  EXPECT_EQ(m_database->currentLTSCALE(), 1.0);
}

TEST_F(DatabaseUndoTest, AFileVersionRecordRestoresTheVersionAndTheMaintenanceVersion)
{
  data()->databaseMaintenanceVersion = 5;
  m_database->startTransaction();
  m_database->setFileVersion(23);
  EXPECT_EQ(m_database->fileVersion(), 23);
  data()->databaseMaintenanceVersion = 9;
  m_database->abortTransaction();
  int maintenance = 0;
  EXPECT_EQ(m_database->fileVersion(&maintenance), 27);
  EXPECT_EQ(maintenance, 5);
}

TEST_F(DatabaseUndoTest, ADimensionVariableBatchSetsEveryVariableAndRecordsTheirValues)
{
  const QvDimensionInfo& variables = *data();
  ASSERT_EQ(variables.DIMTXT, 0.18);
  ASSERT_EQ(variables.DIMDEC, 4);
  ASSERT_TRUE(variables.DIMPOST.isEmpty());
  QvSmartPtr<QvResBuf> batch = newResBufInt16(1070, 140);
  QvResBuf* last = batch.get();
  last = last->setNext(newResBufDouble(1040, 1.25).get());
  last = last->setNext(newResBufInt16(1070, 271).get());
  last = last->setNext(newResBufInt16(1070, 2).get());
  last = last->setNext(newResBufInt16(1070, 3).get());
  last = last->setNext(newResBufString(1000, u"mm").get());
  last->setNext(newResBufInt16(1070, 0).get());

  replayInTransaction([&](QvDbDwgFiler& record) {
    record.writeInt16(kUndoDimStyleVariables);
    for (const QvResBuf* buffer = batch.get(); buffer; buffer = buffer->nextInChain())
      writeResBufToDwg(buffer, &record);
  });
  EXPECT_EQ(variables.DIMTXT, 1.25);
  EXPECT_EQ(variables.DIMDEC, 2);
  EXPECT_EQ(variables.DIMPOST, QvString(u"mm"));
  m_database->abortTransaction();
  EXPECT_EQ(variables.DIMTXT, 0.18);
  EXPECT_EQ(variables.DIMDEC, 4);
  EXPECT_TRUE(variables.DIMPOST.isEmpty());

  // The recorder writes the same record: undoing it sets the values it holds.
  m_database->startTransaction();
  m_database->recordDimVarBatch(batch.get());
  m_database->abortTransaction();
  EXPECT_EQ(variables.DIMTXT, 1.25);
  EXPECT_EQ(variables.DIMDEC, 2);
  EXPECT_EQ(variables.DIMPOST, QvString(u"mm"));
}

TEST_F(DatabaseUndoTest, ALayoutRecordMakesItsLayoutCurrent)
{
  const QvDbObjectId model = m_database->findLayoutNamed(u"Model");
  const QvDbObjectId second = m_database->findLayoutNamed(u"Layout2");
  const QvDbObjectId secondBlock = QvSmartPtr<QvDbLayout>(second.openObjectOrThrow(kForRead))->ownedBlockId();
  ASSERT_EQ(m_database->currentLayoutId(), model);
  replay([&](QvDbDwgFiler& record) {
    record.writeInt16(kUndoCurrentLayout);
    record.writeHardPointerId(second);
  });
  EXPECT_FALSE(m_database->currentTILEMODE());
  EXPECT_EQ(m_database->paperSpaceRecordId(), secondBlock);
  EXPECT_EQ(m_database->currentLayoutId(), second);
  EXPECT_EQ(QvSmartPtr<QvDbBlockTableRecord>(secondBlock.openObjectOrThrow(kForRead))->getName(),
            QvString(u"*Paper_Space"));
  replay([&](QvDbDwgFiler& record) {
    record.writeInt16(kUndoCurrentLayout);
    record.writeHardPointerId(model);
  });
  EXPECT_TRUE(m_database->currentTILEMODE());
  EXPECT_EQ(m_database->currentLayoutId(), model);
}

TEST_F(DatabaseUndoTest, MarkersReplayAsTheirReverseAndRefuseTransactions)
{
  replay([](QvDbDwgFiler& record) { record.writeInt16(kUndoToggledOff); });
  EXPECT_TRUE(data()->hasUndoFlag(kUndoToggledOnFlag));
  replay([](QvDbDwgFiler& record) { record.writeInt16(kUndoToggledOn); });
  EXPECT_FALSE(data()->hasUndoFlag(kUndoToggledOnFlag));

  data()->setUndoFlag(kUndoMarkPending, true);
  replay([](QvDbDwgFiler& record) { record.writeInt16(kUndoMark); });
  EXPECT_FALSE(data()->hasUndoFlag(kUndoMarkPending));
  replay([](QvDbDwgFiler& record) { record.writeInt16(kUndoMarkEnd); });

  m_database->startTransaction();
  EXPECT_EQ(errorCodeOf([&] { m_database->recordUndoMark(); }), kTransactionIsActive);
  EXPECT_EQ(errorCodeOf([&] { m_database->recordUndoToggle(true); }), kTransactionIsActive);
  // Bit 0 of the database flags lets the toggle through.
  data()->setUndoFlag(kUndoKeepLevels, true);
  EXPECT_EQ(errorCodeOf([&] { m_database->recordUndoToggle(true); }), eOk);
  data()->setUndoFlag(kUndoKeepLevels, false);
  m_database->endTransaction();
  EXPECT_TRUE(data()->hasUndoFlag(kUndoToggledOnFlag));
}

TEST_F(DatabaseUndoTest, ARecordingSwitchRecordTurnsTheRecorderOffAndOn)
{
  QvSmartPtr<QvDbDatabase> fresh = makeDatabase(true);
  QvDbUndoFiler* undo = fresh->databaseImpl()->undoFilerToRecord();
  m_database = fresh;
  replay([](QvDbDwgFiler& record) {
    record.writeInt16(kUndoSwitchRecording);
    record.writeInt32(0);
  });
  fresh->updateLTSCALE(3.0);
  EXPECT_EQ(undo->recordCount(), 0u);
  replay([](QvDbDwgFiler& record) {
    record.writeInt16(kUndoSwitchRecording);
    record.writeInt32(1);
  });
  fresh->updateLTSCALE(4.0);
  EXPECT_EQ(undo->recordCount(), 1u);
}

TEST_F(DatabaseUndoTest, AnExternalReferenceRecordRestoresTheUnloadedFlag)
{
  QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
  block->setName(u"XREF");
  const QvDbObjectId blockId =
      QvSmartPtr<QvDbBlockTable>(m_database->blockTableId().openObjectOrThrow(kForWrite))->add(block.get());
  block = nullptr;
  const auto record = [&](std::int16_t kind, bool hadDrawing, bool unloaded) {
    return [=](QvDbDwgFiler& filer) {
      filer.writeInt16(kind);
      filer.writeSoftPointerId(blockId);
      filer.writeBool(hadDrawing);
      filer.writeBool(unloaded);
    };
  };
  const auto unloaded = [&] {
    return QvSmartPtr<QvDbBlockTableRecord>(blockId.openObjectOrThrow(kForRead))->isMarkedUnloaded();
  };
  replayInTransaction(record(kUndoXrefLoad, true, true));
  EXPECT_TRUE(unloaded());
  // The replay recorded the flag it replaced.
  m_database->abortTransaction();
  EXPECT_FALSE(unloaded());
  replay(record(kUndoXrefUnload, false, false));
  EXPECT_FALSE(unloaded());
  // Undoing a load that brought a drawing unloads it; undoing the unload of a drawing
  // loads it again (a reference without a path fails to, as a load does).
  replay(record(kUndoXrefLoad, false, false));
  EXPECT_TRUE(unloaded());
  replay(record(kUndoXrefUnload, true, true));
  EXPECT_FALSE(unloaded());
}

TEST_F(DatabaseUndoTest, RecordsOfOtherClassesAndUnknownKindsAreNotTheDatabasesOwn)
{
  QvDbDwgCopyFiler levels(m_database.get());
  levels.writeInt16(kUndoLevels);
  levels.writeInt32(7);
  levels.writeInt32(8);
  levels.rewind();
  m_database->replayPartialUndo(&levels, QvDbObject::classDescriptor());
  EXPECT_EQ(m_database->objectImpl()->changeLevel(), 7);
  EXPECT_EQ(m_database->objectImpl()->undoCopyLevel(), 8);

  for (const std::int16_t kind : {std::int16_t(-5), std::int16_t(179)}) {
    QvDbDwgCopyFiler unknown(m_database.get());
    unknown.writeInt16(kind);
    unknown.writeInt32(12345);
    unknown.rewind();
    m_database->replayPartialUndo(&unknown, QvDbDatabase::classDescriptor());
    EXPECT_EQ(unknown.readInt32(), 12345);
  }
}

}
