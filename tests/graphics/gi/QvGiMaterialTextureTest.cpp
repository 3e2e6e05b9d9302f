#include "graphics/gi/QvGiMaterialTexture.h"

#include "runtime/QvRuntimeFixture.h"

namespace {

class MaterialTextureTest : public RuntimeTest
{
};

TEST_F(MaterialTextureTest, TexturesAreMadeByNameWithTheirDefaults)
{
  QvSmartPtr<QvGiWoodTexture> wood(QvRxClass::findByName(QvString(u"QvGiWoodTexture")));
  QvSmartPtr<QvGiMarbleTexture> marble(QvRxClass::findByName(QvString(u"QvGiMarbleTexture")));
  ASSERT_FALSE(wood.isNull());
  ASSERT_FALSE(marble.isNull());
  EXPECT_EQ(wood->textureKind(), 0);
  EXPECT_EQ(marble->textureKind(), 1);
  for (const QvGiMaterialColor* color : {&wood->firstColor(), &wood->secondColor(), &marble->firstColor()}) {
    EXPECT_EQ(color->method, 0u);
    EXPECT_EQ(color->factor, 1.0);
    EXPECT_EQ(color->color.word(), 0xC2000000u);
  }
  EXPECT_TRUE(wood->sameTextureKind(QvGiWoodTexture::makeThroughClass().get()));
  EXPECT_FALSE(wood->sameTextureKind(marble.get()));
}

TEST_F(MaterialTextureTest, SettersStoreWhatTheyAreGiven)
{
  QvSmartPtr<QvGiWoodTexture> wood = QvGiWoodTexture::makeThroughClass();
  wood->setSecondColor(QvGiMaterialColor{2, 0.5, EntityColor(0xC3000005)});
  wood->setFirstValue(1.5);
  wood->setSecondValue(2.5);
  wood->setThirdValue(3.5);
  EXPECT_EQ(wood->secondColor().method, 2u);
  EXPECT_EQ(wood->secondColor().factor, 0.5);
  EXPECT_EQ(wood->secondColor().color.word(), 0xC3000005u);
  EXPECT_EQ(wood->firstColor().method, 0u);
  EXPECT_EQ(wood->firstValue(), 1.5);
  EXPECT_EQ(wood->secondValue(), 2.5);
  EXPECT_EQ(wood->thirdValue(), 3.5);
}

}
