#include "solids/acis/AcisGeometry.h"

#include "solids/acis/AcisBSplines.h"
#include "solids/acis/AcisError.h"
#include "solids/acis/AcisFile.h"
#include "solids/acis/AcisSubtypeBases.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCone.h"
#include "geometry/QvGeCylinder.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeTorus.h"

#include <cmath>

namespace ACIS {
namespace {

constexpr std::int32_t kVersionAxes = 103;
constexpr std::int32_t kVersionConeScale = 400;

[[noreturn]] void lacks()
{
  fail(kAcisNoOperation);
}

template <class Base> struct DefinitionRow
{
  const char* name;
  std::unique_ptr<Base> (*make)(File&);
};
template <class Base, class T> std::unique_ptr<Base> makeDefinition(File& model)
{
  return std::make_unique<T>(&model);
}

constexpr DefinitionRow<CurveDef> kCurveDefs[] = {
    {"ellipse", makeDefinition<CurveDef, EllipseDef>},
    {"intcurve", makeDefinition<CurveDef, IntcurveDef>},
    {"straight", makeDefinition<CurveDef, StraightDef>},
    {"degenerate_curve", makeDefinition<CurveDef, Degenerate_curveDef>},
    {"null_curve", makeDefinition<CurveDef, Null_curveDef>},
};
constexpr DefinitionRow<SurfaceDef> kSurfaceDefs[] = {
    {"cone", makeDefinition<SurfaceDef, ConeDef>},     {"plane", makeDefinition<SurfaceDef, PlaneDef>},
    {"sphere", makeDefinition<SurfaceDef, SphereDef>}, {"spline", makeDefinition<SurfaceDef, SplineDef>},
    {"torus", makeDefinition<SurfaceDef, TorusDef>},   {"null_surface", makeDefinition<SurfaceDef, Null_surfaceDef>},
};

// An identifier from the table (any case) and the definition's fields; 1359 for a name
// the table lacks.
template <class Base, std::size_t N>
std::unique_ptr<Base> readDefinition(const DefinitionRow<Base> (&table)[N], File& model, AUXStreamIn& in)
{
  const std::string name = in.readTypeName();
  for (const DefinitionRow<Base>& row : table)
    if (equalsNoCase(name, row.name)) {
      std::unique_ptr<Base> definition = row.make(model);
      definition->read(in);
      return definition;
    }
  fail(kAcisInconsistent);
}

void writeDefinition(GeometryDef& definition, AUXStreamOut& out)
{
  out.writeTypeName(definition.name());
  definition.write(out);
}

// A subtype read in place of one held before: the model owns both, and "ref" may
// share the old one, so it is only let go. A "ref" to no subtype is malformed.
SUBTYPE_OBJECT* readHeldSubtype(File* model, AUXStreamIn& in)
{
  if (!model)
    fail(kAcisInconsistent);
  SUBTYPE_OBJECT* subtype = readSubtype(*model, in);
  if (!subtype)
    fail(kAcisMalformed);
  return subtype;
}

void writeHeldSubtype(SUBTYPE_OBJECT* subtype, AUXStreamOut& out)
{
  if (!subtype)
    fail(kAcisInconsistent);
  writeSubtype(*subtype, out);
}

QvGeVector3d unitOr(const QvGeVector3d& vector, const QvGeVector3d& fallback)
{
  return vector.isZeroLength() ? fallback : vector.unitCopy();
}

// The NURBS form of the arc between two angles.
QvGeNurbCurve3d nurbsEllipse(const QvGeEllipArc3d& whole, double start, double end)
{
  QvGeEllipArc3d arc = whole;
  arc.assignAngles(start, end);
  return QvGeNurbCurve3d(arc, 4);
}

} // namespace

QvGeParamRange unboundedRange()
{
  QvGeParamRange range;
  range.tolerance = 1e-12;
  return range;
}

// --- CurveDef ---

void CurveDef::read(AUXStreamIn& in)
{
  if (in.version() >= kVersionEnumWords)
    in.readInterval(m_range);
}

void CurveDef::write(AUXStreamOut& out)
{
  if (out.version() >= kVersionEnumWords)
    out.writeInterval(m_range);
}

QvGePoint3d CurveDef::evaluate(double) const
{
  lacks();
}

double CurveDef::startParam() const
{
  lacks();
}

double CurveDef::endParam() const
{
  lacks();
}

double CurveDef::period() const
{
  lacks();
}

double CurveDef::paramOf(const QvGePoint3d&) const
{
  fail(kAcisInconsistent);
}

bool CurveDef::getNurbs(QvGeNurbCurve3d&, const QvGeParamRange&) const
{
  return false;
}

QvGeCurve3d* CurveDef::makeGeCurve(const QvGeParamRange&) const
{
  return nullptr;
}

// --- StraightDef ---

void StraightDef::read(AUXStreamIn& in)
{
  m_root = in.readPosition();
  m_direction = in.readVector();
  CurveDef::read(in);
}

void StraightDef::write(AUXStreamOut& out)
{
  out.writePosition(m_root);
  out.writeVector(m_direction);
  CurveDef::write(out);
}

QvGePoint3d StraightDef::evaluate(double t) const
{
  return m_root + m_direction * t;
}

double StraightDef::startParam() const
{
  return range().boundedBelow ? range().lower : -HUGE_VAL;
}

double StraightDef::endParam() const
{
  return range().boundedAbove ? range().upper : HUGE_VAL;
}

double StraightDef::paramOf(const QvGePoint3d& point) const
{
  const double length = m_direction.normSquared();
  if (length == 0.0)
    fail(kAcisInconsistent);
  return (point - m_root).dot(m_direction) / length;
}

bool StraightDef::getNurbs(QvGeNurbCurve3d& curve, const QvGeParamRange& range) const
{
  curve = QvGeNurbCurve3d(QvGeLineSeg3d(m_root, m_root + m_direction));
  if (range.isBounded())
    curve.setParamRange(range);
  return true;
}

QvGeCurve3d* StraightDef::makeGeCurve(const QvGeParamRange& range) const
{
  auto* segment = new QvGeLineSeg3d(m_root, m_root + m_direction);
  if (range.isBounded())
    segment->setParamRange(range);
  return segment;
}

const QvGeNurbCurve3d* StraightDef::nurbsCurve() const
{
  lacks();
}

std::unique_ptr<StraightDef> StraightDef::cloneInto(File& model) const
{
  return std::make_unique<StraightDef>(&model, m_root, m_direction);
}

// --- EllipseDef ---

EllipseDef::EllipseDef(File* model, const QvGeEllipArc3d& arc)
    : CurveDef(model)
    , m_arc(arc)
    , m_normal(arc.normalVector())
    , m_majorAxis(arc.majorAxis())
    , m_ratio(arc.majorRadius() == 0.0 ? 1.0 : arc.minorRadius() / arc.majorRadius())
{
}

void EllipseDef::read(AUXStreamIn& in)
{
  const QvGePoint3d centre = in.readPosition();
  m_normal = in.readVector();
  m_majorAxis = in.readVector();
  m_ratio = in.readDouble();
  const double major = m_majorAxis.norm();
  const QvGeVector3d minorDirection = m_normal.cross(m_majorAxis);
  m_arc = QvGeEllipArc3d();
  m_nurbs.reset();
  if (major > 0.0 && !minorDirection.isZeroLength())
    m_arc.assignAxes(centre, m_majorAxis.unitCopy(), minorDirection.unitCopy(), major, std::abs(m_ratio) * major, 0.0,
                     2 * kGePi);
  CurveDef::read(in);
}

void EllipseDef::write(AUXStreamOut& out)
{
  out.writePosition(m_arc.centerPoint());
  out.writeVector(m_normal);
  out.writeVector(m_majorAxis);
  out.writeDouble(m_ratio);
  CurveDef::write(out);
}

QvGeVector3d EllipseDef::normal() const
{
  return unitOr(m_normal, QvGeVector3d(0.0, 0.0, 1.0));
}

QvGePoint3d EllipseDef::evaluate(double t) const
{
  return m_arc.centerPoint() + m_arc.majorAxis() * std::cos(t) + m_arc.minorAxis() * std::sin(t);
}

double EllipseDef::endParam() const
{
  return 2 * kGePi;
}

double EllipseDef::period() const
{
  return 2 * kGePi;
}

double EllipseDef::paramOf(const QvGePoint3d& point) const
{
  const QvGeVector3d offset = point - m_arc.centerPoint();
  const double major = m_arc.majorRadius();
  const double minor = m_arc.minorRadius();
  if (major == 0.0 || minor == 0.0)
    fail(kAcisInconsistent);
  const double x = offset.dot(m_arc.majorAxis()) / (major * major);
  const double y = offset.dot(m_arc.minorAxis()) / (minor * minor);
  return std::atan2(y, x);
}

bool EllipseDef::getNurbs(QvGeNurbCurve3d& curve, const QvGeParamRange& range) const
{
  curve = range.isBounded() ? nurbsEllipse(m_arc, range.lower, range.upper) : nurbsEllipse(m_arc, 0.0, 2 * kGePi);
  return true;
}

const QvGeNurbCurve3d* EllipseDef::nurbsCurve() const
{
  if (!m_nurbs)
    m_nurbs = std::make_unique<QvGeNurbCurve3d>(range().isBounded() ? nurbsEllipse(m_arc, range().lower, range().upper)
                                                                    : nurbsEllipse(m_arc, -kGePi, kGePi));
  return m_nurbs.get();
}

std::unique_ptr<EllipseDef> EllipseDef::cloneInto(File& model) const
{
  auto copy = std::make_unique<EllipseDef>(&model);
  copy->m_arc = m_arc;
  copy->m_normal = m_normal;
  copy->m_majorAxis = m_majorAxis;
  copy->m_ratio = m_ratio;
  copy->setRange(range());
  return copy;
}

QvGeCurve3d* EllipseDef::makeGeCurve(const QvGeParamRange& range) const
{
  auto* arc = new QvGeEllipArc3d(m_arc);
  if (range.isBounded())
    arc->assignAngles(range.lower, range.upper);
  return arc;
}

// --- IntcurveDef ---

void IntcurveDef::read(AUXStreamIn& in)
{
  if (in.version() < kVersionAxes)
    fail(kAcisInconsistent);
  m_reversed = in.readLogical(kReverseLogical);
  m_subtype = readHeldSubtype(model(), in);
  m_reversedNurbs.reset();
  CurveDef::read(in);
}

void IntcurveDef::write(AUXStreamOut& out)
{
  if (out.version() < kVersionAxes)
    fail(kAcisInconsistent);
  out.writeLogical(m_reversed, kReverseLogical);
  writeHeldSubtype(m_subtype, out);
  CurveDef::write(out);
}

void IntcurveDef::setSubtype(SUBTYPE_OBJECT* subtype)
{
  if (m_subtype)
    fail(kAcisInconsistent);
  m_subtype = subtype;
}

void IntcurveDef::checkSubtype() const
{
  if (!m_subtype)
    fail(kAcisInconsistent);
}

bool IntcurveDef::parameterCurves(const BS2_Curve* (&curves)[2], const SurfaceDef* (&surfaces)[2]) const
{
  const auto* intCur = dynamic_cast<const Int_cur*>(m_subtype);
  if (!intCur)
    return false;
  const Int_cur::ParameterCurves sides = intCur->parameterCurves();
  for (int which : {0, 1}) {
    curves[which] = sides.curves[which];
    surfaces[which] = sides.surfaces[which];
  }
  return true;
}

const QvGeNurbCurve3d* IntcurveDef::nurbsCurve() const
{
  const auto* intCur = dynamic_cast<const Int_cur*>(m_subtype);
  const BS3_Curve* approximation = intCur ? intCur->approximation() : nullptr;
  if (!approximation)
    return nullptr;
  if (!m_reversed)
    return &approximation->curve();
  if (!m_reversedNurbs) {
    m_reversedNurbs = std::make_unique<QvGeNurbCurve3d>(approximation->curve());
    m_reversedNurbs->reverseParameter();
  }
  return m_reversedNurbs.get();
}

static const Int_cur& intCurOf(const SUBTYPE_OBJECT* subtype)
{
  const auto* intCur = dynamic_cast<const Int_cur*>(subtype);
  if (!intCur || !intCur->approximation())
    fail(kAcisInconsistent);
  return *intCur;
}

double IntcurveDef::startParam() const
{
  return intCurOf(m_subtype).approximation()->curve().startParameter();
}

double IntcurveDef::endParam() const
{
  return intCurOf(m_subtype).approximation()->curve().endParameter();
}

bool IntcurveDef::isPeriodic() const
{
  const auto* intCur = dynamic_cast<const Int_cur*>(m_subtype);
  if (!intCur)
    fail(kAcisInconsistent);
  return intCur->isClosed();
}

double IntcurveDef::period() const
{
  return intCurOf(m_subtype).paramSpan();
}

double IntcurveDef::paramOf(const QvGePoint3d& point) const
{
  if (m_reversed) {
    const QvGeNurbCurve3d* curve = nurbsCurve();
    if (!curve)
      fail(kAcisInconsistent);
    return curve->paramAtPoint(point);
  }
  return intCurOf(m_subtype).paramOf(point);
}

bool IntcurveDef::getNurbs(QvGeNurbCurve3d& curve, const QvGeParamRange& range) const
{
  const QvGeNurbCurve3d* source = nurbsCurve();
  if (!source)
    return false;
  curve = *source;
  if (range.isBounded())
    curve.setParamRange(range);
  return true;
}

QvGeCurve3d* IntcurveDef::makeGeCurve(const QvGeParamRange& range) const
{
  auto curve = std::make_unique<QvGeNurbCurve3d>();
  return getNurbs(*curve, range) ? curve.release() : nullptr;
}

// --- Degenerate_curveDef ---

void Degenerate_curveDef::read(AUXStreamIn& in)
{
  m_point = in.readPosition();
  CurveDef::read(in);
}

void Degenerate_curveDef::write(AUXStreamOut& out)
{
  out.writePosition(m_point);
  CurveDef::write(out);
}

// --- SurfaceDef ---

void SurfaceDef::read(AUXStreamIn& in)
{
  if (in.version() >= kVersionEnumWords) {
    in.readInterval(m_uRange);
    in.readInterval(m_vRange);
  }
}

void SurfaceDef::write(AUXStreamOut& out)
{
  if (out.version() >= kVersionEnumWords) {
    out.writeInterval(m_uRange);
    out.writeInterval(m_vRange);
  }
}

// --- PlaneDef ---

PlaneDef::PlaneDef(File* model, const QvGePoint3d& root, const QvGeVector3d& normal)
    : SurfaceDef(model)
    , m_root(root)
    , m_normal(normal.unitCopy())
    , m_uDirection(m_normal.orthogonalVector())
{
}

PlaneDef::PlaneDef(File* model, const QvGePoint3d& root, const QvGeVector3d& normal, const QvGeVector3d& uDirection)
    : SurfaceDef(model)
    , m_root(root)
    , m_normal(normal.unitCopy())
    , m_uDirection(uDirection.unitCopy())
{
}

void PlaneDef::reverseNormal()
{
  m_normal = (-m_normal).unitCopy();
}

void PlaneDef::transformBy(const QvGeMatrix4x4& matrix)
{
  m_root.applyMatrix(matrix);
  m_normal.applyMatrix(matrix);
  m_uDirection.applyMatrix(matrix);
}

void PlaneDef::read(AUXStreamIn& in)
{
  m_root = in.readPosition();
  m_normal = in.readVector();
  m_uDirection = QvGeVector3d(1.0, 0.0, 0.0);
  m_reverseV = false;
  if (in.version() >= kVersionAxes) {
    m_uDirection = in.readVector();
    if (m_uDirection.isZeroLength())
      m_uDirection = m_normal.orthogonalVector();
    m_reverseV = in.readLogical(kVDirLogical);
  }
  SurfaceDef::read(in);
}

void PlaneDef::write(AUXStreamOut& out)
{
  out.writePosition(m_root);
  out.writeVector(m_normal);
  if (out.version() >= kVersionAxes) {
    out.writeVector(m_uDirection);
    out.writeLogical(m_reverseV, kVDirLogical);
  }
  SurfaceDef::write(out);
}

QvGePlane PlaneDef::plane() const
{
  const QvGeVector3d vAxis = unitOr(m_normal.cross(m_uDirection), m_uDirection.orthogonalVector());
  return QvGePlane(m_root, m_uDirection, vAxis);
}

QvGeSurface* PlaneDef::makeGeSurface() const
{
  return new QvGePlane(plane());
}

bool PlaneDef::closestPoint(const QvGePoint3d& point, QvGePoint3d& closest) const
{
  const QvGeVector3d normal = unitOr(m_normal, QvGeVector3d(0.0, 0.0, 1.0));
  closest = point + normal * (m_root - point).dot(normal);
  return true;
}

// The bilinear patch of a plane over bounded ranges: corners (u low, v low), (u low,
// v high), (u high, v low), (u high, v high).
bool planePatch(const QvGePlane& plane, const QvGeParamRange& u, const QvGeParamRange& v, BS3_Surface& surface)
{
  if (!u.isBounded() || !v.isBounded())
    return false;
  QvGePoint3dArray corners;
  for (double uValue : {u.lower, u.upper})
    for (double vValue : {v.lower, v.upper})
      corners.append(plane.evaluate(QvGePoint2d(uValue, vValue)));
  QvGeDoubleArray knotsU, knotsV;
  for (double value : {u.lower, u.lower, u.upper, u.upper})
    knotsU.append(value);
  for (double value : {v.lower, v.lower, v.upper, v.upper})
    knotsV.append(value);
  QvGeNurbSurface patch;
  patch.set(1, 1, 17, 17, 2, 2, corners, QvGeDoubleArray(), QvGeKnotSequence(knotsU), QvGeKnotSequence(knotsV));
  surface.assignSurface(patch);
  return true;
}

bool PlaneDef::makeApproximation(BS3_Surface& surface, const QvGeParamRange& u, const QvGeParamRange& v) const
{
  return planePatch(plane(), u, v, surface);
}

// --- ConeDef ---

ConeDef::ConeDef(File* model, const QvGeEllipArc3d& base, double sine, double cosine)
    : SurfaceDef(model)
    , m_base(model, base)
    , m_sine(sine)
    , m_cosine(cosine)
    , m_uScale(base.majorRadius())
{
}

ConeDef::ConeDef(File* model, const QvGePoint3d& firstCentre, double firstRadius, const QvGePoint3d& secondCentre,
                 double secondRadius)
    : ConeDef(model, firstCentre, firstRadius, secondCentre, secondRadius, QvGeVector3d())
{
}

ConeDef::ConeDef(File* model, const QvGeEllipArc3d& first, const QvGeEllipArc3d& second)
    : ConeDef(model, first.centerPoint(), first.majorRadius(), second.centerPoint(), second.majorRadius(),
              (first.majorRadius() >= second.majorRadius() ? first : second).majorAxisDirection())
{
}

ConeDef::ConeDef(File* model, const QvGePoint3d& firstCentre, double firstRadius, const QvGePoint3d& secondCentre,
                 double secondRadius, const QvGeVector3d& reference)
    : ConeDef(model)
{
  const bool firstWider = firstRadius >= secondRadius;
  const QvGePoint3d& centre = firstWider ? firstCentre : secondCentre;
  const double wide = firstWider ? firstRadius : secondRadius;
  const double narrow = firstWider ? secondRadius : firstRadius;
  const QvGeVector3d along = (firstWider ? secondCentre : firstCentre) - centre;
  const double height = along.norm();
  const double slant = std::hypot(wide - narrow, height);
  if (slant == 0.0)
    fail(kAcisInconsistent);
  // Circles about one centre give a flat ring: the axis is then any normal.
  const QvGeVector3d normal = height > 0.0 ? along / height : QvGeVector3d(0.0, 0.0, 1.0);
  const QvGeVector3d across = reference - normal * reference.dot(normal);
  const QvGeVector3d major = across.isZeroLength() ? normal.orthogonalVector().unitCopy() : across.unitCopy();
  m_base = EllipseDef(model, QvGeEllipArc3d(centre, major, normal.cross(major), wide, wide, 0.0, kGeTwoPi));
  m_sine = -(wide - narrow) / slant;
  m_cosine = height / slant;
  m_uScale = wide;
}

void ConeDef::read(AUXStreamIn& in)
{
  m_base.read(in);
  m_sine = in.readDouble();
  m_cosine = in.readDouble();
  m_uScale = m_base.arc().majorRadius();
  if (in.version() >= kVersionConeScale)
    m_uScale = in.readDouble();
  m_reversed = in.version() >= kVersionAxes && in.readLogical(kReverseLogical);
  if (m_base.arc().majorRadius() == 0.0)
    fail(kAcisMalformed);
  m_geometry.reset();
  SurfaceDef::read(in);
}

void ConeDef::write(AUXStreamOut& out)
{
  m_base.write(out);
  out.writeDouble(m_sine);
  out.writeDouble(m_cosine);
  if (out.version() >= kVersionConeScale)
    out.writeDouble(m_uScale);
  if (out.version() >= kVersionAxes)
    out.writeLogical(m_reversed, kReverseLogical);
  SurfaceDef::write(out);
}

int ConeDef::geKind() const
{
  if (std::abs(m_cosine) <= 1e-8)
    return kSurfacePlane;
  const bool circle = m_base.arc().isCircle(QvGeTolerance(1e-8, 1e-8));
  if (std::abs(m_sine) <= 1e-8)
    return circle ? kSurfaceCylinder : kSurfaceEllipCylinder;
  return circle ? kSurfaceCone : kSurfaceEllipCone;
}

const QvGeSurface& ConeDef::geometry() const
{
  if (m_geometry)
    return *m_geometry;
  const QvGeEllipArc3d& arc = m_base.arc();
  const QvGePoint3d& centre = arc.centerPoint();
  const QvGeVector3d normal = axis();
  const QvGeVector3d major = arc.majorAxisDirection();
  const double majorRadius = arc.majorRadius();
  const double minorRadius = arc.minorRadius();
  const QvGeParamRange height = unboundedRange();
  switch (geKind()) {
  case kSurfacePlane:
    m_geometry = std::make_unique<QvGePlane>(centre, major, arc.minorAxisDirection());
    break;
  case kSurfaceCylinder: {
    auto cylinder = std::make_unique<QvGeCylinder>(majorRadius, centre, normal, major, height, -kGePi, kGePi);
    cylinder->setOuterNormal(m_cosine >= 0.0);
    m_geometry = std::move(cylinder);
    break;
  }
  case kSurfaceCone:
    m_geometry = std::make_unique<QvGeCone>(m_cosine, m_sine, centre, majorRadius, normal, major, height, -kGePi, kGePi);
    break;
  case kSurfaceEllipCone:
    m_geometry = std::make_unique<QvGeEllipCone>(m_cosine, m_sine, centre, minorRadius, majorRadius, normal, major,
                                                 height, -kGePi, kGePi);
    break;
  default: {
    auto cylinder =
        std::make_unique<QvGeEllipCylinder>(minorRadius, majorRadius, centre, normal, major, height, -kGePi, kGePi);
    cylinder->setOuterNormal(m_cosine >= 0.0);
    m_geometry = std::move(cylinder);
  }
  }
  return *m_geometry;
}

QvGeEllipArc3d ConeDef::sectionAt(double u) const
{
  const QvGeEllipArc3d& arc = m_base.arc();
  const double major = arc.majorRadius() * (1.0 - u * m_sine);
  const double ratio = arc.minorRadius() / arc.majorRadius();
  return QvGeEllipArc3d(arc.centerPoint() - axis() * (arc.majorRadius() * m_cosine * u), arc.majorAxisDirection(),
                        arc.minorAxisDirection(), major, ratio * major, -kGePi, kGePi);
}

bool ConeDef::makeApproximation(BS3_Surface& surface, const QvGeParamRange& u, const QvGeParamRange& v) const
{
  const QvGeEllipArc3d& arc = m_base.arc();
  if (geKind() == kSurfacePlane)
    return planePatch(QvGePlane(arc.centerPoint(), arc.majorAxisDirection(), arc.minorAxisDirection()), u, v, surface);
  if (!u.isBounded())
    return false;
  const double ends[2] = {m_cosine >= 0.0 ? -u.upper : u.lower, m_cosine >= 0.0 ? -u.lower : u.upper};
  // The section's rational quadratic form, its knots on [-pi, pi], gives v.
  const ABc_NURBSEllipse base(sectionAt(0.0), -kGePi, kGePi, 1);
  if (base.isEmpty())
    return false;
  const bool cylinder = std::abs(m_sine) <= 1e-8;
  const QvGePoint3d apex =
      cylinder ? QvGePoint3d() : arc.centerPoint() - axis() * (arc.majorRadius() * m_cosine / m_sine);
  const std::int32_t count = base.controlPointCount();
  QvGePoint3dArray points;
  QvGeDoubleArray weights;
  bool collapsed[2] = {false, false};
  for (int row = 0; row < 2; ++row) {
    collapsed[row] = !cylinder && ends[row] * m_sine - 1.0 >= -1e-10;
    const ABc_NURBSEllipse section = collapsed[row] ? base : ABc_NURBSEllipse(sectionAt(ends[row]), -kGePi, kGePi, 1);
    if (section.controlPointCount() != count)
      return false;
    for (std::int32_t j = 0; j < count; ++j) {
      points.append(collapsed[row] ? apex : section.controlPoints()[std::size_t(j)].point());
      weights.append(base.controlPoints()[std::size_t(j)].w);
    }
  }
  QvGeDoubleArray knotsU, knotsV;
  for (double value : {ends[0], ends[0], ends[1], ends[1]})
    knotsU.append(value);
  for (double value : base.knots().knots())
    knotsV.append(value);
  const std::uint32_t propertiesU =
      collapsed[0] || collapsed[1] ? 1 + (collapsed[0] ? 32 : 0) + (collapsed[1] ? 64 : 0) : 17;
  QvGeNurbSurface approximation;
  approximation.set(1, 2, propertiesU, 30, 2, count, points, weights, QvGeKnotSequence(knotsU, 1e-9),
                    QvGeKnotSequence(knotsV));
  surface.assignSurface(approximation);
  return true;
}

QvGeSurface* ConeDef::makeGeSurface() const
{
  return static_cast<QvGeSurface*>(geometry().duplicate());
}

bool ConeDef::closestPoint(const QvGePoint3d& point, QvGePoint3d& closest) const
{
  return geometry().footOfPoint(point, closest);
}

Plane* Plane::cloneInto(File& model) const
{
  const PlaneDef& source = definition();
  auto* copy = new Plane(model);
  PlaneDef& target = copy->definition();
  target.m_root = source.m_root;
  target.m_normal = source.m_normal;
  target.m_uDirection = source.m_uDirection;
  target.m_reverseV = source.m_reverseV;
  target.setRanges(source.uRange(), source.vRange());
  return copy;
}

// --- SphereDef ---

SphereDef::SphereDef(File* model)
    : SurfaceDef(model)
    , m_sphere(1.0, QvGePoint3d(), QvGeVector3d(0.0, 1.0, 0.0), QvGeVector3d(1.0, 0.0, 0.0), -kGePi / 2, kGePi / 2, -kGePi,
               kGePi)
{
}

SphereDef::SphereDef(File* model, const QvGePoint3d& centre, double radius, const QvGeVector3d& reference,
                     const QvGeVector3d& pole)
    : SurfaceDef(model)
    , m_centre(centre)
    , m_radius(radius)
    , m_reference(reference)
    , m_pole(pole)
    , m_sphere(radius, centre, pole, reference, -kGePi / 2, kGePi / 2, -kGePi, kGePi)
{
}

void SphereDef::read(AUXStreamIn& in)
{
  m_centre = in.readPosition();
  m_radius = in.readDouble();
  if (in.version() >= kVersionAxes) {
    m_reference = in.readVector();
    m_pole = in.readVector();
    m_reverseV = in.readLogical(kVDirLogical);
  }
  if (m_reference.isZeroLength() || m_pole.isZeroLength() || m_reference.parallelWithin(m_pole))
    fail(kAcisMalformed);
  m_sphere.assign(m_radius, m_centre, m_pole, m_reference, -kGePi / 2, kGePi / 2, -kGePi, kGePi);
  SurfaceDef::read(in);
}

void SphereDef::write(AUXStreamOut& out)
{
  out.writePosition(m_centre);
  out.writeDouble(m_radius);
  if (out.version() >= kVersionAxes) {
    out.writeVector(m_reference);
    out.writeVector(m_pole);
    out.writeLogical(m_reverseV, kVDirLogical);
  }
  SurfaceDef::write(out);
}

QvGeSurface* SphereDef::makeGeSurface() const
{
  return new QvGeSphere(m_sphere);
}

bool SphereDef::closestPoint(const QvGePoint3d& point, QvGePoint3d& closest) const
{
  const QvGeVector3d offset = point - m_centre;
  if (offset.isZeroLength())
    return false;
  closest = m_centre + offset.unitCopy() * std::abs(m_radius);
  return true;
}

// A profile revolved a whole turn about an axis into the B-spline surface.
bool revolve(BS3_Surface& surface, const QvGePoint3d& axisPoint, const QvGeVector3d& axis,
             const ABc_NURBSCurve& profile)
{
  const ABc_NURBSSurface revolved =
      ABc_NURBSSurface::revolution(axisPoint, axis, profile, profile.startParam(), profile.endParam(), -kGePi, kGePi);
  if (revolved.isEmpty())
    return false;
  surface.assignSurface(revolved);
  return true;
}

bool SphereDef::makeApproximation(BS3_Surface& surface, const QvGeParamRange&, const QvGeParamRange&) const
{
  const QvGeVector3d reference = m_reference.unitCopy();
  const QvGeVector3d pole = m_pole.unitCopy();
  const QvGeVector3d outward = pole.cross(reference).unitCopy();
  const double radius = std::abs(m_radius);
  const QvGeEllipArc3d circle(m_centre, outward, reference.cross(outward), radius, radius);
  return revolve(surface, m_centre, -pole, ABc_NURBSEllipse(circle, -kGePi / 2, kGePi / 2));
}

// --- TorusDef ---

TorusDef::TorusDef(File* model, const QvGePoint3d& centre, const QvGeVector3d& axis, double major, double minor,
                   const QvGeVector3d& reference)
    : SurfaceDef(model)
    , m_centre(centre)
    , m_axis(axis)
    , m_reference(reference)
    , m_major(major)
    , m_minor(minor)
{
}

void TorusDef::read(AUXStreamIn& in)
{
  m_centre = in.readPosition();
  m_axis = in.readVector();
  m_major = in.readDouble();
  m_minor = in.readDouble();
  m_reference = QvGeVector3d(1.0, 0.0, 0.0);
  m_reverseV = false;
  if (in.version() >= kVersionAxes) {
    m_reference = in.readVector();
    m_reverseV = in.readLogical(kVDirLogical);
  }
  if (m_axis.isZeroLength())
    fail(kAcisMalformed);
  if (m_reference.isZeroLength())
    m_reference = m_axis.orthogonalVector().unitCopy();
  SurfaceDef::read(in);
}

void TorusDef::write(AUXStreamOut& out)
{
  out.writePosition(m_centre);
  out.writeVector(m_axis);
  out.writeDouble(m_major);
  out.writeDouble(m_minor);
  if (out.version() >= kVersionAxes) {
    out.writeVector(m_reference);
    out.writeLogical(m_reverseV, kVDirLogical);
  }
  SurfaceDef::write(out);
}

QvGeSurface* TorusDef::makeGeSurface() const
{
  double lower = 0.0, upper = 0.0;
  tubeRange(lower, upper);
  // Only the reference's part across the axis counts; one along it has none.
  const QvGeVector3d reference = m_reference.parallelWithin(m_axis) ? m_axis.orthogonalVector() : m_reference;
  return new QvGeTorus(m_centre, m_axis, reference, m_major, m_minor, lower, upper, -kGePi, kGePi);
}

bool TorusDef::makeApproximation(BS3_Surface& surface, const QvGeParamRange&, const QvGeParamRange&) const
{
  const QvGeVector3d axis = m_axis.unitCopy();
  const QvGeVector3d outward =
      (m_reference.parallelWithin(axis) ? axis.orthogonalVector() : m_reference - axis * m_reference.dot(axis))
          .unitCopy();
  const double major = std::abs(m_major);
  const double minor = std::abs(m_minor);
  const QvGeVector3d planeNormal = axis.cross(outward);
  const QvGeEllipArc3d circle(m_centre + outward * major, outward, planeNormal.cross(outward), minor, minor);
  double start = -kGePi, end = kGePi;
  bool reverse = false;
  bool negate = m_minor < 0.0;
  if (minor > 0.0 && major < minor) {
    const double t = std::acos(major / minor);
    if (m_major < 0.0) {
      start = -t;
      end = t;
      reverse = negate;
    } else {
      start = t;
      end = 2 * kGePi - t;
      reverse = negate = m_minor > 0.0;
    }
  }
  ABc_NURBSEllipse profile(circle, start, end);
  if (reverse)
    profile.reverse();
  return revolve(surface, m_centre, negate ? -axis : axis, profile);
}

void TorusDef::tubeRange(double& lower, double& upper) const
{
  lower = -kGePi;
  upper = kGePi;
  const double major = std::abs(m_major);
  const double minor = std::abs(m_minor);
  if (minor == 0.0 || major >= minor)
    return;
  const double t = std::acos(major / minor);
  if (m_major < 0.0) {
    lower = -t;
    upper = t;
  } else {
    lower = t - kGePi;
    upper = kGePi - t;
  }
}

bool TorusDef::closestPoint(const QvGePoint3d& point, QvGePoint3d& closest) const
{
  const QvGeVector3d axis = m_axis.unitCopy();
  const QvGeVector3d offset = point - m_centre;
  const QvGeVector3d across = offset - axis * offset.dot(axis);
  if (across.norm() < 1e-6)
    return false;
  const QvGePoint3d onCircle = m_centre + across.unitCopy() * m_major;
  const QvGeVector3d toPoint = point - onCircle;
  if (toPoint.norm() < 1e-6)
    return false;
  closest = onCircle + toPoint.unitCopy() * std::abs(m_minor);
  return true;
}

// --- SplineDef ---

void SplineDef::read(AUXStreamIn& in)
{
  m_reversed = in.version() >= kVersionAxes && in.readLogical(kReverseLogical);
  m_subtype = readHeldSubtype(model(), in);
  SurfaceDef::read(in);
}

void SplineDef::write(AUXStreamOut& out)
{
  if (out.version() >= kVersionAxes)
    out.writeLogical(m_reversed, kReverseLogical);
  writeHeldSubtype(m_subtype, out);
  SurfaceDef::write(out);
}

void SplineDef::setSubtype(SUBTYPE_OBJECT* subtype)
{
  if (m_subtype)
    fail(kAcisInconsistent);
  m_subtype = subtype;
}

const BS3_Surface* SplineDef::nurbsSurface() const
{
  const auto* splSur = dynamic_cast<const Spl_sur*>(m_subtype);
  return splSur ? splSur->nurbsSurface() : nullptr;
}

QvGeSurface* SplineDef::makeGeSurface() const
{
  const BS3_Surface* surface = nurbsSurface();
  return surface ? new QvGeNurbSurface(*surface) : nullptr;
}

bool SplineDef::makeApproximation(BS3_Surface& surface, const QvGeParamRange&, const QvGeParamRange&) const
{
  const BS3_Surface* source = nurbsSurface();
  if (!source)
    return false;
  surface = *source;
  return true;
}

// --- definitions by name ---

std::unique_ptr<CurveDef> readCurveDef(File& model, AUXStreamIn& in)
{
  return readDefinition(kCurveDefs, model, in);
}

std::unique_ptr<SurfaceDef> readSurfaceDef(File& model, AUXStreamIn& in)
{
  return readDefinition(kSurfaceDefs, model, in);
}

void writeCurveDef(CurveDef& definition, AUXStreamOut& out)
{
  writeDefinition(definition, out);
}

void writeSurfaceDef(SurfaceDef& definition, AUXStreamOut& out)
{
  writeDefinition(definition, out);
}

// --- entities ---

std::string GeometryEntity::typeName(std::int32_t) const
{
  return std::string(geometry().name()) + suffix();
}

void GeometryEntity::fileFields(AcisFiler& filer)
{
  ENTITY::fileFields(filer);
  if (filer.version() >= kVersionStringMarker)
    filer.ref(m_extension);
  if (filer.reading())
    geometry().read(filer.in());
  else
    geometry().write(filer.out());
}

void GeometryEntity::resolveRefs()
{
  ENTITY::resolveRefs();
  resolve(m_extension);
}

} // namespace ACIS
