#pragma once
#include "database/drawing/QvDbDatabaseReactor.h"
#include "database/ids/QvDbObjectId.h"
#include "geometry/QvGePoint2d.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsDevice.h"
#include "graphics/gs/QvGsNode.h"

#include <cstdint>
#include <vector>

class QvDbDatabase;
class QvGiContextForDbDatabase;

// A graphics device standing in front of the real device to show one layout of one
// drawing: it passes every device operation on, keeps an active view and the drawing's
// graphics model, and knows the viewport object each of the views it made shows.
class QvGsLayoutHelper : public QvGsDevice
{
  QV_DECLARE_MEMBERS(QvGsLayoutHelper);

  // The wrapped device's operations.
  virtual QvSmartPtr<QvRxDictionary> propertyDictionary() const = 0;
  virtual QvGiContext* drawingContext() const = 0;
  virtual void setDrawingContext(QvGiContext* context) = 0;
  virtual void markRectInvalid(const GsDeviceRect& rect) = 0;
  virtual void invalidateAll() = 0;
  virtual bool allViewsValid() const = 0;
  virtual void updateViews() = 0;
  virtual void setOutputRect(const GsDeviceRect& rect) = 0;
  virtual GsDeviceRect outputRect() const = 0;
  // The flag is handed on for the device; the base device makes every view alike.
  virtual QvSmartPtr<QvGsBaseVectorizeView> newView(const GsClientViewInfo* info, bool paperBlockView) = 0;
  virtual void appendView(QvGsView* view) = 0;
  virtual QvSmartPtr<QvGsModel> newModel() = 0;
  virtual bool removeViewAt(std::uint32_t index) = 0;
  // False for a view that is not on the device.
  virtual bool removeView(QvGsView* view) = 0;
  virtual void removeAllViews() = 0;
  virtual std::uint32_t viewCount() const = 0;
  virtual QvGsBaseVectorizeView* viewByIndex(std::uint32_t index) const = 0;
  virtual bool setBackground(std::uint32_t color) = 0;
  virtual std::uint32_t background() const = 0;
  virtual void setPalette(const std::uint32_t* colors, std::uint32_t count) = 0;

  virtual QvDbObjectId layoutId() const = 0;
  // Null when the active index names no view.
  virtual QvSmartPtr<QvGsBaseVectorizeView> activeView() const = 0;
  // eInvalidInput for a view that is not on the device.
  virtual void makeViewActive(QvGsView* view) = 0;
  // Not counted for the caller; null when the helper made none.
  virtual QvGsModel* gsModel() const = 0;
  virtual QvSmartPtr<QvGsBaseVectorizeDevice> underlyingDevice() const = 0;
  // The first view showing the viewport object; false when none does.
  virtual bool makeViewActiveByViewportId(const QvDbObjectId& viewportId) = 0;
  virtual bool makeViewActiveAt(const QvGePoint2d& devicePoint) = 0;

  // A new view, not appended, for the viewport object (a VPORT record or a viewport
  // entity): the client information a drawing context gives (viewport number -1,
  // window 0), and the id, which the helper keeps for the view.
  virtual QvSmartPtr<QvGsBaseVectorizeView> newViewForViewport(const QvDbObjectId& viewportId,
                                                              bool paperBlockView = false) = 0;
  // The viewport object of a view the helper made; null for any other view.
  virtual QvDbObjectId viewportIdOf(const QvGsView* view) const = 0;
};

class QvGsModelLayoutHelper : public QvGsLayoutHelper
{
  QV_DECLARE_MEMBERS(QvGsModelLayoutHelper);
};

// The database's graphics-node slot holds this cache entry while a helper keeps the
// drawing's graphics model attached.
class QvGsModelSlot : public QvGsCache
{
public:
  QvGsModel* model = nullptr;
};

// The graphics model attached to the database; null when none is.
QvGsModel* attachedGraphicsModel(QvDbDatabase* database);

// The helper's tie to its database and device: the graphics model it made is kept in
// step with the database's objects as one of the database's reactors.
class QvGsLayoutHelperInt : public QvDbDatabaseReactor
{
public:
  QvGsLayoutHelperInt() = default;
  ~QvGsLayoutHelperInt() override;
  QvGsLayoutHelperInt(const QvGsLayoutHelperInt&) = delete;
  QvGsLayoutHelperInt& operator=(const QvGsLayoutHelperInt&) = delete;

  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }

  // Keeps the device and the layout; the device's drawing context must be a context over
  // a database (eNotThatKindOfClass otherwise). With the context's graphics cache on and
  // no model attached to the database yet, makes the model, attaches it and listens.
  void attach(QvGsBaseVectorizeDevice* device, const QvDbObjectId& layoutId);

  void noteObjectAdded(const QvDbDatabase* database, const QvDbObject* object) override;
  void noteObjectChanged(const QvDbDatabase* database, const QvDbObject* object) override;
  void noteObjectEraseChanged(const QvDbDatabase* database, const QvDbObject* object, bool erased) override;
  // Lets go of everything: the helper is empty afterwards.
  void goodbye(const QvDbDatabase* database) override;

  QvDbDatabase* database = nullptr;
  QvSmartPtr<QvGsBaseVectorizeDevice> device;
  QvDbObjectId layoutId;
  std::int32_t activeViewIndex = 0;
  QvSmartPtr<QvGsModel> model;

  // The viewport object of each view the helper made.
  struct ViewViewport
  {
    QvSmartPtr<QvGsView> view;
    QvDbObjectId viewportId;
  };
  std::vector<ViewViewport> viewViewports;

private:
  void detachModel();

  QvGsModelSlot m_slot;
};

// The forwarding and the common state of both helper kinds.
template <class Base>
class QvGsLayoutHelperImpl : public Base
{
public:
  QvSmartPtr<QvRxDictionary> propertyDictionary() const override { return device()->propertyDictionary(); }
  QvGiContext* drawingContext() const override { return device()->drawingContext(); }
  void setDrawingContext(QvGiContext* context) override { device()->setDrawingContext(context); }
  void markRectInvalid(const GsDeviceRect& rect) override { device()->markRectInvalid(rect); }
  void invalidateAll() override { device()->invalidateAll(); }
  bool allViewsValid() const override { return device()->allViewsValid(); }
  void updateViews() override { device()->updateViews(); }
  void setOutputRect(const GsDeviceRect& rect) override { device()->setOutputRect(rect); }
  GsDeviceRect outputRect() const override { return device()->outputRect(); }
  QvSmartPtr<QvGsBaseVectorizeView> newView(const GsClientViewInfo* info, bool) override
  {
    return device()->newView(info);
  }
  void appendView(QvGsView* view) override { device()->appendView(view); }
  QvSmartPtr<QvGsModel> newModel() override { return device()->newModel(); }
  bool removeViewAt(std::uint32_t index) override;
  bool removeView(QvGsView* view) override;
  void removeAllViews() override;
  std::uint32_t viewCount() const override { return device()->viewCount(); }
  QvGsBaseVectorizeView* viewByIndex(std::uint32_t index) const override { return device()->viewByIndex(index); }
  bool setBackground(std::uint32_t color) override { return device()->setBackground(color); }
  std::uint32_t background() const override { return device()->background(); }
  void setPalette(const std::uint32_t* colors, std::uint32_t count) override { device()->setPalette(colors, count); }

  QvDbObjectId layoutId() const override { return m_int.layoutId; }
  QvSmartPtr<QvGsBaseVectorizeView> activeView() const override;
  void makeViewActive(QvGsView* view) override;
  QvGsModel* gsModel() const override { return m_int.model.get(); }
  QvSmartPtr<QvGsBaseVectorizeDevice> underlyingDevice() const override { return m_int.device; }
  bool makeViewActiveByViewportId(const QvDbObjectId& viewportId) override;
  QvSmartPtr<QvGsBaseVectorizeView> newViewForViewport(const QvDbObjectId& viewportId, bool paperBlockView) override;
  QvDbObjectId viewportIdOf(const QvGsView* view) const override;

  QvGsLayoutHelperInt& helperInt() { return m_int; }
  const QvGsLayoutHelperInt& helperInt() const { return m_int; }

protected:
  // The wrapped device; eNotInitializedYet once the helper let go of it.
  QvGsBaseVectorizeDevice* device() const;
  // The device's index of the view, -1 when it is not there.
  std::int64_t indexOfView(const QvGsView* view) const;
  void forgetViewport(const QvGsView* view);

  QvGsLayoutHelperInt m_int;
};

// Shows model space in the views made from the active viewport configuration.
class QvGsModelLayoutHelperImpl : public QvGsLayoutHelperImpl<QvGsModelLayoutHelper>
{
public:
  // The first view holding the point.
  bool makeViewActiveAt(const QvGePoint2d& devicePoint) override;
};

// A model helper over the device for the layout.
QvSmartPtr<QvGsModelLayoutHelper> newModelLayoutHelper(QvGsBaseVectorizeDevice* device, const QvDbObjectId& layoutId);

// The pen widths in pixels of the 24 standard lineweights, ascending, at the scale.
void buildLineweightPixelTable(std::vector<std::uint8_t>& table, double scale);

// Whether the view's camera can draw: its points and up vector finite and within reach
// of the double range's precision, a direction, and a field whose size keeps a scale.
bool isUsableCamera(const QvGsBaseVectorizeView& view);
// A plan view of what model space draws, of the unit square at the origin when it draws
// nothing.
void showModelPlan(QvGsBaseVectorizeView* view, QvGiContext* context, QvDbDatabase* database);
// Copies the stored view of the record into the view; a stored view that fails to copy
// or leaves a camera that cannot draw gives the plan view of model space instead, and
// the host is told. Answers whether the stored view was kept.
bool copyStoredViewOrPlan(QvGsBaseVectorizeView* view, const QvRxObject* record, QvGiContext* context,
                          QvDbDatabase* database, const QvDbObjectId& recordId);
// Tells the host that the record's stored view cannot draw and what is shown instead.
void warnUnusableView(QvDbDatabase* database, const QvDbObjectId& recordId);

// The helper of the database's current layout over the device, with its views made and
// filled: model space through the "*Active" viewport records while TILEMODE is on, else
// the current paper layout with one view per switched-on viewport up to MAXACTVP. The
// device is given the context first. Without a paper-space record the device must be a
// helper itself, which is returned (eNotThatKindOfClass otherwise).
QvSmartPtr<QvGsLayoutHelper> makeActiveLayoutHelper(QvGsDevice* device, QvGiContextForDbDatabase* context);
QvSmartPtr<QvGsLayoutHelper> makeModelLayoutHelper(QvGsBaseVectorizeDevice* device, QvGiContextForDbDatabase* context);
QvSmartPtr<QvGsLayoutHelper> makePaperLayoutHelper(QvGsBaseVectorizeDevice* device, const QvDbObjectId& layoutId,
                                                   QvGiContextForDbDatabase* context);
