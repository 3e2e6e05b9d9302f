// Parameter ranges of edges and faces and their bounded geometry.
#include "AcisSamples.h"
#include "QvTestSupport.h"

#include "solids/acis/AcisError.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisTopology.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCone.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGePlanarEnt.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ACIS;

namespace {

std::string sat400(const std::string& records)
{
  return "400 0 1 0\n@1 a @1 b @1 c\n-1 1e-07 1e-10\n" + records;
}

// A face on the surface whose single loop runs through the straight edges between
// consecutive points.
Face* polygonFace(File& model, ENTITY* surface, const std::vector<QvGePoint3d>& corners)
{
  std::vector<Vertex*> vertices;
  for (const QvGePoint3d& corner : corners)
    vertices.push_back(Vertex::make(model, corner));
  std::vector<Coedge*> coedges;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const QvGePoint3d& from = corners[i];
    const QvGePoint3d& to = corners[(i + 1) % corners.size()];
    auto* line = new Straight(model, from, to - from);
    coedges.push_back(Coedge::make(*Edge::make(line, vertices[i], vertices[(i + 1) % corners.size()], false), false));
  }
  return Face::make(Loop::make(coedges), surface);
}

} // namespace

TEST(AcisParamGeometryTest, EdgeRangesFromVertices)
{
  File model;
  ASSERT_EQ(readInto(model, sat400("straight-curve $-1 0 0 0 1 0 0 I I #\n"
                                   "point $-1 5 0 0 #\n"
                                   "point $-1 2 0 0 #\n"
                                   "vertex $-1 $5 $1 #\n"
                                   "vertex $-1 $5 $2 #\n"
                                   "edge $-1 $3 $4 $-1 $0 reversed #\n"
                                   "ellipse-curve $-1 0 0 0 0 0 1 1 0 0 1 I I #\n"
                                   "point $-1 1 0 0 #\n"
                                   "vertex $-1 $9 $7 #\n"
                                   "edge $-1 $8 $8 $-1 $6 forward #\n"
                                   "edge $-1 $-1 $-1 $-1 $0 forward #\n")),
            0);
  const std::vector<Edge*> edges = allOf<Edge>(model);
  ASSERT_EQ(edges.size(), 3u);

  // A reversed line from parameter 5 to 2: stored negated, given back, covering 2 to 5.
  const Edge& reversed = *edges[0];
  EXPECT_EQ(reversed.startParameter(), 5.0);
  EXPECT_EQ(reversed.endParameter(), 2.0);
  EXPECT_EQ(reversed.startParam(), -5.0);
  EXPECT_EQ(reversed.endParam(), -2.0);
  std::unique_ptr<QvGeCurve3d> geometry(reversed.curveGeometry());
  QvGeParamRange range;
  geometry->getParamRange(range);
  EXPECT_EQ(range.lower, 2.0);
  EXPECT_EQ(range.upper, 5.0);

  // A circle closed on one vertex: a whole period, brought to -2 pi to 0; its geometry
  // the whole curve.
  const Edge& circle = *edges[1];
  EXPECT_NEAR(circle.startParameter(), -2 * kGePi, 1e-12);
  EXPECT_NEAR(circle.endParameter(), 0.0, 1e-12);
  geometry.reset(circle.curveGeometry());
  const auto* arc = dynamic_cast<const QvGeEllipArc3d*>(geometry.get());
  ASSERT_NE(arc, nullptr);
  EXPECT_NEAR(arc->sweep(), 2 * kGePi, 1e-12);
  QvGeNurbCurve3d nurbs;
  ASSERT_TRUE(circle.curveAsNurbs(nurbs));
  QvGePoint3d start;
  ASSERT_TRUE(nurbs.getStartPoint(start));
  EXPECT_NEAR(start.x, 1.0, 1e-12);

  // No vertices on a line: 0 to 1.
  EXPECT_EQ(edges[2]->startParameter(), 0.0);
  EXPECT_EQ(edges[2]->endParameter(), 1.0);
  EXPECT_TRUE(edges[2]->paramInterval().isBounded());
}

// A file from before edges kept their parameters, saved where they are kept: each edge
// goes out with the range its vertices give, not the defaults it was read with.
TEST(AcisParamGeometryTest, EdgesReadWithoutParametersAreWrittenWithThem)
{
  File model;
  ASSERT_EQ(readInto(model, sat400("straight-curve $-1 0 0 0 1 0 0 I I #\n"
                                   "point $-1 2 0 0 #\n"
                                   "point $-1 5 0 0 #\n"
                                   "vertex $-1 $5 $1 #\n"
                                   "vertex $-1 $5 $2 #\n"
                                   "edge $-1 $3 $4 $-1 $0 forward #\n")),
            0);
  for (const std::uint32_t typeVersion : {500u, 700u, 700u | ACIS::kTypeBinary}) {
    File saved;
    ASSERT_EQ(readInto(saved, written(model, typeVersion)), 0) << typeVersion;
    const std::vector<Edge*> edges = allOf<Edge>(saved);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0]->startParam(), 2.0) << typeVersion;
    EXPECT_EQ(edges[0]->endParam(), 5.0) << typeVersion;
  }
}

TEST(AcisParamGeometryTest, ArcEdgesCoverTheirVertices)
{
  // A quarter arc from (0, 1) to (-1, 0).
  File model;
  ASSERT_EQ(readInto(model, sat400("ellipse-curve $-1 0 0 0 0 0 1 1 0 0 1 I I #\n"
                                   "point $-1 0 1 0 #\n"
                                   "point $-1 -1 0 0 #\n"
                                   "vertex $-1 $5 $1 #\n"
                                   "vertex $-1 $5 $2 #\n"
                                   "edge $-1 $3 $4 $-1 $0 forward #\n")),
            0);
  Edge& edge = *allOf<Edge>(model).front();
  EXPECT_NEAR(edge.startParameter(), kGePi / 2, 1e-12);
  EXPECT_NEAR(edge.endParameter(), kGePi, 1e-12);
  std::unique_ptr<QvGeCurve3d> geometry(edge.curveGeometry());
  QvGePoint3d end;
  ASSERT_TRUE(geometry->getEndPoint(end));
  EXPECT_NEAR(end.x, -1.0, 1e-12);
}

TEST(AcisParamGeometryTest, SampleFacesAndEdgesGiveBoundedGeometry)
{
  for (const AcisSample& sample : readableAcisSamples()) {
    File model;
    ASSERT_EQ(readInto(model, sample.sat), 0) << sample.name;
    for (Edge* edge : allOf<Edge>(model)) {
      EXPECT_TRUE(edge->paramInterval().isBounded()) << sample.name;
      const std::unique_ptr<QvGeCurve3d> geometry(edge->curveGeometry());
      const auto* segment = dynamic_cast<const QvGeLineSeg3d*>(geometry.get());
      ASSERT_NE(segment, nullptr) << sample.name;
      QvGePoint3d ends[2];
      ASSERT_TRUE(segment->getStartPoint(ends[0]));
      ASSERT_TRUE(segment->getEndPoint(ends[1]));
      const QvGePoint3d first = edge->start()->position();
      const QvGePoint3d last = edge->end()->position();
      if (!edge->isForwardSense())
        std::swap(ends[0], ends[1]);
      EXPECT_NEAR((ends[0] - first).norm(), 0.0, 1e-6) << sample.name;
      EXPECT_NEAR((ends[1] - last).norm(), 0.0, 1e-6) << sample.name;
    }
    for (Face* face : allOf<Face>(model)) {
      const std::unique_ptr<QvGeSurface> surface(face->surfaceGeometry());
      ASSERT_NE(surface, nullptr) << sample.name;
      QvGeParamRange u, v;
      face->getRanges(&u, &v);
      EXPECT_TRUE(u.isBounded() && v.isBounded()) << sample.name;
      QvGeParamRange surfaceU, surfaceV;
      surface->getParamRanges(surfaceU, surfaceV);
      EXPECT_EQ(surfaceU.lower, u.lower);
      EXPECT_EQ(surfaceV.upper, v.upper);
      // Every vertex of the face lies on the surface inside its ranges.
      for (const Loop* loop = face->firstLoop(); loop;
           loop = loop->next() == face->firstLoop() ? nullptr : loop->next()) {
        const Coedge* coedge = loop->ringStart();
        do {
          const QvGePoint3d position = coedge->edge()->start()->position();
          const QvGePoint2d uv = surface->paramAtPoint(position);
          EXPECT_NEAR((surface->evaluate(uv) - position).norm(), 0.0, 1e-6) << sample.name;
          EXPECT_TRUE(uv.x > u.lower && uv.x < u.upper && uv.y > v.lower && uv.y < v.upper) << sample.name;
          coedge = coedge->next();
        } while (coedge != loop->ringStart());
      }
    }
  }
}

TEST(AcisParamGeometryTest, FaceRangesFromTheirBoundaries)
{
  // A rectangle spanning u 0 to 10 and v 0 to 4 gets a margin of 1% each way.
  File model;
  ASSERT_EQ(readInto(model, sat400("plane-surface $-1 0 0 0 0 0 1 1 0 0 forward_v I I I I #\n"
                                   "cone-surface $-1 0 0 0 0 0 1 1 0 0 1 I I -0.6 0.8 1 forward I I I I #\n")),
            0);
  Face* rectangle = polygonFace(model, allOf<Plane>(model).front(), {{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {0, 4, 0}});
  std::unique_ptr<QvGeSurface> plane(rectangle->surfaceGeometry());
  ASSERT_NE(dynamic_cast<QvGePlanarEnt*>(plane.get()), nullptr);
  EXPECT_NEAR(rectangle->uRange().lower, -0.1, 1e-12);
  EXPECT_NEAR(rectangle->uRange().upper, 10.1, 1e-12);
  EXPECT_NEAR(rectangle->vRange().lower, -0.04, 1e-12);
  EXPECT_NEAR(rectangle->vRange().upper, 4.04, 1e-12);
  // Ranges once found are kept.
  const QvGeParamRange kept(1, 2);
  rectangle->setRanges(&kept, nullptr);
  plane.reset(rectangle->surfaceGeometry());
  EXPECT_EQ(rectangle->uRange().upper, 2.0);

  // A cone face whose boundary reaches the apex takes the apex's parameter as that
  // bound; the other end gets the margin.
  Cone* cone = allOf<Cone>(model).front();
  const QvGePoint3d apex(0, 0, 0.8 / 0.6);
  Face* conical = polygonFace(model, cone, {{1, 0, 0}, apex, {-1, 0, 0}});
  std::unique_ptr<QvGeSurface> surface(conical->surfaceGeometry());
  auto* geometry = dynamic_cast<QvGeCone*>(surface.get());
  ASSERT_NE(geometry, nullptr);
  EXPECT_NEAR((geometry->apex() - apex).norm(), 0.0, 1e-12);
  const double apexParam = geometry->paramAtPoint(apex).x;
  const double baseParam = geometry->paramAtPoint(QvGePoint3d(1, 0, 0)).x;
  const QvGeParamRange& u = conical->uRange();
  EXPECT_EQ(u.upper == apexParam || u.lower == apexParam, true);
  EXPECT_NEAR(std::min(u.lower, u.upper) == apexParam ? u.upper : u.lower,
              baseParam - (apexParam - baseParam) * 0.01 * (apexParam > baseParam ? 1 : -1), 1e-12);

  // A face without a surface has no geometry.
  Face* bare = polygonFace(model, nullptr, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  EXPECT_EQ(errorCodeOf([&] { delete bare->surfaceGeometry(); }), kAcisInconsistent);
}
