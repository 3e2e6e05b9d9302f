// A face's boundary loops built edge by edge in its parameter plane, from hand-made
// polylines and from the boundary samples of the modeler's bodies; then closed, joined
// by parameter edges, merged, cleaned, subdivided to the grid step and marked outside.
#include "ParamGraphSupport.h"
#include "RenderTestSupport.h"
#include "geometry/QvGeSurface.h"
#include "runtime/QvError.h"
#include "solids/acis/AcisFile.h"
#include "solids/render/QvAcisBoundaryMesh.h"
#include "solids/render/QvAcisFaceLoops.h"
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace {

QvGePoint2dArray arrayOf(const Points& points)
{
  QvGePoint2dArray array;
  for (const QvGePoint2d& p : points)
    array.append(p);
  return array;
}

// A plane whose mesh grid has steps of 1 in u and v.
class UnitGridPlane : public wrPlane
{
public:
  UnitGridPlane()
      : wrPlane(std::make_unique<QvGePlane>(QvGePoint3d(0, 0, 0), kX, kY))
  {
  }
  bool meshGrid(const QvGePoint2d*, wrParamGrid& grid) override
  {
    grid = {0.0, 0.0, 1.0, 1.0};
    return false;
  }
};

// u along the axis over 0..4, v the angle over -pi..pi.
std::unique_ptr<wrSurface> cylinderAdaptor()
{
  return std::make_unique<wrCylinder>(
      std::make_unique<QvGeCylinder>(2.0, QvGePoint3d(0, 0, 0), kZ, kX, QvGeParamRange(0.0, 4.0), -kGePi, kGePi));
}

struct LoopFace
{
  explicit LoopFace(std::unique_ptr<wrSurface> surface)
      : adaptor(std::move(surface))
      , loops(*adaptor, points, &graph.edges, graph.vertices)
  {
  }
  std::vector<QvGePoint2d> uv(std::size_t loop) const
  {
    std::vector<QvGePoint2d> out;
    for (const wrParamVertex* vertex : loops.loops.at(loop).vertices)
      out.push_back(vertex->uv);
    return out;
  }
  // A loop of new vertices, closed on its first one when asked.
  wrParamLoop& add(const Points& uv, bool closed)
  {
    wrParamLoop& loop = *loops.appendLoop();
    for (const QvGePoint2d& p : uv)
      loop.vertices.push_back(graph.at(p.x, p.y));
    if (closed)
      loop.vertices.push_back(loop.vertices.front());
    return loop;
  }

  ParamGraph graph;
  std::vector<QvGePoint3d> points;
  std::unique_ptr<wrSurface> adaptor;
  FaceLoops loops;
};

void expectUv(const std::vector<QvGePoint2d>& actual, const Points& expected, const char* name)
{
  ASSERT_EQ(actual.size(), expected.size()) << name;
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(actual[i].coincides(expected[i], QvGeTolerance(1e-12, 1e-12)))
        << name << " vertex " << i << ": " << actual[i].x << ", " << actual[i].y;
}

} // namespace

TEST(FaceLoopBuilding, EdgesJoinAtSharedEndsNurbsEndsGiveWayAndSeamJumpsStay)
{
  struct Edge
  {
    Points points;
    bool isNurbs;
  };
  struct Case
  {
    const char* name;
    bool cylinder;
    std::vector<Edge> edges;
    Points expected;
  } cases[] = {
      {"two straight edges", false, {{{{0, 0}, {1, 0}}, false}, {{{1, 0}, {1, 1}}, false}}, {{0, 0}, {1, 0}, {1, 1}}},
      {"straight then NURBS",
       false,
       {{{{0, 0}, {1, 0}}, false}, {{{1 + 1e-6, 0}, {1, 1}}, true}},
       {{0, 0}, {1, 0}, {1, 1}}},
      {"NURBS then straight",
       false,
       {{{{0, 0}, {1 + 1e-6, 0}}, true}, {{{1, 0}, {1, 1}}, false}},
       {{0, 0}, {1, 0}, {1, 1}}},
      // (1, -pi) and (1, pi) are one point of the cylinder: both stay.
      {"seam jump",
       true,
       {{{{0, -kGePi}, {1, -kGePi}}, false}, {{{1, kGePi}, {2, kGePi}}, false}},
       {{0, -kGePi}, {1, -kGePi}, {1, kGePi}, {2, kGePi}}},
      // A jump to another point drops the edge's first point.
      {"gap", true, {{{{0, -kGePi}, {1, -kGePi}}, false}, {{{1, 0}, {2, 0}}, false}}, {{0, -kGePi}, {1, -kGePi}, {2, 0}}},
  };
  for (const Case& c : cases) {
    LoopFace face(c.cylinder ? cylinderAdaptor() : std::make_unique<UnitGridPlane>());
    face.loops.beginLoop();
    for (const Edge& edge : c.edges)
      face.loops.appendPoints(arrayOf(edge.points), edge.isNurbs);
    expectUv(face.uv(0), c.expected, c.name);
    EXPECT_EQ(face.loops.appendMark, std::int32_t(c.expected.size())) << c.name;
  }

  // A loop whose ends coincide ends on its first vertex; NURBS ends give way to the
  // straight edges' at the closing point too.
  for (const bool nurbsFirst : {false, true}) {
    LoopFace face(std::make_unique<UnitGridPlane>());
    face.loops.beginLoop();
    face.loops.appendPoints(arrayOf({{0, 0}, {1, 0}}), nurbsFirst);
    face.loops.appendPoints(arrayOf({{1, 0}, {1, 1}}), false);
    face.loops.appendPoints(arrayOf({{1, 1}, {0, 1e-7}}), !nurbsFirst);
    face.loops.endLoop();
    const std::vector<wrParamVertex*>& vertices = face.loops.loops[0].vertices;
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(vertices.front(), vertices.back());
    EXPECT_EQ(vertices.front()->uv.y, nurbsFirst ? 1e-7 : 0.0);
    EXPECT_EQ(face.loops.appendMark, 0);
  }
}

TEST(FaceLoopBuilding, LoopsWithoutAreaGoAndClosingAddsTheFirstVertex)
{
  struct Case
  {
    const char* name;
    Points points;
    bool kept;
  } cases[] = {
      {"collinear", {{0, 0}, {1, 0}, {2, 0}}, false},
      {"two vertices", {{0, 0}, {1, 1}}, false},
      // Twice the signed area 5e-8 against 2e-7.
      {"thin", {{0, 0}, {1, 0}, {0.5, 5e-8}}, false},
      {"thick enough", {{0, 0}, {1, 0}, {0.5, 2e-7}}, true},
      {"clockwise", {{0, 0}, {0, 1}, {1, 0}}, true},
  };
  for (const Case& c : cases) {
    LoopFace face(std::make_unique<UnitGridPlane>());
    face.add(c.points, false);
    EXPECT_EQ(face.loops.dropDegenerateLoops(1e-7), !c.kept) << c.name;
    ASSERT_EQ(face.loops.loops.size(), c.kept ? 1u : 0u) << c.name;
    if (!c.kept)
      continue;
    face.loops.closeLoops();
    const std::vector<wrParamVertex*>& vertices = face.loops.loops[0].vertices;
    ASSERT_EQ(vertices.size(), 4u) << c.name;
    EXPECT_EQ(vertices.front(), vertices.back()) << c.name;
    // Closed once more it stays as it is.
    face.loops.closeLoops();
    EXPECT_EQ(face.loops.loops[0].vertices.size(), 4u) << c.name;
  }
  LoopFace none(std::make_unique<UnitGridPlane>());
  EXPECT_TRUE(none.loops.dropDegenerateLoops(1e-7));
}

TEST(FaceLoopBuilding, CountsKindsAndBoundaryEdgesAcrossLoops)
{
  LoopFace face(std::make_unique<UnitGridPlane>());
  face.add({{0, 0}, {4, 0}, {4, 4}}, false);
  wrParamLoop& hole = face.add({{1, 1}, {2, 1}, {2, 2}, {1, 2}}, false);
  EXPECT_EQ(face.loops.totalVertexCount(), 7);
  EXPECT_EQ(face.loops.segmentCount(), 9);
  // The last vertex of a loop joins its first.
  const wrParamEdge wrap = face.loops.boundaryEdgeAt(2);
  EXPECT_EQ(wrap.to, face.loops.loops[0].vertices[0]);
  EXPECT_EQ(face.loops.boundaryEdgeAt(3).from, hole.vertices[0]);
  EXPECT_EQ(face.loops.boundaryEdgeAt(6).to, hole.vertices[0]);
  EXPECT_THROW(face.loops.boundaryEdgeAt(7), QvError);
  EXPECT_THROW(face.loops.boundaryEdgeAt(-1), QvError);
  EXPECT_THROW(face.loops.meetOnSingularSide(0, 4, 1e-8), QvError);

  const std::pair<std::int32_t, std::int32_t> kinds[] = {{0, 1}, {1, 2}, {2, 1}, {5, 6}, {6, 5}};
  for (const auto& [before, after] : kinds) {
    face.loops.loops[0].kind = before;
    face.loops.flipLoopKinds();
    EXPECT_EQ(face.loops.loops[0].kind, after) << before;
  }
  hole.kind = 1;
  face.loops.loops[0].kind = 2;
  EXPECT_TRUE(face.loops.isPlain());
  hole.kind = 5;
  EXPECT_FALSE(face.loops.isPlain());
  hole.kind = 1;
  hole.split = 1;
  EXPECT_FALSE(face.loops.isPlain());
}

TEST(FaceLoopBuilding, NeighboursAtOnePointMergeWithTheirEdgesAndLinks)
{
  LoopFace face(std::make_unique<UnitGridPlane>());
  wrParamLoop& loop = face.add({{0, 0}, {1, 0}, {1, 0}, {1, 1}}, true);
  wrParamVertex* kept = loop.vertices[1];
  wrParamVertex* gone = loop.vertices[2];
  wrParamVertex* last = loop.vertices[3];
  // A copy of the vertex that goes on the other side of a seam.
  wrParamVertex* copy = face.graph.at(1, 10);
  wrParamEdge* link = face.graph.edges.allocate();
  link->set(gone, copy, 0);
  gone->addLink(link);
  copy->addLink(link);
  face.loops.makeBoundaryEdges();
  wrParamEdge* between = nullptr;
  wrParamEdge* onward = nullptr;
  EXPECT_FALSE(kept->edgeTo(gone, between));
  ASSERT_TRUE(gone->edgeTo(last, onward));
  EXPECT_EQ(onward->origin, 1);

  face.loops.mergeCoincidentVertices();
  expectUv(face.uv(0), {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, "merged");
  EXPECT_EQ(onward->from, kept);
  EXPECT_TRUE(holds(kept, onward));
  EXPECT_TRUE(holds(last, onward));
  EXPECT_TRUE(kept->hasLinkTo(copy));
  EXPECT_TRUE(link->hasEnd(kept) && link->hasEnd(copy));
  EXPECT_TRUE(gone->isReleased());
  EXPECT_TRUE(gone->edges.empty());

  // When the vertex that stays already has an edge to the other end, the second edge goes.
  LoopFace twice(std::make_unique<UnitGridPlane>());
  wrParamLoop& doubled = twice.add({{0, 0}, {2, 0}, {2, 0}, {2, 2}}, false);
  wrParamEdge* direct = twice.graph.edges.allocate(doubled.vertices[1], doubled.vertices[3], 1);
  wrParamEdge* second = twice.graph.edges.allocate(doubled.vertices[2], doubled.vertices[3], 1);
  twice.loops.mergeCoincidentVertices();
  EXPECT_EQ(doubled.vertices.size(), 3u);
  EXPECT_EQ(second->removed, 1);
  EXPECT_FALSE(holds(doubled.vertices[2], second));
  EXPECT_TRUE(holds(doubled.vertices[2], direct));
}

TEST(FaceLoopBuilding, LongSegmentsAreDividedToTheGridStepAndSeamTwinsSharePoints)
{
  // 2.5 steps in u: ceil(2.5 + 1) = 4 points, two of them new.
  LoopFace plain(std::make_unique<UnitGridPlane>());
  plain.add({{0, 0}, {2.5, 0}, {2.5, 0.5}, {0, 0.5}}, true);
  plain.loops.closeLoops();
  plain.loops.makeBoundaryEdges();
  plain.loops.subdivideLoops(*plain.adaptor, true);
  expectUv(plain.uv(0),
           {{0, 0}, {2.5 / 3, 0}, {5.0 / 3, 0}, {2.5, 0}, {2.5, 0.5}, {5.0 / 3, 0.5}, {2.5 / 3, 0.5}, {0, 0.5}, {0, 0}},
           "divided");
  const std::vector<wrParamVertex*>& ring = plain.loops.loops[0].vertices;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    wrParamEdge* edge = nullptr;
    ASSERT_TRUE(ring[i]->edgeTo(ring[i + 1], edge)) << i;
    EXPECT_EQ(edge->origin, 1) << i;
    EXPECT_EQ(ring[i]->index, -1) << i;
  }
  EXPECT_FALSE(ring[0]->hasEdgeTo(ring[3]));
  EXPECT_TRUE(plain.points.empty());

  // Without edges only the loop gains the vertices.
  LoopFace bare(std::make_unique<UnitGridPlane>());
  bare.add({{0, 0}, {2.5, 0}, {2.5, 0.5}}, false);
  bare.loops.subdivideLoops(*bare.adaptor, false);
  EXPECT_EQ(bare.loops.totalVertexCount(), 3 + 2 + 2);

  // A far vertex divides its segments into at most 10,001 points; one at infinity or
  // NaN divides nothing.
  for (const double far : {1e300, HUGE_VAL, std::nan("")}) {
    LoopFace hostile(std::make_unique<UnitGridPlane>());
    hostile.add({{0, 0}, {far, 0}, {0, 1}}, false);
    hostile.loops.subdivideLoops(*hostile.adaptor, false);
    EXPECT_EQ(hostile.loops.totalVertexCount(), far == 1e300 ? 3 + 2 * 9999 : 3) << far;
  }

  // A to B and, across a seam, X to Y are the two copies of one segment: A is linked to
  // X and B to Y. The second loop runs through it the other way.
  LoopFace seam(std::make_unique<UnitGridPlane>());
  seam.add({{0, 0}, {2.5, 0}, {2.5, 0.5}}, false);
  seam.add({{2.5, 10}, {0, 10}, {0, 10.5}}, false);
  wrParamLoop& first = seam.loops.loops[0];
  wrParamLoop& second = seam.loops.loops[1];
  wrParamVertex* a = first.vertices[0];
  wrParamVertex* b = first.vertices[1];
  wrParamVertex* y = second.vertices[0];
  wrParamVertex* x = second.vertices[1];
  seam.graph.edges.allocate(a, b, 1);
  seam.graph.edges.allocate(y, x, 1);
  for (auto [p, q] : {std::pair{a, x}, std::pair{b, y}}) {
    wrParamEdge* link = seam.graph.edges.allocate();
    link->set(p, q, 0);
    p->addLink(link);
    q->addLink(link);
  }
  seam.loops.subdivideLoops(*seam.adaptor, true);
  ASSERT_GE(first.vertices.size(), 4u);
  ASSERT_GE(second.vertices.size(), 4u);
  ASSERT_EQ(seam.points.size(), 2u);
  for (int k = 1; k <= 2; ++k) {
    wrParamVertex* near = first.vertices[std::size_t(k)];
    wrParamVertex* twin = second.vertices[std::size_t(3 - k)];
    EXPECT_NEAR(near->uv.x, twin->uv.x, 1e-12) << k;
    ASSERT_GE(near->index, 0) << k;
    EXPECT_EQ(near->index, twin->index) << k;
    EXPECT_TRUE(near->hasLinkTo(twin) && twin->hasLinkTo(near)) << k;
    EXPECT_TRUE(seam.points[std::size_t(near->index)].coincides(QvGePoint3d(near->uv.x, 0, 0))) << k;
  }
  EXPECT_TRUE(a->hasEdgeTo(first.vertices[1]));
  EXPECT_TRUE(first.vertices[2]->hasEdgeTo(b));
  EXPECT_FALSE(a->hasEdgeTo(b));
  EXPECT_FALSE(x->hasEdgeTo(y));
}

TEST(FaceLoopBuilding, OuterSidesAreMarkedAgainstOrAlongTheLoopByTheEdgesAroundItsFirstBranch)
{
  // A square with a diagonal from its first corner: the sides walked clockwise are
  // outside, whichever way the loop runs.
  for (const bool counterClockwise : {true, false}) {
    LoopFace face(std::make_unique<UnitGridPlane>());
    const Points square =
        counterClockwise ? Points{{0, 0}, {1, 0}, {1, 1}, {0, 1}} : Points{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    wrParamLoop& loop = face.add(square, true);
    face.loops.makeBoundaryEdges();
    wrParamEdge* diagonal = face.graph.edges.allocate(loop.vertices[0], loop.vertices[2], 2);
    face.loops.markOuterSides();
    for (std::size_t i = 0; i < 4; ++i) {
      wrParamVertex* p = loop.vertices[i];
      wrParamVertex* q = loop.vertices[i + 1];
      wrParamEdge* edge = nullptr;
      ASSERT_TRUE(p->edgeTo(q, edge));
      EXPECT_EQ(edge->sideMark(p), counterClockwise ? 0 : 1) << i;
      EXPECT_EQ(edge->sideMark(q), counterClockwise ? 1 : 0) << i;
    }
    EXPECT_EQ(diagonal->forwardMark + diagonal->backwardMark, 0);
  }
}

namespace {

struct BodyLoops
{
  explicit BodyLoops(std::shared_ptr<ACIS::File> body)
      : model(std::move(body))
      , brep(brepOf(model))
      , mesh(pool)
  {
    faces.build(brep, &params);
    built = mesh.build(brep, faces, params);
  }
  std::shared_ptr<ACIS::File> model;
  QvBrBrep brep;
  QvModelerTessellationParams params;
  std::vector<QvGePoint3d> pool;
  wrFaceTable faces;
  wrBoundaryMesh mesh;
  bool built = false;
};

} // namespace

TEST(FaceLoopBuilding, BodiesGiveClosedLoopsOnTheirBoundarySamples)
{
  struct Case
  {
    const char* name;
    std::function<int(ACIS::File&)> make;
  } cases[] = {
      {"box", [](ACIS::File& f) { return f.makeBox(2, 3, 4); }},
      {"cylinder", [](ACIS::File& f) { return f.makeFrustum(5, 2, 2, 2); }},
      {"cone", [](ACIS::File& f) { return f.makeFrustum(15, 5, 5, 0); }},
      {"frustum", [](ACIS::File& f) { return f.makeFrustum(4, 3, 3, 1); }},
      {"torus", [](ACIS::File& f) { return f.makeTorus(5, 1); }},
      {"sphere", [](ACIS::File& f) { return f.makeSphere(3); }},
      {"sample solid", nullptr},
  };
  for (const Case& c : cases) {
    std::shared_ptr<ACIS::File> model = c.make ? std::make_shared<ACIS::File>() : sampleModel("3DSOLID");
    if (c.make)
      ASSERT_EQ(c.make(*model), 0) << c.name;
    BodyLoops body(model);
    ASSERT_TRUE(body.built) << c.name;
    std::size_t apexLoops = 0;
    for (const wrFaceEntry& entry : body.faces.entries()) {
      ParamGraph graph;
      FaceLoops loops(*entry.surface, body.pool, &graph.edges, graph.vertices);
      ASSERT_TRUE(loops.buildFromBoundary(entry.face, body.mesh)) << c.name;
      // A whole torus or sphere is a face without loops.
      const std::string name = c.name;
      EXPECT_EQ(loops.loops.empty(), name == "torus" || name == "sphere") << c.name;
      const QvGeSurface& surface = entry.surface->geSurface();
      for (const wrParamLoop& loop : loops.loops) {
        const std::vector<wrParamVertex*>& vertices = loop.vertices;
        ASSERT_GE(vertices.size(), 3u) << c.name;
        // Every vertex is one of the body's boundary samples.
        for (const wrParamVertex* vertex : vertices) {
          const QvGePoint3d at = surface.evaluate(vertex->uv);
          EXPECT_TRUE(std::any_of(body.pool.begin(), body.pool.end(), [&](const QvGePoint3d& p) {
            return p.distance(at) < 1e-6;
          })) << c.name;
        }
        // A loop ends on its first vertex, or across a seam at the same point.
        EXPECT_LT(surface.evaluate(vertices.front()->uv).distance(surface.evaluate(vertices.back()->uv)), 1e-6)
            << c.name;
        const bool allOnePoint = std::all_of(vertices.begin(), vertices.end(), [&](const wrParamVertex* v) {
          return surface.evaluate(v->uv).distance(surface.evaluate(vertices.front()->uv)) < 1e-9;
        });
        if (allOnePoint) {
          // An apex loop: its points along the singular side, closed on the first.
          ++apexLoops;
          EXPECT_EQ(vertices.front(), vertices.back()) << c.name;
          EXPECT_TRUE(loops.meetOnSingularSide(0, std::int32_t(vertices.size()) - 2, 1e-8) ||
                      &loop != &loops.loops.back())
              << c.name;
        }
      }
      // Closed, joined and divided to the grid step: every step within one grid step in
      // each bounded direction, along a parameter edge.
      loops.closeLoops();
      loops.makeBoundaryEdges();
      loops.subdivideLoops(*entry.surface, true);
      wrParamGrid grid;
      if (entry.surface->meshGrid(nullptr, grid)) {
        const wrParamBox& box = loops.paramBox();
        const QvGePoint2d corners[2] = {{box.uMin, box.vMin}, {box.uMax, box.vMax}};
        entry.surface->meshGrid(corners, grid);
      }
      for (const wrParamLoop& loop : loops.loops)
        for (std::size_t i = 0; i + 1 < loop.vertices.size(); ++i) {
          const wrParamVertex* a = loop.vertices[i];
          const wrParamVertex* b = loop.vertices[i + 1];
          if (grid.stepU > 0) {
            EXPECT_LE(std::fabs(b->uv.x - a->uv.x), grid.stepU + 1e-9) << c.name;
          }
          if (grid.stepV > 0) {
            EXPECT_LE(std::fabs(b->uv.y - a->uv.y), grid.stepV + 1e-9) << c.name;
          }
          EXPECT_TRUE(a->hasEdgeTo(b) || !distinctParamVertices(*a, *b)) << c.name;
        }
    }
    EXPECT_EQ(apexLoops, std::string(c.name) == "cone" ? 1u : 0u) << c.name;
  }
}

TEST(FaceLoopBuilding, AFaceWithoutBoundarySamplesIsRefused)
{
  auto box = std::make_shared<ACIS::File>();
  ASSERT_EQ(box->makeBox(2, 3, 4), 0);
  auto sphere = std::make_shared<ACIS::File>();
  ASSERT_EQ(sphere->makeSphere(3), 0);
  BodyLoops boxBody(box);
  BodyLoops sphereBody(sphere);
  const wrFaceEntry& entry = boxBody.faces.entries().front();
  ParamGraph graph;
  std::vector<QvGePoint3d> points;
  FaceLoops loops(*entry.surface, points, &graph.edges, graph.vertices);
  EXPECT_FALSE(loops.buildFromBoundary(entry.face, sphereBody.mesh));
}
