#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "objects/filters/QvDbFilter.h"
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeMatrix4x4.h"

struct QvGiClipBoundary;

// The distance that stands for no front or back plane.
inline constexpr double kNoClipPlane = 1e300;

class QvDbSpatialFilterImpl : public QvDbObjectImpl
{
public:
  QvGeVector3d normal;
  QvGePoint3d origin;
  QvGePoint2dArray points;
  QvGeMatrix4x4 toClipSpace;
  QvGeMatrix4x4 inverseBlockTransform;
  double frontDistance = kNoClipPlane;
  double backDistance = kNoClipPlane;
  bool clipFront = false;
  bool clipBack = false;
  bool enabled = true;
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
  // The boundary in the plane of the normal at the elevation: the clip transform takes
  // world points into that plane's coordinates, then as setDefinitionByTransform.
  void setDefinition(const QvGePoint2dArray& points, const QvGeVector3d& normal, double elevation, double frontClip,
                     double backClip, bool enabled);
  // The clip transform as given, the origin and normal from its inverse (a singular
  // matrix reports eDegenerateGeometry with only the transform stored); a plane clips
  // unless its distance is kNoClipPlane. The inverse block transform stays.
  void setDefinitionByTransform(const QvGePoint2dArray& points, const QvGeMatrix4x4& clipTransform,
                                double frontClip, double backClip, bool enabled);
  QvGePoint2dArray boundaryPoints() const;
  QvRxClass* indexClass() const override;

  // The clip boundary record the graphics interface takes; the frame is drawn when
  // XCLIPFRAME of the filter's database is on.
  void getDefinition(QvGiClipBoundary& boundary) const;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  int readDxfMatrices(QvDbDxfFiler* filer);

  explicit QvDbSpatialFilter(QvDbObjectImpl* impl)
      : QvDbFilter(impl)
  {
  }

public:
  QvDbSpatialFilterImpl* filterImpl() const { return static_cast<QvDbSpatialFilterImpl*>(objectImpl()); }
};
