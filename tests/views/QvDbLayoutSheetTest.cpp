#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/QvDbViewport.h"
#include "fileio/dwg/DwgLoadingTestSupport.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeTolerance.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "graphics/gi/RecordingGeometry.h"
#include "views/QvDbLayout.h"

#include <gtest/gtest.h>

#include <string>

// The sheet of a paper layout: its rectangles from the page, how it draws, and the
// layout's extents.

using QvDbLayoutSheetTest = DwgLoadingTest;

namespace {

struct Page
{
  std::int16_t units;
  double width, height;
  double margins[4];
  std::int16_t rotation;
  bool standardScale;
  double scale;
  QvGePoint2d origin, imageOrigin;
};

struct SheetCase
{
  const char* name;
  Page page;
  // Lower-left and upper-right corners of the paper and the printable rectangle.
  QvGePoint2d paperLow, paperHigh, printLow, printHigh;
};

const SheetCase kSheets[] = {
    {"A4 millimetres", {1, 210, 297, {7.5, 20, 7.5, 20}, 0, false, 1, {}, {}},
     {-7.5, -20}, {202.5, 277}, {0, 0}, {195, 257}},
    {"A4 turned a quarter", {1, 210, 297, {7.5, 20, 7.5, 20}, 1, false, 1, {}, {}},
     {-20, -7.5}, {277, 202.5}, {0, 0}, {257, 195}},
    {"margins turn with a quarter", {1, 100, 50, {1, 2, 3, 4}, 1, false, 1, {}, {}},
     {-4, -1}, {46, 99}, {0, 0}, {44, 96}},
    {"margins turn with a half", {1, 100, 50, {1, 2, 3, 4}, 2, false, 1, {}, {}},
     {-3, -4}, {97, 46}, {0, 0}, {96, 44}},
    {"margins turn with three quarters", {1, 100, 50, {1, 2, 3, 4}, 3, false, 1, {}, {}},
     {-2, -3}, {48, 97}, {0, 0}, {44, 96}},
    {"the plot origin turns", {1, 100, 50, {0, 0, 0, 0}, 1, false, 1, {3, 4}, {}},
     {-4, -3}, {46, 97}, {-4, -3}, {46, 97}},
    {"standard scale divides all but the image origin", {1, 100, 50, {2, 4, 6, 8}, 0, true, 2, {10, 20}, {1, 1}},
     {-7, -13}, {43, 12}, {-6, -11}, {40, 8}},
    {"custom scale 0 collapses onto the image origin", {1, 100, 50, {2, 4, 6, 8}, 0, false, 0, {10, 20}, {5, 6}},
     {-5, -6}, {-5, -6}, {-5, -6}, {-5, -6}},
    {"Letter in inches", {0, 215.9, 279.4, {0, 0, 0, 0}, 0, false, 1, {}, {}},
     {0, 0}, {8.5, 11}, {0, 0}, {8.5, 11}},
    {"inches divide the image origin too", {0, 254, 508, {25.4, 0, 0, 0}, 0, false, 1, {}, {25.4, 50.8}},
     {-2, -2}, {8, 18}, {-1, -2}, {8, 18}},
};

void setPage(QvDbLayout* layout, const Page& page)
{
  QvDbLayoutImpl* d = layout->layoutImpl();
  d->paperUnits = page.units;
  d->paperWidth = page.width;
  d->paperHeight = page.height;
  for (int i = 0; i < 4; ++i)
    d->margins[i] = page.margins[i];
  d->plotRotation = page.rotation;
  d->flags = page.standardScale ? kPlotUseStandardScale : 0;
  d->standardScaleFactor = page.standardScale ? page.scale : 1;
  d->customScaleNumerator = page.standardScale ? 1 : page.scale;
  d->customScaleDenominator = 1;
  d->plotOrigin = page.origin;
  d->paperImageOrigin = page.imageOrigin;
}

// The rectangle runs lower-left, upper-left, upper-right, lower-right.
void expectRectangle(const QvGePoint3d* corners, const QvGePoint2d& low, const QvGePoint2d& high)
{
  const QvGePoint3d expected[4] = {{low.x, low.y, 0}, {low.x, high.y, 0}, {high.x, high.y, 0}, {high.x, low.y, 0}};
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(corners[i].coincides(expected[i], QvGeTolerance(1e-9, 1e-9)))
        << i << ": " << corners[i].x << ", " << corners[i].y << ", " << corners[i].z;
}

QvSmartPtr<QvDbLayout> layoutNumbered(const QvDbObjectId& blockId, int mode)
{
  const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForRead));
  return QvSmartPtr<QvDbLayout>(block->linkedLayoutId().openObjectOrThrow(mode));
}

class PlottingContext : public QvGiContextForDbDatabase
{
public:
  bool isPlotGeneration() const override { return true; }
};

class ExtentsVectorizer : public QvGiBaseVectorizer
{
public:
  int regenKind() const override { return kGiForExtents; }
};

// Draws the layout through a vectorizer into a recording sink.
template <class Vectorizer = QvGiBaseVectorizer>
std::string drawnKinds(const QvDbLayout* layout, QvGiContext* context, RecordingGeometry& sink)
{
  QvStaticRxObject<Vectorizer> vectorizer;
  vectorizer.setDrawContext(context);
  vectorizer.outputPort().setTarget(sink);
  sink.setContext(&vectorizer);
  vectorizer.drawNested(layout);
  sink.setContext(nullptr);
  vectorizer.setDrawContext(nullptr);
  return sink.kinds();
}

QvSmartPtr<QvDbViewport> viewportAt(const QvGePoint3d& center, double width, double height)
{
  QvSmartPtr<QvDbViewport> viewport = QvDbViewport::makeObject();
  viewport->setPaperCenter(center);
  viewport->setPaperWidth(width);
  viewport->setPaperHeight(height);
  return viewport;
}

}

TEST_F(QvDbLayoutSheetTest, PaperAndPrintableRectangles)
{
  for (const SheetCase& c : kSheets) {
    SCOPED_TRACE(c.name);
    QvSmartPtr<QvDbLayout> layout = QvDbLayout::makeObject();
    setPage(layout.get(), c.page);
    QvGePoint3d paper[4];
    QvGePoint3d printable[4];
    layout->computePaperRectangles(paper, printable);
    expectRectangle(paper, c.paperLow, c.paperHigh);
    expectRectangle(printable, c.printLow, c.printHigh);
  }
}

TEST_F(QvDbLayoutSheetTest, PaperToLimitsScale)
{
  QvSmartPtr<QvDbLayout> layout = QvDbLayout::makeObject();
  setPage(layout.get(), kSheets[0].page);
  QvDbLayoutImpl* d = layout->layoutImpl();
  d->limitsMin = QvGePoint2d(-20, -7.5);
  d->limitsMax = QvGePoint2d(277, 202.5);
  EXPECT_DOUBLE_EQ(layout->paperToLimitsScale(), 297 / 210.0);
  d->plotRotation = 1;
  EXPECT_DOUBLE_EQ(layout->paperToLimitsScale(), 1.0);
  d->limitsMax.y = d->limitsMin.y;
  EXPECT_EQ(layout->paperToLimitsScale(), 0.0);
}

// The sheet: the paper filled in the background colour, then its border and the
// printable area in colour 7, all without lineweight or linetype.
TEST_F(QvDbLayoutSheetTest, DrawsTheSheetUnderTheEntities)
{
  const QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(true, 1);
  QvSmartPtr<QvDbLayout> layout = layoutNumbered(drawing->paperSpaceRecordId(), kForWrite);
  setPage(layout.get(), kSheets[0].page);
  layout->layoutImpl()->plotType = 5;
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing.get());
  context.setPaletteBackground(0x00332211);
  RecordingGeometry sink;
  ASSERT_EQ(drawnKinds(layout.get(), &context, sink), "polygon,polygon,polygon");
  const QvGePoint2d paperLow(-7.5, -20);
  const QvGePoint2d paperHigh(202.5, 277);
  expectRectangle(sink[0].points.data(), paperLow, paperHigh);
  expectRectangle(sink[1].points.data(), paperLow, paperHigh);
  expectRectangle(sink[2].points.data(), QvGePoint2d(0, 0), QvGePoint2d(195, 257));
  ASSERT_TRUE(sink[0].traits && sink[1].traits && sink[2].traits);
  EXPECT_EQ(sink[0].traits->fillKind, kFillAlways);
  EXPECT_EQ(sink[0].traits->color, std::uint32_t(kColorByColor) << 24 | 0x112233u);
  EXPECT_EQ(sink[0].traits->lineweight, 0);
  EXPECT_TRUE(sink[0].traits->linetypeId.isNullId());
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(sink[i].traits->fillKind, kFillNever);
    EXPECT_EQ(EntityColor(sink[i].traits->color).toIndexed(), 7);
  }

  // Nothing while plotting, measuring extents, outside a database context or for a plot
  // type out of range.
  QvStaticRxObject<PlottingContext> plotting;
  plotting.bindDatabase(drawing.get());
  sink.clear();
  EXPECT_EQ(drawnKinds(layout.get(), &plotting, sink), "");
  EXPECT_EQ(drawnKinds<ExtentsVectorizer>(layout.get(), &context, sink), "");
  QvStaticRxObject<QvGiContext> plain;
  EXPECT_EQ(drawnKinds(layout.get(), &plain, sink), "");
  layout->layoutImpl()->plotType = 6;
  EXPECT_EQ(drawnKinds(layout.get(), &context, sink), "");
  plotting.bindDatabase(nullptr);
  context.bindDatabase(nullptr);
}

TEST_F(QvDbLayoutSheetTest, Extents)
{
  const QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(true, 1);
  drawing->updateMEASUREMENT(1);
  drawing->updateLIMMIN(QvGePoint2d(1, 2));
  drawing->updateLIMMAX(QvGePoint2d(30, 40));
  QvGeExtents3d extents;
  ASSERT_EQ(layoutNumbered(drawing->modelSpaceRecordId(), kForRead)->geometricExtents(extents), eOk);
  EXPECT_TRUE(extents.minPoint().coincides(QvGePoint3d(1, 2, 0)));
  EXPECT_TRUE(extents.maxPoint().coincides(QvGePoint3d(30, 40, 0)));

  // A paper layout with no floating viewport: its limits.
  drawing->updateTILEMODE(false);
  const QvDbObjectId paperSpace = drawing->paperSpaceRecordId();
  ASSERT_EQ(layoutNumbered(paperSpace, kForRead)->geometricExtents(extents), eOk);
  EXPECT_TRUE(extents.minPoint().coincides(QvGePoint3d(-20, -7.5, 0)));
  EXPECT_TRUE(extents.maxPoint().coincides(QvGePoint3d(277, 202.5, 0)));

  // Floating viewports switched off: the default metric sheet; switched on: theirs.
  QvDbObjectId floating[2];
  {
    QvSmartPtr<QvDbBlockTableRecord> block(paperSpace.openObjectOrThrow(kForWrite));
    floating[0] = block->appendEntity(viewportAt(QvGePoint3d(10, 10, 0), 4, 2).get());
    floating[1] = block->appendEntity(viewportAt(QvGePoint3d(50, 20, 0), 10, 10).get());
  }
  for (const QvDbObjectId& id : floating)
    QvSmartPtr<QvDbViewport>(id.openObjectOrThrow(kForWrite))->switchOff();
  ASSERT_EQ(layoutNumbered(paperSpace, kForRead)->geometricExtents(extents), eOk);
  EXPECT_TRUE(extents.minPoint().coincides(QvGePoint3d(0, 0, 0)));
  EXPECT_TRUE(extents.maxPoint().coincides(QvGePoint3d(297, 210, 0)));
  QvSmartPtr<QvDbViewport>(floating[0].openObjectOrThrow(kForWrite))->switchOn();
  QvSmartPtr<QvDbViewport>(floating[1].openObjectOrThrow(kForWrite))->switchOn();
  ASSERT_EQ(layoutNumbered(paperSpace, kForRead)->geometricExtents(extents), eOk);
  EXPECT_TRUE(extents.minPoint().coincides(QvGePoint3d(8, 9, 0)));
  EXPECT_TRUE(extents.maxPoint().coincides(QvGePoint3d(55, 25, 0)));

  // Outside a database.
  QvSmartPtr<QvDbLayout> loose = QvDbLayout::makeObject();
  EXPECT_EQ(loose->geometricExtents(extents), eInvalidExtents);
}
