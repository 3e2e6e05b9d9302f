// The renderer's dispatch and its two wire modes over the sample solid, its regions
// and a primitive cone.
#include "RenderTestSupport.h"

#include "geometry/QvGeEllipArc3d.h"
#include "solids/acis/AcisTopology.h"
#include "solids/render/QvAcisMeshRecords.h"
#include "solids/render/QvAcisRenderer.h"
#include "solids/DirectionViewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <tuple>

using namespace ACIS;

namespace {

int indexOfPoint(const std::vector<QvGePoint3d>& points, const QvGePoint3d& point)
{
  for (std::size_t i = 0; i < points.size(); ++i)
    if (points[i].coincides(point, QvGeTolerance(1e-9, 1e-9)))
      return int(i);
  return -1;
}

class AcisRendererTest : public RenderTest
{
protected:
  bool drawn(const std::shared_ptr<File>& model, std::uint32_t mode)
  {
    const QvBrBrep brep = brepOf(model);
    renderer.setBrep(&brep);
    return record([&](QvGiWorldDraw& draw) { return renderer.draw(&draw, mode); });
  }
  QvAcisRendererImpl renderer;
};

} // namespace

TEST_F(AcisRendererTest, EveryEdgeOnceJoinsTheSolidsVertices)
{
  const std::shared_ptr<File> solid = sampleModel("3DSOLID");
  std::vector<QvGePoint3d> vertices;
  for (const Vertex* vertex : allOf<Vertex>(*solid))
    vertices.push_back(vertex->position());
  ASSERT_EQ(vertices.size(), 12u);

  ASSERT_TRUE(drawn(solid, kAcisDrawEdges));
  ASSERT_EQ(sink.size(), 18u);
  std::set<std::pair<int, int>> edges;
  std::set<int> used;
  for (const RecordedPrimitive& line : sink.primitives()) {
    ASSERT_EQ(line.kind, RecordedPrimitive::Polyline);
    ASSERT_EQ(line.points.size(), 2u);
    const int a = indexOfPoint(vertices, line.points[0]), b = indexOfPoint(vertices, line.points[1]);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    edges.emplace(std::min(a, b), std::max(a, b));
    used.insert(a);
    used.insert(b);
  }
  EXPECT_EQ(edges.size(), 18u) << "each edge once";
  EXPECT_EQ(used.size(), 12u);
}

TEST_F(AcisRendererTest, FaceLoopsDrawEachEdgePerFaceWithMarkersFromZero)
{
  const std::shared_ptr<File> solid = sampleModel("3DSOLID");
  // The markers expected: 0 up to the face's coedge count, face after face.
  std::vector<std::int32_t> expected;
  for (const Face* face : allOf<Face>(*solid)) {
    std::int32_t marker = 0;
    for (const Loop* loop = face->firstLoop(); loop; loop = loop->next())
      for (int i = 0; i < loop->coedgeCount(); ++i)
        expected.push_back(marker++);
  }
  ASSERT_EQ(expected.size(), 36u);

  ASSERT_TRUE(drawn(solid, kAcisDrawFaceLoops));
  ASSERT_EQ(sink.size(), 36u);
  EXPECT_EQ(sink.count(RecordedPrimitive::Polyline), 36u);
  for (std::size_t i = 0; i < sink.size(); ++i)
    EXPECT_EQ(vectorizer.markerOf(i), expected[i]) << i;
}

TEST_F(AcisRendererTest, RegionsDrawTheSidesOfTheirFaceLoops)
{
  for (int which = 0; which < 2; ++which) {
    const std::shared_ptr<File> region = sampleModel("REGION", which);
    const int coedges = countOf<Coedge>(*region);
    ASSERT_TRUE(drawn(region, kAcisDrawFaceLoops)) << which;
    EXPECT_EQ(int(sink.size()), coedges) << which;
    // A closed chain: each side ends where the next one starts.
    for (std::size_t i = 0; i < sink.size(); ++i) {
      const RecordedPrimitive& side = sink[i];
      const RecordedPrimitive& next = sink[(i + 1) % sink.size()];
      ASSERT_EQ(side.kind, RecordedPrimitive::Polyline) << which;
      EXPECT_TRUE(side.points[1].coincides(next.points[0], QvGeTolerance(1e-9, 1e-9))) << which << " side " << i;
    }
  }
}

TEST_F(AcisRendererTest, ModeBitsPickOneModeOrNothing)
{
  const std::shared_ptr<File> solid = sampleModel("3DSOLID");
  struct Case
  {
    std::uint32_t mode;
    bool answer;
    std::size_t primitives;
  } cases[] = {
      {0, true, 0}, // nothing asked
      {16, false, 0}, // no known bit
      {2, true, 18}, // every edge
      {8, true, 36}, // face loops
      {10, true, 36}, // face loops win over edges
      {6, true, 8}, // the shaded mesh wins: a shell per face
      {3, true, 0}, // iso-lines win; planes have none
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drawn(solid, c.mode), c.answer) << c.mode;
    EXPECT_EQ(sink.size(), c.primitives) << c.mode;
  }
  // No B-rep, or one without a body: nothing to draw is no failure.
  renderer.setBrep(nullptr);
  EXPECT_TRUE(record([&](QvGiWorldDraw& draw) { return renderer.draw(&draw, kAcisDrawEdges); }));
  EXPECT_EQ(sink.size(), 0u);
  EXPECT_TRUE(drawn(std::make_shared<File>(), kAcisDrawEdges));
  EXPECT_EQ(sink.size(), 0u);
  EXPECT_FALSE(renderer.drawCached(nullptr));
}

TEST_F(AcisRendererTest, ConeDrawsItsBaseCircleAndNoApexEdge)
{
  auto cone = std::make_shared<File>();
  ASSERT_EQ(cone->makeFrustum(6, 2, 2, 0), 0);
  ASSERT_TRUE(drawn(cone, kAcisDrawEdges));
  ASSERT_EQ(sink.kinds(), "ellipticarc");
  EXPECT_NEAR(sink[0].ellipse->majorRadius(), 2.0, 1e-9);
  EXPECT_TRUE(sink[0].ellipse->isClosedCurve());

  // Once for the base and once for the cone's face; the apex loop draws nothing.
  ASSERT_TRUE(drawn(cone, kAcisDrawFaceLoops));
  ASSERT_EQ(sink.kinds(), "circle,circle");
  for (const RecordedPrimitive& circle : sink.primitives()) {
    EXPECT_NEAR(circle.radius, 2.0, 1e-9);
    EXPECT_NEAR(std::abs(circle.normal->z), 1.0, 1e-9);
  }
}

// The body's own transformation places what the renderer draws.
TEST_F(AcisRendererTest, BodyTransformationPlacesTheEdges)
{
  auto box = std::make_shared<File>();
  ASSERT_EQ(box->makeBox(2, 2, 2), 0);
  ASSERT_TRUE(drawn(box, kAcisDrawEdges));
  const std::vector<RecordedPrimitive> plain = sink.primitives();
  box->firstBody()->applyTransform(QvGeMatrix4x4::translationOf(QvGeVector3d(10, 20, 30)));
  ASSERT_TRUE(drawn(box, kAcisDrawEdges));
  ASSERT_EQ(sink.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i)
    for (std::size_t k = 0; k < 2; ++k)
      EXPECT_TRUE(sink[i].points[k].coincides(plain[i].points[k] + QvGeVector3d(10, 20, 30))) << i;
  EXPECT_TRUE(vectorizer.modelToWorldMatrix().equalWithin(QvGeMatrix4x4::identityMatrix));
}

namespace {

// The outline of the renderer's cached mesh as seen along the direction.
class MeshOutlineTest : public AcisRendererTest
{
protected:
  void SetUp() override
  {
    AcisRendererTest::SetUp();
    vectorizer.viewport = &viewport;
  }
  bool outline(const std::shared_ptr<File>& model, const QvGeVector3d& direction)
  {
    brep = brepOf(model);
    renderer.setBrep(&brep);
    viewport.direction = direction;
    sink.clear();
    return renderer.drawCached(&vectorizer.viewportDraw());
  }
  QvBrBrep brep;
  DirectionViewport viewport;
};

} // namespace

// An edge is on the outline when its two triangles turn opposite ways to the view, or
// one is seen edge-on and the other turns away; it is drawn once, where the cache's
// transform places it, and the normals are compared in the mesh's own frame.
TEST_F(MeshOutlineTest, SharedEdgesOfTrianglesThatTurnApartAreDrawnOnce)
{
  auto box = std::make_shared<File>();
  ASSERT_EQ(box->makeBox(2, 2, 2), 0);
  renderer.enableCache();
  ASSERT_TRUE(outline(box, {0, 0, 1}));
  ASSERT_TRUE(renderer.cache());
  const QvGePoint3d a(0, 0, 0), b(1, 0, 0);
  // Two triangles on either side of the edge a-b.
  MeshPart pair;
  pair.vertices = {a, b, {0.5, 1, 0}, {0.5, -1, 0}};
  pair.faceList = {3, 0, 1, 2, 3, 1, 0, 3};
  pair.edgeVisibility = {2, 1, 1, 2, 1, 1};
  pair.edgeNeighbors = {1, -1, -1, 0, -1, -1};
  const QvGeMatrix4x4 quarterAboutX =
      QvGeMatrix4x4::rotationOf(std::numbers::pi / 2, QvGeVector3d(1, 0, 0), QvGePoint3d());
  const QvGeVector3d up(0, 0, 1), down(0, 0, -1), side(1, 0, 0), otherSide(-1, 0, 0);
  struct Case
  {
    const char* name;
    QvGeVector3d first;
    QvGeVector3d second;
    QvGeVector3d view;
    bool turned;
    bool drawn;
  } cases[] = {
      {"one faces the view, one away", up, down, {0, 0, 1}, false, true},
      {"both face the view", up, up, {0, 0, 1}, false, false},
      {"both edge-on", side, otherSide, {0, 0, 1}, false, false},
      {"one edge-on, one away", side, down, {0, 0, 1}, false, true},
      {"one edge-on, one facing", side, up, {0, 0, 1}, false, false},
      // Turned a quarter about x, the triangles face -y and +y.
      {"turned mesh seen along its normals", up, down, {0, 0, 1}, true, false},
      {"turned mesh seen across its normals", up, down, {0, 1, 0}, true, true},
  };
  const QvGeVector3d shift(10, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshCache& cache = *renderer.cache();
    cache.parts = {pair};
    cache.parts[0].faceNormals = {c.first, c.second};
    cache.transform = QvGeMatrix4x4::translationOf(shift);
    if (c.turned)
      cache.transform.postMultiply(quarterAboutX);
    ASSERT_TRUE(outline(box, c.view));
    ASSERT_EQ(sink.size(), c.drawn ? 1u : 0u);
    if (!c.drawn)
      continue;
    ASSERT_EQ(sink[0].points.size(), 2u);
    QvGePoint3d ends[2] = {a, b};
    for (QvGePoint3d& end : ends)
      end.applyMatrix(cache.transform);
    EXPECT_TRUE(sink[0].points[0].coincides(ends[0], QvGeTolerance(1e-9, 1e-9)));
    EXPECT_TRUE(sink[0].points[1].coincides(ends[1], QvGeTolerance(1e-9, 1e-9)));
  }
  // Without caching the mesh is built for the call and gone after it.
  renderer.disableCache(true);
  ASSERT_TRUE(outline(box, {0, 0, 1}));
  EXPECT_FALSE(renderer.cache());
}

// The curved faces of the primitive bodies have their outlines: closed chains of mesh
// edges, each end where the surface turns edge-on to the view within the facets'
// angle.
TEST_F(MeshOutlineTest, CurvedBodiesOutlineWhereTheirSurfaceTurnsEdgeOn)
{
  struct Case
  {
    const char* name;
    std::function<int(File&)> make;
    std::function<QvGeVector3d(const QvGePoint3d&)> normalAt;
    // A cylinder's outline runs from cap to cap.
    bool closed;
  } cases[] = {
      {"sphere", [](File& model) { return model.makeSphere(5); },
       [](const QvGePoint3d& p) { return (p - QvGePoint3d()).unitCopy(); }, true},
      {"torus", [](File& model) { return model.makeTorus(6, 2); },
       [](const QvGePoint3d& p) {
         const QvGeVector3d radial = QvGeVector3d(p.x, p.y, 0).unitCopy() * 6.0;
         return (p - QvGePoint3d() - radial).unitCopy();
       },
       true},
      {"cylinder", [](File& model) { return model.makeFrustum(8, 3, 3, 3); },
       [](const QvGePoint3d& p) { return QvGeVector3d(p.x, p.y, 0).unitCopy(); }, false},
  };
  renderer.enableCache();
  // The default normal tolerance of 15 degrees bounds how far a facet turns; a vertex
  // of the outline lies within about that of edge-on.
  const double edgeOn = std::sin(20.0 * std::numbers::pi / 180.0);
  for (const Case& c : cases)
    for (const QvGeVector3d& view : {QvGeVector3d(0, 1, 0), QvGeVector3d(1, 1, 1).unitCopy()}) {
      SCOPED_TRACE(std::string(c.name) + " along " + std::to_string(view.x));
      auto model = std::make_shared<File>();
      ASSERT_EQ(c.make(*model), 0);
      renderer.disableCache(true);
      renderer.enableCache();
      ASSERT_TRUE(outline(model, view));
      ASSERT_GT(sink.size(), 0u);
      std::map<std::tuple<long, long, long>, int> ends;
      for (const RecordedPrimitive& line : sink.primitives()) {
        ASSERT_EQ(line.points.size(), 2u);
        for (const QvGePoint3d& p : line.points) {
          EXPECT_LE(std::fabs(c.normalAt(p).dot(view)), edgeOn) << p.x << " " << p.y << " " << p.z;
          ++ends[{std::lround(p.x * 1e6), std::lround(p.y * 1e6), std::lround(p.z * 1e6)}];
        }
      }
      // A closed chain: every end is shared by an even number of lines.
      if (c.closed)
        for (const auto& [point, count] : ends)
          EXPECT_EQ(count % 2, 0);
    }
}
