// The interior grid of a face: strokes grouped into rows, each stroke end paired with
// the boundary edge it lies on, and stroke ends merged into boundary vertices.
#include "ParamGraphSupport.h"
#include "QvTestSupport.h"
#include "solids/render/QvAcisGridRows.h"

#include <gtest/gtest.h>

namespace {

struct RowsFace : ParamGraph
{
  // Room enough that the tests' references to loops stay valid.
  RowsFace() { loops.reserve(8); }
  std::vector<wrParamLoop> loops;

  // A loop through the points with its boundary edges; closed gives the loop its first
  // vertex again at the end.
  wrParamLoop& addLoop(std::initializer_list<QvGePoint2d> points, bool closed = false)
  {
    wrParamLoop& loop = loops.emplace_back();
    for (const QvGePoint2d& point : points)
      loop.vertices.push_back(at(point.x, point.y));
    for (std::size_t i = 0; i < loop.vertices.size(); ++i)
      edges.allocate(loop.vertices[i], loop.vertices[(i + 1) % loop.vertices.size()], 2);
    if (closed)
      loop.vertices.push_back(loop.vertices.front());
    return loop;
  }
  // The square (0, 0) to (10, 10) with its bottom edge.
  wrParamLoop& addSquare(wrParamEdge*& bottom)
  {
    wrParamLoop& square = addLoop({QvGePoint2d(0, 0), QvGePoint2d(10, 0), QvGePoint2d(10, 10), QvGePoint2d(0, 10)});
    square.vertices[0]->edgeTo(square.vertices[1], bottom);
    return square;
  }
  // A stroke from a to its end on the boundary edge, the end merged into the boundary.
  wrParamEdge* mergedStroke(wrParamVertex* a, wrParamVertex* end, wrParamEdge* boundary)
  {
    wrParamEdge* stroke = edges.allocate(a, end, 0);
    wrGridPairs pairs(edges, vertices);
    pairs.add(end, boundary);
    pairs.mergeEnds(loops, 1e-8);
    return stroke;
  }
};

HatchSegments segmentsOf(std::initializer_list<HatchSegment> list)
{
  HatchSegments segments;
  for (const HatchSegment& segment : list)
    segments.append(segment);
  return segments;
}

TEST(GridRowsTest, StrokesOfOneParameterShareARow)
{
  RowsFace face;
  wrGridRows rows(face.edges, face.vertices);
  rows.addSegments(HatchSegments(), 0);
  EXPECT_TRUE(rows.rows().empty());
  rows.addSegments(segmentsOf({{QvGePoint2d(1, 0), QvGePoint2d(1, 2)},
                               {QvGePoint2d(1 + 1e-11, 3), QvGePoint2d(1, 4)},
                               {QvGePoint2d(1 + 2e-10, 0), QvGePoint2d(1, 4)},
                               {QvGePoint2d(2, 0), QvGePoint2d(2, 4)}}),
                   0);
  ASSERT_EQ(rows.rows().size(), 3u);
  EXPECT_EQ(rows.rows()[0].size(), 2u);
  EXPECT_EQ(rows.rows()[1].size(), 1u);
  const wrParamEdge* edge = rows.rows()[2][0];
  EXPECT_EQ(edge->from->uv.x, 2.0);
  EXPECT_EQ(edge->to->uv.y, 4.0);
  EXPECT_EQ(edge->from->index, -1);
  EXPECT_EQ(edge->origin, 0);

  // Grouped by v, the same strokes differ in their start's v.
  wrGridRows byV(face.edges, face.vertices);
  byV.addSegments(segmentsOf({{QvGePoint2d(0, 1), QvGePoint2d(2, 1)}, {QvGePoint2d(3, 1), QvGePoint2d(4, 1)}}), 1);
  EXPECT_EQ(byV.rows().size(), 1u);
}

TEST(GridRowsTest, StrokeEndsPairWithTheBoundaryStepTheyLieOn)
{
  RowsFace face;
  face.addLoop({QvGePoint2d(0, 0), QvGePoint2d(4, 0), QvGePoint2d(4, 4), QvGePoint2d(0, 4)});
  const wrParamLoop& hole = face.addLoop({QvGePoint2d(1, 1), QvGePoint2d(1, 2), QvGePoint2d(2, 2)});
  wrGridRows rows(face.edges, face.vertices);
  rows.addSegments(segmentsOf({{QvGePoint2d(0.5, 0), QvGePoint2d(0.5, 4)}, {QvGePoint2d(3, 0), QvGePoint2d(3, 4)}}), 0);
  wrGridPairs pairs(face.edges, face.vertices);
  // Steps 0 (bottom) and 2 (top) of the outer loop; step 3 runs from the last vertex
  // back to the first; step 6 is the hole's closing step.
  pairs.fillFromRows(face.loops, rows, {{0, 2}, {3, 6}});
  ASSERT_EQ(pairs.vertices().size(), 4u);
  const wrParamLoop& outer = face.loops[0];
  const auto joins = [](const wrParamEdge* edge, const wrParamVertex* a, const wrParamVertex* b) {
    return edge && edge->hasEnd(a) && edge->hasEnd(b);
  };
  EXPECT_TRUE(joins(pairs.boundaryEdges()[0], outer.vertices[0], outer.vertices[1]));
  EXPECT_TRUE(joins(pairs.boundaryEdges()[1], outer.vertices[2], outer.vertices[3]));
  EXPECT_TRUE(joins(pairs.boundaryEdges()[2], outer.vertices[3], outer.vertices[0]));
  EXPECT_TRUE(joins(pairs.boundaryEdges()[3], hole.vertices[2], hole.vertices[0]));
  EXPECT_EQ(pairs.vertices()[1], rows.rows()[0][0]->to);

  wrGridPairs beyond(face.edges, face.vertices);
  EXPECT_EQ(errorCodeOf([&] { beyond.fillFromRows(face.loops, rows, {{0, 7}, {0, 1}}); }), eInvalidIndex);
  wrGridPairs short_(face.edges, face.vertices);
  EXPECT_EQ(errorCodeOf([&] { short_.fillFromRows(face.loops, rows, {{0, 1}}); }), eInvalidIndex);
}

TEST(GridRowsTest, StrokeEndsMergeIntoBoundaryVertices)
{
  const struct
  {
    const char* what;
    std::vector<std::vector<QvGePoint2d>> holes;
    bool toFarther;
  } cases[] = {
      {"clear: the nearer end", {}, false},
      {"a hole on the way to the nearer end", {{{1, 2}, {2, 2}, {2, 3}, {1, 3}}}, true},
      {"holes on both ways",
       {{{1, 2}, {2, 2}, {2, 3}, {1, 3}}, {{5.5, 1.5}, {7.5, 1.5}, {7.5, 3.5}, {5.5, 3.5}}},
       false},
  };
  for (const auto& c : cases) {
    RowsFace face;
    wrParamEdge* bottom = nullptr;
    const wrParamLoop& outer = face.addSquare(bottom);
    for (const auto& hole : c.holes)
      face.addLoop({hole[0], hole[1], hole[2], hole[3]}, true);
    wrParamVertex* near = outer.vertices[0];
    wrParamVertex* far = outer.vertices[1];
    // A stroke from inside down to the bottom side, nearer its left end.
    wrParamVertex* inside = face.at(3, 5);
    wrParamVertex* end = face.at(3, 0);
    const wrParamEdge* stroke = face.mergedStroke(inside, end, bottom);

    wrParamVertex* target = c.toFarther ? far : near;
    EXPECT_TRUE(stroke->hasEnd(target) && stroke->hasEnd(inside)) << c.what;
    EXPECT_TRUE(holds(target, stroke)) << c.what;
    EXPECT_TRUE(end->isReleased() && end->edges.empty()) << c.what;
    EXPECT_EQ(stroke->removed, 0) << c.what;
  }
}

TEST(GridRowsTest, StrokesWithoutLengthOfTheirOwnAreDropped)
{
  // A stroke from (1, 0) on the bottom side to a copy of the corner (0, 0): merged at
  // (1, 0) it would join the corner to itself; merged at the copy it would run along
  // the bottom side.
  for (const bool mergedAtCopy : {false, true}) {
    RowsFace face;
    wrParamEdge* bottom = nullptr;
    const wrParamLoop& outer = face.addSquare(bottom);
    wrParamVertex* onSide = face.at(1, 0);
    wrParamVertex* copy = face.at(0, 0);
    const wrParamEdge* stroke =
        mergedAtCopy ? face.mergedStroke(onSide, copy, bottom) : face.mergedStroke(copy, onSide, bottom);
    EXPECT_EQ(stroke->removed, 1) << mergedAtCopy;
    EXPECT_TRUE(copy->isReleased() && onSide->isReleased()) << mergedAtCopy;
    for (const wrParamVertex* corner : outer.vertices)
      EXPECT_EQ(corner->edgeCount(), 2) << mergedAtCopy;
  }
}

} // namespace
