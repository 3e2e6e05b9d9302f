#pragma once
#include "geometry/QvGeExtents3d.h"
#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiGeometrySimplifier.h"

#include <cstdint>
#include <vector>

// Removes the parts of lines that lie behind filled faces, in the device space of the
// geometry it receives (x and y on the output, z depth, smaller z nearer). While
// enabled it swallows everything: the simplifier reduces each primitive to polylines
// and triangles, which are stored; process cuts every stored segment at the edges of
// the stored triangles and sends each piece no triangle covers on as a two-point
// polyline at z = 0, then forgets what it stored. Triangles only hide. A grid of
// about one segment per cell keeps each segment to the triangles near it. While
// disabled the stage is not in the data path.
class QvGiHLRemover : public QvGiConveyorNodeImpl, public QvGiGeometrySimplifier
{
  QV_DECLARE_MEMBERS(QvGiHLRemover);

  void attachContext(QvGiConveyorContext* context) { QvGiGeometrySimplifier::attachContext(context); }
  // Redirects every source: into this stage when on, straight to the target when off.
  void enable(bool on);
  bool isEnabled() const { return m_enabled; }
  // Emits the visible pieces of everything stored and clears the store. An abort
  // requested through the context stops it, keeping the store for a later run.
  void process();

  std::uint32_t segmentCount() const { return m_segmentCount; }
  std::uint32_t triangleCount() const { return std::uint32_t(m_triangles.size()); }

  void emitRasterImage(const QvGePoint3d&, const QvGeVector3d&, const QvGeVector3d&, const QvGiRasterImage&,
                       const QvGePoint2d*, std::int32_t, std::uint32_t, double, double, double) override
  {
  }
  void sinkPolyline(std::int32_t count, const QvGePoint3d* points) override;
  void sinkTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2, const QvGeVector3d* normal) override;

protected:
  QvGiConveyorGeometry& stageGeometry() override { return *this; }
  bool isTransparent() const override { return !m_enabled; }

private:
  struct PolylineData
  {
    std::int32_t color = 0;
    std::int32_t lineweight = 0;
    std::vector<QvGePoint3d> points;
  };
  struct TriangleData
  {
    QvGePoint3d vertices[3];
    std::int32_t color = 0;
    std::int32_t lineweight = 0;
    QvGeVector3d normal;
    double d = 0.0;
  };
  class Grid;

  void clear();
  // The pieces of every stored segment as they are: nothing can hide them.
  void emitAllVisible();
  void emitRun(const PolylineData& polyline, const QvGePoint2d& from, const QvGePoint2d& to);

  std::vector<PolylineData> m_polylines;
  std::vector<TriangleData> m_triangles;
  std::uint32_t m_segmentCount = 0;
  bool m_enabled = false;
  QvGeExtents3d m_extents;
};
