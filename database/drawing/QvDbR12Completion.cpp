#include "database/drawing/QvDbR12Completion.h"

#include "database/dictionaries/QvDbDictionaryWithDefault.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/tables/QvDbDimStyleTable.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/tables/QvDbViewportTable.h"
#include "database/tables/QvDbViewportTableRecord.h"

#include <cmath>

namespace {

// Records a file of R12 or older marks to be dropped after the load unless used.
constexpr std::uint8_t kDroppableRecord = 0x80;

// The record of the name, else the table's first live record not marked to be dropped.
QvDbObjectId standardOrFirst(const QvDbObjectId& tableId)
{
  const QvSmartPtr<QvDbSymbolTable> table(tableId.openObjectOrThrow(kForRead));
  if (const QvDbObjectId id = table->getAt(kStandardName); !id.isNullId())
    return id;
  const QvArray<QvDbObjectId> ids = table->recordIds();
  for (std::uint32_t i = 0; i < ids.length(); ++i) {
    if (ids[i].wasErased())
      continue;
    const QvSmartPtr<QvDbSymbolTableRecord> record(ids[i].openObjectOrThrow(kForRead));
    if (!(record->recordImpl()->flags & kDroppableRecord))
      return ids[i];
  }
  return QvDbObjectId();
}

}

void addR12StandardRecords(QvDbDatabase* drawing)
{
  QvDbDatabaseImpl* data = drawing->databaseImpl();

  QvSmartPtr<QvDbLayerTable> layers(data->layerTableId.openObjectOrThrow(kForWrite));
  if (!layers->has(kLayerZeroName)) {
    QvSmartPtr<QvDbLayerTableRecord> layer = QvDbLayerTableRecord::makeObject();
    layer->setName(kLayerZeroName);
    layers->add(layer.get());
  }
  // Layer "0" plots with the default plot style name ("Normal").
  if (const QvSmartPtr<QvDbDictionaryWithDefault> plotStyles = QvDbDictionaryWithDefault::cast(
          drawing->plotStyleNameDictionaryId(true).fetchObject(kForRead).get())) {
    QvSmartPtr<QvDbLayerTableRecord> layer(layers->getAt(kLayerZeroName).openObjectOrThrow(kForWrite));
    layer->setPlotStyleNameId(plotStyles->defaultEntryId());
  }

  QvSmartPtr<QvDbTextStyleTable> styles(data->textStyleTableId.openObjectOrThrow(kForWrite));
  QvDbObjectId standardStyle = styles->getAt(kStandardName);
  if (standardStyle.isNullId()) {
    QvSmartPtr<QvDbTextStyleTableRecord> style = QvDbTextStyleTableRecord::makeObject();
    style->setName(kStandardName);
    style->setDefaults(0);
    standardStyle = styles->add(style.get());
    style->assignFontFile(u"txt");
  }

  drawing->regAppAcadId();

  QvSmartPtr<QvDbLinetypeTable> linetypes(data->linetypeTableId.openObjectOrThrow(kForWrite));
  if (!linetypes->has(kLinetypeContinuousName)) {
    QvSmartPtr<QvDbLinetypeTableRecord> linetype = QvDbLinetypeTableRecord::makeObject();
    linetype->setName(kLinetypeContinuousName);
    linetype->setDescriptionText(u"Solid line");
    linetypes->add(linetype.get());
  }

  QvSmartPtr<QvDbDimStyleTable> dimStyles(data->dimStyleTableId.openObjectOrThrow(kForWrite));
  QvDbObjectId current = standardOrFirst(data->dimStyleTableId);
  if (current.isNullId()) {
    QvSmartPtr<QvDbDimStyleTableRecord> style = QvDbDimStyleTableRecord::makeObject();
    style->setName(kStandardName);
    QvDimensionInfo values = style->dimensionVariables();
    values.setDefaults(false);
    values.DIMTXSTY = standardStyle;
    style->setDimensionVariables(values);
    current = dimStyles->add(style.get());
  }
  data->header().DIMSTYLE = current;
}

void addActiveViewportFromHeader(QvDbDatabase* drawing, const QvDbHeaderView& view)
{
  QvSmartPtr<QvDbViewportTable> viewports(drawing->databaseImpl()->viewportTableId.openObjectOrThrow(kForWrite));
  if (!viewports->findActiveRecordId().isNullId())
    return;
  QvSmartPtr<QvDbViewportTableRecord> active = QvDbViewportTableRecord::makeObject();
  active->setName(kActiveViewportName);
  viewports->add(active.get());
  active->setViewCenter(view.viewCenter);
  if (view.viewHeight > 0.0) {
    active->setViewHeight(view.viewHeight);
  }
  else {
    // A header without a view size (a damaged one holds 0) shows its extents.
    const QvGePoint3d& low = drawing->databaseImpl()->header().EXTMIN;
    const QvGePoint3d& high = drawing->databaseImpl()->header().EXTMAX;
    if (high.x >= low.x && high.y >= low.y && std::isfinite(high.x - low.x) && std::isfinite(high.y - low.y)) {
      active->setViewCenter(QvGePoint2d((low.x + high.x) * 0.5, (low.y + high.y) * 0.5));
      if (high.y - low.y > 0.0)
        active->setViewHeight(high.y - low.y);
    }
  }
  if (!view.viewDirection.isZeroLength())
    active->setViewDirectionVector(view.viewDirection);
  active->setSnapActive(view.snapMode != 0);
  // Without a usable snap spacing the record keeps its default one.
  if (view.snapUnitGiven && view.snapUnit.x >= 1e-13 && view.snapUnit.y >= 1e-13)
    active->setSnapSpacing(view.snapUnit);
  active->setSnapBasePoint(view.snapBase);
  active->setSnapRotation(view.snapAngle);
  active->setIsometricSnap(view.snapStyle != 0);
  active->setSnapIsoPair(view.snapIsoPair);
  active->setGridShown(view.gridMode != 0);
  if (view.gridUnit.x >= 1e-13 && view.gridUnit.y >= 1e-13)
    active->setGridSpacing(view.gridUnit);
  active->setFastZoom(view.fastZoom != 0);
}
