#include "solids/render/QvAcisSurfaceAdaptor.h"
#include "ParamGraphSupport.h"

#include "solids/modeler/QvModelerGeometryImpl.h"
#include "solids/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kHuge = std::numeric_limits<double>::infinity();

std::unique_ptr<QvGeSphere> sphere(double radius, double uStart = -kGePi / 2, double uEnd = kGePi / 2)
{
  return std::make_unique<QvGeSphere>(radius, QvGePoint3d(1, 2, 3), kZ, kX, uStart, uEnd, -kGePi, kGePi);
}

std::unique_ptr<QvGeCylinder> cylinder(double radius = 2.0, double from = -kGePi, double to = kGePi)
{
  return std::make_unique<QvGeCylinder>(radius, QvGePoint3d(0, 0, 0), kZ, kX, QvGeParamRange(0.0, 4.0), from, to);
}

// A cone of base radius 5 at the origin narrowing to its apex 15 up the axis.
std::unique_ptr<QvGeCone> cone()
{
  const double slant = std::hypot(5.0, 15.0);
  return std::make_unique<QvGeCone>(15.0 / slant, -5.0 / slant, QvGePoint3d(0, 0, 0), 5.0, kZ, kX,
                                    QvGeParamRange(0.0, 15.0), -kGePi, kGePi);
}

// Elliptical kinds with major radius 2 (or 6) along x and minor radius 1 (or 3).
std::unique_ptr<QvGeEllipCylinder> ellipCylinder()
{
  return std::make_unique<QvGeEllipCylinder>(1.0, 2.0, QvGePoint3d(0, 0, 0), kZ, kX, QvGeParamRange(0.0, 4.0), -kGePi,
                                             kGePi);
}

// Narrowing from its base ellipse at the origin to its apex 15 up the axis.
std::unique_ptr<QvGeEllipCone> ellipCone()
{
  const double slant = std::hypot(6.0, 15.0);
  return std::make_unique<QvGeEllipCone>(15.0 / slant, -6.0 / slant, QvGePoint3d(0, 0, 0), 3.0, 6.0, kZ, kX,
                                         QvGeParamRange(0.0, 15.0), -kGePi, kGePi);
}

// A NURBS surface over the knots, its control point (i, j) given by point.
std::unique_ptr<QvGeNurbSurface> nurbs(int degree, const std::vector<double>& uKnots, const std::vector<double>& vKnots,
                                       const std::function<QvGePoint3d(int, int)>& point)
{
  const int countU = int(uKnots.size()) - degree - 1;
  const int countV = int(vKnots.size()) - degree - 1;
  QvGePoint3dArray points;
  for (int i = 0; i < countU; ++i)
    for (int j = 0; j < countV; ++j)
      points.append(point(i, j));
  QvGeDoubleArray u, v;
  for (double knot : uKnots)
    u.append(knot);
  for (double knot : vKnots)
    v.append(knot);
  auto surface = std::make_unique<QvGeNurbSurface>();
  surface->set(degree, degree, 0, 0, countU, countV, points, QvGeDoubleArray(), QvGeKnotSequence(u),
               QvGeKnotSequence(v));
  return surface;
}

QvGePoint3d grid(int i, int j)
{
  return QvGePoint3d(j, i, 0.1 * i * j);
}

std::unique_ptr<QvGeTorus> torus()
{
  return std::make_unique<QvGeTorus>(QvGePoint3d(0, 0, 0), kZ, kX, 10.0, 2.0);
}

std::unique_ptr<QvGePlane> plane()
{
  return std::make_unique<QvGePlane>(QvGePoint3d(0, 0, 0), kX, QvGeVector3d(0, 1, 0));
}

QvModelerTessellationParams params(double edgeLength, double normalTolerance)
{
  QvModelerTessellationParams p;
  p.maxFacetEdgeLength = edgeLength;
  p.normalTolerance = normalTolerance;
  return p;
}

void expectGrid(const wrParamGrid& grid, double originU, double originV, double stepU, double stepV)
{
  EXPECT_NEAR(grid.originU, originU, 1e-12);
  EXPECT_NEAR(grid.originV, originV, 1e-12);
  EXPECT_NEAR(grid.stepU, stepU, 1e-12);
  EXPECT_NEAR(grid.stepV, stepV, 1e-12);
}

} // namespace

TEST(SurfaceAdaptor, SphereIsolineCountsFollowTheLineCount)
{
  struct Case
  {
    std::int32_t n;
    std::int32_t countU;
    std::int32_t countV;
  };
  // Negative and huge counts are held to 0 and the per-direction cap.
  const Case cases[] = {{0, 1, 0}, {4, 3, 4}, {10, 5, 10}, {20, 9, 20}, {-7, 1, 0}, {1000000000, 4001, 10000}};
  wrSphere adaptor(sphere(10.0));
  for (const Case& c : cases) {
    adaptor.setIsolineCount(c.n);
    EXPECT_EQ(adaptor.isolineCountU(), c.countU) << c.n;
    EXPECT_EQ(adaptor.isolineCountV(), c.countV) << c.n;
    EXPECT_EQ(adaptor.noIsolinesV(), c.countV == 0) << c.n;
  }
}

TEST(SurfaceAdaptor, IsolineGridsOfEachKindNeedNoFaceBox)
{
  wrSphere sphereAdaptor(sphere(10.0));
  wrCylinder cylinderAdaptor(cylinder());
  wrCone coneAdaptor(cone());
  wrTorus torusAdaptor(torus());
  wrPlane planeAdaptor(plane());
  wrEllipCylinder ellipCylinderAdaptor(ellipCylinder());
  wrEllipCone ellipConeAdaptor(ellipCone());
  struct Case
  {
    wrSurface* adaptor;
    double originU, originV, stepU, stepV;
  };
  const Case cases[] = {
      {&sphereAdaptor, -kGePi / 2, -kGePi, kGePi / 4, kGePi / 2}, // parallels at -pi/4, 0, pi/4
      {&cylinderAdaptor, 0, 0, 0, kGePi / 2},
      {&coneAdaptor, 0, 0, 0, kGePi / 2},
      {&torusAdaptor, 0, 0, kGePi / 2, kGePi / 2},
      {&planeAdaptor, 0, 0, 0, 0},
      {&ellipCylinderAdaptor, 0, 0, 0, kGePi / 2},
      {&ellipConeAdaptor, 0, 0, 0, kGePi / 2},
  };
  for (const Case& c : cases) {
    c.adaptor->setIsolineCount(4);
    wrParamGrid grid{9, 9, 9, 9};
    EXPECT_FALSE(c.adaptor->isolineGrid(nullptr, grid));
    expectGrid(grid, c.originU, c.originV, c.stepU, c.stepV);
  }
}

TEST(SurfaceAdaptor, StepBoundsComeFromEdgeLengthAndNormalTolerance)
{
  struct Case
  {
    const char* name;
    double edgeLength;
    double normalTolerance;
    double stepU;
    double stepV;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case sphereCases[] = {
      {"both", 1.0, 15.0, 0.0707402, 0.0707402},
      {"angle only", 0.0, 15.0, 0.2617994, 0.2617994},
      {"none", 0.0, 0.0, 0.0, 0.0},
      {"edge longer than the diameter", 30.0, 15.0, 0.2617994, 0.2617994},
      {"angle above a turn", 0.0, 1e300, 2 * kGePi, 2 * kGePi},
      {"not finite", nan, nan, 0.0, 0.0},
      {"negative angle", 0.0, -10.0, 0.0, 0.0},
  };
  for (const Case& c : sphereCases) {
    const QvModelerTessellationParams p = params(c.edgeLength, c.normalTolerance);
    // A reversed sphere reports a negative radius; its bounds are the same.
    for (double radius : {10.0, -10.0}) {
      wrSphere adaptor(sphere(radius));
      adaptor.tessellation = &p;
      EXPECT_NEAR(adaptor.maxStepU(false), c.stepU, 1e-7) << c.name << " " << radius;
      EXPECT_NEAR(adaptor.maxStepV(false), c.stepV, 1e-7) << c.name << " " << radius;
    }
  }

  const QvModelerTessellationParams p = params(1.0, 0.0);
  wrCylinder cylinderAdaptor(cylinder(2.0));
  wrTorus torusAdaptor(torus());
  wrPlane planeAdaptor(plane());
  // The elliptical kinds take the ratio of their radii, 0.5, for the radius.
  wrEllipCylinder ellipCylinderAdaptor(ellipCylinder());
  wrEllipCone ellipConeAdaptor(ellipCone());
  const double coneCosine = 15.0 / std::hypot(6.0, 15.0);
  struct KindCase
  {
    wrSurface* adaptor;
    double stepU;
    double stepV;
  };
  const KindCase kinds[] = {
      {&ellipCylinderAdaptor, 2.0 / std::numbers::sqrt2, kGePi / std::numbers::sqrt2},
      {&ellipConeAdaptor, 2.0 / coneCosine / std::numbers::sqrt2, kGePi / std::numbers::sqrt2},
      {&cylinderAdaptor, 0.5 / std::numbers::sqrt2, 2 * std::asin(0.25) / std::numbers::sqrt2},
      {&torusAdaptor, 2 * std::asin(0.25) / std::numbers::sqrt2, 2 * std::asin(1.0 / 24) / std::numbers::sqrt2},
      {&planeAdaptor, 1.0 / std::numbers::sqrt2, 1.0 / std::numbers::sqrt2},
  };
  for (const KindCase& c : kinds) {
    c.adaptor->tessellation = &p;
    EXPECT_NEAR(c.adaptor->maxStepU(false), c.stepU, 1e-12);
    EXPECT_NEAR(c.adaptor->maxStepV(false), c.stepV, 1e-12);
    EXPECT_NEAR(c.adaptor->maxStepU(true), 0.9 * c.stepU - 1e-9, 1e-12);
  }

  const QvModelerTessellationParams none = params(0.0, 0.0);
  wrPlane unbounded(plane());
  unbounded.tessellation = &none;
  EXPECT_EQ(unbounded.maxStepU(false), 0.0);
  EXPECT_EQ(unbounded.maxStepU(true), 0.0);
  EXPECT_EQ(unbounded.stepTolerance(), -kHuge);
}

TEST(SurfaceAdaptor, IsolineStepsFollowTheClosedDirections)
{
  wrSphere full(sphere(10.0));
  full.isolineMode = true;
  EXPECT_EQ(full.maxStepU(false), kHuge);
  EXPECT_EQ(full.maxStepU(true), kHuge);
  EXPECT_NEAR(full.maxStepV(false), 0.45 * kGePi, 1e-12);
  EXPECT_NEAR(full.stepTolerance(), 0.00045 * kGePi, 1e-15);

  wrCylinder half(cylinder(2.0, 0.0, kGePi));
  half.isolineMode = true;
  EXPECT_EQ(half.maxStepV(false), kHuge);
  EXPECT_EQ(half.vSeamJump(), kHuge);
}

TEST(SurfaceAdaptor, MeshGridDividesTheFaceBoxIntoWholeCells)
{
  struct Case
  {
    const char* name;
    double bound;
    double width;
    double stepU;
  };
  const Case cases[] = {
      {"bound exceeded by the widening", 0.3, 1.0, 0.2500000005},
      {"no bound: one cell", 0.0, 1.0, 1.0 + 2e-9},
      {"box narrower than the bound", 0.3, 0.2, 0.3},
      {"exact division", 0.25, 1.0, (1.0 + 2e-9) / 4},
      // A bound far below the box width stops at the cell cap.
      {"tiny bound", 1.5e-10, 1.0, (1.0 + 2e-9) / kMaxIsolinesPerDirection},
  };
  for (const Case& c : cases) {
    // A plane's bound is L / sqrt 2.
    const QvModelerTessellationParams p = params(c.bound * std::numbers::sqrt2, 0.0);
    wrPlane adaptor(plane());
    adaptor.tessellation = &p;
    wrParamGrid grid;
    EXPECT_TRUE(adaptor.meshGrid(nullptr, grid)) << c.name;
    const QvGePoint2d box[2] = {QvGePoint2d(2.0, -1.0), QvGePoint2d(2.0 + c.width, -1.0 + c.width)};
    EXPECT_FALSE(adaptor.meshGrid(box, grid)) << c.name;
    EXPECT_NEAR(grid.originU, 2.0 - 1e-9, 1e-15) << c.name;
    EXPECT_NEAR(grid.originV, -1.0 - 1e-9, 1e-15) << c.name;
    EXPECT_NEAR(grid.stepU, c.stepU, 1e-12) << c.name;
    EXPECT_NEAR(grid.stepV, c.stepU, 1e-12) << c.name;
  }
}

TEST(SurfaceAdaptor, SingularSidesAndDomainSummary)
{
  wrSphere full(sphere(10.0));
  wrSphere north(sphere(10.0, 0.0, kGePi / 2));
  wrCone apexed(cone());
  wrCylinder plain(cylinder());
  wrTorus ring(torus());
  wrEllipCone ellipApexed(ellipCone());
  wrEllipCylinder ellipPlain(ellipCylinder());
  // An outer spindle torus whose tube angles end where the tube meets the axis.
  wrTorus spindle(std::make_unique<QvGeTorus>(QvGePoint3d(0, 0, 0), kZ, kX, 1.0, 2.0, -kGePi / 3, kGePi / 3));
  struct Case
  {
    const char* name;
    wrSurface* adaptor;
    bool uLo, uHi;
    double uSeamJump, vSeamJump;
  };
  const Case cases[] = {
      {"full sphere", &full, true, true, kHuge, 1.5 * kGePi},
      {"north pole only", &north, false, true, kHuge, 1.5 * kGePi},
      {"cone to its apex", &apexed, false, true, kHuge, 1.5 * kGePi},
      {"cylinder", &plain, false, false, kHuge, 1.5 * kGePi},
      {"ring torus", &ring, false, false, 1.5 * kGePi, 1.5 * kGePi},
      {"spindle torus", &spindle, true, true, kHuge, 1.5 * kGePi},
      {"elliptical cone to its apex", &ellipApexed, false, true, kHuge, 1.5 * kGePi},
      {"elliptical cylinder", &ellipPlain, false, false, kHuge, 1.5 * kGePi},
  };
  for (const Case& c : cases) {
    const wrSurfaceDomain domain(*c.adaptor);
    EXPECT_EQ(domain.singularULo, c.uLo) << c.name;
    EXPECT_EQ(domain.singularUHi, c.uHi) << c.name;
    EXPECT_FALSE(domain.singularVLo || domain.singularVHi) << c.name;
    EXPECT_EQ(domain.anySingular, c.uLo || c.uHi) << c.name;
    EXPECT_EQ(domain.uSeamJump, c.uSeamJump) << c.name;
    EXPECT_EQ(domain.vSeamJump, c.vSeamJump) << c.name;
    EXPECT_TRUE(domain.closedV) << c.name;
    EXPECT_NEAR(domain.vPeriod, 2 * kGePi, 1e-12) << c.name;
    EXPECT_FALSE(domain.planeOrNurbs) << c.name;
  }
  wrPlane flat(plane());
  const wrSurfaceDomain domain(flat);
  EXPECT_TRUE(domain.planeOrNurbs);
  EXPECT_EQ(domain.uPeriod, -1.0);
  EXPECT_FALSE(domain.anySingular);
}

TEST(SurfaceAdaptor, ApexRowRunsOverTheWholeTurn)
{
  const QvGePoint3d apex(0, 0, 15);
  const auto rowOf = [&](wrSurface& adaptor) {
    QvGePoint2dArray row;
    adaptor.poleParamPoints(apex, &row);
    std::vector<double> v;
    for (const QvGePoint2d& p : row) {
      EXPECT_NEAR(p.x, row[0].x, 1e-12);
      v.push_back(p.y / kGePi);
    }
    return v;
  };
  // Iso-line path over a full turn: t = 0.45 pi.
  wrCone stepped(cone());
  stepped.isolineMode = true;
  // The cone narrows (negative sine) on a face that agrees with it: descending.
  stepped.faceForward = true;
  const std::vector<double> expected = {1, 0.955, 0.55, 0.1, -0.35, -0.8, -0.955, -1, 1};
  const std::vector<double> row = rowOf(stepped);
  ASSERT_EQ(row.size(), expected.size());
  for (std::size_t i = 0; i < row.size(); ++i)
    EXPECT_NEAR(row[i], expected[i], 1e-12) << i;
  // The elliptical cone's apex has the same row.
  wrEllipCone ellipStepped(ellipCone());
  ellipStepped.isolineMode = true;
  ellipStepped.faceForward = true;
  const std::vector<double> ellipRow = rowOf(ellipStepped);
  ASSERT_EQ(ellipRow.size(), expected.size());
  for (std::size_t i = 0; i < ellipRow.size(); ++i)
    EXPECT_NEAR(ellipRow[i], expected[i], 1e-12) << i;

  // A torus row descends on the upper half of the tube and ascends on the lower.
  for (double u : {0.5, -0.5}) {
    wrTorus tube(torus());
    tube.isolineMode = true;
    QvGePoint2dArray torusRow;
    tube.poleParamPoints(tube.geSurface().evaluate(QvGePoint2d(u, 1.0)), &torusRow);
    ASSERT_EQ(torusRow.length(), expected.size());
    for (std::uint32_t i = 0; i < torusRow.length(); ++i) {
      EXPECT_NEAR(torusRow[i].x, u, 1e-9);
      EXPECT_NEAR(torusRow[i].y / kGePi, u > 0 ? expected[i] : -expected[i], 1e-12) << i;
    }
  }

  // Without a usable step (no bound, or none read from a hostile file), or with one that
  // gives more points than a face's grid holds crossings, only the ends.
  for (double length : {0.0, std::numeric_limits<double>::quiet_NaN(), 1e300, 1e-9}) {
    const QvModelerTessellationParams p = params(length, 0.0);
    wrCone unbounded(cone());
    unbounded.tessellation = &p;
    EXPECT_EQ(rowOf(unbounded), (std::vector<double>{-1, 1, -1})) << length;
  }
}

class SurfaceAdaptorDrawing : public RenderTest
{
};

TEST_F(SurfaceAdaptorDrawing, IsolineSpansAreCirclesArcsAndLines)
{
  wrCylinder cyl(cylinder(2.0));
  wrCone con(cone());
  wrSphere sph(sphere(10.0));
  wrTorus tor(torus());
  wrPlane pla(plane());
  wrEllipCylinder ecy(ellipCylinder());
  wrEllipCone eco(ellipCone());
  struct Case
  {
    const char* name;
    std::function<void(QvGiWorldDraw&)> draw;
    const char* kinds;
  };
  const Case cases[] = {
      {"cylinder full turn", [&](QvGiWorldDraw& w) { cyl.drawIsolineAtU(0.5, -kGePi, kGePi, w); }, "circle"},
      {"cylinder half turn", [&](QvGiWorldDraw& w) { cyl.drawIsolineAtU(0.5, 0.0, kGePi, w); }, "arc"},
      {"cylinder generator", [&](QvGiWorldDraw& w) { cyl.drawIsolineAtV(kGePi / 2, 0.0, 2.0, w); }, "polyline"},
      {"cone base circle", [&](QvGiWorldDraw& w) { con.drawIsolineAtU(0.0, -kGePi, kGePi, w); }, "circle"},
      {"cone generator", [&](QvGiWorldDraw& w) { con.drawIsolineAtV(0.0, 0.0, 1.0, w); }, "polyline"},
      {"sphere parallel", [&](QvGiWorldDraw& w) { sph.drawIsolineAtU(kGePi / 4, -kGePi, kGePi, w); }, "circle3"},
      {"sphere pole", [&](QvGiWorldDraw& w) { sph.drawIsolineAtU(kGePi / 2, -kGePi, kGePi, w); }, ""},
      {"sphere meridian", [&](QvGiWorldDraw& w) { sph.drawIsolineAtV(0.0, -kGePi / 2, kGePi / 2, w); }, "arc"},
      {"torus tube circle", [&](QvGiWorldDraw& w) { tor.drawIsolineAtV(1.0, -kGePi, kGePi, w); }, "circle3"},
      {"torus parallel", [&](QvGiWorldDraw& w) { tor.drawIsolineAtU(0.0, -kGePi, kGePi, w); }, "circle3"},
      {"torus empty span", [&](QvGiWorldDraw& w) { tor.drawIsolineAtU(0.3, 1.0, 1.0 + 1e-7, w); }, ""},
      {"plane line", [&](QvGiWorldDraw& w) { pla.drawIsolineAtU(1.0, 0.0, 3.0, w); }, "polyline"},
      {"elliptical cylinder ring", [&](QvGiWorldDraw& w) { ecy.drawIsolineAtU(1.0, -kGePi, kGePi, w); }, "polyline"},
      {"elliptical cone generator", [&](QvGiWorldDraw& w) { eco.drawIsolineAtV(0.0, 0.0, 15.0, w); }, "polyline"},
  };
  for (const Case& c : cases) {
    record([&](QvGiWorldDraw& w) {
      c.draw(w);
      return true;
    });
    EXPECT_EQ(sink.kinds(), c.kinds) << c.name;
  }
}

TEST_F(SurfaceAdaptorDrawing, IsolineSpansLieOnTheSurface)
{
  wrCylinder cyl(cylinder(2.0));
  wrCone con(cone());
  record([&](QvGiWorldDraw& w) {
    cyl.drawIsolineAtU(0.5, -kGePi, kGePi, w);
    cyl.drawIsolineAtU(0.5, 0.0, kGePi, w);
    con.drawIsolineAtV(kGePi / 2, 0.0, std::hypot(5.0, 15.0) / 5.0, w);
    return true;
  });
  ASSERT_EQ(sink.size(), 3u);
  // The full circle of constant u: radius 2 about the axis at height u * radius.
  EXPECT_TRUE(sink[0].points[0].coincides(QvGePoint3d(0, 0, 1)));
  EXPECT_DOUBLE_EQ(sink[0].radius, 2.0);
  EXPECT_TRUE(sink[0].normal->isEqualWithin(kZ));
  // The half circle from v = 0 to pi.
  EXPECT_TRUE(sink[1].points[0].coincides(QvGePoint3d(0, 0, 1)));
  EXPECT_NEAR(sink[1].radius, 2.0, 1e-12);
  EXPECT_NEAR(std::fabs(sink[1].sweep), kGePi, 1e-12);
  EXPECT_TRUE((sink[1].points[0] + sink[1].startVector).coincides(QvGePoint3d(2, 0, 1)));
  // The cone's generator at v = pi/2 runs from its base circle to its apex.
  ASSERT_EQ(sink[2].points.size(), 2u);
  EXPECT_TRUE(sink[2].points[0].coincides(QvGePoint3d(0, 5, 0)));
  EXPECT_TRUE(sink[2].points[1].coincides(QvGePoint3d(0, 0, 15)));
}

// The elliptical kinds draw a ring of constant u as 16 points at equal angle steps on
// the ellipse, and a generator as its two ends.
TEST_F(SurfaceAdaptorDrawing, EllipticalIsolinesLieOnTheirSurfaces)
{
  wrEllipCylinder ecy(ellipCylinder());
  wrEllipCone eco(ellipCone());
  record([&](QvGiWorldDraw& w) {
    ecy.drawIsolineAtU(1.0, -kGePi, kGePi, w);
    eco.drawIsolineAtU(5.0, 0.0, kGePi, w);
    eco.drawIsolineAtV(kGePi / 2, 0.0, 15.0, w);
    return true;
  });
  ASSERT_EQ(sink.size(), 3u);
  ASSERT_EQ(sink[0].points.size(), 16u);
  for (std::size_t k = 0; k < 16; ++k) {
    const double angle = -kGePi + k * 2 * kGePi / 15;
    EXPECT_TRUE(sink[0].points[k].coincides(QvGePoint3d(2 * std::cos(angle), std::sin(angle), 1.0))) << k;
  }
  // A third of the way up the cone the ellipse has two thirds of its radii.
  ASSERT_EQ(sink[1].points.size(), 16u);
  EXPECT_TRUE(sink[1].points.front().coincides(QvGePoint3d(4, 0, 5)));
  EXPECT_TRUE(sink[1].points.back().coincides(QvGePoint3d(-4, 0, 5)));
  ASSERT_EQ(sink[2].points.size(), 2u);
  EXPECT_TRUE(sink[2].points[0].coincides(QvGePoint3d(0, 3, 0)));
  EXPECT_TRUE(sink[2].points[1].coincides(QvGePoint3d(0, 0, 15)));
}

TEST(NurbsSurfaceAdaptor, KnotStepsAndMergedSpans)
{
  // Distinct knots 0, 0.5, 1: a step of 0.3 over three knots.
  wrNurbSurface three(nurbs(1, {0, 0, 0.5, 1, 1}, {0, 0, 0.5, 1, 1}, grid));
  EXPECT_NEAR(three.knotStep(true), 0.1, 1e-12);
  EXPECT_NEAR(three.knotStep(false), 0.1, 1e-12);

  struct Case
  {
    std::vector<double> knots;
    double threshold;
    std::vector<double> merged;
    double result;
  } cases[] = {
      {{0, 0.05, 0.5, 1}, 0.1, {0, 0.5, 1}, 0.5},
      {{0, 0.5, 0.97, 1}, 0.1, {0, 0.5, 1}, 0.47},
      {{0, 0.25, 0.5, 0.75, 1}, 0.1, {0, 0.25, 0.5, 0.75, 1}, 0.25},
      // Every span short: one knot left, the result the last span measured at the start.
      {{0, 0.01, 0.02}, 0.1, {0}, 0.02},
      {{3, 3}, 0.1, {3}, kHuge},
  };
  for (const Case& c : cases) {
    QvGeDoubleArray knots;
    for (double k : c.knots)
      knots.append(k);
    QvGeDoubleArray merged;
    const double result = wrNurbSurface::mergedKnots(QvGeKnotSequence(knots), merged, c.threshold);
    EXPECT_TRUE(result == c.result || std::fabs(result - c.result) < 1e-12) << result;
    ASSERT_EQ(merged.length(), c.merged.size());
    for (std::uint32_t i = 0; i < merged.length(); ++i)
      EXPECT_NEAR(merged[i], c.merged[i], 1e-12);
  }

  // With the NURBS parameter 2 a merged span is cut in three.
  wrNurbSurface shortSpan(nurbs(1, {0, 0, 0.05, 0.5, 1, 1}, {0, 0, 1, 1}, grid));
  const QvModelerTessellationParams p;
  shortSpan.tessellation = &p;
  EXPECT_NEAR(shortSpan.maxStepU(false), 0.5 / 3, 1e-12);
  EXPECT_NEAR(shortSpan.maxStepV(false), 1.0 / 3, 1e-12);
  const QvGeDoubleArray positions = three.gridPositions(true, 0.0, 1.0);
  const std::vector<double> expected = {1.0 / 6, 1.0 / 3, 0.5, 2.0 / 3, 5.0 / 6};
  ASSERT_EQ(positions.length(), expected.size());
  for (std::uint32_t i = 0; i < positions.length(); ++i)
    EXPECT_NEAR(positions[i], expected[i], 1e-12);
}

// Seams from the period of a closed direction, no limit for an open one; the iso-line
// path steps a closed direction by 0.225 of its period; poles from the collapse flags.
TEST(NurbsSurfaceAdaptor, SeamsStepsAndPoles)
{
  // Closed in u: its first and last control rows coincide.
  wrNurbSurface closed(nurbs(1, {0, 0, kGePi, 2 * kGePi, 2 * kGePi}, {0, 0, 1, 1}, [](int i, int j) {
    const double angle = i * kGePi;
    return QvGePoint3d(std::cos(angle) * (1 + j), std::sin(angle) * (1 + j) + 0.5 * (i == 1), j);
  }));
  ASSERT_TRUE(closed.geSurface().wrapsAlongU());
  EXPECT_NEAR(closed.uSeamJump(), 1.5 * kGePi, 1e-12);
  EXPECT_EQ(closed.vSeamJump(), kHuge);
  closed.isolineMode = true;
  EXPECT_NEAR(closed.maxStepU(false), 0.225 * 2 * kGePi, 1e-12);
  EXPECT_EQ(closed.maxStepV(false), kHuge);

  // Both u ends collapse to points, v has no degenerate side: mask 5.
  wrNurbSurface poles(nurbs(1, {0, 0, 0.5, 1, 1}, {0, 0, 0.5, 1, 1}, [](int i, int j) {
    return i == 1 ? QvGePoint3d(j, 1, 0) : QvGePoint3d(1, 2 * (i / 2), 0);
  }));
  EXPECT_TRUE(poles.isSingularSide(kSideULow));
  EXPECT_TRUE(poles.isSingularSide(kSideUHigh));
  EXPECT_FALSE(poles.isSingularSide(kSideVLow | kSideVHigh));
  const wrSurfaceDomain domain(poles);
  EXPECT_TRUE(domain.planeOrNurbs);
  EXPECT_TRUE(domain.singularULo && domain.singularUHi);
  // A pole's row runs along its side, not closed.
  QvGePoint2dArray row;
  poles.poleParamPoints(QvGePoint3d(1, 0, 0), &row);
  ASSERT_GE(row.length(), 2u);
  for (const QvGePoint2d& point : row)
    EXPECT_NEAR(point.x, 0.0, 1e-12);
  EXPECT_NEAR(row[0].y, 0.0, 1e-12);
  EXPECT_NEAR(row[row.length() - 1].y, 1.0, 1e-12);

  // A direction of two control points draws no lines.
  wrNurbSurface twoByThree(nurbs(1, {0, 0, 1, 1}, {0, 0, 0.5, 1, 1}, grid));
  EXPECT_TRUE(twoByThree.noIsolinesU());
  EXPECT_FALSE(twoByThree.noIsolinesV());
}

TEST_F(SurfaceAdaptorDrawing, NurbsIsolinesStopAtTheKnotRange)
{
  wrNurbSurface patch(nurbs(1, {0, 0, 0.5, 1, 1}, {0, 0, 0.5, 1, 1}, grid));
  struct Case
  {
    double v;
    bool drawn;
  } cases[] = {{0.5, true}, {1 + 5e-11, true}, {1 + 1e-9, false}, {-5e-11, true}, {-1e-9, false}};
  for (const Case& c : cases) {
    record([&](QvGiWorldDraw& w) {
      patch.drawIsolineAtV(c.v, 0.0, 1.0, w);
      return true;
    });
    ASSERT_EQ(sink.size(), c.drawn ? 1u : 0u) << c.v;
    if (!c.drawn)
      continue;
    // The line runs across the patch at the clamped v, on the surface.
    const double v = std::clamp(c.v, 0.0, 1.0);
    for (const QvGePoint3d& point : sink[0].points) {
      const QvGePoint2d uv = patch.geSurface().paramAtPoint(point);
      EXPECT_NEAR(uv.y, v, 1e-9) << c.v;
      EXPECT_TRUE(patch.geSurface().evaluate(uv).coincides(point, QvGeTolerance(1e-9, 1e-9))) << c.v;
    }
    const QvGeTolerance close(1e-8, 1e-8);
    EXPECT_TRUE(sink[0].points.front().coincides(patch.geSurface().evaluate(QvGePoint2d(0, v)), close)) << c.v;
    EXPECT_TRUE(sink[0].points.back().coincides(patch.geSurface().evaluate(QvGePoint2d(1, v)), close)) << c.v;
  }
}
