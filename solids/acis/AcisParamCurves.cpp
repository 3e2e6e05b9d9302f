#include "solids/acis/AcisParamCurves.h"

#include "solids/acis/AcisError.h"
#include "solids/acis/AcisFieldFiling.h"
#include "solids/acis/AcisIntCurves.h"

#include "geometry/QvGeMatrix3x3.h"

namespace ACIS {
namespace {

constexpr std::int32_t kVersionPCurveOffsets = 105;

} // namespace

// --- Par_cur ---

std::string Par_cur::typeName(std::int32_t version) const
{
  return m_names.at(version);
}

void Par_cur::readFields(AUXStreamIn& in)
{
  AcisFiler filer(in);
  fileOwnFields(filer);
  in.readSubtypeEnd();
}

void Par_cur::writeFields(AUXStreamOut& out)
{
  AcisFiler filer(out);
  fileOwnFields(filer);
}

Exp_par_cur::Exp_par_cur(File* model, const char* longName, const char* shortName)
    : Par_cur(model, longName, shortName)
{
}

Exp_par_cur::~Exp_par_cur() = default;

void Exp_par_cur::fileOwnFields(AcisFiler& filer)
{
  fileBs2(filer, m_curve);
  filer.real(m_value);
  fileNewLine(filer);
  fileSurfaceDef(filer, model(), m_surface);
  fileNewLine(filer);
}

void Imp_par_cur::fileOwnFields(AcisFiler& filer)
{
  if (filer.reading())
    m_intcurve.read(filer.in());
  else
    m_intcurve.write(filer.out());
  filer.logical(m_first, kSurfLogical);
}

const Int_cur* Imp_par_cur::intCur() const
{
  return dynamic_cast<const Int_cur*>(m_intcurve.subtype());
}

const BS2_Curve* Imp_par_cur::bs2Curve() const
{
  const Int_cur* curve = intCur();
  return curve && curve->surface(m_first ? 0 : 1) ? &curve->parameterCurve(m_first ? 0 : 1) : nullptr;
}

const SurfaceDef* Imp_par_cur::surface() const
{
  const Int_cur* curve = intCur();
  return curve ? curve->surface(m_first ? 0 : 1) : nullptr;
}

void Law_par_cur::fileOwnFields(AcisFiler& filer)
{
  Exp_par_cur::fileOwnFields(filer);
  fileLaw(filer, m_law);
  filer.real(m_interval.lower);
  filer.real(m_interval.upper);
  m_interval.boundedBelow = m_interval.boundedAbove = true;
}

// --- PCurveDef ---

void PCurveDef::fileFields(AcisFiler& filer)
{
  filer.logical(m_reversed, kReverseLogical);
  if (!filer.reading() && filer.version() < kVersionPCurveOffsets)
    fail(kAcisInconsistent);
  fileSubtype(filer, m_model, m_subtype);
  fileOffsets(filer);
}

void PCurveDef::fileOffsets(AcisFiler& filer)
{
  filer.real(m_offsets[0]);
  filer.real(m_offsets[1]);
}

const BS2_Curve* PCurveDef::parCur() const
{
  const auto* curve = dynamic_cast<const Par_cur*>(m_subtype);
  return curve ? curve->bs2Curve() : nullptr;
}

std::unique_ptr<PCurveDef> readPCurveDef(File& model, AUXStreamIn& in)
{
  const std::string name = in.readTypeName();
  std::unique_ptr<PCurveDef> definition;
  if (equalsNoCase(name, "pcurve"))
    definition = std::make_unique<PCurveDef>(&model);
  else if (equalsNoCase(name, "null_pcurve"))
    definition = std::make_unique<Null_pcurveDef>(&model);
  else
    fail(kAcisInconsistent);
  AcisFiler filer(in);
  definition->fileFields(filer);
  return definition;
}

void writePCurveDef(PCurveDef& definition, AUXStreamOut& out)
{
  out.writeTypeName(definition.name());
  AcisFiler filer(out);
  definition.fileFields(filer);
}

// --- PCurve ---

void PCurve::fileFields(AcisFiler& filer)
{
  ENTITY::fileFields(filer);
  if (filer.version() >= kVersionStringMarker)
    filer.ref(m_extension);
  filer.longValue(m_kind);
  if (filer.reading())
    m_cached.reset();
  if (m_kind == 0) {
    m_definition.fileFields(filer);
    return;
  }
  filer.ref(m_curve);
  if (filer.version() >= kVersionPCurveOffsets)
    m_definition.fileOffsets(filer);
  else if (filer.reading())
    m_definition.setOffsets(0.0, 0.0);
}

void PCurve::resolveRefs()
{
  ENTITY::resolveRefs();
  resolve(m_extension);
  resolve(m_curve);
}

const QvGeNurbCurve2d* PCurve::parameterCurve() const
{
  if (m_cached)
    return m_cached.get();
  if (m_kind != 0) {
    const auto* intcurve = dynamic_cast<const Intcurve*>(m_curve.isResolved() ? m_curve.get() : nullptr);
    const int which = m_kind == 1 || m_kind == -1 ? 0 : m_kind == 2 || m_kind == -2 ? 1 : -1;
    const BS2_Curve* curves[2] = {nullptr, nullptr};
    const SurfaceDef* surfaces[2] = {nullptr, nullptr};
    if (!intcurve || which < 0 || !intcurve->definition().parameterCurves(curves, surfaces) || !surfaces[which] ||
        curves[which]->isNull())
      return nullptr;
    return &curves[which]->curve();
  }
  const BS2_Curve* source = m_definition.parCur();
  if (!source || source->isNull())
    return nullptr;
  m_cached = std::make_unique<QvGeNurbCurve2d>(source->curve());
  if (m_definition.offset(0) != 0.0 || m_definition.offset(1) != 0.0)
    m_cached->applyMatrix(QvGeMatrix3x3::translationOf(QvGeVector2d(m_definition.offset(0), m_definition.offset(1))));
  return m_cached.get();
}

// --- tolerant topology ---

void Tcoedge::fileFields(AcisFiler& filer)
{
  Coedge::fileFields(filer);
  filer.real(m_params[0]);
  filer.real(m_params[1]);
  if (filer.version() >= kVersionHeaderFlags)
    filer.ref(m_reference);
  else if (filer.reading())
    m_reference = EntityRef();
}

void Tcoedge::resolveRefs()
{
  Coedge::resolveRefs();
  resolve(m_reference);
}

void Tedge::fileFields(AcisFiler& filer)
{
  Edge::fileFields(filer);
  filer.real(m_tolerance);
}

void Tvertex::fileFields(AcisFiler& filer)
{
  Vertex::fileFields(filer);
  filer.real(m_tolerance);
}

} // namespace ACIS
