#pragma once
#include "graphics/gi/QvGiGeometrySimplifier.h"

// A simplifier a stage holds to break primitives down: the polylines, polygons and
// shells it makes of them go back to the stage's own geometry operations.
class QvGiBreakdown : public QvGiGeometrySimplifier
{
public:
  explicit QvGiBreakdown(QvGiConveyorGeometry& stage)
      : m_stage(stage)
  {
  }
  void emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    const QvGeVector3d* extrusion, std::int32_t baseMarker) override
  {
    m_stage.emitPolyline(count, points, normal, extrusion, baseMarker);
  }
  void emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                   const QvGeVector3d* extrusion) override
  {
    m_stage.emitPolygon(count, points, normal, extrusion);
  }
  void emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                 const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                 const VertexAttributes* vertexData) override
  {
    m_stage.emitShell(vertexCount, vertices, faceListSize, faceList, edges, faces, vertexData);
  }

protected:
  QvGiConveyorGeometry& stage() const { return m_stage; }

private:
  QvGiConveyorGeometry& m_stage;
};
