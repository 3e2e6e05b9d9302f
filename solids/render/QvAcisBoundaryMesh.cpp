#include "solids/render/QvAcisBoundaryMesh.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeCurve3d.h"
#include "geometry/QvGeParamRange.h"
#include "geometry/QvGeKind.h"
#include "geometry/QvGeNurbCurve2d.h"
#include "geometry/QvGeSurface.h"
#include "runtime/QvError.h"
#include "solids/modeler/QvModelerGeometryImpl.h"
#include "solids/render/QvAcisFaceQueries.h"
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include <algorithm>
#include <cmath>

namespace {

// How close a parameter point lies to a pole side to count as on it.
constexpr double kPoleTolerance = 1e-6;
// How close a point lies to a seam bound to count as on it.
constexpr double kSeamTolerance = 1e-9;
// Curve parameters this close are the same.
constexpr double kSameParam = 1e-10;
// The pair walk over one face use stops at this sample index.
constexpr std::size_t kMaxPairIndex = 10000;
// The most steps of one pair walk: one that does not end within them fails the body.
constexpr std::int32_t kMaxWalkSteps = 200000;

double coord(const QvGePoint2d& point, int d)
{
  return d == 0 ? point.x : point.y;
}

double& coord(QvGePoint2d& point, int d)
{
  return d == 0 ? point.x : point.y;
}

bool near(double a, double b, double tolerance)
{
  return std::fabs(a - b) <= tolerance;
}

// The parameter rectangle of a face use's surface with its seams and poles, by
// direction (0 u, 1 v).
struct Envelope
{
  explicit Envelope(wrSurface& adaptor)
      : domain(adaptor)
  {
  }

  double lower(int d) const { return d == 0 ? domain.uLo : domain.vLo; }
  double upper(int d) const { return d == 0 ? domain.uHi : domain.vHi; }
  double period(int d) const { return d == 0 ? domain.uPeriod : domain.vPeriod; }
  double seamJump(int d) const { return d == 0 ? domain.uSeamJump : domain.vSeamJump; }
  bool singularLower(int d) const { return d == 0 ? domain.singularULo : domain.singularVLo; }
  bool singularUpper(int d) const { return d == 0 ? domain.singularUHi : domain.singularVHi; }
  // The point lies on a singular side bounding direction d.
  bool onSingularSide(const QvGePoint2d& point, int d, double tolerance) const
  {
    return (singularLower(d) && near(coord(point, d), lower(d), tolerance)) ||
           (singularUpper(d) && near(coord(point, d), upper(d), tolerance));
  }
  // Moves each coordinate near a singular side onto it, the lower side first.
  void snapToPoles(QvGePoint2d& point) const
  {
    for (int d = 0; d < 2; ++d) {
      if (singularLower(d) && near(coord(point, d), lower(d), kPoleTolerance))
        coord(point, d) = lower(d);
      else if (singularUpper(d) && near(coord(point, d), upper(d), kPoleTolerance))
        coord(point, d) = upper(d);
    }
  }
  // A step in direction d crosses the seam; an infinite jump is no limit.
  bool crossesSeam(const QvGePoint2d& a, const QvGePoint2d& b, int d) const
  {
    return std::fabs(coord(a, d) - coord(b, d)) > seamJump(d);
  }

  wrSurfaceDomain domain;
};

// The row with points spread evenly where neighbours lie further apart than the steps
// (0 = no bound), save the closing step of a row that ends on its first point: that
// step crosses the seam.
std::vector<QvGePoint2d> filledRow(const QvGePoint2dArray& row, double stepU, double stepV)
{
  const auto parts = [](double distance, double step) {
    return std::fabs(step) > 1e-10 && distance > std::fabs(step)
               ? std::min(std::ceil(distance / std::fabs(step)), double(kMaxSpreadPoints))
               : 1.0;
  };
  const std::size_t n = row.length();
  const bool closedRow = n > 2 && row[0].coincides(row[std::uint32_t(n - 1)]);
  std::vector<QvGePoint2d> filled;
  for (std::size_t i = 0; i < n; ++i) {
    const QvGePoint2d& b = row[std::uint32_t(i)];
    if (i > 0 && !(closedRow && i + 1 == n)) {
      const QvGePoint2d& a = row[std::uint32_t(i - 1)];
      const double count = std::max(parts(std::fabs(b.x - a.x), stepU), parts(std::fabs(b.y - a.y), stepV));
      for (double k = 1.0; k < count; k += 1.0)
        filled.emplace_back(a.x + (b.x - a.x) * k / count, a.y + (b.y - a.y) * k / count);
    }
    filled.push_back(b);
  }
  return filled;
}

template <class T> void insertAt(std::vector<T>& list, std::size_t index, const T& value)
{
  if (index > list.size())
    throw QvError(eInvalidIndex);
  list.insert(list.begin() + std::ptrdiff_t(index), value);
}

} // namespace

void wrEdgeSamples::removeSample(std::size_t b)
{
  const auto removeFrom = [b](auto& list) {
    if (b >= list.size())
      throw QvError_InvalidIndex();
    list.erase(list.begin() + std::ptrdiff_t(b));
  };
  removeFrom(vertexIndices);
  removeFrom(params);
  for (wrEdgeFaceUse& use : faceUses)
    removeFrom(use.uvPoints);
}

wrEdgeFaceUse wrEdgeFaceUse::keyForCoedge(const QvBrLoopEdgeTraverser& coedge)
{
  wrEdgeFaceUse key;
  key.coedge = coedge;
  return key;
}

// Face table

void wrFaceTable::build(const QvBrBrep& body, const QvModelerTessellationParams* params)
{
  QvBrBrepFaceTraverser faces;
  std::size_t count = 0;
  if (faces.setBrep(body) == kBrOk)
    for (; !faces.done(); faces.next())
      ++count;
  m_entries.reserve(count);
  if (faces.setBrep(body) != kBrOk)
    return;
  for (; !faces.done(); faces.next()) {
    const QvBrFace face = faces.getFace();
    std::unique_ptr<wrSurface> adaptor = makeSurfaceAdaptor(face);
    if (!adaptor)
      continue;
    adaptor->tessellation = params;
    adaptor->isolineMode = false;
    adaptor->faceForward = face.getOrientToSurface();
    const bool usable = facePcurvesUsable(face, adaptor->geSurface());
    m_entries.push_back(wrFaceEntry{face, std::move(adaptor), usable});
  }
}

wrFaceEntry* wrFaceTable::find(const QvBrFace& face)
{
  for (wrFaceEntry& entry : m_entries)
    if (entry.face.isEqualTo(face))
      return &entry;
  return nullptr;
}

// Placing one edge's samples on one face around it.
class wrEdgePlacement
{
public:
  wrEdgePlacement(wrBoundaryMesh& mesh, wrEdgeSamples& record, const QvGeCurve3d& curve, double t0, std::size_t use)
      : m_mesh(mesh)
      , m_record(record)
      , m_curve(curve)
      , m_t0(t0)
      , m_use(use)
      , m_adaptor(*useRef().faceEntry->surface)
      , m_surface(m_adaptor.geSurface())
      , m_envelope(m_adaptor)
      , m_stepU(m_adaptor.maxStepU(true))
      , m_stepV(m_adaptor.maxStepV(true))
  {
  }

  // Gives every sample a parameter point on the face; false when a large step between
  // samples of one parameter cannot be resolved.
  bool place()
  {
    std::vector<QvGePoint2d>& u = uv();
    u.assign(m_record.sampleCount(), QvGePoint2d(kParamUnplaced, kParamUnplaced));
    std::int32_t inserted = 0;
    while (!uv().empty() && uv()[0].x == kParamUnplaced)
      placeSample(0, inserted);
    if (m_envelope.domain.anySingular && !uv().empty())
      m_envelope.snapToPoles(uv()[0]);
    if (m_record.sampleCount() > 1 && !walkPairs())
      return false;
    if (uv().size() == 1 && uv()[0].x == kParamUnplaced) {
      uv().clear();
      m_record.params.clear();
      m_record.vertexIndices.clear();
    }
    return true;
  }

private:
  wrEdgeFaceUse& useRef() { return m_record.faceUses[m_use]; }
  std::vector<QvGePoint2d>& uv() { return useRef().uvPoints; }
  double param(std::size_t i) const { return m_record.params.at(i); }
  const QvGePoint3d& vertex(std::size_t i) const
  {
    return m_mesh.m_vertexPool.at(std::size_t(m_record.vertexIndices.at(i)));
  }
  QvGePoint2d paramOn(const wrEdgeFaceUse& use, double t, const QvGePoint3d& point) const
  {
    return adaptorParamOf(use.paramCurve.get(), t - use.paramOffset, use.faceEntry->surface->geSurface(), point);
  }

  // Inserts a sample at b into every list: q for the face uses on this surface.
  void insertSample(std::int32_t vertexIndex, std::size_t b, double t, const QvGePoint2d& q, const QvGePoint3d& point)
  {
    insertAt(m_record.vertexIndices, b, vertexIndex);
    insertAt(m_record.params, b, t);
    for (wrEdgeFaceUse& use : m_record.faceUses)
      insertAt(use.uvPoints, b, use.faceEntry->surface.get() == &m_adaptor ? q : paramOn(use, t, point));
  }

  // A guard sample a tenth of the way from sample b towards sample to; false when every
  // try lands off the surface.
  bool guardSample(std::size_t b, std::size_t to, std::size_t at)
  {
    const double step = (param(to) - param(b)) * 0.1;
    const QvGePoint2d placed = uv()[b];
    QvGePoint3d point;
    QvGePoint2d q(kParamRejected, kParamRejected);
    double t = param(b);
    for (int i = 0; i < 10; ++i) {
      t += step;
      point = m_curve.evaluate(t);
      q = paramOn(useRef(), t, point);
      if (q.x != kParamRejected || q.coincides(placed))
        break;
    }
    if (q.x == kParamRejected)
      return false;
    insertSample(m_mesh.appendPoolPoint(point), at, t, q, point);
    return true;
  }

  // Places sample b; inserted counts the guard samples added before b. True when the
  // sample was dropped or guarded on both sides, so that the caller looks again.
  bool placeSample(std::size_t b, std::int32_t& inserted)
  {
    inserted = 0;
    uv()[b] = paramOn(useRef(), param(b), vertex(b));
    if (uv()[b].x == kParamRejected) {
      m_record.removeSample(b);
      return true;
    }
    if (!atDomainCorner(m_surface, uv()[b], kSeamTolerance))
      return false;
    if (b > 0 && guardSample(b, b - 1, b)) {
      ++inserted;
      ++b;
    }
    if (b + 1 >= m_record.sampleCount())
      return false;
    return guardSample(b, b + 1, b + 1);
  }

  // Pole fixes of the pair at k after sample k + 1 was placed.
  void fixPoles(std::size_t k)
  {
    std::vector<QvGePoint2d>& u = uv();
    if (m_envelope.onSingularSide(u[k], 0, kPoleTolerance))
      u[k].y = u[k + 1].y;
    if (m_envelope.onSingularSide(u[k], 1, kPoleTolerance))
      u[k].x = u[k + 1].x;
    m_envelope.snapToPoles(u[k + 1]);
  }

  bool walkPairs()
  {
    std::size_t k = 0;
    for (std::int32_t steps = 0; k + 1 < m_record.sampleCount() && k <= kMaxPairIndex; ++steps) {
      if (steps == kMaxWalkSteps)
        return false;
      if (uv()[k + 1].x == kParamUnplaced) {
        std::int32_t inserted = 0;
        const bool again = placeSample(k + 1, inserted);
        k += std::size_t(inserted);
        if (again)
          continue;
        if (m_envelope.domain.anySingular)
          fixPoles(k);
      }
      const QvGePoint2d a = uv()[k];
      const QvGePoint2d b = uv()[k + 1];
      int crossed = -1;
      for (int d = 0; d < 2 && crossed < 0; ++d)
        if (m_envelope.crossesSeam(a, b, d))
          crossed = d;
      if (crossed >= 0) {
        k = crossSeam(k, crossed);
        continue;
      }
      const bool jumpU = !near(m_stepU, 0.0, kSameParam) && std::fabs(a.x - b.x) > m_stepU;
      const bool jumpV = !near(m_stepV, 0.0, kSameParam) && std::fabs(a.y - b.y) > m_stepV;
      if (!jumpU && !jumpV) {
        ++k;
        continue;
      }
      if (m_envelope.domain.anySingular && ((!jumpU && (m_envelope.onSingularSide(a, 0, kPoleTolerance) ||
                                                        m_envelope.onSingularSide(b, 0, kPoleTolerance))) ||
                                            (!jumpV && (m_envelope.onSingularSide(a, 1, kPoleTolerance) ||
                                                        m_envelope.onSingularSide(b, 1, kPoleTolerance))))) {
        ++k;
        continue;
      }
      const bool sameParam = std::fabs(param(k) - param(k + 1)) <= kSameParam;
      if (m_surface.kind() == kGeNurbSurface && sameParam) {
        k = spread(k, jumpU, jumpV);
        continue;
      }
      if (sameParam)
        return false;
      k = insertMidpoint(k);
    }
    return true;
  }

  // Spreads the step of a degenerate NURBS edge along the straight line between its
  // ends, all on sample k's vertex.
  std::size_t spread(std::size_t k, bool jumpU, bool jumpV)
  {
    if (m_record.faceUses.size() > 1)
      return k + 1;
    const QvGePoint2d a = uv()[k];
    const QvGePoint2d b = uv()[k + 1];
    const double su = jumpU ? (std::fabs(a.x - b.x) + m_stepU / 2) / m_stepU : 0.0;
    const double sv = jumpV ? (std::fabs(a.y - b.y) + m_stepV / 2) / m_stepV : 0.0;
    const double wanted = std::max({su, sv, 0.0});
    const std::size_t n = wanted < kMaxSpreadPoints ? std::size_t(wanted) + 2 : std::size_t(kMaxSpreadPoints);
    std::vector<QvGePoint2d> points(n);
    for (std::size_t i = 0; i < n; ++i) {
      const double f = double(i) / double(n - 1);
      points[i] = QvGePoint2d(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f);
    }
    std::vector<QvGePoint2d>& u = uv();
    u.insert(u.begin() + std::ptrdiff_t(k + 1), points.begin(), points.end());
    const double t = param(k);
    const std::int32_t vertexIndex = m_record.vertexIndices[k];
    m_record.params.insert(m_record.params.begin() + std::ptrdiff_t(k + 1), n, t);
    m_record.vertexIndices.insert(m_record.vertexIndices.begin() + std::ptrdiff_t(k + 1), n, vertexIndex);
    return k + n + 1;
  }

  // A sample halfway between k and k + 1 in every face use; a face that refuses it
  // leaves the pair as it is.
  std::size_t insertMidpoint(std::size_t k)
  {
    const double tm = (param(k) + param(k + 1)) * 0.5;
    const QvGePoint3d point = m_curve.evaluate(tm);
    std::vector<QvGePoint2d> midpoints;
    for (const wrEdgeFaceUse& use : m_record.faceUses) {
      const QvGePoint2d q = paramOn(use, tm, point);
      if (q.x == kParamRejected)
        return k + 1;
      midpoints.push_back(q);
    }
    for (std::size_t i = 0; i < midpoints.size(); ++i)
      insertAt(m_record.faceUses[i].uvPoints, k + 1, midpoints[i]);
    insertAt(m_record.params, k + 1, tm);
    insertAt(m_record.vertexIndices, k + 1, m_mesh.appendPoolPoint(point));
    return k;
  }

  // The curve parameter between tA and tB where direction d meets the seam, by halving
  // the step.
  bool findSeamCrossing(int d, double tA, double tB, bool startHigh, double& t, QvGePoint2d& q, QvGePoint3d& point)
  {
    const double period = m_envelope.period(d);
    const double mid = (m_envelope.lower(d) + m_envelope.upper(d)) * 0.5;
    double h = std::fabs(tA - tB) * 0.5;
    // Each pass halves h or moves tA by it, so the bound is generous.
    for (int pass = 0; pass < 4096; ++pass) {
      if (std::fabs(h) <= 1e-11 || std::fabs(tA - tB) <= kSameParam)
        return false;
      t = std::min(tA + h, tB);
      point = m_curve.evaluate(t);
      q = paramOn(useRef(), t, point);
      double x = coord(q, d);
      if (x >= mid)
        x -= period;
      if (near(x, m_envelope.lower(d), kPoleTolerance))
        return true;
      if ((coord(q, d) >= mid) == startHigh)
        tA = t;
      else
        h *= 0.5;
    }
    return false;
  }

  // Seam crossing in direction d between samples k and k + 1: the sample on the seam is
  // doubled onto both bounds, or the crossing inside the pair gets a sample on each.
  std::size_t crossSeam(std::size_t k, int d)
  {
    const int o = 1 - d;
    const QvGePoint2d a = uv()[k];
    const QvGePoint2d b = uv()[k + 1];
    if (!m_envelope.crossesSeam(a, b, o) &&
        (m_envelope.onSingularSide(a, o, kSeamTolerance) || m_envelope.onSingularSide(b, o, kSeamTolerance)))
      return k + 1;
    const double lower = m_envelope.lower(d);
    const double upper = m_envelope.upper(d);
    const double period = m_envelope.period(d);
    QvGePoint2d shiftedA = a;
    QvGePoint2d shiftedB = b;
    const bool high = !(coord(a, d) >= coord(b, d));
    if (high)
      coord(shiftedB, d) -= period;
    else
      coord(shiftedA, d) -= period;
    bool onA = near(coord(shiftedA, d), lower, kSeamTolerance);
    bool onB = near(coord(shiftedB, d), lower, kSeamTolerance);
    if (onA && onB)
      return k + 1;
    if (m_surface.kind() == kGeSphere && !onA && !onB) {
      const QvGeParamRange range = uRange();
      onA = near(shiftedA.x, range.lower, kSameParam) || near(shiftedA.x, range.upper, kSameParam);
      onB = near(shiftedB.x, range.lower, kSameParam) || near(shiftedB.x, range.upper, kSameParam);
    }
    std::vector<std::pair<std::int32_t, double>> added;
    if (onA || onB) {
      const std::size_t from = onA ? k : k + 1;
      const double t = param(from);
      const QvGePoint3d point = m_curve.evaluate(t);
      QvGePoint2d copy = uv()[from];
      coord(copy, d) = (high == onA) ? upper : lower;
      const std::int32_t index = m_mesh.appendPoolPoint(point);
      insertAt(m_record.params, k + 1, t);
      insertAt(uv(), k + 1, copy);
      insertAt(m_record.vertexIndices, k + 1, index);
      added.emplace_back(index, t);
    } else {
      double t = 0.0;
      QvGePoint2d q;
      QvGePoint3d point;
      const bool startHigh = coord(uv()[k], d) > (lower + upper) * 0.5;
      if (!findSeamCrossing(d, param(k), param(k + 1), startHigh, t, q, point))
        return k + 1;
      if (m_curve.kind() == kGeEllipArc3d) {
        if (near(t, m_t0, kSameParam))
          t = m_t0;
        else if (t < m_t0)
          t += std::ceil((m_t0 - t) / kGeTwoPi) * kGeTwoPi;
      }
      const std::int32_t index = m_mesh.appendPoolPoint(point);
      // Inserted in turn at k + 1: A, then the copy on A's side, the copy on B's, B.
      QvGePoint2d onBSide = q;
      coord(onBSide, d) = high ? upper : lower;
      QvGePoint2d onASide = q;
      coord(onASide, d) = high ? lower : upper;
      for (const QvGePoint2d& side : {onBSide, onASide}) {
        insertAt(m_record.params, k + 1, t);
        insertAt(uv(), k + 1, side);
        insertAt(m_record.vertexIndices, k + 1, index);
      }
      added.emplace_back(index, t);
      added.emplace_back(index, t);
    }
    keepOtherFacesInStep(k, added);
    return k;
  }

  QvGeParamRange uRange() const
  {
    QvGeParamRange u;
    QvGeParamRange v;
    m_surface.getParamRanges(u, v);
    return u;
  }

  // The other face uses get a point for each sample inserted after k: a neighbour's
  // point when the new vertex coincides with the neighbour's, else their own.
  void keepOtherFacesInStep(std::size_t k, const std::vector<std::pair<std::int32_t, double>>& added)
  {
    const QvBrLoopEdgeTraverser& own = useRef().coedge;
    // The sample after the inserted ones: old B.
    const std::size_t after = k + 1 + added.size();
    for (std::size_t f = 0; f < m_record.faceUses.size(); ++f) {
      wrEdgeFaceUse& use = m_record.faceUses[f];
      if (f == m_use || use.coedge.isEqualTo(own))
        continue;
      for (std::size_t i = 0; i < added.size(); ++i) {
        const QvGePoint3d& point = m_mesh.m_vertexPool.at(std::size_t(added[i].first));
        QvGePoint2d chosen;
        if (point.coincides(vertex(k)))
          chosen = use.uvPoints.at(k);
        else if (after - i < m_record.sampleCount() && vertex(after - i).coincides(point) &&
                 k + 1 < use.uvPoints.size())
          chosen = use.uvPoints.at(k + 1);
        else
          chosen = paramOn(use, added[i].second, point);
        insertAt(use.uvPoints, k + 1 + i, chosen);
      }
    }
  }

  wrBoundaryMesh& m_mesh;
  wrEdgeSamples& m_record;
  const QvGeCurve3d& m_curve;
  // The start of the edge on its curve.
  double m_t0;
  std::size_t m_use;
  wrSurface& m_adaptor;
  const QvGeSurface& m_surface;
  Envelope m_envelope;
  double m_stepU;
  double m_stepV;
};

// Boundary mesh

wrBoundaryMesh::wrBoundaryMesh(std::vector<QvGePoint3d>& vertexPool)
    : m_vertexPool(vertexPool)
{
}

wrBoundaryMesh::~wrBoundaryMesh() = default;

std::int32_t wrBoundaryMesh::appendPoolPoint(const QvGePoint3d& point)
{
  m_vertexPool.push_back(point);
  return std::int32_t(m_vertexPool.size() - 1);
}

void wrBoundaryMesh::appendPoolPoints(const QvGePoint3dArray& source, std::vector<std::int32_t>& indices)
{
  const std::size_t first = m_vertexPool.size();
  m_vertexPool.insert(m_vertexPool.end(), source.begin(), source.end());
  for (std::size_t i = first; i < m_vertexPool.size(); ++i)
    indices.push_back(std::int32_t(i));
}

bool wrBoundaryMesh::build(const QvBrBrep& body, wrFaceTable& faces, const QvModelerTessellationParams& params)
{
  m_faces = &faces;
  QvBrBrepFaceTraverser faceWalk;
  if (faceWalk.setBrep(body) != kBrOk)
    return true;
  for (; !faceWalk.done(); faceWalk.next()) {
    QvBrFaceLoopTraverser loops;
    if (loops.setFace(faceWalk.getFace()) != kBrOk)
      continue;
    for (; !loops.done(); loops.next()) {
      const QvBrLoop loop = loops.getLoop();
      QvBrLoopEdgeTraverser coedges;
      const std::int32_t status = coedges.setLoop(loop);
      if (status == kBrEmptyContainer)
        addApexLoop(loop);
      else if (status == kBrOk && !placeLoopEdges(coedges, params))
        return false;
    }
  }
  return true;
}

void wrBoundaryMesh::addApexLoop(const QvBrLoop& loop)
{
  wrFaceEntry* entry = m_faces->find(loop.getFace());
  if (!entry)
    return;
  QvBrLoopVertexTraverser vertices;
  if (vertices.setLoop(loop) != kBrOk || vertices.done())
    return;
  QvGePoint3d apex;
  vertices.getVertex().getPoint(apex);
  wrApexLoop record;
  record.loop = loop;
  wrApexFaceUse use{entry, {}, loop};
  QvGePoint2dArray points;
  entry->surface->poleParamPoints(apex, &points);
  use.uvPoints = filledRow(points, entry->surface->sampleStep(true), entry->surface->sampleStep(false));
  const std::int32_t index = appendPoolPoint(apex);
  record.vertexIndices.assign(use.uvPoints.size(), index);
  record.faceUses.push_back(std::move(use));
  m_apexLoops.push_back(std::move(record));
}

bool wrBoundaryMesh::noStepBoundAround(const QvBrEdge& edge)
{
  QvBrEdgeLoopTraverser loops;
  if (loops.setEdge(edge) != kBrOk)
    return true;
  for (; !loops.done(); loops.next()) {
    wrFaceEntry* entry = m_faces->find(loops.getLoop().getFace());
    if (entry &&
        (std::fabs(entry->surface->sampleStep(true)) > 1e-10 || std::fabs(entry->surface->sampleStep(false)) > 1e-10))
      return false;
  }
  return true;
}

void wrBoundaryMesh::sampleEdge(const QvModelerTessellationParams& params, const QvBrEdge& edge,
                                const QvGeCurve3d& curve, wrEdgeSamples& record, double t0, double t1)
{
  const auto sample = [&](double t) {
    record.params.push_back(t);
    record.vertexIndices.push_back(appendPoolPoint(curve.evaluate(t)));
  };
  if (curve.kind() == kGeLineSeg3d) {
    sample(t0);
    sample(t1);
    return;
  }
  std::int32_t count = 6;
  if (noStepBoundAround(edge)) {
    if (params.pointsPerEdge == 0) {
      QvGePoint3dArray points;
      QvGeDoubleArray sampled;
      curve.samplePointsBetween(t0, t1, 0.0, points, &sampled);
      record.params.insert(record.params.end(), sampled.begin(), sampled.end());
      appendPoolPoints(points, record.vertexIndices);
      return;
    }
    count = std::clamp(params.pointsPerEdge, std::int32_t(6), kMaxPointsPerEdge);
  }
  // The steps are counted, so a step too small to move t still ends.
  const double step = (t1 - t0) / double(count - 1);
  sample(t0);
  for (std::int32_t i = 1; i + 1 < count; ++i)
    sample(t0 + step * i);
  sample(t1);
}

bool wrBoundaryMesh::placeLoopEdges(QvBrLoopEdgeTraverser& coedges, const QvModelerTessellationParams& params)
{
  coedges.restart();
  for (; !coedges.done(); coedges.next()) {
    const QvBrEdge edge = coedges.getEdge();
    const std::unique_ptr<QvGeCurve3d> curve(edge.getCurve());
    if (!curve)
      continue;
    double t0 = 0.0;
    double t1 = 0.0;
    if (!edgeParamRange(edge, *curve, t0, t1))
      continue;
    wrEdgeSamples record;
    record.isNurbs = curve->kind() == kGeNurbCurve3d;
    curvePeriod(*curve, &record.period);
    sampleEdge(params, edge, *curve, record, t0, t1);

    QvBrEdgeLoopTraverser loops;
    if (loops.setEdge(edge) == kBrOk) {
      for (; !loops.done() && record.sampleCount() > 0; loops.next()) {
        wrFaceEntry* entry = m_faces->find(loops.getLoop().getFace());
        if (!entry)
          continue;
        wrEdgeFaceUse use;
        use.faceEntry = entry;
        use.coedge.setEdgeAndLoop(loops);
        if (entry->hasParamCurves) {
          use.paramCurve = edgePcurveCopy(use.coedge, edge, curve.get(), entry->surface->geSurface(), nullptr);
          if (use.paramCurve)
            use.paramOffset =
                periodShiftOf(*use.paramCurve, record.period, record.params.front(), record.params.back());
        }
        record.faceUses.push_back(std::move(use));
        wrEdgePlacement placement(*this, record, *curve, t0, record.faceUses.size() - 1);
        if (!placement.place())
          return false;
      }
    }
    shareEndPoints(edge, record, t0, t1);
    record.edge = edge;
    m_edges.push_back(std::move(record));
  }
  return true;
}

void wrBoundaryMesh::shareEndPoints(const QvBrEdge& edge, wrEdgeSamples& record, double t0, double t1)
{
  QvBrVertex start;
  QvBrVertex end;
  if (record.params.empty() || !edge.getVertex1(start) || !edge.getVertex2(end))
    return;
  if (!edge.getOrientToCurve())
    std::swap(start, end);
  if (record.params.front() == t0)
    record.vertexIndices.front() = vertexPoint(start, record.vertexIndices.front());
  if (record.params.back() == t1)
    record.vertexIndices.back() = vertexPoint(end, record.vertexIndices.back());
}

std::int32_t wrBoundaryMesh::vertexPoint(const QvBrVertex& vertex, std::int32_t sampled)
{
  return m_vertexPoints.emplace(vertex.imp().entity, sampled).first->second;
}
