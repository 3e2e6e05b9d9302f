#pragma once
#include "geometry/QvGeArrays.h"
#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiGeometrySimplifier.h"
#include "graphics/gi/QvGiOrthoPrismIntersector.h"

#include <array>
#include <cstdint>

// Tells whether geometry meets a box: a rectangle in x and y, optionally bounded by a
// front plane (z below it is out) and a back plane (z above it is out). Geometry that
// certainly meets the box sends an empty polyline on; geometry that certainly misses
// it sends nothing; what the quick tests leave open is clipped to the box by an inner
// prism intersector, whose output goes on. The target is meant to report every
// drawable that sends anything. With a point rectangle and no plane the stage is
// transparent.
class QvGiRectIntersDetector : public QvGiConveyorNodeImpl, public QvGiGeometrySimplifier
{
  QV_DECLARE_MEMBERS(QvGiRectIntersDetector);

  // What a segment between two region codes tells.
  enum Transition : std::int32_t
  {
    kMisses = 0,
    kUndecided = 1,
    kMeets = 2,
  };

  QvGiRectIntersDetector();
  ~QvGiRectIntersDetector() override;

  // The first two points are the rectangle's corners, in any order; the prism gets
  // them all as its boundary. Fewer than two throw QvError_InvalidIndex.
  void setRectangle(const QvGePoint2dArray& points, bool front, double frontZ, bool back, double backZ);
  void setRectangle(const QvGePoint2d& first, const QvGePoint2d& second, bool front, double frontZ, bool back,
                    double backZ);
  // The lower and upper corners; a depth is written only while its plane is on.
  void rectangle(QvGePoint2dArray& points, bool& front, double& frontZ, bool& back, double& backZ) const;
  void attachContext(QvGiConveyorContext* context);

  // The region code of a point, 9·cx + 3·cy + cz with 0 below, 1 within, 2 above the
  // box on each axis; 13 is inside.
  std::int32_t regionCode(const QvGePoint3d& point) const;
  Transition transition(std::int32_t fromCode, std::int32_t toCode) const;

  void emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    const QvGeVector3d* extrusion, std::int32_t baseMarker) override;
  void emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                   const QvGeVector3d* extrusion) override;
  void emitXline(const QvGePoint3d& first, const QvGePoint3d& second) override;
  void emitRay(const QvGePoint3d& base, const QvGePoint3d& through) override;
  void emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                       const QvGiRasterImage& image, const QvGePoint2d* boundary, std::int32_t boundaryCount,
                       std::uint32_t transparency, double brightness, double contrast, double fade) override;
  void emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                    const QvGiMetafile& metafile, bool firstFlag, bool secondFlag) override;
  void sinkPolyline(std::int32_t count, const QvGePoint3d* points) override;
  void sinkTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2, const QvGeVector3d* normal) override;
  void sinkFilledShape(std::int32_t entries, const std::int32_t* loops, const QvGeVector3d* normal) override;

protected:
  QvGiConveyorGeometry& stageGeometry() override { return *this; }
  bool isTransparent() const override { return !isActive(); }

private:
  bool isActive() const;
  bool needsSimplifier(const QvGeVector3d* extrusion) const;
  void rectangleChanged(bool wasActive);
  void signalDetection();
  bool currentDrawableReported() const;
  bool regionTest(std::int32_t count, const QvGePoint3d* points, bool closed);
  void polygonTest(std::int32_t count, const QvGePoint3d* points);
  void edgeOnTest(std::int32_t count, const QvGePoint3d* points);
  // The box's section by the plane through origin, in the plane's frame; false when
  // there is none.
  bool sectionInPlane(const QvGePoint3d& origin, const QvGeVector3d& normal, QvGePoint2dArray& section) const;

  QvGePoint2d m_corner0;
  QvGePoint2d m_corner1;
  double m_frontZ = 0.0;
  double m_backZ = 0.0;
  bool m_front = false;
  bool m_back = false;
  QvSmartPtr<QvGiOrthoPrismIntersector> m_prism;
  QvGiConveyorConnector m_connector;
  std::array<std::int32_t, 27 * 27> m_table{};
};
