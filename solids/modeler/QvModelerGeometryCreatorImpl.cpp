#include "solids/modeler/QvModelerGeometryCreatorImpl.h"

#include "database/drawing/QvDbDatabase.h"
#include "runtime/QvMemoryStream.h"
#include "runtime/QvRxModule.h"
#include "solids/acis/AcisFile.h"
#include "solids/acis/AcisTopology.h"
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

// A model of the geometry's data; null when the geometry writes nothing a model reads.
std::unique_ptr<ACIS::File> modelOf(QvModelerGeometry& geometry, bool standardSave)
{
  QvSmartPtr<QvMemoryStream> data = QvMemoryStream::makeStream(kWorkPageSize);
  if (geometry.writeToStream(data.get(), 0, standardSave) != eOk)
    return nullptr;
  data->toStart();
  auto model = std::make_unique<ACIS::File>();
  if (model->readStream(data.get(), nullptr, false) != eOk)
    return nullptr;
  return model;
}

// The models joined into one and written (units 0 keeps the header's); 141 when they
// cannot be joined.
int writeMerged(std::vector<std::unique_ptr<ACIS::File>>& models, double units, QvStreamBuf* stream,
                std::uint32_t typeVersion)
{
  ACIS::File result;
  std::vector<ACIS::File*> others;
  for (const std::unique_ptr<ACIS::File>& model : models)
    others.push_back(model.get());
  if (!result.merge(others, false))
    return eExtendedError;
  if (units != 0.0)
    result.setUnits(units);
  return result.writeStream(stream, typeVersion) == eOk ? int(eOk) : int(eGeneralModelingFailure);
}

// The entity's colour on every face and edge of the model that has none of its own.
void applyEntityColor(ACIS::File& model, EntityColor color)
{
  switch (color.colorMethod()) {
  case kColorByColor:
    model.applyColor(color.word(), std::uint16_t(color.toIndexed()), ACIS::kColorIndex | ACIS::kColorTrue, true);
    break;
  case kColorByLayer:
    model.applyColor(0, kColorIndexByLayer, ACIS::kColorIndex, true);
    break;
  case kColorByBlock:
    model.applyColor(0, kColorIndexByBlock, ACIS::kColorIndex, true);
    break;
  case kColorByACI:
    model.applyColor(0, std::uint16_t(color.toIndexed()), ACIS::kColorIndex, true);
    break;
  default:
    break;
  }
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
  if (!stream)
    return eInvalidInput;
  return guardedResult([&] {
    const std::uint32_t start = stream->position();
    auto model = std::make_unique<ACIS::File>();
    if (model->readStream(stream, nullptr, true) == eOk) {
      geometries.append(geometryOf(std::move(model)));
      return int(eOk);
    }
    // Several bodies: one modeler geometry each.
    stream->moveTo(std::int32_t(start), kSeekFromStart);
    std::vector<std::uint8_t> bytes(stream->size() - start);
    if (!bytes.empty())
      stream->readBlock(bytes.data(), std::uint32_t(bytes.size()));
    ACIS::File::Models models;
    if (ACIS::File::readModelsPerBody(bytes, models) != eOk)
      return int(eInvalidInput);
    for (std::unique_ptr<ACIS::File>& each : models)
      geometries.append(geometryOf(std::move(each)));
    return int(eOk);
  });
}

int QvModelerGeometryCreatorImpl::writeEntities(const QvArray<const QvDbEntity*>& entities, QvStreamBuf* stream,
                                                std::uint32_t typeVersion, bool standardSave)
{
  if (!stream)
    return eInvalidInput;
  return guardedResult([&] {
    std::vector<std::unique_ptr<ACIS::File>> models;
    QvDbDatabase* database = nullptr;
    for (const QvDbEntity* item : entities) {
      const auto* entity = dynamic_cast<const QvDbModelerGeometryEntity*>(item);
      if (!entity)
        continue;
      if (!database)
        database = entity->objectImpl()->database();
      std::unique_ptr<ACIS::File> model = modelOf(*entity->modelerGeometry(), standardSave);
      if (!model)
        return int(eExtendedError);
      applyEntityColor(*model, entity->getColor());
      models.push_back(std::move(model));
    }
    const double units = database ? (database->currentMEASUREMENT() != 0 ? 25.4 : 1.0) : 0.0;
    return writeMerged(models, units, stream, typeVersion);
  });
}

int QvModelerGeometryCreatorImpl::writeGeometries(const QvArray<QvModelerGeometry*>& geometries, QvStreamBuf* stream,
                                                  std::uint32_t typeVersion, bool standardSave)
{
  if (!stream)
    return eInvalidInput;
  return guardedResult([&] {
    std::vector<std::unique_ptr<ACIS::File>> models;
    for (QvModelerGeometry* geometry : geometries) {
      std::unique_ptr<ACIS::File> model = geometry ? modelOf(*geometry, standardSave) : nullptr;
      if (!model)
        return int(eExtendedError);
      models.push_back(std::move(model));
    }
    return writeMerged(models, 0.0, stream, typeVersion);
  });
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
