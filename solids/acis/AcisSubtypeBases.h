#pragma once
#include "solids/acis/AcisBSplines.h"
#include "solids/acis/AcisEntity.h"

#include <memory>
#include <vector>

// The common part of the spline-surface and intersection-curve subtypes: the
// approximation with its level, fit tolerance, ranges, forms and discontinuities.
namespace ACIS {

class SurfaceDef;

enum SaveApproxLevel : std::int32_t
{
  kApproxFull = 0,
  kApproxSummary = 1,
  kApproxNone = 2,
  kApproxHistorical = 3,
  kApproxOptimal = 4,
};
extern const EnumTable kSaveApproxLevelTable;
extern const EnumTable kBsBigFormTable;
extern const EnumTable kBsBigSingTable;

// Parameters where a curve or surface direction loses continuity of first, second
// and third order.
class Discontinuity_info
{
public:
  const std::vector<double>& order(int which) const { return m_lists[which]; }
  // Each list's count is checked against the input before it is sized (13).
  void read(AUXStreamIn& in);
  void write(AUXStreamOut& out) const;
  // The third list takes n values, the ones it keeps unchanged.
  void resizeThird(std::size_t n);
  // 1359 for an index past the third list.
  void setThird(std::size_t index, double value);

private:
  std::vector<double> m_lists[3];
};

class Spl_sur : public SUBTYPE_OBJECT
{
public:
  using SUBTYPE_OBJECT::SUBTYPE_OBJECT;
  void readCommon(AUXStreamIn& in);
  void writeCommon(AUXStreamOut& out) const;
  std::int32_t level() const { return m_level; }
  const BS3_Surface* approximation() const { return m_approximation.get(); }
  // A new empty approximation in place of the one held; the level becomes full.
  BS3_Surface& newApproximation();
  void setApproximation(std::unique_ptr<BS3_Surface> surface);
  // Copies the approximation into the target; false without one. Kinds that build
  // their surface from others replace it.
  virtual bool makeApproximation(BS3_Surface& target) const;
  // The section curve at a spine parameter for kinds that sweep one along their
  // spine; null when it cannot be made. Other kinds fail with 120.
  virtual std::unique_ptr<ABc_NURBSCurve> makeCrossSection(const ABc_NURBSCurve& spine, double t) const;
  // Made on first request and kept; null when none can be made. A kind whose
  // approximation leads back to itself (a "ref" loop) gets null, and so does a chain
  // of nested approximations deeper than kMaxApproximationDepth.
  const BS3_Surface* nurbsSurface() const;
  static constexpr int kMaxApproximationDepth = 16;
  const QvGeParamRange& rangeU() const { return m_range[0]; }
  const QvGeParamRange& rangeV() const { return m_range[1]; }
  void setRangeU(const QvGeParamRange& range) { m_range[0] = range; }
  void setRangeV(const QvGeParamRange& range) { m_range[1] = range; }
  // The u (0) or v (1) discontinuities, which older records carry outside the common
  // part.
  Discontinuity_info& discontinuities(int which) { return m_discontinuities[which]; }

private:
  std::int32_t m_level = kApproxNone;
  double m_fitTolerance = 0.0;
  std::unique_ptr<BS3_Surface> m_approximation;
  Summary_BS3_Surface m_summary;
  std::int32_t m_form[2] = {0, 0};
  std::int32_t m_singularity[2] = {0, 0};
  QvGeParamRange m_range[2];
  Discontinuity_info m_discontinuities[2];
  mutable std::unique_ptr<BS3_Surface> m_cached;
  mutable bool m_approximating = false;
};

class Int_cur : public SUBTYPE_OBJECT
{
public:
  explicit Int_cur(File* model);
  ~Int_cur() override;
  void readCommon(AUXStreamIn& in);
  void writeCommon(AUXStreamOut& out) const;
  std::int32_t level() const { return m_level; }
  void setLevel(std::int32_t level) { m_level = level; }
  // The approximating curve unless it is "nullbs"; else null.
  const BS3_Curve* approximation() const;
  // A new empty ("nullbs") approximation in place of the one held.
  BS3_Curve& newApproximation();
  void reverseApproximation();
  // Whether the approximation over its whole knot range closes within 1e-6; 1359
  // without one.
  bool isApproximationClosed() const;
  // The parameter of a point on the approximation; 1359 without one.
  double paramOf(const QvGePoint3d& point) const;
  // Last knot minus first of the approximation; 0 without one.
  double paramSpan() const;
  bool isClosed() const { return m_form == 1 || m_form == 2; }
  const QvGeParamRange& range() const { return m_range; }
  void setRange(const QvGeParamRange& range) { m_range = range; }
  // The owned approximation becomes a copy of the curve.
  void setApproximation(const QvGeNurbCurve3d& curve);
  // The surfaces (0 first, 1 second) and their parameter curves.
  SurfaceDef* surface(int which) const { return m_surfaces[which].get(); }
  void setSurface(int which, std::unique_ptr<SurfaceDef> surface);
  const BS2_Curve& parameterCurve(int which) const { return m_pcurves[which]; }
  BS2_Curve& parameterCurve(int which) { return m_pcurves[which]; }
  // Both parameter curves with the surfaces they lie on.
  struct ParameterCurves
  {
    const BS2_Curve* curves[2];
    const SurfaceDef* surfaces[2];
  };
  ParameterCurves parameterCurves() const;
  // Fills a "nullbs" approximation with the iso-line of a surface that a degree-1
  // parameter curve runs along; true when there is one after it.
  bool curveFromParameterCurve() const;

private:
  std::int32_t m_level = kApproxFull;
  mutable BS3_Curve m_approximation;
  Summary_BS3_Curve m_summary;
  double m_fitTolerance = 0.0;
  QvGeParamRange m_range;
  std::int32_t m_form = 0;
  std::unique_ptr<SurfaceDef> m_surfaces[2];
  BS2_Curve m_pcurves[2];
  QvGeParamRange m_safeRange;
  Discontinuity_info m_discontinuities;
  std::int32_t m_trailing = 0;
};

} // namespace ACIS
