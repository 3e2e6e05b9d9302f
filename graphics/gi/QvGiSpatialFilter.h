#pragma once
#include "geometry/QvGeExtents3d.h"
#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiExtCalc.h"

#include <cstdint>

// A stage that cuts nothing: it measures each primitive's extents with an extents
// accumulator and hands the whole primitive to its inside, straddling or outside
// output, by a 2D box in X and Y and optional lower and upper Z limits. Infinite
// lines, and primitives the accumulator does not measure (text, shapes, metafiles),
// always straddle. With an empty box and no limit it is inactive: its sources send
// straight to the outside output's destination.
class QvGiSpatialFilter : public QvRxObject, public QvGiConveyorGeometry
{
  QV_DECLARE_MEMBERS(QvGiSpatialFilter);

  QvGiSpatialFilter();
  QvGiSpatialFilter(const QvGiSpatialFilter&) = delete;
  QvGiSpatialFilter& operator=(const QvGiSpatialFilter&) = delete;

  enum Place
  {
    kInside,
    kStraddling,
    kOutside,
  };

  QvGiConveyorInput& input() { return m_input; }
  QvGiConveyorOutput& insideOutput() { return m_outputs[kInside]; }
  QvGiConveyorOutput& straddlingOutput() { return m_outputs[kStraddling]; }
  QvGiConveyorOutput& outsideOutput() { return m_outputs[kOutside]; }

  // Setting re-points every source.
  void set(const Extents2dBox& box, bool clipLowerZ, double lowerZ, bool clipUpperZ, double upperZ);
  void get(Extents2dBox& box, bool& clipLowerZ, double& lowerZ, bool& clipUpperZ, double& upperZ) const;
  bool isActive() const { return m_clipLowerZ || m_clipUpperZ || m_box.isOrdered(); }
  // Exact comparisons: touching the box from inside is inside, from outside
  // straddling; an invalid box is outside.
  Place classify(const QvGeExtents3d& extents) const;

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

private:
  class Input : public QvGiConveyorInput
  {
  public:
    explicit Input(QvGiSpatialFilter& filter)
        : m_filter(filter)
    {
    }
    void attachSource(QvGiConveyorOutput& source) override;
    void detachSource(QvGiConveyorOutput& source) override { m_filter.m_sources.detach(source); }

  private:
    QvGiSpatialFilter& m_filter;
  };
  // Setting a destination only records it.
  class Output : public QvGiConveyorOutput
  {
  public:
    void setTarget(QvGiConveyorGeometry& geometry) override { m_destination = &geometry; }
    QvGiConveyorGeometry* target() const override { return m_destination; }

  private:
    QvGiConveyorGeometry* m_destination = sharedEmptyGeometry;
  };

  QvGiConveyorGeometry& entryGeometry();
  // Measures the primitive by calling it on the accumulator, then sends it to the
  // output its extents choose.
  template <class Call> void route(const Call& call);
  template <class Call> void routeUnbounded(const Call& call);

  Input m_input;
  Output m_outputs[3];
  QvGiConveyorSources m_sources;
  Extents2dBox m_box{{1e20, 1e20}, {-1e20, -1e20}};
  bool m_clipLowerZ = false;
  double m_lowerZ = 0.0;
  bool m_clipUpperZ = false;
  double m_upperZ = 0.0;
  QvStaticRxObject<QvGiExtAccum> m_extents;
};
