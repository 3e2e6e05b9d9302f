#include "database/core/QvDbFilerController.h"
#include "database/tables/QvDbBlockTable.h"
#include "entities/QvDbBlockBegin.h"
#include "entities/QvDbBlockEnd.h"
#include "FilingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class QvDbBlockTableTest : public FilingTest
{
protected:
  void SetUp() override
  {
    FilingTest::SetUp();
    database = makeFilingDatabase();
    tableId = database->databaseImpl()->blockTableId;
    modelSpace = addRecord<QvDbBlockTableRecord>(tableId, kModelSpaceName)->selfId();
    paperSpace = addRecord<QvDbBlockTableRecord>(tableId, kPaperSpaceName)->selfId();
  }
  void TearDown() override
  {
    database = nullptr;
    FilingTest::TearDown();
  }

  QvSmartPtr<QvDbBlockTable> table(int mode = kForRead) const { return open<QvDbBlockTable>(tableId, mode); }
  std::vector<std::string> namesInTableOrder() const
  {
    std::vector<std::string> names;
    for (auto it = table()->makeIterator(); !it->done(); it->step())
      names.push_back(recordNameFromId(it->getRecordId()).toUtf8());
    return names;
  }

  QvSmartPtr<QvDbDatabase> database;
  QvDbObjectId tableId;
  QvDbObjectId modelSpace;
  QvDbObjectId paperSpace;
};

}

TEST_F(QvDbBlockTableTest, SpacesAreKeptApartAndAnonymousBlocksTakeTheirPosition)
{
  EXPECT_EQ(database->databaseImpl()->modelSpaceId, modelSpace);
  EXPECT_EQ(modelSpaceRecordId(database.get()), modelSpace);
  EXPECT_EQ(paperSpaceRecordId(database.get()), paperSpace);
  EXPECT_EQ(table()->getAt(u"*MODEL_SPACE"), modelSpace);
  EXPECT_EQ(table()->getAt(u"$paper_space"), paperSpace);

  addRecord<QvDbBlockTableRecord>(tableId, u"Door");
  const QvDbObjectId first = addRecord<QvDbBlockTableRecord>(tableId, u"*U")->selfId();
  addRecord<QvDbBlockTableRecord>(tableId, u"*D");
  const QvDbObjectId layout = addRecord<QvDbBlockTableRecord>(tableId, kPaperSpaceName)->selfId();
  EXPECT_EQ(namesInTableOrder(),
            (std::vector<std::string>{"*Model_Space", "*Paper_Space", "Door", "*U1", "*D2", "*Paper_Space3"}));
  EXPECT_EQ(table()->getAt(u"*u1"), first);
  EXPECT_EQ(table()->getAt(u"*PAPER_SPACE3"), layout);
  QvSmartPtr<QvDbBlockTableRecord> anonymous = open<QvDbBlockTableRecord>(first, kForRead);
  EXPECT_TRUE(anonymous->isAnonymous());
  EXPECT_EQ(anonymous->blockImpl()->name, QvString(u"*U"));

  // Renaming by an asterisk name numbers the block by its position again.
  QvSmartPtr<QvDbBlockTableRecord> door = open<QvDbBlockTableRecord>(table()->getAt(u"door"), kForWrite);
  door->setName(u"*X");
  EXPECT_EQ(door->getName(), QvString(u"*X0"));
  EXPECT_EQ(door->blockImpl()->name, QvString(u"*X"));
  EXPECT_TRUE(door->isAnonymous());
  EXPECT_EQ(table()->getAt(u"*x0"), door->selfId());
  EXPECT_TRUE(table()->getAt(u"Door").isNullId());
}

TEST_F(QvDbBlockTableTest, NamesAreCheckedWhenSetAndWhenAdded)
{
  QvSmartPtr<QvDbBlockTableRecord> block = addRecord<QvDbBlockTableRecord>(tableId, u"Chair");
  addRecord<QvDbBlockTableRecord>(tableId, u"Table");
  EXPECT_EQ(errorCodeOf([&] { block->setName(u""); }), eEmptyRecordName);
  EXPECT_EQ(errorCodeOf([&] { block->setName(u"*ABC"); }), eInvalidBlockName);
  EXPECT_EQ(errorCodeOf([&] { block->setName(u"*Paper_Space1"); }), eInvalidBlockName);
  EXPECT_EQ(errorCodeOf([&] { block->setName(u"TABLE"); }), eDuplicateRecordName);
  EXPECT_EQ(block->getName(), QvString(u"Chair"));

  QvSmartPtr<QvDbBlockTableRecord> loose = QvDbBlockTableRecord::makeObject();
  loose->setName(u"*model_space");
  EXPECT_FALSE(loose->isAnonymous());
  EXPECT_EQ(errorCodeOf([&] { table(kForWrite)->add(loose.get()); }), eDuplicateRecordName);
  loose->setName(u"chair");
  EXPECT_EQ(errorCodeOf([&] { table(kForWrite)->add(loose.get()); }), eDuplicateRecordName);
}

TEST_F(QvDbBlockTableTest, AnonymousNamesSplitIntoTheirFamily)
{
  struct Case
  {
    const char16_t* name;
    int release;
    bool splits;
    const char16_t* prefix;
  } const cases[] = {
      {u"*U12", 27, true, u"*U"},
      {u"*Paper_Space7", 27, true, u"*Paper_Space"},
      {u"*MODEL_SPACE", 27, true, u"*Model_Space"},
      {u"*ABC", 27, false, u"*ABC"},
      {u"*ABC", 16, true, u"*ABC"},
      {u"Door", 27, true, u"Door"},
  };
  for (const Case& c : cases) {
    QvString prefix;
    EXPECT_EQ(splitAnonymousName(c.name, prefix, c.release), c.splits) << QvString(c.name).toUtf8();
    EXPECT_EQ(prefix, QvString(c.prefix)) << QvString(c.name).toUtf8();
  }
}

TEST_F(QvDbBlockTableTest, PaperSpaceSwapsPlaceAndNameWithALayoutBlock)
{
  addRecord<QvDbBlockTableRecord>(tableId, u"Door");
  const QvDbObjectId layout = addRecord<QvDbBlockTableRecord>(tableId, kPaperSpaceName)->selfId();
  table(kForWrite)->makePaperSpaceBlock(layout);
  EXPECT_EQ(table()->paperSpaceId(), layout);
  EXPECT_EQ(recordNameFromId(layout), QvString(kPaperSpaceName));
  EXPECT_EQ(recordNameFromId(paperSpace), QvString(u"*Paper_Space1"));
  EXPECT_EQ(table()->recordIdAt(1), paperSpace);
  EXPECT_EQ(table()->getAt(u"*Paper_Space1"), paperSpace);
  EXPECT_EQ(errorCodeOf([&] { table(kForWrite)->makePaperSpaceBlock(modelSpace); }), eInvalidDrawing);
}

TEST_F(QvDbBlockTableTest, BlocksAppendEntitiesInPagesOfSixteen)
{
  QvSmartPtr<QvDbBlockTableRecord> block = addRecord<QvDbBlockTableRecord>(tableId, u"Grid");
  std::vector<QvDbObjectId> ids;
  for (int i = 0; i < 17; ++i) {
    QvSmartPtr<TestEntity> entity = TestEntity::makeObject();
    ids.push_back(block->appendEntity(entity.get()));
    EXPECT_EQ(block->blockImpl()->pageCount(), i < 16 ? 1u : 2u);
    EXPECT_EQ(entity->ownerIdChecked(), block->selfId());
  }
  open<TestEntity>(ids[3], kForWrite)->setErased(true);
  std::vector<QvDbObjectId> walked;
  for (auto it = block->makeEntityIterator(); !it->done(); it->step())
    walked.push_back(it->objectId());
  ids.erase(ids.begin() + 3);
  EXPECT_EQ(walked, ids);
  auto backwards = block->makeEntityIterator(false, false);
  EXPECT_EQ(backwards->objectId(), ids.back());

  QvSmartPtr<QvDbBlockBegin> marker = block->blockBeginEntity(kForRead);
  EXPECT_EQ(errorCodeOf([&] { block->appendEntity(marker.get()); }), eIllegalEntityType);
  QvSmartPtr<TestEntity> owned = open<TestEntity>(ids.front(), kForWrite);
  QvSmartPtr<QvDbBlockTableRecord> other = addRecord<QvDbBlockTableRecord>(tableId, u"Other");
  EXPECT_EQ(errorCodeOf([&] { other->appendEntity(owned.get()); }), eAlreadyInDb);
}

TEST_F(QvDbBlockTableTest, EntitiesOfABlockOutsideTheDatabaseJoinItWithTheBlock)
{
  QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
  block->setName(u"Loose");
  QvSmartPtr<TestEntity> first = TestEntity::makeObject();
  QvSmartPtr<TestEntity> second = TestEntity::makeObject();
  EXPECT_TRUE(block->appendEntity(first.get()).isNullId());
  block->appendEntity(second.get());
  EXPECT_FALSE(block->blockImpl()->isDatabaseResident());
  EXPECT_EQ(block->blockImpl()->firstEntityId(), QvDbObjectId());
  table(kForWrite)->add(block.get());
  EXPECT_TRUE(block->blockImpl()->isDatabaseResident());
  EXPECT_EQ(first->ownerIdChecked(), block->selfId());
  EXPECT_EQ(block->blockImpl()->firstEntityId(), first->selfId());
  auto it = block->makeEntityIterator();
  it->step();
  EXPECT_EQ(it->objectId(), second->selfId());
}

TEST_F(QvDbBlockTableTest, MarkersAreMadeOnCloseAndFilingKeepsTheHeader)
{
  QvDbObjectId blockId;
  {
    QvSmartPtr<QvDbBlockTableRecord> block = addRecord<QvDbBlockTableRecord>(tableId, u"Bolt");
    block->setComments(u"M8");
    block->setOrigin(QvGePoint3d(1, 2, 3));
    block->setExplodable(false);
    block->setInsertUnits(4);
    blockId = block->selfId();
  }
  QvSmartPtr<QvDbBlockTableRecord> block = open<QvDbBlockTableRecord>(blockId, kForRead);
  EXPECT_FALSE(block->blockImpl()->blockBeginId.isNullId());
  EXPECT_FALSE(block->blockImpl()->blockEndId.isNullId());
  EXPECT_EQ(open<QvDbBlockBegin>(block->blockImpl()->blockBeginId, kForRead)->ownerIdChecked(), blockId);

  QvDbBlockTableRecord::addBlockReferenceId(blockId, modelSpace);
  QvDbBlockTableRecord::addBlockReferenceId(blockId, paperSpace);
  QvDbBlockTableRecord::removeBlockReferenceId(blockId, modelSpace);
  QvArray<QvDbObjectId> references;
  block = open<QvDbBlockTableRecord>(blockId, kForWrite);
  block->blockReferenceIds(references);
  EXPECT_EQ(references.length(), 1u);
  EXPECT_TRUE(block->hasBlockReferences());

  QvSmartPtr<QvDbBlockTableRecord> current = copyThroughFiler(block.get());
  EXPECT_EQ(current->getName(), QvString(u"Bolt"));
  EXPECT_EQ(current->comments(), QvString(u"M8"));
  EXPECT_FALSE(current->isExplodable());
  EXPECT_EQ(current->insertUnits(), 4);
  current->blockReferenceIds(references);
  EXPECT_EQ(references.length(), 1u);
  // R14 carries neither the references nor the description nor the 2007 fields.
  QvSmartPtr<QvDbBlockTableRecord> r14 = copyThroughFiler(block.get(), kDwgR14);
  EXPECT_TRUE(r14->comments().isEmpty());
  EXPECT_TRUE(r14->isExplodable());
  EXPECT_FALSE(r14->hasBlockReferences());
}

// A load of an old drawing that still has INSERTs to read, each registering itself
// with its block; the drawing is read whole once, and the load then lets it go.
class PendingInserts : public QvDbFilerController
{
public:
  int dwgVersion(int* maintenanceVersion = nullptr) const override { return version; }
  void loadObjects() override
  {
    ++loads;
    QvDbBlockTableRecord::addBlockReferenceId(block, reference);
  }

  int version = kDwgR14;
  int loads = 0;
  QvDbObjectId block;
  QvDbObjectId reference;
};

TEST_F(QvDbBlockTableTest, AnOldDrawingStillInItsFileIsReadWholeBeforeItsReferencesCount)
{
  // A new block whose reference the pending load of a file of the version registers.
  const auto pendingLoad = [&](int version, const QvString& name) {
    const QvSmartPtr<PendingInserts> loader = QvRxObjectImpl<PendingInserts>::createObject();
    loader->version = version;
    loader->block = addRecord<QvDbBlockTableRecord>(tableId, name)->selfId();
    loader->reference = modelSpace;
    loader->attachDatabase(database.get(), nullptr);
    loader->setDone(true);
    return loader;
  };
  for (const int version : {int(kDwgR14), int(kDwgAC1500)}) {
    SCOPED_TRACE(version);
    const QvSmartPtr<PendingInserts> loader = pendingLoad(version, QvString::format(u"Pending%d", version));
    const QvSmartPtr<QvDbBlockTableRecord> block = open<QvDbBlockTableRecord>(loader->block, kForRead);
    const bool referenced = block->hasBlockReferences();
    // Read whole once, the file has nothing left to read.
    EXPECT_EQ(block->hasBlockReferences(), referenced);
    EXPECT_EQ(database->databaseImpl()->filerController() == nullptr, version == kDwgR14);
    loader->detachDatabase();
    EXPECT_EQ(referenced, version == kDwgR14);
    EXPECT_EQ(loader->loads, version == kDwgR14 ? 1 : 0);
  }

  // Asked for references it can vouch for, a block of any version has the file read
  // whole first.
  const QvSmartPtr<PendingInserts> loader = pendingLoad(kDwgR2007, u"PendingValid");
  QvArray<QvDbObjectId> references;
  open<QvDbBlockTableRecord>(loader->block, kForWrite)->blockReferenceIds(references, true, true);
  loader->detachDatabase();
  EXPECT_EQ(references, QvArray<QvDbObjectId>{modelSpace});
  EXPECT_EQ(loader->loads, 1);
}

TEST_F(QvDbBlockTableTest, AReferenceBringsAnErasedBlockBack)
{
  const QvDbObjectId blockId = addRecord<QvDbBlockTableRecord>(tableId, u"Gone")->selfId();
  open<QvDbBlockTableRecord>(blockId, kForWrite)->setErased(true);
  EXPECT_TRUE(blockId.wasErased());
  EXPECT_TRUE(QvDbBlockTableRecord::addBlockReferenceId(blockId, modelSpace));
  EXPECT_FALSE(blockId.wasErased());
  EXPECT_FALSE(QvDbBlockTableRecord::addBlockReferenceId(QvDbObjectId(), modelSpace));
}
