#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/QvDbLine.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsModel.h"
#include "graphics/gs/QvRxDispatchImpl.h"
#include "graphics/gs/SampleDeviceTestSupport.h"
#include "platform/win32/GdiCanvas.h"
#include "platform/win32/WinGdi.h"
#include "runtime/EntityColor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// The foreground colour, index 7, drawn by the bitmap device on black: white, whatever
// way an entity comes to it and whichever frame draws it; and colours through the plot
// styles of a drawing that has them.

namespace {

using ColorRenderTest = SampleDeviceTest;

// A drawable with no traits of its own whose one line asks for index 7 before any other
// colour: the traits it starts from already mean the foreground.
class ForegroundLine : public QvStaticRxObject<QvGiDrawable>
{
public:
  static constexpr double kY = -20;

  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw* draw) const override
  {
    draw->traitsInterface().setColorIndex(kColorIndexForeground);
    const QvGePoint3d points[] = {{-20, kY, 0}, {20, kY, 0}};
    draw->worldGeometry().drawPolyline(2, points);
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }
};

TEST_F(ColorRenderTest, ForegroundEntitiesDrawWhiteOnBlackInEveryFrameDirectOrCached)
{
  // Lines in a new drawing, whose layer "0" has colour 7: by layer first, index 7, by
  // block (the foreground in model space), red, and index 7 again after the red.
  const QvSmartPtr<QvDbDatabase> drawing = host->makeDatabase(true, 0);
  struct Row
  {
    double y;
    std::int16_t color;
    COLORREF expected;
  };
  const Row rows[] = {{16, kColorIndexByLayer, kWhite},
                      {8, kColorIndexForeground, kWhite},
                      {0, kColorIndexByBlock, kWhite},
                      {-8, 1, kRed},
                      {-16, kColorIndexForeground, kWhite}};
  {
    QvSmartPtr<QvDbBlockTableRecord> space(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForWrite));
    for (const Row& row : rows) {
      QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
      line->setPropertiesFromDatabase(drawing.get());
      line->putStartPoint(QvGePoint3d(-20, row.y, 0));
      line->putEndPoint(QvGePoint3d(20, row.y, 0));
      line->setColorIndex(row.color);
      space->appendEntity(line.get());
    }
  }
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing.get());
  ForegroundLine foregroundLine;
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached" : "direct");
    const ViewOnDevice made = newViewOnDevice(context, 64, 64, cached);
    ExGsGDIBitmapVectorizeDevice& bitmap = *made.bitmap;
    const QvSmartPtr<QvGsModel>& model = made.model;
    const QvSmartPtr<QvGsBaseVectorizeView>& view = made.view;
    view->setCamera(QvGePoint3d(0, 0, 1), QvGePoint3d(), QvGeVector3d(0, 1, 0), 64, 64, 0);
    view->addDrawable(&foregroundLine, model.get());
    view->addDrawable(modelSpace.get(), model.get());
    ASSERT_EQ(view->cachedDrawableCount(), cached ? 2 : 0);
    for (int frame = 1; frame <= 2; ++frame) {
      SCOPED_TRACE(frame);
      bitmap.invalidateAll();
      bitmap.updateViews();
      // World y is pixel row 32 - y; each line's colour, as "y:colour".
      const auto colorAt = [&](double y) {
        return std::to_string(int(y)) + ":" + std::to_string(GetPixel(bitmap.dibSection().dc(), 32, int(32 - y)));
      };
      std::vector<std::string> drawn{colorAt(ForegroundLine::kY)};
      std::vector<std::string> expected{std::to_string(int(ForegroundLine::kY)) + ":" + std::to_string(kWhite)};
      for (const Row& row : rows) {
        drawn.push_back(colorAt(row.y));
        expected.push_back(std::to_string(int(row.y)) + ":" + std::to_string(row.expected));
      }
      EXPECT_EQ(drawn, expected);
    }
  }
  context.bindDatabase(nullptr);
}

// A colour-dependent plot-style table of its own: a style for some colour indexes, the
// default one for the others; it counts what it is asked.
class PlotStyleContext : public QvStaticRxObject<QvGiContext>
{
public:
  std::int32_t plotStyleKind() const override { return kind; }
  void plotStyleByColorIndex(std::int32_t index, QvPlotStyleData& data) const override
  {
    ++asked;
    const auto found = styles.find(index);
    data = found == styles.end() ? QvPlotStyleData() : found->second;
  }
  std::int32_t kind = 1;
  std::map<std::int32_t, QvPlotStyleData> styles;
  mutable int asked = 0;
};

// One row per colour index from the top: a line, or a square filled or not, whose middle
// is probed.
struct StyledRow
{
  enum Shape
  {
    kLine,
    kFilledSquare,
    kHollowSquare,
  };
  std::int16_t index;
  Shape shape;
  COLORREF onBlack;
  COLORREF onWhite;
};

class StyledRows : public QvStaticRxObject<QvGiDrawable>
{
public:
  explicit StyledRows(const std::vector<StyledRow>& rows)
      : m_rows(rows)
  {
  }
  static double rowY(std::size_t row) { return 24.0 - 8.0 * double(row); }
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw* draw) const override
  {
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
      const double y = rowY(row);
      draw->traitsInterface().setColorIndex(m_rows[row].index);
      draw->traitsInterface().setFillKind(m_rows[row].shape == StyledRow::kFilledSquare ? kFillAlways : kFillNever);
      if (m_rows[row].shape == StyledRow::kLine) {
        const QvGePoint3d points[] = {{-20, y, 0}, {20, y, 0}};
        draw->worldGeometry().drawPolyline(2, points);
      } else {
        const QvGePoint3d square[] = {{-4, y - 3, 0}, {4, y - 3, 0}, {4, y + 3, 0}, {-4, y + 3, 0}};
        draw->worldGeometry().drawPolygon(4, square);
      }
    }
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

private:
  std::vector<StyledRow> m_rows;
};

TEST_F(ColorRenderTest, PlotStylesScreenGreyFillAndSwapTheBackgroundColour)
{
  PlotStyleContext context;
  QvPlotStyleData grey;
  grey.flags[QvPlotStyleData::kGrayscale] = true;
  QvPlotStyleData half;
  half.settings[QvPlotStyleData::kScreening] = 50;
  QvPlotStyleData black;
  black.color = std::uint32_t(kColorByColor) << 24;
  QvPlotStyleData none;
  none.settings[QvPlotStyleData::kScreening] = 0;
  QvPlotStyleData solid;
  solid.settings[QvPlotStyleData::kFillStyle] = QvPlotStyleData::kFillSolid;
  context.styles = {{1, grey}, {3, half}, {5, black}, {6, none}, {4, solid}};
  // Expected colours worked out by hand: red greyed is 30 % of 255; green or white half
  // way to the background rounds 127.5 up; black on black turns white; screening 0 leaves
  // the background; a filled square whose style keeps the object's fill fills solid, an
  // unfilled one whose style fills solid stays unfilled.
  const std::vector<StyledRow> rows = {{1, StyledRow::kLine, RGB(76, 76, 76), RGB(76, 76, 76)},
                                       {3, StyledRow::kLine, RGB(0, 128, 0), RGB(128, 255, 128)},
                                       {5, StyledRow::kLine, kWhite, RGB(0, 0, 0)},
                                       {6, StyledRow::kLine, RGB(0, 0, 0), kWhite},
                                       {2, StyledRow::kFilledSquare, RGB(255, 255, 0), RGB(255, 255, 0)},
                                       {4, StyledRow::kLine, RGB(0, 255, 255), RGB(0, 255, 255)},
                                       {4, StyledRow::kHollowSquare, RGB(0, 0, 0), kWhite}};
  StyledRows drawable(rows);
  for (const bool onWhite : {false, true}) {
    for (const std::int32_t kind : {0, 1}) {
      SCOPED_TRACE(std::string(onWhite ? "white" : "black") + " background, plot style kind " + std::to_string(kind));
      context.kind = kind;
      context.asked = 0;
      const QvSmartPtr<QvGsDevice> device = newBitmapDevice();
      auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
      std::vector<std::uint32_t> palette = indexPalette();
      palette[0] = onWhite ? kWhite : 0;
      bitmap.setPalette(palette.data(), std::uint32_t(palette.size()));
      bitmap.setDrawingContext(&context);
      bitmap.setOutputRect(GsDeviceRect{0, 64, 64, 0});
      const QvSmartPtr<QvGsBaseVectorizeView> view = bitmap.newView();
      bitmap.appendView(view.get());
      view->setLineweightScale(0.0);
      view->setCamera(QvGePoint3d(0, 0, 1), QvGePoint3d(), QvGeVector3d(0, 1, 0), 64, 64, 0);
      view->addDrawable(&drawable, nullptr);
      bitmap.updateViews();
      std::vector<COLORREF> drawn;
      std::vector<COLORREF> expected;
      for (std::size_t row = 0; row < rows.size(); ++row) {
        drawn.push_back(GetPixel(bitmap.dibSection().dc(), 32, int(32 - StyledRows::rowY(row))));
        // Without plot styles each row draws its own colour, a square filled only when asked.
        const COLORREF own = palette[std::size_t(rows[row].index)];
        expected.push_back(kind == 0 ? (rows[row].shape == StyledRow::kHollowSquare ? palette[0] : own)
                                     : (onWhite ? rows[row].onWhite : rows[row].onBlack));
      }
      EXPECT_EQ(drawn, expected);
      // Each style is asked for once per change of the colour index.
      EXPECT_EQ(context.asked, kind == 0 ? 0 : 6);
    }
  }
}

// While dragging, the colour of an entity is its own exclusive-or the background entry,
// so that drawing the drag twice takes it away: a plot style's colour does not stand in.
TEST_F(ColorRenderTest, DraggingDrawsTheEntitysColourWhateverThePlotStyle)
{
  PlotStyleContext context;
  QvPlotStyleData blue;
  blue.color = std::uint32_t(kColorByColor) << 24 | 0x0000FF;
  context.styles = {{1, blue}};
  const std::vector<StyledRow> rows = {{1, StyledRow::kLine, 0, 0}};
  StyledRows drawable(rows);
  const struct
  {
    bool dragging;
    COLORREF drawn;
  } cases[] = {{false, RGB(0, 0, 255)}, {true, RGB(255, 0, 0) ^ RGB(255, 255, 255)}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.dragging);
    const QvSmartPtr<QvGsDevice> device = newBitmapDevice();
    auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
    std::vector<std::uint32_t> palette = indexPalette();
    palette[0] = RGB(255, 255, 255);
    bitmap.setPalette(palette.data(), std::uint32_t(palette.size()));
    bitmap.setDrawingContext(&context);
    bitmap.setOutputRect(GsDeviceRect{0, 64, 64, 0});
    bitmap.propertyDictionary()->setItem(QvString(u"DrawDragging"), QvRxPropDesc::boolValue(row.dragging).get());
    const QvSmartPtr<QvGsBaseVectorizeView> view = bitmap.newView();
    bitmap.appendView(view.get());
    view->setCamera(QvGePoint3d(0, 0, 1), QvGePoint3d(), QvGeVector3d(0, 1, 0), 64, 64, 0);
    view->addDrawable(&drawable, nullptr);
    bitmap.updateViews();
    EXPECT_EQ(GetPixel(bitmap.dibSection().dc(), 32, int(32 - StyledRows::rowY(0))), row.drawn);
  }
}

// Plot styles that fill with a hatch: glyphs fill solid, so that the text stays readable,
// also in a typeface, whose glyphs change the fill kind and so take the plot style's fill
// again; a face after the text takes the hatch.
class SquareGlyphContext : public PlotStyleContext
{
public:
  void textToGeometry(QvGiConveyorGeometry& target, const QvGePoint3d& position, const QvGeVector3d& u,
                      const QvGeVector3d& v, const char16_t*, std::int32_t, bool, const QvGiTextStyle&,
                      const QvGeVector3d*) override
  {
    const QvGePoint3d glyph[] = {position, position + u, position + u + v, position + v};
    target.emitPolygon(4, glyph, nullptr, nullptr);
  }
  bool fillTextSetting() const override { return true; }
};

class StyledText : public QvStaticRxObject<QvGiDrawable>
{
public:
  explicit StyledText(std::uint16_t styleFlags)
  {
    m_style.flags = styleFlags;
    m_style.textSize = 16;
  }
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw* draw) const override
  {
    draw->traitsInterface().setColorIndex(2);
    draw->traitsInterface().setFillKind(kFillAlways);
    draw->geometryInterface().drawTextStyled(QvGePoint3d(-8, -8, 0), QvGeVector3d::zAxisVector,
                                             QvGeVector3d::xAxisVector, u"A", 1, false, m_style);
    const QvGePoint3d square[] = {{-30, -8, 0}, {-14, -8, 0}, {-14, 8, 0}, {-30, 8, 0}};
    draw->worldGeometry().drawPolygon(4, square);
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

private:
  QvGiTextStyle m_style;
};

TEST_F(ColorRenderTest, TypefaceGlyphsFillSolidWhereThePlotStyleHatches)
{
  SquareGlyphContext context;
  QvPlotStyleData hatched;
  hatched.settings[QvPlotStyleData::kFillStyle] = 66;
  context.styles = {{2, hatched}};
  for (const std::uint16_t flags : {std::uint16_t(0), std::uint16_t(kTextStyleShxFont)}) {
    SCOPED_TRACE(flags);
    StyledText drawable(flags);
    const QvSmartPtr<QvGsDevice> device = newBitmapDevice();
    auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
    const std::vector<std::uint32_t> palette = indexPalette();
    bitmap.setPalette(palette.data(), std::uint32_t(palette.size()));
    bitmap.setDrawingContext(&context);
    bitmap.setOutputRect(GsDeviceRect{0, 64, 64, 0});
    const QvSmartPtr<QvGsBaseVectorizeView> view = bitmap.newView();
    bitmap.appendView(view.get());
    view->setCamera(QvGePoint3d(0, 0, 1), QvGePoint3d(), QvGeVector3d(0, 1, 0), 64, 64, 0);
    view->addDrawable(&drawable, nullptr);
    bitmap.updateViews();
    const auto yellowIn = [&](int left, int right) {
      int count = 0;
      for (int x = left; x < right; ++x)
        for (int y = 28; y < 36; ++y)
          count += GetPixel(bitmap.dibSection().dc(), x, y) == palette[2] ? 1 : 0;
      return count;
    };
    // Inner pixels of the glyph and of the face: 8 x 8 each.
    EXPECT_EQ(yellowIn(28, 36), 64);
    EXPECT_LT(yellowIn(6, 14), 64);
    EXPECT_GT(yellowIn(6, 14), 0);
  }
}

} // namespace
