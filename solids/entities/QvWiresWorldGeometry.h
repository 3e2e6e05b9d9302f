#pragma once
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiGeometryForwarder.h"
#include "solids/entities/QvDbModelerGeometryImpl.h"

#include <vector>

// A draw over a real one (world or viewport) that passes every call on and keeps the
// circles, arcs and polylines drawn through it as wires, in the colour the traits hold;
// lightweight polylines are dropped. Points are kept as given: the model transform is
// not applied.
template <class Draw, class Forwarder> class QvWiresRecorder : public Draw, public Forwarder
{
public:
  template <class Geometry>
  QvWiresRecorder(Draw& wrapped, Geometry& target, std::vector<wrWire>& wires)
      : Forwarder(target)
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
  QvGiGeometry& geometryInterface() const override { return const_cast<QvWiresRecorder&>(*this); }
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

protected:
  Draw& m_wrapped;

private:
  // A new wire of the type in the traits' colour, with its points.
  void record(std::uint8_t type, std::initializer_list<QvGePoint3d> points);

  std::vector<wrWire>& m_wires;
};

// The recorder of a world draw: the iso-line wires.
using QvWorldGeometryForwarder = QvGiGeometryForwarder<QvGiWorldGeometry, QvGiWorldGeometry>;
using QvViewportGeometryForwarder = QvGiViewportGeometryForwarder<QvGiViewportGeometry, QvGiViewportGeometry>;

class QvWiresWorldGeometry final : public QvWiresRecorder<QvGiWorldDraw, QvWorldGeometryForwarder>
{
public:
  QvWiresWorldGeometry(QvGiWorldDraw& wrapped, std::vector<wrWire>& wires)
      : QvWiresRecorder(wrapped, wrapped.worldGeometry(), wires)
  {
  }
  QvGiWorldGeometry& worldGeometry() const override { return const_cast<QvWiresWorldGeometry&>(*this); }
  void reportExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum) override
  {
    m_target.reportExtents(minimum, maximum);
  }
};

// The recorder of a viewport draw: a silhouette's wires. Eye and device geometry, images
// and metafiles pass on unrecorded.
class QvSilhouetteViewportDraw final : public QvWiresRecorder<QvGiViewportDraw, QvViewportGeometryForwarder>
{
public:
  QvSilhouetteViewportDraw(QvGiViewportDraw& wrapped, std::vector<wrWire>& wires)
      : QvWiresRecorder(wrapped, wrapped.viewportGeometry(), wires)
  {
  }
  QvGiViewport& viewport() const override { return m_wrapped.viewport(); }
  QvGiViewportGeometry& viewportGeometry() const override { return const_cast<QvSilhouetteViewportDraw&>(*this); }
  QvDbObjectId viewportObjectId() const override { return m_wrapped.viewportObjectId(); }
  bool isValidViewportId(std::int32_t id) const override { return m_wrapped.isValidViewportId(id); }
  // Self-drawn objects have no place in a silhouette.
  void viewOwnerDraw(const QvGePoint3d&, const QvGeVector3d&, const QvGeVector3d&, const QvGiSelfGdiDrawable&, bool,
                     bool) override
  {
  }
};
