#include "views/QvGsPaperLayoutHelper.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/QvDbViewport.h"
#include "views/ClippingBoundaryBuilder.h"
#include "views/QvAbstractViewPE.h"
#include "views/QvDbLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

QV_DEFINE_RTTI_MEMBERS(QvGsPaperLayoutHelper, QvGsLayoutHelper, u"QvGsPaperLayoutHelper")

namespace {

constexpr double kTolerance = 1e-10;
constexpr double kInchesPerMillimetre = 0.03937007874015748;

// Half away from zero, within 32 bits.
std::int32_t roundToDevice(double value)
{
  const double rounded = value > 0.0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
  if (!(rounded <= double(std::numeric_limits<std::int32_t>::max()) &&
        rounded >= double(std::numeric_limits<std::int32_t>::min())))
    throw QvError(eArithmeticOverflow);
  return std::int32_t(rounded);
}

QvGePoint2d toDevice(const QvGeMatrix4x4& matrix, const QvGePoint3d& point)
{
  QvGePoint3d device = point;
  device.applyMatrix(matrix);
  return QvGePoint2d(roundToDevice(device.x), roundToDevice(device.y));
}

// The paper height (the width when the plot turns a quarter) over the limits' height;
// 0 for limits without height.
double paperToLimitsRatio(const QvDbLayout* layout)
{
  const double limitsHeight = layout->limitsMax().y - layout->limitsMin().y;
  if (std::abs(limitsHeight) <= kTolerance)
    return 0.0;
  double width = 0.0;
  double height = 0.0;
  layout->getPaperSize(width, height);
  const std::int16_t rotation = layout->getPlotRotation();
  return (rotation == 1 || rotation == 3 ? width : height) / limitsHeight;
}

// Device pixels per hundredth of a millimetre of lineweight, from the overall view's
// scale p.
double lineweightScaleOf(const QvDbDatabase* database, const QvGiContextForDbDatabase* context,
                         const QvDbLayout* layout, double p)
{
  const bool plotting = context && context->isPlotGeneration();
  // Lineweights switched off show none on the screen, whatever the layout's ratio gives.
  if (!plotting && !(database && database->currentLWDISPLAY()))
    return 0.0;
  double scale = 0.0;
  if (database) {
    scale = p * 0.01;
    if (database->currentMEASUREMENT() == 0)
      scale *= kInchesPerMillimetre;
  }
  if (!layout)
    return scale;
  if (!plotting || layout->getPrintLineweights() || layout->getShowPlotStyles()) {
    const double ratio = paperToLimitsRatio(layout);
    if (std::abs(ratio) <= kTolerance)
      return 0.0;
    scale = 0.01 / ratio * p;
    if (plotting && layout->getScaleLineweights()) {
      if (layout->getUseStandardScale()) {
        scale *= layout->getStdScaleFactor();
      }
      else {
        double numerator = 1.0;
        double denominator = 1.0;
        layout->getCustomScale(numerator, denominator);
        scale *= numerator / denominator;
      }
    }
    return scale;
  }
  return 0.0;
}

}

GsDeviceRect deviceRectOfPaper(const QvGeMatrix4x4& worldToDevice, const QvGePoint2d& lowerLeft,
                               const QvGePoint2d& upperRight)
{
  const QvGePoint2d a = toDevice(worldToDevice, QvGePoint3d(lowerLeft.x, lowerLeft.y, 0.0));
  const QvGePoint2d b = toDevice(worldToDevice, QvGePoint3d(upperRight.x, upperRight.y, 0.0));
  return GsDeviceRect{std::int32_t(a.x), std::int32_t(a.y), std::int32_t(b.x), std::int32_t(b.y)};
}

QvGsPaperLayoutHelperImpl::~QvGsPaperLayoutHelperImpl() = default;

QvSmartPtr<QvGsBaseVectorizeView> QvGsPaperLayoutHelperImpl::overallView() const
{
  if (!m_int.device || m_overallIndex < 0)
    return nullptr;
  return QvSmartPtr<QvGsBaseVectorizeView>(m_int.device->viewByIndex(std::uint32_t(m_overallIndex)));
}

void QvGsPaperLayoutHelperImpl::setOverallView(QvGsView* view)
{
  const std::int64_t index = indexOfView(view);
  if (index < 0)
    throw QvError(eInvalidInput);
  m_overallIndex = std::int32_t(index);
}

void QvGsPaperLayoutHelperImpl::syncViewToViewport(QvGsView* view, const QvDbViewport* viewport)
{
  const std::int64_t index = indexOfView(view);
  if (index < 0)
    throw QvError(eInvalidInput);
  syncViewAt(std::uint32_t(index), viewport);
}

void QvGsPaperLayoutHelperImpl::appendView(QvGsView* view)
{
  device()->appendView(view);
  m_records.setLength(device()->viewCount());
}

bool QvGsPaperLayoutHelperImpl::removeViewAt(std::uint32_t index)
{
  if (!QvGsLayoutHelperImpl::removeViewAt(index))
    return false;
  m_records.removeAt(index);
  return true;
}

bool QvGsPaperLayoutHelperImpl::removeView(QvGsView* view)
{
  const std::int64_t index = indexOfView(view);
  return index >= 0 && removeViewAt(std::uint32_t(index));
}

void QvGsPaperLayoutHelperImpl::removeAllViews()
{
  QvGsLayoutHelperImpl::removeAllViews();
  m_records.clear();
}

bool QvGsPaperLayoutHelperImpl::makeViewActiveAt(const QvGePoint2d& devicePoint)
{
  const QvGsBaseVectorizeDevice* wrapped = device();
  for (std::uint32_t i = 0; i < wrapped->viewCount(); ++i) {
    if (std::int32_t(i) == m_overallIndex)
      continue;
    if (wrapped->viewByIndex(i)->pointInView(devicePoint)) {
      m_int.activeViewIndex = std::int32_t(i);
      return true;
    }
  }
  if (m_overallIndex < 0)
    return false;
  m_int.activeViewIndex = m_overallIndex;
  return true;
}

void QvGsPaperLayoutHelperImpl::storeViewportCorners(std::uint32_t index, const QvGePoint2d& lowerLeft,
                                                     const QvGePoint2d& upperRight)
{
  QvGsViewportRecord& record = m_records.writableItem(index);
  record.lowerLeft = lowerLeft;
  record.upperRight = upperRight;
}

void QvGsPaperLayoutHelperImpl::storeClipLoops(std::uint32_t index, std::int32_t loopCount,
                                               const QvArray<std::int32_t>& loopSizes,
                                               const QvArray<QvGePoint3d>& loopPoints)
{
  if (!device()->viewByIndex(index))
    return;
  QvGsViewportRecord& record = m_records.writableItem(index);
  if (loopCount < 0 || std::uint32_t(loopCount) > loopSizes.length())
    throw QvError(eInvalidInput);
  QvArray<std::int32_t> sizes;
  std::uint64_t total = 0;
  for (std::int32_t i = 0; i < loopCount; ++i) {
    if (loopSizes[std::uint32_t(i)] < 0)
      throw QvError(eInvalidInput);
    sizes.append(loopSizes[std::uint32_t(i)]);
    total += std::uint64_t(loopSizes[std::uint32_t(i)]);
  }
  if (total > loopPoints.length())
    throw QvError(eInvalidInput);
  QvArray<QvGePoint3d> points;
  for (std::uint32_t i = 0; i < total; ++i)
    points.append(loopPoints[i]);
  record.loopCount = loopCount;
  record.loopSizes = sizes;
  record.loopPoints = points;
}

void QvGsPaperLayoutHelperImpl::syncViewAt(std::uint32_t index, const QvDbViewport* viewport)
{
  QvGsBaseVectorizeView* view = device()->viewByIndex(index);
  if (!view)
    throw QvError_InvalidIndex();
  // The overall view falls back to its sheet where the layout is made; a floating
  // viewport's view whose stored view cannot draw shows model space in plan.
  if (std::int32_t(index) == m_overallIndex) {
    viewHostAs<QvAbstractViewPE>(view)->copyViewFrom(view, viewport);
  }
  else {
    auto* dbContext = dynamic_cast<QvGiContextForDbDatabase*>(drawingContext());
    copyStoredViewOrPlan(view, viewport, drawingContext(), dbContext ? dbContext->database() : nullptr,
                         viewport->selfId());
  }
  QvArray<QvDbObjectId> frozen;
  viewport->frozenLayerList(frozen);
  viewHostAs<QvAbstractViewPE>(view)->setFrozenLayerIds(view, frozen);

  const QvGePoint3d centre = viewport->paperCenter();
  const double halfWidth = viewport->paperWidth() * 0.5;
  const double halfHeight = viewport->paperHeight() * 0.5;
  storeViewportCorners(index, QvGePoint2d(centre.x - halfWidth, centre.y - halfHeight),
                       QvGePoint2d(centre.x + halfWidth, centre.y + halfHeight));

  // The overall viewport's frozen layers decide whether this viewport's clip applies.
  QvGsBaseVectorizeView* overallView = device()->viewByIndex(std::uint32_t(m_overallIndex));
  if (!overallView)
    return;
  const QvSmartPtr<QvDbObject> overallObject = viewportIdOf(overallView).fetchObject(kForRead);
  if (!overallObject)
    return;
  const QvSmartPtr<QvDbViewport> overall = QvDbViewport::cast(overallObject.get());
  if (!overall)
    throw QvError_NotThatKindOfClass(overallObject->classOf(), QvDbViewport::classDescriptor());
  if (overall.get() == viewport || !viewport->nonRectClipping() || overall->isLayerFrozen(viewport->getLayerId()))
    return;
  const QvSmartPtr<QvDbObject> clipObject = viewport->clipEntityId().fetchObject(kForRead);
  const QvSmartPtr<QvDbEntity> clipEntity = QvDbEntity::cast(clipObject.get());
  if (!clipEntity)
    return;
  // The clip entity lies in paper space: its outline is collected in paper units, at a
  // thousandth of the viewport's larger side, finer than a pixel at any usual zoom.
  const double side = std::max(std::abs(viewport->paperWidth()), std::abs(viewport->paperHeight()));
  ClippingBoundaryBuilder builder(drawingContext(), side > kTolerance ? side * 1e-3 : 1e-3);
  builder.loops().clear();
  builder.drawNested(clipEntity.get());
  const ClippingBoundaryBuilder::Loops& loops = builder.loops();
  if (loops.loopCount > 0)
    storeClipLoops(index, loops.loopCount, loops.loopSizes, loops.loopPoints);
}

QvSmartPtr<QvGsBaseVectorizeView> QvGsPaperLayoutHelperImpl::insertViewport(const QvDbViewport* viewport)
{
  QvGiContext* context = drawingContext();
  auto* dbContext = dynamic_cast<QvGiContextForDbDatabase*>(context);
  if (!dbContext)
    throw QvError_NotThatKindOfClass(context ? context->classOf() : nullptr,
                                     QvGiContextForDbDatabase::classDescriptor());
  QvSmartPtr<QvGsBaseVectorizeView> view = newViewForViewport(viewport->selfId(), false);
  appendView(view.get());
  syncViewToViewport(view.get(), viewport);
  QvDbDatabase* database = dbContext->database();
  if (!database)
    throw QvError(eNoDatabase);
  const QvSmartPtr<QvDbObject> modelSpace = database->modelSpaceRecordId().openObjectOrThrow(kForRead);
  view->addDrawable(modelSpace.get(), gsModel());
  makeViewActive(view.get());
  return view;
}

void QvGsPaperLayoutHelperImpl::updateViews()
{
  QvGsBaseVectorizeDevice* wrapped = device();
  const std::uint32_t n = wrapped->viewCount();
  QvSmartPtr<QvDbLayout> layout;
  if (const QvSmartPtr<QvDbObject> object = m_int.layoutId.fetchObject(kForRead))
    layout = QvDbLayout::cast(object.get());
  const bool paperLinetypeScaling = !layout || layout->psLtScale();
  const bool viewportsFirst = n > 1 && layout && layout->getDrawViewportsFirst();
  QvSmartPtr<QvDbObject> paperBlock;

  if (n > 0) {
    QvGsBaseVectorizeView* overall = wrapped->viewByIndex(std::uint32_t(m_overallIndex));
    if (!overall)
      throw QvError_InvalidIndex();
    const QvGeMatrix4x4 m = overall->worldToDeviceMatrix();
    const double p = std::max(m(0, 0), m(1, 1));
    const auto* context = dynamic_cast<const QvGiContextForDbDatabase*>(wrapped->drawingContext());
    const double lineweightScale = lineweightScaleOf(m_int.database, context, layout.get(), p);
    overall->setLineweightScale(lineweightScale);
    overall->setLinetypeScaleMultiplier(1.0);
    overall->setCameraChangeMode(1);

    if (viewportsFirst) {
      paperBlock = layout->ownedBlockId().openObjectOrThrow(kForRead);
      if (!m_paperBlockView) {
        m_paperBlockView = newViewForViewport(layout->firstViewportId(), true);
        m_paperBlockView->addDrawable(paperBlock.get(), gsModel());
      }
      overall->removeDrawable(paperBlock.get());
      appendView(m_paperBlockView.get());
      overall->copyViewTo(*m_paperBlockView);
      m_paperBlockView->setCameraChangeMode(0);
    }

    for (std::uint32_t i = 0; i < n; ++i) {
      if (std::int32_t(i) == m_overallIndex)
        continue;
      QvGsBaseVectorizeView* view = wrapped->viewByIndex(i);
      const QvGsViewportRecord& record = m_records.writableItem(i);
      const double paperWidth = record.upperRight.x - record.lowerLeft.x;
      view->setDeviceRect(deviceRectOfPaper(m, record.lowerLeft, record.upperRight));
      view->setLinetypeScaleMultiplier(std::abs(paperWidth) <= kTolerance || !paperLinetypeScaling
                                           ? 1.0
                                           : view->viewFieldWidth() / paperWidth);
      if (record.loopCount != 0) {
        std::vector<QvGePoint2d> points;
        for (const QvGePoint3d& point : record.loopPoints)
          points.push_back(toDevice(m, point));
        view->setClipRegion(std::uint32_t(record.loopCount), record.loopSizes.begin(), points.data());
      }
      view->setLineweightScale(lineweightScale);
    }
  }

  // The paper block goes back to the overall view whatever the drawing does.
  const auto restorePaperBlock = [&] {
    if (!viewportsFirst)
      return;
    removeView(m_paperBlockView.get());
    if (QvGsBaseVectorizeView* overall = wrapped->viewByIndex(std::uint32_t(m_overallIndex)))
      overall->addDrawable(paperBlock.get(), gsModel());
  };
  try {
    wrapped->updateViews();
  }
  catch (...) {
    restorePaperBlock();
    throw;
  }
  restorePaperBlock();
}

QvSmartPtr<QvGsPaperLayoutHelper> newPaperLayoutHelper(QvGsBaseVectorizeDevice* device, const QvDbObjectId& layoutId)
{
  QvSmartPtr<QvGsPaperLayoutHelperImpl> helper = QvRxObjectImpl<QvGsPaperLayoutHelperImpl>::createObject();
  helper->helperInt().attach(device, layoutId);
  return QvSmartPtr<QvGsPaperLayoutHelper>(helper.get());
}
