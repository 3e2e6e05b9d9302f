#pragma once
#include "entities/QvDbCurve.h"
#include "entities/QvPolylineBaseImpl.h"
#include "geometry/QvGeArrays.h"

class QvDb3dPolylineVertex;

class QvDb3dPolylineImpl : public QvPolylineBaseImpl
{
public:
  QvDb3dPolylineImpl() { flags = kPolyline3d; }
  bool acceptsEntityClass(const QvRxClass* entityClass) const override;
};

// The old-style polyline in space: a POLYLINE header owning 3D vertices in world
// coordinates and a SEQEND. A spline-fit polyline keeps its frame's control points
// beside the fit vertices it draws; the curve runs through every vertex that is not a
// control point, vertex k at parameter k.
class QvDb3dPolyline : public QvOldStylePolyline<QvDbCurve>
{
  QV_DECLARE_MEMBERS(QvDb3dPolyline);
  QV_DECLARE_DB_FACTORY(QvDb3dPolyline);
  QV_DECLARE_ENTITY_FIELDS_FILING();

  static QvSmartPtr<QvDb3dPolyline> instantiate();

  bool isClosed() const;
  void makeClosed();
  void makeOpen();
  // 0 simple, 1 quadratic and 2 cubic spline fit.
  int polyType() const;
  // Appends the vertex to the list (write access); its id, null while the polyline has none.
  QvDbObjectId appendVertex(QvDb3dPolylineVertex* vertex);
  QvSmartPtr<QvDbObjectIterator> vertexIterator() const;
  // The positions the curve runs through, in list order (read access).
  QvGePoint3dArray curvePoints() const;

  // Draws the curve's points as one polyline, closed back to the first when closed.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // One line a segment in vertex order, the closing one last; control vertices skipped.
  int explode(QvArray<QvRxObjectPtr>& pieces) const override;
  // Every vertex follows the matrix, then the extended data; any matrix is accepted.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;

  // The curve operations, each answering a result code: 82 (degenerate) without a
  // segment or vertex, 5 (invalid input) for a parameter, distance or point off the curve.
  bool isClosedCurve() const override;
  // The second derivative of straight segments is the zero vector.
  QV_DECLARE_CURVE_PARAMETER_OPERATIONS()

  QvDb3dPolylineImpl* poly3dImpl() const { return static_cast<QvDb3dPolylineImpl*>(objectImpl()); }

protected:
  explicit QvDb3dPolyline(QvDbObjectImpl* impl)
      : QvOldStylePolyline<QvDbCurve>(impl)
  {
  }
};
