#include "solids/acis/AcisBlendData.h"

#include "solids/acis/AcisError.h"
#include "solids/acis/AcisFieldFiling.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisIntCurves.h"

namespace ACIS {
namespace {

constexpr EnumRow kSfTypeRows[] = {{"cylinder", 0}, {"torus", 1}, {"pipe", 2}, {"given_twist", 3}};
constexpr EnumRow kSectionRows[] = {
    {"circular", kSectionCircular},          {"thumbweights", kSectionThumbweights},
    {"rot_ellipse", kSectionRotEllipse},     {"rounded_chamfer", kSectionRoundedChamfer},
    {"rnd_chamfer", kSectionRoundedChamfer}, {"g2_continuous", kSectionG2}};

inline constexpr LogicalWords kCrossLogical{"cross", "non_cross"};
inline constexpr LogicalWords kSmoothLogical{"smooth", "non_smooth"};
inline constexpr LogicalWords kRadiusLogical{"radius", "no_radius"};
inline constexpr LogicalWords kCalibratedLogical{"calibrated", "uncalibrated"};

} // namespace

const EnumTable kSfTypeTable = kSfTypeRows;
const EnumTable kCrossSectionFormTable = kSectionRows;

// --- BdyGeom ---

BdyGeom::~BdyGeom() = default;

void BdyGeom::fileFields(AcisFiler& filer)
{
  if (filer.version() != 106) {
    filer.logical(m_cross, kCrossLogical);
    filer.vector(m_vector);
    filer.logical(m_smooth[0], kSmoothLogical);
    filer.logical(m_smooth[1], kSmoothLogical);
  }
  filer.real(m_value);
  fileOwnFields(filer);
}

BdyGeom_Circle::~BdyGeom_Circle() = default;

void BdyGeom_Circle::fileOwnFields(AcisFiler& filer)
{
  fileCurveDef(filer, model(), m_curve);
  if (filer.version() == 106) {
    filer.longValue(m_flag);
    if (m_flag != 0)
      filer.vector(m_vectors[0]);
    filer.real(m_values[0]);
    filer.real(m_values[1]);
    filer.longValue(m_trailing);
    return;
  }
  if (filer.version() >= 200) {
    filer.enumeration(m_sectionType, kSfTypeTable);
    if (m_sectionType == 1) {
      filer.vector(m_vectors[0]);
    } else if (m_sectionType == 2) {
      fileBs2(filer, m_pcurve);
      filer.logical(m_reversed, kReverseLogical);
      filer.real(m_pipeValue);
    } else if (m_sectionType == 3) {
      filer.vector(m_vectors[0]);
      filer.vector(m_vectors[1]);
    }
  } else {
    filer.longValue(m_sectionType);
  }
  filer.real(m_values[0]);
  filer.real(m_values[1]);
  filer.logical(m_endReversed, kReverseLogical);
}

BdyGeom_Plane::~BdyGeom_Plane() = default;

void BdyGeom_Plane::fileOwnFields(AcisFiler& filer)
{
  filer.vector(m_vector);
  filer.real(m_values[0]);
  filer.real(m_values[1]);
  fileCurveDef(filer, model(), m_curve);
}

BdyGeom_PCurve::~BdyGeom_PCurve() = default;

void BdyGeom_PCurve::fileOwnFields(AcisFiler& filer)
{
  fileSurfaceDef(filer, model(), m_surface);
  fileBs2(filer, m_pcurve);
  filer.logical(m_reversed, kReverseLogical);
  filer.real(m_value);
}

void BdyGeom_DegPoint::fileOwnFields(AcisFiler& filer)
{
  for (QvGeVector3d& vector : m_vectors)
    filer.vector(vector);
}

std::unique_ptr<BdyGeom> readBdyGeom(File& model, AUXStreamIn& in)
{
  const std::string name = in.readTypeName();
  std::unique_ptr<BdyGeom> geometry;
  if (name == "2" || equalsNoCase(name, "circle"))
    geometry = std::make_unique<BdyGeom_Circle>(&model);
  else if (name == "1" || equalsNoCase(name, "plane"))
    geometry = std::make_unique<BdyGeom_Plane>(&model);
  else if (name == "0" || equalsNoCase(name, "pcurve"))
    geometry = std::make_unique<BdyGeom_PCurve>(&model);
  else if (name == "3" || equalsNoCase(name, "deg"))
    geometry = std::make_unique<BdyGeom_DegPoint>(&model);
  else
    fail(kAcisInconsistent);
  AcisFiler filer(in);
  geometry->fileFields(filer);
  return geometry;
}

void writeBdyGeom(BdyGeom& geometry, AUXStreamOut& out)
{
  out.writeTypeName(geometry.name(out.version()));
  AcisFiler filer(out);
  geometry.fileFields(filer);
}

// --- BlendSupport ---

namespace {

struct SupportNames
{
  const char* shortName;
  const char* longName;
};
constexpr SupportNames kSupportNames[] = {
    {"blendsupsur", "blend_support_surface"},     {"blendsupcur", "blend_support_curve"},
    {"blendsupzro", "blend_support_zero_curve"},  {"blendsupcos", "blend_support_cos_curve"},
    {"blendsuppnt", "blend_support_point_curve"},
};

} // namespace

BlendSupport::~BlendSupport() = default;

const char* BlendSupport::name(std::int32_t version) const
{
  const SupportNames& names = kSupportNames[m_kind];
  return version >= kVersionHeaderFlags ? names.longName : names.shortName;
}

void BlendSupport::fileFields(AcisFiler& filer)
{
  fileSurfaceDef(filer, m_model, m_surface);
  fileCurveDef(filer, m_model, m_curve);
  fileBs2(filer, m_pcurve);
  filer.position(m_position);
  if (filer.version() >= kVersionHeaderFlags) {
    fileBs2(filer, m_more[0]);
    filer.longValue(m_long);
    fileBs2(filer, m_more[1]);
  } else if (filer.reading()) {
    m_long = 0;
  }
}

bool BlendSupport::supportPoint(const QvGePoint3d& p, double t, QvGePoint3d& point) const
{
  if (m_kind == kSupportSurface) {
    if (const auto* spline = dynamic_cast<const SplineDef*>(m_surface.get())) {
      const BS3_Surface* surface = spline->nurbsSurface();
      if (!surface || m_pcurve.isNull())
        return false;
      point = surface->evaluate(m_pcurve.curve().evaluate(t));
      return true;
    }
    return m_surface && m_surface->closestPoint(p, point);
  }
  if (m_kind != kSupportCurve || !m_curve)
    return false;
  if (const auto* line = dynamic_cast<const StraightDef*>(m_curve.get())) {
    point = line->evaluate(line->paramOf(p));
    return true;
  }
  QvGeNurbCurve3d curve;
  if (!m_curve->getNurbs(curve, m_curve->range()))
    return false;
  point = curve.evaluate(curve.paramAtPoint(p));
  return true;
}

std::unique_ptr<BlendSupport> readBlendSupport(File& model, AUXStreamIn& in)
{
  const std::string name = in.readString();
  for (int kind = 0; kind < 5; ++kind)
    if (name == kSupportNames[kind].shortName || name == kSupportNames[kind].longName) {
      auto support = std::make_unique<BlendSupport>(&model, BlendSupportKind(kind));
      AcisFiler filer(in);
      support->fileFields(filer);
      return support;
    }
  fail(kAcisInconsistent);
}

void writeBlendSupport(BlendSupport& support, AUXStreamOut& out)
{
  out.writeString(support.name(out.version()));
  AcisFiler filer(out);
  support.fileFields(filer);
}

// --- Var_Radius ---

void Var_Radius::fileFields(AcisFiler& filer)
{
  filer.logical(m_calibrated, kCalibratedLogical);
  filer.real(m_values[0]);
  filer.real(m_values[1]);
}

void Var_rad_two_ends::fileFields(AcisFiler& filer)
{
  Var_Radius::fileFields(filer);
  filer.real(m_ends[0]);
  filer.real(m_ends[1]);
}

void Var_rad_rot_ellipse::fileFields(AcisFiler& filer)
{
  for (double& value : m_values)
    filer.real(value);
  filer.logical(m_right, kSideLogical);
}

void Var_rad_fixed_width::fileFields(AcisFiler& filer)
{
  Var_Radius::fileFields(filer);
  filer.real(m_width);
}

void Var_rad_functional::fileFields(AcisFiler& filer)
{
  Var_Radius::fileFields(filer);
  fileBs2(filer, m_function);
}

std::unique_ptr<Var_Radius> readVarRadius(File& model, AUXStreamIn& in)
{
  const std::string name = in.readTypeName();
  std::unique_ptr<Var_Radius> radius;
  if (equalsNoCase(name, "var_radius"))
    radius = std::make_unique<Var_Radius>(&model);
  else if (equalsNoCase(name, "two_ends"))
    radius = std::make_unique<Var_rad_two_ends>(&model);
  else if (equalsNoCase(name, "elliptical"))
    radius = std::make_unique<Var_rad_rot_ellipse>(&model);
  else if (equalsNoCase(name, "fixed_width"))
    radius = std::make_unique<Var_rad_fixed_width>(&model);
  else if (equalsNoCase(name, "functional"))
    radius = std::make_unique<Var_rad_functional>(&model);
  else
    fail(kAcisInconsistent);
  AcisFiler filer(in);
  radius->fileFields(filer);
  return radius;
}

void writeVarRadius(Var_Radius& radius, AUXStreamOut& out)
{
  out.writeTypeName(radius.name());
  AcisFiler filer(out);
  radius.fileFields(filer);
}

// --- Var_Cross_Section ---

void Var_Cross_Section::checkWritable() const
{
  if (m_form == kSectionRotEllipse || m_form == kSectionG2)
    fail(kAcisMalformed);
}

void Var_Cross_Section::fileFields(AcisFiler& filer)
{
  if (!filer.reading())
    checkWritable();
  filer.enumeration(m_form, kCrossSectionFormTable);
  if (m_form == kSectionThumbweights) {
    filer.real(m_values[0]);
    filer.real(m_values[1]);
  } else if (m_form == kSectionRoundedChamfer) {
    filer.logical(m_hasRadius, kRadiusLogical);
    if (!m_hasRadius)
      return;
    if (filer.reading()) {
      if (!m_model)
        fail(kAcisInconsistent);
      m_radius = readVarRadius(*m_model, filer.in());
    } else {
      if (!m_radius)
        fail(kAcisInconsistent);
      writeVarRadius(*m_radius, filer.out());
    }
  }
}

} // namespace ACIS
