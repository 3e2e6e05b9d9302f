// The boundary of a body sampled once for its shaded mesh: shared edge samples in one
// vertex pool, and their parameter points on every face around each edge, kept on one
// side of a seam.
#include "RenderTestSupport.h"
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeCurve3d.h"
#include "geometry/QvGeSurface.h"
#include "solids/acis/AcisFile.h"
#include "solids/modeler/QvModelerGeometryImpl.h"
#include "solids/render/QvAcisBoundaryMesh.h"
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>

namespace {

using MakeModel = std::function<int(ACIS::File&)>;

struct Boundary
{
  std::vector<QvGePoint3d> pool;
  wrFaceTable faces;
  std::unique_ptr<wrBoundaryMesh> mesh;
  bool built = false;
};

std::unique_ptr<Boundary> boundaryOf(const std::shared_ptr<ACIS::File>& model,
                                     const QvModelerTessellationParams& params)
{
  auto boundary = std::make_unique<Boundary>();
  const QvBrBrep brep = brepOf(model);
  boundary->faces.build(brep, &params);
  boundary->mesh = std::make_unique<wrBoundaryMesh>(boundary->pool);
  boundary->built = boundary->mesh->build(brep, boundary->faces, params);
  return boundary;
}

std::shared_ptr<ACIS::File> made(const MakeModel& make)
{
  auto model = std::make_shared<ACIS::File>();
  EXPECT_EQ(make(*model), 0);
  return model;
}

// The distinct curve parameters of the record: its samples without seam copies.
std::size_t distinctParams(const wrEdgeSamples& record)
{
  return std::set<double>(record.params.begin(), record.params.end()).size();
}

// Every list of every record holds one element per sample; each parameter point lies on
// its face's surface at its sample's vertex, and a step between neighbours crosses a
// seam only between two copies of one point.
void expectConsistent(const Boundary& boundary, const std::string& name)
{
  for (const wrEdgeSamples& record : boundary.mesh->edges()) {
    ASSERT_EQ(record.vertexIndices.size(), record.params.size()) << name;
    for (const wrEdgeFaceUse& use : record.faceUses) {
      ASSERT_EQ(use.uvPoints.size(), record.params.size()) << name;
      wrSurface& adaptor = *use.faceEntry->surface;
      const QvGeSurface& surface = adaptor.geSurface();
      for (std::size_t i = 0; i < use.uvPoints.size(); ++i) {
        const QvGePoint2d& uv = use.uvPoints[i];
        ASSERT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y)) << name;
        const QvGePoint3d& vertex = boundary.pool.at(std::size_t(record.vertexIndices[i]));
        EXPECT_LT(surface.evaluate(uv).distance(vertex), 1e-6) << name << " sample " << i;
        // A step across the seam joins the two copies of one point on the seam.
        if (i > 0 && (std::fabs(uv.x - use.uvPoints[i - 1].x) > adaptor.uSeamJump() ||
                      std::fabs(uv.y - use.uvPoints[i - 1].y) > adaptor.vSeamJump()))
          EXPECT_TRUE(vertex.coincides(boundary.pool.at(std::size_t(record.vertexIndices[i - 1]))))
              << name << " sample " << i;
      }
    }
  }
}

QvModelerTessellationParams unbounded(std::int32_t pointsPerEdge)
{
  QvModelerTessellationParams params;
  params.normalTolerance = 0.0;
  params.maxFacetEdgeLength = 0.0;
  params.pointsPerEdge = pointsPerEdge;
  return params;
}

} // namespace

TEST(BoundaryMesh, BoxEdgesAreSampledOncePerLoopWithBothFacesPlaced)
{
  const QvModelerTessellationParams params;
  const std::unique_ptr<Boundary> box = boundaryOf(made([](ACIS::File& f) { return f.makeBox(2, 3, 4); }), params);
  ASSERT_TRUE(box->built);
  EXPECT_EQ(box->faces.entries().size(), 6u);
  // Each of the twelve edges is walked from both its faces.
  ASSERT_EQ(box->mesh->edges().size(), 24u);
  for (const wrEdgeSamples& record : box->mesh->edges()) {
    EXPECT_EQ(record.params.size(), 2u);
    EXPECT_EQ(record.faceUses.size(), 2u);
    EXPECT_EQ(record.period, 0.0);
  }
  EXPECT_TRUE(box->mesh->apexLoops().empty());
  expectConsistent(*box, "box");

  // The sample solid's planar faces with their holes: every edge between two faces.
  const std::unique_ptr<Boundary> sample = boundaryOf(sampleModel("3DSOLID"), params);
  ASSERT_TRUE(sample->built);
  ASSERT_FALSE(sample->mesh->edges().empty());
  for (const wrEdgeSamples& record : sample->mesh->edges())
    EXPECT_EQ(record.faceUses.size(), 2u);
  expectConsistent(*sample, "sample solid");
}

TEST(BoundaryMesh, CurvedBodiesPlaceTheirSamplesOnEachSideOfTheirSeams)
{
  struct Case
  {
    const char* name;
    MakeModel make;
  } cases[] = {
      {"cylinder", [](ACIS::File& f) { return f.makeFrustum(5, 2, 2, 2); }},
      {"cone", [](ACIS::File& f) { return f.makeFrustum(15, 5, 5, 0); }},
      {"frustum", [](ACIS::File& f) { return f.makeFrustum(4, 3, 3, 1); }},
      {"elliptical cylinder", [](ACIS::File& f) { return f.makeFrustum(4, 3, 2, 3); }},
      {"torus", [](ACIS::File& f) { return f.makeTorus(5, 1); }},
      {"sphere", [](ACIS::File& f) { return f.makeSphere(3); }},
  };
  for (const QvModelerTessellationParams& params : {QvModelerTessellationParams(), unbounded(0), unbounded(12)})
    for (const Case& c : cases) {
      const std::unique_ptr<Boundary> boundary = boundaryOf(made(c.make), params);
      ASSERT_TRUE(boundary->built) << c.name;
      expectConsistent(*boundary, c.name);
    }
}

// Neighbouring samples of a face without poles lie at most 0.9 of its grid step less
// 1e-9 apart in each direction, save across a seam.
TEST(BoundaryMesh, NeighboursStayWithinNineTenthsOfTheGridStep)
{
  const MakeModel cases[] = {
      [](ACIS::File& f) { return f.makeFrustum(5, 2, 2, 2); },
      [](ACIS::File& f) { return f.makeFrustum(4, 3, 2, 3); },
      [](ACIS::File& f) { return f.makeTorus(5, 1); },
  };
  // A grid step that the circles' halved steps fall just below.
  QvModelerTessellationParams coarse;
  coarse.normalTolerance = 20.0;
  int bounded = 0;
  for (const MakeModel& make : cases) {
    const std::unique_ptr<Boundary> boundary = boundaryOf(made(make), coarse);
    ASSERT_TRUE(boundary->built);
    for (const wrEdgeSamples& record : boundary->mesh->edges())
      for (const wrEdgeFaceUse& use : record.faceUses) {
        wrSurface& adaptor = *use.faceEntry->surface;
        const double limits[2] = {adaptor.maxStepU(true), adaptor.maxStepV(true)};
        const double seams[2] = {adaptor.uSeamJump(), adaptor.vSeamJump()};
        for (std::size_t i = 1; i < use.uvPoints.size(); ++i) {
          const QvGePoint2d& a = use.uvPoints[i - 1];
          const QvGePoint2d& b = use.uvPoints[i];
          const double steps[2] = {std::fabs(a.x - b.x), std::fabs(a.y - b.y)};
          if (steps[0] > seams[0] || steps[1] > seams[1])
            continue;
          for (int d = 0; d < 2; ++d)
            if (std::fabs(limits[d]) > 1e-10) {
              ++bounded;
              EXPECT_LE(steps[d], limits[d]) << "direction " << d << " sample " << i;
            }
        }
      }
  }
  EXPECT_GT(bounded, 0);
}

TEST(BoundaryMesh, SampleCountsFollowPointsPerEdgeUnlessAFaceBoundsTheStep)
{
  const auto cylinder = made([](ACIS::File& f) { return f.makeFrustum(5, 2, 2, 2); });
  // The sample counts of the circles: over no faces the edges are sampled and not
  // placed, so nothing is added at the seams.
  const auto circleSamples = [&](const QvModelerTessellationParams& params, bool placed) {
    std::vector<QvGePoint3d> pool;
    wrFaceTable faces;
    if (placed)
      faces.build(brepOf(cylinder), &params);
    wrBoundaryMesh mesh(pool);
    EXPECT_TRUE(mesh.build(brepOf(cylinder), faces, params));
    std::vector<std::size_t> counts;
    for (const wrEdgeSamples& record : mesh.edges())
      if (record.period != 0.0)
        counts.push_back(placed ? record.params.size() : distinctParams(record));
    EXPECT_FALSE(counts.empty());
    return counts;
  };

  std::size_t chordSamples = 0;
  {
    std::vector<QvGePoint3d> pool;
    wrFaceTable none;
    wrBoundaryMesh mesh(pool);
    ASSERT_TRUE(mesh.build(brepOf(cylinder), none, unbounded(10)));
    const wrEdgeSamples& circle = mesh.edges().front();
    const std::unique_ptr<QvGeCurve3d> curve(circle.edge.getCurve());
    ASSERT_TRUE(curve);
    QvGePoint3dArray points;
    curve->samplePointsBetween(circle.params.front(), circle.params.back(), 0.0, points, nullptr);
    chordSamples = points.length();
  }
  struct Case
  {
    std::int32_t pointsPerEdge;
    std::size_t samples;
  } cases[] = {
      {3, 6},
      {-4, 6},
      {10, 10},
      {0, chordSamples},
      {std::numeric_limits<std::int32_t>::max(), std::size_t(kMaxPointsPerEdge)},
  };
  for (const Case& c : cases)
    for (const std::size_t count : circleSamples(unbounded(c.pointsPerEdge), false))
      EXPECT_EQ(count, c.samples) << c.pointsPerEdge;

  // The cylinder bounds its grid step at the default tolerance: six samples before
  // placement whatever the points per edge.
  QvModelerTessellationParams bounded;
  bounded.pointsPerEdge = 10;
  const std::vector<std::size_t> withTen = circleSamples(bounded, true);
  bounded.pointsPerEdge = 40;
  EXPECT_EQ(circleSamples(bounded, true), withTen);
  EXPECT_NE(circleSamples(unbounded(80), true), withTen);
}

TEST(BoundaryMesh, HostileParametersStayBounded)
{
  for (const auto& model : {made([](ACIS::File& f) { return f.makeFrustum(5, 2, 2, 2); }),
                            made([](ACIS::File& f) { return f.makeFrustum(15, 5, 5, 0); })})
    for (const double value : {0.0, 1e-300, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
      QvModelerTessellationParams params;
      params.normalTolerance = value;
      params.maxFacetEdgeLength = value;
      const std::unique_ptr<Boundary> boundary = boundaryOf(model, params);
      EXPECT_FALSE(boundary->mesh->edges().empty()) << value;
      expectConsistent(*boundary, "hostile");
    }
}

TEST(BoundaryMesh, ConeApexLoopRepeatsOnePoolPointPerParameterPoint)
{
  const std::unique_ptr<Boundary> cone =
      boundaryOf(made([](ACIS::File& f) { return f.makeFrustum(15, 5, 5, 0); }), QvModelerTessellationParams());
  ASSERT_EQ(cone->mesh->apexLoops().size(), 1u);
  const wrApexLoop& apex = cone->mesh->apexLoops().front();
  ASSERT_EQ(apex.faceUses.size(), 1u);
  const std::vector<QvGePoint2d>& uv = apex.faceUses.front().uvPoints;
  ASSERT_FALSE(uv.empty());
  ASSERT_EQ(apex.vertexIndices.size(), uv.size());
  const QvGePoint3d& point = cone->pool.at(std::size_t(apex.vertexIndices.front()));
  for (std::size_t i = 0; i < uv.size(); ++i) {
    EXPECT_EQ(apex.vertexIndices[i], apex.vertexIndices.front());
    EXPECT_LT(apex.faceUses.front().faceEntry->surface->geSurface().evaluate(uv[i]).distance(point), 1e-9);
  }
  expectConsistent(*cone, "cone");

  const std::unique_ptr<Boundary> cylinder =
      boundaryOf(made([](ACIS::File& f) { return f.makeFrustum(5, 2, 2, 2); }), QvModelerTessellationParams());
  EXPECT_TRUE(cylinder->mesh->apexLoops().empty());
}

TEST(BoundaryMesh, EachCoedgeAndApexLoopFindsItsOwnFaceUse)
{
  const QvModelerTessellationParams params;
  for (const auto& [name, model] :
       {std::pair{"box", made([](ACIS::File& f) { return f.makeBox(2, 3, 4); })},
        std::pair{"cone", made([](ACIS::File& f) { return f.makeFrustum(15, 5, 5, 0); })},
        std::pair{"cylinder", made([](ACIS::File& f) { return f.makeFrustum(5, 2, 2, 2); })}}) {
    const std::unique_ptr<Boundary> boundary = boundaryOf(model, params);
    ASSERT_TRUE(boundary->built) << name;
    std::size_t coedgeCount = 0;
    std::size_t apexCount = 0;
    QvBrBrepFaceTraverser faces;
    ASSERT_EQ(faces.setBrep(brepOf(model)), kBrOk);
    for (; !faces.done(); faces.next()) {
      QvBrFaceLoopTraverser loops;
      ASSERT_EQ(loops.setFace(faces.getFace()), kBrOk);
      for (; !loops.done(); loops.next()) {
        const QvBrLoop loop = loops.getLoop();
        QvBrLoopEdgeTraverser coedges;
        if (coedges.setLoop(loop) == kBrEmptyContainer) {
          // The apex loop's use answers its own loop and no other.
          const wrApexFaceUse key = wrApexFaceUse::keyForLoop(loop);
          std::size_t found = 0;
          for (const wrApexLoop& apex : boundary->mesh->apexLoops())
            for (const wrApexFaceUse& use : apex.faceUses)
              found += use.sameLoop(key) ? 1 : 0;
          EXPECT_EQ(found, 1u) << name;
          ++apexCount;
          continue;
        }
        // Every record of the coedge's edge holds one use for this coedge, and the use
        // of the face on the other side does not answer it.
        for (; !coedges.done(); coedges.next()) {
          const wrEdgeFaceUse key = wrEdgeFaceUse::keyForCoedge(coedges);
          EXPECT_EQ(key.faceEntry, nullptr);
          EXPECT_TRUE(key.uvPoints.empty());
          for (const wrEdgeSamples& record : boundary->mesh->edges()) {
            if (!record.edge.isEqualTo(coedges.getEdge()))
              continue;
            std::size_t found = 0;
            for (const wrEdgeFaceUse& use : record.faceUses)
              if (use.sameCoedge(key)) {
                ++found;
                EXPECT_TRUE(use.faceEntry->face.isEqualTo(loop.getFace())) << name;
              }
            EXPECT_EQ(found, 1u) << name;
          }
          ++coedgeCount;
        }
      }
    }
    EXPECT_GT(coedgeCount, 0u) << name;
    EXPECT_EQ(apexCount, boundary->mesh->apexLoops().size()) << name;
  }
}
