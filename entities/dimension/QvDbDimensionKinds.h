#pragma once
#include "entities/dimension/QvDbDimension.h"

// The kinds of dimension. Each adds its definition points (in world coordinates, by the
// DXF group that files them) to the common part and files them after it.

// The kinds whose own points begin with 13 and 14 (aligned, rotated, ordinate and angular):
// they move, lift and give those two alike.
class QvDbPointPairDimensionImpl : public QvDbDimensionImpl
{
public:
  void transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4& planeMap,
                     const QvGeVector3d& oldNormal) override;
  void setKindElevation(double elevation, const QvGeMatrix4x4& toPlane, const QvGeMatrix4x4& toWorld) override;
  bool kindPoint(int code, QvGePoint3d& point) const override;

  QvGePoint3d point13;
  QvGePoint3d point14;
};

// Aligned: the extension lines start at 13 and 14; the dimension line passes through the
// definition point, parallel to 13-14.
class QvDbAlignedDimensionImpl : public QvDbPointPairDimensionImpl
{
public:
  int typeNumber() const override { return 1; }
  const char16_t* kindMarker() const override { return u"AcDbAlignedDimension"; }
  QV_DECLARE_DIMENSION_KIND_FIELDS()
  bool skipsOtherDxfGroups() const override { return true; }
};

// Rotated: as aligned, the dimension line at its own angle.
class QvDbRotatedDimensionImpl : public QvDbAlignedDimensionImpl
{
public:
  int typeNumber() const override { return 0; }
  const char16_t* trailingMarker() const override { return u"AcDbRotatedDimension"; }
  QV_DECLARE_DIMENSION_KIND_FIELDS()
  bool skipsOtherDxfGroups() const override { return false; }
  void transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4& planeMap,
                     const QvGeVector3d& oldNormal) override;

  double rotation = 0.0;
};

// Radial: the definition point is the centre, 15 the point on the curve; 40 the leader.
class QvDbRadialDimensionImpl : public QvDbDimensionImpl
{
public:
  int typeNumber() const override { return 4; }
  const char16_t* kindMarker() const override { return u"AcDbRadialDimension"; }
  QV_DECLARE_DIMENSION_KIND_FIELDS()
  void transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4& planeMap,
                     const QvGeVector3d& oldNormal) override;
  void setKindElevation(double elevation, const QvGeMatrix4x4& toPlane, const QvGeMatrix4x4& toWorld) override;
  bool kindPoint(int code, QvGePoint3d& point) const override;

  QvGePoint3d point15;
  double leaderLength = 0.0;
};

// Diametric: the definition point and 15 are opposite points of the circle.
class QvDbDiametricDimensionImpl : public QvDbRadialDimensionImpl
{
public:
  int typeNumber() const override { return 3; }
  const char16_t* kindMarker() const override { return u"AcDbDiametricDimension"; }
  QV_DECLARE_DIMENSION_KIND_FIELDS()
};

// Angular by three points: 15 the vertex, 13 and 14 on the legs, the arc through the
// definition point.
class QvDb3PointAngularDimensionImpl : public QvDbPointPairDimensionImpl
{
public:
  int typeNumber() const override { return 5; }
  const char16_t* kindMarker() const override { return u"AcDb3PointAngularDimension"; }
  QV_DECLARE_DIMENSION_KIND_FIELDS()
  void transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4& planeMap,
                     const QvGeVector3d& oldNormal) override;
  void setKindElevation(double elevation, const QvGeMatrix4x4& toPlane, const QvGeMatrix4x4& toWorld) override;
  bool kindPoint(int code, QvGePoint3d& point) const override;

  QvGePoint3d point15;
};

// Angular by two lines: 13-14 and 15 to the definition point; the arc through 16, kept in
// world coordinates and filed in the plane of the normal.
class QvDb2LineAngularDimensionImpl : public QvDb3PointAngularDimensionImpl
{
public:
  int typeNumber() const override { return 2; }
  const char16_t* kindMarker() const override { return u"AcDb2LineAngularDimension"; }
  QV_DECLARE_DIMENSION_KIND_FIELDS()
  void finishDxfKind() override;
  void transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4& planeMap,
                     const QvGeVector3d& oldNormal) override;
  bool kindPoint(int code, QvGePoint3d& point) const override;

  // 16 in the plane of the normal when normal is not (0,0,1).
  QvGePoint3d arcPointInPlane() const;

  QvGePoint3d arcPoint16;
};

// Ordinate: the feature at 13, the leader ending at 14, measured from the definition
// point (the origin) in X or in Y.
class QvDbOrdinateDimensionImpl : public QvDbPointPairDimensionImpl
{
public:
  int typeNumber() const override { return 6; }
  const char16_t* kindMarker() const override { return u"AcDbOrdinateDimension"; }
  QV_DECLARE_DIMENSION_KIND_FIELDS()
  void transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4& planeMap,
                     const QvGeVector3d& oldNormal) override;
};

// Arc length: the arc about 15 from 13 to 14, its dimension arc through the definition
// point; 16 and 17 the ends of a partial arc.
class QvDbArcDimensionImpl : public QvDbDimensionImpl
{
public:
  int typeNumber() const override { return 8; }
  const char16_t* kindMarker() const override { return u"AcDbArcDimension"; }
  QV_DECLARE_DIMENSION_KIND_FIELDS()
  bool skipsOtherDxfGroups() const override { return true; }
  void finishDxfKind() override { definitionPointCopy = definitionPoint; }
  void transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4& planeMap,
                     const QvGeVector3d& oldNormal) override;
  bool kindPoint(int code, QvGePoint3d& point) const override;

  QvGePoint3d definitionPointCopy;
  QvGePoint3d point13;
  QvGePoint3d point14;
  QvGePoint3d point15;
  bool arcFlag70 = false;
  double arcValue40 = 0.0;
  double arcValue41 = 0.0;
  bool arcFlag71 = false;
  QvGePoint3d point16;
  QvGePoint3d point17;
};

// Large radial: the centre drawn at 13 (its override), the jog at 14, 15 on the curve.
class QvDbRadialDimensionLargeImpl : public QvDbDimensionImpl
{
public:
  int typeNumber() const override { return 9; }
  const char16_t* kindMarker() const override { return u"AcDbRadialDimensionLarge"; }
  QV_DECLARE_DIMENSION_KIND_FIELDS()
  bool skipsOtherDxfGroups() const override { return true; }
  void finishDxfKind() override { definitionPointCopy = definitionPoint; }
  void transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4& planeMap,
                     const QvGeVector3d& oldNormal) override;
  bool kindPoint(int code, QvGePoint3d& point) const override;

  QvGePoint3d definitionPointCopy;
  QvGePoint3d point15;
  QvGePoint3d point13;
  QvGePoint3d point14;
};

// The public classes: each kind's descriptor and factory; the rest is the base's.
#define QV_DECLARE_DIMENSION_KIND(ClassName)         \
  class ClassName : public QvDbDimension             \
  {                                                  \
    QV_DECLARE_MEMBERS(ClassName);                   \
    QV_DECLARE_DB_FACTORY(ClassName);                \
                                                     \
  protected:                                         \
    explicit ClassName(QvDbObjectImpl* impl)         \
        : QvDbDimension(impl)                        \
    {                                                \
    }                                                \
  };

QV_DECLARE_DIMENSION_KIND(QvDbAlignedDimension)
QV_DECLARE_DIMENSION_KIND(QvDbRotatedDimension)
QV_DECLARE_DIMENSION_KIND(QvDbRadialDimension)
QV_DECLARE_DIMENSION_KIND(QvDbDiametricDimension)
QV_DECLARE_DIMENSION_KIND(QvDb3PointAngularDimension)
QV_DECLARE_DIMENSION_KIND(QvDb2LineAngularDimension)
QV_DECLARE_DIMENSION_KIND(QvDbOrdinateDimension)
QV_DECLARE_DIMENSION_KIND(QvDbArcDimension)
QV_DECLARE_DIMENSION_KIND(QvDbRadialDimensionLarge)
#undef QV_DECLARE_DIMENSION_KIND
