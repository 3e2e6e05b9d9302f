#include "solids/acis/AcisNetSkin.h"

#include "solids/acis/AcisError.h"
#include "solids/acis/AcisFieldFiling.h"

#include <cmath>

namespace ACIS {
namespace {

inline constexpr LogicalWords kSkinFlags[3] = {{"TRUE", "FALSE"}, {"ARC", "ISO"}, {"PERPENDICULAR", "SKIN"}};

// A curve of a net or skin takes at least a number and a definition's name.
constexpr std::size_t kMinCurveBytes = 8;
constexpr std::size_t kMinGridNumberBytes = 2;

// Sizes the array to a count checked against the input (13 beyond it).
template <class T, class Make> void fileArray(AcisFiler& filer, std::vector<T>& items, std::size_t minBytes, Make make)
{
  std::int32_t count = std::int32_t(items.size());
  fileCount(filer, count, minBytes);
  fileNewLine(filer);
  if (filer.reading()) {
    items.clear();
    items.reserve(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i)
      items.push_back(make());
  }
}

} // namespace

// --- NetSkinBaseCurve ---

NetSkinBaseCurve::~NetSkinBaseCurve() = default;

void NetSkinBaseCurve::reset()
{
  *this = NetSkinBaseCurve();
}

QvGeParamRange NetSkinBaseCurve::curveRange() const
{
  QvGeParamRange range;
  if (!m_curve)
    return range;
  if (dynamic_cast<const Degenerate_curveDef*>(m_curve.get())) {
    range.setBounded(0.0, 0.0);
    return range;
  }
  if (m_curve->range().isBounded())
    return m_curve->range();
  // An unbounded line has no finite ends; like a curve without them it gets zeros.
  range.setBounded(0.0, 0.0);
  try {
    const double start = m_curve->startParam();
    const double end = m_curve->endParam();
    if (std::isfinite(start) && std::isfinite(end))
      range.setBounded(start, end);
  } catch (const QvError&) {
  }
  return range;
}

void NetSkinBaseCurve::fileFields(AcisFiler& filer, File* model)
{
  if (filer.reading())
    reset();
  filer.real(m_position);
  fileNewLine(filer);
  if (filer.version() >= kVersionHeaderFlags)
    filer.longValue(m_number);
  fileCurveDef(filer, model, m_curve);
  if (filer.version() < kVersionHeaderFlags) {
    if (filer.reading()) {
      m_secondCurve = std::make_unique<Null_curveDef>(model);
      m_surface = std::make_unique<Null_surfaceDef>(model);
      const QvGeParamRange range = curveRange();
      m_span = range.isBounded() ? range.upper - range.lower : 0.0;
      m_start = range.isBounded() ? range.lower : 0.0;
    }
    return;
  }
  filer.longValue(m_form);
  for (double* value : {&m_first[0], &m_first[1], &m_span, &m_start, &m_second[0], &m_second[1]})
    filer.real(*value);
  filer.longValue(m_hasSurface);
  if (m_hasSurface == 1) {
    fileSurfaceDef(filer, model, m_surface);
    fileBs2(filer, m_pcurve);
  } else if (filer.reading()) {
    m_surface = std::make_unique<Null_surfaceDef>(model);
  }
  fileCurveDef(filer, model, m_secondCurve);
  filer.longValue(m_last);
}

void NetSplineCurveV::fileFields(AcisFiler& filer, File* model)
{
  NetSkinBaseCurve::fileFields(filer, model);
  if (filer.version() >= kVersionAsmHeader && filer.version() < kVersionHeaderFlags)
    fileSurfaceDef(filer, model, m_surface);
}

void SkinSurCurve::fileFields(AcisFiler& filer, File* model)
{
  for (double& value : m_values)
    filer.real(value);
  NetSkinBaseCurve::fileFields(filer, model);
  filer.vector(m_vector);
  if (filer.version() < kVersionHeaderFlags)
    fileSurfaceDef(filer, model, m_surface);
  filer.real(m_value);
  if (filer.version() >= 400)
    fileLaw(filer, m_law);
  else if (filer.reading())
    m_law = LawDef(model);
  if (filer.version() >= kVersionCopyAction) {
    if (filer.reading()) {
      if (!model)
        fail(kAcisInconsistent);
      m_pcurve = readPCurveDef(*model, filer.in());
    } else {
      if (!m_pcurve)
        fail(kAcisInconsistent);
      writePCurveDef(*m_pcurve, filer.out());
      filer.out().newLine();
    }
  } else if (filer.reading()) {
    m_pcurve = std::make_unique<Null_pcurveDef>(model);
  }
}

// --- Net_spl_sur ---

Net_spl_sur::Net_spl_sur(File* model)
    : SplSurRecord(model, "net_spl_sur", "netsur")
    , m_laws{LawDef(model), LawDef(model), LawDef(model), LawDef(model)}
{
}

void Net_spl_sur::fileOwnFields(AcisFiler& filer)
{
  fileArray(filer, m_v, kMinCurveBytes, [] { return NetSplineCurveV(); });
  for (NetSplineCurveV& curve : m_v)
    curve.fileFields(filer, model());
  fileNewLine(filer);
  fileArray(filer, m_u, kMinCurveBytes, [] { return NetSplineCurveU(); });
  for (NetSplineCurveU& curve : m_u)
    curve.fileFields(filer, model());
  fileNewLine(filer);
  const std::int64_t entries = std::int64_t(m_u.size()) * std::int64_t(m_v.size());
  if (filer.reading()) {
    // Two numbers per entry must still be there.
    if (entries > kMaxGridEntries || std::uint64_t(entries) * 2 * kMinGridNumberBytes > filer.in().source().left())
      fail(kAcisMalformed);
    m_grid.assign(std::size_t(entries), {0.0, 0.0});
  }
  for (std::size_t i = 0; i < m_u.size(); ++i) {
    for (std::size_t j = 0; j < m_v.size(); ++j) {
      std::pair<double, double>& entry = m_grid[i * m_v.size() + j];
      filer.real(entry.second);
      filer.real(entry.first);
    }
    fileNewLine(filer);
  }
  const std::size_t curves = m_u.size() + m_v.size();
  if (filer.version() >= kVersionHeaderFlags) {
    if (filer.reading()) {
      m_curveValues.assign(curves, -1.0);
      m_gridVectors.assign(std::size_t(entries), QvGeVector3d());
    }
    for (double& value : m_curveValues)
      filer.real(value);
    filer.longValue(m_gridFlag);
    for (QvGeVector3d& vector : m_gridVectors)
      filer.vector(vector);
  } else if (filer.reading()) {
    m_curveValues.assign(curves, -1.0);
    m_gridFlag = 1;
    m_gridVectors.assign(std::size_t(entries), QvGeVector3d());
  }
  if (filer.version() >= kVersionStringMarker) {
    fileNewLine(filer);
    for (LawDef& law : m_laws)
      fileLaw(filer, law);
  } else if (filer.reading()) {
    for (LawDef& law : m_laws)
      law.setNullText();
  }
  fileCommon(filer);
}

// --- Skin_spl_sur ---

Skin_spl_sur::Skin_spl_sur(File* model)
    : SplSurRecord(model, "skin_spl_sur", "skinsur")
{
}

Skin_spl_sur::~Skin_spl_sur() = default;

void Skin_spl_sur::fileOwnFields(AcisFiler& filer)
{
  if (filer.version() >= 202)
    for (int i = 0; i < 3; ++i)
      filer.logical(m_flags[i], kSkinFlags[i]);
  fileArray(filer, m_sections, kMinCurveBytes, [this] { return SkinSurCurve(model()); });
  for (SkinSurCurve& section : m_sections)
    section.fileFields(filer, model());
  if (filer.version() >= 400) {
    fileArray(filer, m_extra, kMinCurveBytes, [] { return std::unique_ptr<CurveDef>(); });
    for (std::unique_ptr<CurveDef>& curve : m_extra) {
      fileCurveDef(filer, model(), curve);
      fileNewLine(filer);
    }
  }
  fileCommon(filer);
}

} // namespace ACIS
