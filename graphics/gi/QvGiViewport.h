#pragma once
#include "database/ids/QvDbObjectId.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

// The viewport that a per-viewport drawing takes place in, as a drawable asks about it.
// Eye coordinates: origin at the camera target, z toward the camera.
class QvGiViewport : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiViewport);

  virtual QvGeMatrix4x4 modelToEyeTransform() const = 0;
  virtual QvGeMatrix4x4 eyeToModelTransform() const = 0;
  virtual QvGeMatrix4x4 worldToEyeTransform() const = 0;
  virtual QvGeMatrix4x4 eyeToWorldTransform() const = 0;
  virtual bool isPerspective() const = 0;
  // An eye point through the perspective division and back; false (the point left as
  // it was) without perspective or where the division fails.
  virtual bool applyPerspective(QvGePoint3d& point) const = 0;
  virtual bool applyInversePerspective(QvGePoint3d& point) const = 0;
  // Device pixels per world unit along x and y at the world point.
  virtual void pixelsPerUnit(const QvGePoint3d& point, double& x, double& y) const = 0;
  virtual QvGePoint3d cameraLocation() const = 0;
  virtual QvGePoint3d cameraTarget() const = 0;
  virtual QvGeVector3d cameraUpVector() const = 0;
  // From the target toward the camera.
  virtual QvGeVector3d viewDirection() const = 0;
  virtual std::int32_t viewportId() const = 0;
  virtual std::int32_t windowId() const = 0;
  // The corners of the field in eye coordinates.
  virtual void eyeFieldCorners(QvGePoint2d& lowerLeft, QvGePoint2d& upperRight) const = 0;
  // The front and back planes as eye z values; true when either is on.
  virtual bool frontAndBackClipValues(bool& frontOn, bool& backOn, double& front, double& back) const = 0;
  virtual double linetypeScaleMultiplier() const = 0;
  // The world length of two pixels: dashes shorter than it are drawn solid.
  virtual double twoPixelLength() const = 0;
  virtual bool layerVisible(const QvDbObjectId& layerId) const = 0;
};
