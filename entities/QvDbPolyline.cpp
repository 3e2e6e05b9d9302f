#include "entities/QvDbPolyline.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditMessages.h"
#include "entities/QvDb2dPolyline.h"
#include "entities/QvDb2dVertex.h"
#include "entities/QvDb2dEntityImpl.h"
#include "entities/QvDbArc.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbLoadChecks.h"
#include "entities/QvDbSequenceEnd.h"
#include "fileio/dwg/QvDwgFileStream.h"
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbPolyline, QvDbCurve, 77)
QV_DEFINE_DB_FACTORY(QvDbPolyline, QvDbPolylineImpl)

namespace {

// Bits of the DWG flags word: which optional fields follow, and two flags of the entity.
constexpr std::int16_t kDwgHasNormal = 0x1;
constexpr std::int16_t kDwgHasThickness = 0x2;
constexpr std::int16_t kDwgHasConstantWidth = 0x4;
constexpr std::int16_t kDwgHasElevation = 0x8;
constexpr std::int16_t kDwgHasBulges = 0x10;
constexpr std::int16_t kDwgHasWidths = 0x20;
constexpr std::int16_t kDwgPlinegen = 0x100;
constexpr std::int16_t kDwgClosed = 0x200;
// The fewest bits of a packed point (two unchanged DD), a raw one (2RD), a bulge (BD)
// and a pair of widths.
constexpr std::uint32_t kPackedPointBits = 4;
constexpr std::uint32_t kRawPointBits = 128;
constexpr std::uint32_t kBulgeBits = 2;
constexpr std::uint32_t kWidthPairBits = 4;

// The most vertices whose room a DXF record's vertex count reserves ahead of them: a
// count the record does not hold takes no more memory than that.
constexpr std::int32_t kReservedDxfVertices = 16;

constexpr int kMessageSetToInteger = 194;

// Bits of DXF group 70.
constexpr std::int16_t kDxfClosed = 1;
constexpr std::int16_t kDxfPlinegen = 128;

// Points lie on the polyline within this part of its size.
constexpr double kOnCurveTolerance = 1e-9;
// Chords of an arc drawn with width: at most this angle each.
constexpr double kWideArcStep = kGeTwoPi / 64;

// ---- DWG form ----

void readPolylineDwg(QvDbPolylineImpl& d, QvDbDwgFiler* filer)
{
  const std::int16_t flags = filer->readInt16();
  d.constantWidth = (flags & kDwgHasConstantWidth) ? filer->readDouble() : 0.0;
  d.elevation = (flags & kDwgHasElevation) ? filer->readDouble() : 0.0;
  planarOf(d).thickness = (flags & kDwgHasThickness) ? filer->readDouble() : 0.0;
  d.normal = (flags & kDwgHasNormal) ? filer->readVector3d() : QvGeVector3d::zAxisVector;
  d.closed = (flags & kDwgClosed) != 0;
  d.linetypeGeneration = (flags & kDwgPlinegen) != 0;
  QvDwgStream* bits = dwgStreamOf(filer);
  const bool packed = bits && filer->dwgVersion() >= kDwgAC1500;
  const std::int32_t count = checkedDwgCount(filer, filer->readInt32(), packed ? kPackedPointBits : kRawPointBits);
  const std::int32_t bulgeCount = (flags & kDwgHasBulges) ? checkedDwgCount(filer, filer->readInt32(), kBulgeBits) : 0;
  const std::int32_t widthCount =
      (flags & kDwgHasWidths) ? checkedDwgCount(filer, filer->readInt32(), kWidthPairBits) : 0;
  if ((bulgeCount != 0 && bulgeCount != count) || (widthCount != 0 && widthCount != count))
    throw QvError(eDwgNeedsRecovery);
  d.points.clear();
  d.bulges.clear();
  d.startWidths.clear();
  d.endWidths.clear();
  // The counts are checked against the bits left: the lists take their room at once.
  d.points.reserve(std::uint32_t(count));
  d.bulges.reserve(std::uint32_t(count));
  try {
    // From AC1500 on each point after the first is given against the one before.
    for (std::int32_t i = 0; i < count; ++i) {
      if (packed && i > 0) {
        const QvGePoint2d& previous = d.points.last();
        const double x = bits->readDefaultedDouble(previous.x);
        d.points.append(QvGePoint2d(x, bits->readDefaultedDouble(previous.y)));
      }
      else {
        d.points.append(filer->readPoint2d());
      }
    }
    for (std::int32_t i = 0; i < count; ++i)
      d.bulges.append(i < bulgeCount ? filer->readDouble() : 0.0);
    for (std::int32_t i = 0; i < widthCount; ++i) {
      d.startWidths.append(filer->readDouble());
      d.endWidths.append(filer->readDouble());
    }
  }
  catch (const QvError&) {
    // A record that ends inside its lists keeps the whole vertices it holds, with
    // bulges and widths to match; the loader reports it as improperly read.
    d.fitListsToVertices();
    throw;
  }
}

void writePolylineDwg(const QvDbPolylineImpl& d, QvDbDwgFiler* filer)
{
  const bool hasBulges = std::any_of(d.bulges.begin(), d.bulges.end(), [](double bulge) { return bulge != 0.0; });
  std::int16_t flags = 0;
  if (!(d.normal == QvGeVector3d::zAxisVector))
    flags |= kDwgHasNormal;
  if (planarOf(d).thickness != 0.0)
    flags |= kDwgHasThickness;
  if (d.constantWidth != 0.0)
    flags |= kDwgHasConstantWidth;
  if (d.elevation != 0.0)
    flags |= kDwgHasElevation;
  if (hasBulges)
    flags |= kDwgHasBulges;
  if (d.hasVertexWidths())
    flags |= kDwgHasWidths;
  if (d.linetypeGeneration)
    flags |= kDwgPlinegen;
  if (d.closed)
    flags |= kDwgClosed;
  filer->writeInt16(flags);
  if (flags & kDwgHasConstantWidth)
    filer->writeDouble(d.constantWidth);
  if (flags & kDwgHasElevation)
    filer->writeDouble(d.elevation);
  if (flags & kDwgHasThickness)
    filer->writeDouble(planarOf(d).thickness);
  if (flags & kDwgHasNormal)
    filer->writeVector3d(d.normal);
  const std::int32_t count = std::int32_t(d.points.length());
  filer->writeInt32(count);
  if (hasBulges)
    filer->writeInt32(count);
  if (d.hasVertexWidths())
    filer->writeInt32(count);
  QvDwgStream* bits = dwgStreamOf(filer);
  const bool packed = bits && filer->dwgVersion() >= kDwgAC1500;
  for (std::int32_t i = 0; i < count; ++i) {
    const QvGePoint2d& point = d.points[std::uint32_t(i)];
    if (packed && i > 0) {
      const QvGePoint2d& previous = d.points[std::uint32_t(i - 1)];
      bits->writeDefaultedDouble(point.x, previous.x);
      bits->writeDefaultedDouble(point.y, previous.y);
    }
    else {
      filer->writePoint2d(point);
    }
  }
  if (hasBulges)
    for (const double bulge : d.bulges)
      filer->writeDouble(bulge);
  for (std::uint32_t i = 0; i < d.startWidths.length(); ++i) {
    filer->writeDouble(d.startWidths[i]);
    filer->writeDouble(d.endWidths[i]);
  }
}

// ---- DXF form ----

// A DXF vertex group: its point starts the vertex, whose widths and bulge follow.
void appendDxfVertex(QvDbPolylineImpl& d, const QvGePoint2d& point)
{
  d.points.append(point);
  d.bulges.append(0.0);
  if (d.hasVertexWidths()) {
    d.startWidths.append(0.0);
    d.endWidths.append(0.0);
  }
}

// The last vertex's widths, given to every vertex at the first.
void setLastDxfWidth(QvDbPolylineImpl& d, bool start, double width)
{
  const std::uint32_t count = d.points.length();
  if (count == 0)
    return;
  if (!d.hasVertexWidths()) {
    d.startWidths.setLengthFill(count, 0.0);
    d.endWidths.setLengthFill(count, 0.0);
  }
  (start ? d.startWidths : d.endWidths).setAt(count - 1, width);
}

struct PolylineFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    auto& data = const_cast<QvDbPolylineImpl&>(static_cast<const QvDbPolylineImpl&>(d));
    io.dwg([&](QvDbDwgFiler* filer) { readPolylineDwg(data, filer); },
           [&](QvDbDwgFiler* filer) { writePolylineDwg(d, filer); });
    io.dxf(
        QvDxfGroup(90).currentOnly(),
        [&](QvDbDxfFiler* filer) {
          data.declaredVertexCount = filer->readInt32();
          // The vertices that follow then take their lists without growing them step by step.
          const auto reserved = std::uint32_t(std::clamp(data.declaredVertexCount, 0, kReservedDxfVertices));
          data.points.reserve(reserved);
          data.bulges.reserve(reserved);
        },
           [&](QvDbDxfFiler* filer) { filer->writeInt32(90, std::int32_t(d.points.length())); });
    io.dxf(
        QvDxfGroup(70).currentOnly(),
        [&](QvDbDxfFiler* filer) {
          const std::int16_t flags = filer->readInt16();
          data.closed = (flags & kDxfClosed) != 0;
          data.linetypeGeneration = (flags & kDxfPlinegen) != 0;
        },
        [&](QvDbDxfFiler* filer) {
          filer->writeInt16(70, std::int16_t((d.closed ? kDxfClosed : 0) | (d.linetypeGeneration ? kDxfPlinegen : 0)));
        });
    io.dxf(QvDxfGroup(43).currentOnly(), [&](QvDbDxfFiler* filer) { data.constantWidth = filer->readDouble(); },
           [&](QvDbDxfFiler* filer) {
             if (!d.hasVertexWidths())
               filer->writeDouble(43, d.constantWidth);
           });
    io.real(data.elevation, QvDxfGroup(38).currentOnly().dxfOnly().orDefault(0.0));
    io.real(planarOf(data).thickness, QvDxfGroup(39).currentOnly().dxfOnly().orDefault(0.0));
    io.dxf(QvDxfGroup(10).currentOnly(), [&](QvDbDxfFiler* filer) { appendDxfVertex(data, filer->readPoint2d()); },
           [&](QvDbDxfFiler* filer) {
             for (std::uint32_t i = 0; i < d.points.length(); ++i) {
               filer->writePoint2d(10, d.points[i]);
               if (d.hasVertexWidths()) {
                 filer->writeDouble(40, d.startWidths[i]);
                 filer->writeDouble(41, d.endWidths[i]);
               }
               if (d.bulges[i] != 0.0)
                 filer->writeDouble(42, d.bulges[i]);
             }
           });
    io.dxf(QvDxfGroup(40).currentOnly(), [&](QvDbDxfFiler* filer) { setLastDxfWidth(data, true, filer->readDouble()); },
           [](QvDbDxfFiler*) {});
    io.dxf(QvDxfGroup(41).currentOnly(), [&](QvDbDxfFiler* filer) { setLastDxfWidth(data, false, filer->readDouble()); },
           [](QvDbDxfFiler*) {});
    io.dxf(
        QvDxfGroup(42).currentOnly(),
        [&](QvDbDxfFiler* filer) {
          const double bulge = filer->readDouble();
          if (!data.bulges.isEmpty())
            data.bulges.setAt(data.bulges.length() - 1, bulge);
        },
        [](QvDbDxfFiler*) {});
    io.dxf(QvDxfGroup(210).currentOnly(), [&](QvDbDxfFiler* filer) { data.normal = filer->readVector3d(); },
           [&](QvDbDxfFiler* filer) { filer->writeVector3dIfNotDefault(210, d.normal, QvGeVector3d::zAxisVector, 16); });
  }
};

} // namespace

QV_CHECKED_FIELDS_FILING(QvDbPolyline, QvDbCurve, impl, PolylineFields)

int QvDbPolyline::readOwnDwgFields(QvDbDwgFiler* filer)
{
  requireWriteAccess();
  readDwgFields<PolylineFields>(filer, *impl());
  return impl()->finishLoad(this);
}

void QvDbPolyline::writeOwnDwgFields(QvDbDwgFiler* filer) const
{
  requireReadAccess();
  writeDwgFields<PolylineFields>(filer, std::as_const(*impl()));
}

// ---- Segments ----

QvDbPolylineSegment::QvDbPolylineSegment(const QvGePoint2d& start, const QvGePoint2d& end, double bulge)
    : m_start(start)
    , m_end(end)
{
  const QvGeVector2d chord = end - start;
  if (bulge == 0.0 || !std::isfinite(bulge) || chord.isZeroLength(geZeroTolerance))
    return;
  // The centre lies off the chord's middle along its left normal, by (1 − b²) / 4b of
  // the chord.
  m_sweep = 4.0 * std::atan(bulge);
  m_center = start + chord * 0.5 + chord.perpendicular() * ((1.0 - bulge * bulge) / (4.0 * bulge));
  m_radius = m_center.distance(start);
  m_startAngle = (start - m_center).polarAngle();
}

double QvDbPolylineSegment::length() const
{
  return isArc() ? m_radius * std::fabs(m_sweep) : m_start.distance(m_end);
}

QvGePoint2d QvDbPolylineSegment::pointAt(double fraction) const
{
  if (!isArc())
    return m_start + (m_end - m_start) * fraction;
  if (fraction == 1.0)
    return m_end;
  const double angle = m_startAngle + m_sweep * fraction;
  return QvGePoint2d(m_center.x + m_radius * std::cos(angle), m_center.y + m_radius * std::sin(angle));
}

QvGeVector2d QvDbPolylineSegment::derivativeAt(double fraction) const
{
  if (!isArc())
    return m_end - m_start;
  const double angle = m_startAngle + m_sweep * fraction;
  return QvGeVector2d(-std::sin(angle), std::cos(angle)) * (m_radius * m_sweep);
}

QvGeVector2d QvDbPolylineSegment::secondDerivativeAt(double fraction) const
{
  if (!isArc())
    return QvGeVector2d();
  const double angle = m_startAngle + m_sweep * fraction;
  return QvGeVector2d(std::cos(angle), std::sin(angle)) * (-m_radius * m_sweep * m_sweep);
}

double QvDbPolylineSegment::fractionOf(const QvGePoint2d& point, double tolerance) const
{
  if (point.distance(m_start) <= tolerance)
    return 0.0;
  if (point.distance(m_end) <= tolerance)
    return 1.0;
  if (!isArc()) {
    const QvGeVector2d chord = m_end - m_start;
    const double squared = chord.normSquared();
    if (squared == 0.0)
      return -1.0;
    const double fraction = (point - m_start).dot(chord) / squared;
    if (fraction < 0.0 || fraction > 1.0 || pointAt(fraction).distance(point) > tolerance)
      return -1.0;
    return fraction;
  }
  if (std::fabs(point.distance(m_center) - m_radius) > tolerance)
    return -1.0;
  // The turn from the start towards the sweep, in [0, 2π).
  double turn = ((point - m_center).polarAngle() - m_startAngle) * (m_sweep > 0.0 ? 1.0 : -1.0);
  turn -= kGeTwoPi * std::floor(turn / kGeTwoPi);
  const double fraction = turn / std::fabs(m_sweep);
  return fraction <= 1.0 ? fraction : -1.0;
}

double QvDbPolylineSegment::areaTerm() const
{
  const double triangle = 0.5 * (m_start.x * m_end.y - m_end.x * m_start.y);
  if (!isArc())
    return triangle;
  // The circular segment between chord and arc lies right of the chord for a
  // counter-clockwise arc: outside a counter-clockwise outline.
  const double sweep = std::fabs(m_sweep);
  const double segment = 0.5 * m_radius * m_radius * (sweep - std::sin(sweep));
  return triangle + (m_sweep > 0.0 ? segment : -segment);
}

// ---- Record ----

int QvDbPolylineImpl::finishLoad(QvDbEntity* entity)
{
  if (declaredVertexCount > std::int32_t(points.length())) {
    const QvDbDatabase* owner = database();
    const std::int32_t count = std::int32_t(points.length());
    reportRepair(loadAuditOf(this), objectId(),
                 auditMessage(owner, kMessageNameAndInteger, u"Number of vertices", declaredVertexCount),
                 auditMessage(owner, kMessageHasOnlyVertices, count), auditMessage(owner, kMessageSetToInteger, count));
  }
  declaredVertexCount = -1;
  fitListsToVertices();
  return QvDbPlanarImpl<>::finishLoad(entity);
}

void QvDbPolylineImpl::fitListsToVertices()
{
  bulges.setLengthFill(points.length(), 0.0);
  if (hasVertexWidths()) {
    startWidths.setLengthFill(points.length(), 0.0);
    endWidths.setLengthFill(points.length(), 0.0);
    const auto zero = [](double width) { return width == 0.0; };
    if (constantWidth == 0.0 && std::all_of(startWidths.begin(), startWidths.end(), zero) &&
        std::all_of(endWidths.begin(), endWidths.end(), zero)) {
      startWidths.clear();
      endWidths.clear();
    }
  }
}

std::uint32_t QvDbPolylineImpl::segmentCount() const
{
  const std::uint32_t count = points.length();
  if (count < 2)
    return 0;
  return closed ? count : count - 1;
}

QvDbPolylineSegment QvDbPolylineImpl::segment(std::uint32_t index) const
{
  const std::uint32_t next = index + 1 == points.length() ? 0 : index + 1;
  return QvDbPolylineSegment(points[index], points[next], bulges[index]);
}

QvGePoint3d QvDbPolylineImpl::toWorld(const QvGePoint2d& point) const
{
  return toWorld(planeFrame(), point);
}

QvGeVector3d QvDbPolylineImpl::toWorld(const QvGeVector2d& vector) const
{
  return toWorld(planeFrame(), vector);
}

QvGeMatrix4x4 QvDbPolylineImpl::planeFrame() const
{
  return QvGeMatrix4x4::frameOfNormal(normal);
}

QvGePoint3d QvDbPolylineImpl::toWorld(const QvGeMatrix4x4& frame, const QvGePoint2d& point) const
{
  return multiplyMatrixPoint(frame, QvGePoint3d(point.x, point.y, elevation));
}

QvGeVector3d QvDbPolylineImpl::toWorld(const QvGeMatrix4x4& frame, const QvGeVector2d& vector) const
{
  return multiplyMatrixVector(frame, QvGeVector3d(vector.x, vector.y, 0.0));
}

// ---- Vertices ----

void QvDbPolyline::requireIndex(std::uint32_t index) const
{
  requireReadAccess();
  impl()->points.checkIndex(index);
}

std::uint32_t QvDbPolyline::numVerts() const
{
  requireReadAccess();
  return impl()->points.length();
}

void QvDbPolyline::insertVertexAt(std::uint32_t index, const QvGePoint2d& point, double bulge, double startWidth,
                                  double endWidth)
{
  requireWriteAccess();
  QvDbPolylineImpl* d = impl();
  if (index > d->points.length())
    throw QvError_InvalidIndex();
  const bool ownWidths = startWidth != -1.0 || endWidth != -1.0;
  if (ownWidths && !d->hasVertexWidths()) {
    d->startWidths.setLengthFill(d->points.length(), d->constantWidth);
    d->endWidths.setLengthFill(d->points.length(), d->constantWidth);
  }
  d->points.insertAt(index, point);
  d->bulges.insertAt(index, bulge);
  if (d->hasVertexWidths() || ownWidths) {
    d->startWidths.insertAt(index, startWidth == -1.0 ? d->constantWidth : startWidth);
    d->endWidths.insertAt(index, endWidth == -1.0 ? d->constantWidth : endWidth);
  }
}

void QvDbPolyline::removeVertexAt(std::uint32_t index)
{
  requireIndex(index);
  requireWriteAccess();
  QvDbPolylineImpl* d = impl();
  d->points.removeAt(index);
  d->bulges.removeAt(index);
  if (d->hasVertexWidths()) {
    d->startWidths.removeAt(index);
    d->endWidths.removeAt(index);
  }
}

QvGePoint2d QvDbPolyline::pointAt2d(std::uint32_t index) const
{
  requireIndex(index);
  return impl()->points[index];
}

QvGePoint3d QvDbPolyline::pointAt(std::uint32_t index) const
{
  return impl()->toWorld(pointAt2d(index));
}

void QvDbPolyline::setPointAt(std::uint32_t index, const QvGePoint2d& point)
{
  requireIndex(index);
  requireWriteAccess();
  impl()->points.setAt(index, point);
}

double QvDbPolyline::bulgeAt(std::uint32_t index) const
{
  requireIndex(index);
  return impl()->bulges[index];
}

void QvDbPolyline::setBulgeAt(std::uint32_t index, double bulge)
{
  requireIndex(index);
  requireWriteAccess();
  impl()->bulges.setAt(index, bulge);
}

void QvDbPolyline::getWidthsAt(std::uint32_t index, double& startWidth, double& endWidth) const
{
  requireIndex(index);
  const QvDbPolylineImpl* d = impl();
  startWidth = d->hasVertexWidths() ? d->startWidths[index] : d->constantWidth;
  endWidth = d->hasVertexWidths() ? d->endWidths[index] : d->constantWidth;
}

void QvDbPolyline::setWidthsAt(std::uint32_t index, double startWidth, double endWidth)
{
  requireIndex(index);
  requireWriteAccess();
  QvDbPolylineImpl* d = impl();
  if (!d->hasVertexWidths()) {
    d->startWidths.setLengthFill(d->points.length(), d->constantWidth);
    d->endWidths.setLengthFill(d->points.length(), d->constantWidth);
  }
  d->startWidths.setAt(index, startWidth);
  d->endWidths.setAt(index, endWidth);
}

bool QvDbPolyline::isClosed() const
{
  requireReadAccess();
  return impl()->closed;
}

void QvDbPolyline::setClosed(bool closed)
{
  requireWriteAccess();
  impl()->closed = closed;
}

bool QvDbPolyline::hasPlinegen() const
{
  requireReadAccess();
  return impl()->linetypeGeneration;
}

void QvDbPolyline::setPlinegen(bool linetypeGeneration)
{
  requireWriteAccess();
  impl()->linetypeGeneration = linetypeGeneration;
}

double QvDbPolyline::constantWidth() const
{
  requireReadAccess();
  return impl()->constantWidth;
}

void QvDbPolyline::setConstantWidth(double width)
{
  if (!(width >= 0.0))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  impl()->constantWidth = width;
  impl()->startWidths.clear();
  impl()->endWidths.clear();
}

bool QvDbPolyline::hasWidth() const
{
  requireReadAccess();
  const QvDbPolylineImpl* d = impl();
  const auto nonZero = [](double width) { return width != 0.0; };
  if (!d->hasVertexWidths())
    return d->constantWidth != 0.0;
  return std::any_of(d->startWidths.begin(), d->startWidths.end(), nonZero) ||
         std::any_of(d->endWidths.begin(), d->endWidths.end(), nonZero);
}

bool QvDbPolyline::hasBulges() const
{
  requireReadAccess();
  return std::any_of(impl()->bulges.begin(), impl()->bulges.end(), [](double bulge) { return bulge != 0.0; });
}

double QvDbPolyline::elevation() const
{
  requireReadAccess();
  return impl()->elevation;
}

void QvDbPolyline::setElevation(double elevation)
{
  requireWriteAccess();
  impl()->elevation = elevation;
}

QvGeVector3d QvDbPolyline::normal() const
{
  requireReadAccess();
  return impl()->normal;
}

void QvDbPolyline::setNormal(const QvGeVector3d& normal)
{
  requireWriteAccess();
  impl()->normal = normal.unitCopy();
}

double QvDbPolyline::thickness() const
{
  return get2dEntityThickness(this, impl());
}

void QvDbPolyline::setThickness(double thickness)
{
  put2dEntityThickness(this, impl(), thickness);
}

// ---- Conversion from and to the 2D polyline ----

int QvDbPolyline::convertFrom(QvDbEntity* source, bool handOver)
{
  if (handOver && !objectImpl()->objectId().isNullId())
    return eAlreadyInDb;
  const QvSmartPtr<QvDb2dPolyline> polyline = QvDb2dPolyline::cast(source);
  if (!polyline)
    return eIllegalEntityType;
  const int type = polyline->polyType();
  if (type == k2dQuadSplinePoly || type == k2dCubicSplinePoly)
    return eNotApplicable;
  for (const QvSmartPtr<QvDbEntity>& vertex : polyline->poly2dImpl()->openMembers(kForRead))
    if (vertex->getXData())
      return eNotApplicable;
  polyline->fillLightweight(this);
  if (handOver)
    polyline->handOverIdentityTo(this, true, true);
  return eOk;
}

void QvDbPolyline::convertTo(QvDb2dPolyline* target) const
{
  requireReadAccess();
  const QvDbPolylineImpl* d = impl();
  target->setPropertiesFrom(this);
  if (d->closed)
    target->makeClosed();
  target->setLinetypeGenerationOn(d->linetypeGeneration);
  target->putElevation(d->elevation);
  target->setThickness(planarOf(*d).thickness);
  target->setNormal(d->normal);
  target->setDefaultStartWidth(d->constantWidth);
  target->setDefaultEndWidth(d->constantWidth);
  for (std::uint32_t i = 0; i < d->points.length(); ++i) {
    QvSmartPtr<QvDb2dVertex> vertex = QvDb2dVertex::instantiate();
    vertex->setPropertiesFrom(this);
    vertex->putVertexPosition(QvGePoint3d(d->points[i].x, d->points[i].y, d->elevation));
    vertex->setBulge(d->bulges[i]);
    double startWidth = 0.0;
    double endWidth = 0.0;
    getWidthsAt(i, startWidth, endWidth);
    vertex->setStartWidth(startWidth);
    vertex->setEndWidth(endWidth);
    target->addVertexEntity(vertex.get());
  }
}

void QvDbPolyline::writeDxf(QvDbDxfFiler* filer) const
{
  if (filer->dwgVersion() > kDwgR12 || filer->filerKind() != kFileFiler) {
    QvDbCurve::writeDxf(filer);
    return;
  }
  requireReadAccess();
  QvSmartPtr<QvDb2dPolyline> polyline = QvDb2dPolyline::instantiate();
  convertTo(polyline.get());
  filer->writeString(0, u"POLYLINE");
  QvDbCurve::writeDxfR12Data(filer);
  polyline->writeDxfR12Fields(filer);
  if (objectImpl()->hasXDataToFile()) {
    filer->reservedHook();
    objectImpl()->writeXDataDxf(filer);
  }
  // The vertices and the SEQEND stand outside the drawing: they carry no handle.
  for (const QvSmartPtr<QvDbEntity>& vertex : polyline->poly2dImpl()->openMembers(kForRead))
    vertex->writeDxf(filer);
  QvSmartPtr<QvDbSequenceEnd> sequenceEnd = QvDbSequenceEnd::makeObject();
  sequenceEnd->setPropertiesFrom(this);
  sequenceEnd->writeDxf(filer);
}

// ---- Drawing, transforms, explode ----

namespace {

// The outline of a segment with the widths at its ends, in the plane.
void appendWideOutline(const QvDbPolylineSegment& segment, double startWidth, double endWidth, QvGePoint2dArray& outline)
{
  const int steps =
      segment.isArc() ? std::max(1, int(std::ceil(std::fabs(segment.sweep()) / kWideArcStep))) : 1;
  QvGePoint2dArray left;
  QvGePoint2dArray right;
  for (int i = 0; i <= steps; ++i) {
    const double fraction = double(i) / steps;
    const QvGePoint2d point = segment.pointAt(fraction);
    QvGeVector2d side = segment.derivativeAt(fraction).perpendicular();
    if (!side.isZeroLength(geZeroTolerance))
      side = side / side.norm();
    const double half = 0.5 * (startWidth + (endWidth - startWidth) * fraction);
    left.append(point + side * half);
    right.append(point - side * half);
  }
  for (const QvGePoint2d& point : left)
    outline.append(point);
  for (std::uint32_t i = right.length(); i-- > 0;)
    outline.append(right[i]);
}

} // namespace

bool QvDbPolyline::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  const QvDbPolylineImpl* d = impl();
  QvGiGeometry& geometry = worldDraw->geometryInterface();
  const std::uint32_t segments = d->segmentCount();
  const QvGeMatrix4x4 frame = d->planeFrame();
  if (hasWidth()) {
    const QvDbFillModeScope fill(worldDraw, drawingDatabase(d->database(), worldDraw), d->toWorld(frame, QvGePoint2d()),
                                 d->normal);
    for (std::uint32_t i = 0; i < segments; ++i) {
      double startWidth = 0.0;
      double endWidth = 0.0;
      getWidthsAt(i, startWidth, endWidth);
      QvGePoint2dArray outline;
      appendWideOutline(d->segment(i), startWidth, endWidth, outline);
      QvGePoint3dArray world;
      world.setLength(outline.length());
      QvGePoint3d* corner = world.writableData();
      for (const QvGePoint2d& point : outline)
        *corner++ = d->toWorld(frame, point);
      geometry.drawPolygon(std::int32_t(world.length()), world.begin());
    }
    return true;
  }
  if (segments == 0) {
    if (!d->points.isEmpty()) {
      const QvGePoint3d point = d->toWorld(frame, d->points[0]);
      const QvGePoint3d both[2] = {point, point};
      geometry.drawPolyline(2, both, &d->normal);
    }
    return true;
  }
  // The vertices in world coordinates, a closed outline's first again at the end: each
  // run of straight segments draws from them as one polyline, arcs between the runs.
  const std::uint32_t vertexCount = d->points.length();
  QvGePoint3dArray world;
  world.setLength(segments + 1);
  QvGePoint3d* const vertices = world.writableData();
  for (std::uint32_t i = 0; i <= segments; ++i)
    vertices[i] = d->toWorld(frame, d->points[i == vertexCount ? 0 : i]);
  std::uint32_t runStart = 0;
  const auto drawRunTo = [&](std::uint32_t runEnd) {
    if (runEnd > runStart)
      geometry.drawPolyline(std::int32_t(runEnd - runStart + 1), vertices + runStart, &d->normal);
  };
  for (std::uint32_t i = 0; i < segments; ++i) {
    const QvDbPolylineSegment segment = d->segment(i);
    if (!segment.isArc())
      continue;
    drawRunTo(i);
    runStart = i + 1;
    // Drawn from the segment's start, so that the outline stays one chain: a clockwise
    // segment runs counter-clockwise about the reversed normal.
    const QvGeVector3d normal = segment.sweep() > 0.0 ? d->normal : -d->normal;
    geometry.drawArc(d->toWorld(frame, segment.center()), segment.radius(), normal,
                     d->toWorld(frame, segment.startPoint() - segment.center()), std::fabs(segment.sweep()),
                     kGiArcSimple);
  }
  drawRunTo(segments);
  return true;
}

int QvDbPolyline::transformInPlace(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  QvDbPolylineImpl* d = impl();
  const QvGeMatrix4x4 frame = QvGeMatrix4x4::frameOfNormal(d->normal);
  const QvGeVector3d u = multiplyMatrixVector(matrix, frame.xColumn());
  const QvGeVector3d v = multiplyMatrixVector(matrix, frame.yColumn());
  // The image plane's normal keeps the outline turning the same way about it.
  QvGeVector3d normal = u.cross(v);
  const double scale = u.norm();
  if (normal.isZeroLength(geZeroTolerance) || matrix.hasProjectiveRow())
    return matrix.hasProjectiveRow() ? eCannotScaleNonUniformly : eDegenerateGeometry;
  const bool conformalInPlane =
      std::fabs(scale - v.norm()) <= 1e-10 * scale && std::fabs(u.dot(v)) <= 1e-10 * scale * scale;
  if (!conformalInPlane && (hasBulges() || hasWidth()))
    return eCannotScaleNonUniformly;
  normal.makeUnit();
  planarOf(*d).thickness *= multiplyMatrixVector(matrix, d->normal).dot(normal);
  const QvGeMatrix4x4 toPlane = QvGeMatrix4x4::inverseFrameOfNormal(normal);
  for (std::uint32_t i = 0; i < d->points.length(); ++i) {
    const QvGePoint3d local = multiplyMatrixPoint(toPlane, multiplyMatrixPoint(matrix, d->toWorld(d->points[i])));
    d->points.setAt(i, QvGePoint2d(local.x, local.y));
  }
  d->elevation = multiplyMatrixPoint(toPlane, multiplyMatrixPoint(matrix, d->toWorld(QvGePoint2d()))).z;
  d->normal = normal;
  d->constantWidth *= scale;
  for (QvGeDoubleArray* widths : {&d->startWidths, &d->endWidths})
    for (std::uint32_t i = 0; i < widths->length(); ++i)
      widths->setAt(i, (*widths)[i] * scale);
  transformXData(matrix);
  return eOk;
}

int QvDbPolyline::explode(QvArray<QvRxObjectPtr>& made) const
{
  requireReadAccess();
  const QvDbPolylineImpl* d = impl();
  for (std::uint32_t i = 0; i < d->segmentCount(); ++i) {
    const QvDbPolylineSegment segment = d->segment(i);
    if (segment.length() == 0.0)
      continue;
    if (!segment.isArc()) {
      QvSmartPtr<QvDbLine> line = QvDbLine::instantiate();
      line->setPropertiesFrom(this);
      line->putStartPoint(d->toWorld(segment.startPoint()));
      line->putEndPoint(d->toWorld(segment.endPoint()));
      line->putNormal(d->normal);
      line->putThickness(planarOf(*d).thickness);
      made.append(QvRxObjectPtr(line.get()));
      continue;
    }
    // An arc runs counter-clockwise about the normal: a clockwise segment's ends swap.
    const double start = segment.startAngle();
    const double end = start + segment.sweep();
    QvSmartPtr<QvDbArc> arc = QvDbArc::instantiate();
    arc->setPropertiesFrom(this);
    arc->putNormal(d->normal);
    arc->putCenter(d->toWorld(segment.center()));
    arc->putRadius(segment.radius());
    arc->putStartAngle(segment.sweep() > 0.0 ? start : end);
    arc->putEndAngle(segment.sweep() > 0.0 ? end : start);
    arc->putThickness(planarOf(*d).thickness);
    made.append(QvRxObjectPtr(arc.get()));
  }
  return eOk;
}

// ---- Curve operations ----

int QvDbPolyline::segmentOfParameter(double parameter, std::uint32_t& index, double& fraction) const
{
  requireReadAccess();
  const std::uint32_t segments = impl()->segmentCount();
  if (segments == 0)
    return eDegenerateGeometry;
  if (!(parameter >= 0.0 && parameter <= double(segments)))
    return eInvalidInput;
  index = std::min(std::uint32_t(parameter), segments - 1);
  fraction = parameter - index;
  return eOk;
}

bool QvDbPolyline::isClosedCurve() const
{
  requireReadAccess();
  return impl()->closed || QvDbCurve::isClosedCurve();
}

int QvDbPolyline::startParameter(double& parameter) const
{
  requireReadAccess();
  parameter = 0.0;
  return eOk;
}

int QvDbPolyline::endParameter(double& parameter) const
{
  requireReadAccess();
  parameter = double(impl()->segmentCount());
  return eOk;
}

int QvDbPolyline::startPointOut(QvGePoint3d& point) const
{
  requireReadAccess();
  if (impl()->points.isEmpty())
    return eDegenerateGeometry;
  point = impl()->toWorld(impl()->points.first());
  return eOk;
}

int QvDbPolyline::endPointOut(QvGePoint3d& point) const
{
  requireReadAccess();
  if (impl()->points.isEmpty())
    return eDegenerateGeometry;
  point = impl()->toWorld(impl()->closed ? impl()->points.first() : impl()->points.last());
  return eOk;
}

int QvDbPolyline::pointForParameter(double parameter, QvGePoint3d& point) const
{
  std::uint32_t index = 0;
  double fraction = 0.0;
  if (const int result = segmentOfParameter(parameter, index, fraction))
    return result;
  point = impl()->toWorld(impl()->segment(index).pointAt(fraction));
  return eOk;
}

int QvDbPolyline::parameterForPoint(const QvGePoint3d& point, double& parameter) const
{
  requireReadAccess();
  const QvDbPolylineImpl* d = impl();
  const QvGePoint3d local = multiplyMatrixPoint(QvGeMatrix4x4::inverseFrameOfNormal(d->normal), point);
  const double tolerance = kOnCurveTolerance * std::max(1.0, point.distance(QvGePoint3d::originPoint));
  if (std::fabs(local.z - d->elevation) > tolerance)
    return eInvalidInput;
  for (std::uint32_t i = 0; i < d->segmentCount(); ++i) {
    const double fraction = d->segment(i).fractionOf(QvGePoint2d(local.x, local.y), tolerance);
    if (fraction >= 0.0) {
      parameter = i + fraction;
      return eOk;
    }
  }
  return eInvalidInput;
}

int QvDbPolyline::distanceForParameter(double parameter, double& distance) const
{
  std::uint32_t index = 0;
  double fraction = 0.0;
  if (const int result = segmentOfParameter(parameter, index, fraction))
    return result;
  double sum = 0.0;
  for (std::uint32_t i = 0; i < index; ++i)
    sum += impl()->segment(i).length();
  distance = sum + fraction * impl()->segment(index).length();
  return eOk;
}

int QvDbPolyline::parameterForDistance(double distance, double& parameter) const
{
  requireReadAccess();
  const QvDbPolylineImpl* d = impl();
  const std::uint32_t segments = d->segmentCount();
  if (segments == 0)
    return eDegenerateGeometry;
  if (distance < 0.0)
    return eInvalidInput;
  double before = 0.0;
  for (std::uint32_t i = 0; i < segments; ++i) {
    const double length = d->segment(i).length();
    if (distance <= before + length) {
      parameter = i + (length > 0.0 ? (distance - before) / length : 0.0);
      return eOk;
    }
    before += length;
  }
  if (distance > before * (1.0 + 1e-12))
    return eInvalidInput;
  parameter = double(segments);
  return eOk;
}

int QvDbPolyline::firstDerivative(double parameter, QvGeVector3d& derivative) const
{
  std::uint32_t index = 0;
  double fraction = 0.0;
  if (const int result = segmentOfParameter(parameter, index, fraction))
    return result;
  derivative = impl()->toWorld(impl()->segment(index).derivativeAt(fraction));
  return eOk;
}

int QvDbPolyline::secondDerivative(double parameter, QvGeVector3d& derivative) const
{
  std::uint32_t index = 0;
  double fraction = 0.0;
  if (const int result = segmentOfParameter(parameter, index, fraction))
    return result;
  derivative = impl()->toWorld(impl()->segment(index).secondDerivativeAt(fraction));
  return eOk;
}

int QvDbPolyline::areaOut(double& area) const
{
  requireReadAccess();
  const QvDbPolylineImpl* d = impl();
  double sum = 0.0;
  for (std::uint32_t i = 0; i < d->segmentCount(); ++i)
    sum += d->segment(i).areaTerm();
  // An open outline is closed by its chord.
  if (!d->closed && d->points.length() >= 2)
    sum += QvDbPolylineSegment(d->points.last(), d->points.first(), 0.0).areaTerm();
  area = std::fabs(sum);
  return eOk;
}
