#pragma once
#include "graphics/gi/QvGiBreakdown.h"
#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiPathNode.h"

// Told once about each drawable that sent geometry into a selector.
class QvGiSelectionSink
{
public:
  virtual ~QvGiSelectionSink() = default;
  virtual void reportDrawable(const QvGiPathNode& drawable) = 0;
};

// A terminal stage for selection passes: whatever reaches it counts as a hit, so
// the first primitive of a drawable reports the drawable to the sink and marks its
// descriptor done, so the rest of the drawable is skipped; nothing passes on. Without a context, a current drawable or a
// sink nothing is reported.
class QvGiSelector : public QvGiConveyorStage
{
  QV_DECLARE_MEMBERS(QvGiSelector);

  QvGiSelector();
  static QvSmartPtr<QvGiSelector> createObject();

  void attachContext(QvGiConveyorContext* context);
  void setSelectionSink(QvGiSelectionSink* sink) { m_sink = sink; }

  // Broken into pieces that hit as polylines and polygons.
  void emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform, std::uint32_t firstSegment,
                      std::uint32_t endSegment) override;
  void emitPolyline(std::int32_t, const QvGePoint3d*, const QvGeVector3d*, const QvGeVector3d*, std::int32_t) override
  {
    hit();
  }
  void emitPolygon(std::int32_t, const QvGePoint3d*, const QvGeVector3d*, const QvGeVector3d*) override { hit(); }
  void emitXline(const QvGePoint3d&, const QvGePoint3d&) override { hit(); }
  void emitRay(const QvGePoint3d&, const QvGePoint3d&) override { hit(); }
  void emitMesh(std::uint32_t, std::uint32_t, const QvGePoint3d*, const EdgeAttributes*, const FaceAttributes*,
                const VertexAttributes*) override
  {
    hit();
  }
  void emitShell(std::int32_t, const QvGePoint3d*, std::int32_t, const std::int32_t*, const EdgeAttributes*,
                 const FaceAttributes*, const VertexAttributes*) override
  {
    hit();
  }
  void emitCircle3Points(const QvGePoint3d&, const QvGePoint3d&, const QvGePoint3d&, const QvGeVector3d*) override
  {
    hit();
  }
  void emitCircle(const QvGePoint3d&, double, const QvGeVector3d&, const QvGeVector3d*) override { hit(); }
  void emitArc3Points(const QvGePoint3d&, const QvGePoint3d&, const QvGePoint3d&, std::int32_t,
                      const QvGeVector3d*) override
  {
    hit();
  }
  void emitArc(const QvGePoint3d&, double, const QvGeVector3d&, const QvGeVector3d&, double, std::int32_t,
               const QvGeVector3d*) override
  {
    hit();
  }
  void emitEllipticArc(const QvGeEllipArc3d&, const QvGePoint3d*, std::int32_t, const QvGeVector3d*) override { hit(); }
  void emitNurbs(const QvGeNurbCurve3d&) override { hit(); }
  void emitText(const QvGePoint3d&, const QvGeVector3d&, const QvGeVector3d&, const char16_t*, std::int32_t, bool,
                const QvGiTextStyle&, const QvGeVector3d*) override
  {
    hit();
  }
  void emitShape(const QvGePoint3d&, const QvGeVector3d&, const QvGeVector3d&, std::int32_t, const QvGiTextStyle&,
                 const QvGeVector3d*) override
  {
    hit();
  }
  void emitRasterImage(const QvGePoint3d&, const QvGeVector3d&, const QvGeVector3d&, const QvGiRasterImage&,
                       const QvGePoint2d*, std::int32_t, std::uint32_t, double, double, double) override
  {
    hit();
  }
  void emitMetafile(const QvGePoint3d&, const QvGeVector3d&, const QvGeVector3d&, const QvGiMetafile&, bool,
                    bool) override
  {
    hit();
  }

protected:
  // Sources always send here; the target receives nothing.
  QvGiConveyorGeometry& entryGeometry() override { return *this; }

private:
  void hit();

  QvGiBreakdown m_breakdown;
  QvGiConveyorContext* m_context = nullptr;
  QvGiSelectionSink* m_sink = nullptr;
};
