#include "entities/QvDbGiPolyline.h"
#include "EntityTestSupport.h"
#include "geometry/QvGeCircArc2d.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeLineSeg2d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiXform.h"
#include "graphics/gi/SimplifierProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

struct Vertex
{
  double x;
  double y;
  double bulge = 0.0;
  double startWidth = 0.0;
  double endWidth = 0.0;
};

QvSmartPtr<QvDbPolyline> makePolyline(std::initializer_list<Vertex> vertices, bool closed = false,
                                      double constantWidth = 0.0)
{
  QvSmartPtr<QvDbPolyline> polyline = QvDbPolyline::makeObject();
  std::uint32_t i = 0;
  for (const Vertex& v : vertices)
    polyline->insertVertexAt(i++, {v.x, v.y}, v.bulge, v.startWidth, v.endWidth);
  polyline->setClosed(closed);
  if (constantWidth != 0.0)
    polyline->setConstantWidth(constantWidth);
  return polyline;
}

// A probe that records what the lightweight polyline hands on, without simplifying
// it further.
struct LwProbe : SimplifierProbe
{
  LwProbe()
  {
    recordEmits(
        {RecordedPrimitive::Polyline, RecordedPrimitive::Polygon, RecordedPrimitive::Shell, RecordedPrimitive::Mesh});
  }
  void draw(const QvDbPolyline* polyline, std::uint32_t first = 0, std::uint32_t end = 0,
            const QvGeMatrix4x4* transform = nullptr)
  {
    QvStaticRxObject<QvDbGiPolyline> view(polyline);
    emitLwPolyline(view, transform, first, end);
  }
};

QvGePoint3d at(double x, double y)
{
  return {x, y, 0};
}

double distance(const QvGePoint3d& a, const QvGePoint3d& b)
{
  return (a - b).norm();
}

TEST_F(EntityTest, ThinStraightRunsBecomeOnePolylineBrokenOnlyByArcsAndWidths)
{
  {
    LwProbe probe;
    probe.draw(makePolyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}).get());
    ASSERT_EQ(probe.sink.kinds(), "polyline");
    EXPECT_EQ(probe.sink[0].points.size(), 5u);
    EXPECT_EQ(probe.sink[0].normal, std::optional<QvGeVector3d>(QvGeVector3d::zAxisVector));
  }
  {
    LwProbe probe;
    probe.draw(makePolyline({{0, 0}, {1, 0, 1.0}, {3, 0}, {4, 0}, {5, 0}}).get());
    ASSERT_EQ(probe.sink.kinds(), "polyline,polyline,polyline");
    EXPECT_EQ(probe.sink[0].points.size(), 2u);
    // A half circle of radius 1 in steps of π/16.
    const std::vector<QvGePoint3d>& arc = probe.sink[1].points;
    ASSERT_EQ(arc.size(), 17u);
    EXPECT_NEAR(distance(arc.front(), at(1, 0)), 0.0, 1e-12);
    EXPECT_NEAR(distance(arc.back(), at(3, 0)), 0.0, 1e-12);
    for (const QvGePoint3d& p : arc)
      EXPECT_NEAR(distance(p, at(2, 0)), 1.0, 1e-12);
    // A positive bulge turns counter-clockwise: the arc passes below the chord.
    EXPECT_NEAR(arc[8].y, -1.0, 1e-12);
    EXPECT_EQ(probe.sink[2].points.size(), 3u);
  }
  {
    // Coincident vertices inside a run: a point at once, and the run goes on.
    LwProbe probe;
    probe.draw(makePolyline({{0, 0}, {1, 0}, {1, 0}, {2, 0}}).get());
    ASSERT_EQ(probe.sink.kinds(), "polyline,polyline");
    EXPECT_EQ(probe.sink[0].points, std::vector<QvGePoint3d>{at(1, 0)});
    EXPECT_EQ(probe.sink[1].points, (std::vector<QvGePoint3d>{at(0, 0), at(1, 0), at(2, 0)}));
  }
  {
    LwProbe probe;
    probe.draw(makePolyline({{7, 8}}).get());
    probe.draw(makePolyline({}).get());
    ASSERT_EQ(probe.sink.kinds(), "polyline");
    EXPECT_EQ(probe.sink[0].points, std::vector<QvGePoint3d>{at(7, 8)});
  }
  {
    // A range of segments 2 to 4 of eight vertices.
    LwProbe probe;
    probe.draw(makePolyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}).get(), 2, 5);
    ASSERT_EQ(probe.sink.kinds(), "polyline");
    EXPECT_EQ(probe.sink[0].points, (std::vector<QvGePoint3d>{at(2, 0), at(3, 0), at(4, 0), at(5, 0)}));
    probe.draw(makePolyline({{0, 0}, {1, 0}}).get(), 3, 2);
    EXPECT_EQ(probe.sink.size(), 1u);
  }
}

TEST_F(EntityTest, AWideClosedSquareMitresEveryCornerIncludingTheClosingOne)
{
  LwProbe probe;
  probe.draw(makePolyline({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true, 1.0).get());
  ASSERT_EQ(probe.sink.kinds(), "shell,shell,shell,shell");
  const QvGePoint3d outer[] = {at(-0.5, -0.5), at(4.5, -0.5), at(4.5, 4.5), at(-0.5, 4.5)};
  const QvGePoint3d inner[] = {at(0.5, 0.5), at(3.5, 0.5), at(3.5, 3.5), at(0.5, 3.5)};
  for (int i = 0; i < 4; ++i) {
    const RecordedPrimitive& quad = probe.sink[i];
    EXPECT_EQ(quad.faceList, (std::vector<std::int32_t>{4, 0, 1, 2, 3}));
    ASSERT_EQ(quad.points.size(), 4u);
    // Counter-clockwise, so the right side is the outside.
    EXPECT_NEAR(distance(quad.points[0], outer[i]), 0.0, 1e-12) << i;
    EXPECT_NEAR(distance(quad.points[1], inner[i]), 0.0, 1e-12) << i;
    EXPECT_NEAR(distance(quad.points[2], inner[(i + 1) % 4]), 0.0, 1e-12) << i;
    EXPECT_NEAR(distance(quad.points[3], outer[(i + 1) % 4]), 0.0, 1e-12) << i;
  }
}

TEST_F(EntityTest, StraightOnAndSharplyTurningWideLinesKeepPlainQuads)
{
  {
    LwProbe probe;
    probe.draw(makePolyline({{0, 0}, {2, 0}, {4, 0.001}}, false, 1.0).get());
    ASSERT_EQ(probe.sink.kinds(), "shell,shell");
    EXPECT_NEAR(distance(probe.sink[0].points[3], at(2, -0.5)), 0.0, 1e-12);
  }
  {
    // Turning back by 170 degrees with a uniform width: no spike.
    const double angle = 10.0 * kGePi / 180;
    LwProbe probe;
    probe.draw(makePolyline({{0, 0}, {4, 0}, {4 - 4 * std::cos(angle), 4 * std::sin(angle)}}, false, 1.0).get());
    ASSERT_EQ(probe.sink.kinds(), "shell,shell");
    EXPECT_NEAR(distance(probe.sink[0].points[2], at(4, 0.5)), 0.0, 1e-12);
    EXPECT_NEAR(distance(probe.sink[0].points[3], at(4, -0.5)), 0.0, 1e-12);
  }
  {
    // Tapering widths meet at the corner of an L.
    LwProbe probe;
    probe.draw(makePolyline({{0, 0, 0, 2, 1}, {4, 0, 0, 1, 1}, {4, 4}}).get());
    ASSERT_EQ(probe.sink.kinds(), "shell,shell");
    // The tapering sides fall by 1/8 a unit.
    const QvGePoint3d right = at(4.5, -1 + 4.5 / 8);
    const QvGePoint3d left = at(3.5, 1 - 3.5 / 8);
    EXPECT_NEAR(distance(probe.sink[0].points[3], right), 0.0, 1e-12);
    EXPECT_NEAR(distance(probe.sink[0].points[2], left), 0.0, 1e-12);
    EXPECT_NEAR(distance(probe.sink[1].points[0], right), 0.0, 1e-12);
    EXPECT_NEAR(distance(probe.sink[1].points[1], left), 0.0, 1e-12);
  }
}

TEST_F(EntityTest, WideArcsWidenLinearlyUpToTheirDiameter)
{
  {
    LwProbe probe;
    // A half circle of radius 2 about (2, 0) from width 1 to width 3.
    probe.draw(makePolyline({{0, 0, 1.0, 1, 3}, {4, 0}}).get());
    ASSERT_EQ(probe.sink.kinds(), "polygon");
    const std::vector<QvGePoint3d>& outline = probe.sink[0].points;
    ASSERT_EQ(outline.size(), 34u);
    const std::size_t n = 17;
    for (std::size_t i = 0; i < n; ++i) {
      const double half = 0.5 + i * (1.0 / (n - 1));
      EXPECT_NEAR(distance(outline[i], at(2, 0)), 2.0 + half, 1e-12) << i;
      EXPECT_NEAR(distance(outline[2 * n - 1 - i], at(2, 0)), 2.0 - half, 1e-12) << i;
    }
  }
  {
    LwProbe probe;
    probe.draw(makePolyline({{0, 0, 1.0, 9, 9}, {4, 0}}).get());
    const std::vector<QvGePoint3d>& outline = probe.sink[0].points;
    // Reduced to the diameter: the inner side runs through the centre.
    for (std::size_t i = 0; i < 17; ++i) {
      EXPECT_NEAR(distance(outline[i], at(2, 0)), 4.0, 1e-12);
      EXPECT_NEAR(distance(outline[33 - i], at(2, 0)), 0.0, 1e-12);
    }
  }
  {
    // A wide line into an arc ends on the arc's radial line.
    LwProbe probe;
    probe.draw(makePolyline({{-3, 0, 0, 1, 1}, {0, 0, -1.0, 1, 1}, {0, 4}}).get());
    ASSERT_EQ(probe.sink.kinds(), "shell,polygon");
    EXPECT_NEAR(probe.sink[0].points[2].x, 0.0, 1e-12);
    EXPECT_NEAR(probe.sink[0].points[3].x, 0.0, 1e-12);
  }
}

TEST_F(EntityTest, ThicknessExtrudesEveryPieceAlongTheNormal)
{
  QvSmartPtr<QvDbPolyline> polyline = makePolyline({{0, 0}, {2, 0}, {3, 0, 0, 1, 1}, {5, 0, 1.0, 1, 1}, {7, 0}});
  polyline->setThickness(2.0);
  LwProbe probe;
  probe.draw(polyline.get());
  ASSERT_EQ(probe.sink.kinds(), "polyline,shell,polygon");
  EXPECT_EQ(probe.sink[0].extrusion, std::optional<QvGeVector3d>(QvGeVector3d(0, 0, 2)));
  EXPECT_EQ(probe.sink[1].points.size(), 8u);
  EXPECT_EQ(probe.sink[1].faceList.size(), 30u);
  EXPECT_EQ(probe.sink[1].points[5], probe.sink[1].points[1] + QvGeVector3d(0, 0, 2));
  EXPECT_EQ(probe.sink[2].extrusion, std::optional<QvGeVector3d>(QvGeVector3d(0, 0, 2)));

  // Simplified further, the thin run is a band and the wide arc a prism.
  SimplifierProbe whole(1);
  QvStaticRxObject<QvDbGiPolyline> view(polyline.get());
  whole.recordEmits({RecordedPrimitive::Mesh, RecordedPrimitive::Shell});
  whole.emitLwPolyline(view, nullptr, 0, 0);
  ASSERT_EQ(whole.sink.kinds(), "mesh,shell,shell");
  EXPECT_EQ(whole.sink[0].columns, 2u);
  EXPECT_EQ(whole.sink[2].faceList.size(), 7u * 34 + 2);
}

TEST_F(EntityTest, ATransformPlacesThePolylineAndItsNormal)
{
  const QvGeMatrix4x4 turn = QvGeMatrix4x4::rotationOf(kGePi / 2, {1, 0, 0}, {0, 0, 0});
  LwProbe probe;
  probe.draw(makePolyline({{0, 0}, {1, 0}, {1, 1}}).get(), 0, 0, &turn);
  ASSERT_EQ(probe.sink.kinds(), "polyline");
  EXPECT_NEAR(distance(probe.sink[0].points[2], {1, 0, 1}), 0.0, 1e-12);
  ASSERT_TRUE(probe.sink[0].normal);
  EXPECT_NEAR((*probe.sink[0].normal - QvGeVector3d(0, -1, 0)).norm(), 0.0, 1e-12);
}

TEST_F(EntityTest, ThePolylineViewAgreesWithTheEntitysOwnCurve)
{
  // Tilted, raised and with bulges of both senses.
  QvSmartPtr<QvDbPolyline> polyline =
      makePolyline({{0, 0, 0.5}, {2, 0}, {2, 0}, {2, 2, -1.0}, {0, 2, 0, 0.5, 0.25}}, true);
  polyline->setNormal(QvGeVector3d(1, 1, 1).unitCopy());
  polyline->setElevation(3.0);
  QvStaticRxObject<QvDbGiPolyline> view(polyline.get());
  const QvGiSegmentKind kinds[] = {kGiSegmentArc, kGiSegmentCoincident, kGiSegmentLine,
                                   kGiSegmentArc, kGiSegmentLine,       kGiSegmentEmpty};
  for (std::uint32_t i = 0; i < 6; ++i)
    EXPECT_EQ(view.segmentKindAt(i), kinds[i]) << i;
  EXPECT_EQ(view.segmentCount(), 5u);
  EXPECT_TRUE(view.anyWidths());
  for (std::uint32_t i : {0u, 3u}) {
    QvGeCircArc3d arc;
    view.arcSegment3dAt(i, arc);
    for (const double fraction : {0.0, 0.25, 0.5, 1.0}) {
      QvGePoint3d expected;
      ASSERT_EQ(polyline->pointForParameter(i + fraction, expected), eOk);
      EXPECT_NEAR(distance(arc.evaluate(arc.startAngle() + fraction * arc.sweep()), expected), 0.0, 1e-9)
          << i << " " << fraction;
    }
  }
  QvGeLineSeg3d line;
  view.lineSegment3dAt(4, line);
  EXPECT_NEAR(distance(line.endPoint(), polyline->pointAt(0)), 0.0, 1e-12);
  double start = 0.0;
  double end = 0.0;
  view.vertexWidthsAt(4, start, end);
  EXPECT_EQ(end, 0.25);
  EXPECT_EQ(errorCodeOf([&] { view.vertex2dAt(5); }), eInvalidIndex);
  polyline->setClosed(false);
  EXPECT_EQ(view.segmentKindAt(4), kGiSegmentPoint);
  EXPECT_EQ(errorCodeOf([&] { view.lineSegment2dAt(4, *std::make_unique<QvGeLineSeg2d>()); }), eInvalidIndex);
  EXPECT_EQ(view.sourceEntity().get(), polyline.get());
}

TEST_F(EntityTest, AClosingArcSetsTheStartCornersOfTheFirstWideLine)
{
  // The triangle (0, 0), (4, 0), (4, 4), closed by an arc back to the origin.
  QvSmartPtr<QvDbPolyline> polyline = makePolyline({{0, 0}, {4, 0}, {4, 4, 0.5}}, true, 1.0);
  QvGeCircArc2d closing;
  closing.assignByBulge({4, 4}, {0, 0}, 0.5, false);
  const QvGePoint3d centre(closing.center().x, closing.center().y, 0);
  LwProbe probe;
  probe.draw(polyline.get());
  ASSERT_EQ(probe.sink.kinds(), "shell,shell,polygon");
  // Both start corners of the first line lie on the radial line through the origin.
  for (int k : {0, 1}) {
    const QvGeVector3d toCorner = probe.sink[0].points[k] - centre;
    EXPECT_NEAR(toCorner.cross(at(0, 0) - centre).norm(), 0.0, 1e-9) << k;
  }
  // A range of a closed square: its ends meet no segment outside it.
  LwProbe ranged;
  ranged.draw(makePolyline({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true, 1.0).get(), 1, 3);
  ASSERT_EQ(ranged.sink.kinds(), "shell,shell");
  EXPECT_NEAR(distance(ranged.sink[0].points[0], at(4.5, 0)), 0.0, 1e-12);
  EXPECT_NEAR(distance(ranged.sink[0].points[3], at(4.5, 4.5)), 0.0, 1e-12);
  EXPECT_NEAR(distance(ranged.sink[1].points[2], at(0, 3.5)), 0.0, 1e-12);
}

TEST_F(EntityTest, ThroughATransformStageTheSimplifierDrawsTheTransformedPolyline)
{
  QvStaticRxObject<QvGiXform> stage;
  LwProbe probe;
  stage.outputSide().setTarget(probe);
  stage.setTransform(QvGeMatrix4x4::scalingUniformOf(2.0, {0, 0, 0}));
  QvStaticRxObject<QvDbGiPolyline> view(makePolyline({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true, 1.0).get());
  stage.emitLwPolyline(view, nullptr, 0, 0);
  ASSERT_EQ(probe.sink.kinds(), "shell,shell,shell,shell");
  // Widths scale with the rest: the mitred outer corner of the origin moves to (-1, -1).
  EXPECT_NEAR(distance(probe.sink[0].points[0], at(-1, -1)), 0.0, 1e-12);
  EXPECT_NEAR(distance(probe.sink[0].points[2], at(7, 1)), 0.0, 1e-12);

  // A circle stretched along X arrives as an ellipse and is sampled as a curve.
  SimplifierProbe curves;
  curves.setDeviationTable(QvArray<double>{1.0, 0.0, 0.0, 0.0, 0.0});
  stage.outputSide().setTarget(curves);
  stage.setTransform(QvGeMatrix4x4::scalingOf({2, 1, 1}, {0, 0, 0}));
  stage.emitCircle({0, 0, 0}, 1.0, QvGeVector3d::zAxisVector, nullptr);
  ASSERT_EQ(curves.sink.kinds(), "polyline");
  EXPECT_EQ(curves.sink[0].points.size(), 33u);
  for (const QvGePoint3d& p : curves.sink[0].points)
    EXPECT_NEAR(p.x * p.x / 4 + p.y * p.y, 1.0, 1e-9);
}

} // namespace
