#include "entities/QvDbArc.h"
#include "entities/QvDbEllipse.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbPolyline.h"
#include "entities/QvDbSpline.h"
#include "EntityTestSupport.h"
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "graphics/gi/QvGiBaseVectorizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// The square of side 2 from the origin, counter-clockwise, closed: a straight side, a
// half circle out to x = 3, a straight side, and an arc of bulge -0.5 back in.
QvSmartPtr<QvDbPolyline> bulgedSquare()
{
  QvSmartPtr<QvDbPolyline> polyline = QvDbPolyline::makeObject();
  polyline->insertVertexAt(0, QvGePoint2d(0, 0));
  polyline->insertVertexAt(1, QvGePoint2d(2, 0), 1.0);
  polyline->insertVertexAt(2, QvGePoint2d(2, 2));
  polyline->insertVertexAt(3, QvGePoint2d(0, 2), -0.5);
  polyline->setClosed(true);
  return polyline;
}

// A point of the outline by brute force: the straight sides, the half circle about (2, 1)
// and the inward arc about (-0.75, 1) of radius 1.25.
QvGePoint3d squareOutlinePoint(double t)
{
  const double inward = 4 * std::atan(0.5);
  const double start = std::atan2(1.0, 0.75);
  const int side = std::min(3, int(t));
  const double f = t - side;
  switch (side) {
  case 0:
    return {2 * f, 0, 0};
  case 1:
    return {2 + std::cos(-kGePi / 2 + kGePi * f), 1 + std::sin(-kGePi / 2 + kGePi * f), 0};
  case 2:
    return {2 - 2 * f, 2, 0};
  default:
    return {-0.75 + 1.25 * std::cos(start - inward * f), 1 + 1.25 * std::sin(start - inward * f), 0};
  }
}

class QvDbPolylineTest : public EntityTest
{
protected:
  // Every field away from its default.
  QvSmartPtr<QvDbPolyline> dressedPolyline()
  {
    QvSmartPtr<QvDbPolyline> polyline = QvDbPolyline::makeObject();
    polyline->insertVertexAt(0, QvGePoint2d(1.25, -3.5), 0.25, 0.5, 1.5);
    polyline->insertVertexAt(1, QvGePoint2d(7.125, 2.0), 0.0, 1.5, 0.0);
    polyline->insertVertexAt(2, QvGePoint2d(7.125, 9.75), -2.0, 0.0, 0.25);
    polyline->setNormal(QvGeVector3d(0.0, -0.6, 0.8));
    polyline->setElevation(-4.5);
    polyline->setThickness(3.0);
    polyline->setClosed(true);
    polyline->setPlinegen(true);
    return polyline;
  }
};

void expectSamePolyline(const QvDbPolyline* back, const QvDbPolyline* source)
{
  ASSERT_EQ(back->numVerts(), source->numVerts());
  for (std::uint32_t i = 0; i < source->numVerts(); ++i) {
    EXPECT_EQ(back->pointAt2d(i).x, source->pointAt2d(i).x) << i;
    EXPECT_EQ(back->pointAt2d(i).y, source->pointAt2d(i).y) << i;
    EXPECT_EQ(back->bulgeAt(i), source->bulgeAt(i)) << i;
    double start[2];
    double end[2];
    back->getWidthsAt(i, start[0], end[0]);
    source->getWidthsAt(i, start[1], end[1]);
    EXPECT_EQ(start[0], start[1]) << i;
    EXPECT_EQ(end[0], end[1]) << i;
  }
  EXPECT_EQ(back->constantWidth(), source->constantWidth());
  EXPECT_EQ(back->elevation(), source->elevation());
  EXPECT_EQ(back->thickness(), source->thickness());
  EXPECT_LT((back->normal() - source->normal()).norm(), 1e-15);
  EXPECT_EQ(back->isClosed(), source->isClosed());
  EXPECT_EQ(back->hasPlinegen(), source->hasPlinegen());
}

TEST_F(QvDbPolylineTest, EveryFormGivesTheSameObjectBack)
{
  QvSmartPtr<QvDbPolyline> dressed = dressedPolyline();
  QvSmartPtr<QvDbPolyline> wide = bulgedSquare();
  wide->setConstantWidth(0.75);
  addToModelSpace(dressed.get());
  addToModelSpace(wide.get());
  for (const int version : kDwgBranches) {
    SCOPED_TRACE(version);
    expectSamePolyline(throughDwg(dressed.get(), version).get(), dressed.get());
    expectSamePolyline(throughDwg(wide.get(), version).get(), wide.get());
  }
  for (const DxfForm form : {DxfForm::text, DxfForm::binary}) {
    SCOPED_TRACE(int(form));
    expectSamePolyline(throughDxf(dressed.get(), form).get(), dressed.get());
    expectSamePolyline(throughDxf(wide.get(), form).get(), wide.get());
  }
  // In-memory copies too.
  QvSmartPtr<QvDbPolyline> copy = QvDbPolyline::makeObject();
  addToModelSpace(copy.get());
  copy->copyContentsFrom(dressed.get());
  expectSamePolyline(copy.get(), dressed.get());
  // R12 holds a lightweight polyline only as an old-style polyline, not built here.
  EXPECT_EQ(throughDxf(dressed.get(), DxfForm::r12)->numVerts(), 0u);
  EXPECT_TRUE(m_warnings.empty());
}

// Straight sides become lines and bulged ones arcs, in vertex order, each running
// between the vertices of its segment.
TEST_F(QvDbPolylineTest, ABulgedSquareExplodesInOrder)
{
  QvSmartPtr<QvDbPolyline> square = bulgedSquare();
  square->setThickness(0.5);
  QvArray<QvRxObjectPtr> made;
  ASSERT_EQ(square->explode(made), eOk);
  ASSERT_EQ(made.length(), 4u);
  const bool isArc[] = {false, true, false, true};
  for (std::uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const QvGePoint3d from = square->pointAt(i);
    const QvGePoint3d to = square->pointAt((i + 1) % 4);
    QvSmartPtr<QvDbCurve> curve = QvDbCurve::cast(made[i].get());
    ASSERT_TRUE(curve);
    EXPECT_EQ(bool(QvDbArc::cast(curve.get())), isArc[i]);
    EXPECT_EQ(bool(QvDbLine::cast(curve.get())), !isArc[i]);
    QvGePoint3d start;
    QvGePoint3d end;
    curve->startPointOut(start);
    curve->endPointOut(end);
    // An arc runs counter-clockwise: the clockwise side's arc starts at its end.
    const bool reversed = i == 3;
    EXPECT_LT(start.distance(reversed ? to : from), 1e-12);
    EXPECT_LT(end.distance(reversed ? from : to), 1e-12);
    // The middle of each curve made is the middle of its side.
    double endParameter = 0.0;
    double length = 0.0;
    QvGePoint3d middle;
    curve->endParameter(endParameter);
    curve->distanceForParameter(endParameter, length);
    curve->pointForDistance(length / 2, middle);
    EXPECT_LT(middle.distance(squareOutlinePoint(i + 0.5)), 1e-9);
  }
  QvSmartPtr<QvDbArc> inward = QvDbArc::cast(made[3].get());
  EXPECT_NEAR(inward->radius(), 1.25, 1e-12);
  EXPECT_LT(inward->center().distance(QvGePoint3d(-0.75, 1, 0)), 1e-12);
  EXPECT_EQ(inward->thickness(), 0.5);
}

// Keeps where each drawn arc starts and ends.
class ArcEnds : public QvStaticRxObject<QvGiBaseVectorizer>
{
public:
  void drawArc(const QvGePoint3d& center, double, const QvGeVector3d& normal, const QvGeVector3d& start, double sweep,
               int) override
  {
    const QvGeVector3d end = start * std::cos(sweep) + normal.unitCopy().cross(start) * std::sin(sweep);
    ends.emplace_back(center + start, center + end);
  }
  std::vector<std::pair<QvGePoint3d, QvGePoint3d>> ends;
};

// Every arc is drawn from its segment's start to its end, clockwise ones too, so that
// the outline stays one chain.
TEST_F(QvDbPolylineTest, ArcsAreDrawnFromTheirSegmentsStart)
{
  QvSmartPtr<QvDbPolyline> square = bulgedSquare();
  ArcEnds drawn;
  EXPECT_TRUE(square->drawInWorld(&drawn));
  ASSERT_EQ(drawn.ends.size(), 2u);
  for (const auto& [index, arc] : {std::pair{1u, 0u}, std::pair{3u, 1u}}) {
    SCOPED_TRACE(index);
    EXPECT_TRUE(drawn.ends[arc].first.coincides(square->pointAt(index)));
    EXPECT_TRUE(drawn.ends[arc].second.coincides(square->pointAt((index + 1) % 4)));
  }
}

// Writes what a polyline draws as words: "L" and the indices of the vertices a polyline
// runs through (found by exact equality), "A" for an arc.
class DrawnChain : public QvStaticRxObject<QvGiBaseVectorizer>
{
public:
  explicit DrawnChain(const QvDbPolyline& source)
      : m_source(source)
  {
  }
  void drawArc(const QvGePoint3d&, double, const QvGeVector3d&, const QvGeVector3d&, double, int) override
  {
    words += words.empty() ? "A" : " A";
  }
  void drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d*, std::int32_t) override
  {
    words += words.empty() ? "L" : " L";
    for (std::int32_t i = 0; i < count; ++i) {
      char found = '?';
      for (std::uint32_t vertex = m_source.numVerts(); vertex-- > 0;) {
        const QvGePoint3d p = m_source.pointAt(vertex);
        if (p.x == points[i].x && p.y == points[i].y && p.z == points[i].z)
          found = char('0' + vertex);
      }
      words += found;
    }
  }
  std::string words;

private:
  const QvDbPolyline& m_source;
};

// Straight segments in a row draw as one polyline through their vertices in world
// coordinates, arcs on their own, however the runs and arcs follow each other.
TEST_F(QvDbPolylineTest, StraightRunsDrawAsOnePolylineBetweenTheArcs)
{
  const struct
  {
    std::vector<double> bulges;
    bool closed;
    const char* drawn;
  } cases[] = {
      {{0, 0, 0, 0}, false, "L0123"}, {{0, 0, 0}, true, "L0120"},    {{0, 1, 0, -0.5}, true, "L01 A L23 A"},
      {{0.5, 0, 0}, false, "A L12"},  {{0, 0, 1}, true, "L012 A"},   {{0}, false, "L00"},
      {{1, 1}, true, "A A"},          {{0, 0.5, 0}, false, "L01 A"},
  };
  const QvGePoint2d corners[] = {{1.5, -2}, {4, -2}, {4, 3.25}, {1.5, 3.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drawn);
    QvSmartPtr<QvDbPolyline> polyline = QvDbPolyline::makeObject();
    for (std::uint32_t i = 0; i < c.bulges.size(); ++i)
      polyline->insertVertexAt(i, corners[i], c.bulges[i]);
    polyline->setClosed(c.closed);
    polyline->setNormal(QvGeVector3d(0.0, -0.6, 0.8));
    polyline->setElevation(-4.5);
    DrawnChain drawn(*polyline);
    EXPECT_TRUE(polyline->drawInWorld(&drawn));
    EXPECT_EQ(drawn.words, c.drawn);
  }
}

TEST_F(QvDbPolylineTest, CurveOperationsOfTheBulgedSquare)
{
  QvSmartPtr<QvDbPolyline> square = bulgedSquare();
  // Area and length against the outline summed in fine steps.
  double shoelace = 0.0;
  double perimeter = 0.0;
  const int steps = 400000;
  for (int i = 0; i < steps; ++i) {
    const QvGePoint3d a = squareOutlinePoint(4.0 * i / steps);
    const QvGePoint3d b = squareOutlinePoint(4.0 * (i + 1) / steps);
    shoelace += 0.5 * (a.x * b.y - b.x * a.y);
    perimeter += a.distance(b);
  }
  double area = 0.0;
  ASSERT_EQ(square->areaOut(area), eOk);
  EXPECT_NEAR(area, shoelace, 1e-9);
  double end = 0.0;
  double length = 0.0;
  square->endParameter(end);
  EXPECT_EQ(end, 4.0);
  ASSERT_EQ(square->distanceForParameter(end, length), eOk);
  EXPECT_NEAR(length, perimeter, 1e-9);
  for (const double parameter : {0.0, 0.5, 1.25, 1.5, 2.0, 3.3, 4.0}) {
    SCOPED_TRACE(parameter);
    QvGePoint3d point;
    ASSERT_EQ(square->pointForParameter(parameter, point), eOk);
    EXPECT_LT(point.distance(squareOutlinePoint(parameter)), 1e-12);
    double back = -1.0;
    ASSERT_EQ(square->parameterForPoint(point, back), eOk);
    EXPECT_NEAR(back, parameter == 4.0 ? 0.0 : parameter, 1e-12);
  }
  QvGeVector3d tangent;
  ASSERT_EQ(square->firstDerivative(1.5, tangent), eOk);
  EXPECT_LT((tangent - QvGeVector3d(0, kGePi, 0)).norm(), 1e-12);
  QvGePoint3d point;
  EXPECT_EQ(square->pointForParameter(4.5, point), eInvalidInput);
  double parameter = 0.0;
  EXPECT_EQ(square->parameterForPoint(QvGePoint3d(1, 1, 0), parameter), eInvalidInput);
  EXPECT_EQ(square->parameterForPoint(QvGePoint3d(1, 0, 0.5), parameter), eInvalidInput);
  EXPECT_TRUE(square->isClosedCurve());

  addToModelSpace(square.get());
  QvGeExtents3d extents;
  ASSERT_EQ(square->geometricExtents(extents), eOk);
  EXPECT_LT(extents.minPoint().distance(QvGePoint3d(0, 0, 0)), 1e-9);
  EXPECT_LT(extents.maxPoint().distance(QvGePoint3d(3, 2, 0)), 1e-9);
  // Widths widen the drawing by half of theirs.
  square->setConstantWidth(0.5);
  ASSERT_EQ(square->geometricExtents(extents), eOk);
  EXPECT_NEAR(extents.minPoint().y, -0.25, 1e-9);
  EXPECT_NEAR(extents.maxPoint().x, 3.25, 1e-9);
}

TEST_F(QvDbPolylineTest, VerticesAndWidths)
{
  QvSmartPtr<QvDbPolyline> polyline = QvDbPolyline::makeObject();
  EXPECT_EQ(errorCodeOf([&] { polyline->setConstantWidth(-0.1); }), eInvalidInput);
  polyline->setConstantWidth(0.5);
  polyline->insertVertexAt(0, QvGePoint2d(1, 1));
  polyline->insertVertexAt(0, QvGePoint2d(0, 0));
  EXPECT_EQ(errorCodeOf([&] { polyline->insertVertexAt(3, QvGePoint2d(5, 5)); }), eInvalidIndex);
  double start = 0.0;
  double end = 0.0;
  polyline->getWidthsAt(1, start, end);
  EXPECT_EQ(start, 0.5);
  // A vertex of its own widths gives every vertex its pair, the others the constant one.
  polyline->insertVertexAt(2, QvGePoint2d(2, 0), 0.0, 1.0, 2.0);
  polyline->getWidthsAt(0, start, end);
  EXPECT_EQ(start, 0.5);
  polyline->getWidthsAt(2, start, end);
  EXPECT_EQ(end, 2.0);
  EXPECT_EQ(polyline->pointAt2d(1).x, 1.0);
  // The constant width drops them again.
  polyline->setConstantWidth(0.25);
  polyline->getWidthsAt(2, start, end);
  EXPECT_EQ(end, 0.25);
  polyline->removeVertexAt(0);
  EXPECT_EQ(polyline->numVerts(), 2u);
  EXPECT_EQ(errorCodeOf([&] { polyline->bulgeAt(2); }), eInvalidIndex);
}

// Rotation, translation and mirror keep every point on the image; a scale that is not
// the same along the plane's axes is refused for arcs.
TEST_F(QvDbPolylineTest, TransformsKeepThePoints)
{
  const struct
  {
    const char* name;
    QvGeMatrix4x4 matrix;
  } cases[] = {
      {"rotation", QvGeMatrix4x4::rotationOf(0.8, QvGeVector3d(1, -2, 0.5), QvGePoint3d(3, 0, 1))},
      {"mirror", mirroringOf(QvGePlane(QvGePoint3d(0, 1, 0), QvGeVector3d(1, 0, 0), QvGeVector3d(0, 0, 1)))},
      {"mirror along the normal", mirroringOf(QvGePlane(QvGePoint3d(0, 0, 1), QvGeVector3d(1, 0, 0), QvGeVector3d(0, 1, 0)))},
      {"uniform scale", QvGeMatrix4x4::scalingUniformOf(2.5, QvGePoint3d(1, 1, 1))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QvSmartPtr<QvDbPolyline> original = dressedPolyline();
    QvSmartPtr<QvDbPolyline> moved = dressedPolyline();
    ASSERT_EQ(moved->transformInPlace(c.matrix), eOk);
    for (double parameter = 0.0; parameter <= 3.0; parameter += 0.25) {
      QvGePoint3d before;
      QvGePoint3d after;
      original->pointForParameter(parameter, before);
      moved->pointForParameter(parameter, after);
      EXPECT_LT(after.distance(multiplyMatrixPoint(c.matrix, before)), 1e-9) << parameter;
    }
    // The thickness follows the extrusion: its end points map too.
    const QvGePoint3d top = original->pointAt(0) + original->normal() * original->thickness();
    EXPECT_LT((moved->pointAt(0) + moved->normal() * moved->thickness()).distance(multiplyMatrixPoint(c.matrix, top)), 1e-9);
  }
  const QvGeMatrix4x4 stretch = QvGeMatrix4x4::scalingOf(QvGeVector3d(2, 1, 1), QvGePoint3d::originPoint);
  QvSmartPtr<QvDbPolyline> square = bulgedSquare();
  EXPECT_EQ(square->transformInPlace(stretch), eCannotScaleNonUniformly);
  EXPECT_EQ(square->pointAt2d(1).x, 2.0);
  square->setBulgeAt(1, 0.0);
  square->setBulgeAt(3, 0.0);
  ASSERT_EQ(square->transformInPlace(stretch), eOk);
  EXPECT_LT(square->pointAt(2).distance(QvGePoint3d(4, 2, 0)), 1e-12);
}

// A record whose vertex count the rest of it cannot hold fails before anything is
// reserved; bulge and width counts must equal it.
TEST_F(QvDbPolylineTest, CountsBeyondTheRecordFail)
{
  QvSmartPtr<QvDbPolyline> polyline = QvDbPolyline::makeObject();
  // Signs that alternate: each coordinate differs from the one before in its top byte,
  // so R2000 packs none of them (2 + 64 bits each).
  for (std::uint32_t i = 0; i < 100; ++i) {
    const double sign = i % 2 ? -1.0 : 1.0;
    polyline->insertVertexAt(i, QvGePoint2d(sign * (i + 1) * 1.37e3, -sign * (i + 3) * 2.9e-3));
  }
  addToModelSpace(polyline.get());
  // R14 keeps raw points of 128 bits: 150 bits left cannot hold 100 of them.
  EXPECT_EQ(readCutDwg(polyline.get(), kDwgR14, 100 * 128 - 150), eDwgNeedsRecovery);
  // From R2000 a point after the first takes 4 bits at least: 300 bits cannot hold 100.
  EXPECT_EQ(readCutDwg(polyline.get(), kDwgR2000, 128 + 99 * 132 - 300), eDwgNeedsRecovery);
}

// Entities cut from the 2007 DXF twins: the donut's arcs and entities-2d's elevation.
TEST_F(QvDbPolylineTest, SampleGroupsRead)
{
  QvSmartPtr<QvDbPolyline> donut = fromDxfText<QvDbPolyline>(sampleEntityText("2007/Donut.dxf", "1C2"));
  ASSERT_EQ(lastResult(), eOk);
  auto dump = sampleDump("2000/Donut.txt");
  double area = 0.0;
  double length = 0.0;
  donut->areaOut(area);
  donut->distanceForParameter(2.0, length);
  expectDumpValue(area, dumpNumber(dump["Area"]), "Area");
  expectDumpValue(length, dumpNumber(dump["Length"]), "Length");
  QvSmartPtr<QvDbPolyline> raised = fromDxfText<QvDbPolyline>(sampleEntityText("2000/entities-2d.dxf", "44"));
  ASSERT_EQ(raised->numVerts(), 3u);
  EXPECT_EQ(raised->elevation(), 2.0);
  EXPECT_LT(raised->pointAt(1).distance(QvGePoint3d(6, 8, 2)), 1e-12);
  EXPECT_FALSE(raised->isClosed());
}

// The 2D polylines of the R13 sample, from its DWG or its DXF form, become lightweight
// polylines as its R14 twin holds them: vertices without widths of their own, constant
// width 0.
TEST_F(QvDbPolylineTest, OldPolylinesOfR13FilesBecomeThoseOfTheirR14Twin)
{
  const auto shape = [this](QvDbPolyline* polyline) {
    const std::string text = dxfOf(polyline, DxfForm::text);
    std::vector<std::vector<std::string>> groups;
    for (const int code : {90, 70, 43, 10, 20, 40, 41, 42})
      groups.push_back(groupValues(text, code));
    return groups;
  };
  const auto twin = entityValuesByHandle<QvDbPolyline>(readSampleDrawing("example_r14.dxf").get(), shape);
  for (const char* name : {"example_r13.dxf", "example_r13.dwg"}) {
    SCOPED_TRACE(name);
    const auto converted = entityValuesByHandle<QvDbPolyline>(readSampleDrawing(name).get(), shape);
    EXPECT_EQ(converted.size(), 11u);
    for (const auto& [handle, groups] : converted) {
      SCOPED_TRACE(handle);
      ASSERT_TRUE(twin.count(handle));
      EXPECT_EQ(groups, twin.at(handle));
    }
  }
}

TEST_F(QvDbPolylineTest, InstantiateNeedsTheRegisteredClasses)
{
  EXPECT_TRUE(QvDbPolyline::instantiate());
  EXPECT_TRUE(QvDbSpline::instantiate());
  EXPECT_TRUE(QvDbEllipse::instantiate());
  // Explode makes its lines through their class.
  QvSmartPtr<QvDbPolyline> square = bulgedSquare();
  QvDbLine::unregisterClass();
  QvArray<QvRxObjectPtr> made;
  EXPECT_EQ(errorCodeOf([&] { square->explode(made); }), eNotInitializedYet);
  QvDbLine::registerClass();
  QvDbPolyline::unregisterClass();
  EXPECT_EQ(errorCodeOf([] { QvDbPolyline::instantiate(); }), eNotInitializedYet);
  QvDbPolyline::registerClass();
}

}
