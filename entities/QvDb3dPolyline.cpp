#include "entities/QvDb3dPolyline.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDxfFieldIo.h"
#include "entities/QvDb3dPolylineVertex.h"
#include "entities/QvDbLine.h"
#include "entities/QvPolylineBaseImpl.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"

#include <cmath>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDb3dPolyline, QvDbCurve, 16)
QV_DEFINE_DB_FACTORY(QvDb3dPolyline, QvDb3dPolylineImpl)

namespace {

// The spline-fit byte of the DWG file form.
constexpr std::uint8_t kFileQuadraticFit = 1;
constexpr std::uint8_t kFileCubicFit = 2;

std::uint8_t fileSplineByte(const QvDb3dPolylineImpl& d)
{
  if (!(d.flags & kPolylineSplineFit))
    return 0;
  return d.curveType == kPolylineQuadraticCurve ? kFileQuadraticFit : kFileCubicFit;
}

void readFileSplineByte(QvDb3dPolylineImpl& d, std::uint8_t fit)
{
  d.flags &= std::uint16_t(~kPolylineSplineFit);
  d.curveType = 0;
  if (fit & (kFileQuadraticFit | kFileCubicFit)) {
    d.flags |= kPolylineSplineFit;
    d.curveType = (fit & kFileQuadraticFit) ? kPolylineQuadraticCurve : kPolylineCubicCurve;
  }
}

// DWG files keep the spline fit and the closed bit in a byte each; copies keep the
// whole header word and the curve type. DXF gives the header word with the 3D bit set
// and the curve type behind a placeholder position; R10 and older lack the position.
struct Polyline3dFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    if (io.filerKind() == kFileFiler) {
      io.dwg([&](auto* filer) { readFileSplineByte(d, filer->readUInt8()); },
             [&](auto* filer) { filer->writeUInt8(fileSplineByte(d)); });
      io.dwg(
          [&](auto* filer) {
            d.flags = std::uint16_t((d.flags & ~kPolylineClosed) | (filer->readUInt8() & kPolylineClosed));
          },
          [&](auto* filer) { filer->writeUInt8(std::uint8_t(d.flags & kPolylineClosed)); });
    }
    else {
      io.int16As(d.flags);
      io.int16As(d.curveType);
    }
    io.dxfOut(QvDxfGroup(66), [](auto* filer) { filer->writeInt16(66, 1); });
    io.dxfOut(QvDxfGroup(10), [](auto* filer) {
      if (filer->dwgVersion() > kDwgAC1004)
        filer->writePoint3d(10, QvGePoint3d::originPoint);
    });
    io.dxf(QvDxfGroup(70), [&](auto* filer) { d.flags = filer->readUInt16(); },
           [&](auto* filer) { filer->writeInt16(70, std::int16_t(d.flags | kPolyline3d)); });
    io.int16As(d.curveType, QvDxfGroup(75).dxfOnly().orDefault(0));
    io.dwg([&](auto* filer) { d.readDwgWithSequenceEnd(filer); },
           [&](auto* filer) { d.writeDwgWithSequenceEnd(filer); });
  }
};

constexpr double kParameterTolerance = 1e-10;

// The parameter split into its segment and the fraction along it; false for a
// parameter below the start, past the end or not a number.
bool locate(double parameter, std::uint32_t segments, std::uint32_t& segment, double& fraction)
{
  if (!(parameter >= 0.0) || parameter > segments + kParameterTolerance)
    return false;
  const double whole = std::floor(parameter);
  segment = std::uint32_t(whole);
  fraction = parameter - whole;
  // The end lies on the last segment.
  if (segment >= segments) {
    segment = segments - 1;
    fraction = 1.0;
  }
  return true;
}

// The curve's segments: each point to the next, and the last back to the first when closed.
struct Segments
{
  QvGePoint3dArray points;
  bool closed;

  std::uint32_t count() const
  {
    const std::uint32_t n = points.length();
    return n == 0 ? 0 : closed ? n : n - 1;
  }
  const QvGePoint3d& start(std::uint32_t i) const { return points[i]; }
  const QvGePoint3d& end(std::uint32_t i) const { return points[(i + 1) % points.length()]; }
  double length(std::uint32_t i) const { return start(i).distance(end(i)); }
};

}

QV_ENTITY_FIELDS_FILING(QvDb3dPolyline, QvOldStylePolyline<QvDbCurve>, poly3dImpl, Polyline3dFields)

bool QvDb3dPolylineImpl::acceptsEntityClass(const QvRxClass* entityClass) const
{
  return classInherits(entityClass, QvDb3dPolylineVertex::classDescriptor());
}

QvSmartPtr<QvDb3dPolyline> QvDb3dPolyline::instantiate()
{
  return makeThroughClass();
}

bool QvDb3dPolyline::isClosed() const
{
  requireReadAccess();
  return (poly3dImpl()->flags & kPolylineClosed) != 0;
}

void QvDb3dPolyline::makeClosed()
{
  requireWriteAccess();
  poly3dImpl()->flags |= kPolylineClosed;
}

void QvDb3dPolyline::makeOpen()
{
  requireWriteAccess();
  poly3dImpl()->flags &= std::uint16_t(~kPolylineClosed);
}

int QvDb3dPolyline::polyType() const
{
  requireReadAccess();
  const QvDb3dPolylineImpl* d = poly3dImpl();
  if (!(d->flags & kPolylineSplineFit))
    return 0;
  return d->curveType == kPolylineQuadraticCurve ? 1 : 2;
}

QvDbObjectId QvDb3dPolyline::appendVertex(QvDb3dPolylineVertex* vertex)
{
  requireWriteAccess();
  return poly3dImpl()->addEntityId(vertex);
}

QvSmartPtr<QvDbObjectIterator> QvDb3dPolyline::vertexIterator() const
{
  requireReadAccess();
  return poly3dImpl()->makeIterator();
}

QvGePoint3dArray QvDb3dPolyline::curvePoints() const
{
  requireReadAccess();
  QvGePoint3dArray points;
  for (const QvSmartPtr<QvDbEntity>& member : poly3dImpl()->openMembers(kForRead)) {
    const QvSmartPtr<QvDbPointVertex> vertex(kQvNoCheck, member.get());
    if (vertex && vertex->vertexType() != k3dControlVertex)
      points.append(vertex->position());
  }
  return points;
}

int QvDb3dPolyline::explode(QvArray<QvRxObjectPtr>& pieces) const
{
  QvGePoint3dArray points = curvePoints();
  if (points.length() < 2)
    return eDegenerateGeometry;
  if (isClosed())
    points.append(points[0]);
  for (std::uint32_t i = 1; i < points.length(); ++i) {
    QvSmartPtr<QvDbLine> line = QvDbLine::instantiate();
    line->setPropertiesFrom(this);
    line->putStartPoint(points[i - 1]);
    line->putEndPoint(points[i]);
    pieces.append(QvRxObjectPtr(line.get()));
  }
  return eOk;
}

bool QvDb3dPolyline::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  QvGePoint3dArray points = curvePoints();
  if (points.isEmpty())
    return true;
  if (isClosed())
    points.append(points[0]);
  worldDraw->geometryInterface().drawPolyline(std::int32_t(points.length()), points.begin());
  return true;
}

int QvDb3dPolyline::transformInPlace(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  for (const QvSmartPtr<QvDbEntity>& member : poly3dImpl()->openMembers(kForWrite))
    member->transformInPlace(matrix);
  transformXData(matrix);
  return eOk;
}

// ---- Curve operations ----

bool QvDb3dPolyline::isClosedCurve() const
{
  return isClosed();
}

int QvDb3dPolyline::startParameter(double& parameter) const
{
  requireReadAccess();
  parameter = 0.0;
  return eOk;
}

int QvDb3dPolyline::endParameter(double& parameter) const
{
  const Segments curve{curvePoints(), isClosed()};
  if (curve.count() == 0)
    return eDegenerateGeometry;
  parameter = curve.count();
  return eOk;
}

int QvDb3dPolyline::startPointOut(QvGePoint3d& point) const
{
  const QvGePoint3dArray points = curvePoints();
  if (points.isEmpty())
    return eDegenerateGeometry;
  point = points[0];
  return eOk;
}

int QvDb3dPolyline::endPointOut(QvGePoint3d& point) const
{
  const QvGePoint3dArray points = curvePoints();
  if (points.isEmpty())
    return eDegenerateGeometry;
  point = isClosed() ? points[0] : points[points.length() - 1];
  return eOk;
}

int QvDb3dPolyline::pointForParameter(double parameter, QvGePoint3d& point) const
{
  const Segments curve{curvePoints(), isClosed()};
  std::uint32_t segment = 0;
  double fraction = 0.0;
  if (curve.count() == 0 || !locate(parameter, curve.count(), segment, fraction))
    return eInvalidInput;
  point = curve.start(segment) + (curve.end(segment) - curve.start(segment)) * fraction;
  return eOk;
}

int QvDb3dPolyline::parameterForPoint(const QvGePoint3d& point, double& parameter) const
{
  const Segments curve{curvePoints(), isClosed()};
  for (std::uint32_t i = 0; i < curve.count(); ++i) {
    const QvGePoint3d& a = curve.start(i);
    const QvGeVector3d chord = curve.end(i) - a;
    if (point.coincides(a)) {
      parameter = i;
      return eOk;
    }
    const double squared = chord.normSquared();
    if (squared == 0.0)
      continue;
    const double along = (point - a).dot(chord) / squared;
    if (along >= 0.0 && along <= 1.0 && point.coincides(a + chord * along)) {
      parameter = i + along;
      return eOk;
    }
  }
  return eInvalidInput;
}

int QvDb3dPolyline::distanceForParameter(double parameter, double& distance) const
{
  const Segments curve{curvePoints(), isClosed()};
  if (curve.points.isEmpty())
    return eDegenerateGeometry;
  std::uint32_t segment = 0;
  double fraction = 0.0;
  if (curve.count() == 0)
    return parameter == 0.0 ? (distance = 0.0, eOk) : eInvalidInput;
  if (!locate(parameter, curve.count(), segment, fraction))
    return eInvalidInput;
  double sum = 0.0;
  for (std::uint32_t i = 0; i < segment; ++i)
    sum += curve.length(i);
  distance = sum + fraction * curve.length(segment);
  return eOk;
}

int QvDb3dPolyline::parameterForDistance(double distance, double& parameter) const
{
  const Segments curve{curvePoints(), isClosed()};
  if (!(distance >= 0.0))
    return eInvalidInput;
  if (curve.points.isEmpty())
    return eDegenerateGeometry;
  double remaining = distance;
  for (std::uint32_t i = 0; i < curve.count(); ++i) {
    const double length = curve.length(i);
    if (remaining <= length) {
      parameter = i + (length > 0.0 ? remaining / length : 0.0);
      return eOk;
    }
    remaining -= length;
  }
  if (remaining > kParameterTolerance)
    return eInvalidInput;
  parameter = curve.count();
  return eOk;
}

int QvDb3dPolyline::firstDerivative(double parameter, QvGeVector3d& derivative) const
{
  const Segments curve{curvePoints(), isClosed()};
  std::uint32_t segment = 0;
  double fraction = 0.0;
  if (curve.count() == 0 || !locate(parameter, curve.count(), segment, fraction))
    return eInvalidInput;
  derivative = curve.end(segment) - curve.start(segment);
  return eOk;
}

int QvDb3dPolyline::secondDerivative(double parameter, QvGeVector3d& derivative) const
{
  const Segments curve{curvePoints(), isClosed()};
  std::uint32_t segment = 0;
  double fraction = 0.0;
  if (curve.count() == 0 || !locate(parameter, curve.count(), segment, fraction))
    return eInvalidInput;
  derivative = QvGeVector3d::zeroVector;
  return eOk;
}
