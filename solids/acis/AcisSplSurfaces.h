#pragma once
#include "solids/acis/AcisFieldFiling.h"
#include "solids/acis/AcisBlendData.h"
#include "solids/acis/AcisLaws.h"
#include "solids/acis/AcisSubtypeBases.h"

#include <memory>
#include <vector>

class QvGeCircArc3d;
class QvGeEllipArc3d;

// The spline-surface kinds: each reads and writes what says how the surface was made
// around the common part; the revolution, sum, pipe, offset and rolling-ball blend
// build their NURBS surface themselves, the others hand on the stored one.
namespace ACIS {

class ABc_NURBSCurve;
class CurveDef;
class SurfaceDef;

extern const EnumTable kExactExtendTable;
extern const EnumTable kRadiusCountTable;

// A kind of the family: its prefix long from 21200, then its fields filed in one
// order both ways, then the bracket. Names: the long one from 21200, else the short.
class SplSurRecord : public Spl_sur
{
public:
  SplSurRecord(File* model, const char* longName, const char* shortName, std::int32_t defaultPrefix = 20900)
      : Spl_sur(model)
      , m_names{longName, shortName}
      , m_defaultPrefix(defaultPrefix)
  {
  }
  std::string typeName(std::int32_t version) const override;
  void readFields(AUXStreamIn& in) override;
  void writeFields(AUXStreamOut& out) override;

protected:
  virtual void fileOwnFields(AcisFiler& filer) = 0;
  void fileCommon(AcisFiler& filer);
  // The u and v ranges and, from 300, the discontinuities: older records' place of
  // the common part.
  void fileOldCommon(AcisFiler& filer);
  // The u and v discontinuities.
  void fileDiscontinuities(AcisFiler& filer);

private:
  KindNames m_names;
  std::int32_t m_defaultPrefix;
  std::int32_t m_prefix = 0;
};

class Rot_spl_sur : public SplSurRecord
{
public:
  explicit Rot_spl_sur(File* model);
  // u over the profile's range, v a whole turn.
  Rot_spl_sur(File* model, std::unique_ptr<CurveDef> profile, const QvGePoint3d& root, const QvGeVector3d& direction);
  ~Rot_spl_sur() override;
  bool makeApproximation(BS3_Surface& target) const override;

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  std::unique_ptr<CurveDef> m_profile;
  QvGePoint3d m_root;
  QvGeVector3d m_direction{0.0, 0.0, 1.0};
};

class Sum_spl_sur : public SplSurRecord
{
public:
  explicit Sum_spl_sur(File* model);
  ~Sum_spl_sur() override;
  bool makeApproximation(BS3_Surface& target) const override;
  // Once only (13 after).
  void setCurves(std::unique_ptr<CurveDef> first, std::unique_ptr<CurveDef> second, const QvGePoint3d& origin);

protected:
  Sum_spl_sur(File* model, const char* longName, const char* shortName, std::int32_t prefix);
  void fileOwnFields(AcisFiler& filer) override;
  std::unique_ptr<CurveDef> m_curves[2];
  QvGePoint3d m_origin;
};

class Sub_spl_sur : public SplSurRecord
{
public:
  explicit Sub_spl_sur(File* model);
  ~Sub_spl_sur() override;
  bool makeApproximation(BS3_Surface& target) const override;

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  QvGeParamRange m_ranges[2];
  std::unique_ptr<SurfaceDef> m_surface;
};

class Exact_spl_sur : public SplSurRecord
{
public:
  explicit Exact_spl_sur(File* model)
      : SplSurRecord(model, "exact_spl_sur", "exactsur")
  {
  }
  std::int32_t extension() const { return m_extension; }

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  QvGeParamRange m_intervals[2];
  std::int32_t m_extension = 0;
};

// Kinds written below 400 as an "exactsur": the common part and, from 201, the knot
// spans of their NURBS surface.
class OldExactRecord : public SplSurRecord
{
public:
  using SplSurRecord::SplSurRecord;
  std::string typeName(std::int32_t version) const override;
  void writeFields(AUXStreamOut& out) override;
};

class Sweep_spl_sur : public OldExactRecord
{
public:
  explicit Sweep_spl_sur(File* model);
  ~Sweep_spl_sur() override;

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  bool m_normal[2] = {false, false};
  std::unique_ptr<CurveDef> m_curves[2];
  QvGeVector3d m_vectors[5];
  QvGePoint3d m_position;
  double m_values[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  LawDef m_laws[3];
};

class Law_spl_sur : public OldExactRecord
{
public:
  explicit Law_spl_sur(File* model);

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  LawList m_laws;
};

class Vbl_spl_sur : public SplSurRecord
{
public:
  explicit Vbl_spl_sur(File* model);
  ~Vbl_spl_sur() override;
  bool makeApproximation(BS3_Surface&) const override { return false; }

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  std::vector<std::unique_ptr<BdyGeom>> m_boundaries;
  std::int32_t m_long = 0;
  double m_fit = 0.0;
};

class Blend_spl_sur : public SplSurRecord
{
public:
  Blend_spl_sur(File* model, const char* longName, const char* shortName);
  ~Blend_spl_sur() override;
  // Refuses a cross section that cannot be written (13).
  void checkWritable(const AUXStreamOut& out) const override;
  std::int32_t radiusCount() const { return m_radiusCount; }
  double radius() const { return m_values[0]; }
  const BlendSupport* support(int which) const { return m_supports[which].get(); }
  const CurveDef* spine() const { return m_spine.get(); }

protected:
  void fileOwnFields(AcisFiler& filer) override;
  const QvGeParamRange& spineRange() const { return m_spineRange; }

private:
  // Bounds the spine, v, u and section ranges from one another and from the spine
  // curve, as older files need them.
  void completeOldRanges();
  std::unique_ptr<BlendSupport> m_supports[2];
  std::unique_ptr<CurveDef> m_spine;
  double m_values[2] = {0.0, 0.0};
  std::int32_t m_radiusCount = 0;
  std::unique_ptr<Var_Radius> m_radii[2];
  std::unique_ptr<Var_Cross_Section> m_section;
  QvGeParamRange m_sectionRange;
  std::int32_t m_oldLongs[2] = {0, 0};
  QvGeParamRange m_spineRange;
  std::int32_t m_spineLongs[2] = {0, 0};
  double m_spineValues[2] = {0.0, 0.0};
  std::int32_t m_newLongs[3] = {0, 0, 0};
};

class Rb_Blend_spl_sur : public Blend_spl_sur
{
public:
  explicit Rb_Blend_spl_sur(File* model)
      : Blend_spl_sur(model, "rb_blend_spl_sur", "rbblnsur")
  {
  }
  bool makeApproximation(BS3_Surface& target) const override;
  // The arc of crossSectionArc with the segment count of countArcSegments, so that
  // every section has as many control points.
  std::unique_ptr<ABc_NURBSCurve> makeCrossSection(const ABc_NURBSCurve& spine, double t) const override;
  // The circle about the spine point at t through both contact points, with the
  // angles from the left one to the right; false when a support has no point.
  bool crossSectionArc(const ABc_NURBSCurve& spine, double t, QvGeCircArc3d& arc, double& a0, double& a1) const;
  // The largest count of arc segments the sections at the spine's knots need; 0 when
  // the first has no arc.
  int countArcSegments(const ABc_NURBSCurve& spine) const;
  // The spine ellipse over the spine and v ranges, with knots every twentieth.
  ABc_NURBSCurve ellipseSpine(const QvGeEllipArc3d& ellipse) const;

private:
  // The arc of crossSectionArc in at least the given count of segments.
  std::unique_ptr<ABc_NURBSCurve> crossSection(const ABc_NURBSCurve& spine, double t, int segments) const;
};

class Var_blend_spl_sur : public Blend_spl_sur
{
public:
  explicit Var_blend_spl_sur(File* model)
      : Var_blend_spl_sur(model, "varblendsplsur", "varblendsplsur")
  {
  }
  ~Var_blend_spl_sur() override;

protected:
  Var_blend_spl_sur(File* model, const char* longName, const char* shortName);
  void fileOwnFields(AcisFiler& filer) override;

private:
  std::unique_ptr<CurveDef> m_curve;
  bool m_concave = true;
  bool m_snapshot = true;
  QvGeParamRange m_interval;
  BS2_Curve m_pcurves[2];
};

class Srf_srf_v_bl_spl_sur : public Var_blend_spl_sur
{
public:
  explicit Srf_srf_v_bl_spl_sur(File* model)
      : Var_blend_spl_sur(model, "srf_srf_v_bl_spl_sur", "srfsrfblndsur")
  {
  }
};

class Tube_spl_sur : public SplSurRecord
{
public:
  explicit Tube_spl_sur(File* model);
  ~Tube_spl_sur() override;

protected:
  Tube_spl_sur(File* model, const char* longName, const char* shortName, std::int32_t prefix);
  void fileOwnFields(AcisFiler& filer) override;
  double m_radius = 0.0;
  std::unique_ptr<CurveDef> m_spine;
};

class Pipe_spl_sur : public Tube_spl_sur
{
public:
  explicit Pipe_spl_sur(File* model);
  ~Pipe_spl_sur() override;
  bool makeApproximation(BS3_Surface& target) const override;
  // The circle of the radius about the spine point at t, across the spine (against it
  // for a negative radius), its zero angle towards the reference curve at t, over the
  // pipe interval within -pi..pi.
  std::unique_ptr<ABc_NURBSCurve> makeCrossSection(const ABc_NURBSCurve& spine, double t) const override;

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  // The section of makeCrossSection towards the reference curve given in NURBS form.
  std::unique_ptr<ABc_NURBSCurve> crossSection(const ABc_NURBSCurve& spine, const ABc_NURBSCurve& reference,
                                               double t) const;
  std::unique_ptr<CurveDef> m_reference;
  QvGeParamRange m_interval;
};

class Off_spl_sur : public SplSurRecord
{
public:
  explicit Off_spl_sur(File* model);
  ~Off_spl_sur() override;
  bool makeApproximation(BS3_Surface& target) const override;
  double distance() const { return m_distance; }

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  std::unique_ptr<SurfaceDef> m_base;
  double m_distance = 0.0;
  mutable QvGeParamRange m_ranges[2];
  bool m_reversed[2] = {true, true};
};

class Taper_spl_sur : public SplSurRecord
{
public:
  explicit Taper_spl_sur(File* model)
      : Taper_spl_sur(model, "tapersur", "tapersur")
  {
  }
  ~Taper_spl_sur() override;

protected:
  Taper_spl_sur(File* model, const char* longName, const char* shortName);
  void fileOwnFields(AcisFiler& filer) override;

private:
  std::unique_ptr<SurfaceDef> m_surface;
  std::unique_ptr<CurveDef> m_curve;
  BS2_Curve m_pcurve;
  std::int32_t m_form = 0;
  double m_direction[3] = {0.0, 0.0, 0.0};
  double m_values[2] = {2.0, 2.0};
  double m_value = 0.0;
};

class Under_Taper_spl_sur : public Taper_spl_sur
{
public:
  explicit Under_Taper_spl_sur(File* model)
      : Taper_spl_sur(model, "ortho_spl_sur", "orthosur")
  {
  }
  std::string typeName(std::int32_t version) const override;

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  bool m_flag = false;
};

// A cylinder along a direction over a profile: below 20800 written as the sum of the
// profile and the line through the root along the direction.
class Cyl_sur : public Sum_spl_sur
{
public:
  explicit Cyl_sur(File* model)
      : Sum_spl_sur(model, "cyl_spl_sur", "cylsur", 21201)
  {
  }
  std::string typeName(std::int32_t version) const override;
  void writeFields(AUXStreamOut& out) override;

protected:
  // The second curve and the origin are the line through the root along the
  // direction, made on reading.
  void fileOwnFields(AcisFiler& filer) override;

private:
  QvGeVector3d m_direction{0.0, 0.0, 1.0};
};

} // namespace ACIS
