#pragma once
#include "graphics/gi/QvGiViewport.h"
#include "runtime/QvRxObject.h"

// A viewport in parallel projection looking at (10, 10, 0) along the direction the test
// sets, up along z.
class DirectionViewport : public QvStaticRxObject<QvGiViewport>
{
public:
  QvGeMatrix4x4 modelToEyeTransform() const override { return {}; }
  QvGeMatrix4x4 eyeToModelTransform() const override { return {}; }
  QvGeMatrix4x4 worldToEyeTransform() const override { return {}; }
  QvGeMatrix4x4 eyeToWorldTransform() const override { return {}; }
  bool isPerspective() const override { return false; }
  bool applyPerspective(QvGePoint3d&) const override { return false; }
  bool applyInversePerspective(QvGePoint3d&) const override { return false; }
  void pixelsPerUnit(const QvGePoint3d&, double& x, double& y) const override { x = y = 1.0; }
  QvGePoint3d cameraLocation() const override { return cameraTarget() + direction * 100.0; }
  QvGePoint3d cameraTarget() const override { return {10, 10, 0}; }
  QvGeVector3d cameraUpVector() const override { return {0, 0, 1}; }
  QvGeVector3d viewDirection() const override { return direction; }
  std::int32_t viewportId() const override { return 0; }
  std::int32_t windowId() const override { return 0; }
  void eyeFieldCorners(QvGePoint2d& lowerLeft, QvGePoint2d& upperRight) const override
  {
    lowerLeft = {-50, -50};
    upperRight = {50, 50};
  }
  bool frontAndBackClipValues(bool& frontOn, bool& backOn, double&, double&) const override
  {
    frontOn = backOn = false;
    return false;
  }
  double linetypeScaleMultiplier() const override { return 1.0; }
  double twoPixelLength() const override { return 0.01; }
  bool layerVisible(const QvDbObjectId&) const override { return true; }

  QvGeVector3d direction{0, 1, 0};
};
