#pragma once
#include "graphics/gi/QvGiConveyorNode.h"

// Splits one stream into two: each primitive goes to the target of the ordinary
// output and then, with the same arguments, to the target of the second output.
// While either branch leads nowhere the sources send straight to the other one.
class QvGiConveyorEmbranchment : public QvGiConveyorStage
{
  QV_DECLARE_MEMBERS(QvGiConveyorEmbranchment);

  QvGiConveyorEmbranchment();
  static QvSmartPtr<QvGiConveyorEmbranchment> createObject();

  // Setting either target re-points the sources at the effective one.
  QvGiConveyorOutput& outputSide() override { return m_first; }
  // Its target starts at the shared empty geometry.
  QvGiConveyorOutput& secondOutputSide() { return m_second; }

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
  QvGiConveyorGeometry& entryGeometry() override;

private:
  class FirstOutput : public QvGiConveyorOutput
  {
  public:
    explicit FirstOutput(QvGiConveyorEmbranchment& stage)
        : m_stage(stage)
    {
    }
    void setTarget(QvGiConveyorGeometry& geometry) override;
    QvGiConveyorGeometry* target() const override { return m_stage.target(); }

  private:
    QvGiConveyorEmbranchment& m_stage;
  };
  class SecondOutput : public QvGiConveyorOutput
  {
  public:
    explicit SecondOutput(QvGiConveyorEmbranchment& stage)
        : m_stage(stage)
    {
    }
    void setTarget(QvGiConveyorGeometry& geometry) override;
    QvGiConveyorGeometry* target() const override { return m_target; }

  private:
    friend class QvGiConveyorEmbranchment;
    QvGiConveyorEmbranchment& m_stage;
    QvGiConveyorGeometry* m_target = sharedEmptyGeometry;
  };

  // Makes the call on the first target, then on the second.
  template <class Call> void both(Call call)
  {
    call(destination());
    call(*m_second.m_target);
  }

  FirstOutput m_first;
  SecondOutput m_second;
};
