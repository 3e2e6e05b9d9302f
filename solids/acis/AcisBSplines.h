#pragma once
#include "solids/acis/AcisStreams.h"
#include "solids/acis/nurbs/AcisNurbsKernel.h"

#include "geometry/QvGeNurbCurve2d.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "geometry/QvGeNurbSurface.h"

#include <cstdint>
#include <string>
#include <vector>

// The B-spline curves and surfaces of the model: the approximations of spline
// surfaces and intersection curves, and parameter curves, with the (value,
// multiplicity) knot lists of their records.
namespace ACIS {

// Closure of a B-spline, and the singularity of a surface direction.
enum BsForm : std::int32_t
{
  kBsOpen = 0,
  kBsClosed = 1,
  kBsPeriodic = 2,
  kBsUnknown = 3,
};
enum BsSing : std::int32_t
{
  kBsSingNone = 0,
  kBsSingLow = 1,
  kBsSingHigh = 2,
  kBsSingBoth = 3,
};
extern const EnumTable kBsFormTable;
extern const EnumTable kBsSingTable;

// Degrees above this are refused: no file of a real modeler comes near it, and the
// evaluators' work grows with its square.
inline constexpr std::int32_t kMaxBSplineDegree = 25;

// A knot list as the records carry it: the distinct-value count, then (value,
// multiplicity) pairs expanded by the kernel's rule. Values that decrease,
// multiplicities outside 1 to degree + 1 and counts beyond what the input holds are
// malformed (13).
void readKnotList(AUXStreamIn& in, std::int32_t degree, QvGeDoubleArray& flat);
// The pair count, a line break, the pairs with a break after every fifth and a closing
// one unless the count is a multiple of five.
void writeKnotList(AUXStreamOut& out, const KnotPairs& pairs);

// The three record types: no geometry, non-rational, rational.
bool isBSplineTypeName(std::string_view name);

// The curve record shared by the 2D and 3D curves.
class BS_2_3_Curve
{
public:
  explicit BS_2_3_Curve(int dimension)
      : m_dimension(dimension)
  {
  }
  virtual ~BS_2_3_Curve() = default;
  int dimension() const { return m_dimension; }
  const std::string& typeName() const { return m_typeName; }
  // Only "nullbs", "nubs" and "nurbs" (any case); others leave the type.
  void setTypeName(std::string_view name);
  bool isNull() const { return equalsNoCase(m_typeName, "nullbs"); }
  std::int32_t form() const { return m_form; }

  void read(AUXStreamIn& in);
  // 1359 at version 102 or below.
  void write(AUXStreamOut& out) const;

  virtual std::int32_t degree() const = 0;
  virtual const QvGeKnotSequence& knots() const = 0;
  virtual std::int32_t controlPointCount() const = 0;
  virtual bool isRational() const = 0;
  virtual double weightAt(std::int32_t index) const = 0;
  // Last knot minus first; no knots gives the invalid-index error.
  double knotSpan() const;

protected:
  virtual void setNurbsData(std::int32_t degree, const QvGeKnotSequence& knots, const std::vector<double>& coordinates,
                            const QvGeDoubleArray& weights) = 0;
  // The coordinates of one control point, dimension() of them.
  virtual void controlPointCoordinates(std::int32_t index, double* coordinates) const = 0;
  void setForm(std::int32_t form) { m_form = form; }

private:
  int m_dimension;
  std::string m_typeName = "nullbs";
  std::int32_t m_form = kBsOpen;
};

class BS2_Curve : public BS_2_3_Curve
{
public:
  BS2_Curve()
      : BS_2_3_Curve(2)
  {
  }
  const QvGeNurbCurve2d& curve() const { return m_curve; }
  std::int32_t degree() const override { return m_curve.curveDegree(); }
  const QvGeKnotSequence& knots() const override { return m_curve.knotSequence(); }
  std::int32_t controlPointCount() const override { return m_curve.controlPointCount(); }
  bool isRational() const override { return m_curve.isRational(); }
  double weightAt(std::int32_t index) const override;

protected:
  void setNurbsData(std::int32_t degree, const QvGeKnotSequence& knots, const std::vector<double>& coordinates,
                    const QvGeDoubleArray& weights) override;
  void controlPointCoordinates(std::int32_t index, double* coordinates) const override;

private:
  QvGeNurbCurve2d m_curve;
};

class BS3_Curve : public BS_2_3_Curve
{
public:
  BS3_Curve()
      : BS_2_3_Curve(3)
  {
  }
  // A copy of the curve: "nurbs" when rational, else "nubs"; form periodic, closed or
  // open by the curve.
  void fromNurbCurve(const QvGeNurbCurve3d& curve);
  const QvGeNurbCurve3d& curve() const { return m_curve; }
  QvGeNurbCurve3d& curve() { return m_curve; }
  std::int32_t degree() const override { return m_curve.curveDegree(); }
  const QvGeKnotSequence& knots() const override { return m_curve.knotSequence(); }
  std::int32_t controlPointCount() const override { return m_curve.controlPointCount(); }
  bool isRational() const override { return m_curve.hasWeights(); }
  double weightAt(std::int32_t index) const override;

protected:
  void setNurbsData(std::int32_t degree, const QvGeKnotSequence& knots, const std::vector<double>& coordinates,
                    const QvGeDoubleArray& weights) override;
  void controlPointCoordinates(std::int32_t index, double* coordinates) const override;

private:
  QvGeNurbCurve3d m_curve;
};

// A NURBS surface of the geometry library with what its record adds: the type name,
// the forms and the singularities of both directions. Its property words are derived
// from the data, as the surface's set() makes them.
class BS3_Surface : public QvGeNurbSurface
{
public:
  const std::string& typeName() const { return m_typeName; }
  bool isNull() const { return equalsNoCase(m_typeName, "nullbs"); }
  // 0 outside the knot vector.
  double knotU(std::int32_t index) const;
  double knotV(std::int32_t index) const;
  // The knots of one direction mapped linearly onto [lower, upper].
  void setRangeU(double lower, double upper);
  void setRangeV(double lower, double upper);
  // Each control point moved by the distance along the normal its net neighbours give:
  // the sum of the unit normals of the quadrants around it that have a distinct point
  // in both their directions (the surface normal at a pole). False, and the net
  // unchanged, when a point has no normal.
  bool offsetControlNet(double distance);
  std::int32_t formU() const { return m_form[0]; }
  std::int32_t formV() const { return m_form[1]; }
  std::int32_t singularityU() const { return m_singularity[0]; }
  std::int32_t singularityV() const { return m_singularity[1]; }
  // A copy of a surface: "nurbs" with weights, else "nubs"; forms open, no poles.
  void assignSurface(const QvGeNurbSurface& surface);
  // The same from a surface of the construction kernel.
  void assignSurface(const ABc_NURBSSurface& surface);

  void read(AUXStreamIn& in);
  // 50 at version 102 or below.
  void write(AUXStreamOut& out) const;

private:
  void setKnotRange(bool alongU, double lower, double upper);

  std::string m_typeName = "nullbs";
  std::int32_t m_form[2] = {kBsOpen, kBsOpen};
  std::int32_t m_singularity[2] = {kBsSingNone, kBsSingNone};
};

// The knot values of an approximation saved without it.
class Summary_BS3_Curve
{
public:
  std::int32_t count() const { return std::int32_t(m_knots.size()); }
  // 0 outside [0, count).
  double knotAt(std::int32_t index) const;
  // A count beyond what the input holds is malformed (13).
  void read(AUXStreamIn& in);
  void write(AUXStreamOut& out) const;

private:
  std::vector<double> m_knots;
};

class Summary_BS3_Surface
{
public:
  const Summary_BS3_Curve& u() const { return m_u; }
  const Summary_BS3_Curve& v() const { return m_v; }
  void read(AUXStreamIn& in);
  void write(AUXStreamOut& out) const;

private:
  Summary_BS3_Curve m_u, m_v;
};

// A count read from the input: negative ones, or more items of at least minBytes
// each than bytes remain, are malformed (13).
std::int32_t readCount(AUXStreamIn& in, std::size_t minBytes);

} // namespace ACIS
