#include "database/core/QvDbPropertyUtils.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbLine.h"
#include "entities/text/QvDbText.h"
#include "geometry/QvGeExtents3d.h"
#include "graphics/gs/SampleDeviceTestSupport.h"
#include "platform/win32/WinGdi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Texts and block references whose whole box is under a pixel draw from the graphics
// cache as the pixel at the middle of their box, in their first colour; larger ones,
// other entities and direct drawing draw their geometry.

namespace {

constexpr int kSize = 64;
constexpr std::int16_t kTextColor = 1;
constexpr std::int16_t kReferenceColor = 3;
constexpr std::int16_t kLineColor = 5;
// 2 mm: two pixels wide at a lineweight scale of 0.01.
constexpr std::int16_t kReferenceLineweight = 200;

class TinyDrawableRenderTest : public SampleDeviceTest
{
protected:
  void SetUp() override
  {
    SampleDeviceTest::SetUp();
    drawing = host->makeDatabase(true, 0);
    const QvSmartPtr<QvDbSymbolTable> blocks(drawing->blockTableId().openObjectOrThrow(kForWrite));
    const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
    block->setName(u"MARK");
    blocks->add(block.get());
    const QvSmartPtr<QvDbLine> diagonal = QvDbLine::makeObject();
    diagonal->putStartPoint(QvGePoint3d(0, 0, 0));
    diagonal->putEndPoint(QvGePoint3d(0.6, 0.6, 0));
    diagonal->setColorIndex(kColorIndexByBlock);
    diagonal->setLineWeight(kLineweightByBlock);
    block->appendEntity(diagonal.get());
    const QvSmartPtr<QvDbCircle> circle = QvDbCircle::makeObject();
    circle->putCenter(QvGePoint3d(0.3, 0.3, 0));
    circle->putRadius(0.3);
    circle->setColorIndex(kColorIndexByBlock);
    circle->setLineWeight(kLineweightByBlock);
    block->appendEntity(circle.get());

    QvSmartPtr<QvDbBlockTableRecord> space(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForWrite));
    const QvSmartPtr<QvDbText> text = QvDbText::makeObject();
    text->setPropertiesFromDatabase(drawing.get());
    text->putPosition(QvGePoint3d(2, 2, 0));
    text->putHeight(0.2);
    text->putTextString(u"Tiny");
    text->setColorIndex(kTextColor);
    space->appendEntity(text.get());
    const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::makeObject();
    reference->setPropertiesFromDatabase(drawing.get());
    space->appendEntity(reference.get());
    reference->setBlockTableRecord(block->objectImpl()->objectId());
    reference->setPosition(QvGePoint3d(6, 2, 0));
    reference->setColorIndex(kReferenceColor);
    reference->setLineWeight(kReferenceLineweight);
    const QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
    line->setPropertiesFromDatabase(drawing.get());
    line->putStartPoint(QvGePoint3d(10, 2, 0));
    line->putEndPoint(QvGePoint3d(10.6, 2.4, 0));
    line->setColorIndex(kLineColor);
    space->appendEntity(line.get());
    textBox = boxOf(*text);
    referenceBox = boxOf(*reference);
  }
  void TearDown() override
  {
    drawing = nullptr;
    SampleDeviceTest::TearDown();
  }

  static QvGeExtents3d boxOf(const QvDbEntity& entity)
  {
    QvGeExtents3d box;
    EXPECT_EQ(entity.geometricExtents(box), eOk);
    return box;
  }

  // Model space drawn by a bitmap device, from a cache model or directly, in a plan view
  // of the field's width around (6, 2.3), lineweights shown at the scale: its pixels row by
  // row, top down.
  std::vector<COLORREF> render(double field, bool cached, double lineweightScale = 0.0)
  {
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
    QvStaticRxObject<QvGiContextForDbDatabase> context;
    context.bindDatabase(drawing.get());
    std::vector<COLORREF> pixels;
    {
      const ViewOnDevice made = newViewOnDevice(context, kSize, kSize, cached);
      made.view->setLineweightScale(lineweightScale);
      made.view->setCamera(kTarget + QvGeVector3d(0, 0, 1), kTarget, QvGeVector3d(0, 1, 0), field, field, 0);
      made.view->addDrawable(modelSpace.get(), made.model.get());
      made.bitmap->updateViews();
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
          pixels.push_back(GetPixel(made.bitmap->dibSection().dc(), x, y));
    }
    context.bindDatabase(nullptr);
    return pixels;
  }

  // The pixels of the colour index, as indexes into the picture.
  static std::vector<int> pixelsOf(const std::vector<COLORREF>& picture, std::int16_t color)
  {
    std::vector<int> found;
    for (int i = 0; i < int(picture.size()); ++i)
      if (picture[std::size_t(i)] == indexPalette()[std::size_t(color)])
        found.push_back(i);
    return found;
  }

  // The pixel of the middle of the box in the view of the field.
  static void expectMiddlePixel(int index, const QvGeExtents3d& box, double field)
  {
    const QvGePoint3d middle = box.minPoint() + (box.maxPoint() - box.minPoint()) * 0.5;
    const double scale = kSize / field;
    EXPECT_NEAR(index % kSize, kSize / 2 + (middle.x - kTarget.x) * scale, 1.0);
    EXPECT_NEAR(index / kSize, kSize / 2 - (middle.y - kTarget.y) * scale, 1.0);
  }

  static inline const QvGePoint3d kTarget{6, 2.3, 0};
  QvSmartPtr<QvDbDatabase> drawing;
  QvGeExtents3d textBox;
  QvGeExtents3d referenceBox;
};

TEST_F(TinyDrawableRenderTest, TextsAndReferencesUnderAPixelDrawTheirMiddlePixelFromTheCache)
{
  // A pixel a unit: the text (0.2 tall), the reference (0.6 across) and the line all fall
  // under a pixel.
  constexpr double kTiny = kSize;
  ASSERT_LT(textBox.maxPoint().x - textBox.minPoint().x, 1.0);
  const std::vector<COLORREF> cached = render(kTiny, true);
  const std::vector<COLORREF> direct = render(kTiny, false);
  const std::vector<int> text = pixelsOf(cached, kTextColor);
  ASSERT_EQ(text.size(), 1u);
  expectMiddlePixel(text[0], textBox, kTiny);
  const std::vector<int> reference = pixelsOf(cached, kReferenceColor);
  ASSERT_EQ(reference.size(), 1u);
  expectMiddlePixel(reference[0], referenceBox, kTiny);
  // Directly the reference draws its line and circle; a line stays a line from the cache.
  EXPECT_GT(pixelsOf(direct, kReferenceColor).size(), 1u);
  EXPECT_FALSE(pixelsOf(cached, kLineColor).empty());
  EXPECT_EQ(pixelsOf(cached, kLineColor), pixelsOf(direct, kLineColor));
  // Lineweights shown, the reference's pen two pixels wide paints a dot of its width as
  // it does directly.
  const std::vector<int> heavy = pixelsOf(render(kTiny, true, 0.01), kReferenceColor);
  EXPECT_GT(heavy.size(), 1u);
  EXPECT_EQ(heavy, pixelsOf(render(kTiny, false, 0.01), kReferenceColor));

  // Four pixels a unit: the text is over three pixels long and the reference over two
  // across, and the cache draws what direct drawing draws.
  constexpr double kLarger = kSize / 4.0;
  const std::vector<COLORREF> larger = render(kLarger, true);
  EXPECT_GT(pixelsOf(larger, kTextColor).size(), 1u);
  EXPECT_GT(pixelsOf(larger, kReferenceColor).size(), 4u);
  EXPECT_EQ(larger, render(kLarger, false));
}

} // namespace
