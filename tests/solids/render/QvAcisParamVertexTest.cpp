// The vertices of a face's triangulation: edges kept in order of the direction they
// leave in, seam links, points on the surface made once, release to the pool.
#include "ParamGraphSupport.h"
#include "QvTestSupport.h"
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeSphere.h"

#include <gtest/gtest.h>


namespace {

TEST(ParamVertexTest, EdgesStayInOrderOfTheirDirection)
{
  ParamGraph g;
  wrParamVertex* centre = g.at(0, 0);
  wrParamEdge* east = g.edges.allocate(centre, g.at(1, 0), 0);
  wrParamEdge* west = g.edges.allocate(g.at(-1, 0), centre, 0);
  wrParamEdge* north = g.edges.allocate(centre, g.at(0, 1), 0);
  ASSERT_EQ(centre->edges, (std::vector<wrParamEdge*>{east, north, west}));
  EXPECT_EQ(centre->previousEdge(east), west);
  EXPECT_EQ(centre->previousEdge(west), north);

  // A second edge leaving north is not inserted: the first is given back.
  wrParamVertex* far = g.at(0, 2);
  wrParamEdge alongNorth;
  alongNorth.from = centre;
  alongNorth.to = far;
  alongNorth.computeAngle();
  EXPECT_EQ(centre->insertEdgeUnique(&alongNorth), north);
  EXPECT_EQ(centre->edgeCount(), 3);
  wrParamEdge south;
  south.from = centre;
  south.to = g.at(0, -1);
  south.computeAngle();
  EXPECT_EQ(centre->insertEdgeUnique(&south), nullptr);
  EXPECT_EQ(centre->edges, (std::vector<wrParamEdge*>{east, north, west, &south}));
  EXPECT_EQ(centre->previousEdge(&alongNorth), nullptr);

  // Directions a hair below east leave along it: the first one is given back.
  const QvGePoint2d nearlyEastEnds[] = {{1, -1e-12}, {10, -2e-10}};
  wrParamEdge nearlyEast[2];
  for (int i = 0; i < 2; ++i) {
    nearlyEast[i].from = centre;
    nearlyEast[i].to = g.at(nearlyEastEnds[i].x, nearlyEastEnds[i].y);
    nearlyEast[i].computeAngle();
    EXPECT_EQ(centre->insertEdgeUnique(&nearlyEast[i]), east) << nearlyEastEnds[i].y;
  }
  EXPECT_EQ(centre->edgeCount(), 4);
  centre->removeEdge(&nearlyEast[0]);
  centre->removeEdge(&nearlyEast[1]);

  wrParamEdge* found = nullptr;
  EXPECT_TRUE(centre->edgeTo(west->from, found));
  EXPECT_EQ(found, west);
  EXPECT_FALSE(centre->hasEdgeTo(far));
  EXPECT_TRUE(centre->removeEdgeTo(west->from));
  EXPECT_FALSE(centre->removeEdge(west));
  EXPECT_EQ(centre->edgeAt(2), &south);
  EXPECT_EQ(errorCodeOf([&] { centre->edgeAt(3); }), eInvalidIndex);
  EXPECT_EQ(errorCodeOf([&] { centre->linkAt(0); }), eInvalidIndex);
}

TEST(ParamVertexTest, LinksAcrossTheSeam)
{
  // a-b on one side of the seam, their copies a2-b2 on the other.
  ParamGraph g;
  wrParamVertex* a = g.at(0, 0);
  wrParamVertex* b = g.at(0, 1);
  wrParamVertex* a2 = g.at(2 * kGePi, 0);
  wrParamVertex* b2 = g.at(2 * kGePi, 1);
  wrParamEdge* side = g.edges.allocate(a, b, 2);
  wrParamEdge* twin = g.edges.allocate(a2, b2, 2);
  // Links are no edges of the triangulation: set, not inserted.
  wrParamEdge linkA;
  linkA.set(a, a2, 0);
  wrParamEdge linkB;
  linkB.set(b, b2, 0);
  for (auto [vertex, link] : {std::pair(a, &linkA), std::pair(a2, &linkA), std::pair(b, &linkB), std::pair(b2, &linkB)})
    vertex->addLink(link);

  wrParamEdge* edge = nullptr;
  wrParamEdge* link = nullptr;
  ASSERT_TRUE(a->findSeamTwin(b, edge, link));
  EXPECT_EQ(edge, twin);
  EXPECT_EQ(link, &linkB);
  EXPECT_FALSE(a->findSeamTwin(b2, edge, link));

  wrParamEdge* first = nullptr;
  wrParamEdge* second = nullptr;
  wrParamVertex *w = nullptr, *p = nullptr, *q = nullptr;
  ASSERT_TRUE(a->findLinkedPair(&linkA, first, second, w, p, q));
  EXPECT_EQ(first, side);
  EXPECT_EQ(second, twin);
  EXPECT_EQ(w, a2);
  EXPECT_EQ(p, b);
  EXPECT_EQ(q, b2);

  // A vertex taking b's links joins their other ends to itself, but for ends it is
  // already linked to.
  wrParamVertex* c = g.at(0, 0.5);
  wrParamEdge already;
  already.set(c, b2, 0);
  c->addLink(&already);
  wrParamVertex* d = g.at(5, 5);
  wrParamEdge other;
  other.set(b, d, 0);
  b->addLink(&other);
  c->takeLinks(b);
  EXPECT_TRUE(b->links.empty());
  EXPECT_EQ(c->links, (std::vector<wrParamEdge*>{&already, &other}));
  EXPECT_TRUE(other.hasEnd(c) && other.hasEnd(d));
}

TEST(ParamVertexTest, PointsOnTheSurfaceAreMadeOnceAndReleaseKeepsTheRecord)
{
  const QvGeSphere sphere(2.0, QvGePoint3d(1, 2, 3), QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector, -kGePi / 2,
                          kGePi / 2, -kGePi, kGePi);
  std::vector<QvGePoint3d> points{QvGePoint3d(9, 9, 9)};
  ParamGraph g;
  wrParamVertex* v = g.at(0.5, 0.25);
  const QvGePoint3d p = v->point3d(sphere, points);
  EXPECT_EQ(points.size(), 2u);
  EXPECT_EQ(v->meshIndex(), 1);
  EXPECT_TRUE(p.coincides(sphere.evaluate(QvGePoint2d(0.5, 0.25))));
  EXPECT_TRUE(v->point3d(sphere, points).coincides(p, QvGeTolerance(0.0, 0.0)));
  EXPECT_EQ(points.size(), 2u);

  // Two parameter points of one surface point: the seam of the longitude.
  wrParamVertex* seamLow = g.at(0.3, -kGePi);
  wrParamVertex* seamHigh = g.at(0.3, kGePi);
  wrParamVertex* elsewhere = g.at(0.3, 0.0);
  EXPECT_TRUE(seamLow->sameAs3d(*seamHigh, sphere, points, geGlobalTolerance));
  EXPECT_FALSE(seamLow->sameAs3d(*elsewhere, sphere, points, geGlobalTolerance));
  EXPECT_TRUE(seamLow->sameAs3d(*seamLow, sphere, points, geGlobalTolerance));

  wrParamVertex* end = g.at(1, 1);
  g.edges.allocate(v, end, 0);
  const std::size_t pages = g.vertices.pageCount();
  g.vertices.release(v);
  EXPECT_TRUE(v->edges.empty());
  EXPECT_TRUE(v->isReleased());
  EXPECT_EQ(end->edgeCount(), 1);
  EXPECT_EQ(g.vertices.pageCount(), pages);
}

} // namespace
