#include "entities/text/QvDbAttribute.h"
#include "entities/text/QvDbAttributeDefinition.h"
#include "entities/text/QvDbMText.h"
#include "entities/text/QvDbText.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "objects/fields/QvDbField.h"
#include "TextDrawingSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>

// Text on the bitmap device: the drawing context's simple text, and the grey boxes under
// the field text of texts, attributes and MTexts while the host's FIELDDISPLAY is on.

namespace {

constexpr double kSimpleTextHeight = 10.0;
constexpr COLORREF kFieldGrey = RGB(192, 192, 192);

// Simple text of the drawing context at the origin, kSimpleTextHeight high.
class SimpleText : public QvGiDrawable
{
public:
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    worldDraw->traitsInterface().setColorIndex(2);
    worldDraw->drawContext()->drawSimpleText(*worldDraw, QvGePoint3d::originPoint, kSimpleTextHeight, width, oblique, text);
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

  const char16_t* text = u"HHH";
  double width = 1.0;
  double oblique = 0.0;
};

// The pixels that pass the test: left, top, right, bottom; left above right when none.
template <class Test>
std::array<int, 4> boxOf(const Rendering& drawn, Test test)
{
  std::array<int, 4> box{INT_MAX, INT_MAX, -1, -1};
  for (int y = 0; y < drawn.height; ++y)
    for (int x = 0; x < drawn.width; ++x)
      if (test(x, y))
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
  return box;
}

class TextOnBitmapTest : public TextDrawingTest
{
protected:
  // Draws the drawable 400 by 200 pixels, 10 to a drawing unit, (15, 5) in the middle.
  Rendering renderFixed(QvGiDrawable* drawable)
  {
    return renderDrawable(drawing.get(), drawable, 400, 200,
                          [](const QvGeExtents3d&) { return Placement{QvGePoint3d(15, 5, 0), 40.0, 20.0}; });
  }
  // Into model space; an attribute, which no block record lists, only owned by it.
  void addEntity(QvDbEntity* entity)
  {
    if (QvDbAttribute::cast(entity)) {
      entity->setPropertiesFromDatabase(drawing.get());
      drawing->addObject(entity, modelSpaceRecordId(drawing.get()));
      return;
    }
    addToModelSpace(entity);
  }
  // Gives the entity the text field "ab " and a field that shows 1234.
  static void attachTextField(QvDbEntity* entity)
  {
    QvSmartPtr<QvDbField> text = QvDbField::makeObject();
    text->setEvaluatorId(u"_text");
    text->setFieldCode(u"ab %<\\_FldIdx 0>%");
    entity->attachField(u"TEXT", text.get());
    QvSmartPtr<QvDbField> value = QvDbField::makeObject();
    value->setEvaluatorId(u"AcVar");
    value->setFieldCode(u"\\AcVar Author");
    value->setValueString(u"1234");
    text->attachField(u"", value.get());
  }
};

} // namespace

// The text lies in the built-in font on the baseline from the position, as high as asked
// (the capital H reaches it); width and oblique angle change nothing.
TEST_F(TextOnBitmapTest, SimpleTextDrawsInTheBuiltInFontAtTheHeight)
{
  QvStaticRxObject<SimpleText> text;
  const Rendering upright = renderFixed(&text);
  const auto inked = [&](int x, int y) { return upright.at(x, y); };
  const std::array<int, 4> ink = boxOf(upright, inked);
  const QvGePoint2d origin = upright.devicePoint(QvGePoint3d::originPoint);
  const QvGePoint2d top = upright.devicePoint(QvGePoint3d(0, kSimpleTextHeight, 0));
  EXPECT_NEAR(ink[1], top.y, 1.5);
  EXPECT_NEAR(ink[3], origin.y, 1.5);
  EXPECT_GE(ink[0], origin.x - 1);
  EXPECT_LE(ink[2], upright.devicePoint(QvGePoint3d(3 * kSimpleTextHeight, 0, 0)).x);
  // Three letters: three runs of inked columns.
  int runs = 0;
  bool previous = false;
  for (int x = 0; x < upright.width; ++x) {
    bool column = false;
    for (int y = 0; y < upright.height && !column; ++y)
      column = inked(x, y);
    runs += column && !previous;
    previous = column;
  }
  EXPECT_EQ(runs, 3);

  text.width = 3.0;
  text.oblique = 0.5;
  EXPECT_EQ(renderFixed(&text).drawn, upright.drawn);
}

// Field text shows on grey from its ink's left to its end, as high as the font reaches,
// while FIELDDISPLAY is on; not with it off, and never for text without a field.
TEST_F(TextOnBitmapTest, FieldTextShowsOnGreyWhileFieldDisplayIsOn)
{
  const struct
  {
    const char* what;
    QvSmartPtr<QvDbEntity> (*make)();
    bool field;
    std::int16_t display;
    bool grey;
  } cases[] = {
      {"text", [] { return QvSmartPtr<QvDbEntity>(QvDbText::makeObject()); }, true, 1, true},
      {"text, display off", [] { return QvSmartPtr<QvDbEntity>(QvDbText::makeObject()); }, true, 0, false},
      {"text without field", [] { return QvSmartPtr<QvDbEntity>(QvDbText::makeObject()); }, false, 1, false},
      {"attribute", [] { return QvSmartPtr<QvDbEntity>(QvDbAttribute::makeObject()); }, true, 1, true},
      {"attribute, display off", [] { return QvSmartPtr<QvDbEntity>(QvDbAttribute::makeObject()); }, true, 0, false},
      {"definition", [] { return QvSmartPtr<QvDbEntity>(QvDbAttributeDefinition::makeObject()); }, true, 1, true},
      {"mtext", [] { return QvSmartPtr<QvDbEntity>(QvDbMText::makeObject()); }, true, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QvSmartPtr<QvDbEntity> entity = c.make();
    if (QvSmartPtr<QvDbMText> mtext = QvDbMText::cast(entity.get())) {
      mtext->putTextHeight(kSimpleTextHeight);
      mtext->putContents(u"ab 1234");
    } else {
      QvSmartPtr<QvDbText> text = QvDbText::cast(entity.get());
      text->putHeight(kSimpleTextHeight);
      text->putTextString(u"ab 1234");
      // A definition's extents are its tag's.
      if (QvDbAttributeDefinition::cast(entity.get()))
        static_cast<QvDbAttributeImpl*>(text->objectImpl())->tag = u"ab 1234";
    }
    addEntity(entity.get());
    if (c.field)
      attachTextField(entity.get());
    drawing->hostServices()->setFIELDDISPLAY(c.display);
    const Rendering drawn = render(entity.get());
    const std::array<int, 4> ink =
        boxOf(drawn, [&](int x, int y) { return drawn.at(x, y) && drawn.colorAt(x, y) != kFieldGrey; });
    const std::array<int, 4> grey =
        boxOf(drawn, [&](int x, int y) { return drawn.at(x, y) && drawn.colorAt(x, y) == kFieldGrey; });
    ASSERT_EQ(grey[0] <= grey[2], c.grey);
    if (c.grey) {
      // Under "1234" only: "ab " takes more than a quarter of the line, the digits reach
      // its end (their last advance beyond the ink at most); the box spans the glyphs.
      EXPECT_GT(grey[0], ink[0] + (ink[2] - ink[0]) / 4);
      EXPECT_GE(grey[2], ink[2] - 1);
      EXPECT_LE(grey[2], ink[2] + drawn.scale * kSimpleTextHeight / 2);
      EXPECT_LE(grey[1], ink[1] + 1);
      EXPECT_GE(grey[3], ink[3] - 1);
    }
  }
}
