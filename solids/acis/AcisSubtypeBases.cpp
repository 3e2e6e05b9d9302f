#include "solids/acis/AcisSubtypeBases.h"

#include "solids/acis/AcisError.h"
#include "solids/acis/AcisGeometry.h"

#include <cmath>

namespace ACIS {
namespace {

constexpr EnumRow kLevelRows[] = {{"full", kApproxFull},
                                  {"summary", kApproxSummary},
                                  {"none", kApproxNone},
                                  {"historical", kApproxHistorical},
                                  {"optimal", kApproxOptimal}};
constexpr EnumRow kBigFormRows[] = {{"OPEN", 0}, {"CLOSED", 1}, {"PERIODIC", 2}, {"UNKNOWN", 3}};
constexpr EnumRow kBigSingRows[] = {
    {"NON_SINGULAR", 0}, {"SINGULAR_LOW", 1}, {"SINGULAR_HIGH", 2}, {"SINGULAR_BOTH", 3}, {"SINGULARITY_UNKNOWN", 4}};

// Each number takes at least a digit and a separator.
constexpr std::size_t kMinNumberBytes = 2;

std::int32_t readLevel(AUXStreamIn& in)
{
  return in.version() >= kVersionEdgeParams ? in.readEnum(kSaveApproxLevelTable) : std::int32_t(kApproxFull);
}

void writeLevel(AUXStreamOut& out, std::int32_t level)
{
  if (out.version() >= kVersionEdgeParams) {
    out.writeEnum(level, kSaveApproxLevelTable);
    out.newLine();
  }
}

// The nesting of approximations being made on this thread, across subtypes.
thread_local int approximationDepth = 0;

} // namespace

const EnumTable kSaveApproxLevelTable = kLevelRows;
const EnumTable kBsBigFormTable = kBigFormRows;
const EnumTable kBsBigSingTable = kBigSingRows;

// --- Discontinuity_info ---

void Discontinuity_info::read(AUXStreamIn& in)
{
  for (std::vector<double>& list : m_lists) {
    list.resize(std::size_t(readCount(in, kMinNumberBytes)));
    for (double& value : list)
      value = in.readDouble();
  }
}

void Discontinuity_info::write(AUXStreamOut& out) const
{
  for (const std::vector<double>& list : m_lists) {
    out.writeLong(std::int32_t(list.size()));
    for (double value : list)
      out.writeDouble(value);
    out.newLine();
  }
}

void Discontinuity_info::resizeThird(std::size_t n)
{
  m_lists[2].resize(n);
}

void Discontinuity_info::setThird(std::size_t index, double value)
{
  if (index >= m_lists[2].size())
    fail(kAcisInconsistent);
  m_lists[2][index] = value;
}

// --- Spl_sur ---

void Spl_sur::readCommon(AUXStreamIn& in)
{
  m_level = readLevel(in);
  if (m_level == kApproxFull) {
    if (!m_approximation)
      m_approximation = std::make_unique<BS3_Surface>();
    m_approximation->read(in);
    if (in.version() >= 103)
      m_fitTolerance = in.readDouble();
  } else {
    if (m_level == kApproxSummary) {
      m_summary.read(in);
      m_fitTolerance = in.readDouble();
    } else {
      in.readInterval(m_range[0]);
      in.readInterval(m_range[1]);
    }
    for (std::int32_t& form : m_form)
      form = in.readEnum(kBsBigFormTable);
    for (std::int32_t& singularity : m_singularity)
      singularity = in.readEnum(kBsBigSingTable);
  }
  if (in.version() >= 300)
    for (Discontinuity_info& info : m_discontinuities)
      info.read(in);
}

void Spl_sur::writeCommon(AUXStreamOut& out) const
{
  writeLevel(out, m_level);
  if (m_level == kApproxFull) {
    (m_approximation ? *m_approximation : BS3_Surface()).write(out);
    if (out.version() >= 103) {
      out.newLine();
      out.writeDouble(m_fitTolerance);
      out.newLine();
    }
  } else {
    if (m_level == kApproxSummary) {
      m_summary.write(out);
      out.newLine();
      out.writeDouble(m_fitTolerance);
    } else {
      out.writeInterval(m_range[0]);
      out.writeInterval(m_range[1]);
      out.newLine();
    }
    for (std::int32_t form : m_form)
      out.writeEnum(form, kBsBigFormTable);
    if (m_level != kApproxSummary)
      out.newLine();
    for (std::int32_t singularity : m_singularity)
      out.writeEnum(singularity, kBsBigSingTable);
    out.newLine();
  }
  if (out.version() >= 300)
    for (const Discontinuity_info& info : m_discontinuities)
      info.write(out);
}

BS3_Surface& Spl_sur::newApproximation()
{
  m_approximation = std::make_unique<BS3_Surface>();
  m_level = kApproxFull;
  return *m_approximation;
}

void Spl_sur::setApproximation(std::unique_ptr<BS3_Surface> surface)
{
  if (!surface)
    fail(kAcisInconsistent);
  m_approximation = std::move(surface);
  m_level = kApproxFull;
}

bool Spl_sur::makeApproximation(BS3_Surface& target) const
{
  if (!m_approximation)
    return false;
  target = *m_approximation;
  return true;
}

std::unique_ptr<ABc_NURBSCurve> Spl_sur::makeCrossSection(const ABc_NURBSCurve&, double) const
{
  fail(kAcisNoOperation);
}

const BS3_Surface* Spl_sur::nurbsSurface() const
{
  if (m_cached)
    return m_cached.get();
  if (m_approximating || approximationDepth >= kMaxApproximationDepth)
    return nullptr;
  m_approximating = true;
  ++approximationDepth;
  auto surface = std::make_unique<BS3_Surface>();
  bool made = false;
  try {
    made = makeApproximation(*surface);
  } catch (...) {
    m_approximating = false;
    --approximationDepth;
    throw;
  }
  m_approximating = false;
  --approximationDepth;
  if (made)
    m_cached = std::move(surface);
  return m_cached.get();
}

// --- Int_cur ---

Int_cur::Int_cur(File* model)
    : SUBTYPE_OBJECT(model)
{
  m_surfaces[0] = std::make_unique<Null_surfaceDef>(model);
  m_surfaces[1] = std::make_unique<Null_surfaceDef>(model);
}

Int_cur::~Int_cur() = default;

void Int_cur::readCommon(AUXStreamIn& in)
{
  m_level = readLevel(in);
  m_range = QvGeParamRange();
  if (m_level == kApproxFull) {
    m_approximation.read(in);
    m_fitTolerance = in.readDouble();
    if (!m_approximation.isNull())
      m_range.setBounded(m_approximation.curve().startParameter(), m_approximation.curve().endParameter());
  } else if (m_level == kApproxSummary) {
    m_summary.read(in);
    m_fitTolerance = in.readDouble();
    m_form = in.readEnum(kBsBigFormTable);
    if (m_summary.count() > 0)
      m_range.setBounded(m_summary.knotAt(0), m_summary.knotAt(m_summary.count() - 1));
  } else {
    in.readInterval(m_range);
    m_form = in.readEnum(kBsBigFormTable);
  }
  if (!model())
    fail(kAcisInconsistent);
  for (std::unique_ptr<SurfaceDef>& surface : m_surfaces)
    surface = readSurfaceDef(*model(), in);
  for (BS2_Curve& pcurve : m_pcurves)
    pcurve.read(in);
  if (in.version() >= kVersionEyeAttribs)
    in.readInterval(m_safeRange);
  if (in.version() >= 300)
    m_discontinuities.read(in);
  m_trailing = 0;
  if (in.version() >= kVersionHeaderFlags)
    m_trailing = in.readLong();
}

void Int_cur::writeCommon(AUXStreamOut& out) const
{
  writeLevel(out, m_level);
  const std::int32_t level = out.version() >= kVersionEdgeParams ? m_level : std::int32_t(kApproxFull);
  // Older readers take only a curve: a summary's is rebuilt from a parameter curve.
  if (out.version() < kVersionEdgeParams && m_level == kApproxSummary)
    curveFromParameterCurve();
  if (level == kApproxFull) {
    m_approximation.write(out);
    out.writeDouble(m_fitTolerance);
  } else if (level == kApproxSummary) {
    m_summary.write(out);
    out.writeDouble(m_fitTolerance);
    out.writeEnum(m_form, kBsBigFormTable);
  } else {
    out.writeInterval(m_range);
    out.writeEnum(m_form, kBsBigFormTable);
  }
  out.newLine();
  for (const std::unique_ptr<SurfaceDef>& surface : m_surfaces) {
    writeSurfaceDef(*surface, out);
    out.newLine();
  }
  for (const BS2_Curve& pcurve : m_pcurves) {
    pcurve.write(out);
    out.newLine();
  }
  if (out.version() >= kVersionEyeAttribs) {
    out.writeInterval(m_safeRange);
    out.newLine();
  }
  if (out.version() >= 300)
    m_discontinuities.write(out);
  if (out.version() >= kVersionHeaderFlags)
    out.writeLong(m_trailing);
}

const BS3_Curve* Int_cur::approximation() const
{
  if (m_level == kApproxSummary && m_approximation.isNull() && !curveFromParameterCurve())
    return nullptr;
  return m_approximation.isNull() ? nullptr : &m_approximation;
}

double Int_cur::paramOf(const QvGePoint3d& point) const
{
  const BS3_Curve* curve = approximation();
  if (!curve)
    fail(kAcisInconsistent);
  return curve->curve().paramAtPoint(point);
}

BS3_Curve& Int_cur::newApproximation()
{
  m_approximation = BS3_Curve();
  return m_approximation;
}

void Int_cur::reverseApproximation()
{
  if (!m_approximation.isNull())
    m_approximation.curve().reverseParameter();
}

bool Int_cur::isApproximationClosed() const
{
  const BS3_Curve* approximation = this->approximation();
  if (!approximation)
    fail(kAcisInconsistent);
  QvGeNurbCurve3d curve = approximation->curve();
  const QvGeKnotSequence& knots = curve.knotSequence();
  if (knots.length() == 0)
    return false;
  QvGeParamRange range;
  range.setBounded(knots[0], knots[knots.length() - 1]);
  curve.setParamRange(range);
  return curve.isClosedCurve(QvGeTolerance(1e-6, 1e-6));
}

Int_cur::ParameterCurves Int_cur::parameterCurves() const
{
  return {{&m_pcurves[0], &m_pcurves[1]}, {m_surfaces[0].get(), m_surfaces[1].get()}};
}

void Int_cur::setApproximation(const QvGeNurbCurve3d& curve)
{
  m_approximation.fromNurbCurve(curve);
}

void Int_cur::setSurface(int which, std::unique_ptr<SurfaceDef> surface)
{
  m_surfaces[which] = std::move(surface);
}

bool Int_cur::curveFromParameterCurve() const
{
  if (!m_approximation.isNull())
    return true;
  for (int which : {0, 1}) {
    const BS2_Curve& pcurve = m_pcurves[which];
    BS3_Surface surface;
    if (pcurve.isNull() || !m_surfaces[which] ||
        !m_surfaces[which]->makeApproximation(surface, m_surfaces[which]->uRange(), m_surfaces[which]->vRange()))
      continue;
    // Only an iso-parameter line of degree 1 maps onto the surface exactly.
    const QvGeNurbCurve2d& line = pcurve.curve();
    if (line.curveDegree() != 1 || line.controlPointCount() < 2)
      return false;
    const QvGePoint2d p0 = line.controlPoint(0);
    const QvGePoint2d p1 = line.controlPoint(1);
    const bool alongV = std::abs(p0.x - p1.x) <= 1e-6;
    if (!alongV && std::abs(p0.y - p1.y) > 1e-6)
      return false;
    QvGeNurbCurve3d iso;
    if (alongV)
      surface.isoCurveAtU(p0.x, iso);
    else
      surface.isoCurveAtV(p0.y, iso);
    const QvGePoint2d start = line.evaluate(line.startParameter());
    const QvGePoint2d end = line.evaluate(line.endParameter());
    double lo = alongV ? start.y : start.x;
    double hi = alongV ? end.y : end.x;
    if (lo > hi)
      std::swap(lo, hi);
    QvGeParamRange uRange, vRange;
    surface.getParamRanges(uRange, vRange);
    const QvGeParamRange& free = alongV ? vRange : uRange;
    const bool closed = alongV ? surface.wrapsAlongV() : surface.wrapsAlongU();
    if (closed && free.isBounded()) {
      const double length = free.upper - free.lower;
      if (lo < free.lower) {
        lo += length;
        hi += length;
      } else if (hi > free.upper) {
        lo -= length;
        hi -= length;
      }
    }
    // Keeps the part after or before a parameter; false when there is none.
    const auto keep = [&iso](double at, bool after) {
      QvGeNurbCurve3d* parts[2] = {nullptr, nullptr};
      iso.splitAtParameter(at, parts[0], parts[1]);
      const std::unique_ptr<QvGeNurbCurve3d> kept(parts[after ? 1 : 0]);
      delete parts[after ? 0 : 1];
      if (kept)
        iso = *kept;
      return kept != nullptr;
    };
    if ((lo > iso.startParameter() && !keep(lo, true)) || (hi < iso.endParameter() && !keep(hi, false)))
      return false;
    if (alongV ? end.y < start.y : end.x < start.x) {
      // Reversed over the same interval: the negated knots moved back onto it.
      iso.reverseParameter();
      std::int32_t degree = 0;
      bool rational = false, periodic = false;
      QvGeKnotSequence knots;
      QvGePoint3dArray points;
      QvGeDoubleArray weights;
      iso.getNurbsData(degree, rational, periodic, knots, points, weights);
      QvGeDoubleArray moved;
      for (std::uint32_t i = 0; i < knots.length(); ++i)
        moved.append(knots[i] + lo + hi);
      iso.assignNurbsData(degree, QvGeKnotSequence(moved, 1e-9), points, weights, periodic);
    }
    m_approximation.fromNurbCurve(iso);
    return true;
  }
  return false;
}

double Int_cur::paramSpan() const
{
  const BS3_Curve* curve = approximation();
  return curve ? curve->knotSpan() : 0.0;
}

} // namespace ACIS
