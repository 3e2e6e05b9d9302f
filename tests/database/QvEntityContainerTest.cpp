#include "database/core/QvDbFilerController.h"
#include "database/tables/QvDbBlockTable.h"
#include "entities/QvDbSequenceEnd.h"
#include "FilingTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

// An entity that owns other entities closed by a SEQEND, as inserts and old-style
// polylines do.
class TestOwnerImpl : public QvDbEntityImpl, public QvEntitySeqEndContainer
{
public:
  TestOwnerImpl()
      : QvEntitySeqEndContainer(8)
  {
  }
  QvDbObjectImpl* ownerImpl() const override { return const_cast<TestOwnerImpl*>(this); }
  QvEntityContainer* entityContainer() override { return this; }
  bool acceptsEntityClass(const QvRxClass* entityClass) const override
  {
    return entityClass == TestEntity::classDescriptor();
  }
};

class TestOwner : public QvDbEntity
{
  QV_DECLARE_MEMBERS(TestOwner);
  QV_DECLARE_DB_FACTORY(TestOwner);

  TestOwnerImpl* ownerPart() const { return static_cast<TestOwnerImpl*>(objectImpl()); }

  int readDwgData(QvDbDwgFiler* filer) override
  {
    QvDbEntity::readDwgData(filer);
    ownerPart()->readDwgWithSequenceEnd(filer);
    return eOk;
  }
  void writeDwgData(QvDbDwgFiler* filer) const override
  {
    QvDbEntity::writeDwgData(filer);
    ownerPart()->writeDwgWithSequenceEnd(filer);
  }

protected:
  explicit TestOwner(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
};

QV_DEFINE_MEMBERS_WITH(TestOwner, QvDbEntity, u"TestOwner", &TestOwner::createInstance,
                       (QvClassFilingData{27, 0, 0, u"TESTOWNER", u"QvTest"}))
QV_DEFINE_DB_FACTORY(TestOwner, TestOwnerImpl)

namespace {

// A copy filer that reports another filer kind.
class KindFiler : public QvDbDwgCopyFiler
{
public:
  KindFiler(QvDbDatabase* database, int kind, int version)
      : QvDbDwgCopyFiler(database), m_kind(kind)
  {
    setDwgVersion(version, 0);
  }
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }
  int filerKind() const override { return m_kind; }

private:
  int m_kind;
};

class QvEntityContainerTest : public FilingTest
{
protected:
  void SetUp() override
  {
    FilingTest::SetUp();
    TestOwner::registerClass();
    database = makeFilingDatabase();
    block = addRecord<QvDbBlockTableRecord>(database->databaseImpl()->blockTableId, u"Parts");
    for (int i = 0; i < 3; ++i)
      ids.push_back(block->appendEntity(TestEntity::makeObject().get()));
  }
  void TearDown() override
  {
    block = nullptr;
    database = nullptr;
    TestOwner::unregisterClass();
    FilingTest::TearDown();
  }

  static std::vector<QvDbObjectId> walk(const QvEntityContainer* container)
  {
    std::vector<QvDbObjectId> walked;
    for (auto it = container->makeIterator(); !it->done(); it->step())
      walked.push_back(it->objectId());
    return walked;
  }
  void link(int index, const QvDbObjectId& previous, const QvDbObjectId& next)
  {
    open<TestEntity>(ids[std::size_t(index)], kForRead)->entityImpl()->setNeighbourLinks(previous, next);
  }

  QvSmartPtr<QvDbDatabase> database;
  QvSmartPtr<QvDbBlockTableRecord> block;
  std::vector<QvDbObjectId> ids;
};

}

TEST_F(QvEntityContainerTest, OlderFilesCarryTheListAsLinksBetweenItsEntities)
{
  KindFiler filer(database.get(), kFileFiler, kDwgR2000);
  block->blockImpl()->writeDwgList(&filer);
  EXPECT_EQ(open<TestEntity>(ids[1], kForRead)->linkedNextEntityId(), ids[2]);
  filer.rewind();
  QvSmartPtr<QvDbBlockTableRecord> copy = addRecord<QvDbBlockTableRecord>(database->databaseImpl()->blockTableId, u"Copy");
  copy->blockImpl()->readDwgList(&filer);
  EXPECT_EQ(walk(copy->blockImpl()), ids);
  // The links are given up as the list is rebuilt.
  EXPECT_TRUE(open<TestEntity>(ids[1], kForRead)->linkedNextEntityId().isNullId());
}

TEST_F(QvEntityContainerTest, ABrokenOrLoopingChainEndsWhereItCan)
{
  const auto convert = [&](const QvDbObjectId& last) {
    QvDbDwgCopyFiler stored(database.get());
    stored.writeHardPointerId(ids[0]);
    stored.writeHardPointerId(last);
    stored.rewind();
    QvSmartPtr<QvDbBlockTableRecord> rebuilt = QvDbBlockTableRecord::makeObject();
    rebuilt->setName(u"Rebuilt");
    open<QvDbSymbolTable>(database->databaseImpl()->blockTableId, kForWrite)->add(rebuilt.get());
    rebuilt->blockImpl()->readLinkedListIds(&stored);
    std::vector<QvDbObjectId> walked = walk(rebuilt->blockImpl());
    rebuilt->setErased(true);
    return walked;
  };
  // The chain stops after the second entity although the last one is the third.
  link(0, QvDbObjectId(), ids[1]);
  link(1, ids[0], QvDbObjectId());
  EXPECT_EQ(convert(ids[2]), (std::vector<QvDbObjectId>{ids[0], ids[1]}));
  // A loop back to the first entity ends there.
  link(0, QvDbObjectId(), ids[1]);
  link(1, ids[0], ids[0]);
  EXPECT_EQ(convert(ids[1]), (std::vector<QvDbObjectId>{ids[0], ids[1], ids[0]}));
}

// A controller that defers references leaves the list of an older file linked, its
// first entity registered with the filer; the list is walked through the links and
// rebuilt when first needed.
TEST_F(QvEntityContainerTest, ADeferringControllerLeavesTheListLinked)
{
  class DeferringFiler : public KindFiler
  {
  public:
    DeferringFiler(QvDbDatabase* database, QvDbFilerController* controller)
        : KindFiler(database, kFileFiler, kDwgR2000), m_controller(controller)
    {
    }
    QvDbFilerController* controller() const override { return m_controller; }
    void addReference(const QvDbObjectId& id, int referenceType) override { references.emplace_back(id, referenceType); }

    std::vector<std::pair<QvDbObjectId, int>> references;

  private:
    QvDbFilerController* m_controller;
  };
  QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  controller->setDefersReferences(true);
  DeferringFiler filer(database.get(), controller.get());
  filer.writeHardPointerId(ids.front());
  filer.writeHardPointerId(ids.back());
  filer.rewind();
  link(0, QvDbObjectId(), ids[1]);
  link(1, ids[0], ids[2]);
  link(2, ids[1], QvDbObjectId());
  QvSmartPtr<QvDbBlockTableRecord> copy = addRecord<QvDbBlockTableRecord>(database->databaseImpl()->blockTableId, u"Copy");
  copy->blockImpl()->readLinkedListIds(&filer);
  EXPECT_EQ(filer.references, (std::vector<std::pair<QvDbObjectId, int>>{{ids.front(), kSoftOwnershipRef}}));
  // Still linked: the entities keep their links.
  EXPECT_EQ(open<TestEntity>(ids[1], kForRead)->linkedNextEntityId(), ids[2]);
  EXPECT_EQ(copy->blockImpl()->firstEntityId(), ids.front());
  EXPECT_EQ(walk(copy->blockImpl()), ids);
}

TEST_F(QvEntityContainerTest, CountsTravelWithTheIdsAndMayNotShrinkTheList)
{
  KindFiler clone(database.get(), kDeepCloneFiler, kDwgR2007);
  block->blockImpl()->writeDwgList(&clone);
  clone.rewind();
  QvSmartPtr<QvDbBlockTableRecord> copy = addRecord<QvDbBlockTableRecord>(database->databaseImpl()->blockTableId, u"Copy");
  copy->blockImpl()->readDwgList(&clone);
  EXPECT_EQ(walk(copy->blockImpl()), ids);
  QvDbDwgCopyFiler shorter(database.get());
  shorter.writeInt32(1);
  shorter.writeHardOwnerId(ids[0]);
  shorter.rewind();
  EXPECT_EQ(errorCodeOf([&] { copy->blockImpl()->readListForUndo(&shorter); }), eInvalidInput);

  // A copy keeps the list of the block that receives it; undo files none.
  QvSmartPtr<QvDbBlockTableRecord> received = copyThroughFiler(block.get());
  EXPECT_TRUE(walk(received->blockImpl()).empty());
}

TEST_F(QvEntityContainerTest, AnOwnerJoiningTheDatabaseBringsItsMembersAndMakesItsSequenceEnd)
{
  QvSmartPtr<TestOwner> owner = TestOwner::makeObject();
  owner->setColorIndex(3);
  QvSmartPtr<TestEntity> member = TestEntity::makeObject();
  EXPECT_TRUE(owner->ownerPart()->addEntityId(member.get()).isNullId());
  QvSmartPtr<TestEntity> resident = addEntity(database.get());
  EXPECT_EQ(errorCodeOf([&] { owner->ownerPart()->addEntityId(resident.get()); }), eOwnerNotInDatabase);
  EXPECT_EQ(errorCodeOf([&] { owner->ownerPart()->addEntityId(nullptr); }), eNullObjectPointer);

  database->addObject(owner.get());
  EXPECT_EQ(member->ownerIdChecked(), owner->selfId());
  const QvDbObjectId sequenceEnd = owner->ownerPart()->sequenceEndId;
  ASSERT_FALSE(sequenceEnd.isNullId());
  QvSmartPtr<QvDbSequenceEnd> end = open<QvDbSequenceEnd>(sequenceEnd, kForRead);
  EXPECT_EQ(end->ownerIdChecked(), owner->selfId());
  EXPECT_EQ(end->colorIndex(), 3);
  EXPECT_EQ(owner->ownerPart()->firstEntityId(), member->selfId());

  // The copy filer leaves the sequence end out; other filers carry it.
  QvSmartPtr<TestOwner> copy = copyThroughFiler(owner.get());
  EXPECT_TRUE(copy->ownerPart()->sequenceEndId.isNullId());
  KindFiler clone(database.get(), kDeepCloneFiler, kDwgR2007);
  owner->writeDwg(&clone);
  clone.rewind();
  QvSmartPtr<TestOwner> cloned = TestOwner::makeObject();
  database->addObject(cloned.get());
  cloned->readDwg(&clone);
  EXPECT_EQ(cloned->ownerPart()->sequenceEndId, sequenceEnd);
}
