#pragma once
#include "solids/acis/AcisBSplines.h"
#include "solids/acis/AcisGeometry.h"

#include <memory>

// What blend surfaces carry inside their records: the supports they roll along, the
// radius, the cross section and the boundaries of a vertex blend. All are kept as
// read and written back; only the supports give points.
namespace ACIS {

extern const EnumTable kSfTypeTable;
extern const EnumTable kCrossSectionFormTable;

enum CrossSectionForm : std::int32_t
{
  kSectionCircular = 0,
  kSectionThumbweights = 1,
  kSectionRotEllipse = 2,
  kSectionRoundedChamfer = 3,
  kSectionG2 = 4,
};

// A boundary of a vertex blend: written by name ("circle", "plane", "pcurve", "deg";
// "2", "1", "0", "3" below 200).
class BdyGeom
{
public:
  explicit BdyGeom(File* model)
      : m_model(model)
  {
  }
  virtual ~BdyGeom();
  File* model() const { return m_model; }
  virtual const char* name(std::int32_t version) const = 0;
  void fileFields(AcisFiler& filer);

protected:
  virtual void fileOwnFields(AcisFiler& filer) = 0;

private:
  File* m_model;
  bool m_cross = false;
  QvGeVector3d m_vector;
  bool m_smooth[2] = {false, false};
  double m_value = 0.0;
};

class BdyGeom_Circle : public BdyGeom
{
public:
  using BdyGeom::BdyGeom;
  ~BdyGeom_Circle() override;
  const char* name(std::int32_t version) const override { return version >= 200 ? "circle" : "2"; }

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  std::unique_ptr<CurveDef> m_curve;
  std::int32_t m_sectionType = 0;
  QvGeVector3d m_vectors[2];
  BS2_Curve m_pcurve;
  bool m_reversed = false;
  double m_pipeValue = 0.0;
  double m_values[2] = {0.0, 0.0};
  bool m_endReversed = false;
  std::int32_t m_flag = 0;
  std::int32_t m_trailing = 0;
};

class BdyGeom_Plane : public BdyGeom
{
public:
  using BdyGeom::BdyGeom;
  ~BdyGeom_Plane() override;
  const char* name(std::int32_t version) const override { return version >= 200 ? "plane" : "1"; }

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  QvGeVector3d m_vector;
  double m_values[2] = {0.0, 0.0};
  std::unique_ptr<CurveDef> m_curve;
};

class BdyGeom_PCurve : public BdyGeom
{
public:
  using BdyGeom::BdyGeom;
  ~BdyGeom_PCurve() override;
  const char* name(std::int32_t version) const override { return version >= 200 ? "pcurve" : "0"; }

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  std::unique_ptr<SurfaceDef> m_surface;
  BS2_Curve m_pcurve;
  bool m_reversed = false;
  double m_value = 0.0;
};

class BdyGeom_DegPoint : public BdyGeom
{
public:
  using BdyGeom::BdyGeom;
  const char* name(std::int32_t version) const override { return version >= 200 ? "deg" : "3"; }

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  QvGeVector3d m_vectors[3];
};

// Identifier names, any case; 1359 for another.
std::unique_ptr<BdyGeom> readBdyGeom(File& model, AUXStreamIn& in);
void writeBdyGeom(BdyGeom& geometry, AUXStreamOut& out);

enum BlendSupportKind : int
{
  kSupportSurface,
  kSupportCurve,
  kSupportZeroCurve,
  kSupportCosCurve,
  kSupportPointCurve,
};

// A support a blend rolls along: written by a string name, exact case.
class BlendSupport
{
public:
  BlendSupport(File* model, BlendSupportKind kind)
      : m_model(model)
      , m_kind(kind)
  {
  }
  ~BlendSupport();
  BlendSupportKind kind() const { return m_kind; }
  const char* name(std::int32_t version) const;
  void fileFields(AcisFiler& filer);
  // The support's point for the spine point p at spine parameter t: on a spline
  // surface where the parameter curve puts it, on another surface the nearest point,
  // on a curve the point at p's parameter. False when there is none.
  bool supportPoint(const QvGePoint3d& p, double t, QvGePoint3d& point) const;
  const SurfaceDef* surface() const { return m_surface.get(); }
  const CurveDef* curve() const { return m_curve.get(); }

private:
  File* m_model;
  BlendSupportKind m_kind;
  std::unique_ptr<SurfaceDef> m_surface;
  std::unique_ptr<CurveDef> m_curve;
  BS2_Curve m_pcurve;
  QvGePoint3d m_position;
  BS2_Curve m_more[2];
  std::int32_t m_long = 0;
};

std::unique_ptr<BlendSupport> readBlendSupport(File& model, AUXStreamIn& in);
void writeBlendSupport(BlendSupport& support, AUXStreamOut& out);

// The radius of a blend: "var_radius" itself or one of its kinds, by identifier.
class Var_Radius
{
public:
  explicit Var_Radius(File* model)
      : m_model(model)
  {
  }
  virtual ~Var_Radius() = default;
  File* model() const { return m_model; }
  virtual const char* name() const { return "var_radius"; }
  virtual void fileFields(AcisFiler& filer);

private:
  File* m_model;
  bool m_calibrated = false;
  double m_values[2] = {0.0, 0.0};
};

class Var_rad_two_ends : public Var_Radius
{
public:
  using Var_Radius::Var_Radius;
  const char* name() const override { return "two_ends"; }
  void fileFields(AcisFiler& filer) override;

private:
  double m_ends[2] = {0.0, 0.0};
};

class Var_rad_rot_ellipse : public Var_Radius
{
public:
  using Var_Radius::Var_Radius;
  const char* name() const override { return "elliptical"; }
  void fileFields(AcisFiler& filer) override;

private:
  double m_values[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  bool m_right = true;
};

class Var_rad_fixed_width : public Var_Radius
{
public:
  using Var_Radius::Var_Radius;
  const char* name() const override { return "fixed_width"; }
  void fileFields(AcisFiler& filer) override;

private:
  double m_width = 0.0;
};

class Var_rad_functional : public Var_Radius
{
public:
  using Var_Radius::Var_Radius;
  const char* name() const override { return "functional"; }
  void fileFields(AcisFiler& filer) override;

private:
  BS2_Curve m_function;
};

std::unique_ptr<Var_Radius> readVarRadius(File& model, AUXStreamIn& in);
void writeVarRadius(Var_Radius& radius, AUXStreamOut& out);

// The cross section of a blend. Forms "rot_ellipse" and "g2_continuous" read with no
// further fields and cannot be written (13, before any token of the section).
class Var_Cross_Section
{
public:
  explicit Var_Cross_Section(File* model)
      : m_model(model)
  {
  }
  std::int32_t form() const { return m_form; }
  // Throws 13 when the section cannot be written.
  void checkWritable() const;
  void fileFields(AcisFiler& filer);

private:
  File* m_model;
  std::int32_t m_form = kSectionCircular;
  double m_values[2] = {0.0, 0.0};
  bool m_hasRadius = true;
  std::unique_ptr<Var_Radius> m_radius;
};

} // namespace ACIS
