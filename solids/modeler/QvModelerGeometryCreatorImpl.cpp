#include "solids/modeler/QvModelerGeometryCreatorImpl.h"

#include "database/core/QvCmColor.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "runtime/QvColorTable.h"
#include "runtime/QvMemoryStream.h"
#include "runtime/QvRxModule.h"
#include "runtime/QvDbSystemServices.h"
#include "solids/acis/AcisError.h"
#include "solids/acis/AcisFile.h"
#include "solids/acis/AcisTopology.h"
#include "solids/entities/QvDb3dSolid.h"
#include "solids/entities/QvDbBody.h"
#include "solids/entities/QvDbRegion.h"
#include "solids/modeler/QvDummyModelerGeometry.h"
#include "solids/modeler/QvModelerGeometryImpl.h"

#include <new>
#include <optional>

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

// A work stream for one model's data.
QvSmartPtr<QvMemoryStream> workStream()
{
  return QvMemoryStream::makeStream(kWorkPageSize);
}

// A model of the data written into the work stream; 141 when no model reads it.
int readWorkModel(QvMemoryStream& data, std::unique_ptr<ACIS::File>& model)
{
  data.toStart();
  model = std::make_unique<ACIS::File>();
  return model->readStream(&data, nullptr, false) == eOk ? int(eOk) : int(eExtendedError);
}

// The solid, body or region among entities; null for any other kind.
const QvDbModelerGeometryEntity* modelerEntityOf(const QvDbEntity* item)
{
  if (dynamic_cast<const QvDb3dSolid*>(item) || dynamic_cast<const QvDbBody*>(item) ||
      dynamic_cast<const QvDbRegion*>(item))
    return static_cast<const QvDbModelerGeometryEntity*>(item);
  return nullptr;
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

// The entity's colour on every face and edge of the model that has none of its own; an
// error keeps what was applied before it.
void applyEntityColor(ACIS::File& model, EntityColor color)
{
  try {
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
  } catch (const QvError&) {
  }
}

// The colour of the entity's layer as 0x00RRGGBB.
std::uint32_t layerRgbOf(const QvDbEntity& entity)
{
  const QvSmartPtr<QvDbLayerTableRecord> layer =
      QvDbLayerTableRecord::cast(entity.getLayerId().openObjectOrThrow(kForRead).get());
  if (!layer)
    throw QvError(eNotThatKindOfClass);
  const QvCmColor color = layer->color();
  return std::uint32_t(color.red()) << 16 | std::uint32_t(color.green()) << 8 | color.blue();
}

// Every face and edge with a true colour or a colour index up to 256 gets an RGB colour
// attribute of it too, ByLayer taking the colour of the entity's layer; an error ends
// the walk.
void addRgbColors(ACIS::File& model, const QvDbEntity& entity)
{
  try {
    std::optional<std::uint32_t> layerRgb;
    for (int i = 0; i < model.entityCount(); ++i) {
      auto* colored = dynamic_cast<ACIS::ColoredEntity*>(model.entityAt(i));
      if (!colored)
        continue;
      std::uint32_t trueColor = 0;
      std::uint16_t index = 0;
      std::uint32_t rgb = 0;
      if (colored->getTrueColor(trueColor)) {
        rgb = trueColor & 0xFFFFFFu;
      } else if (colored->getColorIndex(index) && index <= kColorIndexByLayer) {
        if (index != kColorIndexByLayer) {
          rgb = colorOfIndex(index);
        } else {
          if (!layerRgb)
            layerRgb = layerRgbOf(entity);
          rgb = *layerRgb;
        }
      } else {
        continue;
      }
      colored->setColor(rgb, 0, false, false, ACIS::kColorRgb);
    }
  } catch (const QvError&) {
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
      if (!item)
        continue;
      if (!database)
        database = item->objectImpl()->database();
      const QvDbModelerGeometryEntity* entity = modelerEntityOf(item);
      QvSmartPtr<QvMemoryStream> data = workStream();
      // Other kinds, and entities whose data cannot be written, are left out.
      if (!entity || entity->writeAcisData(data.get(), 0) != eOk)
        continue;
      std::unique_ptr<ACIS::File> model;
      if (const int result = readWorkModel(*data, model))
        return result;
      applyEntityColor(*model, entity->getColor());
      addRgbColors(*model, *entity);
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
      if (!geometry)
        return int(eExtendedError);
      QvSmartPtr<QvMemoryStream> data = workStream();
      if (const int result = geometry->writeToStream(data.get(), 0, standardSave))
        return result;
      std::unique_ptr<ACIS::File> model;
      if (const int result = readWorkModel(*data, model))
        return result;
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

namespace {

// Whether a body of the model holds a face or a wire, which is all that draws. The walk
// takes no more steps than the model has entities, whatever its links.
bool holdsFaceOrWire(const ACIS::File& model)
{
  const int bound = model.entityCount();
  for (int i = 0; i < bound; ++i) {
    const auto* body = dynamic_cast<const ACIS::Body*>(model.entityAt(i));
    if (!body)
      continue;
    if (body->firstWire())
      return true;
    int steps = 0;
    for (const ACIS::Lump* lump = body->firstLump(); lump && steps < bound; lump = lump->next(), ++steps)
      for (const ACIS::Shell* shell = lump->firstShell(); shell && steps < bound; shell = shell->next(), ++steps)
        if (shell->firstFace() || shell->firstWire())
          return true;
  }
  return false;
}

} // namespace

QvString undrawableModelReason(QvStreamBuf* data)
{
  ACIS::File model;
  if (data && model.readStream(data, nullptr, false) != eOk)
    return model.readFailure();
  return holdsFaceOrWire(model) ? QvString() : errorMessageServices().messageText(ACIS::kAcisNothingToDrawMessage);
}

QvString readModelUndrawableReason(QvModelerGeometry* geometry, bool standardSave)
{
  QvModelerGeometry* held = geometry;
  if (const auto* onDemand = dynamic_cast<const QvModelerGeometryOnDemand*>(geometry))
    held = onDemand->held();
  if (const auto* read = dynamic_cast<const QvModelerGeometryImpl*>(held); read && read->model())
    return holdsFaceOrWire(*read->model()) ? QvString()
                                           : errorMessageServices().messageText(ACIS::kAcisNothingToDrawMessage);
  // Data the modeler refused, or no modeler: read once more to say where it fails.
  return undrawableModelReason(geometry, standardSave);
}

QvString undrawableModelReason(QvModelerGeometry* geometry, bool standardSave)
{
  if (!geometry)
    return undrawableModelReason(nullptr);
  const QvSmartPtr<QvMemoryStream> data = workStream();
  geometry->writeToStream(data.get(), 0, standardSave);
  data->toStart();
  return undrawableModelReason(data.get());
}
