#pragma once
#include "entities/QvDb3dPolylineVertex.h"

// The kinds of a 2D polyline's vertex, from its flags.
enum QvDb2dVertexType : int
{
  k2dSimpleVertex = 0,
  k2dControlVertex = 1,
  k2dSplineFitVertex = 2,
  k2dCurveFitVertex = 3,
};

// The record of a 2D polyline's vertex: its position in the owner's plane coordinates,
// the widths of the segment that starts here, the bulge of that segment (tangent of a
// quarter of its included angle, negative clockwise) and the curve-fit tangent.
class QvDb2dVertexImpl : public QvDbVertexImpl
{
public:
  void readVertexFields(QvDbDxfFiler* filer) override;
  void writeVertexFields(QvDbDxfFiler* filer) const override;
  int vertexType() const;

  std::uint8_t flags = 0;
  QvGePoint3d position;
  double startWidth = 0.0;
  double endWidth = 0.0;
  double bulge = 0.0;
  double tangent = 0.0;
};

// The vertex of a 2D polyline.
class QvDb2dVertex : public QvDbVertex
{
  QV_DECLARE_MEMBERS(QvDb2dVertex);
  QV_DECLARE_DB_FACTORY(QvDb2dVertex);
  QV_DECLARE_VERTEX_FIELDS_FILING();

  static QvSmartPtr<QvDb2dVertex> instantiate();

  // DXF gives widths of -1 to a vertex whose record leaves them out: its owner then
  // puts its default widths in their place.
  int readDxfData(QvDbDxfFiler* filer) override;
  int readDxfR12Data(QvDbDxfFiler* filer) override;

  QvGePoint3d position() const;
  void putVertexPosition(const QvGePoint3d& position);
  // 0 simple, 1 control point, 2 spline-fit and 3 curve-fit vertex.
  int vertexType() const;
  double startWidth() const;
  double endWidth() const;
  void setStartWidth(double width);
  void setEndWidth(double width);
  double bulge() const;
  void setBulge(double bulge);
  double tangent() const;
  std::uint8_t flags() const;
  void setFlags(std::uint8_t flags);
  void clearTangentUsed();
  // eCannotScaleNonUniformly unless the matrix keeps angles; otherwise the position, the
  // widths, the tangent in use and the extended data follow it.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  // The owner's step: the position by its plane-to-plane matrix, the widths by the scale
  // and the tangent in use by the matrix.
  void transformInPlane(const QvGeMatrix4x4& matrix, double scale);

  QvDb2dVertexImpl* vertex2dImpl() const { return static_cast<QvDb2dVertexImpl*>(objectImpl()); }

protected:
  explicit QvDb2dVertex(QvDbObjectImpl* impl)
      : QvDbVertex(impl)
  {
  }
};
