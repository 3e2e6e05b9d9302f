#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbViewport.h"
#include "views/QvAbstractViewPE.h"
#include "views/QvDbLayout.h"
#include "views/QvGsLayoutHelper.h"
#include "views/QvGsPaperLayoutHelper.h"

#include <cmath>

namespace {

template <class T>
QvSmartPtr<T> openAs(const QvDbObjectId& id, int mode)
{
  const QvSmartPtr<QvDbObject> object = id.openObjectOrThrow(mode);
  QvSmartPtr<T> typed = T::cast(object.get());
  if (!typed)
    throw QvError_NotThatKindOfClass(object->classOf(), T::classDescriptor());
  return typed;
}

QvDbDatabase* databaseOf(const QvGiContextForDbDatabase* context)
{
  QvDbDatabase* database = context ? context->database() : nullptr;
  if (!database)
    throw QvError(eNoDatabase);
  return database;
}

// A new overall viewport for a layout that has none: the sheet's view of paper space.
QvDbObjectId addOverallViewport(QvDbDatabase* database, const QvDbObjectId& blockId)
{
  const QvSmartPtr<QvDbViewport> viewport = QvDbViewport::makeObject();
  {
    const QvSmartPtr<QvDbBlockTableRecord> block = openAs<QvDbBlockTableRecord>(blockId, kForWrite);
    block->appendEntity(viewport.get());
  }
  viewport->setPropertiesFromDatabase(database);
  viewport->setModelViewHeight(viewport->paperHeight());
  if (const QvSmartPtr<QvAbstractViewPE> protocol(kQvNoCheck, viewport.get()); protocol)
    protocol->zoomToExtents(viewport.get(), nullptr);
  return viewport->selfId();
}

// A plan view of the layout's limits, else of its paper, for an overall viewport that
// was never set up (files keep one of no size for a layout that was never shown).
void showLayoutSheet(QvGsBaseVectorizeView* view, const QvDbLayout* layout)
{
  QvGePoint2d low = layout->limitsMin();
  QvGePoint2d high = layout->limitsMax();
  if (std::abs(high.x - low.x) <= 1e-10 || std::abs(high.y - low.y) <= 1e-10) {
    double width = 0.0;
    double height = 0.0;
    layout->getPaperSize(width, height);
    low = QvGePoint2d(0.0, 0.0);
    high = QvGePoint2d(width > 1e-10 ? width : 1.0, height > 1e-10 ? height : 1.0);
  }
  const QvGePoint3d target((low.x + high.x) * 0.5, (low.y + high.y) * 0.5, 0.0);
  view->setCamera(target + QvGeVector3d::zAxisVector, target, QvGeVector3d::yAxisVector, std::abs(high.x - low.x),
                  std::abs(high.y - low.y), 0);
}

}

QvSmartPtr<QvGsLayoutHelper> makeModelLayoutHelper(QvGsBaseVectorizeDevice* device, QvGiContextForDbDatabase* context)
{
  QvDbDatabase* database = databaseOf(context);
  device->setDrawingContext(context);
  const QvDbObjectId layoutId =
      openAs<QvDbBlockTableRecord>(database->modelSpaceRecordId(), kForRead)->linkedLayoutId();
  const QvSmartPtr<QvGsModelLayoutHelper> helper = newModelLayoutHelper(device, layoutId);
  QvGsModel* model = helper->gsModel();
  const QvSmartPtr<QvDbSymbolTable> table = openAs<QvDbSymbolTable>(database->viewportTableId(), kForRead);

  const bool plotting = context->isPlotGeneration();
  std::vector<std::uint8_t> lineweights;
  if (!plotting && database->currentLWDISPLAY()) {
    const QvDbHostAppServices* host = database->hostServices();
    buildLineweightPixelTable(lineweights, host ? host->lineweightDisplayScale() : 0.55);
  }
  const QvSmartPtr<QvDbObject> modelSpace = database->modelSpaceRecordId().openObjectOrThrow(kForRead);
  const auto addModelView = [&](const QvDbSymbolTableRecord* record) {
    const QvDbObjectId recordId = record ? record->selfId() : QvDbObjectId();
    const QvSmartPtr<QvGsBaseVectorizeView> view = helper->newViewForViewport(recordId, false);
    helper->appendView(view.get());
    if (record)
      copyStoredViewOrPlan(view.get(), record, context, database, recordId);
    else
      showModelPlan(view.get(), context, database);
    view->addDrawable(modelSpace.get(), model);
    if (!lineweights.empty())
      view->setLineweightTable(std::uint32_t(lineweights.size()), lineweights.data());
    else
      view->setLineweightScale(0.0);
    view->setBorderVisible(false);
    if (plotting)
      view->setNormalizedRect(QvGePoint2d(0.0, 0.0), QvGePoint2d(1.0, 1.0));
  };
  for (QvSmartPtr<QvDbSymbolTableIterator> it = table->makeIterator(); !it->done(); it->step()) {
    // An entry that is no record of the table is passed over: the others still draw.
    QvSmartPtr<QvDbSymbolTableRecord> record;
    try {
      record = it->getRecord(kForRead);
    }
    catch (const QvError&) {
      continue;
    }
    if (!record || record->getName().compareNoCase(u"*Active") != 0)
      continue;
    addModelView(record.get());
    if (plotting)
      break;
  }
  // Without an active viewport that can be read, model space is shown in plan.
  if (helper->viewCount() == 0) {
    addModelView(nullptr);
    warnUnusableView(database, database->viewportTableId());
  }
  if (!layoutId.isNullId())
    helper->makeViewActiveByViewportId(openAs<QvDbLayout>(layoutId, kForRead)->lastActiveViewportId());
  return QvSmartPtr<QvGsLayoutHelper>(helper.get());
}

QvSmartPtr<QvGsLayoutHelper> makePaperLayoutHelper(QvGsBaseVectorizeDevice* device, const QvDbObjectId& layoutId,
                                                   QvGiContextForDbDatabase* context)
{
  QvDbDatabase* database = databaseOf(context);
  device->setDrawingContext(context);
  const QvSmartPtr<QvGsPaperLayoutHelper> helper = newPaperLayoutHelper(device, layoutId);
  auto& paper = dynamic_cast<QvGsPaperLayoutHelperImpl&>(*helper);
  QvGsModel* model = helper->gsModel();
  const QvSmartPtr<QvDbLayout> layout = openAs<QvDbLayout>(layoutId, kForRead);
  const QvDbObjectId blockId = layout->ownedBlockId();
  QvDbObjectId overallId = layout->firstViewportId();
  // An overall viewport that is gone or is no viewport is replaced by a new one.
  const QvSmartPtr<QvDbObject> overallObject = overallId.isNullId() ? nullptr : overallId.fetchObject(kForRead);
  if (!overallObject || overallId.wasErased() || !QvDbViewport::cast(overallObject.get()))
    overallId = addOverallViewport(database, blockId);

  {
    const QvSmartPtr<QvDbViewport> overallViewport = openAs<QvDbViewport>(overallId, kForRead);
    const QvSmartPtr<QvGsBaseVectorizeView> view = helper->newViewForViewport(overallId, false);
    helper->appendView(view.get());
    helper->setOverallView(view.get());
    bool synced = false;
    if (std::abs(overallViewport->modelViewHeight()) > 1e-10) {
      try {
        helper->syncViewToViewport(view.get(), overallViewport.get());
        synced = isUsableCamera(*view);
      }
      catch (const QvError&) {
        // The sheet is shown in its place, below.
      }
      if (!synced)
        warnUnusableView(database, overallId);
    }
    if (!synced)
      showLayoutSheet(view.get(), layout.get());
    // The layout draws the sheet, then the paper-space entities are drawn over it.
    view->addDrawable(layout.get(), model);
    const QvSmartPtr<QvDbObject> block = blockId.openObjectOrThrow(kForRead);
    view->addDrawable(block.get(), model);
  }

  const std::int32_t maxActive = database->currentMAXACTVP();
  std::int32_t counter = 1;
  for (QvSmartPtr<LayoutVpIter> it = layout->listViewportsByActivity(); !it->done() && counter < maxActive;
       it->step()) {
    // A viewport the layout names that cannot be opened is left out.
    QvSmartPtr<QvDbViewport> viewport;
    try {
      viewport = QvDbViewport::cast(it->entity(kForRead).get());
    }
    catch (const QvError&) {
      continue;
    }
    if (!viewport || it->objectId() == overallId || !viewport->isSwitchedOn() ||
        std::abs(viewport->modelViewHeight()) <= 1e-10)
      continue;
    paper.insertViewport(viewport.get());
    ++counter;
  }
  helper->makeViewActiveByViewportId(layout->lastActiveViewportId());
  return QvSmartPtr<QvGsLayoutHelper>(helper.get());
}

QvSmartPtr<QvGsLayoutHelper> makeActiveLayoutHelper(QvGsDevice* device, QvGiContextForDbDatabase* context)
{
  QvDbDatabase* database = databaseOf(context);
  if (database->currentTILEMODE() || !database->paperSpaceRecordId().isNullId()) {
    auto* vectorizeDevice = dynamic_cast<QvGsBaseVectorizeDevice*>(device);
    if (!vectorizeDevice)
      throw QvError_NotThatKindOfClass(device ? device->classOf() : nullptr,
                                       QvGsBaseVectorizeDevice::classDescriptor());
    if (database->currentTILEMODE())
      return makeModelLayoutHelper(vectorizeDevice, context);
    const QvDbObjectId layoutId =
        openAs<QvDbBlockTableRecord>(database->paperSpaceRecordId(), kForRead)->linkedLayoutId();
    if (layoutId.isNullId())
      throw QvError(eNullObjectId);
    return makePaperLayoutHelper(vectorizeDevice, layoutId, context);
  }
  QvSmartPtr<QvGsLayoutHelper> helper = QvGsLayoutHelper::cast(device);
  if (!helper)
    throw QvError_NotThatKindOfClass(device ? device->classOf() : nullptr, QvGsLayoutHelper::classDescriptor());
  return helper;
}
