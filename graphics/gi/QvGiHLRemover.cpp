#include "graphics/gi/QvGiHLRemover.h"

#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiSegmentClipping.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

QV_DEFINE_MEMBERS(QvGiHLRemover, QvGiConveyorNode, u"QvGiHLRemover")

namespace {

constexpr double kPointTolerance = 1e-10;
constexpr double kVectorTolerance = 1e-10;
constexpr double kFlat = 1e-10;
constexpr double kLargest = std::numeric_limits<double>::max();

// A 2D segment with its smaller-x end first.
struct Segment
{
  Segment(double ax, double ay, double bx, double by)
  {
    if (ax > bx) {
      std::swap(ax, bx);
      std::swap(ay, by);
    }
    x1 = ax;
    y1 = ay;
    x2 = bx;
    y2 = by;
    slope = x1 == x2 ? kLargest : (y2 - y1) / (x2 - x1);
  }
  double yAt(double x) const { return (x - x1) * slope + y1; }

  double x1, y1, x2, y2, slope;
};

bool between(double a, double b, double c)
{
  return a == c || (a < b && b < c) || (a > b && b > c);
}

double cross(double ax, double ay, double bx, double by)
{
  return ax * by - ay * bx;
}

} // namespace

// The cells of the processing run: what each holds and how a segment finds them.
class QvGiHLRemover::Grid
{
public:
  struct Cell
  {
    std::vector<const TriangleData*> triangles;
    std::vector<Segment> edges;
    std::vector<std::pair<const PolylineData*, std::uint32_t>> segments;
  };

  Grid(std::uint32_t cellsPerSide, const QvGeExtents3d& extents)
      : n(std::int32_t(cellsPerSide))
      , ox(extents.minPoint().x)
      , oy(extents.minPoint().y)
      , dx((extents.maxPoint().x - ox) / cellsPerSide)
      , dy((extents.maxPoint().y - oy) / cellsPerSide)
      , cells(std::size_t(cellsPerSide) * cellsPerSide)
  {
  }

  // A value on a cell boundary belongs to the lower cell; values off the grid are
  // held one step outside it.
  std::int32_t column(double x) const { return index((x - ox - kPointTolerance) / dx); }
  std::int32_t row(double y) const { return index((y - oy - kPointTolerance) / dy); }
  Cell* at(std::int32_t c, std::int32_t r)
  {
    if (c < 0 || r < 0 || c >= n || r >= n)
      return nullptr;
    return &cells[std::size_t(c) + std::size_t(n) * std::size_t(r)];
  }

  // Every cell the segment from a to b passes through or touches: column by column,
  // the rows its piece in that column spans.
  template <class Register> void walk(const QvGePoint3d& a, const QvGePoint3d& b, const Register& add)
  {
    const Segment s(a.x, a.y, b.x, b.y);
    const std::int32_t last = std::min(column(s.x2), n - 1);
    for (std::int32_t c = std::max(column(s.x1), 0); c <= last; ++c) {
      double ya = s.y1;
      double yb = s.y2;
      if (s.x1 != s.x2) {
        ya = s.yAt(std::max(s.x1, ox + c * dx));
        yb = s.yAt(std::min(s.x2, ox + (c + 1) * dx));
      }
      const std::int32_t top = std::min(row(std::max(ya, yb)), n - 1);
      for (std::int32_t r = std::max(row(std::min(ya, yb)), 0); r <= top; ++r)
        if (Cell* cell = at(c, r))
          add(*cell);
    }
  }

  const std::int32_t n;
  const double ox, oy, dx, dy;
  std::vector<Cell> cells;

private:
  std::int32_t index(double value) const
  {
    if (!(value > -1.0))
      return -1;
    return value >= double(n) ? n : std::int32_t(value);
  }
};

void QvGiHLRemover::enable(bool on)
{
  m_enabled = on;
  updateSources();
}

void QvGiHLRemover::sinkPolyline(std::int32_t count, const QvGePoint3d* points)
{
  if (count < 2 || !context() || !std::all_of(points, points + count, [](const QvGePoint3d& p) { return isFinite(p); }))
    return;
  const SubEntityTraitsRecord& traits = context()->currentEffectiveTraits();
  PolylineData& polyline = m_polylines.emplace_back();
  polyline.color = std::int32_t(traits.color);
  polyline.lineweight = traits.lineweight;
  polyline.points.assign(points, points + count);
  m_segmentCount += std::uint32_t(count - 1);
  for (std::int32_t i = 0; i < count; ++i)
    m_extents.addPoint(points[i]);
}

void QvGiHLRemover::sinkTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2, const QvGeVector3d*)
{
  const QvGePoint3d* v = vertexList();
  const QvGePoint3d a = v[i0];
  const QvGePoint3d b = v[i1];
  const QvGePoint3d c = v[i2];
  if (!context() || !isFinite(a) || !isFinite(b) || !isFinite(c))
    return;
  const QvGeVector3d ab = b - a;
  const QvGeVector3d ac = c - a;
  if (ab.isZeroLength() || ac.isZeroLength() || ab.parallelWithin(ac))
    return;
  const SubEntityTraitsRecord& traits = context()->currentEffectiveTraits();
  TriangleData& triangle = m_triangles.emplace_back();
  triangle.vertices[0] = a;
  triangle.vertices[1] = b;
  triangle.vertices[2] = c;
  triangle.color = std::int32_t(traits.color);
  triangle.lineweight = traits.lineweight;
  const QvGeVector3d toFirst = (a - b) / (a - b).norm();
  const QvGeVector3d toThird = (c - b) / (c - b).norm();
  triangle.normal = toFirst.cross(toThird);
  triangle.d = -triangle.normal.dot(b - QvGePoint3d());
  for (const QvGePoint3d& p : triangle.vertices)
    m_extents.addPoint(p);
}

void QvGiHLRemover::clear()
{
  m_polylines.clear();
  m_triangles.clear();
  m_segmentCount = 0;
  m_extents = QvGeExtents3d();
}

void QvGiHLRemover::emitRun(const PolylineData& polyline, const QvGePoint2d& from, const QvGePoint2d& to)
{
  QvGiConveyorContext& ctx = *context();
  ctx.traitsInterface().setPackedColor(std::uint32_t(polyline.color));
  ctx.traitsInterface().setLwValue(polyline.lineweight);
  ctx.applyEffectiveTraits();
  const QvGePoint3d run[] = {{from.x, from.y, 0.0}, {to.x, to.y, 0.0}};
  destination().emitPolyline(2, run, nullptr, nullptr, -1);
}

void QvGiHLRemover::emitAllVisible()
{
  for (const PolylineData& polyline : m_polylines)
    for (std::size_t i = 0; i + 1 < polyline.points.size(); ++i) {
      const QvGePoint3d& a = polyline.points[i];
      const QvGePoint3d& b = polyline.points[i + 1];
      if (a.x != b.x || a.y != b.y)
        emitRun(polyline, {a.x, a.y}, {b.x, b.y});
    }
}

void QvGiHLRemover::process()
{
  if (!context())
    return;
  const double width = m_extents.maxPoint().x - m_extents.minPoint().x;
  const double height = m_extents.maxPoint().y - m_extents.minPoint().y;
  if (m_polylines.empty() || !(width > 0.0) || !(height > 0.0)) {
    // Flat in x or y every triangle stands edge-on: nothing is hidden.
    emitAllVisible();
    clear();
    return;
  }
  const std::uint32_t side = std::max(1u, std::uint32_t(std::ceil(std::sqrt(double(m_segmentCount)))));
  Grid grid(side, m_extents);

  for (const PolylineData& polyline : m_polylines) {
    for (std::uint32_t i = 0; i + 1 < polyline.points.size(); ++i)
      grid.walk(polyline.points[i], polyline.points[i + 1],
                [&](Grid::Cell& cell) { cell.segments.emplace_back(&polyline, i); });
    if (abortRequested())
      return;
  }
  for (const TriangleData& triangle : m_triangles) {
    const QvGePoint3d* v = triangle.vertices;
    const auto [minX, maxX] = std::minmax({v[0].x, v[1].x, v[2].x});
    const auto [minY, maxY] = std::minmax({v[0].y, v[1].y, v[2].y});
    for (std::int32_t r = std::max(grid.row(minY), 0); r <= std::min(grid.row(maxY), grid.n - 1); ++r)
      for (std::int32_t c = std::max(grid.column(minX), 0); c <= std::min(grid.column(maxX), grid.n - 1); ++c)
        grid.at(c, r)->triangles.push_back(&triangle);
    for (int k = 0; k < 3; ++k) {
      const QvGePoint3d& from = v[k];
      const QvGePoint3d& to = v[(k + 1) % 3];
      const Segment edge(from.x, from.y, to.x, to.y);
      grid.walk(from, to, [&](Grid::Cell& cell) { cell.edges.push_back(edge); });
    }
    if (abortRequested())
      return;
  }

  const double length =
      std::max((m_extents.minPoint() - QvGePoint3d()).norm(), (m_extents.maxPoint() - QvGePoint3d()).norm());
  const double depthTolerance = length * kPointTolerance;
  std::vector<QvGePoint2d> splits;
  for (std::int32_t r = 0; r < grid.n; ++r) {
    for (std::int32_t c = 0; c < grid.n; ++c) {
      Grid::Cell& cell = *grid.at(c, r);
      const double x0 = grid.ox + c * grid.dx;
      const double y0 = grid.oy + r * grid.dy;
      const double xR = x0 + grid.dx;
      const double yT = y0 + grid.dy;
      splits.reserve(cell.edges.size() + 2);
      for (const auto& [polyline, index] : cell.segments) {
        if (abortRequested())
          return;
        const QvGePoint3d& a = polyline->points[index];
        const QvGePoint3d& b = polyline->points[index + 1];
        Segment s(a.x, a.y, b.x, b.y);
        const auto snap = [](double& value, double to) {
          if (std::abs(value - to) <= kPointTolerance)
            value = to;
        };
        snap(s.x1, x0);
        snap(s.x2, x0);
        snap(s.x1, xR);
        snap(s.x2, xR);
        if (s.x2 < x0 || s.x1 > xR)
          continue;
        if (s.x1 < x0)
          s = Segment(x0, s.yAt(x0), s.x2, s.y2);
        if (s.x2 > xR)
          s = Segment(s.x1, s.y1, xR, s.yAt(xR));
        snap(s.y1, y0);
        snap(s.y2, y0);
        snap(s.y1, yT);
        snap(s.y2, yT);
        const bool firstLow = s.y1 < s.y2;
        double& loX = firstLow ? s.x1 : s.x2;
        double& loY = firstLow ? s.y1 : s.y2;
        double& hiX = firstLow ? s.x2 : s.x1;
        double& hiY = firstLow ? s.y2 : s.y1;
        if (hiY < y0 || loY > yT)
          continue;
        if (std::abs(s.slope) > kFlat) {
          const double sx = s.x1;
          const double sy = s.y1;
          if (loY < y0) {
            loX = sx + (y0 - sy) / s.slope;
            loY = y0;
          }
          if (hiY > yT) {
            hiX = sx + (yT - sy) / s.slope;
            hiY = yT;
          }
        }
        splits.clear();
        splits.emplace_back(s.x1, s.y1);
        splits.emplace_back(s.x2, s.y2);
        const double ux = s.x2 - s.x1;
        const double uy = s.y2 - s.y1;
        for (const Segment& t : cell.edges) {
          const double wx = t.x2 - t.x1;
          const double wy = t.y2 - t.y1;
          const double det = uy * wx - ux * wy;
          if (det == 0.0 ||
              det * det / ((wx * wx + wy * wy) * (ux * ux + uy * uy)) <= kVectorTolerance * kVectorTolerance)
            continue;
          const double k = ((t.y1 - s.y1) * wx - (t.x1 - s.x1) * wy) / det;
          const double x = s.x1 + k * ux;
          const double y = s.y1 + k * uy;
          if (between(s.x1, x, s.x2) && between(s.y1, y, s.y2) && between(t.x1, x, t.x2) && between(t.y1, y, t.y2))
            splits.emplace_back(x, y);
        }
        const QvGePoint2d origin = splits.front();
        sortByDistanceFrom(splits.data(), splits.data() + splits.size(), origin);
        bool open = false;
        QvGePoint2d start;
        for (std::size_t k = 0; k + 1 < splits.size(); ++k) {
          const QvGePoint2d& p = splits[k];
          const QvGePoint2d& q = splits[k + 1];
          if ((p - q).normSquared() <= 1e-10)
            continue;
          const QvGePoint2d m((p.x + q.x) * 0.5, (p.y + q.y) * 0.5);
          const double mz = std::abs(a.y - b.y) >= std::abs(a.x - b.x) ? a.z + (m.y - a.y) * (b.z - a.z) / (b.y - a.y)
                                                                       : a.z + (m.x - a.x) * (b.z - a.z) / (b.x - a.x);
          bool hidden = false;
          for (const TriangleData* triangle : cell.triangles) {
            const QvGePoint3d* v = triangle->vertices;
            const double total = std::abs(cross(v[1].x - v[0].x, v[1].y - v[0].y, v[2].x - v[1].x, v[2].y - v[1].y));
            const double a0x = v[0].x - m.x, a0y = v[0].y - m.y;
            const double a1x = v[1].x - m.x, a1y = v[1].y - m.y;
            const double a2x = v[2].x - m.x, a2y = v[2].y - m.y;
            const double sum = std::abs(cross(a1x, a1y, a2x, a2y)) + std::abs(cross(a0x, a0y, a1x, a1y)) +
                               std::abs(cross(a2x, a2y, a0x, a0y));
            if (std::abs(sum - total) > total * kPointTolerance)
              continue;
            const QvGeVector3d& nrm = triangle->normal;
            const double zt = std::abs(nrm.z) <= kFlat ? kLargest : -(nrm.x * m.x + nrm.y * m.y + triangle->d) / nrm.z;
            if (zt < mz - depthTolerance) {
              hidden = true;
              break;
            }
          }
          if (hidden && open) {
            emitRun(*polyline, start, p);
            open = false;
          } else if (!hidden && !open) {
            start = p;
            open = true;
          }
        }
        if (open)
          emitRun(*polyline, start, splits.back());
      }
      if (abortRequested())
        return;
    }
  }
  clear();
}
