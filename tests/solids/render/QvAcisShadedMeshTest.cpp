// The shaded mesh of bodies: the sample cone and solid, the modeler's primitives and a
// NURBS face meshed closed, outward and on their surfaces; the cache reused, rebuilt
// and moved; faces that cannot be meshed left out; hostile parameters.
#include "EntityTestSupport.h"
#include "RenderTestSupport.h"
#include "solids/AcisRegions.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeLineSeg3d.h"
#include "runtime/QvMemoryStream.h"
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

using namespace ACIS;

namespace {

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
  EXPECT_TRUE(model->revolve({0, 0, 0}, {0, 0, 1}, 2 * kGePi));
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
  const double exact = kGePi * 25.0 * 15.0 / 3.0;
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

TEST_F(ShadedMeshTest, SampleSolidsPlanarFacesCoverTheirAreasHolesLeftOut)
{
  const QvSmartPtr<QvModelerGeometry> solid = sampleSolid("example_2000.dwg");
  ASSERT_TRUE(solid);
  QvBrBrep brep;
  ASSERT_TRUE(solid->getBrep(brep));
  QvGeMatrix4x4 placement;
  brep.getTransformation(placement);
  // Each face's area from its loops' corners: the outer loop less its holes, whose
  // corners run the other way about the face's normal.
  struct FaceArea
  {
    QvGeVector3d normal;
    QvGePoint3d corner;
    double area;
  };
  std::vector<FaceArea> faces;
  for (const Face* face : allOf<Face>(*brep.model())) {
    QvGeVector3d twice;
    QvGePoint3d corner;
    bool anchored = false;
    for (const Loop* loop = face->firstLoop(); loop; loop = loop->next()) {
      const Coedge* coedge = loop->firstCoedge();
      do {
        const bool reversed = !coedge->isForward();
        QvGePoint3d a = (reversed ? coedge->edge()->end() : coedge->edge()->start())->position();
        QvGePoint3d b = (reversed ? coedge->edge()->start() : coedge->edge()->end())->position();
        a.applyMatrix(placement);
        b.applyMatrix(placement);
        if (!anchored)
          corner = a;
        anchored = true;
        twice += (a - corner).cross(b - corner);
        coedge = coedge->next();
      } while (coedge != loop->firstCoedge());
    }
    faces.push_back({twice.unitCopy(), corner, twice.norm() / 2});
  }
  ASSERT_EQ(faces.size(), 8u);

  // With no bound, and with edge lengths shorter than the faces, which mesh them
  // through the grid.
  const QvModelerTessellationParams bounded[] = {tessellation(0.0, 100.0), tessellation(0.0, 150.0),
                                                 tessellation(0.0, 30.0), tessellation(15.0, 60.0)};
  const QvModelerTessellationParams* cases[] = {nullptr, &bounded[0], &bounded[1], &bounded[2], &bounded[3]};
  const QvBrBrep drawn = brepOf(std::shared_ptr<File>(brep.model(), [](File*) {}));
  for (const QvModelerTessellationParams* params : cases) {
    const double edgeLength = params ? params->maxFacetEdgeLength : 0.0;
    renderer.setBrep(&drawn);
    renderer.setTessellationParams(params);
    sink.clear();
    ASSERT_TRUE(renderer.draw(&vectorizer, kAcisDrawShaded));
    ASSERT_EQ(sink.count(RecordedPrimitive::Shell), 8u) << edgeLength;
    std::size_t matched = 0;
    for (const RecordedPrimitive& shell : sink.primitives()) {
      double area = 0.0;
      QvGeVector3d normal;
      for (std::size_t k = 0; k + 3 < shell.faceList.size(); k += 4) {
        const QvGePoint3d& a = shell.points.at(std::size_t(shell.faceList[k + 1]));
        const QvGePoint3d& b = shell.points.at(std::size_t(shell.faceList[k + 2]));
        const QvGePoint3d& c = shell.points.at(std::size_t(shell.faceList[k + 3]));
        area += triangleArea(a, b, c);
        normal += (b - a).cross(c - a);
      }
      // The face on the shell's plane, facing the same way: the mesh is outward.
      for (const FaceArea& face : faces)
        if (normal.unitCopy().dot(face.normal) > 1 - 1e-9 &&
            std::fabs((shell.points[0] - face.corner).dot(face.normal)) < 1e-9) {
          ++matched;
          EXPECT_NEAR(area, face.area, 1e-9 * face.area) << edgeLength;
          ASSERT_TRUE(shell.hasFaces);
          for (const QvGeVector3d& drawnNormal : shell.faceNormals)
            EXPECT_TRUE(drawnNormal.isEqualWithin(face.normal, QvGeTolerance(1e-9, 1e-9)));
        }
    }
    EXPECT_EQ(matched, 8u) << edgeLength;
    EXPECT_EQ(openEdges(meshOf(sink)), 0u) << edgeLength;
  }
}

TEST_F(ShadedMeshTest, PrimitiveBodiesMeshClosedOutwardWithOutwardVertexNormals)
{
  // The densities each body meshes at, with how near its volume must come.
  struct Density
  {
    const char* name;
    QvModelerTessellationParams params;
    double volumeTolerance;
  };
  // FACETRES as a modeler geometry turns it into the normal tolerance.
  SavedTessellation saved;
  const QvSmartPtr<QvModelerGeometryCreator> modeler = makeModelerCreator();
  ASSERT_TRUE(modeler);
  const auto atFacetRes = [](double resolution) {
    QvModelerTessellationParams params;
    params.facetResEnabled = 1;
    setModelerTessellationParams(&params);
    EXPECT_TRUE(QvModelerGeometryImpl::makeThroughClass()->setFacetResolution(resolution)) << resolution;
    return modelerTessellationParams();
  };
  const std::vector<Density> fine = {{"normal tolerance 5", tessellation(5.0), 0.01}};
  const std::vector<Density> facetRes = {{"FACETRES 0.5", atFacetRes(0.5), 0.01},
                                         {"FACETRES 10", atFacetRes(10.0), 0.001}};
  struct Case
  {
    const char* name;
    std::function<std::shared_ptr<File>()> make;
    double volume;
    const std::vector<Density>& densities;
  } cases[] = {
      {"sphere", [] { return primitive([](File& f) { return f.makeSphere(3); }); }, 4.0 / 3.0 * kGePi * 27.0, fine},
      {"torus", [] { return primitive([](File& f) { return f.makeTorus(5, 1); }); }, 2 * kGePi * kGePi * 5.0, fine},
      {"cylinder with a cylindrical hole", tube, kGePi * (9.0 - 1.0) * 2.0, fine},
      {"box", [] { return primitive([](File& f) { return f.makeBox(2, 3, 4); }); }, 24.0, fine},
      {"box with a cylindrical hole", [] { return boxWithHole(3); }, 3 * (16 - kGePi), facetRes},
  };
  for (const Case& c : cases)
    for (const Density& density : c.densities) {
      SCOPED_TRACE(density.name);
      const Mesh mesh = shaded(c.make(), &density.params);
      ASSERT_GT(mesh.triangles.size(), 0u) << c.name;
      EXPECT_EQ(openEdges(mesh), 0u) << c.name;
      EXPECT_NEAR(signedVolume(mesh), c.volume, c.volume * density.volumeTolerance) << c.name;
      // Curved faces shade with vertex normals on the side their triangles face.
      std::size_t against = 0;
      for (const RecordedPrimitive& shell : sink.primitives())
        for (std::size_t k = 0; k + 3 < shell.faceList.size() && !shell.vertexNormals.empty(); k += 4) {
          const QvGePoint3d& a = shell.points.at(std::size_t(shell.faceList[k + 1]));
          const QvGeVector3d facing = (shell.points.at(std::size_t(shell.faceList[k + 2])) - a)
                                          .cross(shell.points.at(std::size_t(shell.faceList[k + 3])) - a);
          for (int corner = 1; corner <= 3; ++corner)
            against += facing.unitCopy().dot(
                           shell.vertexNormals.at(std::size_t(shell.faceList[k + std::size_t(corner)]))) < 0.5;
        }
      EXPECT_EQ(against, 0u) << c.name;
    }
}

TEST_F(ShadedMeshTest, TriangleCountFallsAsTheNormalToleranceRises)
{
  const std::shared_ptr<File> sphere = primitive([](File& f) { return f.makeSphere(3); });
  std::size_t previous = std::numeric_limits<std::size_t>::max();
  for (const double degrees : {3.0, 7.5, 15.0, 30.0}) {
    const QvModelerTessellationParams params = tessellation(degrees);
    const std::size_t count = shaded(sphere, &params).triangles.size();
    EXPECT_LT(count, previous) << degrees;
    previous = count;
  }
}

TEST_F(ShadedMeshTest, TheCacheIsDrawnAgainUntilACompareFieldChanges)
{
  const std::shared_ptr<File> cone = primitive([](File& f) { return f.makeFrustum(15, 5, 5, 0); });
  renderer.enableCache();
  QvModelerTessellationParams params;
  const Mesh first = shaded(cone, &params);
  ASSERT_NE(renderer.cache(), nullptr);
  const MeshCache* built = renderer.cache();
  ASSERT_EQ(built->parts.size(), first.shells);
  const QvGePoint3d* vertices = built->parts[0].vertices.data();
  EXPECT_TRUE(sameTessellation(built->params, params));

  // Drawn again from the cache: the same shells, no new mesh.
  const Mesh again = shaded(cone, &params);
  EXPECT_EQ(renderer.cache(), built);
  EXPECT_EQ(renderer.cache()->parts[0].vertices.data(), vertices);
  EXPECT_EQ(again.points.size(), first.points.size());
  EXPECT_EQ(again.triangles, first.triangles);

  // Whether FACETRES is used is not compared.
  params.facetResEnabled = 1;
  shaded(cone, &params);
  EXPECT_EQ(renderer.cache(), built);

  // A compared field rebuilds, and the cache keeps the parameters it was built with.
  params.normalTolerance = 5.0;
  const Mesh finer = shaded(cone, &params);
  ASSERT_NE(renderer.cache(), nullptr);
  EXPECT_EQ(renderer.cache()->params.normalTolerance, 5.0);
  EXPECT_GT(finer.triangles.size(), first.triangles.size());
  EXPECT_EQ(openEdges(finer), 0u);

  // A cache of the same parameters that holds no part stands for a body that did not
  // mesh: it is drawn as it is, not built again.
  std::unique_ptr<MeshCache> emptySlot = std::make_unique<MeshCache>();
  emptySlot->params = params;
  wrRenderBrep builder(params, &emptySlot);
  EXPECT_TRUE(builder.reuseCache(nullptr));
  builder.meshBody(brepOf(cone), nullptr);
  ASSERT_NE(emptySlot, nullptr);
  EXPECT_TRUE(emptySlot->parts.empty());

  // Without caching the mesh is drawn and no cache is made.
  QvAcisRendererImpl uncached;
  const QvBrBrep brep = brepOf(cone);
  uncached.setBrep(&brep);
  sink.clear();
  EXPECT_TRUE(uncached.draw(&vectorizer, kAcisDrawShaded));
  EXPECT_EQ(sink.count(RecordedPrimitive::Shell), first.shells);
  EXPECT_EQ(uncached.cache(), nullptr);
}

TEST_F(ShadedMeshTest, AMoveChangesOnlyTheCacheTransform)
{
  const std::shared_ptr<File> box = primitive([](File& f) { return f.makeBox(2, 3, 4); });
  renderer.enableCache();
  const Mesh before = shaded(box);
  const MeshCache* built = renderer.cache();
  ASSERT_NE(built, nullptr);
  const QvGePoint3d* vertices = built->parts[0].vertices.data();
  const QvGeMatrix4x4 a = QvGeMatrix4x4::rotationOf(0.7, QvGeVector3d(1, 2, 3).unitCopy(), QvGePoint3d(1, 0, 0));
  const QvGeMatrix4x4 b = QvGeMatrix4x4::translationOf(QvGeVector3d(10, -4, 2));
  // As the modeler moves a body: the model, then the cache.
  for (const QvGeMatrix4x4* move : {&a, &b}) {
    box->firstBody()->applyTransform(*move);
    renderer.transformCache(*move);
  }
  const Mesh after = shaded(box);
  EXPECT_EQ(renderer.cache(), built);
  EXPECT_EQ(renderer.cache()->parts[0].vertices.data(), vertices);
  ASSERT_EQ(after.points.size(), before.points.size());
  for (std::size_t i = 0; i < before.points.size(); ++i) {
    QvGePoint3d moved = before.points[i];
    moved.applyMatrix(a).applyMatrix(b);
    EXPECT_LT(after.points[i].distance(moved), 1e-12) << i;
  }
  // A mesh built anew for the moved body lands on the same points.
  QvAcisRendererImpl fresh;
  const QvBrBrep brep = brepOf(box);
  fresh.setBrep(&brep);
  sink.clear();
  fresh.draw(&vectorizer, kAcisDrawShaded);
  const Mesh rebuilt = meshOf(sink);
  ASSERT_EQ(rebuilt.points.size(), after.points.size());
  for (std::size_t i = 0; i < after.points.size(); ++i)
    EXPECT_LT(rebuilt.points[i].distance(after.points[i]), 1e-12) << i;
}

TEST_F(ShadedMeshTest, BicubicNurbsFaceMeshesOnItsSurface)
{
  const QvGeNurbSurface patch = bicubicPatch();
  for (const bool counterClockwise : {true, false}) {
    const Mesh mesh = shaded(nurbsFace(patch, counterClockwise));
    ASSERT_EQ(mesh.shells, 1u) << counterClockwise;
    // Grid lines at the knots and between them give interior vertices off the square.
    std::size_t raised = 0;
    double area = 0.0;
    for (const QvGePoint3d& p : mesh.points) {
      const QvGePoint3d on = patch.evaluate(patch.paramAtPoint(p));
      EXPECT_LT(on.distance(p), 1e-9) << counterClockwise;
      raised += p.z > 0.1;
    }
    for (const auto& t : mesh.triangles) {
      area +=
          triangleArea(mesh.points[std::size_t(t[0])], mesh.points[std::size_t(t[1])], mesh.points[std::size_t(t[2])]);
    }
    EXPECT_GT(raised, 0u) << counterClockwise;
    // The mesh covers the square once: more than its flat area, less than the flat area
    // plus twice the rise of each side.
    EXPECT_GT(area, 9.0) << counterClockwise;
    EXPECT_LT(area, 9.0 * 1.5) << counterClockwise;
  }
}

TEST_F(ShadedMeshTest, AFaceThatCannotBeMeshedIsLeftOutAndTheOthersDraw)
{
  // The side of a long thin cylinder with facets of 0.02 needs a grid of more crossings
  // than a face may have; its end disks mesh, the second one after the side.
  const std::shared_ptr<File> rod = primitive([](File& f) { return f.makeFrustum(1000, 1, 1, 1); });
  const QvModelerTessellationParams params = tessellation(15.0, 0.02);
  renderer.enableCache();
  const Mesh mesh = shaded(rod, &params);
  EXPECT_EQ(mesh.shells, 2u);
  for (const RecordedPrimitive& shell : sink.primitives())
    EXPECT_TRUE(shell.hasFaces && shell.vertexNormals.empty());
  // The walk ended: the cache holds what it drew.
  ASSERT_NE(renderer.cache(), nullptr);
  EXPECT_EQ(renderer.cache()->parts.size(), 2u);
  // The edges still draw.
  const QvBrBrep brep = brepOf(rod);
  renderer.setBrep(&brep);
  sink.clear();
  EXPECT_TRUE(renderer.draw(&vectorizer, kAcisDrawEdges));
  EXPECT_EQ(sink.size(), 2u);
}

TEST_F(ShadedMeshTest, HostileParametersEndAndDrawWhatTheyCan)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::pair<double, double> values[] = {{0.0, 0.0}, {1e300, 1e300}, {nan, nan}, {1e-300, 1e-300}};
  const std::function<std::shared_ptr<File>()> bodies[] = {
      [] { return primitive([](File& f) { return f.makeFrustum(15, 5, 5, 0); }); },
      [] { return primitive([](File& f) { return f.makeBox(2, 3, 4); }); },
      [] { return sampleModel("3DSOLID"); },
  };
  for (const auto& [normalTolerance, edgeLength] : values)
    for (const auto& make : bodies) {
      const std::shared_ptr<File> body = make();
      const QvModelerTessellationParams params = tessellation(normalTolerance, edgeLength);
      const Mesh mesh = shaded(body, &params);
      for (const QvGePoint3d& p : mesh.points)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << normalTolerance;
      const QvBrBrep brep = brepOf(body);
      renderer.setBrep(&brep);
      sink.clear();
      EXPECT_TRUE(renderer.draw(&vectorizer, kAcisDrawEdges));
      EXPECT_GT(sink.size(), 0u) << normalTolerance;
    }
}

TEST_F(ShadedMeshTest, ATubeWhoseHoleSitsInOneGridCellMeshesClosed)
{
  // At these edge lengths the grid lines of the tube's flat ends pass beside the hole, so
  // the hole lies wholly inside one cell.
  const std::pair<double, double> values[] = {{0.0, 3.0},  {0.0, 4.0},  {15.0, 3.0}, {20.0, 4.0},
                                              {30.0, 3.0}, {90.0, 4.0}, {160.0, 3.0}};
  const double volume = kGePi * (9.0 - 1.0) * 2.0;
  for (const auto& [normalTolerance, edgeLength] : values) {
    const QvModelerTessellationParams params = tessellation(normalTolerance, edgeLength);
    const Mesh mesh = shaded(tube(), &params);
    ASSERT_GT(mesh.triangles.size(), 0u) << normalTolerance << ' ' << edgeLength;
    EXPECT_EQ(openEdges(mesh), 0u) << normalTolerance << ' ' << edgeLength;
    // Coarse chords of the outer wall and the hole: within 6 % of the volume.
    EXPECT_NEAR(signedVolume(mesh), volume, volume * 0.06) << normalTolerance << ' ' << edgeLength;
  }
}

TEST_F(ShadedMeshTest, ATinyEdgeLengthOnAConeEndsAndDrawsItsEdges)
{
  // Rows along the apex at a step this small would hold billions of points.
  const std::shared_ptr<File> cone = primitive([](File& f) { return f.makeFrustum(15, 5, 5, 0); });
  const QvModelerTessellationParams params = tessellation(15.0, 1e-9);
  const Mesh mesh = shaded(cone, &params);
  EXPECT_LE(mesh.points.size(), std::size_t(kMaxGridNodes));
  const QvBrBrep brep = brepOf(cone);
  renderer.setBrep(&brep);
  sink.clear();
  EXPECT_TRUE(renderer.draw(&vectorizer, kAcisDrawEdges));
  EXPECT_GT(sink.size(), 0u);
}

TEST_F(ShadedMeshTest, AnEdgeLengthLongerThanTheBodyMeshesAsNoBound)
{
  struct Body
  {
    const char* name;
    std::function<std::shared_ptr<File>()> make;
    std::size_t faces;
  } bodies[] = {
      {"cone", [] { return primitive([](File& f) { return f.makeFrustum(15, 5, 5, 0); }); }, 2},
      {"box", [] { return primitive([](File& f) { return f.makeBox(2, 3, 4); }); }, 6},
      {"sample solid", [] { return sampleModel("3DSOLID"); }, 8},
  };
  for (const Body& b : bodies) {
    const QvModelerTessellationParams none = tessellation(15.0);
    const std::size_t unbounded = shaded(b.make(), &none).triangles.size();
    for (const double edgeLength : {1e15, 1e300}) {
      const QvModelerTessellationParams params = tessellation(15.0, edgeLength);
      const Mesh mesh = shaded(b.make(), &params);
      EXPECT_EQ(mesh.shells, b.faces) << b.name << ' ' << edgeLength;
      EXPECT_EQ(openEdges(mesh), 0u) << b.name << ' ' << edgeLength;
      EXPECT_GT(signedVolume(mesh), 0.0) << b.name << ' ' << edgeLength;
      EXPECT_EQ(mesh.triangles.size(), unbounded) << b.name << ' ' << edgeLength;
    }
  }
}

TEST_F(ShadedMeshTest, WithoutAnAngularBoundClosedSurfacesStillMeshClosed)
{
  // The sample cone, kept with its drawing.
  const QvSmartPtr<QvModelerGeometry> sample = sampleSolid("2000/Cone.dwg");
  ASSERT_TRUE(sample);
  QvBrBrep sampleBrep;
  ASSERT_TRUE(sample->getBrep(sampleBrep));
  const std::shared_ptr<File> sampleCone(sampleBrep.model(), [](File*) {});
  struct Body
  {
    const char* name;
    std::function<std::shared_ptr<File>()> make;
    double volume;
  } bodies[] = {
      {"sample cone", [&] { return sampleCone; }, kGePi * 25.0 * 15.0 / 3.0},
      {"sphere", [] { return primitive([](File& f) { return f.makeSphere(3); }); }, 4.0 / 3.0 * kGePi * 27.0},
      {"torus", [] { return primitive([](File& f) { return f.makeTorus(5, 1); }); }, 2 * kGePi * kGePi * 5.0},
  };
  // No normal tolerance (0, or NaN that counts as none) or one above a turn, with no
  // edge length or one longer than the body.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::pair<double, double> values[] = {{0.0, 0.0}, {nan, nan}, {0.0, 1e300}, {nan, 0.0}, {1e300, 1e300}};
  for (const Body& b : bodies)
    for (const auto& [normalTolerance, edgeLength] : values) {
      const QvModelerTessellationParams params = tessellation(normalTolerance, edgeLength);
      const Mesh mesh = shaded(b.make(), &params);
      ASSERT_GT(mesh.triangles.size(), 0u) << b.name << ' ' << normalTolerance << ' ' << edgeLength;
      EXPECT_EQ(openEdges(mesh), 0u) << b.name << ' ' << normalTolerance << ' ' << edgeLength;
      // A coarse mesh: inside the body, and not far from its volume.
      const double volume = signedVolume(mesh);
      EXPECT_LT(volume, b.volume * (1 + 1e-9)) << b.name << ' ' << normalTolerance << ' ' << edgeLength;
      EXPECT_GT(volume, b.volume * 0.5) << b.name << ' ' << normalTolerance << ' ' << edgeLength;
    }
}

TEST_F(ShadedMeshTest, ABodyInThePlaceOfOneThatDidNotMeshIsMeshed)
{
  const QvSmartPtr<QvModelerGeometryCreator> modeler = makeModelerCreator();
  ASSERT_TRUE(modeler);
  // At facets of 0.02 a sphere of radius 10 needs a grid of more crossings than a face
  // may have, which a small box does not.
  const SavedTessellation saved;
  const QvModelerTessellationParams params = tessellation(15.0, 0.02);
  setModelerTessellationParams(&params);
  const auto smallBox = [] {
    auto model = std::make_unique<File>();
    EXPECT_EQ(model->makeBox(0.2, 0.2, 0.2), 0);
    return model;
  };
  QvSmartPtr<QvMemoryStream> data = QvMemoryStream::makeStream();
  ASSERT_EQ(smallBox()->writeStream(data.get(), 0), eOk);
  const struct
  {
    const char* name;
    std::function<void(QvModelerGeometryImpl&)> replace;
  } cases[] = {
      {"built", [](QvModelerGeometryImpl& g) { g.createBox(0.2, 0.2, 0.2); }},
      {"set", [&](QvModelerGeometryImpl& g) { g.setModel(smallBox()); }},
      {"read",
       [&](QvModelerGeometryImpl& g) {
         data->toStart();
         EXPECT_EQ(g.readFromStream(data.get(), nullptr, false), eOk);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QvSmartPtr<QvModelerGeometryImpl> geometry = QvModelerGeometryImpl::makeThroughClass();
    ASSERT_TRUE(geometry);
    geometry->createSphere(10);
    sink.clear();
    EXPECT_TRUE(geometry->drawInWorld(&vectorizer, kModelerDrawShaded));
    EXPECT_EQ(meshOf(sink).shells, 0u);
    c.replace(*geometry);
    sink.clear();
    EXPECT_TRUE(geometry->drawInWorld(&vectorizer, kModelerDrawShaded));
    EXPECT_EQ(meshOf(sink).shells, 6u);
  }
}

TEST_F(ShadedMeshTest, TheModelerGeometrySwitchesItsMeshCacheAndEveryDrawSwitchesItOn)
{
  // The modeler module registers the geometry's class.
  const QvSmartPtr<QvModelerGeometryCreator> modeler = makeModelerCreator();
  ASSERT_TRUE(modeler);
  const QvSmartPtr<QvModelerGeometryImpl> geometry = QvModelerGeometryImpl::makeThroughClass();
  ASSERT_TRUE(geometry);
  // Without a model the switch still works.
  EXPECT_FALSE(geometry->isMeshCacheEnabled());
  geometry->enableMeshCache();
  EXPECT_TRUE(geometry->isMeshCacheEnabled());
  geometry->disableMeshCache(true);
  EXPECT_FALSE(geometry->isMeshCacheEnabled());

  geometry->createBox(2, 3, 4);
  sink.clear();
  EXPECT_TRUE(geometry->drawInWorld(&vectorizer, kModelerDrawShaded));
  EXPECT_TRUE(geometry->isMeshCacheEnabled());
  geometry->disableMeshCache(false);
  EXPECT_FALSE(geometry->isMeshCacheEnabled());
  // Freed or kept, the mesh draws the same again.
  const Mesh first = meshOf(sink);
  for (const bool freeMesh : {false, true}) {
    geometry->disableMeshCache(freeMesh);
    sink.clear();
    EXPECT_TRUE(geometry->drawInWorld(&vectorizer, kModelerDrawShaded));
    EXPECT_EQ(meshOf(sink).triangles.size(), first.triangles.size()) << freeMesh;
  }
}
