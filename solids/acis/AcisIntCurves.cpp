#include "solids/acis/AcisIntCurves.h"

#include "solids/acis/AcisError.h"
#include "solids/acis/AcisFieldFiling.h"
#include "solids/acis/AcisGeometry.h"

#include <numbers>

namespace ACIS {
namespace {

constexpr EnumRow kExtensionRows[] = {{"curvature", 0}, {"tangent", 1}};
constexpr EnumRow kLeftRightRows[] = {{"left", kEdgeLeft}, {"middle", kEdgeMiddle}, {"right", kEdgeRight}};

} // namespace

const EnumTable kCurveExtensionTable = kExtensionRows;
const EnumTable kLeftRightEdgeTable = kLeftRightRows;

// --- IntCurRecord ---

std::string IntCurRecord::typeName(std::int32_t version) const
{
  return m_names.at(version);
}

void IntCurRecord::readFields(AUXStreamIn& in)
{
  readCommon(in);
  AcisFiler filer(in);
  fileOwnFields(filer);
  in.readSubtypeEnd();
}

void IntCurRecord::writeFields(AUXStreamOut& out)
{
  writeCommon(out);
  AcisFiler filer(out);
  fileOwnFields(filer);
}

// --- kinds ---

Exact_int_cur::Exact_int_cur(File* model, const QvGeNurbCurve3d& curve)
    : Exact_int_cur(model)
{
  setApproximation(curve);
}

void Exact_int_cur::fileOwnFields(AcisFiler& filer)
{
  if (filer.version() >= 201)
    fileInterval(filer, m_interval);
}

Offset_int_cur::Offset_int_cur(File* model)
    : IntCurRecord(model, "offset_int_cur", "offsetintcur")
    , m_laws{LawDef(model), LawDef(model)}
{
}

Offset_int_cur::~Offset_int_cur() = default;

void Offset_int_cur::fileOwnFields(AcisFiler& filer)
{
  fileCurveDef(filer, model(), m_curve);
  filer.real(m_values[0]);
  filer.real(m_values[1]);
  filer.vector(m_vector);
  if (filer.version() >= 202)
    for (LawDef& law : m_laws)
      fileLaw(filer, law);
  else
    for (double& value : m_oldValues)
      filer.real(value);
}

void Law_int_cur::fileOwnFields(AcisFiler& filer)
{
  if (filer.version() < kVersionEdgeParams) {
    filer.real(m_start);
    filer.real(m_end);
    if (filer.reading() && m_end == m_start)
      m_end = m_start + paramSpan();
  } else if (filer.reading()) {
    m_start = range().lower;
    m_end = range().upper;
  }
  m_laws.fileFields(filer);
}

Subset_int_cur::Subset_int_cur(File* model)
    : IntCurRecord(model, "subset_int_cur", "subsetintcur")
{
}

Subset_int_cur::~Subset_int_cur() = default;

void Subset_int_cur::fileOwnFields(AcisFiler& filer)
{
  filer.enumeration(m_extension, kCurveExtensionTable);
  fileCurveDef(filer, model(), m_curve);
}

void SidedIntCur::fileOwnFields(AcisFiler& filer)
{
  if (filer.version() >= 105)
    filer.logical(m_side, kSurfLogical);
}

void Off_int_cur::fileOwnFields(AcisFiler& filer)
{
  filer.real(m_values[0]);
  filer.real(m_values[1]);
}

Off_surf_int_cur::Off_surf_int_cur(File* model)
    : IntCurRecord(model, "off_surf_int_cur", "offsurfintcur")
{
}

Off_surf_int_cur::~Off_surf_int_cur() = default;

void Off_surf_int_cur::fileOwnFields(AcisFiler& filer)
{
  fileInterval(filer, m_intervals[0]);
  fileInterval(filer, m_intervals[1]);
  fileCurveDef(filer, model(), m_curve);
  fileInterval(filer, m_intervals[2]);
  for (double& value : m_values)
    filer.real(value);
}

Proj_int_cur::Proj_int_cur(File* model)
    : IntCurRecord(model, "proj_int_cur", "projcur")
{
}

Proj_int_cur::~Proj_int_cur() = default;

void Proj_int_cur::fileOwnFields(AcisFiler& filer)
{
  fileCurveDef(filer, model(), m_curve);
  if (filer.version() < kVersionHeaderFlags) {
    // Read and dropped; written as the curve's range when it is bounded, else ours.
    QvGeParamRange interval = m_curve->range().isBounded() ? m_curve->range() : range();
    fileInterval(filer, interval);
  }
  filer.logical(m_side, kSurfLogical);
}

void Para_silh_int_cur::fileOwnFields(AcisFiler& filer)
{
  filer.vector(m_vector);
  filer.real(m_value);
}

void Spring_int_cur::fileOwnFields(AcisFiler& filer)
{
  if (filer.version() >= kVersionHeaderFlags) {
    filer.enumeration(m_side, kLeftRightEdgeTable);
    return;
  }
  bool right = m_side == kEdgeRight;
  filer.logical(right, kSideLogical);
  // A save below the version keeps "middle" in the model.
  if (filer.reading())
    m_side = right ? kEdgeRight : kEdgeLeft;
}

// --- Helix_int_cur ---

std::string Helix_int_cur::typeName(std::int32_t version) const
{
  if (version >= kVersionHeaderFlags)
    return "helix_int_cur";
  return version >= kVersionAsmHeader ? "helixintcur" : "lawintcur";
}

void Helix_int_cur::fileFields(AcisFiler& filer)
{
  QvGeParamRange interval = range();
  fileInterval(filer, interval);
  setRange(interval);
  fileNewLine(filer);
  filer.position(m_root);
  fileNewLine(filer);
  for (QvGeVector3d& radial : m_radial) {
    filer.vector(radial);
    fileNewLine(filer);
  }
  filer.vector(m_pitch);
  fileNewLine(filer);
  filer.real(m_growth);
  fileNewLine(filer);
  if (filer.version() < kVersionHeaderFlags) {
    if (filer.reading()) {
      m_axis = m_pitch.unitCopy();
      setSurface(0, std::make_unique<Null_surfaceDef>(model()));
      setSurface(1, std::make_unique<Null_surfaceDef>(model()));
    }
    return;
  }
  filer.vector(m_axis);
  fileNewLine(filer);
  for (int which : {0, 1}) {
    if (!filer.reading())
      writeSurfaceDef(*surface(which), filer.out());
    else if (model())
      setSurface(which, readSurfaceDef(*model(), filer.in()));
    else
      fail(kAcisInconsistent);
    fileNewLine(filer);
  }
  for (int which : {0, 1}) {
    fileBs2(filer, parameterCurve(which));
    fileNewLine(filer);
  }
}

void Helix_int_cur::readFields(AUXStreamIn& in)
{
  setRange(QvGeParamRange());
  AcisFiler filer(in);
  fileFields(filer);
  in.readSubtypeEnd();
}

void Helix_int_cur::writeFields(AUXStreamOut& out)
{
  if (out.version() < kVersionAsmHeader) {
    helixToLawCurve(*this)->writeFields(out);
    return;
  }
  AcisFiler filer(out);
  fileFields(filer);
}

std::unique_ptr<Law_int_cur> helixToLawCurve(const Helix_int_cur& helix)
{
  auto law = std::make_unique<Law_int_cur>(nullptr);
  law->setParams(helix.range().lower, helix.range().upper);
  // Without an approximation the range goes into the record at level "none".
  law->setLevel(kApproxNone);
  law->setRange(helix.range());
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  const QvGeVector3d pitch = helix.pitch() / kTwoPi;
  const auto vec = [](const QvGeVector3d& v) {
    const auto f = std::chars_format::fixed;
    return "VEC(" + formatNumber(v.x, f) + "," + formatNumber(v.y, f) + "," + formatNumber(v.z, f) + ")";
  };
  const QvGeVector3d root(helix.root().x, helix.root().y, helix.root().z);
  law->law().setText("(" + vec(helix.radial1()) + "*COS(X)+" + vec(helix.radial2()) + "*SIN(X))*(1+X*" +
                     formatNumber(helix.radiusGrowth() / kTwoPi, std::chars_format::fixed) + ")+X*" + vec(pitch) + "+" +
                     vec(root));
  return law;
}

ENTITY* intcurveFromNurbs(File& model, const QvGeNurbCurve3d& curve)
{
  auto* entity = new Intcurve(model);
  entity->definition().setSubtype(new Exact_int_cur(&model, curve));
  return entity;
}

} // namespace ACIS
