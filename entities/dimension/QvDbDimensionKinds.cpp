#include "entities/dimension/QvDbDimensionKinds.h"

#include "database/classes/QvDbClassTable.h"
#include "database/classes/QvDbPendingClasses.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFiler.h"
#include "database/core/QvDxfFieldIo.h"

#include <cmath>
#include <type_traits>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbOrdinateDimension, QvDbDimension, 20)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbRotatedDimension, QvDbDimension, 21)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbAlignedDimension, QvDbDimension, 22)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDb3PointAngularDimension, QvDbDimension, 23)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDb2LineAngularDimension, QvDbDimension, 24)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbRadialDimension, QvDbDimension, 25)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbDiametricDimension, QvDbDimension, 26)
QV_DEFINE_MEMBERS_WITH(QvDbArcDimension, QvDbDimension, u"AcDbArcDimension", &QvDbArcDimension::createInstance,
                       (QvClassFilingData{kDwgR2004, 0, 0x401, u"ARC_DIMENSION", qvpending::kObjectDbxApplication}))
QV_DEFINE_MEMBERS_WITH(QvDbRadialDimensionLarge, QvDbDimension, u"AcDbRadialDimensionLarge",
                       &QvDbRadialDimensionLarge::createInstance,
                       (QvClassFilingData{kDwgR2004, 0, 0x401, u"LARGE_RADIAL_DIMENSION",
                                          qvpending::kObjectDbxApplication}))

QV_DEFINE_DB_FACTORY(QvDbOrdinateDimension, QvDbOrdinateDimensionImpl)
QV_DEFINE_DB_FACTORY(QvDbRotatedDimension, QvDbRotatedDimensionImpl)
QV_DEFINE_DB_FACTORY(QvDbAlignedDimension, QvDbAlignedDimensionImpl)
QV_DEFINE_DB_FACTORY(QvDb3PointAngularDimension, QvDb3PointAngularDimensionImpl)
QV_DEFINE_DB_FACTORY(QvDb2LineAngularDimension, QvDb2LineAngularDimensionImpl)
QV_DEFINE_DB_FACTORY(QvDbRadialDimension, QvDbRadialDimensionImpl)
QV_DEFINE_DB_FACTORY(QvDbDiametricDimension, QvDbDiametricDimensionImpl)
QV_DEFINE_DB_FACTORY(QvDbArcDimension, QvDbArcDimensionImpl)
QV_DEFINE_DB_FACTORY(QvDbRadialDimensionLarge, QvDbRadialDimensionLargeImpl)

namespace {

// An angle in the old plane as it lies in the new one.
double followAngle(double angle, const QvGeMatrix4x4& planeMap)
{
  const QvGeVector3d direction = multiplyMatrixVector(planeMap, QvGeVector3d(std::cos(angle), std::sin(angle), 0.0));
  return std::atan2(direction.y, direction.x);
}

bool pointOf(int code, int wanted, const QvGePoint3d& value, QvGePoint3d& point)
{
  if (code != wanted)
    return false;
  point = value;
  return true;
}

}

// ---- Fields ----

namespace {

// A kind's point: read whole in every form, written in 2D by R12 files before R11.
template <class Io>
void dxfKindPoint(Io& io, const QvGePoint3d& point, int code)
{
  auto& data = const_cast<QvGePoint3d&>(point);
  io.dxf(QvDxfGroup(code), [&](QvDbDxfFiler* filer) { data = filer->readPoint3d(); },
         [&](QvDbDxfFiler* filer) { writeDimensionPoint(filer, code, point); });
}

// A group of the kind's subclass that is read and left.
template <class Io>
void passedOver(Io& io, const QvDxfGroup& group, void (*read)(QvDbDxfFiler*))
{
  io.dxf(group, read, [](QvDbDxfFiler*) {});
}

void passPoint(QvDbDxfFiler* filer)
{
  filer->readPoint3d();
}

// Aligned and rotated: DWG gives 13, 14, the definition point and the oblique angle (and
// the rotation); DXF the points, the rotation, and in R12 the oblique angle, which the
// current form files with the common groups. A rotated dimension's R12 points are 3D.
struct AlignedFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    constexpr bool kRotated = std::is_base_of_v<QvDbRotatedDimensionImpl, std::remove_const_t<Impl>>;
    auto& data = const_cast<std::remove_const_t<Impl>&>(d);
    io.point3d(d.point13);
    io.point3d(d.point14);
    io.point3d(d.definitionPoint);
    io.real(d.obliqueAngle);
    if constexpr (kRotated)
      io.real(d.rotation);
    passedOver(io, QvDxfGroup(12).currentOnly(), &passPoint);
    if constexpr (kRotated) {
      io.point3d(d.point13, QvDxfGroup(13).dxfOnly());
      io.point3d(d.point14, QvDxfGroup(14).dxfOnly());
      io.real(d.rotation, QvDxfGroup(50).dxfOnly().orDefault(0.0));
    }
    else {
      dxfKindPoint(io, d.point13, 13);
      dxfKindPoint(io, d.point14, 14);
      passedOver(io, QvDxfGroup(50), [](QvDbDxfFiler* filer) { filer->readAngle(); });
    }
    io.dxf(QvDxfGroup(52).currentOnly(), [&](QvDbDxfFiler* filer) { data.obliqueAngle = filer->readAngle(); },
           [](QvDbDxfFiler*) {});
    io.real(d.obliqueAngle, QvDxfGroup(52).r12Only().dxfOnly().orDefault(0.0));
  }
};

// Radial and diametric: the centre (or the far point) and 15 in DWG order, the leader
// length.
struct RadialFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    if constexpr (std::is_base_of_v<QvDbDiametricDimensionImpl, std::remove_const_t<Impl>>) {
      io.point3d(d.point15);
      io.point3d(d.definitionPoint);
    }
    else {
      io.point3d(d.definitionPoint);
      io.point3d(d.point15);
    }
    io.real(d.leaderLength);
    dxfKindPoint(io, d.point15, 15);
    io.real(d.leaderLength, QvDxfGroup(40).dxfOnly());
  }
};

// Angular by three points, and by two lines with its arc point 16, which DWG gives first
// in 2D at the text's elevation and both forms in the plane of the normal.
struct AngularFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    constexpr bool kTwoLines = std::is_base_of_v<QvDb2LineAngularDimensionImpl, std::remove_const_t<Impl>>;
    auto& data = const_cast<std::remove_const_t<Impl>&>(d);
    if constexpr (kTwoLines) {
      io.dwg(
          [&](QvDbDwgFiler* filer) {
            const QvGePoint2d arc = filer->readPoint2d();
            data.arcPoint16 = QvGePoint3d(arc.x, arc.y, 0.0);
          },
          [&](QvDbDwgFiler* filer) {
            const QvGePoint3d arc = d.arcPointInPlane();
            filer->writePoint2d(QvGePoint2d(arc.x, arc.y));
          });
      io.point3d(d.point13);
      io.point3d(d.point14);
      io.point3d(d.point15);
      io.point3d(d.definitionPoint);
      io.dwg(
          [&](QvDbDwgFiler*) {
            data.arcPoint16.z = data.textPosition.z;
            data.finishDxfKind();
          },
          [](QvDbDwgFiler*) {});
    }
    else {
      io.point3d(d.definitionPoint);
      io.point3d(d.point13);
      io.point3d(d.point14);
      io.point3d(d.point15);
    }
    dxfKindPoint(io, d.point13, 13);
    dxfKindPoint(io, d.point14, 14);
    dxfKindPoint(io, d.point15, 15);
    if constexpr (kTwoLines)
      io.dxf(QvDxfGroup(16), [&](QvDbDxfFiler* filer) { data.arcPoint16 = filer->readPoint3d(); },
             [&](QvDbDxfFiler* filer) { writeDimensionPoint(filer, 16, d.arcPointInPlane()); });
  }
};

// Ordinate: DWG gives the X or Y type in a byte of its own, DXF in the common flags.
struct OrdinateFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.point3d(d.definitionPoint);
    io.point3d(d.point13);
    io.point3d(d.point14);
    io.uint8Bits(d.ordinateXType, true);
    dxfKindPoint(io, d.point13, 13);
    dxfKindPoint(io, d.point14, 14);
  }
};

// The definition point of the kinds that keep their own copy of it, as DWG files it.
template <class Io, class Impl>
void definitionPointCopy(Io& io, Impl& d)
{
  auto& data = const_cast<std::remove_const_t<Impl>&>(d);
  io.dwg([&](QvDbDwgFiler* filer) { data.definitionPoint = data.definitionPointCopy = filer->readPoint3d(); },
         [&](QvDbDwgFiler* filer) { filer->writePoint3d(d.definitionPointCopy); });
}

// Arc length: the same fields in both forms; R12 files have none.
struct ArcFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    definitionPointCopy(io, d);
    io.point3d(d.point13, QvDxfGroup(13).currentOnly());
    io.point3d(d.point14, QvDxfGroup(14).currentOnly());
    io.point3d(d.point15, QvDxfGroup(15).currentOnly());
    io.boolean(d.arcFlag70, QvDxfGroup(70).currentOnly());
    io.real(d.arcValue40, QvDxfGroup(40).currentOnly());
    io.real(d.arcValue41, QvDxfGroup(41).currentOnly());
    io.boolean(d.arcFlag71, QvDxfGroup(71).currentOnly());
    io.point3d(d.point16, QvDxfGroup(16).currentOnly());
    io.point3d(d.point17, QvDxfGroup(17).currentOnly());
  }
};

// Large radial: a value of 0 after 15 in DWG and as group 40; DXF's group 16 is left.
struct RadialLargeFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    definitionPointCopy(io, d);
    io.point3d(d.point15);
    io.dwg([](QvDbDwgFiler* filer) { filer->readDouble(); }, [](QvDbDwgFiler* filer) { filer->writeDouble(0.0); });
    io.point3d(d.point13);
    io.point3d(d.point14);
    io.point3d(d.point13, QvDxfGroup(13).currentOnly().dxfOnly());
    io.point3d(d.point14, QvDxfGroup(14).currentOnly().dxfOnly());
    io.point3d(d.point15, QvDxfGroup(15).currentOnly().dxfOnly());
    passedOver(io, QvDxfGroup(16).currentOnly(), &passPoint);
    io.dxf(QvDxfGroup(40).currentOnly(), [](QvDbDxfFiler* filer) { filer->readDouble(); },
           [](QvDbDxfFiler* filer) { filer->writeDouble(40, 0.0); });
  }
};

}

#define QV_DIMENSION_KIND_FIELDS(Impl, Fields)                        \
  void Impl::fileKind(QvDwgIn& io) { Fields{}(io, *this); }           \
  void Impl::fileKind(QvDwgOut& io) const { Fields{}(io, *this); }    \
  void Impl::fileKind(QvDxfIn& io) { Fields{}(io, *this); }           \
  void Impl::fileKind(QvDxfOut& io) const { Fields{}(io, *this); }

QV_DIMENSION_KIND_FIELDS(QvDbAlignedDimensionImpl, AlignedFields)
QV_DIMENSION_KIND_FIELDS(QvDbRotatedDimensionImpl, AlignedFields)
QV_DIMENSION_KIND_FIELDS(QvDbRadialDimensionImpl, RadialFields)
QV_DIMENSION_KIND_FIELDS(QvDbDiametricDimensionImpl, RadialFields)
QV_DIMENSION_KIND_FIELDS(QvDb3PointAngularDimensionImpl, AngularFields)
QV_DIMENSION_KIND_FIELDS(QvDb2LineAngularDimensionImpl, AngularFields)
QV_DIMENSION_KIND_FIELDS(QvDbOrdinateDimensionImpl, OrdinateFields)
QV_DIMENSION_KIND_FIELDS(QvDbArcDimensionImpl, ArcFields)
QV_DIMENSION_KIND_FIELDS(QvDbRadialDimensionLargeImpl, RadialLargeFields)

// ---- Points 13 and 14 ----

void QvDbPointPairDimensionImpl::transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4&, const QvGeVector3d&)
{
  point13 = multiplyMatrixPoint(matrix, point13);
  point14 = multiplyMatrixPoint(matrix, point14);
}

void QvDbPointPairDimensionImpl::setKindElevation(double elevation, const QvGeMatrix4x4& toPlane,
                                                  const QvGeMatrix4x4& toWorld)
{
  point13 = atElevation(point13, elevation, toPlane, toWorld);
  point14 = atElevation(point14, elevation, toPlane, toWorld);
}

bool QvDbPointPairDimensionImpl::kindPoint(int code, QvGePoint3d& point) const
{
  return pointOf(code, 13, point13, point) || pointOf(code, 14, point14, point);
}

// ---- Rotated ----

void QvDbRotatedDimensionImpl::transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4& planeMap,
                                             const QvGeVector3d& oldNormal)
{
  QvDbAlignedDimensionImpl::transformKind(matrix, planeMap, oldNormal);
  rotation = followAngle(rotation, planeMap);
}

// ---- Radial and diametric ----

void QvDbRadialDimensionImpl::transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4&, const QvGeVector3d&)
{
  // The leader's end moves with the points; its length keeps its sign.
  const QvGeVector3d toDefinition = (definitionPoint - point15).unitCopy();
  const QvGePoint3d leaderEnd = multiplyMatrixPoint(matrix, point15 + toDefinition * leaderLength);
  point15 = multiplyMatrixPoint(matrix, point15);
  const double length = point15.distance(leaderEnd);
  leaderLength = leaderLength < 0.0 ? -length : length;
}

void QvDbRadialDimensionImpl::setKindElevation(double elevation, const QvGeMatrix4x4& toPlane,
                                               const QvGeMatrix4x4& toWorld)
{
  point15 = atElevation(point15, elevation, toPlane, toWorld);
}

bool QvDbRadialDimensionImpl::kindPoint(int code, QvGePoint3d& point) const
{
  return pointOf(code, 15, point15, point);
}

// ---- Angular ----

void QvDb3PointAngularDimensionImpl::transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4& planeMap,
                                                   const QvGeVector3d& oldNormal)
{
  QvDbPointPairDimensionImpl::transformKind(matrix, planeMap, oldNormal);
  point15 = multiplyMatrixPoint(matrix, point15);
}

void QvDb3PointAngularDimensionImpl::setKindElevation(double elevation, const QvGeMatrix4x4& toPlane,
                                                      const QvGeMatrix4x4& toWorld)
{
  QvDbPointPairDimensionImpl::setKindElevation(elevation, toPlane, toWorld);
  point15 = atElevation(point15, elevation, toPlane, toWorld);
}

bool QvDb3PointAngularDimensionImpl::kindPoint(int code, QvGePoint3d& point) const
{
  return QvDbPointPairDimensionImpl::kindPoint(code, point) || pointOf(code, 15, point15, point);
}

QvGePoint3d QvDb2LineAngularDimensionImpl::arcPointInPlane() const
{
  return normal == QvGeVector3d::zAxisVector
             ? arcPoint16
             : multiplyMatrixPoint(QvGeMatrix4x4::inverseFrameOfNormal(normal), arcPoint16);
}

void QvDb2LineAngularDimensionImpl::finishDxfKind()
{
  if (normal != QvGeVector3d::zAxisVector)
    arcPoint16 = multiplyMatrixPoint(QvGeMatrix4x4::frameOfNormal(normal), arcPoint16);
}

void QvDb2LineAngularDimensionImpl::transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4& planeMap,
                                                  const QvGeVector3d& oldNormal)
{
  QvDb3PointAngularDimensionImpl::transformKind(matrix, planeMap, oldNormal);
  arcPoint16 = multiplyMatrixPoint(matrix, arcPoint16);
}

bool QvDb2LineAngularDimensionImpl::kindPoint(int code, QvGePoint3d& point) const
{
  return pointOf(code, 16, arcPoint16, point) || QvDb3PointAngularDimensionImpl::kindPoint(code, point);
}

// ---- Ordinate ----

void QvDbOrdinateDimensionImpl::transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4& planeMap,
                                              const QvGeVector3d& oldNormal)
{
  QvDbPointPairDimensionImpl::transformKind(matrix, planeMap, oldNormal);
  horizontalDirection = followAngle(horizontalDirection, planeMap);
}

// ---- Arc length ----

void QvDbArcDimensionImpl::transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4&, const QvGeVector3d&)
{
  for (QvGePoint3d* point : {&definitionPointCopy, &point13, &point14, &point15, &point16, &point17})
    *point = multiplyMatrixPoint(matrix, *point);
}

bool QvDbArcDimensionImpl::kindPoint(int code, QvGePoint3d& point) const
{
  return pointOf(code, 13, point13, point) || pointOf(code, 14, point14, point) ||
         pointOf(code, 15, point15, point) || pointOf(code, 16, point16, point) || pointOf(code, 17, point17, point);
}

// ---- Large radial ----

void QvDbRadialDimensionLargeImpl::transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4&,
                                                 const QvGeVector3d&)
{
  for (QvGePoint3d* point : {&definitionPointCopy, &point13, &point14, &point15})
    *point = multiplyMatrixPoint(matrix, *point);
}

bool QvDbRadialDimensionLargeImpl::kindPoint(int code, QvGePoint3d& point) const
{
  return pointOf(code, 13, point13, point) || pointOf(code, 14, point14, point) || pointOf(code, 15, point15, point);
}
