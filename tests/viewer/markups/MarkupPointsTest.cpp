#include "geometry/QvGeAngle.h"
#include "viewer/DwgCtrlTestSupport.h"
#include "viewer/markups/CHcGePoint.h"
#include "viewer/markups/CPQEntity.h"
#include "viewer/markups/CPQGePoint.h"
#include "viewer/markups/CPQGridPoint.h"
#include "viewer/markups/MarkupMapping.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <climits>
#include <cmath>
#include <numbers>

// Markup points, their text form and vectors; grips and the conversions between drawing
// lengths and window pixels of the active control.

namespace {

TEST(MarkupPointTest, TextFormReadsAndWrites)
{
  const struct
  {
    const char* text;
    CPQGePoint expected;
  } cases[] = {
      {"1.000000,-2.500000,0.000000", {1, -2.5, 0}},
      // Fewer than two commas: the point stays as it was.
      {"1,2", {7, 8, 9}},
      {"", {7, 8, 9}},
      {"1,2,3,4", {1, 2, 3}},
      {"a,b,c", {0, 0, 0}},
      {"  5.5xyz, -1e2 ,3.", {5.5, -100, 3}},
      {"inf,nan,1e999", {0, 0, 0}},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.text);
    CPQGePoint point(7, 8, 9);
    point.fromText(item.text);
    EXPECT_EQ(point.x, item.expected.x);
    EXPECT_EQ(point.y, item.expected.y);
    EXPECT_EQ(point.z, item.expected.z);
  }
  NumericLocale german("de_DE.UTF-8");
  ASSERT_TRUE(german.isSet()) << "the German locale is missing";
  EXPECT_EQ(CPQGePoint(1, -2.5, 0).toText(), "1.000000,-2.500000,0.000000");
  CPQGePoint back;
  back.fromText(CPQGePoint(1, -2.5, 1e-7).toText());
  EXPECT_EQ(back.x, 1.0);
  EXPECT_EQ(back.y, -2.5);
  EXPECT_EQ(back.z, 0.0);
}

TEST(MarkupPointTest, BoxCornersAndDistances)
{
  CPQGePoint high(0, 0, 4);
  high.setMaxOf(CPQGePoint(1, 5), CPQGePoint(3, -2));
  EXPECT_EQ(high.x, 3);
  EXPECT_EQ(high.y, 5);
  EXPECT_EQ(high.z, 4);
  CPQGePoint low;
  low.setMinOf(CPQGePoint(1, 5), CPQGePoint(3, -2));
  EXPECT_EQ(low.x, 1);
  EXPECT_EQ(low.y, -2);
  EXPECT_EQ(CPQGePoint(1, 2, 3).distanceTo(CPQGePoint(4, 6, 15)), 13.0);
  const CPQVector difference = CPQGePoint(4, 6, 100).vectorTo(CPQGePoint(1, 2, 0));
  EXPECT_EQ(difference.x, 3);
  EXPECT_EQ(difference.y, 4);
}

TEST(MarkupVectorTest, AnglesLieInAFullTurn)
{
  const struct
  {
    CPQVector vector;
    double angle;
  } cases[] = {
      {{1, 0}, 0},          {{1, 1}, kGePi / 4},
      {{0, 1}, kGePi / 2},    {{-1, 1}, 3 * kGePi / 4},
      {{-1, 0}, kGePi},       {{-1, -1}, 5 * kGePi / 4},
      {{0, -1}, 1.5 * kGePi}, {{1, -1}, 7 * kGePi / 4},
      {{0, 0}, 0},          {{2e-300, -1e-300}, 2 * kGePi - std::atan(0.5)},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(testing::Message() << item.vector.x << "," << item.vector.y);
    EXPECT_NEAR(item.vector.angle(), item.angle, 1e-12);
    EXPECT_GE(item.vector.angle(), 0.0);
    EXPECT_LT(item.vector.angle(), 2 * kGePi);
  }
  EXPECT_NEAR(CPQVector::angleBetween({1, 0}, {0, -1}), 1.5 * kGePi, 1e-12);
  EXPECT_NEAR(CPQVector::angleBetween({0, -1}, {1, 0}), 0.5 * kGePi, 1e-12);
}

// A plane point written to an archive reads back exactly, whatever float precision the
// stream was set to; an archive cut short leaves the point as it was. Rotating about a
// centre goes through the difference and the sum of point and vector.
TEST(PlanePointTest, ArchiveKeepsBothCoordinatesExactly)
{
  const CHcGePoint written(0.1 + 0.2, -1.0e300 / 3.0);
  QByteArray bytes;
  {
    QDataStream archive(&bytes, QIODevice::WriteOnly);
    archive.setFloatingPointPrecision(QDataStream::SinglePrecision);
    written.write(archive);
  }
  EXPECT_EQ(bytes.size(), 16);
  CHcGePoint read;
  EXPECT_EQ(read.x, 0.0);
  EXPECT_EQ(read.y, 0.0);
  {
    QDataStream archive(bytes);
    archive.setFloatingPointPrecision(QDataStream::SinglePrecision);
    ASSERT_TRUE(read.read(archive));
    EXPECT_EQ(archive.floatingPointPrecision(), QDataStream::SinglePrecision);
  }
  EXPECT_EQ(read.x, written.x);
  EXPECT_EQ(read.y, written.y);
  CHcGePoint kept(4.0, 5.0);
  QDataStream cut(bytes.left(12));
  EXPECT_FALSE(kept.read(cut));
  EXPECT_EQ(kept.x, 4.0);
  EXPECT_EQ(kept.y, 5.0);

  // Rotating (2, 1) about (1, 1) by a quarter turn gives (1, 2).
  const CHcGePoint centre(1.0, 1.0);
  PlaneVector offset = CHcGePoint(2.0, 1.0) - centre;
  EXPECT_EQ(offset.x, 1.0);
  EXPECT_EQ(offset.y, 0.0);
  offset.rotate(std::numbers::pi / 2);
  CHcGePoint turned = centre;
  turned += offset;
  EXPECT_NEAR(turned.x, 1.0, 1e-12);
  EXPECT_NEAR(turned.y, 2.0, 1e-12);
}

TEST(MarkupVectorTest, TurnsScalesAndProjects)
{
  CPQVector v(3, 4);
  EXPECT_EQ(v.length(), 5);
  v.rotate(kGePi / 2);
  EXPECT_NEAR(v.x, -4, 1e-12);
  EXPECT_NEAR(v.y, 3, 1e-12);
  v.normalize();
  EXPECT_NEAR(v.x, -0.8, 1e-12);
  EXPECT_NEAR(v.y, 0.6, 1e-12);
  CPQVector zero(0, 0);
  zero.normalize();
  EXPECT_EQ(zero.x, 1);
  EXPECT_EQ(zero.y, 0);
  CPQVector p(3, 4);
  p.projectOnto(CPQVector(10, 0));
  EXPECT_NEAR(p.x, 3, 1e-12);
  EXPECT_NEAR(p.y, 0, 1e-12);
  p.set(2, 2);
  p -= CPQVector(1, 3);
  p.scale(2);
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, -2);
  const CPQVector unit = CPQVector::fromAngle(kGePi);
  EXPECT_NEAR(unit.x, -1, 1e-12);
  EXPECT_NEAR(unit.y, 0, 1e-12);
}

using MarkupMappingTest = DwgCtrlTest;

TEST_F(MarkupMappingTest, GripsAreHotStrictlyInsideTheirSquare)
{
  // No drawing: every point is at the window's origin.
  CPQDwgCtrl control;
  const struct
  {
    int halfSize;
    int x;
    int y;
    bool hot;
  } cases[] = {
      {3, 2, 2, true}, {3, -2, 2, true}, {3, 3, 0, false}, {3, 0, -3, false},
      {3, 0, 0, true}, {5, 4, -4, true}, {5, 5, 4, false}, {3, INT_MIN, INT_MAX, false},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(testing::Message() << item.halfSize << ": " << item.x << "," << item.y);
    CPQGridPoint grip = item.halfSize == 3 ? CPQGridPoint() : CPQGridPoint(CPQGePoint(), 2);
    EXPECT_EQ(grip.halfSize(), item.halfSize);
    EXPECT_EQ(grip.hitTest(item.x, item.y), item.hot);
    EXPECT_EQ(grip.isHot(), item.hot);
  }
}

TEST_F(MarkupMappingTest, LengthsConvertThroughTheActiveControl)
{
  CPQDwgCtrl control;
  place(control);
  EXPECT_EQ(pixelsToDrawingUnits(10), 0.0);
  EXPECT_EQ(drawingUnitsToPixels(5.0), 0);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  EXPECT_EQ(pixelsToDrawingUnits(0), 0.0);
  EXPECT_EQ(drawingUnitsToPixels(0.0), 0);
  const double ten = pixelsToDrawingUnits(10);
  EXPECT_GT(ten, 0.0);
  EXPECT_NEAR(pixelsToDrawingUnits(-10), ten, 1e-9 * ten);
  EXPECT_NEAR(drawingUnitsToPixels(ten * 7), 70, 1);
  EXPECT_NEAR(drawingUnitsToPixels(-ten * 7), 70, 1);
  // Lengths far beyond the window are held within the pixel range, as points are.
  EXPECT_EQ(drawingUnitsToPixels(1e300), INT_MAX);
  EXPECT_EQ(drawingUnitsToPixels(std::numeric_limits<double>::infinity()), INT_MAX);

  const CPQGePoint middle = markupWindowToWorld(kWidth / 2.0, kHeight / 2.0);
  const POINT back = markupWorldToWindow(middle);
  EXPECT_EQ(back.x, kWidth / 2);
  EXPECT_EQ(back.y, kHeight / 2);

  // A grip at a drawing point is hot around that point's pixel.
  CPQGridPoint grip(markupWindowToWorld(100, 50), 0);
  EXPECT_TRUE(grip.hitTest(104, 46));
  EXPECT_FALSE(grip.hitTest(105, 50));
}

// A markup of a box only.
class BoxMarkup : public CPQEntity
{
public:
  int draw(HDC) override { return 0; }
  std::string writeElement() const override { return {}; }
  void readElement(const XmlNode&) override {}
};

TEST_F(MarkupMappingTest, ScreenBoxesAreOrderedWhicheverCornerComesFirst)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  const CPQGePoint a = markupWindowToWorld(40, 200);
  const CPQGePoint b = markupWindowToWorld(250, 30);
  const CPQGePoint c = markupWindowToWorld(40, 30);
  const CPQGePoint d = markupWindowToWorld(250, 200);
  const std::pair<CPQGePoint, CPQGePoint> orders[] = {{a, b}, {b, a}, {c, d}, {d, c}};
  for (const auto& [first, second] : orders) {
    BoxMarkup box;
    box.setBox(first, second);
    POINT low{}, high{};
    box.getScreenBox(low, high);
    EXPECT_EQ(low.x, 40);
    EXPECT_EQ(low.y, 200);
    EXPECT_EQ(high.x, 250);
    EXPECT_EQ(high.y, 30);
  }
  // Shown on its layout in any letter case, unless hidden or deleted.
  BoxMarkup box;
  box.setLayoutName(QStringLiteral("model"));
  EXPECT_TRUE(box.isShownOn(QStringLiteral("Model")));
  EXPECT_FALSE(box.isShownOn(QStringLiteral("Layout1")));
  box.setShowStyle(0);
  EXPECT_FALSE(box.isShownOn(QStringLiteral("Model")));
  box.setShowStyle(1);
  box.setDeleted(true);
  EXPECT_FALSE(box.isShownOn(QStringLiteral("Model")));
}

TEST(MarkupBaseTagsTest, WrittenOnOneLineAndReadBackInAnyCase)
{
  BoxMarkup fresh;
  EXPECT_EQ(fresh.version(), 0);
  EXPECT_EQ(fresh.writeBaseTags(), "<MaxPoint>0.000000,0.000000,0.000000</MaxPoint>\t\t"
                                   "<MinPoint>0.000000,0.000000,0.000000</MinPoint>\t\t"
                                   "<EntityID>0</EntityID>\t\t<ShowStyle>1</ShowStyle>\t\t<Version>0</Version>");
  BoxMarkup marked;
  marked.setBox(CPQGePoint(-1, 2.5, 0), CPQGePoint(3, 4, 5));
  marked.setEntityId(17);
  marked.setShowStyle(0);
  marked.setVersion(2);
  BoxMarkup back;
  back.readBaseTags(marked.writeBaseTags());
  EXPECT_EQ(back.writeBaseTags(), marked.writeBaseTags());
  EXPECT_EQ(back.version(), 2);

  // Names in any case, the last of a repeated one, unknown ones skipped, bad numbers 0,
  // a bad point left as it was.
  BoxMarkup mixed;
  mixed.readBaseTags("<entityid>4</entityid><ENTITYID>9</ENTITYID><Other>1</Other><VERSION>x</VERSION>"
                     "<maxpoint>1,2</maxpoint><MinPoint>7,8,9</MinPoint><showstyle>12abc</showstyle>");
  EXPECT_EQ(mixed.getEntityId(), 9);
  EXPECT_EQ(mixed.version(), 0);
  EXPECT_EQ(mixed.getShowStyle(), 12);
  EXPECT_EQ(mixed.maxPoint().x, 0);
  EXPECT_EQ(mixed.minPoint().z, 9);
  // A text that does not parse changes nothing.
  BoxMarkup kept;
  kept.setEntityId(5);
  kept.readBaseTags("<EntityID>6</Version>");
  EXPECT_EQ(kept.getEntityId(), 5);
}

TEST_F(MarkupMappingTest, AnglesAndBisectorsTurnAboutTheViewDirection)
{
  const QvGeVector3d x(1, 0, 0), y(0, 1, 0);
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  // A plan view looks down from +z.
  EXPECT_TRUE(viewDirection().isEqualWithin(QvGeVector3d(0, 0, 1)));
  EXPECT_NEAR(angleAboutView(x, y), kGePi / 2, 1e-12);
  EXPECT_NEAR(angleAboutView(y, x), 1.5 * kGePi, 1e-12);
  EXPECT_TRUE(bisectorDirection(x, y).isEqualWithin(QvGeVector3d(std::sqrt(0.5), std::sqrt(0.5), 0)));
  EXPECT_TRUE(bisectorDirection(y, x).isEqualWithin(QvGeVector3d(-std::sqrt(0.5), -std::sqrt(0.5), 0)));
  EXPECT_TRUE(projectOnto(QvGeVector3d(2, 2, 0), QvGeVector3d(5, 0, 0)).isEqualWithin(QvGeVector3d(2, 0, 0)));
  EXPECT_TRUE(projectOnto(QvGeVector3d(2, 2, 0), QvGeVector3d(0, 0, 0)).isEqualWithin(QvGeVector3d(0, 0, 0)));

  // Seen from below, counter-clockwise on the screen runs the other way round.
  auto& view = dynamic_cast<QvGsBaseVectorizeView&>(*control.activeView());
  const QvGePoint3d target = view.cameraTarget();
  view.setCamera(target - QvGeVector3d(0, 0, 10), target, QvGeVector3d(0, 1, 0), 100, 100, 0);
  EXPECT_TRUE(viewDirection().isEqualWithin(QvGeVector3d(0, 0, -1)));
  EXPECT_NEAR(angleAboutView(x, y), 1.5 * kGePi, 1e-12);
  EXPECT_TRUE(bisectorDirection(x, y).isEqualWithin(QvGeVector3d(-std::sqrt(0.5), -std::sqrt(0.5), 0)));
}

} // namespace
