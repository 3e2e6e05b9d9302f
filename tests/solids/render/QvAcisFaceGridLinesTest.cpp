// The interior grid lines of a face's triangulation: the face's loops in the parameter
#include "ParamGraphSupport.h"
// plane of a real surface, hatched at the mesh grid's steps into rows, each line end
// paired with the boundary edge it lies on and merged into the boundary.
#include "solids/render/QvAcisFaceGridLines.h"

#include "solids/modeler/QvModelerGeometryImpl.h"
#include "solids/render/QvAcisFaceLoops.h"
#include "solids/render/QvAcisLoopConditioning.h"
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include "runtime/QvError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// The rectangle's outline counter-clockwise, each side in n equal steps; clockwise when
// asked (a hole).
Points rectangle(double u0, double v0, double u1, double v1, int n, bool clockwise = false)
{
  Points points;
  const QvGePoint2d corners[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  for (int side = 0; side < 4; ++side) {
    const QvGePoint2d a = corners[side];
    const QvGePoint2d b = corners[(side + 1) % 4];
    for (int k = 0; k < n; ++k)
      points.emplace_back(a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n);
  }
  if (clockwise)
    std::reverse(points.begin(), points.end());
  return points;
}

std::unique_ptr<QvGeNurbSurface> bilinearPatch()
{
  QvGePoint3dArray points;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      points.append(QvGePoint3d(j, i, 0.1 * i * j));
  QvGeDoubleArray knots;
  for (double knot : {0.0, 0.0, 0.5, 1.0, 1.0})
    knots.append(knot);
  auto surface = std::make_unique<QvGeNurbSurface>();
  surface->set(1, 1, 0, 0, 3, 3, points, QvGeDoubleArray(), QvGeKnotSequence(knots), QvGeKnotSequence(knots));
  return surface;
}

QvModelerTessellationParams tessellation(double edgeLength, double normalTolerance)
{
  QvModelerTessellationParams p;
  p.maxFacetEdgeLength = edgeLength;
  p.normalTolerance = normalTolerance;
  return p;
}

double distanceToSegment(const QvGePoint2d& p, const QvGePoint2d& a, const QvGePoint2d& b)
{
  const QvGeVector2d ab = b - a;
  const double length2 = ab.x * ab.x + ab.y * ab.y;
  double t = length2 > 0.0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return (p - QvGePoint2d(a.x + t * ab.x, a.y + t * ab.y)).norm();
}

// One face: its loops laid out by hand and prepared, boundary edges between neighbouring
// loop vertices, and the grid built from them.
struct GridFace
{
  explicit GridFace(wrSurface& adaptor)
      : face(adaptor, points, nullptr, vertices)
  {
  }

  void addLoop(const Points& points)
  {
    wrParamLoop& loop = face.loops.emplace_back();
    for (const QvGePoint2d& p : points) {
      wrParamVertex* vertex = vertices.allocate();
      vertex->uv = p;
      loop.vertices.push_back(vertex);
    }
  }
  // Conditions the loops, then joins each loop's neighbours by boundary edges.
  void prepare()
  {
    prepareFaceLoops(face, adaptorNormalsReversed(*face.adaptor));
    for (const wrParamLoop& loop : face.loops)
      for (std::size_t i = 0; loop.vertices.size() > 1 && i < loop.vertices.size(); ++i)
        edges.allocate(loop.vertices[i], loop.vertices[(i + 1) % loop.vertices.size()], 2);
  }
  void build()
  {
    wrGridLineRequest request{face, uRows, vRows, pairs};
    face.adaptor->buildGridLines(request);
  }
  wrParamGrid grid()
  {
    const wrParamBox& box = face.paramBox();
    const QvGePoint2d corners[2] = {QvGePoint2d(box.uMin, box.vMin), QvGePoint2d(box.uMax, box.vMax)};
    wrParamGrid g;
    face.adaptor->meshGrid(corners, g);
    return g;
  }
  static std::size_t edgeCount(const wrGridRows& rows)
  {
    std::size_t count = 0;
    for (const auto& row : rows.rows())
      count += row.size();
    return count;
  }
  bool onBoundary(const wrParamVertex* vertex) const
  {
    for (const wrParamLoop& loop : face.loops)
      if (std::find(loop.vertices.begin(), loop.vertices.end(), vertex) != loop.vertices.end())
        return true;
    return false;
  }

  RecordPool<wrParamVertex> vertices{64, 256};
  RecordPool<wrParamEdge> edges{64, 256};
  std::vector<QvGePoint3d> points;
  FaceLoops face;
  wrGridRows uRows{edges, vertices};
  wrGridRows vRows{edges, vertices};
  wrGridPairs pairs{edges, vertices};
};

// The grid's lines strictly inside lo..hi.
std::vector<double> linesInside(double origin, double step, double lo, double hi)
{
  std::vector<double> lines;
  for (int k = 1; origin + k * step < hi; ++k)
    if (origin + k * step > lo)
      lines.push_back(origin + k * step);
  return lines;
}

// One row per line, in order, each edge along its row's line.
void expectRowsAt(const wrGridRows& rows, int direction, const std::vector<double>& lines, const char* name)
{
  EXPECT_FALSE(lines.empty()) << name;
  ASSERT_EQ(rows.rows().size(), lines.size()) << name << " direction " << direction;
  for (std::size_t k = 0; k < lines.size(); ++k)
    for (const wrParamEdge* edge : rows.rows()[k]) {
      EXPECT_NEAR(direction == 0 ? edge->from->uv.x : edge->from->uv.y, lines[k], 1e-10) << name << " line " << k;
      EXPECT_NEAR(direction == 0 ? edge->to->uv.x : edge->to->uv.y, lines[k], 1e-10) << name << " line " << k;
    }
}

// Every line end is paired with the boundary edge it lies on; merged, every line that is
// left runs between boundary vertices.
void expectEndsOnTheBoundary(GridFace& grid, const char* name)
{
  const std::size_t ends = 2 * (GridFace::edgeCount(grid.uRows) + GridFace::edgeCount(grid.vRows));
  ASSERT_EQ(grid.pairs.vertices().size(), ends) << name;
  for (std::size_t i = 0; i < ends; ++i) {
    const wrParamEdge* boundary = grid.pairs.boundaryEdges()[i];
    ASSERT_NE(boundary, nullptr) << name << " end " << i;
    EXPECT_LT(distanceToSegment(grid.pairs.vertices()[i]->uv, boundary->from->uv, boundary->to->uv), 1e-9)
        << name << " end " << i;
  }
  grid.pairs.mergeEnds(grid.face.loops, 1e-8);
  std::size_t kept = 0;
  for (const wrGridRows* rows : {&grid.uRows, &grid.vRows})
    for (const auto& row : rows->rows())
      for (const wrParamEdge* edge : row) {
        if (edge->removed)
          continue;
        ++kept;
        EXPECT_TRUE(grid.onBoundary(edge->from)) << name;
        EXPECT_TRUE(grid.onBoundary(edge->to)) << name;
      }
  EXPECT_GT(kept, 0u) << name;
}

} // namespace

TEST(FaceGridLines, LinesOfEverySurfaceKindFollowTheStepAndMeetTheBoundary)
{
  const QvModelerTessellationParams params = tessellation(0.5, 15.0);
  struct Case
  {
    const char* name;
    std::function<std::unique_ptr<wrSurface>()> adaptor;
    Points outline;
  };
  const Case cases[] = {
      {"plane", [] { return std::make_unique<wrPlane>(std::make_unique<QvGePlane>(QvGePoint3d(0, 0, 0), kX, kY)); },
       rectangle(0.0, 0.0, 3.0, 2.0, 30)},
      {"cylinder",
       [] {
         return std::make_unique<wrCylinder>(
             std::make_unique<QvGeCylinder>(2.0, QvGePoint3d(0, 0, 0), kZ, kX, QvGeParamRange(0.0, 4.0), -kGePi, kGePi));
       },
       rectangle(1.0, -1.0, 3.0, 1.0, 40)},
      {"sphere",
       [] {
         return std::make_unique<wrSphere>(
             std::make_unique<QvGeSphere>(3.0, QvGePoint3d(0, 0, 0), kZ, kX, -kGePi / 2, kGePi / 2, -kGePi, kGePi));
       },
       rectangle(-0.5, 0.0, 0.5, 1.5, 40)},
      {"torus",
       [] { return std::make_unique<wrTorus>(std::make_unique<QvGeTorus>(QvGePoint3d(0, 0, 0), kZ, kX, 10.0, 2.0)); },
       rectangle(-1.0, 1.0, 1.0, 3.0, 40)},
      {"NURBS", [] { return std::make_unique<wrNurbSurface>(bilinearPatch()); }, rectangle(0.1, 0.1, 0.9, 0.9, 40)},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<wrSurface> adaptor = c.adaptor();
    adaptor->tessellation = &params;
    GridFace grid(*adaptor);
    grid.addLoop(c.outline);
    grid.prepare();
    grid.build();
    const wrParamBox box = grid.face.paramBox();
    std::vector<double> uLines;
    std::vector<double> vLines;
    if (const auto* nurbs = dynamic_cast<const wrNurbSurface*>(adaptor.get())) {
      // At the knots and the parts between them: here 1/6 .. 5/6.
      for (const double u : nurbs->gridPositions(true, box.uMin, box.uMax))
        uLines.push_back(u);
      for (const double v : nurbs->gridPositions(false, box.vMin, box.vMax))
        vLines.push_back(v);
      EXPECT_EQ(uLines.size(), 5u);
      EXPECT_NEAR(uLines.front(), 1.0 / 6, 1e-12);
    } else {
      const wrParamGrid step = grid.grid();
      uLines = linesInside(step.originU, step.stepU, box.uMin, box.uMax);
      vLines = linesInside(step.originV, step.stepV, box.vMin, box.vMax);
    }
    expectRowsAt(grid.uRows, 0, uLines, c.name);
    expectRowsAt(grid.vRows, 1, vLines, c.name);
    // One stroke per line across a rectangle, from side to side.
    for (const wrGridRows* rows : {&grid.uRows, &grid.vRows})
      for (const auto& row : rows->rows())
        EXPECT_EQ(row.size(), 1u) << c.name;
    expectEndsOnTheBoundary(grid, c.name);
  }
}

TEST(FaceGridLines, HolesSplitTheLinesAndOneVertexLoopsKeepTheBoundaryCount)
{
  // Steps of 1 over the square 0..10 (a plane's bound is the edge length over sqrt 2):
  // lines at 1 .. 9 each way, those at 4, 5 and 6 cut in two by the hole.
  const QvModelerTessellationParams params = tessellation(std::numbers::sqrt2, 0.0);
  wrPlane adaptor(std::make_unique<QvGePlane>(QvGePoint3d(0, 0, 0), kX, kY));
  adaptor.tessellation = &params;
  GridFace grid(adaptor);
  grid.addLoop(rectangle(0.0, 0.0, 10.0, 10.0, 20));
  grid.addLoop(rectangle(3.5, 3.5, 6.5, 6.5, 6, true));
  grid.prepare();
  // A one-vertex loop ahead of the others has no step but counts among the vertices.
  wrParamVertex* apex = grid.vertices.allocate();
  apex->uv = QvGePoint2d(20.0, 20.0);
  grid.face.loops.insert(grid.face.loops.begin(), wrParamLoop{});
  grid.face.loops.front().vertices.push_back(apex);
  grid.build();
  for (const wrGridRows* rows : {&grid.uRows, &grid.vRows}) {
    ASSERT_EQ(rows->rows().size(), 9u);
    EXPECT_EQ(GridFace::edgeCount(*rows), 12u);
    for (std::size_t k = 0; k < 9; ++k)
      EXPECT_EQ(rows->rows()[k].size(), k >= 3 && k <= 5 ? 2u : 1u) << "line " << k + 1;
  }
  // The lines of constant v run along u, from the outer loop to the hole.
  const wrParamEdge* cut = grid.vRows.rows()[4][0];
  EXPECT_NEAR(cut->from->uv.x, 0.0, 1e-12);
  EXPECT_NEAR(cut->to->uv.x, 3.5, 1e-12);
  expectEndsOnTheBoundary(grid, "square with a hole");
}

TEST(FaceGridLines, NoLinesWithoutABoundOrAcrossANarrowFace)
{
  struct Case
  {
    const char* name;
    QvModelerTessellationParams params;
    Points outline;
  };
  const Case cases[] = {
      // Without a bound the grid is one cell, its lines just outside the face box.
      {"no bound", tessellation(0.0, 0.0), rectangle(0.0, 0.0, 10.0, 10.0, 4)},
      {"face narrower than the step", tessellation(10.0, 0.0), rectangle(0.0, 0.0, 1.0, 1.0, 4)},
  };
  for (const Case& c : cases) {
    wrPlane adaptor(std::make_unique<QvGePlane>(QvGePoint3d(0, 0, 0), kX, kY));
    adaptor.tessellation = &c.params;
    GridFace grid(adaptor);
    grid.addLoop(c.outline);
    grid.prepare();
    grid.build();
    EXPECT_TRUE(grid.uRows.rows().empty()) << c.name;
    EXPECT_TRUE(grid.vRows.rows().empty()) << c.name;
    EXPECT_TRUE(grid.pairs.vertices().empty()) << c.name;
  }
}

TEST(FaceGridLines, SortingOrdersByLineThenLowerEndAndDropsSliversAndRepeats)
{
  struct Case
  {
    const char* name;
    std::vector<HatchSegment> pieces;
    // The input index of each piece kept, in order.
    std::vector<std::int32_t> kept;
  };
  const Case cases[] = {
      {"lines by start, then by lower end",
       {{{2, 5}, {2, 6}}, {{1, 3}, {1, 4}}, {{2, 1}, {2, 2}}, {{1, 0}, {1, 1}}},
       {3, 1, 2, 0}},
      {"starts chained within 1e-10 are one line",
       {{{1 + 1.6e-10, 4}, {1 + 1.6e-10, 5}}, {{1, 2}, {1, 3}}, {{1 + 8e-11, 0}, {1 + 8e-11, 1}}},
       {2, 1, 0}},
      {"the lower end may be the end", {{{1, 4}, {1, 3}}, {{1, 2}, {1, 2.5}}}, {1, 0}},
      {"a piece of length 1e-7 goes", {{{1, 0}, {1, 1e-7}}, {{1, 1}, {1, 2}}}, {1}},
      {"of two coinciding pieces the first stays",
       {{{1, 0}, {1, 1}}, {{1, 5e-7}, {1, 1 + 5e-7}}, {{1, 2e-6}, {1, 1}}},
       {0, 2}},
  };
  for (const Case& c : cases) {
    HatchSegments segments;
    std::vector<wrStrokeEnds> ends;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      segments.append(c.pieces[i]);
      ends.push_back(wrStrokeEnds{std::int32_t(i), std::int32_t(100 + i)});
    }
    sortGridSegments(segments, ends);
    ASSERT_EQ(segments.length(), c.kept.size()) << c.name;
    ASSERT_EQ(ends.size(), c.kept.size()) << c.name;
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
      const HatchSegment& expected = c.pieces[std::size_t(c.kept[i])];
      const HatchSegment& piece = segments[std::uint32_t(i)];
      EXPECT_TRUE(piece.start.x == expected.start.x && piece.start.y == expected.start.y) << c.name << " piece " << i;
      EXPECT_TRUE(piece.end.x == expected.end.x && piece.end.y == expected.end.y) << c.name << " piece " << i;
      EXPECT_EQ(ends[i].start, c.kept[i]) << c.name;
      EXPECT_EQ(ends[i].end, 100 + c.kept[i]) << c.name;
    }
  }
  HatchSegments one;
  one.append(HatchSegment{{0, 0}, {0, 1}});
  std::vector<wrStrokeEnds> none;
  EXPECT_THROW(sortGridSegments(one, none), QvError);
}

TEST(FaceGridLines, LinesThroughBoundaryVerticesAreKeptOnce)
{
  // Steps of 1 over the diamond's box 0..10: the lines at 5 pass through two corners.
  const QvModelerTessellationParams params = tessellation(std::numbers::sqrt2, 0.0);
  wrPlane adaptor(std::make_unique<QvGePlane>(QvGePoint3d(0, 0, 0), kX, kY));
  adaptor.tessellation = &params;
  GridFace grid(adaptor);
  grid.addLoop({{5, 0}, {10, 5}, {5, 10}, {0, 5}});
  grid.prepare();
  grid.build();
  for (const wrGridRows* rows : {&grid.uRows, &grid.vRows}) {
    ASSERT_EQ(rows->rows().size(), 9u);
    for (const auto& row : rows->rows())
      EXPECT_EQ(row.size(), 1u);
    const wrParamEdge* middle = rows->rows()[4][0];
    EXPECT_NEAR((middle->to->uv - middle->from->uv).norm(), 10.0, 1e-8);
  }
  expectEndsOnTheBoundary(grid, "diamond");
}

TEST(FaceGridLines, HostileTessellationKeepsTheLineCountBounded)
{
  struct Case
  {
    const char* name;
    double edgeLength;
    double normalTolerance;
    std::size_t rows;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      // The grid stops at its cell cap: every line inside the box but the sides.
      {"tiny edge length", 1e-9, 0.0, std::size_t(kMaxIsolinesPerDirection - 1)},
      {"huge edge length", 1e300, 0.0, 0},
      {"not a number", nan, nan, 0},
  };
  for (const Case& c : cases) {
    const QvModelerTessellationParams params = tessellation(c.edgeLength, c.normalTolerance);
    wrPlane adaptor(std::make_unique<QvGePlane>(QvGePoint3d(0, 0, 0), kX, kY));
    adaptor.tessellation = &params;
    GridFace grid(adaptor);
    grid.addLoop(rectangle(0.0, 0.0, 10.0, 10.0, 4));
    grid.prepare();
    grid.build();
    EXPECT_EQ(grid.uRows.rows().size(), c.rows) << c.name;
    EXPECT_EQ(grid.vRows.rows().size(), c.rows) << c.name;
    EXPECT_EQ(grid.pairs.vertices().size(), 4 * c.rows) << c.name;
  }
}
