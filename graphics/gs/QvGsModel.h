#pragma once
#include "database/ids/QvDbObjectId.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePoint2d.h"
#include "runtime/QvRxClass.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QvGsBaseVectorizeView;

// The cached graphics of a set of drawables, and the lights drawn with them.
class QvGsModel : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGsModel);
};

class QvGsLight : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGsLight);
};

// The view properties recorded geometry may depend on; one bit each, the same in a
// view's change mask and in a recording's dependency mask.
enum QvGsViewPropBits : std::uint32_t
{
  kViewPropViewId = 0x1,
  kViewPropRegenKind = 0x2,
  kViewPropRenderMode = 0x4,
  kViewPropTransform = 0x8,
  kViewPropPerspective = 0x10,
  // Deviation of kind k: kViewPropDeviation << k.
  kViewPropDeviation = 0x40,
  kViewPropCameraPosition = 0x800,
  kViewPropCameraTarget = 0x1000,
  kViewPropCameraUp = 0x2000,
  kViewPropViewDirection = 0x4000,
  kViewPropFieldCorners = 0x8000,
  kViewPropClipping = 0x10000,
  kViewPropFrozenLayers = 0x20000,
  kViewPropAll = 0x3ffff,
};

// The model every cache model of the system is: it keeps, per view id, the view
// properties its recorded geometry was made for, and what changed in them since the
// view's previous frame.
class QvGsBaseModel : public QvGsModel
{
public:
  struct ViewProps
  {
    std::int32_t viewId = 0;
    // 0: the record is unset.
    std::int32_t regenKind = 0;
    std::int32_t renderMode = 0;
    QvGeMatrix4x4 modelToEye;
    QvGePoint3d cameraPosition;
    QvGePoint3d cameraTarget;
    QvGeVector3d cameraUp;
    QvGeVector3d viewDirection;
    QvGePoint2d fieldLowerLeft;
    QvGePoint2d fieldUpperRight;
    std::array<double, 5> deviations{};
    double frontClip = 0.0;
    double backClip = 0.0;
    // Shared with the view's own list, never copied.
    std::shared_ptr<const std::vector<QvDbObjectId>> frozenLayers;
    std::uint32_t changeMask = 0;

    bool isSet() const { return regenKind != 0; }
    void clear();
    void setFromView(const QvGsBaseVectorizeView& view);
    // The bits of the properties that differ; everything when either record is unset.
    std::uint32_t differenceMask(const ViewProps& other) const;
  };

  // Refreshes the view's record once per frame: a new record changes everything; a
  // change of regeneration kind or render mode replaces it; anything else leaves the
  // record and a change mask of 0 (such changes arrive through invalidateView).
  void updateViewRecord(const QvGsBaseVectorizeView& view);
  // QvError_InvalidIndex past the records.
  const ViewProps& viewRecord(std::int32_t viewId) const;
  std::uint32_t viewChanges(std::int32_t viewId) const { return viewRecord(viewId).changeMask; }
  std::uint32_t viewRecordCount() const { return std::uint32_t(m_records.size()); }
  // Drops what was recorded for the view under the mask: its record becomes unset, so
  // the next refresh changes everything.
  virtual void invalidateView(std::int32_t viewId, std::uint32_t mask);
  // Hint 1 or 2 drops every view record.
  virtual void invalidate(int hint);

private:
  std::vector<ViewProps> m_records;
};
