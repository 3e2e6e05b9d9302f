#pragma once
#include "solids/acis/AcisParamCurves.h"
#include "solids/acis/AcisSplSurfaces.h"

#include <memory>
#include <vector>

// Net and skin surfaces: the curves they pass through, kept to be written back; they
// draw through the approximation of their common part.
namespace ACIS {

// A curve of a net or a skin section with the numbers its record keeps.
class NetSkinBaseCurve
{
public:
  NetSkinBaseCurve() = default;
  virtual ~NetSkinBaseCurve();
  NetSkinBaseCurve(NetSkinBaseCurve&&) = default;
  NetSkinBaseCurve& operator=(NetSkinBaseCurve&&) = default;
  virtual void fileFields(AcisFiler& filer, File* model);
  // Unbounded zeros without a curve, [0, 0] for a degenerate one, the curve's range
  // when bounded, else its start and end parameters (zeros when it has none).
  QvGeParamRange curveRange() const;
  void reset();
  double paramSpan() const { return m_span; }
  double paramStart() const { return m_start; }
  const SurfaceDef* surface() const { return m_surface.get(); }

protected:
  std::unique_ptr<SurfaceDef> m_surface;

private:
  double m_position = 0.0;
  std::int32_t m_number = 1;
  std::int32_t m_form = 211;
  double m_first[2] = {0.0, 0.0};
  double m_second[2] = {0.0, 1.0};
  std::int32_t m_hasSurface = 0;
  std::int32_t m_last = 0;
  BS2_Curve m_pcurve;
  std::unique_ptr<CurveDef> m_secondCurve;
  std::unique_ptr<CurveDef> m_curve;
  double m_span = 0.0;
  double m_start = 0.0;
};

class NetSplineCurveU : public NetSkinBaseCurve
{
};

// From 20800 to 21199 a surface follows the base part.
class NetSplineCurveV : public NetSplineCurveU
{
public:
  void fileFields(AcisFiler& filer, File* model) override;
};

class SkinSurCurve : public NetSkinBaseCurve
{
public:
  explicit SkinSurCurve(File* model)
      : m_law(model)
  {
  }
  void fileFields(AcisFiler& filer, File* model) override;

private:
  double m_values[4] = {0.0, 0.0, 0.0, 0.0};
  QvGeVector3d m_vector;
  double m_value = 0.0;
  LawDef m_law;
  std::unique_ptr<PCurveDef> m_pcurve;
};

class Net_spl_sur : public SplSurRecord
{
public:
  explicit Net_spl_sur(File* model);
  std::int32_t uCount() const { return std::int32_t(m_u.size()); }
  std::int32_t vCount() const { return std::int32_t(m_v.size()); }
  std::size_t gridSize() const { return m_grid.size(); }
  std::size_t curveValueCount() const { return m_curveValues.size(); }
  std::size_t gridVectorCount() const { return m_gridVectors.size(); }
  const LawDef& law(int which) const { return m_laws[which]; }
  // Grids beyond this many entries are refused (13).
  static constexpr std::int64_t kMaxGridEntries = 1 << 24;

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  std::vector<NetSplineCurveV> m_v;
  std::vector<NetSplineCurveU> m_u;
  std::vector<std::pair<double, double>> m_grid;
  LawDef m_laws[4];
  std::vector<double> m_curveValues;
  std::int32_t m_gridFlag = 1;
  std::vector<QvGeVector3d> m_gridVectors;
};

class Skin_spl_sur : public SplSurRecord
{
public:
  explicit Skin_spl_sur(File* model);
  ~Skin_spl_sur() override;
  std::size_t sectionCount() const { return m_sections.size(); }
  std::size_t extraCount() const { return m_extra.size(); }

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  bool m_flags[3] = {false, false, false};
  std::vector<SkinSurCurve> m_sections;
  std::vector<std::unique_ptr<CurveDef>> m_extra;
};

} // namespace ACIS
