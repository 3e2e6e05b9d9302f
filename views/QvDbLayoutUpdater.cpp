#include "views/QvDbLayoutUpdater.h"

#include "database/core/QvDbEntity.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbViewportTableRecord.h"
#include "entities/QvDbViewport.h"
#include "runtime/QvError.h"
#include "views/QvDbLayout.h"

#include <cmath>

QvDbLayoutUpdater* layoutUpdaterInstance()
{
  static QvDbLayoutUpdater updater;
  return &updater;
}

namespace {

QvSmartPtr<QvDbLayout> openLinkedLayoutForWrite(const QvDbObjectId& blockId)
{
  const QvSmartPtr<QvDbObject> object = blockId.openObjectOrThrow(kForRead);
  const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::cast(object.get());
  if (!block)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbBlockTableRecord::classDescriptor());
  const QvSmartPtr<QvDbObject> linked = block->linkedLayoutId().openObjectOrThrow(kForWrite);
  QvSmartPtr<QvDbLayout> layout = QvDbLayout::cast(linked.get());
  if (!layout)
    throw QvError_NotThatKindOfClass(linked->classOf(), QvDbLayout::classDescriptor());
  return layout;
}

QvDbDatabase* writable(const QvDbDatabase* database)
{
  return const_cast<QvDbDatabase*>(database);
}

// The layout's field written as the header holds it; the layout's own setters would
// route the value back to the header.
template <class Store>
void storeInto(QvSmartPtr<QvDbLayout> layout, Store store)
{
  layout->requireWriteAccess();
  store(*layout->layoutImpl());
}

void setFlag(QvDbLayoutImpl& d, std::uint16_t bit, bool on)
{
  d.layoutFlags = on ? d.layoutFlags | bit : d.layoutFlags & ~bit;
}

}

QvSmartPtr<QvDbLayout> openModelLayoutForWrite(const QvDbDatabase* database)
{
  return openLinkedLayoutForWrite(database->modelSpaceRecordId());
}

QvSmartPtr<QvDbLayout> openPaperLayoutForWrite(const QvDbDatabase* database)
{
  return openLinkedLayoutForWrite(database->paperSpaceRecordId());
}

QvSmartPtr<QvDbLayout> openActiveLayoutForWrite(const QvDbDatabase* database)
{
  return openLinkedLayoutForWrite(writable(database)->activeLayoutBlockId());
}

void QvDbLayoutUpdater::changedINSBASE(const QvDbDatabase* database)
{
  storeInto(openModelLayoutForWrite(database), [&](QvDbLayoutImpl& d) { d.insertionBase = database->currentINSBASE(); });
}

void QvDbLayoutUpdater::changedEXTMIN(const QvDbDatabase* database)
{
  storeInto(openModelLayoutForWrite(database), [&](QvDbLayoutImpl& d) { d.extentsMin = database->currentEXTMIN(); });
}

void QvDbLayoutUpdater::changedEXTMAX(const QvDbDatabase* database)
{
  storeInto(openModelLayoutForWrite(database), [&](QvDbLayoutImpl& d) { d.extentsMax = database->currentEXTMAX(); });
}

void QvDbLayoutUpdater::changedLIMMIN(const QvDbDatabase* database)
{
  storeInto(openModelLayoutForWrite(database), [&](QvDbLayoutImpl& d) { d.limitsMin = database->currentLIMMIN(); });
}

void QvDbLayoutUpdater::changedLIMMAX(const QvDbDatabase* database)
{
  storeInto(openModelLayoutForWrite(database), [&](QvDbLayoutImpl& d) { d.limitsMax = database->currentLIMMAX(); });
}

void QvDbLayoutUpdater::changedLIMCHECK(const QvDbDatabase* database)
{
  storeInto(openModelLayoutForWrite(database),
            [&](QvDbLayoutImpl& d) { setFlag(d, kLayoutLimitsChecking, database->currentLIMCHECK()); });
}

void QvDbLayoutUpdater::changedPINSBASE(const QvDbDatabase* database)
{
  storeInto(openPaperLayoutForWrite(database), [&](QvDbLayoutImpl& d) { d.insertionBase = database->currentPINSBASE(); });
}

void QvDbLayoutUpdater::changedPLIMCHECK(const QvDbDatabase* database)
{
  storeInto(openPaperLayoutForWrite(database),
            [&](QvDbLayoutImpl& d) { setFlag(d, kLayoutLimitsChecking, database->currentPLIMCHECK()); });
}

void QvDbLayoutUpdater::changedPEXTMIN(const QvDbDatabase* database)
{
  storeInto(openPaperLayoutForWrite(database), [&](QvDbLayoutImpl& d) { d.extentsMin = database->currentPEXTMIN(); });
}

void QvDbLayoutUpdater::changedPEXTMAX(const QvDbDatabase* database)
{
  storeInto(openPaperLayoutForWrite(database), [&](QvDbLayoutImpl& d) { d.extentsMax = database->currentPEXTMAX(); });
}

void QvDbLayoutUpdater::changedPLIMMIN(const QvDbDatabase* database)
{
  storeInto(openPaperLayoutForWrite(database), [&](QvDbLayoutImpl& d) { d.limitsMin = database->currentPLIMMIN(); });
}

void QvDbLayoutUpdater::changedPLIMMAX(const QvDbDatabase* database)
{
  storeInto(openPaperLayoutForWrite(database), [&](QvDbLayoutImpl& d) { d.limitsMax = database->currentPLIMMAX(); });
}

void QvDbLayoutUpdater::changedPUCSNAME(const QvDbDatabase* database)
{
  storeInto(openPaperLayoutForWrite(database), [&](QvDbLayoutImpl& d) { d.namedUcs = database->currentPUCSNAME(); });
}

void QvDbLayoutUpdater::changedPSLTSCALE(const QvDbDatabase* database)
{
  QvSmartPtr<QvDbLayout> layout = openPaperLayoutForWrite(database);
  layout->ensureListsInStep();
  storeInto(layout, [&](QvDbLayoutImpl& d) { setFlag(d, kLayoutPaperLinetypeScaling, database->currentPSLTSCALE()); });
}

void QvDbLayoutUpdater::changedTILEMODE(const QvDbDatabase* database)
{
  // Undo puts the layouts' state back from its own records.
  if (database->isUndoing())
    return;
  QvSmartPtr<QvDbLayout> layout = openActiveLayoutForWrite(database);
  layout->ensureListsInStep();
  makeLayoutCurrentInHeader(layout.get());
}

namespace {

// The paper limits that go with the default paper.
void giveDefaultPaperLimits(QvDbDatabase* database, bool metric)
{
  if (metric) {
    database->updatePLIMMIN(QvGePoint2d(-20, -7.5));
    database->updatePLIMMAX(QvGePoint2d(277, 202.5));
  }
  else {
    database->updatePLIMMIN(QvGePoint2d(-0.25, -0.25));
    database->updatePLIMMAX(QvGePoint2d(10.75, 8.25));
  }
}

}

bool hasPaper(const QvDbLayout* layout)
{
  const QvDbLayoutImpl* d = layout->layoutImpl();
  return std::abs(d->paperWidth) > 1e-10 && std::abs(d->paperHeight) > 1e-10;
}

void giveDefaultPaper(QvDbLayout* layout, bool metric)
{
  QvDbLayoutImpl* d = layout->layoutImpl();
  d->plotConfigurationName = u"none_device";
  d->plotRotation = 1;
  d->plotType = 5;
  if (metric) {
    d->paperUnits = 1;
    d->canonicalMediaName = u"ISO_A4_(210.00_x_297.00_MM)";
    d->paperWidth = 210;
    d->paperHeight = 297;
    d->margins[0] = 7.5;
    d->margins[1] = 20;
    d->margins[2] = 7.5;
    d->margins[3] = 20;
  }
  else {
    d->canonicalMediaName = u"Letter_(8.50_x_11.00_Inches)";
    d->paperWidth = 215.9;
    d->paperHeight = 279.4;
    d->margins[0] = 6.35;
    d->margins[1] = 6.35;
    d->margins[2] = 6.35001;
    d->margins[3] = 6.35001;
  }
}

namespace {

// The viewport that stands for the sheet of a paper layout that has none: on layer "0",
// centred on the paper limits and a little larger than they are, showing model space
// around the same centre.
QvSmartPtr<QvDbViewport> makeOverallViewport(QvDbLayout* layout, QvDbDatabase* database)
{
  QvSmartPtr<QvDbViewport> viewport = QvDbViewport::makeObject();
  {
    QvSmartPtr<QvDbBlockTableRecord> block(layout->layoutImpl()->ownedBlock.openObjectOrThrow(kForWrite));
    block->appendEntity(viewport.get());
  }
  viewport->setPropertiesFromDatabase(database);
  viewport->setDefaultsFromDatabase(database);
  viewport->setLayerByName(u"0");
  const QvGePoint2d low = database->currentPLIMMIN();
  const QvGePoint2d high = database->currentPLIMMAX();
  const QvGeVector2d size = high - low;
  const QvGePoint2d center = low + size / 2.0;
  viewport->setPaperCenter(QvGePoint3d(center.x, center.y, 0));
  viewport->setModelViewCenter(center);
  // The margin that keeps the sheet's edges inside the viewport.
  const QvGeVector2d grown = size * 1.058;
  viewport->setPaperWidth(grown.x);
  viewport->setPaperHeight(grown.y);
  viewport->setModelViewHeight(grown.y);
  return viewport;
}

}

void makeLayoutCurrentInHeader(QvDbLayout* layout)
{
  layout->requireWriteAccess();
  QvDbLayoutImpl* d = layout->layoutImpl();
  QvDbDatabase* database = d->database();
  if (!database)
    return;
  if (d->ownedBlock == database->modelSpaceRecordId()) {
    QvSmartPtr<QvDbSymbolTable> viewports(database->viewportTableId().openObjectOrThrow(kForRead));
    if (viewports->getAt(u"*Active").isNullId()) {
      viewports = QvSmartPtr<QvDbSymbolTable>(database->viewportTableId().openObjectOrThrow(kForWrite));
      QvSmartPtr<QvDbViewportTableRecord> active = QvDbViewportTableRecord::makeObject();
      active->setName(u"*Active");
      viewports->add(active.get());
    }
    return;
  }
  database->updatePSLTSCALE((d->layoutFlags & kLayoutPaperLinetypeScaling) != 0);
  database->updatePLIMCHECK((d->layoutFlags & kLayoutLimitsChecking) != 0);
  database->updatePINSBASE(d->insertionBase);
  // A layout without paper gets the default page; a new one also its limits, while a
  // drawing of a release before layouts keeps the paper limits its file gave.
  const bool metric = database->currentMEASUREMENT() == 1;
  const bool pageGiven = !hasPaper(layout);
  if (pageGiven)
    giveDefaultPaper(layout, metric);
  QvSmartPtr<QvDbViewport> overall;
  if (layout->firstViewportId().isNullId()) {
    if (pageGiven && database->fileVersionAsRead() > kDwgR14)
      giveDefaultPaperLimits(database, metric);
    overall = makeOverallViewport(layout, database);
  }
  else {
    overall = openViewportOrThrow(layout->firstViewportId(), kForWrite);
    database->updatePLIMMIN(d->limitsMin);
    database->updatePLIMMAX(d->limitsMax);
  }
  database->updatePEXTMIN(d->extentsMin);
  database->updatePEXTMAX(d->extentsMax);
  overall->syncUcsToHeader(true);
  const QvDbObjectId overallId = overall->objectImpl()->objectId();
  overall = nullptr;
  const QvArray<QvDbObjectId>& viewportIds = layout->viewportIds();
  const QvArray<QvDbObjectId>& activity = layout->activityIds();
  if (viewportIds.length() > 1 && !activity.isEmpty()) {
    const QvDbObjectId activeId = activity[0] == overallId && activity.length() > 1 ? activity[1] : activity[0];
    const QvSmartPtr<QvDbObject> activeObject = activeId.openObjectOrThrow(kForWrite);
    if (const QvSmartPtr<QvDbViewport> active = QvDbViewport::cast(activeObject.get()))
      active->syncUcsToHeader(false);
  }
}
