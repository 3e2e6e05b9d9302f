// Edges laid out in their faces' parameter planes: along the loop, on the edge's curve,
// with the ends of the edge, sampled once and at least six times for curves.
#include "RenderTestSupport.h"

#include "QvTestSupport.h"
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeNurbCurve2d.h"
#include "solids/acis/AcisFile.h"
#include "solids/render/QvAcisEdgeDrawing.h"
#include "solids/render/QvAcisEdgeSampleCache.h"
#include "solids/render/QvAcisFaceQueries.h"
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace ACIS;

namespace {

// How far the point lies from the curve, extended beyond its interval, relative to the
// point's size (the sample's edges lie on their faces to the digits of its file).
double onCurve(const QvGeCurve3d& curve, const QvGePoint3d& point)
{
  const double size = std::max(1.0, point.distance(QvGePoint3d::originPoint));
  return curve.evaluate(curve.paramAtPoint(point)).distance(point) / size;
}

class EdgeParamPolylineTest : public RuntimeTest
{
protected:
  void SetUp() override
  {
    RuntimeTest::SetUp();
    plane.context = &samples;
  }
  // The z = 0 plane, its parameters x and y.
  wrPlane plane{
      std::make_unique<QvGePlane>(QvGePoint3d(0, 0, 0), QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector)};
  SharedEdgeCache samples;
};

TEST_F(EdgeParamPolylineTest, EdgesOfSolidsRunAlongTheirLoopsOnTheirCurves)
{
  // The primitives and the sample solid of example_2000.dxf (planes with holes).
  std::vector<std::shared_ptr<File>> models{sampleModel("3DSOLID")};
  const std::function<int(File&)> makers[] = {
      [](File& f) { return f.makeFrustum(5, 2, 2, 2); }, [](File& f) { return f.makeFrustum(6, 3, 3, 1); },
      [](File& f) { return f.makeFrustum(6, 2, 2, 0); }, [](File& f) { return f.makeFrustum(6, 3, 2, 0); },
      [](File& f) { return f.makeBox(2, 3, 4); }};
  for (const auto& make : makers)
    ASSERT_EQ(make(*models.emplace_back(std::make_shared<File>())), 0);
  int edgesSeen = 0;
  for (const auto& model : models) {
    SharedEdgeCache cache;
    for (const QvBrFace& face : walkBrep(model, &QvBrBrepFaceTraverser::getFace)) {
      const std::unique_ptr<wrSurface> adaptor = makeSurfaceAdaptor(face);
      ASSERT_TRUE(adaptor);
      adaptor->context = &cache;
      QvBrFaceLoopTraverser loops;
      ASSERT_EQ(loops.setFace(face), kBrOk);
      for (; !loops.done(); loops.next()) {
        QvBrLoopEdgeTraverser edges;
        if (edges.setLoop(loops.getLoop()) != kBrOk)
          continue;
        for (; !edges.done(); edges.next()) {
          const QvBrEdge edge = edges.getEdge();
          const std::unique_ptr<QvGeCurve3d> curve(edge.getCurve());
          QvGePoint3d start, end;
          ASSERT_TRUE(edgeEndPoints(edge, &start, &end));
          cache.select(edge, true);
          QvGePoint2dArray out;
          adaptor->edgeParamPolyline(start, end, edge.getOrientToCurve(), edges.getEdgeOrientToLoop(), *curve, nullptr,
                                     &out);
          ASSERT_GE(out.length(), 2u);
          const QvGeSurface& surface = adaptor->geSurface();
          const QvGePoint3d& loopStart = edges.getEdgeOrientToLoop() ? start : end;
          const QvGePoint3d& loopEnd = edges.getEdgeOrientToLoop() ? end : start;
          EXPECT_LE(surface.evaluate(out.first()).distance(loopStart), 1e-9);
          EXPECT_LE(surface.evaluate(out.last()).distance(loopEnd), 1e-9);
          for (const QvGePoint2d& uv : out)
            EXPECT_LE(onCurve(*curve, surface.evaluate(uv)), 1e-9);
          // Curved edges are sampled.
          if (curve->kind() != kGeLineSeg3d)
            EXPECT_GE(out.length(), 6u);
          ++edgesSeen;
        }
      }
    }
  }
  EXPECT_GT(edgesSeen, 24);
}

TEST_F(EdgeParamPolylineTest, IntervalsEndsAndDirections)
{
  const QvGeEllipArc3d circle(QvGePoint3d(1, 1, 0), QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector, 2.0, 2.0);
  const QvGePoint3d at55 = circle.evaluate(5.5);
  const QvGePoint3d at05 = circle.evaluate(0.5);
  const QvGePoint3d at3 = circle.evaluate(3.0);
  const QvGeLineSeg3d line(QvGePoint3d(0, 0, 0), QvGePoint3d(4, 2, 0));
  const struct
  {
    const char* what;
    const QvGeCurve3d& curve;
    QvGePoint3d start, end;
    bool edgeForward, coedgeForward;
    double tolerance;
    double from, to;
    std::uint32_t count;
  } cases[] = {
      {"closed circle", circle, at3, at3, true, true, 0.01, 3.0, 3.0 + 2 * kGePi, 0},
      {"arc over the start of its range", circle, at55, at05, true, true, 0.01, 5.5 - 2 * kGePi, 0.5, 0},
      {"arc against its edge", circle, at05, at55, false, true, 0.01, 5.5 - 2 * kGePi, 0.5, 0},
      {"too few samples: six", circle, at55, at05, true, true, 100.0, 5.5 - 2 * kGePi, 0.5, 6},
      {"line", line, line.evaluate(0), line.evaluate(1), true, true, 0.01, 0.0, 1.0, 2},
      {"line, loop against it", line, line.evaluate(0), line.evaluate(1), true, false, 0.01, 0.0, 1.0, 2},
  };
  for (const auto& c : cases) {
    samples.reset();
    plane.sampleTolerance = c.tolerance;
    QvGePoint2dArray out;
    plane.edgeParamPolyline(c.start, c.end, c.edgeForward, c.coedgeForward, c.curve, nullptr, &out);
    const SharedEdgeEntry& entry = samples.currentEntry();
    ASSERT_FALSE(entry.params.isEmpty()) << c.what;
    EXPECT_NEAR(entry.params.first(), c.from, 1e-12) << c.what;
    EXPECT_NEAR(entry.params.last(), c.to, 1e-12) << c.what;
    if (c.count)
      EXPECT_EQ(entry.params.length(), c.count) << c.what;
    if (c.count == 6)
      for (std::uint32_t i = 0; i < 6; ++i)
        EXPECT_NEAR(entry.params[i], c.from + (c.to - c.from) * i / 5, 1e-12) << c.what;
    // The loop runs from the edge's start vertex when it runs along the edge.
    const bool fromStart = c.coedgeForward;
    const QvGePoint3d& first = fromStart ? c.start : c.end;
    const QvGePoint3d& last = fromStart ? c.end : c.start;
    EXPECT_TRUE(out.first().coincides(QvGePoint2d(first.x, first.y), QvGeTolerance(1e-12, 1e-12))) << c.what;
    EXPECT_TRUE(out.last().coincides(QvGePoint2d(last.x, last.y), QvGeTolerance(1e-12, 1e-12))) << c.what;
    EXPECT_EQ(out.length(), entry.points.length()) << c.what;
  }

  double from = 5.5, to = 0.5 + 2 * kGePi;
  shiftArcParams(from, to, circle);
  EXPECT_NEAR(from, 5.5 - 2 * kGePi, 1e-12);
  EXPECT_NEAR(to, 0.5, 1e-12);
}

TEST_F(EdgeParamPolylineTest, SharedSamplesAndPointsOffTheSurface)
{
  // The second face of a straight edge drops an inner sample that does not map onto its
  // surface, from the shared samples too.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const QvGeLineSeg3d line(QvGePoint3d(0, 0, 0), QvGePoint3d(4, 2, 0));
  SharedEdgeEntry& entry = samples.currentEntry();
  for (const QvGePoint3d& point : {line.evaluate(0), QvGePoint3d(nan, 0, 0), line.evaluate(0.5), line.evaluate(1)})
    entry.points.append(point);
  for (const double param : {0.0, 0.25, 0.5, 1.0})
    entry.params.append(param);
  QvGePoint2dArray out;
  plane.lineEdgeParamPoints(0.0, 1.0, line, &out);
  EXPECT_EQ(out.length(), 3u);
  EXPECT_EQ(entry.points.length(), 3u);
  EXPECT_EQ(entry.params[1], 0.5);
  EXPECT_TRUE(out[1].coincides(QvGePoint2d(2, 1)));

  // Through a parameter curve: its points at the samples' parameters, six at least.
  samples.reset();
  QvGePoint2dArray controls;
  controls.append(QvGePoint2d(0, 0));
  controls.append(QvGePoint2d(4, 2));
  QvGeDoubleArray knots;
  for (const double k : {0.0, 0.0, 1.0, 1.0})
    knots.append(k);
  const QvGeNurbCurve2d pcurve(1, QvGeKnotSequence(knots), controls, QvGeDoubleArray());
  QvGePoint2dArray along;
  plane.edgeParamPolyline(line.evaluate(0), line.evaluate(1), true, false, line, &pcurve, &along);
  ASSERT_EQ(along.length(), 6u);
  for (std::uint32_t i = 0; i < 6; ++i)
    EXPECT_TRUE(along[i].coincides(QvGePoint2d(4.0 - 0.8 * i, 2.0 - 0.4 * i), QvGeTolerance(1e-8, 1e-8))) << i;

  // Without an output only the samples are taken; without samples to use, nothing.
  samples.reset();
  plane.edgeParamPolyline(line.evaluate(0), line.evaluate(1), true, true, line, nullptr, nullptr);
  EXPECT_EQ(samples.currentEntry().points.length(), 2u);
  plane.context = nullptr;
  EXPECT_EQ(errorCodeOf([&] { plane.arcEdgeParamPoints(0.0, 1.0, line, nullptr); }), eInvalidInput);
}

} // namespace
