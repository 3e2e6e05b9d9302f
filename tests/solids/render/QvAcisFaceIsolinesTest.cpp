// The iso-lines of faces: the lines each primitive body draws, that every point of them
// lies on a face of the body and within the face's loops, the loops of a face cut at its
// surface's seam, the steps from loops to drawn pieces, and faces that cannot be laid
// out.
#include "ParamGraphSupport.h"
#include "RenderTestSupport.h"

#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "graphics/gi/QvGiContext.h"
#include "runtime/QvError.h"
#include "solids/acis/AcisTopology.h"
#include "solids/brep/QvBrTraverser.h"
#include "solids/modeler/QvModelerGeometryImpl.h"
#include "solids/render/QvAcisEdgeSampleCache.h"
#include "solids/render/QvAcisFaceIsolines.h"
#include "solids/render/QvAcisFaceLoops.h"
#include "solids/render/QvAcisFaceQueries.h"
#include "solids/render/QvAcisRenderer.h"
#include "solids/render/QvAcisSeamSplitting.h"
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

using namespace ACIS;

namespace {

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
                       (x * std::cos(i * kGePi / 6) + y * std::sin(i * kGePi / 6)) * primitive.radius);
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

// The point lies on a segment within 1e-7.
bool onBoundary(const HatchSegments& segments, const QvGePoint2d& point)
{
  for (const HatchSegment& segment : segments) {
    const QvGeVector2d along = segment.end - segment.start;
    const double t = std::clamp((point - segment.start).dot(along) / along.normSquared(), 0.0, 1.0);
    if ((segment.start + along * t - point).norm() <= 1e-7)
      return true;
  }
  return false;
}

// The point is inside the closed chains of segments: an odd number of them cross the
// line to its right.
bool inside(const HatchSegments& segments, const QvGePoint2d& point)
{
  bool in = false;
  for (const HatchSegment& segment : segments) {
    const QvGePoint2d& a = segment.start;
    const QvGePoint2d& b = segment.end;
    if ((a.y > point.y) == (b.y > point.y))
      continue;
    if (a.x + (point.y - a.y) / (b.y - a.y) * (b.x - a.x) > point.x)
      in = !in;
  }
  return in;
}

// The segment runs from the same start to the same end, exactly.
void expectSegment(const HatchSegment& got, const HatchSegment& want, const std::string& what)
{
  EXPECT_EQ(got.start.x, want.start.x) << what;
  EXPECT_EQ(got.start.y, want.start.y) << what;
  EXPECT_EQ(got.end.x, want.end.x) << what;
  EXPECT_EQ(got.end.y, want.end.y) << what;
}

// A face's loops as the iso-line display lays them out, and their segments.
struct PreparedFace
{
  std::unique_ptr<wrSurface> adaptor;
  SharedEdgeCache samples;
  RecordPool<wrParamVertex> vertices{0, 16};
  std::vector<QvGePoint3d> points;
  std::unique_ptr<FaceLoops> loops;
  HatchSegments segments;
  QvArray<std::int32_t> loopNumbers;

  // The face's adaptor set up for the iso-lines, and empty loops over it.
  void start(const QvBrFace& face, std::int32_t count)
  {
    adaptor = makeSurfaceAdaptor(face);
    ASSERT_TRUE(adaptor);
    adaptor->setIsolineCount(count);
    adaptor->context = &samples;
    adaptor->faceForward = face.getOrientToSurface();
    adaptor->isolineMode = true;
    loops = std::make_unique<FaceLoops>(*adaptor, points, nullptr, vertices);
  }
  // Collected, prepared and turned into segments.
  void prepare(const QvBrFace& face, std::int32_t count)
  {
    start(face, count);
    collectFaceLoops(*loops, *adaptor, face, nullptr, false);
    prepareIsolineLoops(*loops);
    buildLoopSegments(*loops, segments, loopNumbers);
  }
};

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
  return makeRegion(model, curves) && model.revolve(QvGePoint3d(), QvGeVector3d(0, 0, 1), 2 * kGePi) ? 0 : 1;
}

// Half a cylinder of radius 2 and height 3 about z, cut by the yz plane: its arc runs
// from -pi/2 to pi/2 about x, so the seam of the curved face's surface runs through the
// middle of the face.
int makeHalfCylinderAcrossItsSeam(File& model)
{
  std::vector<std::unique_ptr<QvGeCurve3d>> curves;
  auto arc = std::make_unique<QvGeCircArc3d>();
  arc->assignArc(QvGePoint3d(), QvGeVector3d(0, 0, 1), QvGeVector3d(1, 0, 0), 2, -kGePi / 2, kGePi / 2);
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
// inside that face's loops.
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
    std::vector<std::unique_ptr<PreparedFace>> faces;
    for (const QvBrFace& face : facesOf(brep)) {
      auto prepared = std::make_unique<PreparedFace>();
      const std::unique_ptr<wrSurface> adaptor = makeSurfaceAdaptor(face);
      if (adaptor && adaptor->geSurface().kind() != kGePlane) {
        prepared->prepare(face, c.count);
        faces.push_back(std::move(prepared));
      }
    }
    for (const RecordedPrimitive& line : sink.primitives())
      for (const QvGePoint3d& point : pointsAlong(line)) {
        bool onFace = false;
        for (const auto& face : faces) {
          const QvGeSurface& surface = face->adaptor->geSurface();
          QvGePoint2d uv = surface.paramAtPoint(point);
          if (!surface.evaluate(uv).coincides(point, QvGeTolerance(1e-9, 1e-9)))
            continue;
          // Into the parameter rectangle, a little way in from a pole.
          QvGeParamRange ranges[2];
          surface.getParamRanges(ranges[0], ranges[1]);
          const bool closed[2] = {surface.wrapsAlongU(), surface.wrapsAlongV()};
          for (int d = 0; d < 2; ++d) {
            double& value = d == 0 ? uv.x : uv.y;
            const QvGeParamRange& range = ranges[d];
            if (!range.isBounded())
              continue;
            const double period = range.upper - range.lower;
            if (closed[d])
              value -= period * std::floor((value - range.lower) / period);
            value = std::clamp(value, range.lower + 1e-7, range.upper - 1e-7);
          }
          onFace = onFace || inside(face->segments, uv) || onBoundary(face->segments, uv);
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
      EXPECT_NEAR(angles[i] - angles[i - 1], kGePi / 2, 1e-9) << top;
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
    EXPECT_NEAR(angles[i], (double(i) - 1.0) * kGePi / 2, 1e-9) << i;
}

// A cylinder's side is bounded by two circles, each crossing the seam once: cut at the
// seam and closed along it, the loops make the band between the circles over one whole
// turn, from one seam side to the other; the generator on the seam is drawn once.
TEST_F(FaceIsolinesTest, CircleLoopsAreCutAtTheSeamIntoOneBand)
{
  auto model = std::make_shared<File>();
  ASSERT_EQ(model->makeFrustum(5, 2, 2, 2), 0);
  brep = brepOf(model);
  int curved = 0;
  for (const QvBrFace& face : facesOf(brep)) {
    const std::unique_ptr<wrSurface> adaptor = makeSurfaceAdaptor(face);
    ASSERT_TRUE(adaptor);
    if (adaptor->geSurface().kind() != kGeCylinder)
      continue;
    ++curved;
    PreparedFace band;
    band.prepare(face, 4);
    const QvGeSurface& surface = band.adaptor->geSurface();
    ASSERT_TRUE(surface.wrapsAlongV());
    QvGeParamRange ranges[2];
    surface.getParamRanges(ranges[0], ranges[1]);
    const double vLow = ranges[1].lower;
    const double vHigh = ranges[1].upper;
    EXPECT_NEAR(vHigh - vLow, 2 * kGePi, 1e-12);
    ASSERT_EQ(band.loops->loops.size(), 1u);
    double uLow = HUGE_VAL, uHigh = -HUGE_VAL;
    bool onLowSide = false, onHighSide = false;
    for (const HatchSegment& segment : band.segments)
      for (const QvGePoint2d& point : {segment.start, segment.end}) {
        uLow = std::min(uLow, point.x);
        uHigh = std::max(uHigh, point.x);
        EXPECT_GE(point.y, vLow - 1e-12);
        EXPECT_LE(point.y, vHigh + 1e-12);
        onLowSide = onLowSide || point.y == vLow;
        onHighSide = onHighSide || point.y == vHigh;
      }
    EXPECT_TRUE(onLowSide);
    EXPECT_TRUE(onHighSide);
    // Inside across the whole turn, on both sides of the seam; outside beyond the ends.
    const double uMid = 0.5 * (uLow + uHigh);
    for (const double v : {vLow + 1e-6, vLow + 1.0, vHigh - 1e-6})
      EXPECT_TRUE(inside(band.segments, QvGePoint2d(uMid, v))) << v;
    for (const double u : {uLow - 0.5, uHigh + 0.5})
      EXPECT_FALSE(inside(band.segments, QvGePoint2d(u, vLow + 1.0))) << u;
  }
  EXPECT_EQ(curved, 1);

  // One generator per quarter turn: the one on the seam is not doubled.
  ASSERT_TRUE(drawn(model, 4));
  std::vector<double> angles;
  for (const RecordedPrimitive& line : sink.primitives())
    angles.push_back(std::atan2(line.points[0].y, line.points[0].x));
  std::sort(angles.begin(), angles.end());
  ASSERT_EQ(angles.size(), 4u);
  for (std::size_t i = 1; i < angles.size(); ++i)
    EXPECT_NEAR(angles[i] - angles[i - 1], kGePi / 2, 1e-9) << i;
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

// The cone's apex is a loop without edges: it gives the adaptor's row of pole points as
// a loop of its own, every point of it at the apex; the base circle gives the other.
// Collecting nothing leaves the loops empty but still samples the edges for the faces
// that share them.
TEST_F(FaceIsolinesTest, ApexLoopGivesItsPolePointsAsALoopOfItsOwn)
{
  auto model = std::make_shared<File>();
  ASSERT_EQ(model->makeFrustum(6, 2, 2, 0), 0);
  brep = brepOf(model);
  const QvGeTolerance close(1e-9, 1e-9);
  int cones = 0;
  for (const QvBrFace& face : facesOf(brep))
    for (const bool collectNothing : {false, true}) {
      PreparedFace cone;
      cone.start(face, 4);
      if (cone.adaptor->geSurface().kind() != kGeCone)
        continue;
      ++cones;
      collectFaceLoops(*cone.loops, *cone.adaptor, face, nullptr, collectNothing);
      ASSERT_EQ(cone.samples.entries().size(), 1u);
      EXPECT_FALSE(cone.samples.entries()[0].points.isEmpty()) << collectNothing;
      if (collectNothing) {
        EXPECT_TRUE(cone.loops->loops.empty());
        continue;
      }
      ASSERT_EQ(cone.loops->loops.size(), 2u);
      const QvGeSurface& surface = cone.adaptor->geSurface();
      int apexLoops = 0;
      for (const wrParamLoop& loop : cone.loops->loops) {
        ASSERT_GE(loop.vertices.size(), 3u);
        bool atApex = true;
        double vLow = HUGE_VAL, vHigh = -HUGE_VAL;
        for (const wrParamVertex* vertex : loop.vertices) {
          const QvGePoint3d point = surface.evaluate(vertex->uv);
          if (!point.coincides(QvGePoint3d(0, 0, 3), close)) {
            atApex = false;
            // The base circle.
            EXPECT_NEAR(point.z, -3.0, 1e-9);
            EXPECT_NEAR(std::hypot(point.x, point.y), 2.0, 1e-9) << point.x << " " << point.y << " " << point.z;
          }
          vLow = std::min(vLow, vertex->uv.y);
          vHigh = std::max(vHigh, vertex->uv.y);
        }
        apexLoops += atApex;
        // The apex row runs round the whole turn and ends where it began.
        if (atApex) {
          EXPECT_NEAR(vHigh - vLow, 2 * kGePi, 1e-12);
          EXPECT_TRUE(loop.isExplicitlyClosed());
        }
      }
      EXPECT_EQ(apexLoops, 1);
    }
  EXPECT_EQ(cones, 2);
}

// Pieces of strokes reaching beyond the surface's envelope: 0.005 beyond is drawn, 0.02
// beyond is dropped, in either coordinate, for pieces swept in (u, v) and with u and v
// exchanged; the pieces after a dropped one are tested in their turn.
TEST_F(FaceIsolinesTest, PiecesFarBeyondTheEnvelopeAreDropped)
{
  // Radius 1: u over 0..4, v over -pi..pi.
  const wrCylinder cylinder(
      std::make_unique<QvGeCylinder>(1.0, QvGePoint3d(), kZ, kX, QvGeParamRange(0.0, 4.0), -kGePi, kGePi));
  struct Case
  {
    const char* what;
    int c;
    std::vector<HatchSegment> given;
    std::vector<std::size_t> kept;
  } cases[] = {
      {"u just below",
       0,
       {{{-0.005, -1}, {-0.005, 1}}, {{-0.02, -1}, {-0.02, 1}}, {{-0.02, -1}, {-0.02, 1}}, {{1, -1}, {1, 1}}},
       {0, 3}},
      {"u just above", 0, {{{4.005, -1}, {4.005, 1}}, {{4.02, -1}, {4.02, 1}}}, {0}},
      {"v ends beyond", 0, {{{1, -kGePi - 0.005}, {1, kGePi + 0.005}}, {{1, -kGePi}, {1, kGePi + 0.02}}}, {0}},
      {"exchanged: v fixed",
       1,
       {{{kGePi + 0.005, 0}, {kGePi + 0.005, 4}}, {{-kGePi - 0.02, 0}, {-kGePi - 0.02, 4}}},
       {0}},
      {"exchanged: u runs", 1, {{{0, -0.005}, {0, 4.005}}, {{0, -0.02}, {0, 4}}, {{0, 0}, {0, 4.02}}}, {0}},
  };
  for (const Case& c : cases) {
    HatchSegments pieces;
    for (const HatchSegment& piece : c.given)
      pieces.append(piece);
    dropPiecesOutsideEnvelope(pieces, cylinder, c.c);
    ASSERT_EQ(pieces.length(), c.kept.size()) << c.what;
    for (std::size_t i = 0; i < c.kept.size(); ++i)
      expectSegment(pieces[std::uint32_t(i)], c.given[c.kept[i]], c.what + std::string(" ") + std::to_string(i));
  }
}

// Loops become closed chains of segments: steps along one line of constant u or v join
// into one segment, trailing copies of the first point are dropped, loops of two points
// give none and are not counted.
TEST_F(FaceIsolinesTest, StepsAlongOneLineBecomeOneSegment)
{
  wrCylinder cylinder(
      std::make_unique<QvGeCylinder>(2.0, QvGePoint3d(), kZ, kX, QvGeParamRange(0.0, 4.0), -kGePi, kGePi));
  RecordPool<wrParamVertex> vertices(0, 16);
  std::vector<QvGePoint3d> points;
  FaceLoops loops(cylinder, points, nullptr, vertices);
  const Points given[] = {
      // Up the line u = 1 in two steps, and back to the start at its end.
      {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {0, 2}, {0, 0}},
      {{2, 2}, {3, 2}},
      // Along the line v = 0 in two steps.
      {{2, 0}, {3, 0}, {3.5, 0}, {3.5, 1}},
  };
  for (const Points& loop : given) {
    wrParamLoop& added = loops.loops.emplace_back();
    for (const QvGePoint2d& p : loop) {
      wrParamVertex* vertex = vertices.allocate();
      vertex->uv = p;
      added.vertices.push_back(vertex);
    }
  }
  HatchSegments segments;
  QvArray<std::int32_t> loopNumbers;
  buildLoopSegments(loops, segments, loopNumbers);
  const std::vector<std::pair<HatchSegment, std::int32_t>> expected = {
      {{{0, 0}, {1, 0}}, 0},   {{{1, 0}, {1, 2}}, 0},     {{{1, 2}, {0, 2}}, 0},   {{{0, 2}, {0, 0}}, 0},
      {{{2, 0}, {3.5, 0}}, 1}, {{{3.5, 0}, {3.5, 1}}, 1}, {{{3.5, 1}, {2, 0}}, 1},
  };
  ASSERT_EQ(segments.length(), expected.size());
  ASSERT_EQ(loopNumbers.length(), expected.size());
  for (std::uint32_t i = 0; i < segments.length(); ++i) {
    expectSegment(segments[i], expected[i].first, std::to_string(i));
    EXPECT_EQ(loopNumbers[i], expected[i].second) << i;
  }
}

// A face whose surface holds a value of 1e300 from the file draws nothing; the other
// curved face of the body draws its lines.
TEST_F(FaceIsolinesTest, FaceWithAHugeValueLeavesTheOthersDrawn)
{
  auto sound = std::make_shared<File>();
  ASSERT_EQ(makeCylinderWithHole(*sound), 0);
  std::string sat = written(*sound);
  // The hole's surface: its major axis, of radius 1, gets a length of 1e300.
  const std::string hole = "cone-surface $-1 0 0 3 0 0 -1 1 ";
  const std::size_t at = sat.find(hole);
  ASSERT_NE(at, std::string::npos) << sat;
  sat.replace(at, hole.size(), "cone-surface $-1 0 0 3 0 0 -1 1e300 ");
  auto damaged = std::make_shared<File>();
  ASSERT_EQ(readInto(*damaged, sat), 0);
  ASSERT_TRUE(drawn(damaged, 4));
  EXPECT_EQ(sink.kinds(), "polyline,polyline,polyline,polyline");
  for (const RecordedPrimitive& line : sink.primitives())
    for (const QvGePoint3d& point : line.points)
      EXPECT_NEAR(std::hypot(point.x, point.y), 2.0, 1e-9) << point.x << " " << point.y << " " << point.z;
}

// Loops that cannot be laid out: a loop crossing the seam more often than a side of the
// splitter holds, or with a point that is not finite, throws; a ring whose crossings do
// not pair up keeps the loops the steps made, and its lines follow them.
TEST_F(FaceIsolinesTest, LoopsThatCannotBeLaidOutThrowOrKeepWhatTheStepsMade)
{
  const auto zigzag = [](int crossings) {
    Points points;
    for (int k = 0; k <= crossings; ++k)
      points.emplace_back(k * 1e-3, k % 2 == 0 ? 3.0 : -3.0);
    points.emplace_back(2.0, 0.0);
    return points;
  };
  struct Case
  {
    const char* what;
    Points loop;
    bool thrown;
    std::size_t loopsLeft;
  } cases[] = {
      {"a patch across the seam", {{0.0, 2.5}, {2.0, 2.5}, {2.0, -2.5}, {0.0, -2.5}}, false, 2},
      // Within the bound the zigzag is walked; its pieces do not close into rings.
      {"a thousand crossings", zigzag(1000), false, 1},
      {"one crossing more", zigzag(1001), true, 0},
      {"round the seam once, never back", {{0.0, 3.0}, {1.0, -3.0}, {1.0, 0.0}}, false, 1},
      {"a point not finite", {{0.0, 0.0}, {1.0, std::numeric_limits<double>::quiet_NaN()}, {1.0, 1.0}}, true, 0},
  };
  wrCylinder cylinder(
      std::make_unique<QvGeCylinder>(2.0, QvGePoint3d(), kZ, kX, QvGeParamRange(0.0, 4.0), -kGePi, kGePi));
  cylinder.isolineMode = true;
  for (const Case& c : cases) {
    RecordPool<wrParamVertex> vertices(0, 64);
    std::vector<QvGePoint3d> points;
    FaceLoops loops(cylinder, points, nullptr, vertices);
    wrParamLoop& loop = loops.loops.emplace_back();
    for (const QvGePoint2d& uv : c.loop) {
      wrParamVertex* vertex = vertices.allocate();
      vertex->uv = uv;
      loop.vertices.push_back(vertex);
    }
    try {
      prepareIsolineLoops(loops);
      EXPECT_FALSE(c.thrown) << c.what;
      EXPECT_EQ(loops.loops.size(), c.loopsLeft) << c.what;
    } catch (const QvError& error) {
      EXPECT_TRUE(c.thrown) << c.what;
      EXPECT_EQ(error.resultCode(), eInvalidInput) << c.what;
    }
  }
}
