#include "solids/render/QvAcisSeamSplitting.h"
#include "ParamGraphSupport.h"

#include "RenderTestSupport.h"
#include "runtime/QvError.h"
#include "solids/acis/AcisFile.h"
#include "solids/modeler/QvModelerGeometryImpl.h"
#include "solids/render/QvAcisBoundaryMesh.h"
#include "solids/render/QvAcisFaceLoops.h"
#include "solids/render/QvAcisLoopConditioning.h"
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace {

// u along the axis over 0..4, v the angle over -pi..pi: the seam sides are v = -pi, pi.
std::unique_ptr<wrSurface> cylinderAdaptor()
{
  return std::make_unique<wrCylinder>(
      std::make_unique<QvGeCylinder>(2.0, QvGePoint3d(0, 0, 0), kZ, kX, QvGeParamRange(0.0, 4.0), -kGePi, kGePi));
}

// u the latitude with poles at -pi/2 and pi/2, v the longitude over -pi..pi.
std::unique_ptr<wrSurface> sphereAdaptor()
{
  return std::make_unique<wrSphere>(
      std::make_unique<QvGeSphere>(3.0, QvGePoint3d(0, 0, 0), kZ, kX, -kGePi / 2, kGePi / 2, -kGePi, kGePi));
}

// Closed in u over -pi..pi and in v over 0..2 pi.
std::unique_ptr<wrSurface> torusAdaptor()
{
  return std::make_unique<wrTorus>(std::make_unique<QvGeTorus>(QvGePoint3d(0, 0, 0), kZ, kX, 10.0, 2.0));
}

// Base radius 5 at u = 0, the apex at the top of u; v the angle over -pi..pi.
std::unique_ptr<wrSurface> coneAdaptor()
{
  const double slant = std::hypot(5.0, 15.0);
  return std::make_unique<wrCone>(std::make_unique<QvGeCone>(15.0 / slant, -5.0 / slant, QvGePoint3d(0, 0, 0), 5.0, kZ,
                                                             kX, QvGeParamRange(0.0, 15.0), -kGePi, kGePi));
}

// A circle of constant u around the angle v, starting at v = -pi.
Points circleAt(double u, bool forward)
{
  Points points;
  for (int k = 0; k < 8; ++k)
    points.emplace_back(u, forward ? -kGePi + k * kGePi / 4 : kGePi - k * kGePi / 4);
  return points;
}

// A face on a surface: loops laid out by hand in its parameter plane, split in
// iso-line mode or, with an edge pool and boundary edges, in mesh mode.
class SeamSplitting : public ::testing::Test
{
protected:
  FaceLoops& faceOn(std::unique_ptr<wrSurface> surface)
  {
    adaptor = std::move(surface);
    face = std::make_unique<FaceLoops>(*adaptor, points, nullptr, vertices);
    return *face;
  }
  wrParamLoop& addLoop(const Points& points, bool closed = false)
  {
    wrParamLoop& loop = face->loops.emplace_back();
    for (const QvGePoint2d& p : points) {
      wrParamVertex* vertex = vertices.allocate();
      vertex->uv = p;
      loop.vertices.push_back(vertex);
    }
    if (closed)
      loop.vertices.push_back(loop.vertices.front());
    return loop;
  }
  // An edge between each pair of neighbouring loop vertices.
  void addBoundaryEdges()
  {
    for (wrParamLoop& loop : face->loops)
      for (std::size_t i = 0; i + 1 < loop.vertices.size(); ++i)
        if (loop.vertices[i] != loop.vertices[i + 1] && !loop.vertices[i]->hasEdgeTo(loop.vertices[i + 1]))
          edges.allocate(loop.vertices[i], loop.vertices[i + 1], 1);
  }
  wrSeamSplitter& splitter(bool meshMode)
  {
    seams = std::make_unique<wrSeamSplitter>(*adaptor, points, meshMode ? &edges : nullptr, vertices);
    return *seams;
  }
  // Every step in the order the mesher runs them; false where it would drop the face.
  // reversed: the face runs against its surface's normal.
  bool split(bool meshMode, bool reversed = false)
  {
    wrSeamSplitter& s = splitter(meshMode);
    s.cutLoops(*face);
    if (reversed)
      s.reverseSides();
    s.normaliseSides();
    if (!s.addCorners(*face))
      return false;
    s.normaliseSides();
    if (meshMode)
      addBoundaryEdges();
    return s.rebuildLoops(*face, meshMode);
  }

  RecordPool<wrParamVertex> vertices{0, 64};
  RecordPool<wrParamEdge> edges{0, 64};
  std::vector<QvGePoint3d> points;
  std::unique_ptr<wrSurface> adaptor;
  std::unique_ptr<FaceLoops> face;
  std::unique_ptr<wrSeamSplitter> seams;
};

bool inDomain(const QvGePoint2d& uv, double uLo, double uHi, double vLo, double vHi)
{
  return uv.x >= uLo - 1e-9 && uv.x <= uHi + 1e-9 && uv.y >= vLo - 1e-9 && uv.y <= vHi + 1e-9;
}

} // namespace

TEST_F(SeamSplitting, SidePointsSortPairAndNormalise)
{
  wrDomainSide side(3000);
  wrParamVertex vertex;
  EXPECT_FALSE(side.firstIsPlus());
  EXPECT_FALSE(side.lastIsMinus());
  const std::int32_t a = side.addPoint(2.0, -1, 0, ~4, &vertex);
  const std::int32_t b = side.addPoint(1.0, 1, 0, 2, &vertex);
  const std::int32_t c = side.addPoint(2.0, 1, -1, -1, &vertex);
  EXPECT_EQ(a, 3000);
  EXPECT_EQ(c, 3002);
  // At one param a +1 point comes first.
  EXPECT_TRUE(side.firstIsPlus());
  EXPECT_EQ(side.points[1].id, c);
  EXPECT_EQ(side.points[2].id, a);
  EXPECT_TRUE(side.lastIsMinus());
  // A -1 point pairs with the +1 point before it, a +1 point with the -1 point after.
  EXPECT_EQ(side.partnerOf(a), &side.points[1]);
  EXPECT_TRUE(side.points[2].used);
  EXPECT_EQ(side.firstOpenPoint(), &side.points[0]);
  EXPECT_EQ(side.partnerOf(b), nullptr);
  EXPECT_TRUE(side.removePoint(b));
  EXPECT_FALSE(side.removePoint(b));
  EXPECT_EQ(side.firstOpenPoint(), nullptr);
  EXPECT_EQ(side.addPoint(0.5, 1, 0, 0, &vertex), 3003);

  struct Case
  {
    const char* name;
    std::vector<std::pair<double, std::int32_t>> given;
    std::vector<std::int32_t> dirs;
  };
  const Case cases[] = {
      {"alternating stays", {{0.0, 1}, {1.0, -1}, {2.0, 1}, {3.0, -1}}, {1, -1, 1, -1}},
      {"a pair at one param in the wrong order", {{0.0, 1}, {1.0, -1}, {2.0, -1}, {2.0, -1}}, {1, -1, 1, -1}},
      {"a pair where -1 is due", {{0.0, 1}, {1.0, 1}, {1.0, 1}, {3.0, -1}}, {1, -1, 1, -1}},
      {"a lone mismatch is kept", {{0.0, -1}, {1.0, -1}}, {-1, -1}},
  };
  for (const Case& k : cases) {
    wrDomainSide s(1000);
    for (const auto& [param, dir] : k.given)
      s.addPoint(param, dir, 0, 0, &vertex);
    s.normalise();
    ASSERT_EQ(s.points.size(), k.dirs.size()) << k.name;
    for (std::size_t i = 0; i < k.dirs.size(); ++i)
      EXPECT_EQ(s.points[i].dir, k.dirs[i]) << k.name << " point " << i;
  }
}

TEST_F(SeamSplitting, CylinderBetweenTwoCirclesBecomesOneLoop)
{
  for (const bool meshMode : {false, true}) {
    FaceLoops& loops = faceOn(cylinderAdaptor());
    addLoop(circleAt(0.0, true), true);
    addLoop(circleAt(2.0, false), true);
    prepareFaceLoops(loops, false);
    ASSERT_EQ(loops.loops.size(), 2u);
    wrSeamSplitter& s = splitter(meshMode);
    s.cutLoops(loops);
    EXPECT_EQ(loops.loops[0].split, 1);
    EXPECT_EQ(loops.loops[1].split, 1);
    // Each circle leaves through one seam side and comes back through the other.
    EXPECT_EQ(s.side(0).points.size(), 2u);
    EXPECT_EQ(s.side(2).points.size(), 2u);
    EXPECT_TRUE(s.side(1).isEmpty());
    EXPECT_TRUE(s.side(3).isEmpty());
    s.normaliseSides();
    ASSERT_TRUE(s.addCorners(loops)) << meshMode;
    s.normaliseSides();
    if (meshMode)
      addBoundaryEdges();
    ASSERT_TRUE(s.rebuildLoops(loops, meshMode)) << meshMode;

    ASSERT_EQ(loops.loops.size(), 1u) << meshMode;
    const wrParamLoop& loop = loops.loops[0];
    EXPECT_EQ(loop.kind, wrSeamSplitter::kRebuiltKind);
    EXPECT_EQ(loop.split, 0);
    // Both circles whole, each with its two seam copies, and no vertex twice.
    ASSERT_EQ(loop.vertices.size(), 18u) << meshMode;
    int onLow = 0;
    int onHigh = 0;
    for (std::size_t i = 0; i < loop.vertices.size(); ++i) {
      const wrParamVertex* v = loop.vertices[i];
      EXPECT_TRUE(inDomain(v->uv, 0.0, 2.0, -kGePi, kGePi)) << meshMode << " vertex " << i;
      onLow += v->uv.y == -kGePi;
      onHigh += v->uv.y == kGePi;
      if (meshMode) {
        const wrParamVertex* next = loop.vertices[(i + 1) % loop.vertices.size()];
        EXPECT_TRUE(v->hasEdgeTo(next)) << "edge after vertex " << i;
      }
    }
    EXPECT_EQ(onLow, 2) << meshMode;
    EXPECT_EQ(onHigh, 2) << meshMode;
    if (meshMode) {
      // The seam copies of a circle point are linked, and no edge crosses the seam.
      for (const wrParamVertex* v : loop.vertices) {
        if (std::fabs(v->uv.y) == kGePi) {
          EXPECT_EQ(v->links.size(), 1u);
        }
        for (const wrParamEdge* e : v->edges)
          EXPECT_LT(std::fabs(e->from->uv.y - e->to->uv.y), kGePi) << v->uv.x << ", " << v->uv.y;
      }
    }
  }
}

TEST_F(SeamSplitting, VertexOnTheSeamIsRegisteredNotInserted)
{
  FaceLoops& loops = faceOn(cylinderAdaptor());
  // Arrives across the seam at a vertex on v = pi and leaves back across it.
  addLoop({{1.0, -3.0}, {1.2, kGePi}, {1.5, -3.0}, {1.5, -2.0}, {1.0, -2.0}});
  wrSeamSplitter& s = splitter(false);
  s.cutLoops(loops);
  const wrParamLoop& cut = loops.loops[0];
  EXPECT_EQ(cut.split, 1);
  // One vertex on the other side for each crossing; the one on the seam is not copied.
  ASSERT_EQ(cut.vertices.size(), 7u);
  EXPECT_EQ(cut.vertices[1]->uv.x, 1.2);
  EXPECT_EQ(cut.vertices[1]->uv.y, -kGePi);
  EXPECT_EQ(cut.vertices[2]->uv.y, kGePi);
  EXPECT_EQ(cut.vertices[3]->uv.y, -kGePi);
  // Registered once and taken back: the side keeps no point for it.
  EXPECT_TRUE(s.side(0).isEmpty());
  EXPECT_EQ(s.side(0).serial, 1);
  EXPECT_EQ(s.side(2).points.size(), 2u);
  s.normaliseSides();
  ASSERT_TRUE(s.addCorners(loops));
  s.normaliseSides();
  ASSERT_TRUE(s.rebuildLoops(loops, false));
  ASSERT_EQ(loops.loops.size(), 1u);
  // The rebuilt loop runs the given way, closes along v = -pi and leaves the touching
  // vertex out.
  const Points expected = {{1.2, -kGePi}, {1.5, -3.0}, {1.5, -2.0}, {1.0, -2.0}, {1.0, -3.0}, {1.2, -kGePi}};
  ASSERT_EQ(loops.loops[0].vertices.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(loops.loops[0].vertices[i]->uv.x, expected[i].x) << i;
    EXPECT_EQ(loops.loops[0].vertices[i]->uv.y, expected[i].y) << i;
  }
}

TEST_F(SeamSplitting, JumpInBothDirectionsSplitsWithoutSidePoints)
{
  FaceLoops& loops = faceOn(torusAdaptor());
  addLoop({{3.0, 6.0}, {-3.0, 0.2}, {0.0, 3.0}});
  wrSeamSplitter& s = splitter(false);
  s.cutLoops(loops);
  EXPECT_EQ(loops.loops[0].split, 1);
  EXPECT_EQ(loops.loops[0].vertices.size(), 3u);
  for (std::size_t k = 0; k < 4; ++k)
    EXPECT_TRUE(s.side(k).isEmpty()) << k;
}

TEST_F(SeamSplitting, ClosedFacesWithoutCutLoopsGetTheWholeDomain)
{
  struct Case
  {
    const char* name;
    std::unique_ptr<wrSurface> (*surface)();
    std::size_t cornerPoints;
  };
  const Case cases[] = {
      {"torus: one surface point", &torusAdaptor, 1},
      {"sphere: the two poles", &sphereAdaptor, 2},
  };
  for (const Case& c : cases)
    for (const bool meshMode : {false, true}) {
      points.clear();
      FaceLoops& loops = faceOn(c.surface());
      ASSERT_TRUE(split(meshMode)) << c.name;
      ASSERT_EQ(loops.loops.size(), 1u) << c.name;
      const wrParamLoop& whole = loops.loops[0];
      EXPECT_EQ(whole.kind, wrSeamSplitter::kWholeDomainKind) << c.name;
      ASSERT_EQ(whole.vertices.size(), 5u) << c.name;
      EXPECT_TRUE(whole.isExplicitlyClosed()) << c.name;
      EXPECT_EQ(points.size(), c.cornerPoints) << c.name;
      for (const wrParamVertex* v : whole.vertices) {
        EXPECT_GE(v->index, 0) << c.name;
        EXPECT_EQ(v->links.empty(), !meshMode) << c.name;
      }
      // Chh, Clh, Cll, Chl.
      EXPECT_GT(whole.vertices[0]->uv.x, whole.vertices[1]->uv.x) << c.name;
      EXPECT_GT(whole.vertices[1]->uv.y, whole.vertices[2]->uv.y) << c.name;
      EXPECT_LT(whole.vertices[2]->uv.x, whole.vertices[3]->uv.x) << c.name;
    }

  // A hole keeps it out.
  FaceLoops& holed = faceOn(torusAdaptor());
  addLoop({{0.0, 1.0}, {0.0, 2.0}, {1.0, 2.0}}).kind = wrParamLoop::kClockwise;
  ASSERT_TRUE(split(false));
  ASSERT_EQ(holed.loops.size(), 1u);
  EXPECT_EQ(holed.loops[0].kind, wrParamLoop::kClockwise);
}

TEST_F(SeamSplitting, ConeBaseCircleClosesOverTheApex)
{
  for (const bool meshMode : {false, true}) {
    points.clear();
    FaceLoops& loops = faceOn(coneAdaptor());
    addLoop(circleAt(0.0, true), true);
    prepareFaceLoops(loops, false);
    ASSERT_TRUE(split(meshMode)) << meshMode;
    ASSERT_EQ(loops.loops.size(), 1u) << meshMode;
    const wrParamLoop& loop = loops.loops[0];
    // The circle, its seam copy and the two apex corners, both on the one apex point.
    const double apex = wrSurfaceDomain(*adaptor).uHi;
    std::vector<std::int32_t> apexIndices;
    for (const wrParamVertex* v : loop.vertices) {
      EXPECT_TRUE(inDomain(v->uv, 0.0, apex, -kGePi, kGePi)) << v->uv.x << ", " << v->uv.y;
      if (v->uv.x == apex)
        apexIndices.push_back(v->index);
    }
    ASSERT_EQ(apexIndices.size(), 2u) << meshMode;
    EXPECT_EQ(apexIndices[0], apexIndices[1]);
    EXPECT_EQ(points.size(), 1u) << meshMode;
    EXPECT_EQ(loop.vertices.size(), 11u) << meshMode;
  }
}

TEST_F(SeamSplitting, SideHoldsAThousandCrossingsAndRefusesMore)
{
  // A zigzag across the seam: each crossing puts one point on either seam side.
  for (const int crossings : {1000, 1001}) {
    FaceLoops& loops = faceOn(cylinderAdaptor());
    Points zigzag;
    for (int k = 0; k <= crossings; ++k)
      zigzag.emplace_back(k * 1e-3, k % 2 == 0 ? 3.0 : -3.0);
    zigzag.emplace_back(2.0, 0.0);
    addLoop(zigzag);
    wrSeamSplitter& s = splitter(false);
    if (crossings <= wrDomainSide::kMaxPoints) {
      s.cutLoops(loops);
      EXPECT_EQ(s.side(0).points.size(), std::size_t(crossings));
      EXPECT_EQ(s.side(2).points.size(), std::size_t(crossings));
      continue;
    }
    try {
      s.cutLoops(loops);
      ADD_FAILURE() << "no error past the side's capacity";
    } catch (const QvError& error) {
      EXPECT_EQ(error.resultCode(), eInvalidInput);
    }
  }
}

TEST_F(SeamSplitting, CylinderCutThroughItsSeam)
{
  // A face along the normal of this cylinder runs clockwise in (u, v).
  struct Case
  {
    const char* name;
    Points loop;
    bool reversed;
    std::size_t loopCount;
  };
  const Case cases[] = {
      // Around the seam from v = 2.5 to v = -2.5: one piece either side of it.
      {"patch across the seam", {{0.0, 2.5}, {0.0, -2.5}, {2.0, -2.5}, {2.0, 2.5}}, false, 2},
      {"patch against the normal", {{0.0, 2.5}, {2.0, 2.5}, {2.0, -2.5}, {0.0, -2.5}}, true, 2},
      // Cut along the seam: edges on v = pi and v = 0, no crossing.
      {"half with its side on the seam", {{0.0, 0.0}, {0.0, kGePi}, {2.0, kGePi}, {2.0, 0.0}}, false, 1},
  };
  for (const Case& c : cases)
    for (const bool meshMode : {false, true}) {
      FaceLoops& loops = faceOn(cylinderAdaptor());
      addLoop(c.loop, true);
      prepareFaceLoops(loops, false);
      ASSERT_TRUE(split(meshMode, c.reversed)) << c.name;
      ASSERT_EQ(loops.loops.size(), c.loopCount) << c.name;
      for (const wrParamLoop& loop : loops.loops) {
        EXPECT_GE(loop.vertices.size(), 4u) << c.name;
        bool onSeam = false;
        for (const wrParamVertex* v : loop.vertices) {
          EXPECT_TRUE(inDomain(v->uv, 0.0, 2.0, -kGePi, kGePi)) << c.name << ": " << v->uv.x << ", " << v->uv.y;
          onSeam = onSeam || std::fabs(v->uv.y) == kGePi;
        }
        // Each piece ends on the seam; the pieces lie on opposite sides of it.
        EXPECT_TRUE(onSeam) << c.name;
      }
      if (c.loopCount == 2) {
        EXPECT_LT(loops.loops[0].vertices[0]->uv.y * loops.loops[1].vertices[0]->uv.y, 0.0) << c.name;
      }
    }
}

TEST_F(SeamSplitting, CurvedFacesOfPrimitiveBodiesSplitInsideTheirDomain)
{
  struct Case
  {
    const char* name;
    std::function<int(ACIS::File&)> make;
    // Loops on the body's closed faces after the split.
    std::size_t loopCount;
  };
  const Case cases[] = {
      // The side between the end circles.
      {"cylinder", [](ACIS::File& f) { return f.makeFrustum(5, 2, 2, 2); }, 1},
      // The side from the base circle over the apex.
      {"cone", [](ACIS::File& f) { return f.makeFrustum(15, 5, 5, 0); }, 1},
      // No edges: the whole domain.
      {"torus", [](ACIS::File& f) { return f.makeTorus(5, 1); }, 1},
      {"sphere", [](ACIS::File& f) { return f.makeSphere(3); }, 1},
  };
  const QvModelerTessellationParams params;
  for (const Case& c : cases)
    for (const bool meshMode : {false, true}) {
      auto model = std::make_shared<ACIS::File>();
      ASSERT_EQ(c.make(*model), 0) << c.name;
      const QvBrBrep brep = brepOf(model);
      wrFaceTable table;
      table.build(brep, &params);
      std::vector<QvGePoint3d> pool;
      wrBoundaryMesh mesh(pool);
      ASSERT_TRUE(mesh.build(brep, table, params)) << c.name;
      std::size_t loopCount = 0;
      for (const wrFaceEntry& entry : table.entries()) {
        wrSurface& surface = *entry.surface;
        const wrSurfaceDomain domain(surface);
        if (!domain.closedU && !domain.closedV)
          continue;
        // Each loop of these faces is one edge, its samples taken the loop's way; an edge
        // has a record from each face it bounds.
        face = std::make_unique<FaceLoops>(surface, points, nullptr, vertices);
        std::vector<QvBrEdge> seen;
        for (const wrEdgeSamples& record : mesh.edges())
          for (const wrEdgeFaceUse& use : record.faceUses)
            if (use.faceEntry == &entry &&
                std::none_of(seen.begin(), seen.end(), [&](const QvBrEdge& e) { return e.isEqualTo(record.edge); })) {
              seen.push_back(record.edge);
              Points uv = use.uvPoints;
              if (!use.coedge.getEdgeOrientToLoop())
                std::reverse(uv.begin(), uv.end());
              addLoop(uv);
            }
        const bool reversed = adaptorNormalsReversed(surface);
        prepareFaceLoops(*face, reversed);
        seams = std::make_unique<wrSeamSplitter>(surface, points, meshMode ? &edges : nullptr, vertices);
        seams->cutLoops(*face);
        if (reversed)
          seams->reverseSides();
        seams->normaliseSides();
        ASSERT_TRUE(seams->addCorners(*face)) << c.name;
        seams->normaliseSides();
        if (meshMode)
          addBoundaryEdges();
        ASSERT_TRUE(seams->rebuildLoops(*face, meshMode)) << c.name;
        for (const wrParamLoop& loop : face->loops) {
          EXPECT_GE(loop.vertices.size(), 4u) << c.name;
          EXPECT_EQ(loop.split, 0) << c.name;
          for (const wrParamVertex* v : loop.vertices)
            EXPECT_TRUE(inDomain(v->uv, domain.uLo, domain.uHi, domain.vLo, domain.vHi))
                << c.name << ": " << v->uv.x << ", " << v->uv.y;
        }
        loopCount += face->loops.size();
      }
      EXPECT_EQ(loopCount, c.loopCount) << c.name << " " << meshMode;
    }
}
