#include "solids/modeler/QvModelerGeometryImpl.h"

#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "runtime/QvMemoryStream.h"
#include "runtime/QvRxModule.h"
#include "solids/acis/AcisFile.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisTopology.h"
#include "solids/entities/QvDbModelerGeometryEntity.h"

#include <cmath>
#include <new>

QV_DEFINE_MEMBERS(QvModelerGeometryImpl, QvModelerGeometry, u"QvModelerGeometryImpl")

namespace {

QvModelerTessellationParams g_tessellationParams;

constexpr double kSmallestFacetRes = 0.01;
constexpr double kLargestFacetRes = 10.0;
constexpr std::uint8_t kTrueColorMethod = 0xC2;
// Pages of the stream a region's data passes through on its way into a sweep.
constexpr std::uint32_t kSweepPageSize = 2048;

// Runs an operation of the model; an error of the model gives the fallback.
template <class Result, class Operation> Result guarded(Result fallback, Operation operation)
{
  try {
    return operation();
  } catch (const QvError&) {
    return fallback;
  } catch (const std::bad_alloc&) {
    return fallback;
  }
}

ACIS::Face* firstFace(const ACIS::File* model)
{
  const ACIS::Body* body = model ? model->firstBody() : nullptr;
  const ACIS::Lump* lump = body ? body->firstLump() : nullptr;
  const ACIS::Shell* shell = lump ? lump->firstShell() : nullptr;
  return shell ? shell->firstFace() : nullptr;
}

} // namespace

void setModelerTessellationParams(const QvModelerTessellationParams* params)
{
  if (params)
    g_tessellationParams = *params;
}

void getModelerTessellationParams(QvModelerTessellationParams* params)
{
  if (params)
    *params = g_tessellationParams;
}

const QvModelerTessellationParams& modelerTessellationParams()
{
  return g_tessellationParams;
}

QvModelerGeometryImpl::QvModelerGeometryImpl()
    : m_module(classDescriptor() ? classDescriptor()->owningModule() : nullptr)
{
  if (m_module)
    m_module->retain();
}

QvModelerGeometryImpl::~QvModelerGeometryImpl()
{
  m_model.reset();
  if (m_module)
    m_module->releaseRef();
}

void QvModelerGeometryImpl::setModel(std::unique_ptr<ACIS::File> model)
{
  m_model = std::move(model);
  m_renderer.dropCache();
}

int QvModelerGeometryImpl::readFromStream(QvStreamBuf* stream, std::uint32_t* typeVersion, bool)
{
  if (!stream) {
    if (m_model && typeVersion)
      *typeVersion = std::uint32_t(m_model->version());
    return eOk;
  }
  return guarded(int(eGeneralModelingFailure), [&] {
    auto model = std::make_unique<ACIS::File>();
    if (model->readStream(stream, typeVersion, true) != eOk)
      return int(eInvalidInput);
    setModel(std::move(model));
    return int(eOk);
  });
}

int QvModelerGeometryImpl::writeToStream(QvStreamBuf* stream, std::uint32_t typeVersion, bool)
{
  // An empty model (read from too short data) writes nothing, as its data was nothing.
  if (!m_model || m_model->entityCount() == 0 || !stream)
    return eOk;
  return guarded(int(eGeneralModelingFailure), [&] {
    return m_model->writeStream(stream, typeVersion) == eOk ? int(eOk) : int(eGeneralModelingFailure);
  });
}

bool QvModelerGeometryImpl::setFacetResolution(double resolution)
{
  if (!g_tessellationParams.facetResEnabled)
    return true;
  if (!(resolution >= kSmallestFacetRes && resolution <= kLargestFacetRes))
    return false;
  g_tessellationParams.normalTolerance = 12.342 - 8.8289 * std::log10(resolution);
  return true;
}

bool QvModelerGeometryImpl::getTransformation(QvGeMatrix4x4& matrix)
{
  return guarded(false, [&] {
    const ACIS::Body* body = m_model ? m_model->firstBody() : nullptr;
    return body && body->transformMatrix(matrix);
  });
}

void QvModelerGeometryImpl::transformBy(const QvGeMatrix4x4& matrix)
{
  guarded(false, [&] {
    if (ACIS::Body* body = m_model ? m_model->firstBody() : nullptr)
      body->applyTransform(matrix);
    m_renderer.transformCache(matrix);
    return true;
  });
}

template <class Build> void QvModelerGeometryImpl::buildPrimitive(Build build)
{
  setModel(nullptr);
  guarded(false, [&] {
    auto model = std::make_unique<ACIS::File>();
    build(*model);
    m_model = std::move(model);
    return true;
  });
}

void QvModelerGeometryImpl::createBox(double x, double y, double z)
{
  buildPrimitive([&](ACIS::File& model) { model.makeBox(x, y, z); });
}

void QvModelerGeometryImpl::createFrustum(double height, double radiusX, double radiusY, double topRadius)
{
  buildPrimitive([&](ACIS::File& model) { model.makeFrustum(height, radiusX, radiusY, topRadius); });
}

void QvModelerGeometryImpl::createSphere(double radius)
{
  buildPrimitive([&](ACIS::File& model) { model.makeSphere(radius); });
}

void QvModelerGeometryImpl::createTorus(double majorRadius, double minorRadius)
{
  buildPrimitive([&](ACIS::File& model) { model.makeTorus(majorRadius, minorRadius); });
}

void QvModelerGeometryImpl::createWedge(double x, double y, double z)
{
  buildPrimitive([&](ACIS::File& model) { model.makeWedge(x, y, z); });
}

template <class Sweep> int QvModelerGeometryImpl::sweepRegion(const QvDbEntity* region, Sweep sweep)
{
  m_model.reset();
  m_renderer.disableCache(true);
  const auto* source = dynamic_cast<const QvDbModelerGeometryEntity*>(region);
  if (!source)
    return eInvalidInput;
  return guarded(int(eGeneralModelingFailure), [&] {
    QvSmartPtr<QvMemoryStream> data = QvMemoryStream::makeStream(kSweepPageSize);
    if (source->writeAcisData(data.get(), 0) != eOk)
      return int(eInvalidInput);
    data->toStart();
    auto model = std::make_unique<ACIS::File>();
    if (model->readStream(data.get(), nullptr, true) != eOk || !model->firstBody())
      return int(eInvalidInput);
    if (!sweep(*model))
      return int(eInvalidInput);
    m_model = std::move(model);
    return int(eOk);
  });
}

int QvModelerGeometryImpl::extrudeRegion(const QvDbEntity* region, double height, double taperAngle)
{
  return sweepRegion(region, [&](ACIS::File& model) { return model.extrude(height, taperAngle); });
}

int QvModelerGeometryImpl::revolveRegion(const QvDbEntity* region, const QvGePoint3d& axisPoint,
                                         const QvGeVector3d& axisDirection, double angle)
{
  return sweepRegion(region, [&](ACIS::File& model) { return model.revolve(axisPoint, axisDirection, angle); });
}

void QvModelerGeometryImpl::removeColorAttributes()
{
  guarded(false, [&] {
    if (m_model)
      m_model->removeColorAttributes();
    return true;
  });
}

bool QvModelerGeometryImpl::hasTrueColorAttributes()
{
  return guarded(false, [&] {
    if (!m_model)
      return false;
    auto isTrueColored = [](const ACIS::ColoredEntity* entity) {
      std::uint32_t color = 0;
      return entity && entity->getTrueColor(color) && std::uint8_t(color >> 24) == kTrueColorMethod;
    };
    // Faces first; edges only when no face qualifies.
    for (int pass = 0; pass < 2; ++pass)
      for (int index = 0; index < m_model->entityCount(); ++index) {
        const ACIS::ENTITY* entity = m_model->entityAt(index);
        const bool wanted = pass == 0 ? dynamic_cast<const ACIS::Face*>(entity) != nullptr
                                      : dynamic_cast<const ACIS::Edge*>(entity) != nullptr;
        if (wanted && isTrueColored(static_cast<const ACIS::ColoredEntity*>(entity)))
          return true;
      }
    return false;
  });
}

int QvModelerGeometryImpl::getPlane(QvGePlane& plane)
{
  plane = QvGePlane::xyPlane;
  return guarded(int(eGeneralModelingFailure), [&] {
    const ACIS::Face* face = firstFace(m_model.get());
    const auto* surface = face ? dynamic_cast<const ACIS::Plane*>(face->surface()) : nullptr;
    if (!surface)
      return int(eDegenerateGeometry);
    QvGePlane found = surface->definition().plane();
    QvGeMatrix4x4 transform;
    if (m_model->firstBody()->transformMatrix(transform))
      found.applyMatrix(transform);
    plane = found;
    return int(eOk);
  });
}

bool QvModelerGeometryImpl::setUnitScale(double scale)
{
  if (!m_model || !(scale > 0.0 || scale == -1.0))
    return false;
  m_model->setUnits(scale);
  return true;
}

bool QvModelerGeometryImpl::getUnitScale(double& scale)
{
  if (!m_model)
    return false;
  scale = m_model->units();
  return true;
}

int QvModelerGeometryImpl::geometryKind()
{
  if (!m_model)
    return kModelerNoBody;
  return guarded(int(kModelerNoBody), [&] {
    // A body whose edges all join two faces encloses a volume: a solid, whatever its faces.
    const int kind = m_model->bodyKind();
    return kind == kModelerBody && m_model->firstBody()->isClosed() ? int(kModelerSolid) : kind;
  });
}
