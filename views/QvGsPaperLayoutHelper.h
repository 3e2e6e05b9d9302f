#pragma once
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "runtime/QvArray.h"
#include "views/QvGsLayoutHelper.h"

#include <cstdint>

class QvDbViewport;

// Shows a paper layout: the overall view shows the sheet and the paper-space entities
// through the layout's overall viewport; every other view shows model space through one
// viewport entity, and each update places it where its viewport lies on the paper.
class QvGsPaperLayoutHelper : public QvGsLayoutHelper
{
  QV_DECLARE_MEMBERS(QvGsPaperLayoutHelper);

  // Null when the overall index names no view.
  virtual QvSmartPtr<QvGsBaseVectorizeView> overallView() const = 0;
  // eInvalidInput for a view that is not on the device.
  virtual void setOverallView(QvGsView* view) = 0;
  // Copies the viewport's view, frozen layers, paper rectangle and clip outline into the
  // view; eInvalidInput for a view that is not on the device.
  virtual void syncViewToViewport(QvGsView* view, const QvDbViewport* viewport) = 0;
};

// Where one view's viewport lies on the paper, and its clip outline in paper
// coordinates (no loops: the rectangle clips).
struct QvGsViewportRecord
{
  QvGePoint2d lowerLeft{0.0, 0.0};
  QvGePoint2d upperRight{0.0, 0.0};
  std::int32_t loopCount = 0;
  QvArray<std::int32_t> loopSizes;
  QvArray<QvGePoint3d> loopPoints;
};

class QvGsPaperLayoutHelperImpl : public QvGsLayoutHelperImpl<QvGsPaperLayoutHelper>
{
public:
  ~QvGsPaperLayoutHelperImpl() override;

  QvSmartPtr<QvGsBaseVectorizeView> overallView() const override;
  void setOverallView(QvGsView* view) override;
  void syncViewToViewport(QvGsView* view, const QvDbViewport* viewport) override;

  // The record follows the device's views through these.
  void appendView(QvGsView* view) override;
  bool removeViewAt(std::uint32_t index) override;
  bool removeView(QvGsView* view) override;
  void removeAllViews() override;
  // Places, clips and scales every viewport view from the overall view's matrix, then
  // lets the device draw. A device coordinate outside 32 bits throws 137 before drawing.
  void updateViews() override;
  // The first viewport view holding the point, else the overall view.
  bool makeViewActiveAt(const QvGePoint2d& devicePoint) override;

  void syncViewAt(std::uint32_t index, const QvDbViewport* viewport);
  // A view for the viewport entity, appended, synced, showing model space, made active.
  QvSmartPtr<QvGsBaseVectorizeView> insertViewport(const QvDbViewport* viewport);
  // Both throw the invalid-index error past the records.
  void storeViewportCorners(std::uint32_t index, const QvGePoint2d& lowerLeft, const QvGePoint2d& upperRight);
  // Nothing when the device has no view at the index.
  void storeClipLoops(std::uint32_t index, std::int32_t loopCount, const QvArray<std::int32_t>& loopSizes,
                      const QvArray<QvGePoint3d>& loopPoints);

  const QvArray<QvGsViewportRecord>& viewportRecords() const { return m_records; }
  std::int32_t overallViewIndex() const { return m_overallIndex; }
  // The view that draws the paper-space entities over the viewports while they are drawn
  // first; null until needed.
  QvGsBaseVectorizeView* paperBlockView() const { return m_paperBlockView.get(); }

private:
  QvArray<QvGsViewportRecord> m_records;
  QvSmartPtr<QvGsBaseVectorizeView> m_paperBlockView;
  std::int32_t m_overallIndex = 0;
};

// A paper helper over the device for the layout.
QvSmartPtr<QvGsPaperLayoutHelper> newPaperLayoutHelper(QvGsBaseVectorizeDevice* device, const QvDbObjectId& layoutId);

// The device point of a paper point through the matrix, each coordinate rounded half
// away from zero; outside 32 bits throws 137.
GsDeviceRect deviceRectOfPaper(const QvGeMatrix4x4& worldToDevice, const QvGePoint2d& lowerLeft,
                               const QvGePoint2d& upperRight);
