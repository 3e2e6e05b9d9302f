#include "solids/acis/AcisSplSurfaces.h"

#include "solids/acis/AcisError.h"
#include "solids/acis/AcisFieldFiling.h"
#include "solids/acis/AcisGeometry.h"

#include "geometry/QvGeAngle.h"

#include <cmath>

namespace ACIS {
namespace {

constexpr EnumRow kExtendRows[] = {{"UNEXTENDED", 0}, {"EXTENDED_G1", 1}, {"VERSION_212_G2", 2}};
constexpr EnumRow kRadiusCountRows[] = {{"no_radius", 0}, {"single_radius", 1}, {"one_radius", 1}, {"two_radii", 2}};
// The same as binary streams from 20800 store them: one less.
constexpr EnumRow kStoredRadiusCountRows[] = {
    {"no_radius", -1}, {"single_radius", 0}, {"one_radius", 0}, {"two_radii", 1}};

inline constexpr LogicalWords kNormalLogical{"normal", "angled"};
inline constexpr LogicalWords kConvexLogical{"concave", "convex"};
inline constexpr LogicalWords kEnvelopeLogical{"rb_snapshot", "rb_envelope"};
inline constexpr LogicalWords kTFLogical{"T", "F"};

// A law or boundary takes at least a few bytes.
constexpr std::size_t kMinItemBytes = 4;

QvGeParamRange boundedRange(double lower, double upper)
{
  QvGeParamRange range = unboundedRange();
  range.setBounded(lower, upper);
  return range;
}

void fileBoundedRange(AcisFiler& filer, QvGeParamRange& range)
{
  filer.real(range.lower);
  filer.real(range.upper);
  range.boundedBelow = range.boundedAbove = true;
}

} // namespace

const EnumTable kExactExtendTable = kExtendRows;
const EnumTable kRadiusCountTable = kRadiusCountRows;

// --- SplSurRecord ---

std::string SplSurRecord::typeName(std::int32_t version) const
{
  return m_names.at(version);
}

void SplSurRecord::readFields(AUXStreamIn& in)
{
  m_prefix = in.version() >= kVersionHeaderFlags ? in.readLong() : m_defaultPrefix;
  AcisFiler filer(in);
  fileOwnFields(filer);
  in.readSubtypeEnd();
}

void SplSurRecord::writeFields(AUXStreamOut& out)
{
  if (out.version() >= kVersionHeaderFlags)
    out.writeLong(m_prefix);
  AcisFiler filer(out);
  fileOwnFields(filer);
}

void SplSurRecord::fileCommon(AcisFiler& filer)
{
  if (filer.reading())
    readCommon(filer.in());
  else
    writeCommon(filer.out());
}

void SplSurRecord::fileOldCommon(AcisFiler& filer)
{
  QvGeParamRange u = rangeU(), v = rangeV();
  fileInterval(filer, u);
  fileInterval(filer, v);
  setRangeU(u);
  setRangeV(v);
  if (filer.version() >= 300)
    fileDiscontinuities(filer);
}

void SplSurRecord::fileDiscontinuities(AcisFiler& filer)
{
  for (int which : {0, 1}) {
    if (filer.reading())
      discontinuities(which).read(filer.in());
    else
      discontinuities(which).write(filer.out());
  }
}

// --- revolution and sum ---

Rot_spl_sur::Rot_spl_sur(File* model)
    : SplSurRecord(model, "rot_spl_sur", "rotsur")
{
}

Rot_spl_sur::Rot_spl_sur(File* model, std::unique_ptr<CurveDef> profile, const QvGePoint3d& root,
                         const QvGeVector3d& direction)
    : Rot_spl_sur(model)
{
  setRangeU(profile->range());
  setRangeV(boundedRange(0.0, 2.0 * kGePi));
  m_profile = std::move(profile);
  m_root = root;
  m_direction = direction;
}

Rot_spl_sur::~Rot_spl_sur() = default;

void Rot_spl_sur::fileOwnFields(AcisFiler& filer)
{
  fileCurveDef(filer, model(), m_profile);
  filer.position(m_root);
  filer.vector(m_direction);
  if (filer.version() >= kVersionEdgeParams)
    fileCommon(filer);
  else
    fileOldCommon(filer);
}

Sum_spl_sur::Sum_spl_sur(File* model)
    : Sum_spl_sur(model, "sum_spl_sur", "sumsur", 20900)
{
}

Sum_spl_sur::Sum_spl_sur(File* model, const char* longName, const char* shortName, std::int32_t prefix)
    : SplSurRecord(model, longName, shortName, prefix)
{
}

Sum_spl_sur::~Sum_spl_sur() = default;

void Sum_spl_sur::setCurves(std::unique_ptr<CurveDef> first, std::unique_ptr<CurveDef> second,
                            const QvGePoint3d& origin)
{
  if (m_curves[0] || m_curves[1])
    fail(kAcisMalformed);
  m_curves[0] = std::move(first);
  m_curves[1] = std::move(second);
  m_origin = origin;
}

void Sum_spl_sur::fileOwnFields(AcisFiler& filer)
{
  fileCurveDef(filer, model(), m_curves[0]);
  fileCurveDef(filer, model(), m_curves[1]);
  filer.position(m_origin);
  if (filer.version() >= kVersionEdgeParams)
    fileCommon(filer);
  else
    fileOldCommon(filer);
}

// --- kinds that keep their stored approximation ---

Sub_spl_sur::Sub_spl_sur(File* model)
    : SplSurRecord(model, "sub_spl_sur", "subsur")
{
}

Sub_spl_sur::~Sub_spl_sur() = default;

void Sub_spl_sur::fileOwnFields(AcisFiler& filer)
{
  fileInterval(filer, m_ranges[0]);
  fileInterval(filer, m_ranges[1]);
  fileSurfaceDef(filer, model(), m_surface);
}

bool Sub_spl_sur::makeApproximation(BS3_Surface& target) const
{
  const auto* spline = dynamic_cast<const SplineDef*>(m_surface.get());
  const BS3_Surface* surface = spline ? spline->nurbsSurface() : nullptr;
  if (!surface)
    return false;
  target = *surface;
  return true;
}

void Exact_spl_sur::fileOwnFields(AcisFiler& filer)
{
  fileCommon(filer);
  if (filer.version() >= 201) {
    fileInterval(filer, m_intervals[0]);
    fileInterval(filer, m_intervals[1]);
  }
  if (filer.version() >= kVersionHeaderFlags)
    filer.enumeration(m_extension, kExactExtendTable);
  else if (filer.reading())
    m_extension = 0;
}

std::string OldExactRecord::typeName(std::int32_t version) const
{
  return version < 400 ? "exactsur" : SplSurRecord::typeName(version);
}

void OldExactRecord::writeFields(AUXStreamOut& out)
{
  if (out.version() >= 400) {
    SplSurRecord::writeFields(out);
    return;
  }
  writeCommon(out);
  if (out.version() < 201)
    return;
  const BS3_Surface* surface = nurbsSurface();
  QvGeParamRange u, v;
  if (surface && surface->numKnotsU() > 0 && surface->numKnotsV() > 0) {
    u = boundedRange(surface->knotU(0), surface->knotU(surface->numKnotsU() - 1));
    v = boundedRange(surface->knotV(0), surface->knotV(surface->numKnotsV() - 1));
  }
  out.writeInterval(u);
  out.writeInterval(v);
}

Sweep_spl_sur::Sweep_spl_sur(File* model)
    : OldExactRecord(model, "sweep_spl_sur", "sweepsur")
    , m_laws{LawDef(model), LawDef(model), LawDef(model)}
{
}

Sweep_spl_sur::~Sweep_spl_sur() = default;

void Sweep_spl_sur::fileOwnFields(AcisFiler& filer)
{
  filer.logical(m_normal[0], kNormalLogical);
  fileCurveDef(filer, model(), m_curves[0]);
  fileCurveDef(filer, model(), m_curves[1]);
  filer.logical(m_normal[1], kNormalLogical);
  filer.vector(m_vectors[0]);
  if (filer.version() >= kVersionHeaderFlags)
    filer.vector(m_vectors[1]);
  filer.position(m_position);
  for (int i = 2; i < 5; ++i)
    filer.vector(m_vectors[i]);
  for (int i = 0; i < (filer.version() >= kVersionEdgeParams ? 2 : 4); ++i)
    filer.real(m_values[i]);
  filer.real(m_values[4]);
  filer.real(m_values[5]);
  if (filer.version() >= 202) {
    for (LawDef& law : m_laws)
      fileLaw(filer, law);
  } else if (filer.reading()) {
    m_laws[0].setVector(0, 0, 0);
    m_laws[1].setNumber(0);
    m_laws[2].setVector(1, 1, 1);
  }
  fileCommon(filer);
}

Law_spl_sur::Law_spl_sur(File* model)
    : OldExactRecord(model, "lawsur", "lawsur")
    , m_laws(model)
{
}

void Law_spl_sur::fileOwnFields(AcisFiler& filer)
{
  if (filer.version() < kVersionEdgeParams) {
    QvGeParamRange u = rangeU(), v = rangeV();
    fileBoundedRange(filer, u);
    fileBoundedRange(filer, v);
    setRangeU(u);
    setRangeV(v);
  }
  m_laws.fileFields(filer);
  fileCommon(filer);
}

Vbl_spl_sur::Vbl_spl_sur(File* model)
    : SplSurRecord(model, "VBL_SURF", "vertexblendsur")
{
}

Vbl_spl_sur::~Vbl_spl_sur() = default;

void Vbl_spl_sur::fileOwnFields(AcisFiler& filer)
{
  std::int32_t count = std::int32_t(m_boundaries.size());
  fileCount(filer, count, kMinItemBytes);
  if (filer.reading()) {
    m_boundaries.clear();
    for (std::int32_t i = 0; i < count; ++i) {
      if (!model())
        fail(kAcisInconsistent);
      m_boundaries.push_back(readBdyGeom(*model(), filer.in()));
    }
  } else {
    for (const std::unique_ptr<BdyGeom>& boundary : m_boundaries)
      writeBdyGeom(*boundary, filer.out());
  }
  filer.longValue(m_long);
  filer.real(m_fit);
}

// --- blends ---

Blend_spl_sur::Blend_spl_sur(File* model, const char* longName, const char* shortName)
    : SplSurRecord(model, longName, shortName)
{
}

Blend_spl_sur::~Blend_spl_sur() = default;

void Blend_spl_sur::checkWritable(const AUXStreamOut&) const
{
  if (m_radiusCount > 0 && m_section)
    m_section->checkWritable();
}

void Blend_spl_sur::completeOldRanges()
{
  QvGeParamRange u = rangeU(), v = rangeV();
  if (!m_spineRange.isBounded()) {
    if (!v.isBounded() && m_spine) {
      if (m_spine->range().isBounded()) {
        v = m_spine->range();
      } else {
        try {
          const double start = m_spine->startParam(), end = m_spine->endParam();
          if (std::isfinite(start) && std::isfinite(end))
            v = boundedRange(start, end);
        } catch (const QvError&) {
        }
      }
    }
    m_spineRange = v;
  }
  if (!v.isBounded())
    v = m_spineRange;
  if (!u.isBounded())
    u = m_sectionRange;
  if (!m_sectionRange.isBounded())
    m_sectionRange = u;
  setRangeU(u);
  setRangeV(v);
}

void Blend_spl_sur::fileOwnFields(AcisFiler& filer)
{
  // Files of 400 and older need every range bounded.
  if (!filer.reading() && filer.version() <= 400)
    completeOldRanges();
  for (std::unique_ptr<BlendSupport>& support : m_supports)
    if (filer.reading()) {
      if (!model())
        fail(kAcisInconsistent);
      support = readBlendSupport(*model(), filer.in());
    } else {
      if (!support)
        fail(kAcisInconsistent);
      writeBlendSupport(*support, filer.out());
    }
  fileCurveDef(filer, model(), m_spine);
  filer.real(m_values[0]);
  filer.real(m_values[1]);
  // Binary streams from 20800 store the count less one.
  const bool shifted =
      filer.version() >= kVersionAsmHeader && (filer.reading() ? filer.in().isBinary() : filer.out().isBinary());
  const std::int32_t shift = shifted ? 1 : 0;
  std::int32_t stored = m_radiusCount - shift;
  filer.enumeration(stored, shifted ? EnumTable(kStoredRadiusCountRows) : kRadiusCountTable);
  m_radiusCount = stored + shift;
  if (m_radiusCount > 0) {
    for (int i = 0; i < (m_radiusCount == 2 ? 2 : 1); ++i)
      if (filer.reading()) {
        m_radii[i] = readVarRadius(*model(), filer.in());
      } else {
        if (!m_radii[i])
          fail(kAcisInconsistent);
        writeVarRadius(*m_radii[i], filer.out());
      }
    if (filer.reading())
      m_section = std::make_unique<Var_Cross_Section>(model());
    if (!m_section)
      fail(kAcisInconsistent);
    m_section->fileFields(filer);
  }
  if (filer.version() >= kVersionEdgeParams) {
    fileInterval(filer, m_sectionRange);
  } else {
    QvGeParamRange u = rangeU(), v = rangeV();
    fileInterval(filer, u);
    fileInterval(filer, m_sectionRange);
    fileInterval(filer, v);
    setRangeU(u);
    setRangeV(v);
    filer.longValue(m_oldLongs[0]);
    filer.longValue(m_oldLongs[1]);
  }
  if (filer.version() >= 201) {
    fileInterval(filer, m_spineRange);
    filer.longValue(m_spineLongs[0]);
    filer.real(m_spineValues[0]);
    filer.real(m_spineValues[1]);
    filer.longValue(m_spineLongs[1]);
  }
  if (filer.version() >= kVersionEdgeParams)
    fileCommon(filer);
  if (filer.version() >= kVersionHeaderFlags)
    for (std::int32_t& value : m_newLongs)
      filer.longValue(value);
  else if (filer.reading())
    m_newLongs[0] = m_newLongs[1] = m_newLongs[2] = 0;
}

Var_blend_spl_sur::Var_blend_spl_sur(File* model, const char* longName, const char* shortName)
    : Blend_spl_sur(model, longName, shortName)
{
}

Var_blend_spl_sur::~Var_blend_spl_sur() = default;

void Var_blend_spl_sur::fileOwnFields(AcisFiler& filer)
{
  Blend_spl_sur::fileOwnFields(filer);
  fileCurveDef(filer, model(), m_curve);
  filer.logical(m_concave, kConvexLogical);
  if (filer.version() >= 400)
    filer.logical(m_snapshot, kEnvelopeLogical);
  if (filer.version() >= kVersionHeaderFlags) {
    fileInterval(filer, m_interval);
    fileBs2(filer, m_pcurves[0]);
    fileBs2(filer, m_pcurves[1]);
  }
}

// --- tube, pipe, offset, taper ---

Tube_spl_sur::Tube_spl_sur(File* model)
    : Tube_spl_sur(model, "tubesur", "tubesur", 0)
{
}

Tube_spl_sur::Tube_spl_sur(File* model, const char* longName, const char* shortName, std::int32_t prefix)
    : SplSurRecord(model, longName, shortName, prefix)
{
}

Tube_spl_sur::~Tube_spl_sur() = default;

void Tube_spl_sur::fileOwnFields(AcisFiler& filer)
{
  fileCommon(filer);
  filer.real(m_radius);
  fileCurveDef(filer, model(), m_spine);
}

Pipe_spl_sur::Pipe_spl_sur(File* model)
    : Tube_spl_sur(model, "pipe_spl_sur", "pipesur", 20900)
{
}

Pipe_spl_sur::~Pipe_spl_sur() = default;

void Pipe_spl_sur::fileOwnFields(AcisFiler& filer)
{
  filer.real(m_radius);
  fileCurveDef(filer, model(), m_spine);
  fileCurveDef(filer, model(), m_reference);
  fileInterval(filer, m_interval);
  if (filer.version() >= kVersionEdgeParams) {
    fileCommon(filer);
    return;
  }
  if (filer.reading()) {
    setRangeU(m_interval);
    setRangeV(m_spine->range());
  }
  if (filer.version() >= 300)
    fileDiscontinuities(filer);
}

Off_spl_sur::Off_spl_sur(File* model)
    : SplSurRecord(model, "off_spl_sur", "offsur")
{
}

Off_spl_sur::~Off_spl_sur() = default;

void Off_spl_sur::fileOwnFields(AcisFiler& filer)
{
  fileSurfaceDef(filer, model(), m_base);
  filer.real(m_distance);
  if (filer.version() < kVersionEdgeParams) {
    // Bounded ranges go out as the base's approximation gives them; the model keeps
    // its own.
    QvGeParamRange ranges[2] = {m_ranges[0], m_ranges[1]};
    BS3_Surface base;
    if (!filer.reading() && ranges[0].isBounded() && ranges[1].isBounded() &&
        m_base->makeApproximation(base, ranges[0], ranges[1]))
      base.getParamRanges(ranges[0], ranges[1]);
    fileBoundedRange(filer, ranges[0]);
    fileBoundedRange(filer, ranges[1]);
    if (filer.reading()) {
      m_ranges[0] = ranges[0];
      m_ranges[1] = ranges[1];
    }
  } else if (filer.reading()) {
    m_ranges[0] = m_base->uRange();
    m_ranges[1] = m_base->vRange();
  }
  filer.logical(m_reversed[0], kReverseLogical);
  if (filer.version() >= 202)
    filer.logical(m_reversed[1], kReverseLogical);
  if (filer.version() >= kVersionEdgeParams)
    fileCommon(filer);
}

Taper_spl_sur::Taper_spl_sur(File* model, const char* longName, const char* shortName)
    : SplSurRecord(model, longName, shortName)
{
}

Taper_spl_sur::~Taper_spl_sur() = default;

void Taper_spl_sur::fileOwnFields(AcisFiler& filer)
{
  if (filer.reading()) {
    m_form = 0;
    m_values[0] = -1.0;
    m_values[1] = 0.0;
  }
  fileSurfaceDef(filer, model(), m_surface);
  fileCurveDef(filer, model(), m_curve);
  if (filer.version() < 300) {
    for (double& value : m_direction)
      filer.real(value);
    filer.real(m_values[0]);
    filer.real(m_values[1]);
  }
  if (filer.version() >= kVersionEdgeParams) {
    fileBs2(filer, m_pcurve);
    filer.real(m_value);
    fileCommon(filer);
    return;
  }
  QvGeParamRange u = rangeU(), v = rangeV();
  fileInterval(filer, u);
  fileInterval(filer, v);
  setRangeU(u);
  setRangeV(v);
  filer.longValue(m_form);
  if (filer.version() >= 300)
    fileDiscontinuities(filer);
}

std::string Under_Taper_spl_sur::typeName(std::int32_t version) const
{
  return version < 300 ? "tapersur" : Taper_spl_sur::typeName(version);
}

void Under_Taper_spl_sur::fileOwnFields(AcisFiler& filer)
{
  Taper_spl_sur::fileOwnFields(filer);
  if (filer.version() >= 300)
    filer.logical(m_flag, kTFLogical);
}

// --- Cyl_sur ---

std::string Cyl_sur::typeName(std::int32_t version) const
{
  return version < kVersionAsmHeader ? "sumsur" : Sum_spl_sur::typeName(version);
}

void Cyl_sur::writeFields(AUXStreamOut& out)
{
  if (out.version() >= kVersionAsmHeader) {
    SplSurRecord::writeFields(out);
    return;
  }
  AcisFiler filer(out);
  Sum_spl_sur::fileOwnFields(filer);
}

void Cyl_sur::fileOwnFields(AcisFiler& filer)
{
  fileCurveDef(filer, model(), m_curves[0]);
  filer.vector(m_direction);
  filer.position(m_origin);
  fileCommon(filer);
  if (filer.reading())
    m_curves[1] = std::make_unique<StraightDef>(model(), m_origin, m_direction);
}

} // namespace ACIS
