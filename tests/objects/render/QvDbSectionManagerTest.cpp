#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbLine.h"
#include "entities/section/QvDbSection.h"
#include "objects/render/QvDbSectionManager.h"
#include "RenderTestSupport.h"

// Section managers: their DXF id list after the count, the sections a pending rebuild
// collects when written, and the ids a file keeps.

namespace {

class SectionManagerTest : public RenderTest
{
protected:
  QvDbObjectId appendSection()
  {
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(
        modelSpaceRecordId(m_database.get()).openObjectOrThrow(kForWrite));
    const QvSmartPtr<QvDbSection> section = QvDbSection::makeObject();
    return modelSpace->appendEntity(section.get());
  }
  QvDbObjectId appendLine()
  {
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(
        modelSpaceRecordId(m_database.get()).openObjectOrThrow(kForWrite));
    const QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
    return modelSpace->appendEntity(line.get());
  }
};

} // namespace

TEST_F(SectionManagerTest, DxfTakesTheIdsFollowingTheCount)
{
  const QvDbObjectId first = appendSection();
  const QvDbObjectId second = appendSection();
  const std::string a = first.handleOf().toText().toUtf8();
  const std::string b = second.handleOf().toText().toUtf8();
  const struct
  {
    std::string groups;
    bool rebuild;
    std::vector<QvDbObjectId> ids;
  } cases[] = {
      {"70\n0\n90\n5\n330\n" + a + "\n330\n" + b + "\n", false, {first, second}},
      {"70\n1\n90\n1\n330\n" + b + "\n", true, {second}},
      // Only a 330 straight after the count is listed.
      {"70\n2\n90\n1\n5\n7C3\n330\n" + a + "\n", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.groups);
    const QvSmartPtr<QvDbSectionManager> manager =
        fromDxfText<QvDbSectionManager>("0\nSECTION_MANAGER\n5\n7C0\n100\nAcDbSectionManager\n" + c.groups);
    ASSERT_EQ(lastResult(), eOk);
    EXPECT_EQ(manager->rebuildPending(), c.rebuild);
    const QvArray<QvDbObjectId> ids = manager->sectionIds();
    EXPECT_EQ(std::vector<QvDbObjectId>(ids.begin(), ids.begin() + ids.length()), c.ids);
    const QvSmartPtr<QvDbSectionManager> back = throughDxf(manager.get(), DxfForm::text);
    EXPECT_EQ(back->rebuildPending(), c.rebuild);
    EXPECT_EQ(back->sectionIds().length(), ids.length());
  }
}

// A pending rebuild appends every section of the blocks to the ids already listed, once,
// when the manager is written; a drawing file leaves erased sections out, a copy keeps
// them.
TEST_F(SectionManagerTest, WritingCollectsSectionsAndFilesLeaveErasedOnesOut)
{
  const QvDbObjectId first = appendSection();
  appendLine();
  const QvDbObjectId second = appendSection();
  QvSmartPtr<QvDbSectionManager> manager = added<QvDbSectionManager>();
  ASSERT_TRUE(manager->rebuildPending());
  manager->managerImpl()->sectionIds.append(second);

  const QvSmartPtr<QvDbSectionManager> copy = throughCopy(manager.get());
  EXPECT_FALSE(manager->rebuildPending());
  EXPECT_FALSE(copy->rebuildPending());
  const std::vector<QvDbObjectId> expected{second, first, second};
  const QvArray<QvDbObjectId> ids = copy->sectionIds();
  EXPECT_EQ(std::vector<QvDbObjectId>(ids.begin(), ids.begin() + ids.length()), expected);
  // Written again, nothing more is collected.
  EXPECT_EQ(throughCopy(manager.get())->sectionIds().length(), 3u);

  {
    const QvSmartPtr<QvDbSection> erased(first.openObjectOrThrow(kForWrite));
    ASSERT_EQ(erased->setErased(true), eOk);
  }
  const QvSmartPtr<QvDbSectionManager> filed = throughDwgFile(manager.get(), kDwgR2007);
  const QvArray<QvDbObjectId> kept = filed->sectionIds();
  EXPECT_EQ(std::vector<QvDbObjectId>(kept.begin(), kept.begin() + kept.length()),
            (std::vector<QvDbObjectId>{second, second}));
  EXPECT_EQ(throughCopy(manager.get())->sectionIds().length(), 3u);
}
