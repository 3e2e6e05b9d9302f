#pragma once
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiGeometryForwarder.h"
#include "solids/entities/QvDbModelerGeometryImpl.h"

#include <vector>

// A world draw over a real one that passes every call on and keeps the circles, arcs
// and polylines drawn through it as wires, in the colour the traits hold; lightweight
// polylines are dropped. Points are kept as given: the model transform is not applied.
class QvWiresWorldGeometry final : public QvGiWorldDraw,
                                   public QvGiGeometryForwarder<QvGiWorldGeometry, QvGiWorldGeometry>
{
public:
  QvWiresWorldGeometry(QvGiWorldDraw& wrapped, std::vector<wrWire>& wires)
      : QvGiGeometryForwarder(wrapped.worldGeometry())
      , m_wrapped(wrapped)
      , m_wires(wires)
  {
  }
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }

  int regenKind() const override { return m_wrapped.regenKind(); }
  bool abortRequested() const override { return m_wrapped.abortRequested(); }
  QvGiSubEntityTraits& traitsInterface() const override { return m_wrapped.traitsInterface(); }
  QvGiContext* drawContext() const override { return m_wrapped.drawContext(); }
  QvGiGeometry& geometryInterface() const override { return const_cast<QvWiresWorldGeometry&>(*this); }
  QvGiWorldGeometry& worldGeometry() const override { return const_cast<QvWiresWorldGeometry&>(*this); }
  bool draggingActive() const override { return m_wrapped.draggingActive(); }
  double deviationAt(std::int32_t kind, const QvGePoint3d& point) const override
  {
    return m_wrapped.deviationAt(kind, point);
  }
  std::int32_t contextSetting() const override { return m_wrapped.contextSetting(); }

  void drawCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal) override;
  void drawCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third) override;
  void drawArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal, const QvGeVector3d& startVector,
               double sweepAngle, int arcType) override;
  void drawArc3Points(const QvGePoint3d& start, const QvGePoint3d& middle, const QvGePoint3d& end,
                      int arcType) override;
  void drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    std::int32_t subentMarker) override;
  void drawLwPolyline(const QvGiPolyline&, std::uint32_t, std::uint32_t) override {}
  void reportExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum) override
  {
    m_target.reportExtents(minimum, maximum);
  }

private:
  // A new wire of the type in the traits' colour, with its points.
  void record(std::uint8_t type, std::initializer_list<QvGePoint3d> points);

  QvGiWorldDraw& m_wrapped;
  std::vector<wrWire>& m_wires;
};
