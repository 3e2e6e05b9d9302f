// The shaded mesh of bodies: the sample cone and solid, the modeler's primitives and a
// NURBS face meshed closed, outward and on their surfaces; the cache reused, rebuilt
// and moved; faces that cannot be meshed left out; hostile parameters.
#include "EntityTestSupport.h"
#include "RenderTestSupport.h"

#include "geometry/QvGeLineSeg3d.h"
#include "solids/acis/AcisBSplines.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisSplSurfaces.h"
#include "solids/acis/AcisTopology.h"
#include "solids/entities/QvDb3dSolid.h"
#include "solids/modeler/QvModelerGeometryImpl.h"
#include "solids/render/QvAcisRenderer.h"
#include "solids/render/QvAcisShadedMesh.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numbers>

using namespace ACIS;

namespace {

constexpr double kPi = std::numbers::pi;

// The shells drawn, their vertices welded where they are the same point: faces share
// their boundary points, so a closed body gives a closed mesh.
struct Mesh
{
  std::vector<QvGePoint3d> points;
  // In the order drawn: the right-hand normal points out of the body.
  std::vector<std::array<int, 3>> triangles;
  std::size_t shells = 0;
};

Mesh meshOf(const RecordingGeometry& sink)
{
  Mesh mesh;
  std::map<std::array<double, 3>, int> welded;
  for (const RecordedPrimitive& shell : sink.primitives()) {
    if (shell.kind != RecordedPrimitive::Shell)
      continue;
    ++mesh.shells;
    std::vector<int> index;
    for (const QvGePoint3d& p : shell.points) {
      const auto [at, added] = welded.emplace(std::array<double, 3>{p.x, p.y, p.z}, int(mesh.points.size()));
      if (added)
        mesh.points.push_back(p);
      index.push_back(at->second);
    }
    for (std::size_t k = 0; k + 3 < shell.faceList.size(); k += 4) {
      EXPECT_EQ(shell.faceList[k], 3);
      mesh.triangles.push_back({index.at(std::size_t(shell.faceList[k + 1])),
                                index.at(std::size_t(shell.faceList[k + 2])),
                                index.at(std::size_t(shell.faceList[k + 3]))});
    }
  }
  return mesh;
}

// Edges not shared by exactly two triangles running through them in opposite directions.
std::size_t openEdges(const Mesh& mesh)
{
  std::map<std::pair<int, int>, int> directed;
  for (const auto& t : mesh.triangles)
    for (int k = 0; k < 3; ++k)
      ++directed[{t[std::size_t(k)], t[std::size_t((k + 1) % 3)]}];
  std::size_t open = 0;
  for (const auto& [edge, count] : directed) {
    const auto back = directed.find({edge.second, edge.first});
    open += count != 1 || back == directed.end() || back->second != 1;
  }
  return open;
}

double signedVolume(const Mesh& mesh)
{
  double volume = 0.0;
  for (const auto& t : mesh.triangles) {
    const QvGeVector3d a = mesh.points[std::size_t(t[0])] - QvGePoint3d();
    const QvGeVector3d b = mesh.points[std::size_t(t[1])] - QvGePoint3d();
    const QvGeVector3d c = mesh.points[std::size_t(t[2])] - QvGePoint3d();
    volume += a.dot(b.cross(c)) / 6.0;
  }
  return volume;
}

double triangleArea(const QvGePoint3d& a, const QvGePoint3d& b, const QvGePoint3d& c)
{
  return 0.5 * (b - a).cross(c - a).norm();
}

// Restores the modeler's tessellation parameters the test changes.
struct SavedTessellation
{
  SavedTessellation() { getModelerTessellationParams(&saved); }
  ~SavedTessellation() { setModelerTessellationParams(&saved); }
  QvModelerTessellationParams saved;
};

QvModelerTessellationParams tessellation(double normalTolerance, double edgeLength = 0.0)
{
  QvModelerTessellationParams params;
  params.normalTolerance = normalTolerance;
  params.maxFacetEdgeLength = edgeLength;
  return params;
}

std::shared_ptr<File> primitive(const std::function<int(File&)>& make)
{
  auto model = std::make_shared<File>();
  EXPECT_EQ(make(*model), 0);
  return model;
}

// A tube: the rectangle x 1..3, z 0..2 turned about z, a cylinder with a cylindrical
// hole.
std::shared_ptr<File> tube()
{
  auto model = std::make_shared<File>();
  const QvGePoint3d corners[4] = {{1, 0, 0}, {3, 0, 0}, {3, 0, 2}, {1, 0, 2}};
  std::vector<std::unique_ptr<QvGeCurve3d>> owned;
  std::vector<const QvGeCurve3d*> curves;
  for (int i = 0; i < 4; ++i) {
    owned.push_back(std::make_unique<QvGeLineSeg3d>(corners[i], corners[(i + 1) % 4]));
    curves.push_back(owned.back().get());
  }
  EXPECT_TRUE(model->makePlanarRegion(curves));
  EXPECT_TRUE(model->revolve({0, 0, 0}, {0, 0, 1}, 2 * kPi));
  return model;
}

// The bicubic patch over x, y in 0..3: its border rows lie evenly on the square's
// sides, so its boundary curves are the square's sides; the inner points rise.
QvGeNurbSurface bicubicPatch()
{
  QvGePoint3dArray points;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      points.append(QvGePoint3d(i, j, (i % 3 != 0 && j % 3 != 0) ? 1.5 : 0.0));
  QvGeDoubleArray knots;
  for (double knot : {0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0})
    knots.append(knot);
  QvGeNurbSurface surface;
  surface.set(3, 3, 0, 0, 4, 4, points, QvGeDoubleArray(), QvGeKnotSequence(knots), QvGeKnotSequence(knots));
  return surface;
}

// A sheet body of one face on the exact spline surface, bounded by the square.
std::shared_ptr<File> nurbsFace(const QvGeNurbSurface& patch, bool counterClockwise)
{
  auto model = std::make_shared<File>();
  std::vector<QvGePoint3d> corners = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}};
  if (!counterClockwise)
    std::reverse(corners.begin(), corners.end());
  std::vector<Vertex*> vertices;
  for (const QvGePoint3d& corner : corners)
    vertices.push_back(Vertex::make(*model, corner));
  std::vector<Coedge*> coedges;
  for (std::size_t i = 0; i < 4; ++i) {
    const QvGeLineSeg3d side(corners[i], corners[(i + 1) % 4]);
    Edge* edge = Edge::make(curveFromGeCurve(*model, side), vertices[i], vertices[(i + 1) % 4], false);
    coedges.push_back(Coedge::make(*edge, false));
  }
  auto bs3 = std::make_unique<BS3_Surface>();
  bs3->assignSurface(patch);
  auto* exact = new Exact_spl_sur(model.get());
  exact->setApproximation(std::move(bs3));
  auto* spline = new Spline(*model);
  spline->definition().setSubtype(exact);
  Face* face = Face::make(Loop::make(coedges), spline);
  (new Body(*model))->setFirstLump(Lump::make(*Shell::make(*face)));
  return model;
}

class ShadedMeshTest : public EntityDrawingTestOf<>
{
protected:
  void TearDown() override
  {
    m_drawing = nullptr;
    EntityDrawingTestOf::TearDown();
  }
  // The renderer's shaded draw of the model: what reached the sink, welded.
  Mesh shaded(const std::shared_ptr<File>& model, const QvModelerTessellationParams* params = nullptr)
  {
    const QvBrBrep brep = brepOf(model);
    renderer.setBrep(&brep);
    renderer.setTessellationParams(params);
    sink.clear();
    EXPECT_TRUE(renderer.draw(&vectorizer, kAcisDrawShaded));
    renderer.setBrep(nullptr);
    return meshOf(sink);
  }
  // The first 3D solid of the sample drawing, kept with its drawing.
  QvSmartPtr<QvModelerGeometry> sampleSolid(const char* name)
  {
    m_drawing = readSampleDrawing(name);
    EXPECT_TRUE(m_drawing) << name;
    if (!m_drawing)
      return nullptr;
    for (const QvDbObjectId& id : blockEntityIds(m_drawing.get()))
      if (const QvSmartPtr<QvDb3dSolid> solid = QvDb3dSolid::cast(id.openObjectOrThrow(kForRead).get()))
        return solid->modelerGeometry();
    ADD_FAILURE() << "no solid in " << name;
    return nullptr;
  }

  QvAcisRendererImpl renderer;
  QvSmartPtr<QvDbDatabase> m_drawing;
};

} // namespace

TEST_F(ShadedMeshTest, SampleConeIsClosedOutwardAndOnItsSurfaceAtBothEndsOfFacetRes)
{
  const QvSmartPtr<QvModelerGeometry> cone = sampleSolid("2000/Cone.dwg");
  ASSERT_TRUE(cone);
  QvBrBrep brep;
  ASSERT_TRUE(cone->getBrep(brep));
  // The cone from the model: the apex is the vertex off the base plane.
  const PlaneDef& base = allOf<Plane>(*brep.model()).front()->definition();
  QvGeMatrix4x4 placement;
  brep.getTransformation(placement);
  QvGePoint3d apex;
  QvGePoint3d rim;
  for (const Vertex* vertex : allOf<Vertex>(*brep.model()))
    (std::fabs((vertex->position() - base.root()).dot(base.normal())) > 1.0 ? apex : rim) = vertex->position();
  const QvGeVector3d axis = (apex - base.root()).dot(base.normal()) > 0 ? base.normal() : -base.normal();
  const QvGePoint3d centre = apex - axis * (apex - base.root()).dot(axis);
  ASSERT_NEAR(apex.distance(centre), 15.0, 1e-9);
  ASSERT_NEAR(rim.distance(centre), 5.0, 1e-9);
  // Distance of a point from the cone's lateral surface or base disk, whichever is nearer.
  const auto offSurface = [&](const QvGePoint3d& p) {
    const double h = (p - centre).dot(axis);
    const double rho = ((p - centre) - axis * h).norm();
    const double side = std::fabs(rho - 5.0 * (1.0 - h / 15.0)) * 15.0 / std::hypot(15.0, 5.0);
    return std::min(side, rho <= 5.0 + 1e-9 ? std::fabs(h) : side);
  };

  struct Case
  {
    double facetRes;
    double volumeTolerance;
  } cases[] = {{0.5, 0.01}, {10.0, 0.001}};
  const double exact = kPi * 25.0 * 15.0 / 3.0;
  SavedTessellation saved;
  QvModelerTessellationParams params = saved.saved;
  params.facetResEnabled = 1;
  setModelerTessellationParams(&params);
  std::size_t previousTriangles = 0;
  for (const Case& c : cases) {
    ASSERT_TRUE(cone->setFacetResolution(c.facetRes));
    sink.clear();
    cone->drawInWorld(&vectorizer, kModelerDrawShaded);
    Mesh mesh = meshOf(sink);
    ASSERT_EQ(mesh.shells, 2u) << c.facetRes;
    EXPECT_EQ(openEdges(mesh), 0u) << c.facetRes;
    // The drawn points are placed by the body's transformation: take them back.
    const QvGeMatrix4x4 back = placement.inverseCopy();
    for (QvGePoint3d& p : mesh.points)
      p.applyMatrix(back);
    EXPECT_NEAR(signedVolume(mesh), exact, exact * c.volumeTolerance) << c.facetRes;
    double farthest = 0.0;
    for (const QvGePoint3d& p : mesh.points)
      farthest = std::max(farthest, offSurface(p));
    EXPECT_LT(farthest, 1e-9) << c.facetRes;
    EXPECT_GT(mesh.triangles.size(), previousTriangles) << c.facetRes;
    previousTriangles = mesh.triangles.size();
  }
}
