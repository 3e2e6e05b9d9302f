#include "solids/render/QvAcisFaceLoops.h"
#include "ParamGraphSupport.h"
#include "solids/render/QvAcisLoopConditioning.h"
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include "runtime/QvError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// u along the axis in radii from 0 to 2, v the angle over -pi..pi.
std::unique_ptr<QvGeCylinder> cylinder()
{
  return std::make_unique<QvGeCylinder>(2.0, QvGePoint3d(0, 0, 0), kZ, kX, QvGeParamRange(0.0, 4.0), -kGePi, kGePi);
}

// u the latitude with poles at -pi/2 and pi/2, v the longitude over -pi..pi.
std::unique_ptr<QvGeSphere> sphere()
{
  return std::make_unique<QvGeSphere>(3.0, QvGePoint3d(0, 0, 0), kZ, kX, -kGePi / 2, kGePi / 2, -kGePi, kGePi);
}

// Closed in u over -pi..pi and in v over 0..2 pi.
std::unique_ptr<QvGeTorus> torus()
{
  return std::make_unique<QvGeTorus>(QvGePoint3d(0, 0, 0), kZ, kX, 10.0, 2.0);
}

std::unique_ptr<QvGePlane> plane()
{
  return std::make_unique<QvGePlane>(QvGePoint3d(0, 0, 0), kX, kY);
}

// A cone of base radius 5 narrowing to its apex 15 up the axis.
std::unique_ptr<QvGeCone> cone()
{
  const double slant = std::hypot(5.0, 15.0);
  return std::make_unique<QvGeCone>(15.0 / slant, -5.0 / slant, QvGePoint3d(0, 0, 0), 5.0, kZ, kX,
                                    QvGeParamRange(0.0, 15.0), -kGePi, kGePi);
}


class LoopConditioning : public ::testing::Test
{
protected:
  wrParamLoop loopOf(const Points& points)
  {
    wrParamLoop loop;
    for (const QvGePoint2d& p : points) {
      wrParamVertex* vertex = pool.allocate();
      vertex->uv = p;
      vertex->index = std::int32_t(loop.vertices.size());
      loop.vertices.push_back(vertex);
    }
    return loop;
  }
  static Points pointsOf(const wrParamLoop& loop)
  {
    Points points;
    for (const wrParamVertex* vertex : loop.vertices)
      points.push_back(vertex->uv);
    return points;
  }
  static void expectPoints(const wrParamLoop& loop, const Points& expected, const char* name = "")
  {
    const Points points = pointsOf(loop);
    ASSERT_EQ(points.size(), expected.size()) << name;
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(points[i].x, expected[i].x, 1e-12) << name << " vertex " << i;
      EXPECT_NEAR(points[i].y, expected[i].y, 1e-12) << name << " vertex " << i;
    }
  }

  RecordPool<wrParamVertex> pool{0, 64};
  wrCylinder cylinderAdaptor{cylinder()};
  wrSphere sphereAdaptor{sphere()};
  wrTorus torusAdaptor{torus()};
  wrPlane planeAdaptor{plane()};
  wrCone coneAdaptor{cone()};
};

} // namespace

TEST_F(LoopConditioning, DomainClassifiesSeamsAndPoles)
{
  const wrSurfaceDomain torusDomain(torusAdaptor);
  const wrSurfaceDomain sphereDomain(sphereAdaptor);
  struct Case
  {
    const char* name;
    const wrSurfaceDomain& domain;
    QvGePoint2d uv;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"torus on its u seam", torusDomain, {-kGePi + 1e-7, 1.0}, 1},  {"torus inside", torusDomain, {0.5, 1.0}, 4},
      {"sphere pole on the seam", sphereDomain, {kGePi / 2, kGePi}, 3}, {"sphere pole", sphereDomain, {-kGePi / 2, 0.3}, 2},
      {"sphere seam", sphereDomain, {0.2, -kGePi + 1e-7}, 1},         {"sphere inside", sphereDomain, {0.2, 0.3}, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.domain.classify(c.uv, 1e-6), c.expected) << c.name;
  EXPECT_TRUE(sphereDomain.onVSeam({0.0, kGePi}, 1e-6));
  EXPECT_FALSE(sphereDomain.onUSeam({kGePi / 2, 0.0}, 1e-6));
}

TEST_F(LoopConditioning, SnapsIntoTheDomainWithinBoundedWork)
{
  struct Case
  {
    const char* name;
    wrSurface& adaptor;
    QvGePoint2d in;
    QvGePoint2d out;
  };
  const Case cases[] = {
      // Not closed in u: clamped to the side.
      {"below an open side", cylinderAdaptor, {-1e-7, 1.0}, {0.0, 1.0}},
      {"far above an open side", cylinderAdaptor, {9.0, 1.0}, {2.0, 1.0}},
      // Closed in v: moved up one period, then within 1e-6 of the upper side.
      {"below a closed side", cylinderAdaptor, {1.0, -kGePi - 1e-7}, {1.0, kGePi}},
      {"three turns up", cylinderAdaptor, {1.0, 0.5 + 6 * kGePi}, {1.0, 0.5}},
      {"on a pole", sphereAdaptor, {kGePi / 2 - 5e-7, 0.3}, {kGePi / 2, 0.3}},
      // A plane's sides are unbounded: nothing is clamped.
      {"plane", planeAdaptor, {-5.0, 123.0}, {-5.0, 123.0}},
  };
  for (const Case& c : cases) {
    wrParamLoop loop = loopOf({c.in});
    loop.snapToDomain(wrSurfaceDomain(c.adaptor), 1e-6);
    expectPoints(loop, {c.out}, c.name);
  }
  // Far and hostile values end at once: 1e300 lands in the domain, NaN stays as it is.
  wrParamLoop hostile = loopOf({{1.0, 1e300}, {1.0, -1e300}, {1.0, std::nan("")}});
  hostile.snapToDomain(wrSurfaceDomain(cylinderAdaptor), 1e-6);
  for (int i = 0; i < 2; ++i) {
    EXPECT_GE(hostile.vertices[i]->uv.y, -kGePi);
    EXPECT_LE(hostile.vertices[i]->uv.y, kGePi);
  }
  EXPECT_TRUE(std::isnan(hostile.vertices[2]->uv.y));
}

TEST_F(LoopConditioning, PoleRunsKeepTwoVerticesAboveTheirNeighbours)
{
  const double pole = kGePi / 2;
  struct Case
  {
    const char* name;
    Points in;
    Points out;
  };
  const Case cases[] = {
      {"three on the pole",
       {{0.1, -1.0}, {pole, -0.5}, {pole, 0.0}, {pole, 0.7}, {0.1, 1.0}, {-0.5, 0.0}},
       {{0.1, -1.0}, {pole, -1.0}, {pole, 1.0}, {0.1, 1.0}, {-0.5, 0.0}}},
      {"one on the pole is doubled",
       {{0.1, -1.0}, {pole, 0.0}, {0.1, 1.0}},
       {{0.1, -1.0}, {pole, -1.0}, {pole, 1.0}, {0.1, 1.0}}},
      {"a run past the end of the array",
       {{pole, 0.3}, {0.0, 1.0}, {0.0, -1.0}, {pole, -0.3}, {pole, 0.0}},
       {{pole, 1.0}, {0.0, 1.0}, {0.0, -1.0}, {pole, -1.0}}},
      {"every vertex on the pole", {{pole, 0.0}, {pole, 1.0}, {pole, 2.0}}, {{pole, 0.0}, {pole, 1.0}, {pole, 2.0}}},
  };
  for (const Case& c : cases) {
    wrParamLoop loop = loopOf(c.in);
    loop.collapsePoleRun(pole, 0, 1, pool);
    expectPoints(loop, c.out, c.name);
  }
  // The doubled vertex is a new record with the same mesh index.
  wrParamLoop single = loopOf({{0.1, -1.0}, {pole, 0.0}, {0.1, 1.0}});
  single.collapsePoleRun(pole, 0, 1, pool);
  EXPECT_NE(single.vertices[1], single.vertices[2]);
  EXPECT_EQ(single.vertices[2]->index, single.vertices[1]->index);
}

TEST_F(LoopConditioning, PoleCornersMoveByTheFaceOrientation)
{
  const wrSurfaceDomain domain(sphereAdaptor);
  const double pole = -kGePi / 2;
  // The corner (uLo, vHi) follows its next vertex along the pole line to vLo.
  for (bool reversed : {false, true}) {
    wrParamLoop loop = loopOf({{0.0, kGePi}, {pole, kGePi}, {pole, 0.0}, {0.0, 0.0}});
    loop.fixPoleCorners(domain, reversed, 1e-6);
    EXPECT_EQ(loop.vertices[1]->uv.y, reversed ? kGePi : -kGePi) << reversed;
  }
  // On a torus each corner vertex goes to the corner nearest the vertex before it.
  wrParamLoop corners = loopOf({{3.0, 6.0}, {-kGePi, 0.0}, {1.0, 1.0}, {kGePi, 2 * kGePi}});
  corners.fixPoleCorners(wrSurfaceDomain(torusAdaptor), false, 1e-6);
  expectPoints(corners, {{3.0, 6.0}, {kGePi, 2 * kGePi}, {1.0, 1.0}, {kGePi, 0.0}});
}

TEST_F(LoopConditioning, ClassifyUnwrapsSeamCrossingsAndTellsWrappingLoops)
{
  const wrSurfaceDomain domain(cylinderAdaptor);
  // A square across the seam at v = pi is unwrapped below -pi and runs clockwise.
  wrParamLoop across = loopOf({{1.0, 3.0}, {1.0, -3.0}, {2.0, -3.0}, {2.0, 3.0}});
  across.classify(domain, 1e-6);
  EXPECT_EQ(across.kind, wrParamLoop::kClockwise);
  expectPoints(across, {{1.0, 3.0 - 2 * kGePi}, {1.0, -3.0}, {2.0, -3.0}, {2.0, 3.0 - 2 * kGePi}});

  struct Case
  {
    const char* name;
    Points points;
    std::int32_t kind;
  };
  Points bottom;
  Points top;
  for (int k = 0; k < 8; ++k) {
    bottom.emplace_back(0.0, -kGePi + k * kGePi / 4);
    top.emplace_back(2.0, kGePi - k * kGePi / 4);
  }
  const Case cases[] = {
      {"end circle", bottom, wrParamLoop::kAroundSeam},
      {"the other end circle, the other way", top, wrParamLoop::kAroundSeamReversed},
      {"small counter-clockwise", {{1.0, 0.0}, {2.0, 0.0}, {2.0, 1.0}}, wrParamLoop::kCounterClockwise},
      {"small clockwise", {{1.0, 0.0}, {2.0, 1.0}, {2.0, 0.0}}, wrParamLoop::kClockwise},
      {"no area", {{1.0, 0.0}, {2.0, 0.0}, {3.0, 0.0}}, wrParamLoop::kNoArea},
  };
  for (const Case& c : cases) {
    wrParamLoop loop = loopOf(c.points);
    loop.split = 1;
    loop.classify(domain, 1e-6);
    EXPECT_EQ(loop.kind, c.kind) << c.name;
    EXPECT_EQ(loop.split, 0) << c.name;
  }
  // A plane never wraps: its kind comes from the area.
  wrParamLoop flat = loopOf({{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}});
  flat.classify(wrSurfaceDomain(planeAdaptor), 1e-6);
  EXPECT_EQ(flat.kind, wrParamLoop::kCounterClockwise);
}

TEST_F(LoopConditioning, SeamStepsLandOnTheSideThatKeepsTheLoopWhole)
{
  const wrSurfaceDomain domain(cylinderAdaptor);
  // A step from inside to the far side of the seam takes the near side.
  wrParamLoop loop = loopOf({{1.0, 3.0}, {2.0, -kGePi}, {2.0, 2.5}});
  loop.kind = wrParamLoop::kCounterClockwise;
  loop.resolveSeamSteps(domain, 1e-4);
  expectPoints(loop, {{1.0, 3.0}, {2.0, kGePi}, {2.0, 2.5}});
  // A wrapping loop's seam vertex flips until the step is no jump.
  wrParamLoop wrapping = loopOf({{0.0, 2.5}, {0.0, -kGePi}, {0.0, -2.5}});
  wrapping.kind = wrParamLoop::kAroundSeam;
  wrapping.resolveSeamSteps(domain, 1e-4);
  EXPECT_EQ(wrapping.vertices[1]->uv.y, -kGePi);
}

TEST_F(LoopConditioning, DuplicatesGoAndHandOverTheirLinks)
{
  wrParamLoop loop = loopOf({{0.0, 0.0}, {1.0, 0.0}, {1.0 + 1e-4, 0.0}, {1.0, 1.0}, {1e-5, 0.0}});
  wrParamVertex* kept = loop.vertices[1];
  wrParamVertex* gone = loop.vertices[2];
  wrParamVertex other;
  wrParamEdge link;
  link.from = gone;
  link.to = &other;
  gone->links.push_back(&link);
  loop.removeDuplicates(1e-3, pool);
  expectPoints(loop, {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}});
  EXPECT_TRUE(link.hasEnd(kept) && link.hasEnd(&other));
  ASSERT_EQ(kept->links.size(), 1u);
  EXPECT_EQ(kept->links[0], &link);
  EXPECT_TRUE(gone->links.empty());
  EXPECT_EQ(gone->flagB, 1);

  wrParamLoop collapsed = loopOf({{0.0, 0.0}, {1e-4, 0.0}, {0.0, 1e-4}});
  collapsed.removeDuplicates(1e-3, pool);
  EXPECT_TRUE(collapsed.vertices.empty());
}

TEST_F(LoopConditioning, DiagonalSeamJumpsGetTheCornersBetween)
{
  const wrSurfaceDomain domain(torusAdaptor);
  const double vHi = 2 * kGePi;
  // From a corner to the opposite corner: two vertices at the corner between.
  wrParamLoop corners = loopOf({{-kGePi, 0.0}, {kGePi, vHi}, {0.0, 3.0}});
  corners.bridgeDiagonalJumps(domain, pool);
  expectPoints(corners, {{-kGePi, 0.0}, {kGePi, 0.0}, {kGePi, 0.0}, {kGePi, vHi}, {0.0, 3.0}});
  // From a corner to a vertex near the opposite one: the corner is added too.
  wrParamLoop near = loopOf({{-kGePi, 0.0}, {3.0, 6.0}, {0.0, 3.0}});
  near.bridgeDiagonalJumps(domain, pool);
  expectPoints(near, {{-kGePi, 0.0}, {kGePi, 0.0}, {kGePi, 0.0}, {kGePi, vHi}, {3.0, 6.0}, {0.0, 3.0}});
  // Landing on a corner from near the opposite one: the first corner and the one
  // between come first.
  wrParamLoop landing = loopOf({{-3.0, 0.2}, {kGePi, vHi}, {0.0, 3.0}});
  landing.bridgeDiagonalJumps(domain, pool);
  expectPoints(landing, {{-3.0, 0.2}, {-kGePi, 0.0}, {kGePi, 0.0}, {kGePi, 0.0}, {kGePi, vHi}, {0.0, 3.0}});
  // A cylinder does not close in both directions: nothing changes.
  wrParamLoop open = loopOf({{0.0, -3.0}, {2.0, 3.0}, {1.0, 0.0}});
  open.bridgeDiagonalJumps(wrSurfaceDomain(cylinderAdaptor), pool);
  EXPECT_EQ(open.vertices.size(), 3u);
}

TEST_F(LoopConditioning, AppendCopiesAndBoxes)
{
  QvGePoint2dArray points;
  for (const QvGePoint2d& p : Points{{5.0, 5.0}, {1.0, 2.0}, {3.0, -1.0}})
    points.append(p);
  wrParamLoop loop;
  loop.appendCopies(1, points, pool);
  expectPoints(loop, {{1.0, 2.0}, {3.0, -1.0}});
  EXPECT_EQ(loop.vertices[0]->index, -1);
  const wrParamBox box = wrParamBox::fromLoop(loop);
  EXPECT_EQ(box.uMin, 1.0);
  EXPECT_EQ(box.vMin, -1.0);
  EXPECT_EQ(box.uMax, 3.0);
  EXPECT_EQ(box.vMax, 2.0);
  EXPECT_THROW(wrParamBox::fromLoop(wrParamLoop()), QvError);
}

TEST_F(LoopConditioning, FaceOrientationAgainstTheSurfaceNormal)
{
  auto flippedSphere = sphere();
  flippedSphere->flipNormal();
  wrSphere inward(std::move(flippedSphere));
  // A bilinear patch over the unit square.
  QvGePoint3dArray points;
  for (const QvGePoint3d& p : {QvGePoint3d(0, 0, 0), QvGePoint3d(0, 1, 0), QvGePoint3d(1, 0, 0), QvGePoint3d(1, 1, 1)})
    points.append(p);
  QvGeDoubleArray knots;
  for (double knot : {0.0, 0.0, 1.0, 1.0})
    knots.append(knot);
  auto nurbs = std::make_unique<QvGeNurbSurface>();
  nurbs->set(1, 1, 0, 0, 2, 2, points, QvGeDoubleArray(), QvGeKnotSequence(knots), QvGeKnotSequence(knots));
  wrNurbSurface nurbsAdaptor(std::move(nurbs));
  struct Case
  {
    const char* name;
    wrSurface& adaptor;
    bool forward;
    bool reversed;
  };
  const Case cases[] = {
      {"sphere, face along the normal", sphereAdaptor, true, false},
      {"sphere, face reversed", sphereAdaptor, false, true},
      {"inward sphere, face reversed", inward, false, false},
      {"cylinder", cylinderAdaptor, true, false},
      {"torus, face reversed", torusAdaptor, false, true},
      {"cone", coneAdaptor, true, false},
      {"cone, face reversed", coneAdaptor, false, true},
      {"NURBS", nurbsAdaptor, true, true},
      {"plane", planeAdaptor, false, false},
  };
  for (const Case& c : cases) {
    c.adaptor.faceForward = c.forward;
    EXPECT_EQ(adaptorNormalsReversed(c.adaptor), c.reversed) << c.name;
  }
}

TEST_F(LoopConditioning, DegenerateDomainsEndEveryWalk)
{
  // Seam jumps far below half a period, and periods of 0 or not finite: no step count
  // or flip settles, and every operation still ends.
  const Points points = {{-3.0, 0.1}, {3.0, 6.0}, {0.0, 3.0}, {-kGePi, 0.0}, {kGePi, 2 * kGePi}, {1e300, -1e300}};
  struct Case
  {
    const char* name;
    double jump;
    double period;
  };
  const Case cases[] = {
      {"small jumps", 0.1, 2 * kGePi},
      {"no period", 0.1, 0.0},
      {"infinite period", 0.1, HUGE_VAL},
      {"period not a number", 0.1, std::nan("")},
  };
  for (const Case& c : cases) {
    wrSurfaceDomain domain(torusAdaptor);
    domain.uSeamJump = domain.vSeamJump = c.jump;
    domain.uPeriod = domain.vPeriod = c.period;
    wrParamLoop loop = loopOf(points);
    loop.snapToDomain(domain, 1e-6);
    loop.fixPoleCorners(domain, false, 1e-6);
    loop.classify(domain, 1e-6);
    loop.resolveSeamSteps(domain, 1e-4);
    loop.kind = wrParamLoop::kCounterClockwise;
    loop.resolveSeamSteps(domain, 1e-4);
    loop.bridgeDiagonalJumps(domain, pool);
    EXPECT_LE(loop.vertices.size(), 4 * points.size()) << c.name;
  }
}
