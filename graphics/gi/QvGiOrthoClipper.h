#pragma once
#include "graphics/gi/QvGiOrthoPrismIntersector.h"
#include "graphics/gi/QvGiSpatialFilter.h"

#include <cstdint>

// Cuts geometry to a prism along Z: a boundary polygon in X and Y (two points stand
// for their rectangle) closed by an optional back plane (lower Z) and front plane
// (upper Z). The exact cutting is the prism intersector's; curves, polygons, meshes
// and text first pass a spatial filter, so that what lies wholly outside is dropped
// and, for a rectangular boundary, what lies wholly inside goes straight on.
// Without boundary and planes the stage is transparent.
class QvGiOrthoClipper : public QvGiConveyorStage
{
  QV_DECLARE_MEMBERS(QvGiOrthoClipper);

  QvGiOrthoClipper();

  QvGiConveyorOutput& outputSide() override { return m_output; }

  // The intersector keeps a shared reference to the array's buffer.
  void setBoundaryPoints(const QvGePoint2dArray& points, bool backClip, double backZ, bool frontClip, double frontZ);
  void setBoundary(std::int32_t count, const QvGePoint2d* points, bool backClip, double backZ, bool frontClip,
                   double frontZ);
  void boundary(QvGePoint2dArray& points, bool& backClip, double& backZ, bool& frontClip, double& frontZ) const;
  void setDeviation(const QvGiDeviation* deviation) { m_intersector.setDeviation(deviation); }
  void setDeviationTable(const QvArray<double>& deviations) { m_intersector.setDeviationTable(deviations); }
  void attachContext(QvGiConveyorContext* context) { m_intersector.setConveyorContext(context); }

  bool isRectangular() const { return m_rectangular; }
  // Two corners given with the first at the smaller x and the larger y: nothing
  // passes until the boundary is set again.
  bool dropsAll() const { return m_dropAll; }

  void emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform, std::uint32_t firstSegment,
                      std::uint32_t endSegment) override;
  void emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    const QvGeVector3d* extrusion, std::int32_t baseMarker) override;
  void emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                   const QvGeVector3d* extrusion) override;
  void emitXline(const QvGePoint3d& first, const QvGePoint3d& second) override;
  void emitRay(const QvGePoint3d& base, const QvGePoint3d& through) override;
  void emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices, const EdgeAttributes* edges,
                const FaceAttributes* faces, const VertexAttributes* vertexData) override;
  void emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                 const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                 const VertexAttributes* vertexData) override;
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
  void emitNurbs(const QvGeNurbCurve3d& curve) override;
  void emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v, const char16_t* characters,
                std::int32_t length, bool raw, const QvGiTextStyle& style, const QvGeVector3d* extrusion) override;
  void emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v, std::int32_t shapeNumber,
                 const QvGiTextStyle& style, const QvGeVector3d* extrusion) override;
  void emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                       const QvGiRasterImage& image, const QvGePoint2d* boundary, std::int32_t boundaryCount,
                       std::uint32_t transparency, double brightness, double contrast, double fade) override;
  void emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                    const QvGiMetafile& metafile, bool firstFlag, bool secondFlag) override;

protected:
  bool isTransparent() const override { return !m_active; }

private:
  // The stage's output, which also points the intersector and the filter's inside
  // output at the new target.
  class Output : public QvGiConveyorOutput
  {
  public:
    explicit Output(QvGiOrthoClipper& clipper)
        : m_clipper(clipper)
    {
    }
    void setTarget(QvGiConveyorGeometry& geometry) override;
    QvGiConveyorGeometry* target() const override { return m_clipper.target(); }

  private:
    QvGiOrthoClipper& m_clipper;
  };

  void boundaryChanged(bool wasActive);
  void rewire();
  // Where each kind of primitive goes while the stage is active.
  QvGiConveyorGeometry* toIntersector() const { return m_dropAll ? nullptr : m_toIntersector.target(); }
  QvGiConveyorGeometry* toFilter() const { return m_dropAll ? nullptr : m_toFilter.target(); }

  Output m_output;
  QvStaticRxObject<QvGiOrthoPrismIntersector> m_intersector;
  QvStaticRxObject<QvGiSpatialFilter> m_filter;
  QvGiConveyorConnector m_toIntersector;
  QvGiConveyorConnector m_toFilter;
  bool m_active = false;
  bool m_rectangular = false;
  bool m_dropAll = false;
};
