#include "solids/modeler/QvModelerGeometryCreatorImpl.h"

#include "runtime/QvMemoryStream.h"
#include "runtime/QvRxModule.h"
#include "solids/acis/AcisFile.h"
#include "solids/entities/QvDbModelerGeometryEntity.h"
#include "solids/modeler/QvModelerGeometryImpl.h"

#include <new>

QV_DEFINE_MEMBERS(QvModelerGeometryCreatorImpl, QvModelerGeometryCreator, u"QvModelerGeometryCreatorImpl")

namespace {

constexpr std::uint32_t kWorkPageSize = 2048;

// Runs a creator operation; an error on the way is a modeling failure.
template <class Operation> int guardedResult(Operation operation)
{
  try {
    return operation();
  } catch (const QvError&) {
    return eGeneralModelingFailure;
  } catch (const std::bad_alloc&) {
    return eGeneralModelingFailure;
  }
}

QvSmartPtr<QvModelerGeometryImpl> geometryOf(std::unique_ptr<ACIS::File> model)
{
  QvSmartPtr<QvModelerGeometryImpl> geometry = QvModelerGeometryImpl::makeThroughClass();
  if (!geometry)
    throw QvError(eNotInitializedYet);
  geometry->setModel(std::move(model));
  return geometry;
}

// The model's data of the one source the writers take: several cannot be joined.
int writeOneModel(const QvArray<QvModelerGeometry*>& sources, QvStreamBuf* stream, std::uint32_t typeVersion,
                  bool standardSave)
{
  if (!stream)
    return eInvalidInput;
  if (sources.length() > 1)
    return eExtendedError;
  if (sources.length() == 0 || !sources[0])
    return eOk;
  QvSmartPtr<QvMemoryStream> data = QvMemoryStream::makeStream(kWorkPageSize);
  if (const int result = sources[0]->writeToStream(data.get(), 0, standardSave))
    return result;
  data->toStart();
  ACIS::File model;
  if (model.readStream(data.get(), nullptr, false) != eOk)
    return eExtendedError;
  return model.writeStream(stream, typeVersion) == eOk ? int(eOk) : int(eGeneralModelingFailure);
}

} // namespace

QvModelerGeometryCreatorImpl::QvModelerGeometryCreatorImpl()
    : m_module(classDescriptor() ? classDescriptor()->owningModule() : nullptr)
{
  if (m_module)
    m_module->retain();
}

QvModelerGeometryCreatorImpl::~QvModelerGeometryCreatorImpl()
{
  if (m_module)
    m_module->releaseRef();
}

int QvModelerGeometryCreatorImpl::createFromStream(QvArray<QvSmartPtr<QvModelerGeometry>>& geometries,
                                                   QvStreamBuf* stream, bool)
{
  return guardedResult([&] {
    auto model = std::make_unique<ACIS::File>();
    if (!stream || model->readStream(stream, nullptr, true) != eOk)
      return int(eInvalidInput);
    geometries.append(geometryOf(std::move(model)));
    return int(eOk);
  });
}

int QvModelerGeometryCreatorImpl::writeEntities(const QvArray<const QvDbEntity*>& entities, QvStreamBuf* stream,
                                                std::uint32_t typeVersion, bool standardSave)
{
  return guardedResult([&] {
    QvArray<QvModelerGeometry*> sources;
    QvArray<QvSmartPtr<QvModelerGeometry>> held;
    for (std::uint32_t i = 0; i < entities.length(); ++i)
      if (const auto* entity = dynamic_cast<const QvDbModelerGeometryEntity*>(entities[i])) {
        held.append(entity->modelerGeometry());
        sources.append(held[held.length() - 1].get());
      }
    return writeOneModel(sources, stream, typeVersion, standardSave);
  });
}

int QvModelerGeometryCreatorImpl::writeGeometries(const QvArray<QvModelerGeometry*>& geometries, QvStreamBuf* stream,
                                                  std::uint32_t typeVersion, bool standardSave)
{
  return guardedResult([&] { return writeOneModel(geometries, stream, typeVersion, standardSave); });
}

int QvModelerGeometryCreatorImpl::createPlanarRegion(const QvArray<const QvGeCurve3d*>& curves,
                                                     QvSmartPtr<QvModelerGeometry>& region)
{
  return guardedResult([&] {
    auto model = std::make_unique<ACIS::File>();
    std::vector<const QvGeCurve3d*> boundary(curves.begin(), curves.end());
    if (!model->makePlanarRegion(boundary))
      return int(eInvalidInput);
    region = geometryOf(std::move(model));
    return int(eOk);
  });
}
