#include "graphics/gi/QvGiPathNode.h"
#include "graphics/gs/QvGsNode.h"
#include "viewer/PickDrawableBase.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class PickDrawable : public PickDrawableBase
{
public:
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw*) const override { return true; }
};

TEST(PickDrawableBaseTest, AnswersNoIdAndKeepsItsNode)
{
  QvStaticRxObject<PickDrawable> drawable;
  EXPECT_EQ(drawable.drawableKind(), 0u);
  EXPECT_FALSE(drawable.hasDatabaseId());
  EXPECT_TRUE(drawable.drawableId().isNullId());
  EXPECT_EQ(drawable.reservedDrawableQuery(), 0u);
  EXPECT_FALSE(drawable.graphicsNode());
  QvGsCache* node = reinterpret_cast<QvGsCache*>(&drawable);
  drawable.attachGraphicsNode(node);
  EXPECT_EQ(drawable.graphicsNode(), node);
  drawable.attachGraphicsNode(nullptr);
  EXPECT_FALSE(drawable.graphicsNode());
}

TEST(PickDrawableBaseTest, SetPickedChangesOnlyBitZero)
{
  const struct
  {
    std::uint32_t status;
    bool picked;
    std::uint32_t expected;
  } cases[] = {{0x6, true, 0x7},          {0x7, false, 0x6},         {0x0, true, 0x1},
               {0x1, true, 0x1},          {0x0, false, 0x0},         {0xFFFFFFFF, false, 0xFFFFFFFE},
               {0xFFFFFFFE, true, 0xFFFFFFFF}};
  for (const auto& c : cases) {
    QvGiLocalDrawableDesc node;
    node.status = c.status;
    node.setPicked(c.picked);
    EXPECT_EQ(node.status, c.expected) << std::hex << c.status << " " << c.picked;
  }
}

}
