#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/EntityTestSupport.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbLine.h"
#include "entities/table/QvBlockEntityReuse.h"

#include <string>
#include <vector>

// A block written anew keeps the ids of the entities it held.

namespace {

class BlockEntityReuseTest : public EntityTest
{
protected:
  // A block of as many lines as given.
  void makeBlock(int lines)
  {
    m_block = QvDbBlockTableRecord::makeObject();
    m_block->setName(u"*T");
    QvSmartPtr<QvDbBlockTable>(m_database->blockTableId().openObjectOrThrow(kForWrite))->add(m_block.get());
    for (int i = 0; i < lines; ++i)
      m_block->appendEntity(QvDbLine::instantiate().get());
  }
  // The live entities of the block: their ids and class names.
  std::vector<std::pair<QvDbObjectId, std::string>> contents() const
  {
    std::vector<std::pair<QvDbObjectId, std::string>> entities;
    for (QvSmartPtr<QvDbObjectIterator> it = m_block->makeEntityIterator(); !it->done(); it->step())
      entities.emplace_back(it->objectId(), it->entity(kForRead)->classOf()->className().toUtf8());
    return entities;
  }
  std::vector<QvDbObjectId> idsOf(const std::vector<std::pair<QvDbObjectId, std::string>>& entities) const
  {
    std::vector<QvDbObjectId> ids;
    for (const auto& entity : entities)
      ids.push_back(entity.first);
    return ids;
  }

  QvSmartPtr<QvDbBlockTableRecord> m_block;
};

}

TEST_F(BlockEntityReuseTest, NewEntitiesTakeTheOldIdsInOrderAndTheRestIsErased)
{
  for (const auto& [old, made] : {std::pair{2, 3}, {3, 2}, {0, 1}}) {
    makeBlock(old);
    const std::vector<QvDbObjectId> before = idsOf(contents());
    QvBlockEntityReuse reuse(m_block.get());
    std::vector<QvDbObjectId> put;
    for (int i = 0; i < made; ++i)
      put.push_back(reuse.put(QvDbCircle::instantiate().get()));
    reuse.eraseRest();

    const auto after = contents();
    ASSERT_EQ(after.size(), std::size_t(made)) << old << " old, " << made << " new";
    EXPECT_EQ(idsOf(after), put);
    for (int i = 0; i < std::min(old, made); ++i)
      EXPECT_EQ(put[i], before[i]);
    for (const auto& entity : after)
      EXPECT_EQ(entity.second, "AcDbCircle");
  }
}

TEST_F(BlockEntityReuseTest, AWritingThatFailsLeavesTheOldEntitiesItHasNotComeTo)
{
  makeBlock(3);
  const std::vector<QvDbObjectId> before = idsOf(contents());
  QvBlockEntityReuse reuse(m_block.get());
  reuse.put(QvDbCircle::instantiate().get());
  // An entity that is in a drawing already cannot take an id.
  QvSmartPtr<QvDbLine> resident = QvDbLine::instantiate();
  addToModelSpace(resident.get());
  EXPECT_NE(errorCodeOf([&] { reuse.put(resident.get()); }), eOk);

  const auto after = contents();
  EXPECT_EQ(idsOf(after), before);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0].second, "AcDbCircle");
  EXPECT_EQ(after[1].second, "AcDbLine");
  EXPECT_EQ(after[2].second, "AcDbLine");
}
