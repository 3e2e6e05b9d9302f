#pragma once
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvRxClass.h"
#include "runtime/QvRxDictionary.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

class QvGiContext;
class QvGsBaseModule;
class QvGsBaseVectorizeView;
class QvGsModel;

// A rectangle in device pixels, corners in the order the caller gives them: a window
// view gives its first corner at the bottom, so its y runs upward.
struct GsDeviceRect
{
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  std::int32_t x2 = 0;
  std::int32_t y2 = 0;

  std::int64_t width() const { return std::llabs(std::int64_t(x2) - x1); }
  std::int64_t height() const { return std::llabs(std::int64_t(y2) - y1); }
  // Touching edges count as overlapping; both are compared by their extremes.
  bool overlaps(const GsDeviceRect& other) const;
};

// What the client tells a view when it makes it: a viewport number, a window number
// and the id of the drawing's viewport object.
struct GsClientViewInfo
{
  std::int32_t viewportNumber = -1;
  std::int32_t windowNumber = 0;
  QvDbObjectId viewportObjectId;
};

// A graphics device and the views it draws.
class QvGsDevice : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGsDevice);
};

class QvGsView : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGsView);

  // How the view shows faces: 1 wireframe; the other modes fill or shade (0, 3 and 4
  // without edges, 2, 5 and 6 with them).
  virtual std::int32_t renderMode() const { return m_renderMode; }
  virtual void setRenderMode(std::int32_t mode) { m_renderMode = mode; }

private:
  std::int32_t m_renderMode = 0;
};

// The device every device of the system derives from: an ordered list of views (a later
// one drawn over an earlier one), the output rectangle, a palette, a background, and the
// ids its views hold.
class QvGsBaseVectorizeDevice : public QvGsDevice
{
  QV_DECLARE_MEMBERS(QvGsBaseVectorizeDevice);

  QvGsBaseVectorizeDevice();
  ~QvGsBaseVectorizeDevice() override;

  QvGiContext* drawingContext() const { return m_context.get(); }
  // Gives the context to every view, then keeps it.
  void setDrawingContext(QvGiContext* context);
  void markRectInvalid(const GsDeviceRect& rect);
  void invalidateAll();
  bool allViewsValid() const;
  // Redraws, in order, each visible view that is out of date and lies on the output; an
  // abort leaves the remaining views invalid.
  virtual void updateViews();
  virtual void setOutputRect(const GsDeviceRect& rect);
  const GsDeviceRect& outputRect() const { return m_outputRect; }

  // A view made by the module and tied to this device, not yet appended.
  QvSmartPtr<QvGsBaseVectorizeView> newView(const GsClientViewInfo* info = nullptr);
  // The view must be a view of this device (eInvalidInput otherwise).
  void appendView(QvGsView* view);
  QvSmartPtr<QvGsModel> newModel();
  bool removeViewAt(std::uint32_t index);
  // A view not on the device throws QvError_InvalidIndex.
  void removeView(QvGsView* view);
  void removeAllViews();
  std::uint32_t viewCount() const { return std::uint32_t(m_views.size()); }
  // Null past the end.
  QvGsBaseVectorizeView* viewByIndex(std::uint32_t index) const;

  bool setBackground(std::uint32_t color);
  std::uint32_t background() const { return m_background; }
  virtual void setPalette(const std::uint32_t* colors, std::uint32_t count);
  const std::vector<std::uint32_t>& palette() const { return m_palette; }

  // The dictionary of the device's named properties, with a reference added; null for a
  // device without properties.
  virtual QvSmartPtr<QvRxDictionary> propertyDictionary() const { return nullptr; }

  QvGsBaseModule* module() const { return m_module.get(); }
  void setModule(QvGsBaseModule* module);

  // View ids: the most recently freed one first, else the next new one.
  std::int32_t takeViewId();
  void giveBackViewId(std::int32_t id);
  bool isValidViewId(std::int32_t id) const;

private:
  QvSmartPtr<QvGiContext> m_context;
  QvSmartPtr<QvGsBaseModule> m_module;
  std::vector<std::int32_t> m_freeIds;
  std::int32_t m_nextId = 0;
  std::vector<QvSmartPtr<QvGsBaseVectorizeView>> m_views;
  std::vector<std::uint32_t> m_palette;
  std::uint32_t m_background = 0;
  GsDeviceRect m_outputRect;
};
