#pragma once
#include "solids/acis/AcisEntity.h"

#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeLine3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "geometry/QvGeParamRange.h"
#include "geometry/QvGePlane.h"
#include "geometry/QvGeSphere.h"

#include <memory>

class QvGeSurface;

// The curves and surfaces of a model: definitions that read and write their fields,
// evaluate and make geometry-library objects, and the curve and surface entities that
// embed them.
namespace ACIS {

class BS2_Curve;
class BS3_Surface;
class SurfaceDef;

// Geometry-library kinds a surface definition reports.
enum SurfaceKind : int
{
  kSurfacePlane = 25,
  kSurfaceSphere = 29,
  kSurfaceCylinder = 30,
  kSurfaceTorus = 31,
  kSurfaceCone = 32,
  kSurfaceNurbs = 49,
  kSurfaceNull = 58,
  kSurfaceEllipCone = 73,
  kSurfaceEllipCylinder = 74,
};

// The parameter interval of a definition: unbounded, tolerance 1e-12.
QvGeParamRange unboundedRange();

// What curve and surface definitions share: the model, the record name and the fields.
class GeometryDef
{
public:
  explicit GeometryDef(File* model)
      : m_model(model)
  {
  }
  virtual ~GeometryDef() = default;
  File* model() const { return m_model; }
  virtual const char* name() const = 0;
  virtual void read(AUXStreamIn& in) = 0;
  virtual void write(AUXStreamOut& out) = 0;

private:
  File* m_model;
};

class CurveDef : public GeometryDef
{
public:
  using GeometryDef::GeometryDef;
  // The kind's fields, then the range from version 106.
  void read(AUXStreamIn& in) override;
  void write(AUXStreamOut& out) override;

  // Operations a kind lacks fail with 120.
  virtual QvGePoint3d evaluate(double t) const;
  virtual double startParam() const;
  virtual double endParam() const;
  virtual bool isPeriodic() const { return false; }
  virtual double period() const;
  virtual double paramOf(const QvGePoint3d& point) const;
  // Fills the caller's curve for the range; false when the kind has none.
  virtual bool getNurbs(QvGeNurbCurve3d& curve, const QvGeParamRange& range) const;
  // A new curve owned by the caller, bounded to the range when it is bounded; null
  // when the kind has none.
  virtual QvGeCurve3d* makeGeCurve(const QvGeParamRange& range) const;
  // The kind's own NURBS curve, owned by the definition; null when it has none.
  virtual const QvGeNurbCurve3d* nurbsCurve() const { return nullptr; }
  QvGePoint3d startPoint() const { return evaluate(startParam()); }
  QvGePoint3d endPoint() const { return evaluate(endParam()); }

  const QvGeParamRange& range() const { return m_range; }
  void setRange(const QvGeParamRange& range) { m_range = range; }

private:
  QvGeParamRange m_range = unboundedRange();
};

class StraightDef : public CurveDef
{
public:
  using CurveDef::CurveDef;
  StraightDef(File* model, const QvGePoint3d& root, const QvGeVector3d& direction)
      : CurveDef(model)
      , m_root(root)
      , m_direction(direction)
  {
  }
  const char* name() const override { return "straight"; }
  void read(AUXStreamIn& in) override;
  void write(AUXStreamOut& out) override;
  QvGePoint3d evaluate(double t) const override;
  double startParam() const override;
  double endParam() const override;
  double period() const override { return 0.0; }
  double paramOf(const QvGePoint3d& point) const override;
  bool getNurbs(QvGeNurbCurve3d& curve, const QvGeParamRange& range) const override;
  QvGeCurve3d* makeGeCurve(const QvGeParamRange& range) const override;
  // An unbounded line has no NURBS curve of its own: 120.
  const QvGeNurbCurve3d* nurbsCurve() const override;
  const QvGePoint3d& root() const { return m_root; }
  const QvGeVector3d& direction() const { return m_direction; }
  // The same line in another model, its range unbounded.
  std::unique_ptr<StraightDef> cloneInto(File& model) const;

private:
  QvGePoint3d m_root;
  QvGeVector3d m_direction{1.0, 0.0, 0.0};
};

class EllipseDef : public CurveDef
{
public:
  using CurveDef::CurveDef;
  EllipseDef(File* model, const QvGeEllipArc3d& arc);
  const char* name() const override { return "ellipse"; }
  void read(AUXStreamIn& in) override;
  void write(AUXStreamOut& out) override;
  QvGePoint3d evaluate(double t) const override;
  double startParam() const override { return 0.0; }
  double endParam() const override;
  bool isPeriodic() const override { return true; }
  double period() const override;
  double paramOf(const QvGePoint3d& point) const override;
  bool getNurbs(QvGeNurbCurve3d& curve, const QvGeParamRange& range) const override;
  QvGeCurve3d* makeGeCurve(const QvGeParamRange& range) const override;
  // Made on first request over the range when it is bounded, else over -pi..pi.
  const QvGeNurbCurve3d* nurbsCurve() const override;
  const QvGeEllipArc3d& arc() const { return m_arc; }
  QvGeVector3d normal() const;
  QvGeVector3d majorAxisDirection() const { return m_arc.majorAxisDirection(); }
  QvGeVector3d minorAxisDirection() const { return m_arc.minorAxisDirection(); }
  // The same ellipse and range in another model.
  std::unique_ptr<EllipseDef> cloneInto(File& model) const;

private:
  QvGeEllipArc3d m_arc;
  mutable std::unique_ptr<QvGeNurbCurve3d> m_nurbs;
  // The normal and major axis as read, written back unchanged.
  QvGeVector3d m_normal;
  QvGeVector3d m_majorAxis;
  double m_ratio = 1.0;
};

// The intersection curve: its geometry is its subtype's approximation. The subtype
// belongs to the model, which may share it through "ref".
class IntcurveDef : public CurveDef
{
public:
  using CurveDef::CurveDef;
  const char* name() const override { return "intcurve"; }
  void read(AUXStreamIn& in) override;
  void write(AUXStreamOut& out) override;
  double startParam() const override;
  double endParam() const override;
  bool isPeriodic() const override;
  double period() const override;
  double paramOf(const QvGePoint3d& point) const override;
  bool getNurbs(QvGeNurbCurve3d& curve, const QvGeParamRange& range) const override;
  QvGeCurve3d* makeGeCurve(const QvGeParamRange& range) const override;
  // The approximation, reversed when the curve is; null without one.
  const QvGeNurbCurve3d* nurbsCurve() const override;
  SUBTYPE_OBJECT* subtype() const { return m_subtype; }
  // 1359 when one is held already.
  void setSubtype(SUBTYPE_OBJECT* subtype);
  // 1359 when none is held.
  void checkSubtype() const;
  // The subtype's parameter curves and their surfaces; false when it is no
  // intersection curve.
  bool parameterCurves(const BS2_Curve* (&curves)[2], const SurfaceDef* (&surfaces)[2]) const;
  bool isReversed() const { return m_reversed; }

private:
  bool m_reversed = false;
  SUBTYPE_OBJECT* m_subtype = nullptr;
  mutable std::unique_ptr<QvGeNurbCurve3d> m_reversedNurbs;
};

class Degenerate_curveDef : public CurveDef
{
public:
  using CurveDef::CurveDef;
  const char* name() const override { return "degenerate_curve"; }
  void read(AUXStreamIn& in) override;
  void write(AUXStreamOut& out) override;

private:
  QvGePoint3d m_point;
};

class Null_curveDef : public CurveDef
{
public:
  using CurveDef::CurveDef;
  const char* name() const override { return "null_curve"; }
  void read(AUXStreamIn&) override {}
  void write(AUXStreamOut&) override {}
  QvGePoint3d evaluate(double) const override { return {}; }
  double startParam() const override { return 0.0; }
  double endParam() const override { return 1.0; }
  bool isPeriodic() const override { return true; }
  double period() const override { return 1.0; }
};

class SurfaceDef : public GeometryDef
{
public:
  using GeometryDef::GeometryDef;
  // The kind's fields, then the u and v ranges from version 106.
  void read(AUXStreamIn& in) override;
  void write(AUXStreamOut& out) override;
  virtual int geKind() const = 0;
  // A new surface owned by the caller; null when the kind has none.
  virtual QvGeSurface* makeGeSurface() const { return nullptr; }
  virtual bool closestPoint(const QvGePoint3d&, QvGePoint3d&) const { return false; }
  // Fills the B-spline surface over the ranges (u first); false when it cannot.
  virtual bool makeApproximation(BS3_Surface&, const QvGeParamRange&, const QvGeParamRange&) const { return false; }

  const QvGeParamRange& uRange() const { return m_uRange; }
  const QvGeParamRange& vRange() const { return m_vRange; }
  void setRanges(const QvGeParamRange& u, const QvGeParamRange& v)
  {
    m_uRange = u;
    m_vRange = v;
  }

private:
  QvGeParamRange m_uRange = unboundedRange();
  QvGeParamRange m_vRange = unboundedRange();
};

class PlaneDef : public SurfaceDef
{
public:
  using SurfaceDef::SurfaceDef;
  // The normal made unit, the u direction orthogonal to it.
  PlaneDef(File* model, const QvGePoint3d& root, const QvGeVector3d& normal);
  // The u direction given, made unit.
  PlaneDef(File* model, const QvGePoint3d& root, const QvGeVector3d& normal, const QvGeVector3d& uDirection);
  const char* name() const override { return "plane"; }
  void read(AUXStreamIn& in) override;
  void write(AUXStreamOut& out) override;
  int geKind() const override { return kSurfacePlane; }
  QvGeSurface* makeGeSurface() const override;
  bool closestPoint(const QvGePoint3d& point, QvGePoint3d& closest) const override;
  bool makeApproximation(BS3_Surface& surface, const QvGeParamRange& u, const QvGeParamRange& v) const override;
  const QvGePoint3d& root() const { return m_root; }
  const QvGeVector3d& normal() const { return m_normal; }
  const QvGeVector3d& uDirection() const { return m_uDirection; }
  // The plane geometry: origin the root, u the u direction, v unit(normal x u).
  QvGePlane plane() const;
  // The normal turns round, made unit again.
  void reverseNormal();
  // The root as a point, the normal and u direction as vectors, none made unit.
  void transformBy(const QvGeMatrix4x4& matrix);
  bool reverseV() const { return m_reverseV; }

private:
  friend class Plane;
  QvGePoint3d m_root;
  QvGeVector3d m_normal{0.0, 0.0, 1.0};
  QvGeVector3d m_uDirection{1.0, 0.0, 0.0};
  bool m_reverseV = false;
};

// A cone or cylinder over a base ellipse: u runs along the generators, v around.
class ConeDef : public SurfaceDef
{
public:
  explicit ConeDef(File* model)
      : SurfaceDef(model)
      , m_base(model)
  {
  }
  // The cone through the base ellipse whose half angle has the sine and cosine; its
  // radius grows by the tangent of that angle along the base's normal.
  ConeDef(File* model, const QvGeEllipArc3d& base, double sine, double cosine);
  // The cylinder over the base ellipse.
  ConeDef(File* model, const QvGeEllipArc3d& base)
      : ConeDef(model, base, 0.0, 1.0)
  {
  }
  // The cone through two circles, based on the wider one with its normal towards the
  // other's centre. 1359 when they have the same centre and radius.
  ConeDef(File* model, const QvGePoint3d& firstCentre, double firstRadius, const QvGePoint3d& secondCentre,
          double secondRadius);
  // The same with the base's major axis along the reference's part across the axis
  // (any perpendicular when it has none).
  ConeDef(File* model, const QvGePoint3d& firstCentre, double firstRadius, const QvGePoint3d& secondCentre,
          double secondRadius, const QvGeVector3d& reference);
  // The same through two circular curves (their centres and major radii); the base
  // keeps its curve's major axis direction where it lies across the cone's axis.
  ConeDef(File* model, const QvGeEllipArc3d& first, const QvGeEllipArc3d& second);
  const char* name() const override { return "cone"; }
  void read(AUXStreamIn& in) override;
  void write(AUXStreamOut& out) override;
  int geKind() const override;
  // A copy of the geometry built on first use by kind: plane, cylinder, cone,
  // elliptical cone or cylinder, every height unbounded.
  QvGeSurface* makeGeSurface() const override;
  bool closestPoint(const QvGePoint3d& point, QvGePoint3d& closest) const override;
  // A planar cone as a patch over both ranges; otherwise the part over the u range
  // (v all round) as two rows of its sections, a row at or beyond the apex collapsed
  // into it. False for a range that is not bounded.
  bool makeApproximation(BS3_Surface& surface, const QvGeParamRange& u, const QvGeParamRange& v) const override;
  const EllipseDef& base() const { return m_base; }
  double sine() const { return m_sine; }
  double cosine() const { return m_cosine; }
  double uScale() const { return m_uScale; }
  // The axis: the base ellipse's unit normal.
  QvGeVector3d axis() const { return m_base.normal(); }

private:
  const QvGeSurface& geometry() const;
  // The base ellipse scaled and moved along the axis to the generators' u.
  QvGeEllipArc3d sectionAt(double u) const;
  EllipseDef m_base;
  mutable std::unique_ptr<QvGeSurface> m_geometry;
  double m_sine = 0.0;
  double m_cosine = 1.0;
  double m_uScale = 1.0;
  bool m_reversed = false;
};

class SphereDef : public SurfaceDef
{
public:
  explicit SphereDef(File* model);
  SphereDef(File* model, const QvGePoint3d& centre, double radius, const QvGeVector3d& reference,
            const QvGeVector3d& pole);
  const char* name() const override { return "sphere"; }
  void read(AUXStreamIn& in) override;
  void write(AUXStreamOut& out) override;
  int geKind() const override { return kSurfaceSphere; }
  QvGeSurface* makeGeSurface() const override;
  bool closestPoint(const QvGePoint3d& point, QvGePoint3d& closest) const override;
  // The meridian from the south pole to the north revolved a whole turn; the ranges
  // are not used.
  bool makeApproximation(BS3_Surface& surface, const QvGeParamRange& u, const QvGeParamRange& v) const override;
  const QvGeSphere& sphere() const { return m_sphere; }

private:
  // The fields as read (the radius keeps its sign, the axes their length).
  QvGePoint3d m_centre;
  double m_radius = 1.0;
  QvGeVector3d m_reference{1.0, 0.0, 0.0};
  QvGeVector3d m_pole{0.0, 1.0, 0.0};
  bool m_reverseV = false;
  QvGeSphere m_sphere;
};

class TorusDef : public SurfaceDef
{
public:
  using SurfaceDef::SurfaceDef;
  TorusDef(File* model, const QvGePoint3d& centre, const QvGeVector3d& axis, double major, double minor,
           const QvGeVector3d& reference);
  const char* name() const override { return "torus"; }
  void read(AUXStreamIn& in) override;
  void write(AUXStreamOut& out) override;
  int geKind() const override { return kSurfaceTorus; }
  QvGeSurface* makeGeSurface() const override;
  bool closestPoint(const QvGePoint3d& point, QvGePoint3d& closest) const override;
  // The tube's circle (the part a spindle keeps) revolved a whole turn; the ranges are
  // not used.
  bool makeApproximation(BS3_Surface& surface, const QvGeParamRange& u, const QvGeParamRange& v) const override;
  const QvGePoint3d& centre() const { return m_centre; }
  const QvGeVector3d& axis() const { return m_axis; }
  double majorRadius() const { return m_major; }
  double minorRadius() const { return m_minor; }
  // The tube-angle range: narrowed for a spindle torus, else -pi to pi.
  void tubeRange(double& lower, double& upper) const;

private:
  QvGePoint3d m_centre;
  QvGeVector3d m_axis{0.0, 0.0, 1.0};
  QvGeVector3d m_reference{1.0, 0.0, 0.0};
  double m_major = 1.0;
  double m_minor = 0.5;
  bool m_reverseV = false;
};

// A spline surface: its geometry is its subtype's approximation. The subtype belongs
// to the model, which may share it through "ref".
class SplineDef : public SurfaceDef
{
public:
  using SurfaceDef::SurfaceDef;
  const char* name() const override { return "spline"; }
  void read(AUXStreamIn& in) override;
  void write(AUXStreamOut& out) override;
  int geKind() const override { return kSurfaceNurbs; }
  // A copy of the subtype's NURBS surface; null without one.
  QvGeSurface* makeGeSurface() const override;
  bool makeApproximation(BS3_Surface& surface, const QvGeParamRange& u, const QvGeParamRange& v) const override;
  // The subtype's NURBS surface when it is a spline-surface subtype; else null.
  const BS3_Surface* nurbsSurface() const;
  SUBTYPE_OBJECT* subtype() const { return m_subtype; }
  // 1359 when one is held already.
  void setSubtype(SUBTYPE_OBJECT* subtype);
  bool reversal() const { return m_reversed; }
  void setReversal(bool reversed) { m_reversed = reversed; }

private:
  bool m_reversed = false;
  SUBTYPE_OBJECT* m_subtype = nullptr;
};

class Null_surfaceDef : public SurfaceDef
{
public:
  using SurfaceDef::SurfaceDef;
  const char* name() const override { return "null_surface"; }
  void read(AUXStreamIn&) override {}
  void write(AUXStreamOut&) override {}
  int geKind() const override { return kSurfaceNull; }
};

// Definitions embedded by name in subtypes: an identifier from the table (any case;
// 1359 for another) and the fields, without braces.
std::unique_ptr<CurveDef> readCurveDef(File& model, AUXStreamIn& in);
void writeCurveDef(CurveDef& definition, AUXStreamOut& out);
std::unique_ptr<SurfaceDef> readSurfaceDef(File& model, AUXStreamIn& in);
void writeSurfaceDef(SurfaceDef& definition, AUXStreamOut& out);

// A curve entity of the model for a line segment, circular or elliptical arc, or a
// NURBS curve (an exact intersection curve on its copy); 13 for other kinds.
ENTITY* curveFromGeCurve(File& model, const QvGeCurve3d& curve);

// A curve or surface record: the entity part, a reference from version 700 (kept as
// read), and its definition.
class GeometryEntity : public ENTITY
{
public:
  using ENTITY::ENTITY;
  std::string typeName(std::int32_t) const override;
  void fileFields(AcisFiler& filer) override;
  void resolveRefs() override;
  virtual GeometryDef& geometry() = 0;
  const GeometryDef& geometry() const { return const_cast<GeometryEntity*>(this)->geometry(); }

protected:
  // "-curve" or "-surface".
  virtual const char* suffix() const = 0;

private:
  EntityRef m_extension;
};

class Curve : public GeometryEntity
{
public:
  using GeometryEntity::GeometryEntity;
  virtual CurveDef& definition() = 0;
  const CurveDef& definition() const { return const_cast<Curve*>(this)->definition(); }
  GeometryDef& geometry() override { return definition(); }
  // 0 straight, 1 ellipse, 2 intcurve.
  virtual int curveKind() const = 0;

protected:
  const char* suffix() const override { return "-curve"; }
};

class Surface : public GeometryEntity
{
public:
  using GeometryEntity::GeometryEntity;
  virtual SurfaceDef& definition() = 0;
  const SurfaceDef& definition() const { return const_cast<Surface*>(this)->definition(); }
  GeometryDef& geometry() override { return definition(); }

protected:
  const char* suffix() const override { return "-surface"; }
};

template <class Def, int Kind> class CurveOf : public Curve
{
public:
  template <class... Args>
  explicit CurveOf(File& model, Args&&... args)
      : Curve(model)
      , m_definition(&model, std::forward<Args>(args)...)
  {
  }
  Def& definition() override { return m_definition; }
  const Def& definition() const { return m_definition; }
  int curveKind() const override { return Kind; }

private:
  Def m_definition;
};

template <class Def> class SurfaceOf : public Surface
{
public:
  template <class... Args>
  explicit SurfaceOf(File& model, Args&&... args)
      : Surface(model)
      , m_definition(&model, std::forward<Args>(args)...)
  {
  }
  Def& definition() override { return m_definition; }
  const Def& definition() const { return m_definition; }

private:
  Def m_definition;
};

using Straight = CurveOf<StraightDef, 0>;
using Ellipse = CurveOf<EllipseDef, 1>;
using Intcurve = CurveOf<IntcurveDef, 2>;
class Plane : public SurfaceOf<PlaneDef>
{
public:
  using SurfaceOf<PlaneDef>::SurfaceOf;
  // A new plane of the model with the same fields and ranges.
  Plane* cloneInto(File& model) const;
};
using Cone = SurfaceOf<ConeDef>;
using Sphere = SurfaceOf<SphereDef>;
using Torus = SurfaceOf<TorusDef>;
using Spline = SurfaceOf<SplineDef>;

} // namespace ACIS
