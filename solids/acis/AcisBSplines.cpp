#include "solids/acis/AcisBSplines.h"

#include "solids/acis/AcisError.h"

#include "geometry/QvGeNurbUtils.h"
#include "runtime/QvError.h"

#include <cmath>

namespace ACIS {
namespace {

constexpr EnumRow kBsFormRows[] = {
    {"open", kBsOpen}, {"closed", kBsClosed}, {"periodic", kBsPeriodic}, {"unknown", kBsUnknown}};
constexpr EnumRow kBsSingRows[] = {
    {"none", kBsSingNone}, {"low", kBsSingLow}, {"high", kBsSingHigh}, {"both", kBsSingBoth}};

// Each number of a record takes at least a digit and a separator.
constexpr std::size_t kMinNumberBytes = 2;

// From version 200 an enumeration token, before it an identifier naming the row.
std::int32_t readFormWord(AUXStreamIn& in, EnumTable table)
{
  if (in.version() >= kVersionHeaderStrings)
    return in.readEnum(table);
  return parseEnumWord(table, in.readTypeName());
}

void writeFormWord(AUXStreamOut& out, std::int32_t value, EnumTable table)
{
  if (out.version() >= kVersionHeaderStrings)
    out.writeEnum(value, table);
  else
    out.writeTypeName(enumName(table, value) ? enumName(table, value) : "unknown");
}

std::string readBSplineTypeName(AUXStreamIn& in)
{
  std::string type = in.readTypeName();
  if (!isBSplineTypeName(type))
    fail(kAcisMalformed);
  return type;
}

std::int32_t readDegree(AUXStreamIn& in)
{
  const std::int32_t degree = in.readLong();
  if (degree < 1 || degree > kMaxBSplineDegree)
    fail(kAcisMalformed);
  return degree;
}

// Control points implied by a flat knot vector; fewer than degree + 1, or more than
// the input can hold, are malformed.
std::int32_t controlCountOf(AUXStreamIn& in, const QvGeDoubleArray& knots, std::int32_t degree, int numbersEach)
{
  const std::int64_t count = std::int64_t(knots.length()) - degree - 1;
  if (count < degree + 1 || std::uint64_t(count) * numbersEach * kMinNumberBytes > in.source().left())
    fail(kAcisMalformed);
  return std::int32_t(count);
}

double readWeight(AUXStreamIn& in)
{
  const double weight = in.readDouble();
  if (!(weight > 0.0) || !std::isfinite(weight))
    fail(kAcisMalformed);
  return weight;
}

std::int32_t readKnotPairCount(AUXStreamIn& in)
{
  const std::int32_t pairs = readCount(in, 2 * kMinNumberBytes);
  if (pairs < 1)
    fail(kAcisMalformed);
  return pairs;
}

void readKnotPairs(AUXStreamIn& in, std::int32_t count, std::int32_t degree, QvGeDoubleArray& flat)
{
  KnotPairs pairs;
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const double value = in.readDouble();
    const std::int32_t multiplicity = in.readLong();
    if (!std::isfinite(value) || multiplicity < 1 || multiplicity > degree + 1 ||
        (!pairs.empty() && value < pairs.back().first))
      fail(kAcisMalformed);
    // Every knot stands for at most one control point, each of which the input holds.
    total += multiplicity;
    if (std::uint64_t(total) > in.source().left() + std::uint64_t(degree) + 2)
      fail(kAcisMalformed);
    pairs.emplace_back(value, multiplicity);
  }
  for (double knot : expandKnots(pairs))
    flat.append(knot);
}

void writePairs(AUXStreamOut& out, const KnotPairs& pairs)
{
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    out.writeDouble(pairs[i].first);
    out.writeLong(pairs[i].second);
    if ((i + 1) % 5 == 0)
      out.newLine();
  }
  if (pairs.size() % 5 != 0)
    out.newLine();
}

// The pairs of a flat knot vector.
KnotPairs pairsOf(const QvGeDoubleArray& flat, std::int32_t degree, double tolerance)
{
  return compressKnots(std::vector<double>(flat.begin(), flat.end()), degree, tolerance);
}

} // namespace

const EnumTable kBsFormTable = kBsFormRows;
const EnumTable kBsSingTable = kBsSingRows;

std::int32_t readCount(AUXStreamIn& in, std::size_t minBytes)
{
  const std::int32_t count = in.readLong();
  if (count < 0 || std::uint64_t(count) * minBytes > in.source().left())
    fail(kAcisMalformed);
  return count;
}

bool isBSplineTypeName(std::string_view name)
{
  return equalsNoCase(name, "nullbs") || equalsNoCase(name, "nubs") || equalsNoCase(name, "nurbs");
}

void readKnotList(AUXStreamIn& in, std::int32_t degree, QvGeDoubleArray& flat)
{
  readKnotPairs(in, readKnotPairCount(in), degree, flat);
}

void writeKnotList(AUXStreamOut& out, const KnotPairs& pairs)
{
  out.writeLong(std::int32_t(pairs.size()));
  out.newLine();
  writePairs(out, pairs);
}

// --- curves ---

void BS_2_3_Curve::setTypeName(std::string_view name)
{
  if (isBSplineTypeName(name))
    m_typeName = name;
}

double BS_2_3_Curve::knotSpan() const
{
  const QvGeKnotSequence& sequence = knots();
  if (sequence.isEmpty())
    throw QvError_InvalidIndex();
  return sequence[sequence.length() - 1] - sequence[0];
}

void BS_2_3_Curve::read(AUXStreamIn& in)
{
  const std::string type = readBSplineTypeName(in);
  m_typeName = type;
  if (isNull())
    return;
  const bool rational = equalsNoCase(type, "nurbs");
  const std::int32_t degree = readDegree(in);
  m_form = readFormWord(in, kBsFormTable);
  QvGeDoubleArray flat;
  readKnotList(in, degree, flat);
  const int numbersEach = m_dimension + rational;
  const std::int32_t count = controlCountOf(in, flat, degree, numbersEach);
  std::vector<double> coordinates;
  coordinates.reserve(std::size_t(count) * m_dimension);
  QvGeDoubleArray weights;
  for (std::int32_t i = 0; i < count; ++i) {
    for (int axis = 0; axis < m_dimension; ++axis)
      coordinates.push_back(in.readDouble());
    if (rational)
      weights.append(readWeight(in));
  }
  setNurbsData(degree, QvGeKnotSequence(flat, 1e-9), coordinates, weights);
}

void BS_2_3_Curve::write(AUXStreamOut& out) const
{
  if (out.version() <= 102)
    fail(kAcisInconsistent);
  out.writeTypeName(m_typeName);
  if (isNull())
    return;
  const std::int32_t p = degree();
  out.writeLong(p);
  writeFormWord(out, m_form, kBsFormTable);
  writeKnotList(out, pairsOf(knots().values(), p, knots().tolerance()));
  const bool rational = equalsNoCase(m_typeName, "nurbs");
  double coordinates[3];
  for (std::int32_t i = 0; i < controlPointCount(); ++i) {
    controlPointCoordinates(i, coordinates);
    for (int axis = 0; axis < m_dimension; ++axis)
      out.writeDouble(coordinates[axis]);
    if (rational)
      out.writeDouble(isRational() ? weightAt(i) : 1.0);
    out.newLine();
  }
}

double BS2_Curve::weightAt(std::int32_t index) const
{
  return m_curve.weights()[std::uint32_t(index)];
}

void BS2_Curve::setNurbsData(std::int32_t degree, const QvGeKnotSequence& knots, const std::vector<double>& coordinates,
                             const QvGeDoubleArray& weights)
{
  QvGePoint2dArray points;
  for (std::size_t i = 0; i + 1 < coordinates.size(); i += 2)
    points.append(QvGePoint2d(coordinates[i], coordinates[i + 1]));
  m_curve.assignNurbsData(degree, knots, points, weights);
}

void BS2_Curve::controlPointCoordinates(std::int32_t index, double* coordinates) const
{
  const QvGePoint2d point = m_curve.controlPoint(index);
  coordinates[0] = point.x;
  coordinates[1] = point.y;
}

void BS3_Curve::fromNurbCurve(const QvGeNurbCurve3d& curve)
{
  m_curve = curve;
  setTypeName(curve.hasWeights() ? "nurbs" : "nubs");
  std::int32_t degree = 0;
  bool rational = false, periodic = false;
  QvGeKnotSequence knots;
  QvGePoint3dArray points;
  QvGeDoubleArray weights;
  curve.getNurbsData(degree, rational, periodic, knots, points, weights);
  setForm(periodic ? kBsPeriodic : curve.isClosedCurve() ? kBsClosed : kBsOpen);
}

double BS3_Curve::weightAt(std::int32_t index) const
{
  return m_curve.weightValue(index);
}

void BS3_Curve::setNurbsData(std::int32_t degree, const QvGeKnotSequence& knots, const std::vector<double>& coordinates,
                             const QvGeDoubleArray& weights)
{
  QvGePoint3dArray points;
  for (std::size_t i = 0; i + 2 < coordinates.size(); i += 3)
    points.append(QvGePoint3d(coordinates[i], coordinates[i + 1], coordinates[i + 2]));
  m_curve.assignNurbsData(degree, knots, points, weights);
}

void BS3_Curve::controlPointCoordinates(std::int32_t index, double* coordinates) const
{
  const QvGePoint3d point = m_curve.controlPoint(index);
  coordinates[0] = point.x;
  coordinates[1] = point.y;
  coordinates[2] = point.z;
}

// --- surface ---

double BS3_Surface::knotU(std::int32_t index) const
{
  QvGeKnotSequence knots;
  getUKnots(knots);
  return index >= 0 && index < numKnotsU() ? knots[std::uint32_t(index)] : 0.0;
}

double BS3_Surface::knotV(std::int32_t index) const
{
  QvGeKnotSequence knots;
  getVKnots(knots);
  return index >= 0 && index < numKnotsV() ? knots[std::uint32_t(index)] : 0.0;
}

void BS3_Surface::setRangeU(double lower, double upper)
{
  setKnotRange(true, lower, upper);
}

void BS3_Surface::setRangeV(double lower, double upper)
{
  setKnotRange(false, lower, upper);
}

bool BS3_Surface::offsetControlNet(double distance)
{
  const std::int32_t nu = numControlPointsU(), nv = numControlPointsV();
  QvGePoint3dArray points;
  getControlPoints(points);
  if (nu <= 0 || nv <= 0 || std::int64_t(points.length()) != std::int64_t(nu) * nv)
    return false;
  const auto at = [&](std::int32_t i, std::int32_t j) { return points[std::uint32_t(i * nv + j)]; };
  // The difference to the nearest point of the row (du) or column (dv) that differs
  // from the point at (i, j) by more than the squared bound, or by more than the
  // default tolerance when there is none.
  const auto towards = [&](std::int32_t i, std::int32_t j, std::int32_t du, std::int32_t dv, double squaredBound,
                           QvGeVector3d& difference) {
    for (std::int32_t k = 1;; ++k) {
      const std::int32_t ni = i + k * du, nj = j + k * dv;
      if (ni < 0 || ni >= nu || nj < 0 || nj >= nv)
        return false;
      difference = at(ni, nj) - at(i, j);
      if (squaredBound > 0.0 ? difference.normSquared() > squaredBound : !difference.isZeroLength())
        return true;
    }
  };
  // The quadrants as their two directions: (+u, +v), (+v, -u), (-u, -v), (-v, +u).
  struct Quadrant
  {
    std::int32_t du1, dv1, du2, dv2;
    double squaredBound;
  };
  constexpr Quadrant kQuadrants[] = {{1, 0, 0, 1, 0.0}, {0, 1, -1, 0, 0.0}, {-1, 0, 0, -1, 0.0}, {0, -1, 1, 0, 1e-10}};
  QvGeDoubleArray weights;
  QvGeKnotSequence uKnots, vKnots;
  getWeights(weights);
  getUKnots(uKnots);
  getVKnots(vKnots);
  const auto greville = [](const QvGeKnotSequence& knots, std::int32_t index, std::int32_t degree) {
    double sum = 0.0;
    for (std::int32_t k = 1; k <= degree; ++k)
      sum += knots[std::uint32_t(index + k)];
    return degree > 0 ? sum / degree : knots[std::uint32_t(index)];
  };
  QvGePoint3dArray moved = points;
  for (std::int32_t i = 0; i < nu; ++i)
    for (std::int32_t j = 0; j < nv; ++j) {
      QvGeVector3d sum;
      for (const Quadrant& q : kQuadrants) {
        QvGeVector3d first, second;
        if (!towards(i, j, q.du1, q.dv1, q.squaredBound, first) || !towards(i, j, q.du2, q.dv2, q.squaredBound, second))
          continue;
        // Neighbours that run the same way (a folded net) give the quadrant no normal.
        const QvGeVector3d normal = first.cross(second);
        if (!normal.isZeroLength())
          sum += normal.unitCopy();
      }
      // A row collapsed into a pole has no distinct neighbour along it: the surface's
      // own normal at the point's Greville parameters stands in, so offsets of
      // spheres and cones keep their poles.
      if (sum.isZeroLength()) {
        QvGeVector3dArray derivatives;
        evaluateWithNormal(QvGePoint2d(greville(uKnots, i, degreeU()), greville(vKnots, j, degreeV())), 1, derivatives,
                           sum);
      }
      if (sum.isZeroLength())
        return false;
      moved.setAt(std::uint32_t(i * nv + j), at(i, j) + sum.unitCopy() * distance);
    }
  set(degreeU(), degreeV(), propertiesU(), propertiesV(), nu, nv, moved, weights, uKnots, vKnots);
  return true;
}

void BS3_Surface::setKnotRange(bool alongU, double lower, double upper)
{
  QvGeKnotSequence knotsU;
  QvGeKnotSequence knotsV;
  getUKnots(knotsU);
  getVKnots(knotsV);
  if ((alongU ? knotsU : knotsV).isEmpty())
    return;
  (alongU ? knotsU : knotsV).setRange(lower, upper);
  QvGePoint3dArray points;
  QvGeDoubleArray weights;
  getControlPoints(points);
  getWeights(weights);
  set(degreeU(), degreeV(), propertiesU(), propertiesV(), numControlPointsU(), numControlPointsV(), points, weights,
      knotsU, knotsV, tolerance());
}

void BS3_Surface::assignSurface(const QvGeNurbSurface& surface)
{
  *this = BS3_Surface();
  QvGeNurbSurface::assign(surface);
  QvGeDoubleArray weights;
  getWeights(weights);
  m_typeName = weights.isEmpty() ? "nubs" : "nurbs";
}

void BS3_Surface::assignSurface(const ABc_NURBSSurface& surface)
{
  QvGeNurbSurface converted;
  surface.toNurbSurface(converted);
  assignSurface(converted);
}

void BS3_Surface::read(AUXStreamIn& in)
{
  const std::string type = readBSplineTypeName(in);
  *this = BS3_Surface();
  m_typeName = type;
  if (isNull())
    return;
  std::int32_t degree[2];
  for (std::int32_t& value : degree)
    value = readDegree(in);
  const bool rational = equalsNoCase(type, "nurbs");
  if (rational) {
    const std::string word = in.readTypeName();
    if (!equalsNoCase(word, "both") && !equalsNoCase(word, "u") && !equalsNoCase(word, "v"))
      fail(kAcisInconsistent);
  }
  for (std::int32_t& form : m_form)
    form = readFormWord(in, kBsFormTable);
  for (std::int32_t& singularity : m_singularity)
    singularity = readFormWord(in, kBsSingTable);
  const std::int32_t pairsU = readKnotPairCount(in);
  const std::int32_t pairsV = readKnotPairCount(in);
  QvGeDoubleArray knots[2];
  readKnotPairs(in, pairsU, degree[0], knots[0]);
  readKnotPairs(in, pairsV, degree[1], knots[1]);
  const std::int32_t count[2] = {controlCountOf(in, knots[0], degree[0], 1),
                                 controlCountOf(in, knots[1], degree[1], 1)};
  const std::uint64_t total = std::uint64_t(count[0]) * std::uint64_t(count[1]);
  if (total * (3 + rational) * kMinNumberBytes > in.source().left())
    fail(kAcisMalformed);
  QvGePoint3dArray points;
  QvGeDoubleArray weights;
  points.setLength(std::uint32_t(total));
  if (rational)
    weights.setLength(std::uint32_t(total));
  for (std::int32_t j = 0; j < count[1]; ++j)
    for (std::int32_t i = 0; i < count[0]; ++i) {
      const std::uint32_t at = std::uint32_t(i) * std::uint32_t(count[1]) + std::uint32_t(j);
      QvGePoint3d& point = points.writableItem(at);
      point.x = in.readDouble();
      point.y = in.readDouble();
      point.z = in.readDouble();
      if (rational)
        weights.writableItem(at) = readWeight(in);
    }
  // The record's property bits: forms, and the pole bit shifted by the singularity;
  // set() derives the words again from the data.
  constexpr std::uint32_t kFormBits[] = {kOpen, kClosed, kClosed | 4, 0};
  set(degree[0], degree[1], kFormBits[m_form[0]] | (std::uint32_t(kNoDegenerateBoundary) << m_singularity[0]),
      kFormBits[m_form[1]] | (std::uint32_t(kNoDegenerateBoundary) << m_singularity[1]), count[0], count[1], points,
      weights, QvGeKnotSequence(knots[0]), QvGeKnotSequence(knots[1]));
}

void BS3_Surface::write(AUXStreamOut& out) const
{
  if (out.version() <= 102)
    fail(kAcisUnsupported);
  out.writeTypeName(m_typeName);
  if (isNull())
    return;
  out.writeLong(degreeU());
  out.writeLong(degreeV());
  const bool rational = equalsNoCase(m_typeName, "nurbs");
  if (rational)
    out.writeTypeName(isRationalInU() && isRationalInV() ? "both" : isRationalInV() && !isRationalInU() ? "v" : "u");
  for (std::int32_t form : m_form)
    writeFormWord(out, form, kBsFormTable);
  for (std::int32_t singularity : m_singularity)
    writeFormWord(out, singularity, kBsSingTable);
  QvGeKnotSequence knots[2];
  getUKnots(knots[0]);
  getVKnots(knots[1]);
  const KnotPairs pairsU = pairsOf(knots[0].values(), degreeU(), knots[0].tolerance());
  const KnotPairs pairsV = pairsOf(knots[1].values(), degreeV(), knots[1].tolerance());
  out.writeLong(std::int32_t(pairsU.size()));
  out.writeLong(std::int32_t(pairsV.size()));
  out.newLine();
  writePairs(out, pairsU);
  writePairs(out, pairsV);
  QvGePoint3dArray points;
  QvGeDoubleArray weights;
  getControlPoints(points);
  getWeights(weights);
  for (std::int32_t j = 0; j < numControlPointsV(); ++j)
    for (std::int32_t i = 0; i < numControlPointsU(); ++i) {
      const std::uint32_t at = std::uint32_t(i) * std::uint32_t(numControlPointsV()) + std::uint32_t(j);
      out.writeDouble(points[at].x);
      out.writeDouble(points[at].y);
      out.writeDouble(points[at].z);
      if (rational)
        out.writeDouble(weights.isEmpty() ? 1.0 : weights[at]);
      out.newLine();
    }
}

// --- summaries ---

double Summary_BS3_Curve::knotAt(std::int32_t index) const
{
  return index >= 0 && index < count() ? m_knots[std::size_t(index)] : 0.0;
}

void Summary_BS3_Curve::read(AUXStreamIn& in)
{
  const std::int32_t count = readCount(in, kMinNumberBytes);
  m_knots.resize(std::size_t(count));
  for (double& knot : m_knots)
    knot = in.readDouble();
}

void Summary_BS3_Curve::write(AUXStreamOut& out) const
{
  out.writeLong(count());
  for (double knot : m_knots)
    out.writeDouble(knot);
}

void Summary_BS3_Surface::read(AUXStreamIn& in)
{
  m_u.read(in);
  m_v.read(in);
}

void Summary_BS3_Surface::write(AUXStreamOut& out) const
{
  m_u.write(out);
  m_v.write(out);
}

} // namespace ACIS
