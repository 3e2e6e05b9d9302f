#include "geometry/QvGeAngle.h"
#include "geometry/QvGeLineSeg2d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiOrthoPrismIntersector.h"
#include "graphics/gi/QvGiPolyline.h"
#include "graphics/gi/QvGiRasterImage.h"
#include "graphics/gi/QvGiSegmentClipping.h"
#include "graphics/gi/QvGiTextStyle.h"

#include "graphics/gi/RecordingGeometry.h"
#include "graphics/gi/SimplifierProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr QvGeTolerance kTol(1e-8, 1e-8);

// Keeps, beside what the recording sink keeps, the edge visibility and the vertex
// colours of each shell.
class ShellRecorder : public RecordingGeometry
{
public:
  void emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                 const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                 const VertexAttributes* vertexData) override
  {
    RecordingGeometry::emitShell(vertexCount, vertices, faceListSize, faceList, edges, faces, vertexData);
    std::size_t edgeCount = 0;
    for (std::int32_t i = 0; i < faceListSize; i += 1 + std::abs(faceList[i]))
      edgeCount += std::size_t(std::abs(faceList[i]));
    visibility.emplace_back();
    if (edges && edges->visibility)
      visibility.back().assign(edges->visibility, edges->visibility + edgeCount);
    colors.emplace_back();
    if (vertexData && vertexData->trueColors)
      colors.back().assign(vertexData->trueColors, vertexData->trueColors + vertexCount);
  }
  std::vector<std::vector<std::uint8_t>> visibility;
  std::vector<std::vector<std::uint32_t>> colors;
};

struct PrismFixture
{
  PrismFixture() { stage.outputSide().setTarget(sink); }
  // A view of the render mode, drawing with the fill kind: these choose whether
  // meshes come as triangles, edges or both.
  void view(int renderMode, int fillKind)
  {
    context.view.setRenderMode(renderMode);
    context.traits.record.fillKind = fillKind;
    context.applyEffectiveTraits();
    stage.setConveyorContext(&context);
  }
  ProbeContext context;
  QvStaticRxObject<QvGiOrthoPrismIntersector> stage;
  ShellRecorder sink;
};

bool insideBox(const QvGePoint3d& p, double x0, double y0, double x1, double y1)
{
  return p.x >= x0 - 1e-9 && p.x <= x1 + 1e-9 && p.y >= y0 - 1e-9 && p.y <= y1 + 1e-9;
}

// The area of a ring seen from above.
double flatArea(const std::vector<QvGePoint3d>& points, const std::int32_t* loop, std::int32_t count)
{
  double sum = 0.0;
  for (std::int32_t i = 0; i < count; ++i) {
    const QvGePoint3d& a = points[loop ? loop[i] : i];
    const QvGePoint3d& b = points[loop ? loop[(i + 1) % count] : (i + 1) % count];
    sum += a.x * b.y - b.x * a.y;
  }
  return 0.5 * std::fabs(sum);
}

// The area from above of everything the sink received: polygons, and shell faces
// less their holes.
double flatAreaOf(const RecordingGeometry& sink)
{
  double area = 0.0;
  for (const RecordedPrimitive& p : sink.primitives()) {
    if (p.kind == RecordedPrimitive::Polygon)
      area += flatArea(p.points, nullptr, std::int32_t(p.points.size()));
    if (p.kind != RecordedPrimitive::Shell)
      continue;
    for (std::size_t i = 0; i < p.faceList.size(); i += 1 + std::abs(p.faceList[i])) {
      const std::int32_t n = p.faceList[i];
      const double loopArea = flatArea(p.points, &p.faceList[i + 1], std::abs(n));
      area += n > 0 ? loopArea : -loopArea;
    }
  }
  return area;
}

TEST(QvGiOrthoPrismIntersectorTest, WithNothingToCutSourcesSendPastTheStage)
{
  PrismFixture f;
  QvGiConveyorEntryPoint source;
  f.stage.inputSide().attachSource(source);
  EXPECT_EQ(source.target(), &f.sink);
  f.stage.set(QvGePoint2dArray(), false, 0.0, true, 5.0);
  EXPECT_EQ(source.target(), &f.stage);
  f.stage.set(0, nullptr, false, 0.0, false, 0.0);
  EXPECT_EQ(source.target(), &f.sink);

  const QvGePoint2d corners[] = {{1, 2}, {3, 4}, {5, 1}};
  f.stage.set(3, corners, true, -1.0, true, 2.5);
  EXPECT_EQ(source.target(), &f.stage);
  QvGePoint2dArray boundary;
  bool lowerOn = false, upperOn = false;
  double lower = 0.0, upper = 0.0;
  f.stage.get(boundary, lowerOn, lower, upperOn, upper);
  ASSERT_EQ(boundary.length(), 3u);
  EXPECT_TRUE(boundary[2].coincides(corners[2]));
  EXPECT_TRUE(lowerOn && upperOn);
  EXPECT_EQ(lower, -1.0);
  EXPECT_EQ(upper, 2.5);
}

struct PolylineCase
{
  const char* name;
  std::vector<QvGePoint3d> points;
  // The pieces expected, each as its points.
  std::vector<std::vector<QvGePoint3d>> pieces;
};

TEST(QvGiOrthoPrismIntersectorTest, PolylineTable)
{
  const PolylineCase cases[] = {
      {"inside", {{1, 1, 1}, {5, 2, 1}, {8, 8, 2}}, {{{1, 1, 1}, {5, 2, 1}, {8, 8, 2}}}},
      {"leaves and comes back",
       {{2, 5, 1}, {15, 5, 1}, {15, 8, 1}, {2, 8, 1}},
       {{{2, 5, 1}, {10, 5, 1}}, {{10, 8, 1}, {2, 8, 1}}}},
      {"rising through the upper plane", {{0, 5, 0}, {10, 5, 10}}, {{{0, 5, 0}, {5, 5, 5}}}},
      {"along Z through both planes", {{5, 5, 9}, {5, 5, -9}}, {{{5, 5, -1}, {5, 5, 5}}}},
      {"along Z over an edge", {{0, 5, 1}, {0, 5, 3}}, {}},
      {"point at the lower plane", {{5, 5, -1}}, {}},
      {"point just above it", {{5, 5, -0.999}}, {{{5, 5, -0.999}}}},
      {"level above the upper plane", {{1, 1, 6}, {9, 9, 6}}, {}},
  };
  for (const PolylineCase& c : cases) {
    PrismFixture f;
    f.stage.set(QvGePoint2dArray{{10, 10}, {0, 0}}, true, -1.0, true, 5.0);
    f.stage.emitPolyline(std::int32_t(c.points.size()), c.points.data(), nullptr, nullptr, 7);
    ASSERT_EQ(f.sink.size(), c.pieces.size()) << c.name;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      const RecordedPrimitive& piece = f.sink[i];
      EXPECT_EQ(piece.kind, RecordedPrimitive::Polyline);
      EXPECT_EQ(piece.marker, -1);
      ASSERT_EQ(piece.points.size(), c.pieces[i].size()) << c.name;
      for (std::size_t k = 0; k < piece.points.size(); ++k)
        EXPECT_TRUE(piece.points[k].coincides(c.pieces[i][k], kTol)) << c.name << " piece " << i << " point " << k;
    }
  }
}

TEST(QvGiOrthoPrismIntersectorTest, ExtrudedPolylineGoesAsALineOnlyWhileItStaysBelowTheUpperPlane)
{
  const QvGePoint3d points[] = {{1, 1, 0}, {4, 1, 0}, {4, 4, 0}};
  const QvGeVector3d normal(0, 0, 1);
  for (double height : {5.0, 15.0}) {
    PrismFixture f;
    f.view(2, kFillAlways);
    f.stage.set(QvGePoint2dArray(), false, 0.0, true, 10.0);
    const QvGeVector3d extrusion(0, 0, height);
    f.stage.emitPolyline(3, points, &normal, &extrusion, 3);
    if (height == 5.0) {
      ASSERT_EQ(f.sink.kinds(), "polyline");
      EXPECT_EQ(f.sink[0].extrusion, extrusion);
      EXPECT_EQ(f.sink[0].normal, normal);
      continue;
    }
    // Filled and outlined, the walls come as clipped faces and their edges as
    // polylines, all below 10.
    EXPECT_GT(f.sink.count(RecordedPrimitive::Shell), 0u);
    EXPECT_GT(f.sink.count(RecordedPrimitive::Polyline), 0u);
    for (const RecordedPrimitive& p : f.sink.primitives()) {
      EXPECT_FALSE(p.extrusion.has_value());
      for (const QvGePoint3d& q : p.points)
        EXPECT_LE(q.z, 10.0 + 1e-9);
    }
  }
}

TEST(QvGiOrthoPrismIntersectorTest, CircleInsidePassesExactlyAndACutCircleComesAsItsClippedPieces)
{
  const QvGeVector3d normal(0, 0, 1);
  const QvGeVector3d extrusion(0, 0, 2);
  PrismFixture f;
  f.stage.set(QvGePoint2dArray{{0, 0}, {10, 10}}, false, 0.0, false, 0.0);
  f.stage.setDeviationTable({0.01, 0.01, 0.01, 0.01, 0.01});
  f.stage.emitCircle({5, 5, 1}, 2.0, normal, &extrusion);
  ASSERT_EQ(f.sink.kinds(), "circle");
  EXPECT_TRUE(f.sink[0].points[0].coincides({5, 5, 1}));
  EXPECT_EQ(f.sink[0].radius, 2.0);
  EXPECT_EQ(f.sink[0].normal, normal);
  EXPECT_EQ(f.sink[0].extrusion, extrusion);

  f.sink.clear();
  f.stage.emitCircle({9, 5, 0}, 2.0, normal, nullptr);
  ASSERT_GE(f.sink.size(), 1u);
  EXPECT_EQ(f.sink.count(RecordedPrimitive::Circle), 0u);
  for (const RecordedPrimitive& p : f.sink.primitives()) {
    EXPECT_EQ(p.kind, RecordedPrimitive::Polyline);
    for (const QvGePoint3d& q : p.points) {
      EXPECT_TRUE(insideBox(q, 0, 0, 10, 10));
      EXPECT_NEAR(q.distance({9, 5, 0}), 2.0, 0.011);
    }
  }

  f.sink.clear();
  f.stage.emitArc({20, 5, 0}, 2.0, normal, {1, 0, 0}, kGePi, 0, nullptr);
  EXPECT_EQ(f.sink.size(), 0u);
}

struct UnboundedCase
{
  const char* name;
  bool ray;
  QvGePoint3d first;
  QvGePoint3d second;
  bool bounded;
  bool lowerOn;
  bool upperOn;
  // What reaches the sink: "polyline a b", "ray a b", "xline" or nothing.
  std::string expectedKinds;
  std::vector<QvGePoint3d> expectedPoints;
};

TEST(QvGiOrthoPrismIntersectorTest, XlinesAndRaysBecomeSegmentsOrRaysInsideTheBox)
{
  // clang-format off
  const UnboundedCase cases[] = {
      {"xline along Z inside, both planes", false, {5, 5, 0}, {5, 5, 1}, true, true, true, "polyline", {{5, 5, -1}, {5, 5, 5}}},
      {"xline along Z outside", false, {15, 5, 0}, {15, 5, 1}, true, true, true, "", {}},
      {"xline along Z, lower plane only", false, {5, 5, 0}, {5, 5, -3}, false, true, false, "ray", {{5, 5, -1}, {5, 5, 0}}},
      {"level xline across the box", false, {-50, 4, 2}, {-40, 4, 2}, true, false, false, "polyline", {{0, 4, 2}, {10, 4, 2}}},
      {"xline missing the box", false, {-50, 40, 2}, {-40, 40, 2}, true, false, false, "", {}},
      {"slanted xline, both planes, no boundary", false, {0, 0, 0}, {1, 0, 1}, false, true, true, "polyline", {{-1, 0, -1}, {5, 0, 5}}},
      {"level xline between the planes", false, {0, 0, 5}, {1, 0, 5}, false, true, true, "xline", {{0, 0, 5}, {1, 0, 5}}},
      {"level xline above the planes", false, {0, 0, 6}, {1, 0, 6}, false, true, true, "", {}},
      {"ray from inside", true, {5, 5, 1}, {6, 5, 1}, true, false, false, "polyline", {{5, 5, 1}, {10, 5, 1}}},
      {"ray pointing away", true, {15, 5, 1}, {16, 5, 1}, true, false, false, "", {}},
      {"ray up from below the lower plane", true, {5, 5, -4}, {5, 5, -3}, false, true, false, "ray", {{5, 5, -1}, {5, 5, 0}}},
      {"ray up from above the lower plane", true, {5, 5, 2}, {5, 5, 3}, false, true, false, "ray", {{5, 5, 2}, {5, 5, 3}}},
      {"slanted ray down through both planes", true, {0, 0, 8}, {1, 0, 7}, false, true, true, "polyline", {{3, 0, 5}, {9, 0, -1}}},
  };
  // clang-format on
  for (const UnboundedCase& c : cases) {
    PrismFixture f;
    f.stage.set(c.bounded ? QvGePoint2dArray{{0, 0}, {10, 10}} : QvGePoint2dArray(), c.lowerOn, -1.0, c.upperOn, 5.0);
    if (c.ray)
      f.stage.emitRay(c.first, c.second);
    else
      f.stage.emitXline(c.first, c.second);
    ASSERT_EQ(f.sink.kinds(), c.expectedKinds) << c.name;
    if (c.expectedKinds.empty())
      continue;
    const RecordedPrimitive& p = f.sink[0];
    ASSERT_EQ(p.points.size(), c.expectedPoints.size()) << c.name;
    for (std::size_t k = 0; k < p.points.size(); ++k) {
      // A segment may come either way round along the line.
      const QvGePoint3d& expected =
          c.expectedPoints[c.expectedKinds == "polyline" && !p.points[0].coincides(c.expectedPoints[0], kTol)
                               ? p.points.size() - 1 - k
                               : k];
      EXPECT_TRUE(p.points[k].coincides(expected, kTol)) << c.name << " point " << k;
    }
  }
}

// A star-shaped ring about a centre, its radii drawn at random.
std::vector<QvGePoint2d> randomStar(std::mt19937& random, QvGePoint2d centre, double radius, int count)
{
  std::uniform_real_distribution<double> reach(0.3 * radius, radius);
  std::vector<QvGePoint2d> ring;
  for (int i = 0; i < count; ++i) {
    const double angle = 2.0 * kGePi * i / count;
    const double r = reach(random);
    ring.push_back({centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)});
  }
  return ring;
}

// Random polygons on random slopes clipped by random prisms: the area they keep is
// the area where independent samples fall inside the polygon, the boundary and
// between the planes.
TEST(QvGiOrthoPrismIntersectorTest, RandomPolygonsKeepTheAreaThatSamplingFinds)
{
  std::mt19937 random(20261214);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 12; ++trial) {
    const std::vector<QvGePoint2d> ring = randomStar(random, {0, 0}, 10.0, 5 + trial % 7);
    QvGePoint2dArray boundary;
    for (const QvGePoint2d& p : randomStar(random, {4 * unit(random) - 2, 4 * unit(random) - 2}, 9.0, 3 + trial % 5))
      boundary.append(p);
    const double slopeX = unit(random) - 0.5, slopeY = unit(random) - 0.5;
    auto height = [&](double x, double y) { return slopeX * x + slopeY * y; };
    const bool lowerOn = trial % 3 != 0, upperOn = trial % 2 == 0;
    const double lowerZ = -2.0 * unit(random), upperZ = 2.0 * unit(random);

    std::vector<QvGePoint3d> polygon;
    for (const QvGePoint2d& p : ring)
      polygon.push_back({p.x, p.y, height(p.x, p.y)});
    PrismFixture f;
    f.stage.set(boundary, lowerOn, lowerZ, upperOn, upperZ);
    f.stage.emitPolygon(std::int32_t(polygon.size()), polygon.data(), nullptr, nullptr);
    const double clipped = flatAreaOf(f.sink);

    const int samples = 40000;
    int hits = 0;
    std::mt19937 sampler(trial);
    for (int s = 0; s < samples; ++s) {
      const QvGePoint2d p(20 * unit(sampler) - 10, 20 * unit(sampler) - 10);
      const double z = height(p.x, p.y);
      hits += pointInPolygon(p, ring.data(), std::uint32_t(ring.size()), kTol) == kGiPointInside &&
              pointInPolygon(p, boundary.begin(), boundary.length(), kTol) == kGiPointInside &&
              (!lowerOn || z > lowerZ) && (!upperOn || z < upperZ);
    }
    const double fraction = double(hits) / samples;
    const double sigma = 400.0 * std::sqrt(fraction * (1 - fraction) / samples);
    EXPECT_NEAR(clipped, 400.0 * fraction, 5 * sigma + 1e-6) << "trial " << trial;
  }
}

// Shells of triangles, quadrilaterals and a face with a hole, on a slope, clipped
// the same way.
TEST(QvGiOrthoPrismIntersectorTest, RandomShellsKeepTheAreaThatSamplingFinds)
{
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 8; ++trial) {
    const double slopeX = 0.6 * unit(random) - 0.3, slopeY = 0.6 * unit(random) - 0.3;
    auto at = [&](double x, double y) { return QvGePoint3d(x, y, slopeX * x + slopeY * y); };
    // A 4 x 4 grid over [-8, 8]^2: the left half as triangles, the right half
    // as quadrilaterals; then a square face with a square hole beside it.
    std::vector<QvGePoint3d> vertices;
    for (int j = 0; j <= 4; ++j)
      for (int i = 0; i <= 4; ++i)
        vertices.push_back(at(-8 + 4 * i, -8 + 4 * j));
    std::vector<std::int32_t> faces;
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < 4; ++i) {
        const std::int32_t a = j * 5 + i, b = a + 1, c = a + 6, d = a + 5;
        if (i < 2)
          faces.insert(faces.end(), {3, a, b, c, 3, a, c, d});
        else
          faces.insert(faces.end(), {4, a, b, c, d});
      }
    }
    const std::int32_t base = std::int32_t(vertices.size());
    for (QvGePoint2d p : {QvGePoint2d(9, -8), QvGePoint2d(17, -8), QvGePoint2d(17, 8), QvGePoint2d(9, 8),
                          QvGePoint2d(11, -2), QvGePoint2d(11, 2), QvGePoint2d(15, 2), QvGePoint2d(15, -2)})
      vertices.push_back(at(p.x, p.y));
    faces.insert(faces.end(), {4, base, base + 1, base + 2, base + 3, -4, base + 4, base + 5, base + 6, base + 7});

    QvGePoint2dArray boundary;
    for (const QvGePoint2d& p : randomStar(random, {4 * unit(random), 0}, 12.0, 3 + trial % 6))
      boundary.append(p);
    const bool lowerOn = trial % 2 == 0, upperOn = trial % 3 != 2;
    const double lowerZ = -3.0 * unit(random), upperZ = 3.0 * unit(random);
    PrismFixture f;
    f.stage.set(boundary, lowerOn, lowerZ, upperOn, upperZ);
    f.stage.emitShell(std::int32_t(vertices.size()), vertices.data(), std::int32_t(faces.size()), faces.data(), nullptr,
                      nullptr, nullptr);
    const double clipped = flatAreaOf(f.sink);

    const int samples = 40000;
    int hits = 0;
    std::mt19937 sampler(trial);
    for (int s = 0; s < samples; ++s) {
      const QvGePoint2d p(26 * unit(sampler) - 9, 16 * unit(sampler) - 8);
      const QvGePoint3d q = at(p.x, p.y);
      const bool onShell = (p.x < 8 || p.x > 9) && !(p.x > 11 && p.x < 15 && std::fabs(p.y) < 2);
      hits += onShell && pointInPolygon(p, boundary.begin(), boundary.length(), kTol) == kGiPointInside &&
              (!lowerOn || q.z > lowerZ) && (!upperOn || q.z < upperZ);
    }
    const double box = 26.0 * 16.0;
    const double fraction = double(hits) / samples;
    const double sigma = box * std::sqrt(fraction * (1 - fraction) / samples);
    EXPECT_NEAR(clipped, box * fraction, 5 * sigma + 1e-6) << "trial " << trial;
  }
}

TEST(QvGiOrthoPrismIntersectorTest, CutTriangleKeepsItsCornersHidesTheCutAndBlendsNewVertices)
{
  // Red runs from 0 at x = 0 to 200 at x = 8; the boundary cuts at x = 2.
  const QvGePoint3d vertices[] = {{0, 0, 0}, {8, 0, 0}, {8, 8, 0}};
  const std::int32_t faces[] = {3, 0, 1, 2};
  const QvGeVector3d normals[] = {{1, 0, 0}, {0, 1, 0}, {0, 1, 0}};
  const std::uint32_t colors[] = {0xC2000000u, 0xC2C80000u, 0xC2C80000u};
  const std::uint8_t edgeVisibility[] = {1, 1, 1};
  const std::uint16_t edgeColors[] = {11, 12, 13};
  EdgeAttributes edges;
  edges.visibility = edgeVisibility;
  edges.colorIndices = edgeColors;
  VertexAttributes vertexData;
  vertexData.normals = normals;
  vertexData.trueColors = colors;

  PrismFixture f;
  f.stage.set(QvGePoint2dArray{{2, -1}, {20, 20}}, false, 0.0, false, 0.0);
  f.stage.emitShell(3, vertices, 4, faces, &edges, nullptr, &vertexData);
  ASSERT_EQ(f.sink.kinds(), "shell");
  const RecordedPrimitive& shell = f.sink[0];
  ASSERT_EQ(shell.faceList.size(), 5u);
  ASSERT_EQ(shell.faceList[0], 4);
  ASSERT_EQ(shell.points.size(), 5u); // the three corners, then two new vertices
  ASSERT_EQ(f.sink.colors[0].size(), 5u);
  ASSERT_EQ(shell.vertexNormals.size(), 5u);
  for (std::int32_t k = 3; k < 5; ++k) {
    const QvGePoint3d& p = shell.points[std::size_t(k)];
    EXPECT_NEAR(p.x, 2.0, 1e-9);
    // A quarter of the way from red 0 to red 200.
    EXPECT_EQ(f.sink.colors[0][std::size_t(k)], 0xC2320000u);
  }
  // The new vertex on the edge from corner 0 (normal X) to corner 1 (normal Y).
  const std::size_t onBase = shell.points[3].y < shell.points[4].y ? 3 : 4;
  EXPECT_TRUE(shell.vertexNormals[onBase].isEqualWithin({0.75, 0.25, 0}, kTol));

  // Corner 0 is gone; corners 1 and 2 keep their indices; the edge along the cut
  // is hidden, the rest keep their data.
  const std::vector<std::int32_t> loop(shell.faceList.begin() + 1, shell.faceList.end());
  EXPECT_EQ(std::count(loop.begin(), loop.end(), 0), 0);
  EXPECT_EQ(std::count(loop.begin(), loop.end(), 1), 1);
  EXPECT_EQ(std::count(loop.begin(), loop.end(), 2), 1);
  ASSERT_EQ(f.sink.visibility[0].size(), 4u);
  for (std::size_t e = 0; e < 4; ++e) {
    const QvGePoint3d& a = shell.points[std::size_t(loop[e])];
    const QvGePoint3d& b = shell.points[std::size_t(loop[(e + 1) % 4])];
    const bool alongCut = std::fabs(a.x - 2) < 1e-9 && std::fabs(b.x - 2) < 1e-9;
    EXPECT_EQ(f.sink.visibility[0][e], alongCut ? 0 : 1) << e;
    if (!alongCut)
      EXPECT_NE(shell.edgeColors[e], 0) << e;
  }
}

TEST(QvGiOrthoPrismIntersectorTest, UncutShellKeepsItsVerticesAndDataAndAFaceWithAHoleLosesItsData)
{
  const QvGePoint3d vertices[] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 2, 0}, {2, 2, 0}};
  const std::int32_t simple[] = {3, 0, 1, 2, 4, 0, 1, 2, 3};
  const QvGeVector3d faceNormals[] = {{0, 0, 1}, {0, 0, 1}};
  FaceAttributes faces;
  faces.normals = faceNormals;
  PrismFixture f;
  f.stage.set(QvGePoint2dArray{{-1, -1}, {9, 9}}, false, 0.0, false, 0.0);
  f.stage.emitShell(7, vertices, 9, simple, nullptr, &faces, nullptr);
  ASSERT_EQ(f.sink.kinds(), "shell");
  EXPECT_EQ(f.sink[0].points.size(), 7u);
  EXPECT_EQ(f.sink[0].faceNormals.size(), 2u);
  EXPECT_FALSE(f.sink[0].hasEdges);

  // A face with a hole is rebuilt by nesting: outer loop, then the hole.
  const std::int32_t holed[] = {4, 0, 1, 2, 3, -3, 4, 5, 6};
  f.sink.clear();
  f.stage.emitShell(7, vertices, 9, holed, nullptr, &faces, nullptr);
  ASSERT_EQ(f.sink.kinds(), "shell");
  EXPECT_FALSE(f.sink[0].hasFaces);
  std::vector<std::int32_t> counts;
  for (std::size_t i = 0; i < f.sink[0].faceList.size(); i += 1 + std::abs(f.sink[0].faceList[i]))
    counts.push_back(f.sink[0].faceList[i]);
  EXPECT_EQ(counts, (std::vector<std::int32_t>{4, -3}));

  // Above the upper plane the face goes with its hole; without a boundary and
  // between the planes it passes as it stands.
  f.sink.clear();
  f.stage.set(QvGePoint2dArray(), false, 0.0, true, -1.0);
  f.stage.emitShell(7, vertices, 9, holed, nullptr, &faces, nullptr);
  EXPECT_EQ(f.sink.size(), 0u);
  f.stage.set(QvGePoint2dArray(), true, -1.0, true, 1.0);
  f.stage.emitShell(7, vertices, 9, holed, nullptr, &faces, nullptr);
  ASSERT_EQ(f.sink.kinds(), "shell");
  EXPECT_EQ(f.sink[0].faceList, std::vector<std::int32_t>(std::begin(holed), std::end(holed)));
}

TEST(QvGiOrthoPrismIntersectorTest, BadFacesAreDroppedBeforeClipping)
{
  const QvGePoint3d vertices[] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
  struct Case
  {
    const char* name;
    std::vector<std::int32_t> faces;
    std::vector<std::int32_t> kept;
  };
  const Case cases[] = {
      {"index past the vertices", {3, 0, 1, 9, 3, 0, 2, 3}, {3, 0, 2, 3}},
      {"negative index", {3, 0, -1, 2, 3, 0, 2, 3}, {3, 0, 2, 3}},
      {"hole index past the vertices", {3, 0, 1, 2, -3, 0, 1, 7, 3, 0, 2, 3}, {3, 0, 2, 3}},
      {"count past the list", {3, 0, 1, 2, 9, 0, 1}, {3, 0, 1, 2}},
      {"hole count past the list", {3, 0, 2, 3, 3, 0, 1, 2, -8, 1}, {3, 0, 2, 3}},
      {"starts with a hole", {-3, 0, 1, 2}, {}},
  };
  for (const Case& c : cases) {
    PrismFixture f;
    f.stage.set(QvGePoint2dArray(), true, -1.0, false, 0.0);
    f.stage.emitShell(4, vertices, std::int32_t(c.faces.size()), c.faces.data(), nullptr, nullptr, nullptr);
    if (c.kept.empty()) {
      EXPECT_EQ(f.sink.size(), 0u) << c.name;
      continue;
    }
    ASSERT_EQ(f.sink.kinds(), "shell") << c.name;
    EXPECT_EQ(f.sink[0].faceList, c.kept) << c.name;
  }
}

TEST(QvGiOrthoPrismIntersectorTest, MeshTrianglesCarryTheirCornersAttributesOrBlends)
{
  // One quad: corners with normals X, Y, Y, X; cut down the middle at x = 1.
  const QvGePoint3d vertices[] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}};
  const QvGeVector3d normals[] = {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}};
  const std::uint32_t colors[] = {0xC2000000u, 0xC2C8C8C8u, 0xC2000000u, 0xC2C8C8C8u};
  VertexAttributes vertexData;
  vertexData.normals = normals;
  vertexData.trueColors = colors;
  // The left half of the mesh, in a view of the render mode and fill kind.
  const auto clipLeftHalf = [&](PrismFixture& x, int renderMode, int fillKind, const VertexAttributes* data) {
    x.view(renderMode, fillKind);
    x.stage.set(QvGePoint2dArray{{-1, -1}, {1, 3}}, false, 0.0, false, 0.0);
    x.stage.emitMesh(2, 2, vertices, nullptr, nullptr, data);
  };
  PrismFixture f;
  clipLeftHalf(f, 0, kFillAlways, &vertexData);
  // Filled in render mode 0: triangles only, no edges.
  ASSERT_GE(f.sink.count(RecordedPrimitive::Shell), 1u);
  EXPECT_EQ(f.sink.count(RecordedPrimitive::Polyline), 0u);
  for (std::size_t i = 0; i < f.sink.size(); ++i) {
    const RecordedPrimitive& p = f.sink[i];
    if (p.kind != RecordedPrimitive::Shell)
      continue;
    ASSERT_EQ(p.vertexNormals.size(), p.points.size());
    ASSERT_EQ(f.sink.colors[i].size(), p.points.size());
    for (std::size_t k = 0; k < p.points.size(); ++k) {
      EXPECT_LE(p.points[k].x, 1.0 + 1e-9);
      if (std::fabs(p.points[k].x - 1.0) < 1e-9) {
        // Halfway: the blend of X and Y, not made unit.
        EXPECT_TRUE(p.vertexNormals[k].isEqualWithin({0.5, 0.5, 0}, kTol));
        EXPECT_EQ(f.sink.colors[i][k], 0xC2646464u);
      }
    }
  }

  // Without vertex data the pieces carry none, and without a face normal no face
  // data.
  PrismFixture bare;
  clipLeftHalf(bare, 0, kFillAlways, nullptr);
  ASSERT_GE(bare.sink.count(RecordedPrimitive::Shell), 1u);
  for (const RecordedPrimitive& p : bare.sink.primitives()) {
    EXPECT_FALSE(p.hasVertexData);
    EXPECT_FALSE(p.hasFaces);
  }

  // Unfilled in render mode 1: the clipped edges only, every point inside.
  PrismFixture wire;
  clipLeftHalf(wire, 1, kFillNever, &vertexData);
  EXPECT_EQ(wire.sink.count(RecordedPrimitive::Shell), 0u);
  ASSERT_GE(wire.sink.count(RecordedPrimitive::Polyline), 1u);
  for (const RecordedPrimitive& p : wire.sink.primitives())
    for (const QvGePoint3d& q : p.points)
      EXPECT_LE(q.x, 1.0 + 1e-9);
}

TEST(QvGiOrthoPrismIntersectorTest, CollinearTriangleStillGivesOneAttributeAVertex)
{
  const QvGePoint3d corners[] = {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}};
  const QvGeVector3d normals[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const std::uint32_t colors[] = {0xC2010101u, 0xC2020202u, 0xC2030303u};
  VertexAttributes vertexData;
  vertexData.normals = normals;
  vertexData.trueColors = colors;
  const std::int32_t loop[] = {0, 1, 2};
  QvArray<QvGeVector3d> normalsOut;
  QvArray<std::uint32_t> colorsOut;
  interpolateVertexAttributes(normalsOut, colorsOut, vertexData, corners, loop, 3, {2.9, 0, 0});
  ASSERT_EQ(normalsOut.length(), 1u);
  ASSERT_EQ(colorsOut.length(), 1u);
  EXPECT_TRUE(normalsOut[0].isEqualWithin({0, 0, 1}));
  EXPECT_EQ(colorsOut[0], 0xC2030303u);

  // A face of four corners blends nothing: the new vertex gets the zero normal and the
  // default colour.
  const QvGePoint3d square[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  const QvGeVector3d squareNormals[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  const std::uint32_t squareColors[] = {0xC2010101u, 0xC2020202u, 0xC2030303u, 0xC2040404u};
  vertexData.normals = squareNormals;
  vertexData.trueColors = squareColors;
  const std::int32_t four[] = {0, 1, 2, 3};
  normalsOut.clear();
  colorsOut.clear();
  interpolateVertexAttributes(normalsOut, colorsOut, vertexData, square, four, 4, {1, 0.5, 0});
  ASSERT_EQ(normalsOut.length(), 1u);
  ASSERT_EQ(colorsOut.length(), 1u);
  EXPECT_TRUE(normalsOut[0].isZeroLength());
  EXPECT_EQ(colorsOut[0], 0xC2FFFF00u);
}

// An open lightweight polyline of straight segments through the points, all of one
// width.
class WidePolyline : public QvGiPolyline
{
public:
  std::uint32_t vertexCount() const override { return std::uint32_t(points.size()); }
  bool closedCurve() const override { return false; }
  QvGeVector3d planeNormal() const override { return QvGeVector3d::zAxisVector; }
  double thicknessValue() const override { return 0.0; }
  double uniformWidth() const override { return width; }
  bool anyWidths() const override { return false; }
  bool linetypeAcrossVertices() const override { return false; }
  double elevationValue() const override { return 0.0; }
  QvGiSegmentKind segmentKindAt(std::uint32_t) const override { return kGiSegmentLine; }
  void lineSegment3dAt(std::uint32_t i, QvGeLineSeg3d& segment) const override
  {
    segment.assignEndPoints(QvGePoint3d(points[i].x, points[i].y, 0), QvGePoint3d(points[i + 1].x, points[i + 1].y, 0));
  }
  void lineSegment2dAt(std::uint32_t i, QvGeLineSeg2d& segment) const override
  {
    segment.assign(points[i], points[i + 1]);
  }
  void arcSegment3dAt(std::uint32_t, QvGeCircArc3d&) const override {}
  void arcSegment2dAt(std::uint32_t, QvGeCircArc2d&) const override {}
  QvGePoint2d vertex2dAt(std::uint32_t i) const override { return points[i]; }
  double bulgeValueAt(std::uint32_t) const override { return 0.0; }
  void vertexWidthsAt(std::uint32_t, double& startWidth, double& endWidth) const override
  {
    startWidth = endWidth = width;
  }
  QvRxObjectPtr sourceEntity() const override { return QvRxObjectPtr(); }

  std::vector<QvGePoint2d> points;
  double width = 0.0;
};

TEST(QvGiOrthoPrismIntersectorTest, WideLightweightPolylinesAreClippedAsTheirFilledOutlines)
{
  // A band 2 wide along y = 5 from x = -5 to 5, half of it over the box.
  QvStaticRxObject<WidePolyline> polyline;
  polyline.points = {{-5, 5}, {5, 5}};
  polyline.width = 2.0;
  PrismFixture f;
  f.view(0, kFillAlways);
  f.stage.set(QvGePoint2dArray{{0, 0}, {10, 10}}, false, 0.0, false, 0.0);
  f.stage.emitLwPolyline(polyline, nullptr, 0, 0);
  // The half of the band over the box; a centre line would have no area.
  EXPECT_GT(f.sink.count(RecordedPrimitive::Shell), 0u);
  EXPECT_NEAR(flatAreaOf(f.sink), 5.0 * 2.0, 1e-9);
}

// A drawing context that draws each character but a space as the outline of a unit
// square.
class SquareGlyphs : public QvGiContext
{
public:
  void textToGeometry(QvGiConveyorGeometry& target, const QvGePoint3d& position, const QvGeVector3d& u,
                      const QvGeVector3d& v, const char16_t* characters, std::int32_t length, bool,
                      const QvGiTextStyle&, const QvGeVector3d*) override
  {
    for (std::int32_t i = 0; i < length; ++i) {
      const QvGePoint3d origin = position + u * double(i);
      const QvGePoint3d glyph[] = {origin, origin + u, origin + u + v, origin + v, origin};
      if (characters[i] != u' ')
        target.emitPolyline(5, glyph, nullptr, nullptr, -1);
    }
  }
};

TEST(QvGiOrthoPrismIntersectorTest, TextPassesWholeUnlessCutAndNothingWhenItDrawsNothing)
{
  const struct
  {
    const char* name;
    QvGePoint3d position;
    const char16_t* characters;
    // What reaches the sink.
    std::string kinds;
  } cases[] = {
      {"inside", {1, 1, 0}, u"AB", "text"},
      // The first glyph's outline leaves the box and comes back, in two pieces; the
      // second's lies outside.
      {"across the edge", {9.5, 1, 0}, u"AB", "polyline,polyline"},
      {"only spaces", {1, 1, 0}, u"  ", ""},
  };
  for (const auto& c : cases) {
    QvStaticRxObject<SquareGlyphs> glyphs;
    PrismFixture f;
    f.context.draw = &glyphs;
    f.view(1, kFillNever);
    f.stage.set(QvGePoint2dArray{{0, 0}, {10, 10}}, false, 0.0, false, 0.0);
    QvGiTextStyle style;
    style.markShxFont(true);
    f.stage.emitText(c.position, {1, 0, 0}, {0, 1, 0}, c.characters, 2, false, style, nullptr);
    EXPECT_EQ(f.sink.kinds(), c.kinds) << c.name;
    for (const RecordedPrimitive& p : f.sink.primitives())
      for (const QvGePoint3d& q : p.points)
        EXPECT_TRUE(insideBox(q, 0, 0, 10, 10)) << c.name;
  }
}

TEST(QvGiOrthoPrismIntersectorTest, CutTextIsPlayedWithTheFillItsGlyphsNeed)
{
  // A glyph of a typeface is filled when played; one of a font file only where the
  // render mode shades.
  const struct
  {
    bool shxFont;
    int renderMode;
    int fill;
  } cases[] = {{false, 1, kFillAlways}, {true, 1, kFillNever}, {true, 3, kFillAlways}};
  for (const auto& c : cases) {
    QvStaticRxObject<SquareGlyphs> glyphs;
    PrismFixture f;
    f.context.draw = &glyphs;
    f.sink.setContext(&f.context);
    f.view(c.renderMode, kFillNever);
    f.context.traits.record.fillKind = 5;
    f.context.applyEffectiveTraits();
    f.stage.set(QvGePoint2dArray{{0, 0}, {10, 10}}, false, 0.0, false, 0.0);
    QvGiTextStyle style;
    style.markShxFont(c.shxFont);
    f.stage.emitText({9.5, 1, 0}, {1, 0, 0}, {0, 1, 0}, u"A", 1, false, style, nullptr);
    ASSERT_GE(f.sink.size(), 1u) << c.shxFont << c.renderMode;
    for (const RecordedPrimitive& p : f.sink.primitives())
      EXPECT_EQ(p.traits->fillKind, c.fill) << c.shxFont << c.renderMode;
    EXPECT_EQ(f.context.effective.fillKind, 5);
  }
}

// An image of 8 x 4 pixels.
class Image : public QvGiRasterImage
{
public:
  std::uint32_t pixelWidth() const override { return 8; }
  std::uint32_t pixelHeight() const override { return 4; }
  std::uint32_t colorDepth() const override { return 8; }
  std::uint32_t scanLinesAlignment() const override { return 4; }
};

TEST(QvGiOrthoPrismIntersectorTest, ImagesGoOncePerContourWithTheirPixelBoundary)
{
  const QvStaticRxObject<Image> image;
  PrismFixture f;
  // One pixel is one unit square; the image is 8 x 4 units.
  f.stage.set(QvGePoint2dArray{{-1, -1}, {20, 20}}, false, 0.0, false, 0.0);
  f.stage.emitRasterImage({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, image, nullptr, 0, 3, 50, 60, 7);
  ASSERT_EQ(f.sink.kinds(), "raster");
  const std::vector<QvGePoint2d> whole{{0, 0}, {8, 0}, {8, 4}, {0, 4}};
  ASSERT_EQ(f.sink[0].boundary.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k)
    EXPECT_TRUE(f.sink[0].boundary[k].coincides(whole[k], kTol)) << k;
  EXPECT_EQ(f.sink[0].transparency, 3u);
  EXPECT_EQ(f.sink[0].fade, 7.0);

  // An arch whose legs stand over both ends of the image and whose top passes above.
  f.sink.clear();
  f.stage.set(QvGePoint2dArray{{-1, -1}, {2, -1}, {2, 6}, {6, 6}, {6, -1}, {9, -1}, {9, 9}, {-1, 9}}, false, 0.0, false,
              0.0);
  f.stage.emitRasterImage({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, image, nullptr, 0, 0, 50, 50, 0);
  ASSERT_EQ(f.sink.kinds(), "raster,raster");
  double area = 0.0;
  for (const RecordedPrimitive& p : f.sink.primitives()) {
    std::vector<QvGePoint3d> ring;
    for (const QvGePoint2d& q : p.boundary)
      ring.push_back({q.x, q.y, 0});
    area += flatArea(ring, nullptr, std::int32_t(ring.size()));
  }
  EXPECT_NEAR(area, 2 * 2 * 4.0, 1e-9);
}

TEST(QvGiOrthoPrismIntersectorTest, UprightPolygonsAndFacesAreCutAtTheWallsOverTheirTrace)
{
  // A wall in the plane y = 5 from x = -5 to 15, z 0 to 4, across the box 0..10.
  const QvGePoint3d wall[] = {{-5, 5, 0}, {15, 5, 0}, {15, 5, 4}, {-5, 5, 4}};
  PrismFixture f;
  f.stage.set(QvGePoint2dArray{{0, 0}, {10, 10}}, false, 0.0, true, 3.0);
  f.stage.emitPolygon(4, wall, nullptr, nullptr);
  ASSERT_EQ(f.sink.kinds(), "polygon");
  for (const QvGePoint3d& p : f.sink[0].points) {
    EXPECT_TRUE(insideBox(p, 0, 0, 10, 10));
    EXPECT_LE(p.z, 3.0 + 1e-9);
  }
  const std::vector<QvGePoint3d>& cut = f.sink[0].points;
  double side = 0.0;
  for (std::size_t i = 0; i < cut.size(); ++i) {
    const QvGePoint3d& a = cut[i];
    const QvGePoint3d& b = cut[(i + 1) % cut.size()];
    side += a.x * b.z - b.x * a.z;
  }
  EXPECT_NEAR(std::fabs(side) / 2, 30.0, 1e-9);

  // The same wall as a shell face with two 2 x 2 holes, one at x 7..9 inside the
  // box and one at x 12..14 outside it: the 30 kept less the inner hole's 4.
  const QvGePoint3d vertices[] = {{-5, 5, 0}, {15, 5, 0}, {15, 5, 4}, {-5, 5, 4}, {7, 5, 1},  {9, 5, 1},
                                  {9, 5, 3},  {7, 5, 3},  {12, 5, 1}, {14, 5, 1}, {14, 5, 3}, {12, 5, 3}};
  const std::int32_t faces[] = {4, 0, 1, 2, 3, -4, 4, 5, 6, 7, -4, 8, 9, 10, 11};
  f.sink.clear();
  f.stage.emitShell(12, vertices, 15, faces, nullptr, nullptr, nullptr);
  ASSERT_EQ(f.sink.kinds(), "shell");
  const RecordedPrimitive& shell = f.sink[0];
  double area = 0.0;
  for (std::size_t i = 0; i < shell.faceList.size(); i += 1 + std::abs(shell.faceList[i])) {
    const std::int32_t n = shell.faceList[i];
    double twice = 0.0;
    for (std::int32_t k = 0; k < std::abs(n); ++k) {
      const QvGePoint3d& a = shell.points[std::size_t(shell.faceList[i + 1 + k])];
      const QvGePoint3d& b = shell.points[std::size_t(shell.faceList[i + 1 + (k + 1) % std::abs(n)])];
      EXPECT_TRUE(insideBox(a, 0, 0, 10, 10));
      twice += a.x * b.z - b.x * a.z;
    }
    area += (n > 0 ? 0.5 : -0.5) * std::fabs(twice);
  }
  EXPECT_NEAR(area, 30.0 - 4.0, 1e-9);
}

TEST(QvGiOrthoPrismIntersectorTest, NonFinitePointsAreDropped)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const QvGePoint3d polyline[] = {{1, 1, 0}, {2, 2, 0}, {nan, 3, 0}, {4, 4, 0}, {5, 4, 0}};
  PrismFixture f;
  f.stage.set(QvGePoint2dArray{{0, 0}, {10, 10}}, false, 0.0, false, 0.0);
  f.stage.emitPolyline(5, polyline, nullptr, nullptr, -1);
  ASSERT_EQ(f.sink.kinds(), "polyline,polyline");
  EXPECT_EQ(f.sink[0].points.size(), 2u);
  EXPECT_TRUE(f.sink[1].points[0].coincides({4, 4, 0}));

  // A circle of no finite size is dropped, not sampled.
  f.sink.clear();
  for (const QvArray<double>& table : {QvArray<double>(), QvArray<double>{0.01, 0.01}}) {
    f.stage.setDeviationTable(table);
    f.stage.emitCircle({5, 5, 0}, nan, {0, 0, 1}, nullptr);
    f.stage.emitCircle({5, 5, 0}, std::numeric_limits<double>::infinity(), {0, 0, 1}, nullptr);
  }
  EXPECT_EQ(f.sink.size(), 0u);

  const QvGePoint3d polygon[] = {{1, 1, 0}, {5, 1, 0}, {5, std::numeric_limits<double>::infinity(), 0}};
  f.stage.emitPolygon(3, polygon, nullptr, nullptr);
  EXPECT_EQ(f.sink.size(), 0u);
}

} // namespace
