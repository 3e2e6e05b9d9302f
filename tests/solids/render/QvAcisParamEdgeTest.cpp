// The edges of a face's triangulation: directions from either end, side marks,
// splitting at a vertex, moving an end with its links, and the class of an edge by the
// triangles beside it.
#include "ParamGraphSupport.h"

#include "geometry/QvGeAngle.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(ParamEdgeTest, DirectionsAndSideMarksFromEitherEnd)
{
  wrParamVertex a, b, other;
  wrParamEdge edge;
  edge.from = &a;
  edge.to = &b;
  edge.keepAngle = 1;
  const struct
  {
    double angle, fromFrom, fromTo;
  } cases[] = {{0.5, 0.5, 0.5 + kGePi}, {4.0, 4.0, 4.0 - kGePi}, {kGePi, kGePi, 0.0}};
  for (const auto& c : cases) {
    edge.angle = c.angle;
    EXPECT_DOUBLE_EQ(edge.angleFrom(&a), c.fromFrom) << c.angle;
    EXPECT_DOUBLE_EQ(edge.angleFrom(&b), c.fromTo) << c.angle;
    EXPECT_EQ(edge.angleFrom(&other), wrParamEdge::kNoAngle) << c.angle;
  }
  // A kept angle is not recomputed.
  a.uv = QvGePoint2d(0, 0);
  b.uv = QvGePoint2d(0, 1);
  edge.computeAngle();
  EXPECT_EQ(edge.angle, kGePi);
  edge.keepAngle = 0;
  edge.computeAngle();
  EXPECT_DOUBLE_EQ(edge.angle, kGePi / 2);

  // The angle counter-clockwise from the u axis; a direction below it by no more than
  // 1e-10 takes the unsigned angle, near 0 rather than near 2 pi.
  const struct
  {
    QvGePoint2d to;
    double angle;
  } directions[] = {
      {{1, 0}, 0.0},
      {{1, -1e-12}, 1e-12},
      {{-1, -1e-12}, kGePi - 1e-12},
      {{0, -1}, 1.5 * kGePi},
      {{1, -1e-9}, 2 * kGePi - 1e-9},
  };
  a.uv = QvGePoint2d(0, 0);
  for (const auto& d : directions) {
    b.uv = d.to;
    edge.computeAngle();
    EXPECT_NEAR(edge.angle, d.angle, 1e-15) << d.to.x << " " << d.to.y;
  }

  edge.setSideMark(&a, &b, 7);
  edge.setSideMark(&b, &a, 9);
  edge.setSideMark(&a, &other, 11);
  EXPECT_EQ(edge.sideMark(&a), 7);
  EXPECT_EQ(edge.sideMark(&b), 9);
  EXPECT_EQ(edge.sideMark(&other), 0);
  EXPECT_EQ(edge.otherEnd(&a), &b);
  EXPECT_EQ(edge.otherEnd(&b), &a);
}

TEST(ParamEdgeTest, SplittingReusesTheEdgesTheVertexHas)
{
  const struct
  {
    const char* what;
    bool hasToA, hasToB;
  } cases[] = {{"neither", false, false}, {"to a", true, false}, {"to b", false, true}, {"both", true, true}};
  for (const auto& c : cases) {
    ParamGraph g;
    wrParamVertex* a = g.at(0, 0);
    wrParamVertex* b = g.at(2, 0);
    wrParamVertex* v = g.at(1, 0);
    wrParamEdge* e = g.edges.allocate(a, b, 3);
    wrParamEdge* toA = c.hasToA ? g.edges.allocate(v, a, 0) : nullptr;
    wrParamEdge* toB = c.hasToB ? g.edges.allocate(b, v, 0) : nullptr;
    e->splitAt(v, g.edges);

    // Exactly one edge a-v and one v-b, both of the split edge's origin.
    for (wrParamVertex* end : {a, b}) {
      const auto count =
          std::count_if(v->edges.begin(), v->edges.end(), [&](wrParamEdge* x) { return x->hasEnd(end); });
      ASSERT_EQ(count, 1) << c.what;
      wrParamEdge* half = nullptr;
      ASSERT_TRUE(v->edgeTo(end, half));
      EXPECT_EQ(half->origin, 3) << c.what;
      EXPECT_TRUE(holds(end, half)) << c.what;
      EXPECT_EQ(end->edgeCount(), 1) << c.what;
    }
    EXPECT_EQ(v->edgeCount(), 2) << c.what;
    if (toA)
      EXPECT_TRUE(holds(v, toA)) << c.what;
    if (toB)
      EXPECT_TRUE(holds(v, toB)) << c.what;
    // The split edge lives on as the half to a unless v had that one.
    EXPECT_EQ(e->removed != 0, c.hasToA) << c.what;
  }
}

TEST(ParamEdgeTest, MovingAnEndTakesItsLinksAlong)
{
  ParamGraph g;
  wrParamVertex* a = g.at(0, 0);
  wrParamVertex* c = g.at(1, 0);
  wrParamVertex* o = g.at(1, 1);
  wrParamVertex* copy = g.at(7, 0);
  wrParamEdge* e = g.edges.allocate(a, c, 2);
  wrParamEdge toCopy;
  toCopy.set(c, copy, 0);
  wrParamEdge toO;
  toO.set(c, o, 0);
  c->addLink(&toCopy);
  c->addLink(&toO);
  e->moveEnd(c, o);
  EXPECT_EQ(e->to, o);
  EXPECT_DOUBLE_EQ(e->angle, kGePi / 4);
  EXPECT_TRUE(c->links.empty());
  // The link to o itself is not moved.
  EXPECT_EQ(o->links, std::vector<wrParamEdge*>{&toCopy});
  EXPECT_TRUE(toCopy.hasEnd(o) && toCopy.hasEnd(copy));
}

TEST(ParamEdgeTest, EdgesClassifiedByTheirTriangles)
{
  const std::vector<QvGeVector3d> normals = {QvGeVector3d(0, 0, 1), QvGeVector3d(0, 0, -2), QvGeVector3d(0, 1, 1),
                                             QvGeVector3d(0, 0, 0)};
  const struct
  {
    const char* what;
    std::int32_t left, right, origin;
  } cases[] = {
      {"no triangle on the left", -1, 0, 1},
      {"no triangle on the right", 2, -1, 1},
      {"opposite normals", 0, 1, 2},
      {"a fold", 0, 2, 3},
      {"a zero normal", 0, 3, 3},
  };
  for (const auto& c : cases) {
    wrParamEdge edge;
    edge.leftTriangle = c.left;
    edge.rightTriangle = c.right;
    edge.classifyByNormals(normals);
    EXPECT_EQ(edge.origin, c.origin) << c.what;
  }
  wrParamEdge edge;
  edge.addTriangle(0);
  edge.addTriangle(4);
  EXPECT_EQ(errorCodeOf([&] { edge.classifyByNormals(normals); }), eInvalidIndex);

  EXPECT_FALSE(distinctParamPoints(QvGePoint2d(1, 1), QvGePoint2d(1, 1 + 1e-11)));
  EXPECT_TRUE(distinctParamPoints(QvGePoint2d(1, 1), QvGePoint2d(1, 1 + 1e-9)));
}

} // namespace
