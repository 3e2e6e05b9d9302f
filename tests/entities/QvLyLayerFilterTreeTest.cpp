#include "database/core/QvDbXrecord.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "EntityTestSupport.h"
#include "objects/filters/QvLyLayerFilter.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

// The layer filter tree of a drawing, saved into xrecords under the layer table and
// loaded back.

namespace {

class LayerFilterTreeTest : public EntityTest
{
protected:
  void SetUp() override
  {
    EntityTest::SetUp();
    m_manager = QvLyLayerFilterManagerImpl::makeThroughClass();
    m_manager->setDatabase(m_database.get());
  }
  void TearDown() override
  {
    m_manager = nullptr;
    EntityTest::TearDown();
  }
  // Each filter of the tree below the filter as "depth class name expression ids",
  // children after their parent.
  static void describe(const QvLyLayerFilter* filter, int depth, std::vector<std::string>& lines)
  {
    for (const QvSmartPtr<QvLyLayerFilter>& child : filter->children()) {
      std::string line = std::to_string(depth) + " " + child->classOf()->className().toUtf8() + " " +
                         child->filterName().toUtf8() + " " + child->expression().toUtf8();
      if (const QvSmartPtr<QvLyLayerGroup> group = QvLyLayerGroup::cast(child.get()))
        for (const QvDbObjectId& id : group->layerIds())
          line += " " + id.handleOf().toText().toUtf8();
      lines.push_back(line);
      describe(child.get(), depth + 1, lines);
    }
  }
  std::vector<std::string> describe(const QvLyLayerFilter* root)
  {
    std::vector<std::string> lines;
    describe(root, 0, lines);
    return lines;
  }

  QvSmartPtr<QvLyLayerFilterManagerImpl> m_manager;
};

TEST_F(LayerFilterTreeTest, ADrawingWithoutFiltersHasTheBuiltInOnes)
{
  QvSmartPtr<QvLyLayerFilter> root;
  QvSmartPtr<QvLyLayerFilter> current;
  EXPECT_EQ(m_manager->loadFilters(root, current), eOk);
  EXPECT_EQ(root->filterName(), QvString(u"All"));
  EXPECT_EQ(current, root);
  EXPECT_EQ(describe(root.get()), (std::vector<std::string>{"0 QvLyInUseFilter All Used Layers "}));
  EXPECT_FALSE(root->setFilterName(u"A#B"));
  EXPECT_EQ(root->filterName(), QvString(u"All"));
}

TEST_F(LayerFilterTreeTest, EveryFilterHoldsChildrenAndIsOnlyItself)
{
  QvSmartPtr<QvLyLayerFilter> root;
  QvSmartPtr<QvLyLayerFilter> current;
  ASSERT_EQ(m_manager->loadFilters(root, current), eOk);
  const QvSmartPtr<QvLyLayerFilter> plain = QvLyLayerFilter::makeThroughClass();
  plain->setFilterName(u"Walls");
  plain->setExpression(u"NAME==\"W*\"");
  const QvSmartPtr<QvLyLayerFilter> twin = QvLyLayerFilter::makeThroughClass();
  twin->setFilterName(u"Walls");
  twin->setExpression(plain->expression());
  const QvSmartPtr<QvLyLayerGroup> group = QvLyLayerGroup::makeThroughClass();
  for (const QvLyLayerFilter* filter : {root.get(), root->children().front().get(), plain.get(),
                                        static_cast<QvLyLayerFilter*>(group.get())}) {
    SCOPED_TRACE(filter->filterName().toUtf8());
    EXPECT_TRUE(filter->canHoldChildren());
    EXPECT_FALSE(filter->isPlaceholderFilter());
    EXPECT_EQ(filter->parsedExpression(), nullptr);
    EXPECT_TRUE(filter->isSameFilter(filter));
    EXPECT_FALSE(filter->isSameFilter(twin.get()));
    EXPECT_FALSE(filter->isSameFilter(nullptr));
  }
}

// Groups three deep and a plain filter, the innermost group current, save and load back
// unchanged; a child of "All Used Layers" is not saved.
TEST_F(LayerFilterTreeTest, TreesSaveAndLoadUnchanged)
{
  const QvDbObjectId layerZero = m_database->databaseImpl()->layerZeroId;
  QvSmartPtr<QvLyLayerFilter> root;
  QvSmartPtr<QvLyLayerFilter> current;
  m_manager->loadFilters(root, current);
  const QvSmartPtr<QvLyLayerFilter> plain = QvLyLayerFilter::makeThroughClass();
  plain->setFilterName(u"Walls");
  plain->setExpression(u"NAME==\"W*\"");
  root->appendChild(plain.get());
  QvSmartPtr<QvLyLayerFilter> parent = root;
  QvSmartPtr<QvLyLayerGroup> innermost;
  for (const char16_t* name : {u"Outer", u"Middle", u"Inner"}) {
    QvSmartPtr<QvLyLayerGroup> group = QvLyLayerGroup::makeThroughClass();
    group->setFilterName(name);
    group->addLayerId(layerZero);
    parent->appendChild(group.get());
    parent = group;
    innermost = group;
  }
  root->children().front()->appendChild(QvLyLayerFilter::makeThroughClass().get());
  const std::vector<std::string> saved = describe(root.get());
  m_manager->saveFilters(root.get(), innermost.get());

  QvSmartPtr<QvLyLayerFilter> loaded;
  QvSmartPtr<QvLyLayerFilter> loadedCurrent;
  EXPECT_EQ(m_manager->loadFilters(loaded, loadedCurrent), eOk);
  std::vector<std::string> expected = saved;
  expected.erase(expected.begin() + 1);
  EXPECT_EQ(describe(loaded.get()), expected);
  EXPECT_EQ(loadedCurrent->filterName(), QvString(u"Inner"));
  EXPECT_EQ(loadedCurrent->parentFilter()->filterName(), QvString(u"Middle"));

  // Saving again replaces the stored tree.
  m_manager->saveFilters(loaded.get(), loaded.get());
  m_manager->loadFilters(loaded, loadedCurrent);
  EXPECT_EQ(describe(loaded.get()), expected);
  EXPECT_EQ(loadedCurrent, loaded);
}

// A stored filter whose children hold its own xrecord stops with an error instead of
// loading without end.
TEST_F(LayerFilterTreeTest, AGroupThatContainsItselfStops)
{
  QvSmartPtr<QvLyLayerFilter> root;
  QvSmartPtr<QvLyLayerFilter> current;
  m_manager->loadFilters(root, current);
  const QvSmartPtr<QvLyLayerGroup> group = QvLyLayerGroup::makeThroughClass();
  group->setFilterName(u"Loop");
  root->appendChild(group.get());
  m_manager->saveFilters(root.get(), root.get());
  // The group's xrecord, then its own children's dictionary made to list it.
  const QvSmartPtr<QvDbObject> layers = m_database->layerTableId().openObjectOrThrow(kForRead);
  const QvSmartPtr<QvDbDictionary> extension(layers->extensionDictionaryId().openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbDictionary> stored(extension->openEntry(u"ACLYDICTIONARY", kForRead));
  const QvDbObjectId groupId = stored->entries()[0].id;
  {
    const QvSmartPtr<QvDbXrecord> xrecord(groupId.openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbDictionary> own(xrecord->extensionDictionaryId().openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbDictionary> children(own->findEntryId(u"ACLYDICTIONARY").openObjectOrThrow(kForWrite));
    children->dictionaryImpl()->appendEntry(u"*A1", groupId);
  }
  EXPECT_EQ(errorCodeOf([&] { m_manager->loadFilters(root, current); }), eInvalidInput);
}

} // namespace
