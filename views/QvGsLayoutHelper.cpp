#include "views/QvGsLayoutHelper.h"

#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDbObject.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "graphics/gs/QvGsModel.h"
#include "views/QvAbstractViewPE.h"
#include "views/QvGsPaperLayoutHelper.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_RTTI_MEMBERS(QvGsLayoutHelper, QvGsDevice, u"QvGsLayoutHelper")
QV_DEFINE_RTTI_MEMBERS(QvGsModelLayoutHelper, QvGsLayoutHelper, u"QvGsModelLayoutHelper")

namespace {

// How the model opens what it holds by id.
QvSmartPtr<QvGiDrawable> openDrawableForModel(const QvDbObjectId& id)
{
  if (id.isNullId())
    return nullptr;
  const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead);
  if (!object)
    return nullptr;
  return QvSmartPtr<QvGiDrawable>(object.get());
}

}

QvGsModel* attachedGraphicsModel(QvDbDatabase* database)
{
  if (!database)
    return nullptr;
  const auto* slot = dynamic_cast<const QvGsModelSlot*>(database->graphicsNode());
  return slot ? slot->model : nullptr;
}

// ---- QvGsLayoutHelperInt ----

QvGsLayoutHelperInt::~QvGsLayoutHelperInt()
{
  if (database && model) {
    database->removeReactor(this);
    goodbye(database);
  }
  model = nullptr;
  device = nullptr;
}

void QvGsLayoutHelperInt::attach(QvGsBaseVectorizeDevice* newDevice, const QvDbObjectId& newLayoutId)
{
  device = newDevice;
  layoutId = newLayoutId;
  QvGiContext* context = device ? device->drawingContext() : nullptr;
  auto* dbContext = dynamic_cast<QvGiContextForDbDatabase*>(context);
  if (!dbContext)
    throw QvError_NotThatKindOfClass(context ? context->classOf() : nullptr,
                                     QvGiContextForDbDatabase::classDescriptor());
  database = dbContext->database();
  if (!database || !dbContext->graphicsCacheEnabled() || database->graphicsNode())
    return;
  model = device->newModel();
  model->setOpenDrawableFn(&openDrawableForModel);
  m_slot.model = model.get();
  database->attachGraphicsNode(&m_slot);
  database->addReactor(this);
}

void QvGsLayoutHelperInt::noteObjectAdded(const QvDbDatabase*, const QvDbObject* object)
{
  if (model)
    model->onAddedById(object, object->objectImpl()->ownerId());
}

void QvGsLayoutHelperInt::noteObjectChanged(const QvDbDatabase*, const QvDbObject* object)
{
  if (model)
    model->onModifiedById(object, object->objectImpl()->ownerId());
}

void QvGsLayoutHelperInt::noteObjectEraseChanged(const QvDbDatabase*, const QvDbObject* object, bool erased)
{
  if (!model)
    return;
  if (erased)
    model->onErasedById(object, object->objectImpl()->ownerId());
  else
    model->onAddedById(object, object->objectImpl()->ownerId());
}

void QvGsLayoutHelperInt::goodbye(const QvDbDatabase*)
{
  device = nullptr;
  layoutId = QvDbObjectId();
  activeViewIndex = 0;
  viewViewports.clear();
  detachModel();
  database = nullptr;
  model = nullptr;
}

void QvGsLayoutHelperInt::detachModel()
{
  if (database && model && database->graphicsNode() == &m_slot)
    database->attachGraphicsNode(nullptr);
  m_slot.model = nullptr;
}

// ---- QvGsLayoutHelperImpl ----

template <class Base>
QvGsBaseVectorizeDevice* QvGsLayoutHelperImpl<Base>::device() const
{
  if (!m_int.device)
    throw QvError(eNotInitializedYet);
  return m_int.device.get();
}

template <class Base>
std::int64_t QvGsLayoutHelperImpl<Base>::indexOfView(const QvGsView* view) const
{
  const QvGsBaseVectorizeDevice* wrapped = device();
  for (std::uint32_t i = 0; i < wrapped->viewCount(); ++i)
    if (wrapped->viewByIndex(i) == view)
      return i;
  return -1;
}

template <class Base>
void QvGsLayoutHelperImpl<Base>::forgetViewport(const QvGsView* view)
{
  std::erase_if(m_int.viewViewports,
                [view](const QvGsLayoutHelperInt::ViewViewport& entry) { return entry.view.get() == view; });
}

template <class Base>
bool QvGsLayoutHelperImpl<Base>::removeViewAt(std::uint32_t index)
{
  const QvSmartPtr<QvGsView> view(device()->viewByIndex(index));
  if (!device()->removeViewAt(index))
    return false;
  forgetViewport(view.get());
  return true;
}

template <class Base>
bool QvGsLayoutHelperImpl<Base>::removeView(QvGsView* view)
{
  const std::int64_t index = indexOfView(view);
  return index >= 0 && removeViewAt(std::uint32_t(index));
}

template <class Base>
void QvGsLayoutHelperImpl<Base>::removeAllViews()
{
  device()->removeAllViews();
  m_int.viewViewports.clear();
}

template <class Base>
QvSmartPtr<QvGsBaseVectorizeView> QvGsLayoutHelperImpl<Base>::activeView() const
{
  if (!m_int.device || m_int.activeViewIndex < 0)
    return nullptr;
  return QvSmartPtr<QvGsBaseVectorizeView>(m_int.device->viewByIndex(std::uint32_t(m_int.activeViewIndex)));
}

template <class Base>
void QvGsLayoutHelperImpl<Base>::makeViewActive(QvGsView* view)
{
  const std::int64_t index = indexOfView(view);
  if (index < 0)
    throw QvError(eInvalidInput);
  m_int.activeViewIndex = std::int32_t(index);
}

template <class Base>
bool QvGsLayoutHelperImpl<Base>::makeViewActiveByViewportId(const QvDbObjectId& viewportId)
{
  const QvGsBaseVectorizeDevice* wrapped = device();
  for (std::uint32_t i = 0; i < wrapped->viewCount(); ++i)
    if (viewportIdOf(wrapped->viewByIndex(i)) == viewportId) {
      m_int.activeViewIndex = std::int32_t(i);
      return true;
    }
  return false;
}

template <class Base>
QvSmartPtr<QvGsBaseVectorizeView> QvGsLayoutHelperImpl<Base>::newViewForViewport(const QvDbObjectId& viewportId,
                                                                                 bool paperBlockView)
{
  const GsClientViewInfo info{-1, 0, viewportId};
  QvSmartPtr<QvGsBaseVectorizeView> view = this->newView(&info, paperBlockView);
  m_int.viewViewports.push_back({QvSmartPtr<QvGsView>(view.get()), viewportId});
  return view;
}

template <class Base>
QvDbObjectId QvGsLayoutHelperImpl<Base>::viewportIdOf(const QvGsView* view) const
{
  for (const QvGsLayoutHelperInt::ViewViewport& entry : m_int.viewViewports)
    if (entry.view.get() == view)
      return entry.viewportId;
  return QvDbObjectId();
}

template class QvGsLayoutHelperImpl<QvGsModelLayoutHelper>;
template class QvGsLayoutHelperImpl<QvGsPaperLayoutHelper>;

// ---- Model helper ----

bool QvGsModelLayoutHelperImpl::makeViewActiveAt(const QvGePoint2d& devicePoint)
{
  const QvGsBaseVectorizeDevice* wrapped = device();
  for (std::uint32_t i = 0; i < wrapped->viewCount(); ++i)
    if (wrapped->viewByIndex(i)->pointInView(devicePoint)) {
      m_int.activeViewIndex = std::int32_t(i);
      return true;
    }
  return false;
}

QvSmartPtr<QvGsModelLayoutHelper> newModelLayoutHelper(QvGsBaseVectorizeDevice* device, const QvDbObjectId& layoutId)
{
  QvSmartPtr<QvGsModelLayoutHelperImpl> helper = QvRxObjectImpl<QvGsModelLayoutHelperImpl>::createObject();
  helper->helperInt().attach(device, layoutId);
  return QvSmartPtr<QvGsModelLayoutHelper>(helper.get());
}

void buildLineweightPixelTable(std::vector<std::uint8_t>& table, double scale)
{
  // Pixels per unit of scale of each standard lineweight, 0.00 mm to 2.11 mm.
  static constexpr int kFactors[24] = {2, 2, 2, 2, 2, 2, 2, 2, 6, 6, 8, 10, 10, 12, 14, 16, 18, 20, 20, 24, 26, 28, 30, 30};
  table.clear();
  table.reserve(24);
  for (const int factor : kFactors)
    table.push_back(std::uint8_t(std::clamp(scale * factor + 0.5, 0.0, 255.0)));
}

// ---- Views that cannot draw ----

namespace {

// Coordinates and field sizes a view may have: beyond them its matrices overflow or
// lose every digit of the drawing, and nothing is drawn.
constexpr double kViewReach = 1e100;

bool withinReach(double x, double y, double z)
{
  return std::abs(x) <= kViewReach && std::abs(y) <= kViewReach && std::abs(z) <= kViewReach;
}

bool usableFieldSize(double size)
{
  return size >= 1.0 / kViewReach && size <= kViewReach;
}

}

bool isUsableCamera(const QvGsBaseVectorizeView& view)
{
  const QvGePoint3d& position = view.cameraPosition();
  const QvGePoint3d& target = view.cameraTarget();
  const QvGeVector3d& up = view.cameraUp();
  const QvGeVector3d& direction = view.eyeDirection();
  return withinReach(position.x, position.y, position.z) && withinReach(target.x, target.y, target.z) &&
         withinReach(up.x, up.y, up.z) && withinReach(direction.x, direction.y, direction.z) &&
         !up.isZeroLength() && !direction.isZeroLength() && usableFieldSize(view.viewFieldWidth()) &&
         usableFieldSize(view.viewFieldHeight());
}

void warnUnusableView(QvDbDatabase* database, const QvDbObjectId& recordId)
{
  warnHostAboutObject(database, recordId, u"Invalid view: a plan view of the extents is shown");
}

bool copyStoredViewOrPlan(QvGsBaseVectorizeView* view, const QvRxObject* record, QvGiContext* context,
                          QvDbDatabase* database, const QvDbObjectId& recordId)
{
  try {
    // A stored field of no size (damaged files leave 0) shows nothing: it is no view.
    const QvSmartPtr<QvAbstractViewPE> stored = viewHostAs<QvAbstractViewPE>(record);
    if (usableFieldSize(stored->fieldHeightOf(record)) || usableFieldSize(stored->fieldWidthOf(record))) {
      viewHostAs<QvAbstractViewPE>(view)->copyViewFrom(view, record);
      if (isUsableCamera(*view))
        return true;
    }
  }
  catch (const QvError&) {
    // A stored view whose values cannot make a camera: the plan view follows.
  }
  showModelPlan(view, context, database);
  warnUnusableView(database, recordId);
  return false;
}

void showModelPlan(QvGsBaseVectorizeView* view, QvGiContext* context, QvDbDatabase* database)
{
  QvGeExtents3d extents;
  bool drawn = false;
  if (const QvSmartPtr<QvDbObject> modelSpace =
          database ? database->modelSpaceRecordId().fetchObject(kForRead) : nullptr) {
    QvStaticRxObject<QvGiExtCalc> calculator;
    calculator.setDrawContext(context);
    calculator.drawNested(modelSpace.get());
    calculator.setDrawContext(nullptr);
    drawn = calculator.extentsOut(extents);
  }
  QvGePoint3d low(0.0, 0.0, 0.0);
  QvGePoint3d high(1.0, 1.0, 0.0);
  if (drawn && withinReach(extents.minPoint().x, extents.minPoint().y, 0.0) &&
      withinReach(extents.maxPoint().x, extents.maxPoint().y, 0.0)) {
    low = extents.minPoint();
    high = extents.maxPoint();
  }
  // A point or a line along an axis still gets a field.
  const double width = std::max(high.x - low.x, high.y - low.y > 0.0 ? 0.0 : 1.0);
  const double height = std::max(high.y - low.y, high.x - low.x > 0.0 ? 0.0 : 1.0);
  const QvGePoint3d target((low.x + high.x) * 0.5, (low.y + high.y) * 0.5, 0.0);
  view->setCamera(target + QvGeVector3d::zAxisVector, target, QvGeVector3d::yAxisVector, width, height, 0);
}
