#pragma once
#include "database/ids/QvDbObjectId.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector2d.h"
#include "geometry/QvGeVector3d.h"
#include "runtime/QvArray.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

// The view that several kinds of object carry (graphics views, VIEW and VPORT records,
// viewport entities), read and set in the same terms: a camera, a place on the device,
// clipping, a shading mode, frozen layers and a UCS. Implementations are stateless
// extensions attached to their host classes; every operation takes the host object first
// and throws eNotThatKindOfClass for an object of another class.
//
// Camera terms: the look-at point is a world point, the eye direction the world vector
// from it toward the eye; the centre offset moves the look-at point within the view
// plane (x across, y along the up direction); field sizes are in drawing units; the
// viewport corners are fractions 0..1 of the device.
class QvAbstractViewPE : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvAbstractViewPE);

  virtual QvGePoint2d viewportMinCorner(const QvRxObject* view) const = 0;
  virtual QvGePoint2d viewportMaxCorner(const QvRxObject* view) const = 0;
  virtual void setViewportCorners(QvRxObject* view, const QvGePoint2d& minCorner,
                                  const QvGePoint2d& maxCorner) const = 0;
  virtual QvGePoint3d lookAtPoint(const QvRxObject* view) const = 0;
  virtual QvGeVector3d eyeDirection(const QvRxObject* view) const = 0;
  virtual QvGeVector3d upDirection(const QvRxObject* view) const = 0;
  virtual double fieldWidthOf(const QvRxObject* view) const = 0;
  virtual double fieldHeightOf(const QvRxObject* view) const = 0;
  virtual bool perspectiveOn(const QvRxObject* view) const = 0;
  virtual QvGeVector2d centreOffset(const QvRxObject* view) const = 0;
  // Sets, through this implementation's own operations and in this order, the source's
  // view parameters, lens length, viewport corners, clip flags and distances, UCS
  // elevation and shading mode. A source without this protocol throws eNotThatKindOfClass.
  virtual void copyViewFrom(QvRxObject* view, const QvRxObject* source) const;
  virtual void setViewParameters(QvRxObject* view, const QvGePoint3d& lookAt, const QvGeVector3d& direction,
                                 const QvGeVector3d& up, double fieldWidth, double fieldHeight, bool perspective,
                                 const QvGeVector2d& centreOffset) const = 0;
  virtual void setLensLengthOf(QvRxObject* view, double length) const = 0;
  virtual double lensLengthOf(const QvRxObject* view) const = 0;
  virtual bool frontClipEnabled(const QvRxObject* view) const = 0;
  virtual void setFrontClipEnabled(QvRxObject* view, bool on) const = 0;
  virtual bool backClipEnabled(const QvRxObject* view) const = 0;
  virtual void setBackClipEnabled(QvRxObject* view, bool on) const = 0;
  virtual bool frontClipAtEyeOn(const QvRxObject* view) const = 0;
  virtual void setFrontClipAtEyeOn(QvRxObject* view, bool atEye) const = 0;
  virtual double frontClipDistanceOf(const QvRxObject* view) const = 0;
  virtual void setFrontClipDistanceOf(QvRxObject* view, double distance) const = 0;
  virtual double backClipDistanceOf(const QvRxObject* view) const = 0;
  virtual void setBackClipDistanceOf(QvRxObject* view, double distance) const = 0;
  // Render modes 0 to 6.
  virtual void setShadingMode(QvRxObject* view, std::int32_t mode) const = 0;
  virtual std::int32_t shadingMode(const QvRxObject* view) const = 0;
  // Appends the layers frozen in the view to the array.
  virtual void frozenLayerIds(const QvRxObject* view, QvArray<QvDbObjectId>& ids) const = 0;
  virtual void setFrozenLayerIds(QvRxObject* view, const QvArray<QvDbObjectId>& ids) const = 0;
  virtual bool definesUcs(const QvRxObject* view) const = 0;
  // 0 for none, else the orthographic kind 1 to 6 (top to right).
  virtual std::int32_t orthographicUcsKind(const QvRxObject* view) const = 0;
  // Nothing unless the source defines a UCS; then its orthographic kind, else its named
  // UCS, else (no name, or an erased one) its axes; then its UCS elevation.
  virtual void copyUcsFrom(QvRxObject* view, const QvRxObject* source) const;
  virtual void setUcsByAxes(QvRxObject* view, const QvGePoint3d& origin, const QvGeVector3d& xAxis,
                            const QvGeVector3d& yAxis) const = 0;
  virtual bool setUcsByName(QvRxObject* view, const QvDbObjectId& ucsId) const = 0;
  virtual bool setUcsByOrthographicKind(QvRxObject* view, std::int32_t kind) const = 0;
  virtual QvDbObjectId namedUcsId(const QvRxObject* view) const = 0;
  virtual void ucsAxesOf(const QvRxObject* view, QvGePoint3d& origin, QvGeVector3d& xAxis,
                         QvGeVector3d& yAxis) const = 0;
  virtual double ucsElevationOf(const QvRxObject* view) const = 0;
  virtual void setUcsElevationOf(QvRxObject* view, double elevation) const = 0;
  // The extents of what the view shows, in its eye coordinates; false when it has none.
  virtual bool computeViewExtents(const QvRxObject* view, QvGeExtents3d& extents) const = 0;
  // Fits the field to the box given in eye coordinates (null: computeViewExtents), with
  // 2% to spare, keeping the eye direction; false when there is nothing to fit.
  virtual bool zoomToExtents(QvRxObject* view, const QvGeExtents3d* extents) const;
  // The inverse of eyeToWorldTransform.
  virtual QvGeMatrix4x4 worldToEyeTransform(const QvRxObject* view) const;
  // Origin at the look-at point, axes up × direction, up and direction, each unit.
  virtual QvGeMatrix4x4 eyeToWorldTransform(const QvRxObject* view) const;
};

// The host of the view as class T, counted: eNullObjectPointer for no object,
// eNotThatKindOfClass naming the object's class and T for one of another class.
template <class T>
QvSmartPtr<T> viewHostAs(const QvRxObject* view)
{
  if (!view)
    throw QvError(eNullObjectPointer);
  return QvSmartPtr<T>(view);
}

// Defines the getter and setter of one protocol setting of Class as the host's own pair:
// HostOf(view) gives the host, HostGetter and HostSetter its accessors.
#define QV_VIEW_PROTOCOL_SETTING(Class, Type, Getter, Setter, HostOf, HostGetter, HostSetter) \
  Type Class::Getter(const QvRxObject* view) const { return Type(HostOf(view)->HostGetter()); } \
  void Class::Setter(QvRxObject* view, Type value) const { HostOf(view)->HostSetter(value); }
// The same for a setting of a class type, passed by reference.
#define QV_VIEW_PROTOCOL_VALUE(Class, Type, Getter, Setter, HostOf, HostGetter, HostSetter)   \
  Type Class::Getter(const QvRxObject* view) const { return HostOf(view)->HostGetter(); } \
  void Class::Setter(QvRxObject* view, const Type& value) const { HostOf(view)->HostSetter(value); }
