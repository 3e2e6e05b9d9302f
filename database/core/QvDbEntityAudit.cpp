#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbEntity.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "geometry/QvGeVector3d.h"

#include <cmath>

namespace {

constexpr double kLinetypeScaleFloor = 1e-10;
constexpr double kUnitLengthTolerance = 1e-14;

constexpr int kMessageSetToUnitZ = 200;
constexpr int kMessageSetToByLayer = 220;
constexpr int kMessageColorValue = 221;
constexpr int kMessageNormalDirection = 371;

// Whether the id opens to an object of the class; an open that fails counts as no.
template <class Record>
bool opensAs(const QvDbObjectId& id)
{
  try {
    const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead);
    return object && Record::cast(object.get());
  }
  catch (const QvError&) {
    return false;
  }
}

// Whether the plot style id is an entry of the database's plot-style-name dictionary.
bool isPlotStyleEntry(const QvDbDatabase* database, const QvDbObjectId& id)
{
  if (!id.fetchObject(kForRead) || !database)
    return false;
  const QvSmartPtr<QvDbDictionary> styles(
      kQvNoCheck, database->databaseImpl()->plotStyleNameDictionaryId.fetchObject(kForRead).get());
  return styles && styles->hasEntryId(id);
}

}

void QvDbEntityImpl::audit(QvDbAuditInfo* info)
{
  QvDbObjectImpl::audit(info);
  const QvSmartPtr<QvDbEntity> entity(objectId().openObjectOrThrow(kForRead));
  QvDbDatabase* owner = database();
  const bool repair = info->repairsErrors();
  const QvString invalid = auditMessage(owner, kMessageInvalid);
  std::int32_t problems = 0;

  if (plotStyleType == kPlotStyleById && !isPlotStyleEntry(owner, plotStyleNameId)) {
    info->printError(entity.get(), auditMessage(owner, kMessagePlotStyleNameId, auditIdText(plotStyleNameId).text()),
                     invalid, auditMessage(owner, kMessageSetToByLayer));
    problems = 1;
    if (repair) {
      plotStyleType = 0;
      plotStyleNameId = QvDbObjectId();
    }
  }

  if (EntityColor(color).colorMethod() == kColorByACI) {
    std::int16_t index = std::int16_t(color & 0xFFFF);
    if (!auditColorIndex(index, info, owner ? owner->hostServices() : nullptr)) {
      info->printError(entity.get(), auditMessage(owner, kMessageColorValue), QvString(), QvString());
      if (repair) {
        EntityColor byLayer;
        byLayer.assignIndex(index);
        color = byLayer.word();
      }
    }
  }

  if (!(linetypeScale > kLinetypeScaleFloor)) {
    info->printError(entity.get(), auditMessage(owner, kMessageNameAndReal, u"LinetypeScale", linetypeScale),
                     auditMessage(owner, kMessageNotPositive), auditMessage(owner, kMessageSetToReal, 1.0));
    ++problems;
    if (repair)
      linetypeScale = 1.0;
  }

  const QvDbObjectId linetype = getLinetypeId();
  if (!opensAs<QvDbLinetypeTableRecord>(linetype)) {
    info->printError(entity.get(), auditMessage(owner, kMessageLinetypeId, auditIdText(linetype).text()), invalid,
                     auditMessage(owner, kMessageSetToDefaultLinetype, u"ByLayer"));
    ++problems;
    if (repair)
      entity->setLinetypeId(byLayerLinetypeId(owner), true);
  }

  const QvDbObjectId layer = getLayerId();
  if (!opensAs<QvDbLayerTableRecord>(layer)) {
    info->printError(entity.get(), auditMessage(owner, kMessageLayerId, auditIdText(layer).text()), invalid,
                     auditMessage(owner, kMessageSetToDefaultLayer, u"0"));
    ++problems;
    if (repair)
      entity->setLayerId(layerZeroRecordId(owner), true);
  }

  if (problems > 0) {
    info->addErrorsFound(problems);
    if (repair)
      info->addErrorsFixed(problems);
  }
}

bool QvDbEntityImpl::auditColorIndex(std::int16_t& index, QvDbAuditInfo* info, const QvDbHostAppServices* services)
{
  if (index >= kColorIndexByBlock && index <= kColorIndexByLayer)
    return true;
  info->addErrorsFound(1);
  if (services) {
    info->printError(QvString(), services->messageForCode(kMessageColorIndex, int(index)),
                     services->messageForCode(kMessageNotIndexByBlockOrLayer), services->messageForCode(kMessageSetToByLayer));
  }
  if (info->repairsErrors()) {
    index = kColorIndexByLayer;
    info->addErrorsFixed(1);
  }
  return false;
}

bool QvDbEntityImpl::auditColor(QvCmColor& color, QvDbAuditInfo* info, const QvDbHostAppServices* services)
{
  if (color.colorMethod() != kColorByACI)
    return true;
  std::int16_t index = std::int16_t(color.colorWord() & 0xFFFF);
  if (auditColorIndex(index, info, services))
    return true;
  if (info->repairsErrors())
    color.setColorMethod(kColorByLayer);
  return false;
}

QvGeVector3d QvDbEntityImpl::auditNormalVector(const QvGeVector3d& normal, QvDbAuditInfo* info, const QvDbObjectId& id)
{
  const double squared = normal.x * normal.x + normal.y * normal.y + normal.z * normal.z;
  if (std::fabs(squared - 1.0) <= kUnitLengthTolerance)
    return normal;
  const double length = std::sqrt(squared);
  const bool degenerate = !(length >= kUnitLengthTolerance);
  const QvGeVector3d result = degenerate ? QvGeVector3d(0.0, 0.0, 1.0) : normal / length;
  const QvDbDatabase* database = id.databaseOf();
  const QvString found = auditMessage(database, kMessageNormalDirection, normal.x, normal.y, normal.z);
  if (info) {
    info->addErrorsFound(1);
    info->addErrorsFixed(1);
    info->printError(id.fetchObject(kForRead, true).get(), found, auditMessage(database, kMessageInvalid),
                     auditMessage(database, degenerate ? kMessageSetToUnitZ : kMessageNormalized));
  }
  else {
    warnHost(database, objectDescription(id) + u":\n" + found);
  }
  return result;
}
