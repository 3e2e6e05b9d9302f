// The iso-lines of faces: the lines each primitive body draws, that every point of them
// lies on a face of the body and within the face, the parameter region of a face cut
// at its surface's seam, and faces that cannot be laid out.
#include "RenderTestSupport.h"

#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "graphics/gi/QvGiContext.h"
#include "solids/acis/AcisTopology.h"
#include "solids/brep/QvBrTraverser.h"
#include "solids/modeler/QvModelerGeometryImpl.h"
#include "solids/render/QvAcisFaceIsolines.h"
#include "solids/render/QvAcisRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace ACIS;

namespace {

constexpr double kPi = std::numbers::pi;

// A drawing context whose iso-line count the test sets.
class IsolineContext : public QvGiContext
{
public:
  std::int32_t isolineCount() const override { return count; }
  std::int32_t count = 4;
};

// Points along what a primitive drew: polyline points, and points spread over circles
// and arcs.
std::vector<QvGePoint3d> pointsAlong(const RecordedPrimitive& primitive)
{
  std::vector<QvGePoint3d> points;
  switch (primitive.kind) {
  case RecordedPrimitive::Circle: {
    const QvGeVector3d x = primitive.normal->orthogonalVector().unitCopy();
    const QvGeVector3d y = primitive.normal->unitCopy().cross(x);
    for (int i = 0; i < 12; ++i)
      points.push_back(primitive.points[0] +
                       (x * std::cos(i * kPi / 6) + y * std::sin(i * kPi / 6)) * primitive.radius);
    break;
  }
  case RecordedPrimitive::Arc: {
    const QvGeVector3d x = primitive.startVector.unitCopy();
    const QvGeVector3d y = primitive.normal->unitCopy().cross(x);
    for (int i = 0; i <= 12; ++i) {
      const double a = primitive.sweep * i / 12;
      points.push_back(primitive.points[0] + (x * std::cos(a) + y * std::sin(a)) * primitive.radius);
    }
    break;
  }
  default:
    points = primitive.points;
  }
  return points;
}

// The point lies on a segment of the region within 1e-7.
bool onBoundary(const FaceParamRegion& region, const QvGePoint2d& point)
{
  for (const HatchSegment& segment : region.segments) {
    const QvGeVector2d along = segment.end - segment.start;
    const double t = std::clamp((point - segment.start).dot(along) / along.normSquared(), 0.0, 1.0);
    if ((segment.start + along * t - point).norm() <= 1e-7)
      return true;
  }
  return false;
}

// A planar region of the curves, each edge from a curve's start to the next one's.
bool makeRegion(File& model, const std::vector<std::unique_ptr<QvGeCurve3d>>& curves)
{
  std::vector<const QvGeCurve3d*> list;
  for (const auto& curve : curves)
    list.push_back(curve.get());
  return model.makePlanarRegion(list);
}

// A cylinder of radius 2 and height 3 about z with a cylindrical hole of radius 1: a
// rectangle of the xz plane turned once about z.
int makeCylinderWithHole(File& model)
{
  const QvGePoint3d corners[] = {{1, 0, 0}, {2, 0, 0}, {2, 0, 3}, {1, 0, 3}};
  std::vector<std::unique_ptr<QvGeCurve3d>> curves;
  for (int i = 0; i < 4; ++i)
    curves.push_back(std::make_unique<QvGeLineSeg3d>(corners[i], corners[(i + 1) % 4]));
  return makeRegion(model, curves) && model.revolve(QvGePoint3d(), QvGeVector3d(0, 0, 1), 2 * kPi) ? 0 : 1;
}

// Half a cylinder of radius 2 and height 3 about z, cut by the yz plane: its arc runs
// from -pi/2 to pi/2 about x, so the seam of the curved face's surface runs through the
// middle of the face.
int makeHalfCylinderAcrossItsSeam(File& model)
{
  std::vector<std::unique_ptr<QvGeCurve3d>> curves;
  auto arc = std::make_unique<QvGeCircArc3d>();
  arc->assignArc(QvGePoint3d(), QvGeVector3d(0, 0, 1), QvGeVector3d(1, 0, 0), 2, -kPi / 2, kPi / 2);
  curves.push_back(std::move(arc));
  curves.push_back(std::make_unique<QvGeLineSeg3d>(QvGePoint3d(0, 2, 0), QvGePoint3d(0, -2, 0)));
  return makeRegion(model, curves) && model.extrude(3, 0) ? 0 : 1;
}

class FaceIsolinesTest : public RenderTest
{
protected:
  void SetUp() override
  {
    RenderTest::SetUp();
    vectorizer.setDrawContext(&context);
  }
  void TearDown() override
  {
    vectorizer.setDrawContext(nullptr);
    RenderTest::TearDown();
  }
  bool drawn(const std::shared_ptr<File>& model, std::int32_t count)
  {
    context.count = count;
    brep = brepOf(model);
    renderer.setBrep(&brep);
    return record([&](QvGiWorldDraw& draw) { return renderer.draw(&draw, kAcisDrawIsolines); });
  }
  // The face's region, built over its adaptor with the iso-line count.
  bool regionOf(const QvBrFace& face, std::int32_t count, FaceParamRegion& region)
  {
    const std::unique_ptr<wrSurface> adaptor = makeSurfaceAdaptor(face);
    EXPECT_TRUE(adaptor);
    adaptor->setIsolineCount(count);
    adaptor->faceForward = face.getOrientToSurface();
    adaptor->isolineMode = true;
    return buildFaceParamRegion(face, *adaptor, region);
  }
  std::vector<QvBrFace> facesOf(const QvBrBrep& body)
  {
    std::vector<QvBrFace> faces;
    QvBrBrepFaceTraverser walk;
    EXPECT_EQ(walk.setBrep(body), kBrOk);
    for (; !walk.done(); walk.next())
      faces.push_back(walk.getFace());
    return faces;
  }

  QvStaticRxObject<IsolineContext> context;
  QvAcisRendererImpl renderer;
  QvBrBrep brep;
};

} // namespace

// Each primitive's lines by kind, and every point of them on a curved face of the body,
// inside that face's parameter region.
TEST_F(FaceIsolinesTest, PrimitivesDrawTheirLinesOnAndInsideTheirFaces)
{
  struct Case
  {
    const char* what;
    std::function<int(File&)> make;
    std::int32_t count;
    const char* kinds;
  } cases[] = {
      {"cone", [](File& f) { return f.makeFrustum(6, 2, 2, 0); }, 4, "polyline,polyline,polyline,polyline"},
      {"cone, 8 lines", [](File& f) { return f.makeFrustum(6, 2, 2, 0); }, 8,
       "polyline,polyline,polyline,polyline,polyline,polyline,polyline,polyline"},
      {"frustum", [](File& f) { return f.makeFrustum(6, 3, 3, 1); }, 4, "polyline,polyline,polyline,polyline"},
      {"cylinder", [](File& f) { return f.makeFrustum(5, 2, 2, 2); }, 4, "polyline,polyline,polyline,polyline"},
      // Three parallels (none at the poles) and four meridians from pole to pole.
      {"sphere", [](File& f) { return f.makeSphere(3); }, 4, "circle3,circle3,circle3,arc,arc,arc,arc"},
      {"torus", [](File& f) { return f.makeTorus(5, 1); }, 4,
       "circle3,circle3,circle3,circle3,circle3,circle3,circle3,circle3"},
      {"box: planes draw none", [](File& f) { return f.makeBox(2, 3, 4); }, 4, ""},
      {"cylinder with a cylindrical hole", makeCylinderWithHole, 4,
       "polyline,polyline,polyline,polyline,polyline,polyline,polyline,polyline"},
      {"half cylinder across its seam", makeHalfCylinderAcrossItsSeam, 4, "polyline,polyline,polyline"},
      {"no lines asked", [](File& f) { return f.makeSphere(3); }, 0, ""},
  };
  for (const Case& c : cases) {
    auto model = std::make_shared<File>();
    ASSERT_EQ(c.make(*model), 0) << c.what;
    ASSERT_TRUE(drawn(model, c.count)) << c.what;
    EXPECT_EQ(sink.kinds(), c.kinds) << c.what;
    std::vector<std::pair<std::unique_ptr<wrSurface>, FaceParamRegion>> faces;
    for (const QvBrFace& face : facesOf(brep)) {
      FaceParamRegion region;
      std::unique_ptr<wrSurface> adaptor = makeSurfaceAdaptor(face);
      if (adaptor && adaptor->geSurface().kind() != kGePlane && regionOf(face, c.count, region))
        faces.emplace_back(std::move(adaptor), std::move(region));
    }
    for (const RecordedPrimitive& line : sink.primitives())
      for (const QvGePoint3d& point : pointsAlong(line)) {
        bool onFace = false;
        for (const auto& [adaptor, region] : faces) {
          const QvGeSurface& surface = adaptor->geSurface();
          QvGePoint2d uv = surface.paramAtPoint(point);
          if (!surface.evaluate(uv).coincides(point, QvGeTolerance(1e-9, 1e-9)))
            continue;
          // Into the region's window, a little way in from a pole.
          for (int d = 0; d < 2; ++d) {
            double& value = d == 0 ? uv.x : uv.y;
            const double period = region.high[d] - region.low[d];
            if (region.closed[d])
              value -= period * std::floor((value - region.low[d]) / period);
            value = std::clamp(value, region.low[d] + 1e-7, region.high[d] - 1e-7);
          }
          onFace = onFace || region.contains(uv) || onBoundary(region, uv);
        }
        EXPECT_TRUE(onFace) << c.what << " " << point.x << " " << point.y << " " << point.z;
      }
  }
}

// The cone's generators run from its base circle to its apex at quarter turns; the
// frustum's end on its top circle.
TEST_F(FaceIsolinesTest, GeneratorsRunFromTheBaseToTheApexOrTop)
{
  for (const double top : {0.0, 1.0}) {
    auto model = std::make_shared<File>();
    ASSERT_EQ(model->makeFrustum(6, 2, 2, top), 0);
    ASSERT_TRUE(drawn(model, 4));
    ASSERT_EQ(sink.size(), 4u) << top;
    std::vector<double> angles;
    for (const RecordedPrimitive& line : sink.primitives()) {
      ASSERT_EQ(line.points.size(), 2u);
      const QvGePoint3d& low = line.points[0].z < line.points[1].z ? line.points[0] : line.points[1];
      const QvGePoint3d& high = line.points[0].z < line.points[1].z ? line.points[1] : line.points[0];
      EXPECT_NEAR(low.z, -3.0, 1e-9) << top;
      EXPECT_NEAR(high.z, 3.0, 1e-9) << top;
      EXPECT_NEAR(std::hypot(low.x, low.y), 2.0, 1e-9) << top;
      EXPECT_NEAR(std::hypot(high.x, high.y), top, 1e-9) << top;
      angles.push_back(std::atan2(low.y, low.x));
    }
    std::sort(angles.begin(), angles.end());
    for (std::size_t i = 1; i < angles.size(); ++i)
      EXPECT_NEAR(angles[i] - angles[i - 1], kPi / 2, 1e-9) << top;
  }
}

// Across the seam of its surface the half cylinder's generators go on at quarter turns,
// none lost or doubled where the seam and the face's straight edges are.
TEST_F(FaceIsolinesTest, GeneratorsRunOnAcrossTheSeam)
{
  auto model = std::make_shared<File>();
  ASSERT_EQ(makeHalfCylinderAcrossItsSeam(*model), 0);
  ASSERT_TRUE(drawn(model, 4));
  std::vector<double> angles;
  for (const RecordedPrimitive& line : sink.primitives()) {
    ASSERT_EQ(line.points.size(), 2u);
    EXPECT_NEAR(std::fabs(line.points[1].z - line.points[0].z), 3.0, 1e-9);
    angles.push_back(std::atan2(line.points[0].y, line.points[0].x));
  }
  std::sort(angles.begin(), angles.end());
  ASSERT_EQ(angles.size(), 3u);
  for (std::size_t i = 0; i < angles.size(); ++i)
    EXPECT_NEAR(angles[i], (double(i) - 1.0) * kPi / 2, 1e-9) << i;
}

// A cylinder's side is bounded by two circles, each crossing the seam once: cut at the
// window's ends and closed along them, the region is the band between the circles over
// one whole turn, whose ends lie between two lines.
TEST_F(FaceIsolinesTest, CircleLoopsAreCutAtTheSeamIntoOneBand)
{
  auto model = std::make_shared<File>();
  ASSERT_EQ(model->makeFrustum(5, 2, 2, 2), 0);
  brep = brepOf(model);
  int curved = 0;
  for (const QvBrFace& face : facesOf(brep)) {
    FaceParamRegion region;
    const std::unique_ptr<wrSurface> adaptor = makeSurfaceAdaptor(face);
    ASSERT_TRUE(adaptor);
    if (adaptor->geSurface().kind() != kGeCylinder)
      continue;
    ++curved;
    ASSERT_TRUE(regionOf(face, 4, region));
    ASSERT_TRUE(region.closed[1]);
    EXPECT_NEAR(region.high[1] - region.low[1], 2 * kPi, 1e-12);
    // The window's ends lie halfway between the lines at quarter turns.
    EXPECT_NEAR(std::fabs(std::remainder(region.low[1] - region.grid.originV, region.grid.stepV)),
                region.grid.stepV / 2, 1e-9);
    double uLow = HUGE_VAL, uHigh = -HUGE_VAL;
    for (const HatchSegment& segment : region.segments)
      for (const QvGePoint2d& point : {segment.start, segment.end}) {
        uLow = std::min(uLow, point.x);
        uHigh = std::max(uHigh, point.x);
        EXPECT_GE(point.y, region.low[1] - 1e-12);
        EXPECT_LE(point.y, region.high[1] + 1e-12);
      }
    // Inside across the whole turn, on both sides of the seam; outside beyond the ends.
    const double uMid = 0.5 * (uLow + uHigh);
    for (const double v : {region.low[1] + 1e-6, region.low[1] + 1.0, region.high[1] - 1e-6})
      EXPECT_TRUE(region.contains(QvGePoint2d(uMid, v))) << v;
    for (const double u : {uLow - 0.5, uHigh + 0.5})
      EXPECT_FALSE(region.contains(QvGePoint2d(u, region.low[1] + 1.0))) << u;
  }
  EXPECT_EQ(curved, 1);
}

// Iso-line counts beyond any use are held to the largest count; a count of 0 or less
// draws nothing; drawing without a world draw does nothing. Tessellation parameters of
// no use (0, huge, not a number) leave the iso-lines as they are.
TEST_F(FaceIsolinesTest, HostileCountsAndParametersStayBounded)
{
  auto model = std::make_shared<File>();
  ASSERT_EQ(model->makeFrustum(5, 2, 2, 2), 0);
  struct Case
  {
    std::int32_t count;
    std::size_t lines;
  } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {std::numeric_limits<std::int32_t>::max(), kMaxIsolinesPerDirection}};
  for (const Case& c : cases) {
    ASSERT_TRUE(drawn(model, c.count)) << c.count;
    EXPECT_EQ(sink.count(RecordedPrimitive::Polyline), c.lines) << c.count;
  }
  drawFaceIsolines(brep, nullptr);

  auto sphere = std::make_shared<File>();
  ASSERT_EQ(sphere->makeSphere(10), 0);
  for (const double value : {0.0, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
    QvModelerTessellationParams params;
    params.normalTolerance = value;
    params.maxFacetEdgeLength = value;
    renderer.setTessellationParams(&params);
    ASSERT_TRUE(drawn(sphere, 4)) << value;
    EXPECT_EQ(sink.kinds(), "circle3,circle3,circle3,arc,arc,arc,arc") << value;
  }
  renderer.setTessellationParams(nullptr);
}
