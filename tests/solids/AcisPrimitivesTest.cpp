// Primitive bodies: their topology, colours, geometry on the solid, and their text
// written at 700 and read back.
#include "AcisSamples.h"
#include "QvTestSupport.h"

#include "solids/acis/AcisAttributes.h"
#include "solids/acis/AcisError.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisTopology.h"

#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace ACIS;

namespace {

int edgesWithCurves(const File& model)
{
  int count = 0;
  for (const Edge* edge : allOf<Edge>(model))
    count += edge->curve() != nullptr;
  return count;
}

// Every vertex of every face lies on the face's surface.
void expectVerticesOnSurfaces(const File& model, const std::string& what)
{
  for (const Face* face : allOf<Face>(model)) {
    const auto* surface = dynamic_cast<const Surface*>(face->surface());
    ASSERT_NE(surface, nullptr) << what;
    const std::unique_ptr<QvGeSurface> geometry(surface->definition().makeGeSurface());
    ASSERT_NE(geometry, nullptr) << what;
    for (const Loop* loop = face->firstLoop(); loop; loop = loop->next()) {
      const Coedge* coedge = loop->ringStart();
      do {
        for (const Vertex* vertex : {coedge->edge()->start(), coedge->edge()->end()}) {
          const QvGePoint3d position = vertex->position();
          const QvGePoint3d onSurface = geometry->evaluate(geometry->paramAtPoint(position));
          EXPECT_NEAR((onSurface - position).norm(), 0.0, 1e-9)
              << what << " at " << position.x << " " << position.y << " " << position.z;
        }
        coedge = coedge->next();
      } while (coedge != loop->ringStart());
    }
  }
}

// Written at 700 and read back, the model gives the same text again.
void expectRoundTrip(File& model, const std::string& what)
{
  const std::string text = written(model, 700 | kTypeText);
  File again;
  ASSERT_EQ(readInto(again, text), 0) << what;
  std::string difference;
  EXPECT_TRUE(sameTokens(recordTokens(written(again, 700 | kTypeText)), recordTokens(text), &difference))
      << what << " " << difference;
  EXPECT_EQ(again.entityCount(), model.entityCount()) << what;
}

} // namespace

TEST(AcisPrimitivesTest, SolidsOfPlanesAndCones)
{
  struct Case
  {
    const char* what;
    std::function<int(File&)> make;
    int entities, faces, loops, edges, vertices, colours;
  };
  const Case cases[] = {
      {"box", [](File& m) { return m.makeBox(2, 4, 6); }, 103, 6, 6, 12, 8, 18},
      {"wedge", [](File& m) { return m.makeWedge(2, 4, 6); }, 80, 5, 5, 9, 6, 14},
      {"frustum", [](File& m) { return m.makeFrustum(4, 2, 1, 1.1e-6); }, 30, 3, 4, 2, 2, 5},
      {"cone", [](File& m) { return m.makeFrustum(4, 2, 1, 0); }, 24, 2, 3, 2, 2, 4},
      {"circular frustum", [](File& m) { return m.makeFrustum(3, 2, 2, 1); }, 30, 3, 4, 2, 2, 5},
  };
  for (const Case& c : cases) {
    File model;
    ASSERT_EQ(c.make(model), 0) << c.what;
    EXPECT_EQ(countOf<Attrib_Unknown_AsmHeader>(model), 1) << c.what;
    EXPECT_EQ(model.entityCount(), c.entities + 1) << c.what;
    EXPECT_EQ(countOf<Face>(model), c.faces) << c.what;
    EXPECT_EQ(countOf<Loop>(model), c.loops) << c.what;
    EXPECT_EQ(countOf<Edge>(model), c.edges) << c.what;
    EXPECT_EQ(countOf<Vertex>(model), c.vertices) << c.what;
    // Euler-Poincare for one shell without holes: V - E + 2F - L = 2, a degenerate
    // apex edge not counted.
    EXPECT_EQ(c.vertices - edgesWithCurves(model) + 2 * c.faces - c.loops, 2) << c.what;
    EXPECT_EQ(model.bodyKind(), 1) << c.what;
    int coloured = 0;
    for (const auto* attribute : allOf<Adesk_attached_color>(model)) {
      EXPECT_EQ(attribute->colorIndex(), 256) << c.what;
      ++coloured;
    }
    EXPECT_EQ(coloured, c.colours) << c.what;
    for (const Face* face : allOf<Face>(model)) {
      std::uint16_t index = 0;
      EXPECT_TRUE(face->getColorIndex(index)) << c.what;
    }
    // Partners pair up the coedges of every edge with a curve.
    for (const Edge* edge : allOf<Edge>(model))
      if (edge->curve())
        EXPECT_EQ(edge->coedgeCount(), 2) << c.what;
    expectVerticesOnSurfaces(model, c.what);
    expectRoundTrip(model, c.what);
  }

  // A top radius up to 1e-6 makes a cone.
  for (const auto& [top, entities] : {std::pair{1e-6, 24}, std::pair{1.1e-6, 30}}) {
    File frustum;
    ASSERT_EQ(frustum.makeFrustum(4, 2, 1, top), 0);
    EXPECT_EQ(frustum.entityCount(), entities + 1) << top;
  }

  // The box's corners and its faces' planes, in the shell's order.
  File box;
  ASSERT_EQ(box.makeBox(2, 4, 6), 0);
  for (const Vertex* vertex : allOf<Vertex>(box)) {
    const QvGePoint3d p = vertex->position();
    EXPECT_EQ(std::abs(p.x), 1.0);
    EXPECT_EQ(std::abs(p.y), 2.0);
    EXPECT_EQ(std::abs(p.z), 3.0);
  }
  const QvGeVector3d normals[] = {{0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
  const bool forward[] = {true, false, false, false, false, false};
  int at = 0;
  for (const Face* face = box.firstBody()->firstLump()->firstShell()->firstFace(); face; face = face->next(), ++at) {
    ASSERT_LT(at, 6);
    const auto* plane = dynamic_cast<const Plane*>(face->surface());
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->definition().normal(), normals[at]) << at;
    EXPECT_EQ(face->isForward(), forward[at]) << at;
  }
  EXPECT_EQ(at, 6);

  // The wedge's sloping face, and its edges run between its vertices.
  File wedge;
  ASSERT_EQ(wedge.makeWedge(2, 4, 6), 0);
  const auto* slope = dynamic_cast<const Plane*>(wedge.firstBody()->firstLump()->firstShell()->firstFace()->surface());
  ASSERT_NE(slope, nullptr);
  EXPECT_TRUE(slope->definition().normal().isEqualWithin(QvGeVector3d(6, 0, 2).unitCopy()));
  for (const Edge* edge : allOf<Edge>(wedge)) {
    const std::unique_ptr<QvGeCurve3d> line(edge->curveGeometry());
    QvGePoint3d start, end;
    ASSERT_TRUE(line->getStartPoint(start));
    ASSERT_TRUE(line->getEndPoint(end));
    EXPECT_NEAR((start - edge->start()->position()).norm(), 0.0, 1e-12);
    EXPECT_NEAR((end - edge->end()->position()).norm(), 0.0, 1e-12);
  }
}

TEST(AcisPrimitivesTest, SpheresAndTori)
{
  File sphere;
  ASSERT_EQ(sphere.makeSphere(2.5), 0);
  EXPECT_EQ(sphere.entityCount(), 7);
  ASSERT_EQ(countOf<Face>(sphere), 1);
  EXPECT_TRUE(allOf<Face>(sphere).front()->isBoundaryFree());
  EXPECT_EQ(sphere.bodyKind(), 2);
  const std::unique_ptr<QvGeSurface> ball(allOf<Sphere>(sphere).front()->definition().makeGeSurface());
  for (double u = -1.5; u <= 1.5; u += 0.25)
    for (double v = -3; v <= 3; v += 0.5)
      EXPECT_NEAR((ball->evaluate(QvGePoint2d(u, v)) - QvGePoint3d()).norm(), 2.5, 1e-9);
  expectRoundTrip(sphere, "sphere");

  struct TorusCase
  {
    double major, minor;
    int result, entities, vertices;
    double apex;
  };
  const TorusCase tori[] = {
      {2, 1, 0, 5, 0, 0},         {1, 2, 0, 15, 2, std::sqrt(3.0)},       {-1, 2, 0, 15, 2, std::sqrt(3.0)},
      {1, 1, 0, 15, 2, 0.000001}, {-3, 1, kAcisInvalidArgument, 0, 0, 0}, {2, -1, kAcisInvalidArgument, 0, 0, 0},
  };
  for (const TorusCase& c : tori) {
    File torus;
    ASSERT_EQ(torus.makeTorus(c.major, c.minor), c.result) << c.major << " " << c.minor;
    if (c.result != 0) {
      EXPECT_EQ(torus.entityCount(), 0);
      continue;
    }
    EXPECT_EQ(torus.entityCount(), c.entities + 1) << c.major << " " << c.minor;
    ASSERT_EQ(countOf<Face>(torus), 1);
    EXPECT_EQ(countOf<Vertex>(torus), c.vertices);
    std::vector<double> heights;
    for (const Vertex* vertex : allOf<Vertex>(torus))
      heights.push_back(vertex->position().z);
    if (c.vertices) {
      ASSERT_EQ(heights.size(), 2u);
      EXPECT_NEAR(heights[0], c.apex, 1e-12) << c.major << " " << c.minor;
      EXPECT_NEAR(heights[1], -c.apex, 1e-12) << c.major << " " << c.minor;
    } else {
      EXPECT_TRUE(allOf<Face>(torus).front()->isBoundaryFree());
    }
    // Surface points lie the minor radius from the tube's circle.
    const TorusDef& definition = allOf<Torus>(torus).front()->definition();
    const std::unique_ptr<QvGeSurface> ring(definition.makeGeSurface());
    for (double u = -3; u <= 3; u += 0.5)
      for (double v = -3; v <= 3; v += 0.5) {
        const QvGePoint3d p = ring->evaluate(QvGePoint2d(u, v));
        // The tube's centre lies on the point's side of the axis or, for an inner
        // spindle, on the other.
        const double across = std::hypot(p.x, p.y);
        const double major = std::abs(definition.majorRadius());
        const double minor = std::abs(definition.minorRadius());
        EXPECT_NEAR(std::min(std::abs(std::hypot(across - major, p.z) - minor),
                             std::abs(std::hypot(across + major, p.z) - minor)),
                    0.0, 1e-9);
      }
    expectRoundTrip(torus, "torus");
  }
}

TEST(AcisPrimitivesTest, PlanarRegions)
{
  const QvGePoint3d square[] = {{0, 0, 1}, {3, 0, 1}, {3, 2, 1}, {0, 2, 1}};
  std::vector<std::unique_ptr<QvGeCurve3d>> owned;
  std::vector<const QvGeCurve3d*> curves;
  for (int i = 0; i < 4; ++i) {
    owned.push_back(std::make_unique<QvGeLineSeg3d>(square[i], square[(i + 1) % 4]));
    curves.push_back(owned.back().get());
  }
  File region;
  ASSERT_TRUE(region.makePlanarRegion(curves));
  EXPECT_EQ(region.bodyKind(), 3);
  EXPECT_EQ(countOf<Edge>(region), 4);
  EXPECT_EQ(countOf<Straight>(region), 4);
  const std::vector<Vertex*> vertices = allOf<Vertex>(region);
  ASSERT_EQ(vertices.size(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(vertices[std::size_t(i)]->position().coincides(square[i]));
  expectVerticesOnSurfaces(region, "region");
  expectRoundTrip(region, "region");

  // Ends that do not meet: each edge ends at the next curve's start.
  owned[1] = std::make_unique<QvGeLineSeg3d>(QvGePoint3d(3.5, 0, 1), QvGePoint3d(3, 2, 1));
  curves[1] = owned[1].get();
  ASSERT_TRUE(region.makePlanarRegion(curves));
  EXPECT_TRUE(allOf<Edge>(region).front()->end()->position().coincides(QvGePoint3d(3.5, 0, 1)));

  // Three segments off one plane: false and an empty model.
  owned[2] = std::make_unique<QvGeLineSeg3d>(QvGePoint3d(3, 2, 1), QvGePoint3d(0, 2, 5));
  curves[2] = owned[2].get();
  EXPECT_FALSE(region.makePlanarRegion(curves));
  EXPECT_EQ(region.entityCount(), 0);
}
