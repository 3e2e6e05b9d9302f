#pragma once
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

class QvGiDrawable;

// How an arc is closed: not at all, through its centre, or by its chord.
enum QvGiArcType : int
{
  kGiArcSimple = 0,
  kGiArcSector = 1,
  kGiArcChord = 2,
};

// The primitive geometry that drawables emit, in model coordinates: the current model
// transform takes them to world coordinates.
class QvGiGeometry : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiGeometry);

  virtual QvGeMatrix4x4 modelToWorldMatrix() const = 0;
  virtual QvGeMatrix4x4 worldToModelMatrix() const = 0;
  // Each push is matched by one pop.
  virtual void pushModelMatrix(const QvGeMatrix4x4& matrix) = 0;
  // Pushes the plane frame of the normal (the arbitrary-axis rule).
  virtual void pushModelNormal(const QvGeVector3d& normal) = 0;
  virtual void popModelMatrix() = 0;

  virtual void drawCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal) = 0;
  virtual void drawCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third) = 0;
  // The sweep runs counter-clockwise about the normal from the start vector.
  virtual void drawArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                       const QvGeVector3d& startVector, double sweepAngle, int arcType) = 0;
  virtual void drawArc3Points(const QvGePoint3d& start, const QvGePoint3d& middle, const QvGePoint3d& end,
                              int arcType) = 0;
  virtual void drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal = nullptr,
                            std::int32_t subentMarker = -1) = 0;
  virtual void drawPolygon(std::int32_t count, const QvGePoint3d* points) = 0;
  // Infinite in both directions, and from the base point through the second point.
  virtual void drawXline(const QvGePoint3d& first, const QvGePoint3d& second) = 0;
  virtual void drawRay(const QvGePoint3d& base, const QvGePoint3d& through) = 0;
  // Draws the drawable with the current model transform; its world drawing's answer.
  virtual bool drawNested(const QvGiDrawable* drawable) = 0;
};

class QvGiViewportGeometry : public QvGiGeometry
{
  QV_DECLARE_MEMBERS(QvGiViewportGeometry);
};

class QvGiWorldGeometry : public QvGiGeometry
{
  QV_DECLARE_MEMBERS(QvGiWorldGeometry);

  // The extents a drawable reports for itself, in model coordinates.
  virtual void setDrawableExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum) = 0;
};
