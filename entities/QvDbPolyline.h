#pragma once
#include "entities/QvDbCurve.h"
#include "entities/QvDbPlanarFields.h"
#include "geometry/QvGeArrays.h"

class QvDb2dPolyline;
class QvDbPolylineSegment;

// The record of a lightweight polyline: its vertices in the coordinates of the
// normal's plane at the elevation, a bulge for each (the tangent of a quarter of the
// included angle of the arc to the next vertex, positive counter-clockwise about the
// normal) and either no widths, the constant width serving every segment, or a start and
// end width for each vertex.
class QvDbPolylineImpl : public QvDbPlanarImpl<>
{
public:
  // A record that held fewer vertices than its count (DXF group 90) is reported, then
  // the lists are fitted and the planar checks made.
  int finishLoad(QvDbEntity* entity);
  // The lists set in step with the vertices: bulges one per vertex, widths none or one
  // pair per vertex (none when all are 0 with no constant width).
  void fitListsToVertices();
  bool hasVertexWidths() const { return !startWidths.isEmpty(); }
  // The segments, in vertex order; a closed polyline's last runs back to the first
  // vertex.
  std::uint32_t segmentCount() const;
  QvDbPolylineSegment segment(std::uint32_t index) const;
  QvGePoint3d toWorld(const QvGePoint2d& point) const;
  QvGeVector3d toWorld(const QvGeVector2d& vector) const;
  // The same through the normal's frame, made once for many points.
  QvGeMatrix4x4 planeFrame() const;
  QvGePoint3d toWorld(const QvGeMatrix4x4& frame, const QvGePoint2d& point) const;
  QvGeVector3d toWorld(const QvGeMatrix4x4& frame, const QvGeVector2d& vector) const;

  QvGePoint2dArray points;
  QvGeDoubleArray bulges;
  QvGeDoubleArray startWidths;
  QvGeDoubleArray endWidths;
  double constantWidth = 0.0;
  double elevation = 0.0;
  bool closed = false;
  // Linetype patterns run on across the vertices.
  bool linetypeGeneration = false;
  // The vertex count a DXF record states, while it is read; -1 otherwise.
  std::int32_t declaredVertexCount = -1;
};

// One segment of a lightweight polyline in the coordinates of its plane: straight, or
// an arc when its bulge is not 0. Its fraction runs from 0 at its start to 1 at its end,
// in proportion to its length.
class QvDbPolylineSegment
{
public:
  QvDbPolylineSegment(const QvGePoint2d& start, const QvGePoint2d& end, double bulge);

  bool isArc() const { return m_sweep != 0.0; }
  const QvGePoint2d& startPoint() const { return m_start; }
  const QvGePoint2d& endPoint() const { return m_end; }
  const QvGePoint2d& center() const { return m_center; }
  double radius() const { return m_radius; }
  double startAngle() const { return m_startAngle; }
  // Signed: positive counter-clockwise.
  double sweep() const { return m_sweep; }
  double length() const;
  QvGePoint2d pointAt(double fraction) const;
  // The first and second derivatives by the fraction.
  QvGeVector2d derivativeAt(double fraction) const;
  QvGeVector2d secondDerivativeAt(double fraction) const;
  // The fraction of a point within the distance of the segment; -1 for another.
  double fractionOf(const QvGePoint2d& point, double tolerance) const;
  // The signed area between the segment and the origin, counter-clockwise positive:
  // summed around a closed outline, the area it bounds.
  double areaTerm() const;

private:
  QvGePoint2d m_start;
  QvGePoint2d m_end;
  QvGePoint2d m_center;
  double m_radius = 0.0;
  double m_startAngle = 0.0;
  double m_sweep = 0.0;
};

// The LWPOLYLINE entity: a planar chain of straight and arc segments with widths. Its
// parameter is the vertex index plus the fraction along the segment that starts there.
// R12 files hold it as an old-style 2D polyline.
class QvDbPolyline : public QvDbCurve
{
  QV_DECLARE_MEMBERS(QvDbPolyline);
  QV_DECLARE_DB_FACTORY(QvDbPolyline);
  QV_DECLARE_CHECKED_FIELDS_FILING();

  static QvSmartPtr<QvDbPolyline> instantiate() { return instantiateEntity<QvDbPolyline>(); }
  // Its own fields (after the entity part) in the DWG form, as stored graphics carry a
  // lightweight polyline.
  int readOwnDwgFields(QvDbDwgFiler* filer);
  void writeOwnDwgFields(QvDbDwgFiler* filer) const;

  std::uint32_t numVerts() const;
  // Inserts a vertex before the index (the count appends; beyond it throws
  // QvError_InvalidIndex). Widths of -1 take the constant width; other widths give
  // every vertex its own pair.
  void insertVertexAt(std::uint32_t index, const QvGePoint2d& point, double bulge = 0.0, double startWidth = -1.0,
                      double endWidth = -1.0);
  void removeVertexAt(std::uint32_t index);
  QvGePoint2d pointAt2d(std::uint32_t index) const;
  // The vertex in world coordinates.
  QvGePoint3d pointAt(std::uint32_t index) const;
  void setPointAt(std::uint32_t index, const QvGePoint2d& point);
  double bulgeAt(std::uint32_t index) const;
  void setBulgeAt(std::uint32_t index, double bulge);
  // The vertex's widths, the constant width when it has none of its own.
  void getWidthsAt(std::uint32_t index, double& startWidth, double& endWidth) const;
  void setWidthsAt(std::uint32_t index, double startWidth, double endWidth);
  bool isClosed() const;
  void setClosed(bool closed);
  bool hasPlinegen() const;
  void setPlinegen(bool linetypeGeneration);
  double constantWidth() const;
  // A negative width throws eInvalidInput; the vertices' own widths are dropped.
  void setConstantWidth(double width);
  bool hasWidth() const;
  bool hasBulges() const;
  double elevation() const;
  void setElevation(double elevation);
  QvGeVector3d normal() const;
  void setNormal(const QvGeVector3d& normal);
  double thickness() const;
  void setThickness(double thickness);

  // Takes the shape, plane and properties of a 2D polyline (the vertices that are not
  // spline control points, with their bulges and widths). With handOver it also takes the
  // 2D polyline's identity, which leaves the database. eAlreadyInDb when handOver is asked
  // of a polyline in a database, eIllegalEntityType for another class, eNotApplicable for
  // a spline-fit polyline or one whose vertices carry extended data.
  int convertFrom(QvDbEntity* source, bool handOver);
  // Fills the 2D polyline, which has no vertices yet, with this outline: its plane,
  // flags, properties and a vertex for every point.
  void convertTo(QvDb2dPolyline* target) const;

  // R12 files keep the polyline as a POLYLINE record (with this polyline's handle) of
  // 2D vertices closed by a SEQEND.
  void writeDxf(QvDbDxfFiler* filer) const override;

  bool isPlanar() const override { return true; }
  // Without widths, runs of straight segments as polylines and arcs as arcs; segments
  // with width as filled outlines.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // The plane's two axes must keep their lengths equal and stay perpendicular when the
  // polyline has arcs or widths (eCannotScaleNonUniformly otherwise). The normal becomes
  // that of the image plane with the outline's turning kept, the thickness its extrusion
  // along it.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  // Lines for straight segments and arcs for bulged ones, in vertex order, with the
  // polyline's properties, normal and thickness; segments of no length are left out.
  int explode(QvArray<QvRxObjectPtr>& made) const override;

  bool isClosedCurve() const override;
  QV_DECLARE_CURVE_PARAMETER_OPERATIONS()
  // The area the outline bounds, closed by its chord when open.
  int areaOut(double& area) const override;

protected:
  explicit QvDbPolyline(QvDbObjectImpl* impl)
      : QvDbCurve(impl)
  {
  }

private:
  QvDbPolylineImpl* impl() const { return static_cast<QvDbPolylineImpl*>(objectImpl()); }
  // The segment and the fraction along it of a parameter; eInvalidInput outside the range
  // and eDegenerateGeometry for a polyline without segments.
  int segmentOfParameter(double parameter, std::uint32_t& index, double& fraction) const;
  void requireIndex(std::uint32_t index) const;
};
