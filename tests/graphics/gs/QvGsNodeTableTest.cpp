#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gs/QvGsModel.h"
#include "graphics/gs/QvGsNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The model finds the nodes of drawables held by id through their ids.

namespace {

// A drawable named by an id stub of its own, in a database told only by its address.
class IdDrawable : public QvStaticRxObject<QvGiDrawable>
{
public:
  IdDrawable(QvDbDatabase* database, std::uint64_t handle)
      : stub(database, QvDbHandleValue(handle))
  {
  }
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw*) const override { return true; }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return true; }
  QvDbObjectId drawableId() const override { return QvDbObjectId(const_cast<QvIdStub*>(&stub)); }

  QvIdStub stub;
};

QvDbDatabase* fakeDatabase(int which)
{
  static char databases[2];
  return reinterpret_cast<QvDbDatabase*>(&databases[which]);
}

} // namespace

// Thousands of nodes come and go in an order unlike the one they came in: every node
// left is found, every one gone is not, and the count follows.
TEST(QvGsNodeTableTest, NodesStayFoundWhileOthersComeAndGo)
{
  const QvSmartPtr<QvGsBaseModel> model = QvRxObjectImpl<QvGsBaseModel>::createObject();
  std::vector<std::unique_ptr<IdDrawable>> drawables;
  std::vector<QvGsNode*> nodes;
  for (std::uint64_t handle = 1; handle <= 5000; ++handle) {
    drawables.push_back(std::make_unique<IdDrawable>(fakeDatabase(0), handle));
    nodes.push_back(model->nodeFor(drawables.back().get()));
  }
  ASSERT_EQ(model->nodeCount(), 5000u);
  for (std::size_t i = 0; i < nodes.size(); i += 3) {
    model->detachNode(nodes[i]);
    nodes[i] = nullptr;
  }
  EXPECT_EQ(model->nodeCount(), 5000u - 1667u);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    ASSERT_EQ(model->findNode(drawables[i]->drawableId()), nodes[i]) << i;
    ASSERT_EQ(model->findNode(drawables[i].get()), nodes[i]) << i;
  }
  // A node made again after its first went is found in its place.
  QvGsNode* again = model->nodeFor(drawables[3].get());
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(model->findNode(drawables[3]->drawableId()), again);
  EXPECT_EQ(model->nodeCount(), 5000u - 1666u);
}

// An id of another database redirected to a drawable's stub finds the drawable's node,
// as ids that compare equal must; an id of the drawable's own database redirected there
// does not, since it does not compare equal.
TEST(QvGsNodeTableTest, RedirectedIdsFindTheNodeTheyCompareEqualTo)
{
  const QvSmartPtr<QvGsBaseModel> model = QvRxObjectImpl<QvGsBaseModel>::createObject();
  IdDrawable target(fakeDatabase(0), 0x10);
  QvGsNode* node = model->nodeFor(&target);
  QvIdStub otherDatabase(fakeDatabase(1), QvDbHandleValue(0x20));
  QvIdStub sameDatabase(fakeDatabase(0), QvDbHandleValue(0x30));
  for (QvIdStub* stub : {&otherDatabase, &sameDatabase}) {
    stub->flags |= kStubRedirected;
    stub->setItem(kStubItemRedirect, &target.stub);
  }
  EXPECT_EQ(model->findNode(QvDbObjectId(&otherDatabase)), node);
  EXPECT_EQ(model->findNode(QvDbObjectId(&sameDatabase)), nullptr);
}
