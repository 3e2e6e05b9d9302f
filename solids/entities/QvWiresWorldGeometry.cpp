#include "solids/entities/QvWiresWorldGeometry.h"

#include "graphics/gi/QvGiDrawableTraits.h"

#include <cmath>
#include <numbers>

template <class Draw, class Forwarder>
void QvWiresRecorder<Draw, Forwarder>::record(std::uint8_t type, std::initializer_list<QvGePoint3d> points)
{
  wrWire& wire = m_wires.emplace_back();
  wire.type = type;
  wire.color = EntityColor(m_wrapped.traitsInterface().packedColor());
  for (const QvGePoint3d& point : points)
    wire.points.append(point);
}

template <class Draw, class Forwarder>
void QvWiresRecorder<Draw, Forwarder>::drawCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal)
{
  // Three points at -pi, -pi/3 and pi/3 from the circle's reference direction.
  const QvGeMatrix4x4 frame = QvGeMatrix4x4::frameOfNormal(normal);
  const QvGeVector3d x = frame.xColumn().unitCopy() * radius, y = frame.yColumn().unitCopy() * radius;
  const auto at = [&](double angle) { return centre + x * std::cos(angle) + y * std::sin(angle); };
  record(wrWire::kCircle, {at(-std::numbers::pi), at(-std::numbers::pi / 3), at(std::numbers::pi / 3)});
  this->m_target.drawCircle(centre, radius, normal);
}

template <class Draw, class Forwarder>
void QvWiresRecorder<Draw, Forwarder>::drawCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second,
                                                         const QvGePoint3d& third)
{
  record(wrWire::kCircle, {first, second, third});
  this->m_target.drawCircle3Points(first, second, third);
}

template <class Draw, class Forwarder>
void QvWiresRecorder<Draw, Forwarder>::drawArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                                               const QvGeVector3d& startVector, double sweepAngle, int arcType)
{
  const QvGeVector3d x = startVector.unitCopy() * radius;
  const QvGeVector3d y = normal.unitCopy().cross(startVector.unitCopy()) * radius;
  const auto at = [&](double angle) { return centre + x * std::cos(angle) + y * std::sin(angle); };
  record(wrWire::kArc, {at(0.0), at(sweepAngle / 2.0), at(sweepAngle)});
  this->m_target.drawArc(centre, radius, normal, startVector, sweepAngle, arcType);
}

template <class Draw, class Forwarder>
void QvWiresRecorder<Draw, Forwarder>::drawArc3Points(const QvGePoint3d& start, const QvGePoint3d& middle,
                                                      const QvGePoint3d& end, int arcType)
{
  record(wrWire::kArc, {start, middle, end});
  this->m_target.drawArc3Points(start, middle, end, arcType);
}

template <class Draw, class Forwarder>
void QvWiresRecorder<Draw, Forwarder>::drawPolyline(std::int32_t count, const QvGePoint3d* points,
                                                    const QvGeVector3d* normal, std::int32_t subentMarker)
{
  record(wrWire::kPolyline, {});
  for (std::int32_t i = 0; i < count; ++i)
    m_wires.back().points.append(points[i]);
  this->m_target.drawPolyline(count, points, normal, subentMarker);
}

template class QvWiresRecorder<QvGiWorldDraw, QvWorldGeometryForwarder>;
template class QvWiresRecorder<QvGiViewportDraw, QvViewportGeometryForwarder>;
