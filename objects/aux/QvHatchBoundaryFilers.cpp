#include "objects/aux/QvHatchBoundaryFilers.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDxfGroupCodes.h"
#include "entities/QvDbLoadChecks.h"
#include "geometry/QvGeCircArc2d.h"
#include "geometry/QvGeEllipArc2d.h"
#include "geometry/QvGeLineSeg2d.h"
#include "geometry/QvGeNurbCurve2d.h"
#include "objects/aux/QvHatchXDataFiler.h"

#include <cmath>

namespace {

// The fewest bits of a raw point (2RD), a double (BD), a vertex with its bulge.
constexpr std::uint32_t kRawPointBits = 128;
constexpr std::uint32_t kDoubleBits = 2;
// The bits of a double in DWG, one extended-data item.
constexpr std::uint32_t kItemBits = 64;
constexpr double kClosingTolerance = 1e-10;
constexpr double kAngleTolerance = 1e-10;

// The last vertex of a closed polyline that lies on the first goes, with its bulge.
void dropClosingVertex(QvGePolyline2d& polyline)
{
  QvGePoint2dArray vertices = polyline.vertices();
  if (!polyline.isClosed() || vertices.length() < 2 ||
      !vertices.last().coincides(vertices.first(), QvGeTolerance(kClosingTolerance, kClosingTolerance)))
    return;
  const std::uint32_t last = vertices.length() - 1;
  vertices.removeAt(last);
  polyline.setVertices(vertices);
  if (polyline.bulges().length() > last) {
    QvGeDoubleArray bulges = polyline.bulges();
    bulges.setLength(last);
    polyline.setBulges(bulges);
  }
}

// Data that makes no NURBS curve: degree 1 to the highest, more control points than the
// degree, knots = control points + degree + 1 and not decreasing, positive weights.
bool makesNurbCurve(std::int32_t degree, const QvGeDoubleArray& knots, const QvGePoint2dArray& points,
                    const QvGeDoubleArray& weights)
{
  if (degree < 1 || degree > kGeNurbMaxDegree || points.length() <= std::uint32_t(degree) ||
      knots.length() != points.length() + std::uint32_t(degree) + 1)
    return false;
  for (std::uint32_t i = 0; i < knots.length(); ++i)
    if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1]))
      return false;
  if (!(knots[std::uint32_t(degree)] < knots[points.length()]))
    return false;
  for (const QvGePoint2d& point : points)
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
      return false;
  for (const double weight : weights)
    if (!(weight > 0.0) || !std::isfinite(weight))
      return false;
  return weights.isEmpty() || weights.length() == points.length();
}

std::unique_ptr<QvGeCurve2d> makeSpline(std::int32_t degree, bool periodic, const QvGeDoubleArray& knots,
                                        const QvGePoint2dArray& points, const QvGeDoubleArray& weights, int error)
{
  if (!makesNurbCurve(degree, knots, points, weights))
    throw QvError(error);
  return std::make_unique<QvGeNurbCurve2d>(degree, QvGeKnotSequence(knots), points, weights, periodic);
}

// A circular arc by its angles from the x axis, clockwise ones measured clockwise.
std::unique_ptr<QvGeCurve2d> makeCircularArc(const QvGePoint2d& centre, double radius, double start, double end,
                                             bool counterClockwise, int error)
{
  if (!std::isfinite(radius) || !std::isfinite(start) || !std::isfinite(end))
    throw QvError(error);
  auto arc = std::make_unique<QvGeCircArc2d>();
  arc->assignArc(centre, radius, start, end, QvGeVector2d::xAxisVector, !counterClockwise);
  return arc;
}

// An elliptical arc by its parameters; a clockwise one has its minor axis on the right
// of the major axis, so that its parameters too run counter-clockwise in its own frame.
std::unique_ptr<QvGeCurve2d> makeEllipticArc(const QvGePoint2d& centre, const QvGeVector2d& major, double ratio,
                                             double start, double end, bool counterClockwise, int error)
{
  const double majorRadius = major.norm();
  if (!(majorRadius > 0.0) || !std::isfinite(majorRadius) || !std::isfinite(ratio) || !std::isfinite(start) ||
      !std::isfinite(end))
    throw QvError(error);
  const QvGeVector2d across = major.perpendicular();
  auto arc = std::make_unique<QvGeEllipArc2d>();
  arc->assignAxes(centre, major, counterClockwise ? across : -across, majorRadius, majorRadius * std::fabs(ratio),
                  start, end);
  return arc;
}

// The file form of an elliptical arc: parameters from the start, counter-clockwise.
struct EllipticArcData
{
  explicit EllipticArcData(const QvGeEllipArc2d& arc)
      : centre(arc.centerPoint()), major(arc.majorAxis()),
        ratio(arc.majorRadius() > 0.0 ? arc.minorRadius() / arc.majorRadius() : 0.0), start(arc.startAngle()),
        counterClockwise(!arc.isLeftHanded())
  {
    double sweep = arc.sweep();
    // A reversed arc is the same arc in the mirrored frame.
    if (sweep < 0.0) {
      counterClockwise = !counterClockwise;
      start = -start;
      sweep = -sweep;
    }
    end = start + sweep;
  }

  QvGePoint2d centre;
  QvGeVector2d major;
  double ratio;
  double start;
  double end = 0.0;
  bool counterClockwise;
};

// The whole turns of an angle beyond a half turn either way.
double wholeTurns(double angle)
{
  if (angle > kGePi)
    return std::floor((angle + kGePi) / kGeTwoPi) * kGeTwoPi;
  if (angle < -kGePi)
    return std::floor((kGePi - angle) / kGeTwoPi) * -kGeTwoPi;
  return 0.0;
}

// DXF gives an elliptical edge's ends as angles, memory as parameters.
double parameterToAngle(double parameter, double ratio)
{
  if (std::fabs(parameter) <= kAngleTolerance)
    return 0.0;
  if (std::fabs(parameter - kGeTwoPi) <= kAngleTolerance)
    return kGeTwoPi;
  return std::atan2(ratio * std::sin(parameter), std::cos(parameter)) + wholeTurns(parameter);
}

double angleToParameter(double angle, double ratio)
{
  if (std::fabs(angle) <= kAngleTolerance)
    return 0.0;
  if (std::fabs(angle - kGeTwoPi) <= kAngleTolerance)
    return kGeTwoPi;
  return std::atan2(std::sin(angle), ratio * std::cos(angle)) + wholeTurns(angle);
}


// The two forms through one description: the DWG form takes the values in order, the
// DXF form as groups of the codes given, with angles in degrees and elliptical ends as
// angles rather than parameters.
struct DwgOut
{
  QvDbDwgFiler* filer;
  void point(int, const QvGePoint2d& p) { filer->writePoint2d(p); }
  void vector(int, const QvGeVector2d& v) { filer->writeVector2d(v); }
  void real(int, double value) { filer->writeDouble(value); }
  void angle(int, double value) { filer->writeDouble(value); }
  void ellipseEnd(int, double parameter, double) { filer->writeDouble(parameter); }
  void flag(int, bool value) { filer->writeBool(value); }
  void integer(int, std::int32_t value) { filer->writeInt32(value); }
  // Extended data keeps a spline's degree in a 16-bit item.
  void degree(int, std::int32_t value)
  {
    if (dynamic_cast<QvHatchXDataFiler*>(filer))
      filer->writeInt16(std::int16_t(value));
    else
      filer->writeInt32(value);
  }
};

struct DxfOut
{
  QvDbDxfFiler* filer;
  void point(int code, const QvGePoint2d& p) { filer->writePoint2d(code, p, 16); }
  void vector(int code, const QvGeVector2d& v) { filer->writeVector2d(code, v, 16); }
  void real(int code, double value) { filer->writeDouble(code, value, 16); }
  void angle(int code, double value) { filer->writeAngle(code, value, 16); }
  void ellipseEnd(int code, double parameter, double ratio) { angle(code, parameterToAngle(parameter, ratio)); }
  void flag(int code, bool value) { filer->writeInt16(code, value); }
  void integer(int code, std::int32_t value)
  {
    if (groupCodeValueType(code) == kDxfInt32)
      filer->writeInt32(code, value);
    else
      filer->writeInt16(code, std::int16_t(value));
  }
  void degree(int code, std::int32_t value) { integer(code, value); }
};

// Readers add a count: DWG checks it against the bits left, DXF items end at the
// record's end.
struct DwgIn
{
  static constexpr int kError = eDwgNeedsRecovery;
  QvDbDwgFiler* filer;
  QvGePoint2d point() { return filer->readPoint2d(); }
  QvGeVector2d vector() { return filer->readVector2d(); }
  double real() { return filer->readDouble(); }
  double angle() { return filer->readDouble(); }
  double ellipseEnd(double) { return filer->readDouble(); }
  bool flag() { return filer->readBool(); }
  std::int32_t degree()
  {
    if (dynamic_cast<QvHatchXDataFiler*>(filer))
      return filer->readInt16();
    return filer->readInt32();
  }
  // Extended data holds a value per item: a count beyond the items left cannot be.
  std::int32_t count(std::uint32_t minimumBits)
  {
    const std::int32_t count = filer->readInt32();
    if (const auto* items = dynamic_cast<QvHatchXDataFiler*>(filer)) {
      const std::uint64_t itemsEach = (minimumBits + kItemBits - 1) / kItemBits;
      if (count < 0 || std::uint64_t(count) * itemsEach > items->itemsLeft())
        throw QvError_InvalidResBuf();
      return count;
    }
    return checkedDwgCount(filer, count, minimumBits);
  }
};

struct DxfIn
{
  static constexpr int kError = eBadDxfSequence;
  QvDxfSequence items;
  QvGePoint2d point() { return items.point2d(); }
  QvGeVector2d vector() { return items.point2d() - QvGePoint2d(); }
  double real() { return items.real(); }
  double angle() { return items.angle(); }
  double ellipseEnd(double ratio) { return angleToParameter(items.angle(), ratio); }
  bool flag() { return items.flag(); }
  std::int32_t integer() { return items.integer(); }
  std::int32_t degree() { return items.integer(); }
  std::int32_t count(std::uint32_t) { return items.integer(); }
};

template <class Out>
void writePolyline(Out out, const QvGePolyline2d& polyline)
{
  const bool bulged = polyline.hasBulges();
  const QvGePoint2dArray& vertices = polyline.vertices();
  out.flag(72, bulged);
  out.flag(73, polyline.isClosed());
  out.integer(93, std::int32_t(vertices.length()));
  for (std::uint32_t i = 0; i < vertices.length(); ++i) {
    out.point(10, vertices[i]);
    if (bulged)
      out.real(42, i < polyline.bulges().length() ? polyline.bulges()[i] : 0.0);
  }
}

template <class In>
std::unique_ptr<QvGePolyline2d> readPolyline(In in)
{
  const bool bulged = in.flag();
  const bool closed = in.flag();
  const std::int32_t count = in.count(kRawPointBits + (bulged ? kDoubleBits : 0));
  QvGePoint2dArray vertices;
  QvGeDoubleArray bulges;
  for (std::int32_t i = 0; i < count; ++i) {
    vertices.append(in.point());
    if (bulged)
      bulges.append(in.real());
  }
  auto polyline = std::make_unique<QvGePolyline2d>(vertices, bulges, closed);
  dropClosingVertex(*polyline);
  return polyline;
}

template <class Out>
void writeEdge(Out out, const QvGeCurve2d& edge)
{
  switch (hatchEdgeType(edge)) {
  case kHatchEdgeLine: {
    QvGePoint2d start;
    QvGePoint2d end;
    edge.getStartPoint(start);
    edge.getEndPoint(end);
    out.point(10, start);
    out.point(11, end);
    break;
  }
  case kHatchEdgeCircularArc: {
    const auto& arc = static_cast<const QvGeCircArc2d&>(edge);
    out.point(10, arc.center());
    out.real(40, arc.radius());
    out.angle(50, arc.startAngleFromXAxis());
    out.angle(51, arc.endAngleFromXAxis());
    out.flag(73, arc.sweep() > 0.0);
    break;
  }
  case kHatchEdgeEllipticArc: {
    const EllipticArcData arc(static_cast<const QvGeEllipArc2d&>(edge));
    out.point(10, arc.centre);
    out.vector(11, arc.major);
    out.real(40, arc.ratio);
    out.ellipseEnd(50, arc.start, arc.ratio);
    out.ellipseEnd(51, arc.end, arc.ratio);
    out.flag(73, arc.counterClockwise);
    break;
  }
  case kHatchEdgeSpline: {
    const auto& spline = static_cast<const QvGeNurbCurve2d&>(edge);
    const QvGeDoubleArray knots = spline.knotSequence().values();
    const bool rational = spline.isRational();
    out.degree(94, spline.curveDegree());
    out.flag(73, rational);
    out.flag(74, spline.isPeriodic());
    out.integer(95, std::int32_t(knots.length()));
    out.integer(96, spline.controlPointCount());
    for (const double knot : knots)
      out.real(40, knot);
    for (std::int32_t i = 0; i < spline.controlPointCount(); ++i) {
      out.point(10, spline.controlPoint(i));
      if (rational)
        out.real(42, spline.weights()[std::uint32_t(i)]);
    }
    break;
  }
  default: break;
  }
}

template <class In>
std::unique_ptr<QvGeCurve2d> readEdge(In in, std::int32_t type)
{
  switch (type) {
  case kHatchEdgeLine: {
    const QvGePoint2d start = in.point();
    return std::make_unique<QvGeLineSeg2d>(start, in.point());
  }
  case kHatchEdgeCircularArc: {
    const QvGePoint2d centre = in.point();
    const double radius = in.real();
    const double start = in.angle();
    const double end = in.angle();
    return makeCircularArc(centre, radius, start, end, in.flag(), In::kError);
  }
  case kHatchEdgeEllipticArc: {
    const QvGePoint2d centre = in.point();
    const QvGeVector2d major = in.vector();
    const double ratio = in.real();
    const double start = in.ellipseEnd(ratio);
    const double end = in.ellipseEnd(ratio);
    return makeEllipticArc(centre, major, ratio, start, end, in.flag(), In::kError);
  }
  case kHatchEdgeSpline: {
    const std::int32_t degree = in.degree();
    const bool rational = in.flag();
    const bool periodic = in.flag();
    const std::int32_t knotCount = in.count(kDoubleBits);
    const std::int32_t pointCount = in.count(kRawPointBits + (rational ? kDoubleBits : 0));
    QvGeDoubleArray knots;
    QvGePoint2dArray points;
    QvGeDoubleArray weights;
    for (std::int32_t i = 0; i < knotCount; ++i)
      knots.append(in.real());
    for (std::int32_t i = 0; i < pointCount; ++i) {
      points.append(in.point());
      if (rational)
        weights.append(in.real());
    }
    return makeSpline(degree, periodic, knots, points, weights, In::kError);
  }
  default: return nullptr;
  }
}

}

std::uint8_t hatchEdgeType(const QvGeCurve2d& edge)
{
  switch (edge.kind()) {
  case kGeLineSeg2d: return kHatchEdgeLine;
  case kGeCircArc2d: return kHatchEdgeCircularArc;
  case kGeEllipArc2d: return kHatchEdgeEllipticArc;
  case kGeNurbCurve2d: return kHatchEdgeSpline;
  default: return kHatchEdgeOther;
  }
}

void writeHatchPolylineLoop(QvDbDwgFiler* filer, const QvGePolyline2d& polyline)
{
  writePolyline(DwgOut{filer}, polyline);
}

std::unique_ptr<QvGePolyline2d> readHatchPolylineLoop(QvDbDwgFiler* filer)
{
  return readPolyline(DwgIn{filer});
}

void writeHatchEdge(QvDbDwgFiler* filer, const QvGeCurve2d& edge)
{
  writeEdge(DwgOut{filer}, edge);
}

std::unique_ptr<QvGeCurve2d> readHatchEdge(QvDbDwgFiler* filer, std::uint8_t type)
{
  return readEdge(DwgIn{filer}, type);
}

void writeDxfHatchPolylineLoop(QvDbDxfFiler* filer, const QvGePolyline2d& polyline)
{
  writePolyline(DxfOut{filer}, polyline);
}

std::unique_ptr<QvGePolyline2d> readDxfHatchPolylineLoop(QvDbDxfFiler* filer)
{
  return readPolyline(DxfIn{QvDxfSequence(filer)});
}

void writeDxfHatchEdge(QvDbDxfFiler* filer, const QvGeCurve2d& edge)
{
  writeEdge(DxfOut{filer}, edge);
}

std::unique_ptr<QvGeCurve2d> readDxfHatchEdge(QvDbDxfFiler* filer, std::int32_t type)
{
  std::unique_ptr<QvGeCurve2d> edge = readEdge(DxfIn{QvDxfSequence(filer)}, type);
  if (!edge)
    throw QvError(eInvalidGroupCode);
  return edge;
}

// ---- The next group of a fixed order ----

int QvDxfSequence::next()
{
  if (m_filer->atFieldsEnd())
    throw QvError(eBadDxfSequence);
  return m_filer->nextCode();
}

std::int32_t QvDxfSequence::integer()
{
  switch (groupCodeValueType(next())) {
  case kDxfInt32: return m_filer->readInt32();
  case kDxfInt8: return m_filer->readInt8();
  case kDxfBool: return m_filer->readBool();
  case kDxfReal:
  case kDxfAngle: {
    const double value = m_filer->readDouble();
    return std::isfinite(value) && std::fabs(value) < 2147483647.0 ? std::int32_t(value) : 0;
  }
  default: return m_filer->readInt16();
  }
}

double QvDxfSequence::real()
{
  next();
  return m_filer->readDouble();
}

double QvDxfSequence::angle()
{
  next();
  return m_filer->readAngle();
}

QvGePoint2d QvDxfSequence::point2d()
{
  next();
  return m_filer->readPoint2d();
}

QvGePoint3d QvDxfSequence::point3d()
{
  next();
  return m_filer->readPoint3d();
}

QvDbObjectId QvDxfSequence::reference()
{
  next();
  return m_filer->readObjectId();
}
