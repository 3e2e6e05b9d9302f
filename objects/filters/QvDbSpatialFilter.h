#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeMatrix4x4.h"

struct QvGiClipBoundary;

// The base of the filters a block reference keeps in the "ACAD_FILTER" dictionary of its
// extension dictionary. It has no data of its own.
class QvDbFilter : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbFilter);

protected:
  explicit QvDbFilter(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};

class QvDbSpatialFilterImpl : public QvDbObjectImpl
{
public:
  QvGePoint2dArray points;
  QvGeVector3d normal = QvGeVector3d::zAxisVector;
  QvGePoint3d origin;
  bool enabled = true;
  bool clipFront = false;
  double frontDistance = 0.0;
  bool clipBack = false;
  double backDistance = 0.0;
  QvGeMatrix4x4 inverseBlockTransform;
  QvGeMatrix4x4 toClipSpace;
};

// The clip of a block reference ("SPATIAL_FILTER"): a boundary of two points (the
// opposite corners of a rectangle) or of a closed polygon in the boundary's own plane,
// optional front and back planes, the inverse of the reference's transform when the clip
// was made and the matrix into the boundary's coordinates.
class QvDbSpatialFilter : public QvDbFilter
{
  QV_DECLARE_MEMBERS(QvDbSpatialFilter);
  QV_DECLARE_DB_FACTORY(QvDbSpatialFilter);

  bool isEnabled() const;
  void setEnabled(bool enabled);
  // The boundary in its plane's coordinates: two points or at least three; fewer throws
  // eInvalidInput. The clip space is the boundary's plane through the origin, the
  // inverse transform the one given.
  void setDefinition(const QvGePoint2dArray& points, const QvGeVector3d& normal, const QvGePoint3d& origin,
                     const QvGeMatrix4x4& inverseBlockTransform);
  void setFrontClip(bool on, double distance);
  void setBackClip(bool on, double distance);
  QvGePoint2dArray boundaryPoints() const;

  // The clip boundary record the graphics interface takes; the frame is drawn when
  // XCLIPFRAME of the filter's database is on.
  void getClipBoundary(QvGiClipBoundary& boundary) const;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbSpatialFilter(QvDbObjectImpl* impl)
      : QvDbFilter(impl)
  {
  }

private:
  QvDbSpatialFilterImpl* filterImpl() const { return static_cast<QvDbSpatialFilterImpl*>(objectImpl()); }
};
