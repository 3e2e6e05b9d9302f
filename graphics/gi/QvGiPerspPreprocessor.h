#pragma once
#include "graphics/gi/QvGiBreakdown.h"
#include "graphics/gi/QvGiConveyorNode.h"

// Prepares eye-space geometry for a perspective projection: while enabled, curves,
// text, shapes and images become polylines and polygons, and straight-edged
// primitives and NURBS pass on. Disabled, the sources send straight to the target.
class QvGiPerspectivePreprocessor : public QvGiConveyorStage
{
  QV_DECLARE_MEMBERS(QvGiPerspectivePreprocessor);

  QvGiPerspectivePreprocessor();
  static QvSmartPtr<QvGiPerspectivePreprocessor> createObject();

  void setDeviation(const QvGiDeviation* deviation) { m_tessellator.setDeviation(deviation); }
  void setDeviationTable(const QvArray<double>& deviations) { m_tessellator.setDeviationTable(deviations); }
  void attachContext(QvGiConveyorContext* context) { m_tessellator.attachContext(context); }
  void enable(bool enabled);
  bool isEnabled() const { return m_enabled; }

  void emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform, std::uint32_t firstSegment,
                      std::uint32_t endSegment) override;
  // Without an extrusion the points pass with no normal; with one, the simplifier
  // makes the walls.
  void emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    const QvGeVector3d* extrusion, std::int32_t baseMarker) override;
  void emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                   const QvGeVector3d* extrusion) override;
  void emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third,
                         const QvGeVector3d* extrusion) override;
  void emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                  const QvGeVector3d* extrusion) override;
  void emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc, const QvGePoint3d& end, std::int32_t arcKind,
                      const QvGeVector3d* extrusion) override;
  void emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal, const QvGeVector3d& startVector,
               double sweepAngle, std::int32_t arcKind, const QvGeVector3d* extrusion) override;
  void emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t arcKind,
                       const QvGeVector3d* extrusion) override;
  void emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v, const char16_t* characters,
                std::int32_t length, bool raw, const QvGiTextStyle& style, const QvGeVector3d* extrusion) override;
  void emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v, std::int32_t shapeNumber,
                 const QvGiTextStyle& style, const QvGeVector3d* extrusion) override;
  void emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                       const QvGiRasterImage& image, const QvGePoint2d* boundary, std::int32_t boundaryCount,
                       std::uint32_t transparency, double brightness, double contrast, double fade) override;
  // Dropped.
  void emitMetafile(const QvGePoint3d&, const QvGeVector3d&, const QvGeVector3d&, const QvGiMetafile&, bool,
                    bool) override
  {
  }

protected:
  bool isTransparent() const override { return !m_enabled; }

private:
  // The simplifier's polylines and polygons leave for the target without normals.
  class Tessellator : public QvGiBreakdown
  {
  public:
    explicit Tessellator(QvGiPerspectivePreprocessor& stage)
        : QvGiBreakdown(stage)
        , m_owner(stage)
    {
    }
    void sinkPolyline(std::int32_t count, const QvGePoint3d* points) override;
    void sinkPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal) override;

  private:
    QvGiPerspectivePreprocessor& m_owner;
  };

  Tessellator m_tessellator;
  bool m_enabled = true;
};
