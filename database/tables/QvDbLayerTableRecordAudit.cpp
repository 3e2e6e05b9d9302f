#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbLayerTableRecord.h"

namespace {

constexpr int kLayerDefaultColorIndex = 7;

constexpr int kMessageSetToInteger = 197;
constexpr int kMessageSetToByAci = 211;
constexpr int kMessageColorMethod = 213;
constexpr int kMessageNotColorIndex = 215;
constexpr int kMessageNotColorMethod = 216;

// Whether the plot style is a live entry of the database's plot-style-name dictionary.
bool isPlotStyleEntry(QvDbDatabase* database, const QvDbObjectId& id)
{
  if (!id.fetchObject(kForRead) || !database)
    return false;
  const QvSmartPtr<QvDbDictionary> styles =
      QvDbDictionary::cast(database->plotStyleNameDictionaryId(false).fetchObject(kForRead).get());
  return styles && styles->hasEntryId(id);
}

}

void QvDbLayerTableRecordImpl::audit(QvDbAuditInfo* info)
{
  QvDbSymbolTableRecordImpl::audit(info);
  const QvSmartPtr<QvDbLayerTableRecord> layer(objectId().openObjectOrThrow(kForRead));
  QvDbDatabase* owner = database();
  const bool repair = info->repairsErrors();
  const QvString invalid = auditMessage(owner, kMessageInvalid);
  std::int32_t errors = 0;

  // The colour: a true colour, an index of the table, or foreground as index 7.
  const int index = std::int16_t(layerColor.colorWord() & 0xFFFF);
  const QvString setToSeven = auditMessage(owner, kMessageSetToInteger, kLayerDefaultColorIndex);
  bool badColor = true;
  switch (layerColor.colorMethod()) {
  case kColorByColor:
    badColor = false;
    break;
  case kColorByACI:
    badColor = index < 1 || index > 255;
    if (badColor)
      info->printError(layer.get(), auditMessage(owner, kMessageColorIndex, index),
                       auditMessage(owner, kMessageNotColorIndex), setToSeven);
    break;
  case kColorForeground:
    badColor = index != kLayerDefaultColorIndex;
    if (badColor)
      info->printError(layer.get(), auditMessage(owner, kMessageColorIndex, index), u"kACIforeground", setToSeven);
    break;
  default:
    info->printError(layer.get(), auditMessage(owner, kMessageColorMethod, int(layerColor.colorMethod())),
                     auditMessage(owner, kMessageNotColorMethod), auditMessage(owner, kMessageSetToByAci));
    break;
  }
  if (badColor) {
    ++errors;
    if (repair)
      layerColor = QvCmColor::fromWord((std::uint32_t(kColorByACI) << 24) | kLayerDefaultColorIndex);
  }

  const QvDbObjectId linetype = linetypeId.isNullId() ? continuousLinetypeId(owner) : linetypeId;
  if (!linetype.fetchObject(kForRead)) {
    ++errors;
    info->printError(layer.get(), auditMessage(owner, kMessageLinetypeId, auditIdText(linetype).text()), invalid,
                     auditMessage(owner, kMessageSetToDefaultLinetype, u"Continuous"));
    if (repair)
      linetypeId = continuousLinetypeId(owner);
  }

  if (!plotStyleNameId.isNullId() && !isPlotStyleEntry(owner, plotStyleNameId)) {
    ++errors;
    info->printError(layer.get(), auditMessage(owner, kMessagePlotStyleNameId, auditIdText(plotStyleNameId).text()),
                     invalid, auditMessage(owner, kMessageSetToNull));
    if (repair)
      plotStyleNameId = QvDbObjectId();
  }

  if (errors > 0) {
    info->addErrorsFound(errors);
    if (repair)
      info->addErrorsFixed(errors);
  }
}
