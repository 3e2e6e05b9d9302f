#pragma once
#include "entities/QvDbCurve.h"
#include "entities/QvDbPlanarFields.h"
#include "entities/QvPolylineBaseImpl.h"

class QvDb2dVertex;
class QvDbPolyline;

// The kinds of a 2D polyline, from its header flags and curve type.
enum QvDb2dPolylineType : int
{
  k2dSimplePoly = 0,
  k2dFitCurvePoly = 1,
  k2dQuadSplinePoly = 2,
  k2dCubicSplinePoly = 3,
};

class QvDb2dPolylineImpl : public QvDbPlanarImpl<QvPolylineBaseImpl>
{
public:
  bool acceptsEntityClass(const QvRxClass* entityClass) const override;
  // The list's and the header's checks, then a polyline of fewer than two vertices is
  // reported and, when the audit repairs, given vertices up to two.
  void audit(QvDbAuditInfo* info) override;
  // The normal made unit; an R12 record's group 38 is the elevation when no group 30 came.
  int finishLoad(QvDbEntity* entity);
  // The entity's reader; then a polyline read from a file of R14 or older gives way to
  // its lightweight polyline as the host asks (replaceOldPolyline).
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
  int polyType() const;

  double defaultStartWidth = 0.0;
  double defaultEndWidth = 0.0;
  double elevation = 0.0;
  // What an R12 record gave while it is read.
  double r12SecondElevation = 0.0;
  bool r12ElevationSeen = false;
};

// The old-style planar polyline: a POLYLINE header owning 2D vertices in the
// coordinates of its normal's plane and a SEQEND. Curve-fit and spline-fit polylines keep
// their fitted vertices beside the ones they came from; spline frame control points are
// never drawn nor measured. It draws, and answers as a curve, through the lightweight
// polyline of its vertices.
class QvDb2dPolyline : public QvOldStylePolyline<QvDbCurve>
{
  QV_DECLARE_MEMBERS(QvDb2dPolyline);
  QV_DECLARE_DB_FACTORY(QvDb2dPolyline);
  QV_DECLARE_CHECKED_FIELDS_FILING();

  static QvSmartPtr<QvDb2dPolyline> instantiate();

  // The record and its vertex sequence; vertices that left their widths out take the
  // default widths.
  int readDxf(QvDbDxfFiler* filer) override;

  int polyType() const;
  // 0 to 3 as QvDb2dPolylineType; another value changes nothing. No vertex changes.
  void setPolyType(int type);
  bool isClosed() const;
  void makeClosed();
  void makeOpen();
  bool isLinetypeGenerationOn() const;
  void setLinetypeGenerationOn(bool on);
  double defaultStartWidth() const;
  double defaultEndWidth() const;
  void setDefaultStartWidth(double width);
  void setDefaultEndWidth(double width);
  double elevation() const;
  void putElevation(double elevation);
  double thickness() const;
  void setThickness(double thickness);
  QvGeVector3d normal() const;
  // A vector not longer than 1e-10 throws eInvalidInput; another is stored unit length.
  void setNormal(const QvGeVector3d& normal);
  // Appends the vertex to the list (write access); its id, null while the polyline has none.
  QvDbObjectId addVertexEntity(QvDb2dVertex* vertex);
  QvSmartPtr<QvDbObjectIterator> vertexIterator() const;
  // The vertex's stored X and Y at the elevation, in world coordinates.
  QvGePoint3d vertexPositionInWorld(const QvDb2dVertex* vertex) const;
  // The live vertices that are not spline frame control points, in list order: those
  // drawing, explode and the curve operations use.
  std::vector<QvSmartPtr<QvDb2dVertex>> curveVertices() const;
  // Fills the lightweight polyline with this one's properties, plane, flags and curve
  // vertices (positions, bulges, widths).
  void fillLightweight(QvDbPolyline* target) const;

  // The polyline's own R12 groups, without the record's name and the entity part.
  void writeDxfR12Fields(QvDbDxfFiler* filer) const;

  bool isPlanar() const override { return true; }
  // The plane through (0, 0, elevation) with the unit normal.
  int containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const override;
  // Through the lightweight polyline of its curve vertices.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // eDegenerateGeometry without a curve vertex. Lines for straight segments and arcs for
  // bulged ones in vertex order, the closing segment last, with the polyline's
  // properties, normal and thickness; a lone vertex gives a line of no length.
  int explode(QvArray<QvRxObjectPtr>& pieces) const override;
  // eCannotScaleNonUniformly unless the matrix keeps angles. The plane follows the
  // matrix, the vertices and widths with it.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;

  // The curve runs through the curve vertices, vertex k at parameter k, bulged segments
  // as arcs; a closed polyline's closing segment keeps its bulge. 82 (degenerate)
  // without a segment, 5 (invalid input) for a parameter, distance or point off it.
  bool isClosedCurve() const override;
  QV_DECLARE_CURVE_PARAMETER_OPERATIONS()
  // The area of the outline, closed by its chord when open.
  int areaOut(double& area) const override;

  QvDb2dPolylineImpl* poly2dImpl() const { return static_cast<QvDb2dPolylineImpl*>(objectImpl()); }

protected:
  explicit QvDb2dPolyline(QvDbObjectImpl* impl)
      : QvOldStylePolyline<QvDbCurve>(impl)
  {
  }

private:
  // The lightweight polyline of the curve vertices, outside any database.
  QvSmartPtr<QvDbPolyline> curveOutline() const;
};

// The host's choice for a 2D polyline read from a drawing of release AC1014 or older:
// with PLINETYPE 2 a simple or curve-fit one whose vertices carry no extended data gives
// its identity to a lightweight polyline of the same shape, and its vertices and SEQEND
// are erased; spline-fit ones stay. Answers whether it was replaced.
bool replaceOldPolyline(QvDb2dPolyline* polyline);
// The same for every 2D polyline of a drawing read whole by a loader that does not
// replace each as it reads it. Answers how many were replaced.
int replaceOldPolylinesAfterLoad(QvDbDatabase* database);
