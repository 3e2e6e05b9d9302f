#include "graphics/gs/QvGsDevice.h"

#include "graphics/gi/QvGiContext.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsModel.h"
#include "graphics/gs/QvGsModule.h"
#include "runtime/QvError.h"

#include <algorithm>

QV_DEFINE_RTTI_MEMBERS(QvGsDevice, QvRxObject, u"QvGsDevice")
QV_DEFINE_RTTI_MEMBERS(QvGsView, QvRxObject, u"QvGsView")
QV_DEFINE_RTTI_MEMBERS(QvGsBaseVectorizeDevice, QvGsDevice, u"QvGsBaseVectorizeDevice")

bool GsDeviceRect::overlaps(const GsDeviceRect& other) const
{
  return std::max(std::min(x1, x2), std::min(other.x1, other.x2)) <=
             std::min(std::max(x1, x2), std::max(other.x1, other.x2)) &&
         std::max(std::min(y1, y2), std::min(other.y1, other.y2)) <=
             std::min(std::max(y1, y2), std::max(other.y1, other.y2));
}

QvGsBaseVectorizeDevice::QvGsBaseVectorizeDevice() = default;

QvGsBaseVectorizeDevice::~QvGsBaseVectorizeDevice()
{
  // Views that outlive the device forget it: they hold it without a reference.
  while (!m_views.empty()) {
    m_views.back()->forgetDevice();
    m_views.pop_back();
  }
}

void QvGsBaseVectorizeDevice::setDrawingContext(QvGiContext* context)
{
  for (const QvSmartPtr<QvGsBaseVectorizeView>& view : m_views)
    view->setDrawingContext(context);
  m_context = context;
}

void QvGsBaseVectorizeDevice::markRectInvalid(const GsDeviceRect& rect)
{
  for (const QvSmartPtr<QvGsBaseVectorizeView>& view : m_views)
    view->markRectInvalid(rect);
}

void QvGsBaseVectorizeDevice::invalidateAll()
{
  for (const QvSmartPtr<QvGsBaseVectorizeView>& view : m_views)
    view->markInvalid();
}

bool QvGsBaseVectorizeDevice::allViewsValid() const
{
  return std::all_of(m_views.begin(), m_views.end(),
                     [](const QvSmartPtr<QvGsBaseVectorizeView>& view) { return view->isUpToDate(); });
}

void QvGsBaseVectorizeDevice::updateViews()
{
  // The count is read on every round: views appended during the update are reached.
  for (std::size_t i = 0; i < m_views.size(); ++i) {
    if (m_context && m_context->isAborted())
      return;
    QvGsBaseVectorizeView* view = m_views[i].get();
    const GsDeviceRect& rect = view->deviceRect();
    if (!view->isVisible() || rect.width() == 0 || rect.height() == 0 || !rect.overlaps(m_outputRect) ||
        view->isUpToDate())
      continue;
    if (view->fitsWhenRecorded()) {
      view->beginViewDrawing();
      view->recordAndFit();
      view->endViewDrawing();
    }
    view->beginViewDrawing();
    view->redraw();
    view->endViewDrawing();
  }
}

void QvGsBaseVectorizeDevice::setOutputRect(const GsDeviceRect& rect)
{
  m_outputRect = rect;
  for (const QvSmartPtr<QvGsBaseVectorizeView>& view : m_views)
    view->setDeviceRect(rect);
  invalidateAll();
}

QvSmartPtr<QvGsBaseVectorizeView> QvGsBaseVectorizeDevice::newView(const GsClientViewInfo* info)
{
  if (!m_module)
    throw QvError(eNotInitializedYet);
  QvSmartPtr<QvGsBaseVectorizeView> view = m_module->createView();
  view->initView(this, info);
  return view;
}

void QvGsBaseVectorizeDevice::appendView(QvGsView* view)
{
  auto* impl = dynamic_cast<QvGsBaseVectorizeView*>(view);
  if (!impl)
    throw QvError_NotThatKindOfClass(view ? view->classOf() : nullptr, QvGsView::classDescriptor());
  if (impl->owningDevice() != this)
    throw QvError(eInvalidInput);
  m_views.emplace_back(impl);
  impl->setDeviceRect(m_outputRect);
  impl->setDrawingContext(m_context.get());
}

QvSmartPtr<QvGsModel> QvGsBaseVectorizeDevice::newModel()
{
  return QvRxObjectImpl<QvGsBaseModel>::createObject();
}

bool QvGsBaseVectorizeDevice::removeViewAt(std::uint32_t index)
{
  if (index >= m_views.size())
    return false;
  m_views.erase(m_views.begin() + index);
  return true;
}

void QvGsBaseVectorizeDevice::removeView(QvGsView* view)
{
  const auto found = std::find_if(m_views.begin(), m_views.end(),
                                  [view](const QvSmartPtr<QvGsBaseVectorizeView>& held) { return held.get() == view; });
  if (found == m_views.end())
    throw QvError_InvalidIndex();
  m_views.erase(found);
}

void QvGsBaseVectorizeDevice::removeAllViews()
{
  while (!m_views.empty())
    m_views.pop_back();
}

QvGsBaseVectorizeView* QvGsBaseVectorizeDevice::viewByIndex(std::uint32_t index) const
{
  return index < m_views.size() ? m_views[index].get() : nullptr;
}

bool QvGsBaseVectorizeDevice::setBackground(std::uint32_t color)
{
  m_background = color;
  return true;
}

void QvGsBaseVectorizeDevice::setPalette(const std::uint32_t* colors, std::uint32_t count)
{
  m_palette.assign(colors, colors + (colors ? count : 0));
}

void QvGsBaseVectorizeDevice::setModule(QvGsBaseModule* module)
{
  m_module = module;
}

std::int32_t QvGsBaseVectorizeDevice::takeViewId()
{
  if (!m_freeIds.empty()) {
    const std::int32_t id = m_freeIds.back();
    m_freeIds.pop_back();
    return id;
  }
  return m_nextId++;
}

void QvGsBaseVectorizeDevice::giveBackViewId(std::int32_t id)
{
  if (id + 1 == m_nextId)
    --m_nextId;
  else
    m_freeIds.push_back(id);
}

bool QvGsBaseVectorizeDevice::isValidViewId(std::int32_t id) const
{
  return id >= 0 && id < m_nextId && std::find(m_freeIds.begin(), m_freeIds.end(), id) == m_freeIds.end();
}
