// The renderer's dispatch and its two wire modes over the sample solid, its regions
// and a primitive cone.
#include "RenderTestSupport.h"

#include "geometry/QvGeEllipArc3d.h"
#include "solids/acis/AcisTopology.h"
#include "solids/render/QvAcisMeshRecords.h"
#include "solids/render/QvAcisRenderer.h"

#include <gtest/gtest.h>

#include <set>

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
