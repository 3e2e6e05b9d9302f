#pragma once
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "graphics/gi/QvGiConveyorNode.h"

#include <cstdint>
#include <vector>

// How a transform stage treats its matrix.
enum class XformKind : std::int32_t
{
  // Every entry within 1e-10 of the identity: the stage steps out of the chain.
  Identity = 0,
  // Perpendicular axes of one length: circles and arcs keep their kind.
  Conformal = 1,
  // Anything else: circles and arcs become elliptical arcs.
  General = 2,
};

// The stage that applies one matrix to every primitive passing through it. With the
// identity matrix it is transparent and sees no geometry. The pointers it passes on
// point into its own buffers and are valid only during the call.
class QvGiXform : public QvGiConveyorStage
{
  QV_DECLARE_MEMBERS(QvGiXform);

  void setTransform(const QvGeMatrix4x4& matrix);
  QvGeMatrix4x4 transform() const { return m_matrix; }
  XformKind kind() const { return m_kind; }
  bool mirrored() const { return m_mirrored; }
  QvGiConveyorOutput& outputSide() override { return m_targetSide; }

  QV_CONVEYOR_GEOMETRY_OVERRIDES

protected:
  bool isTransparent() const override { return m_kind == XformKind::Identity; }

private:
  // The output side of every stage, which also notes whether the target is a transform
  // stage too: polylines, polygons and arcs then take both matrices in one call.
  class TargetSide : public QvGiConveyorOutput
  {
  public:
    explicit TargetSide(QvGiXform& stage)
        : m_stage(stage)
    {
    }
    void setTarget(QvGiConveyorGeometry& geometry) override;
    QvGiConveyorGeometry* target() const override { return m_stage.target(); }

  private:
    QvGiXform& m_stage;
  };

  QvGePoint3d mapPoint(const QvGePoint3d& point) const { return m_matrix.mapPoint(point); }
  QvGeVector3d mapVector(const QvGeVector3d& v) const { return m_matrix.mapVector(v); }
  // The points mapped into this stage's buffer; with first, through its matrix before
  // this one's, each point as the two stages one after the other map it.
  const QvGePoint3d* mapPoints(std::int64_t count, const QvGePoint3d* points, const QvGiXform* first = nullptr);
  // A circular arc: its centre, radius, normal (not always of unit length) and start vector.
  struct ConformalArc
  {
    QvGePoint3d centre;
    double radius;
    QvGeVector3d normal;
    QvGeVector3d start;
  };
  // The arc as a conformal matrix maps it.
  [[gnu::always_inline]] ConformalArc mapConformal(const ConformalArc& arc) const
  {
    // The rebuilt normal keeps start vector, second axis and normal right-handed under a
    // mirroring matrix too, so the sweep passes on unchanged.
    const QvGeVector3d start = mapVector(arc.start);
    const QvGeVector3d second = mapVector(arc.normal.cross(arc.start));
    return {mapPoint(arc.centre), arc.radius * m_scale, start.cross(second), start};
  }
  // The mapped normal, normalised, or null when it maps to exactly zero.
  const QvGeVector3d* mapNormal(const QvGeVector3d* normal);
  // The mapped extrusion keeping its length, or null when it maps to exactly zero.
  const QvGeVector3d* mapExtrusion(const QvGeVector3d* extrusion);
  // A copy of the vertex attributes with mapped normals, when they carry normals.
  const VertexAttributes* mapVertexNormals(std::int64_t count, const VertexAttributes* vertexData);
  // How a three-point curve that fits no arc is sent.
  enum class FitFailure
  {
    // Its three points when they are collinear, else its first point alone.
    Circle,
    // Its three points.
    OpenArc,
    // Its three points and the first again.
    ClosedArc,
  };
  // Fits an arc through three points for the general kind, or sends a polyline as the
  // failure kind says when they define none; true when the arc is in m_circArc.
  bool fitArc(const QvGePoint3d& p1, const QvGePoint3d& p2, const QvGePoint3d& p3, FitFailure failure);
  // Sends m_circArc as an elliptical arc transformed by the matrix.
  void sendArcAsEllipse(const QvGePoint3d* endPoints, std::int32_t arcKind, const QvGeVector3d* extrusion);
  // The shell's face list with every loop's winding reversed, edge attributes to match.
  void reverseLoops(std::int32_t faceListSize, const std::int32_t* faceList, const EdgeAttributes* edges);

  QvGeMatrix4x4 m_matrix;
  double m_scale = 1.0;
  XformKind m_kind = XformKind::Identity;
  bool m_mirrored = false;
  // The fourth row is exactly 0, 0, 0, 1.
  bool m_affine = true;
  TargetSide m_targetSide{*this};
  // The target when it is a transform stage, else null; set with the target.
  QvGiXform* m_nextTransform = nullptr;
  std::vector<QvGePoint3d> m_points;
  std::vector<QvGeVector3d> m_faceNormals;
  std::vector<QvGeVector3d> m_vertexNormals;
  std::vector<std::int32_t> m_faceList;
  std::vector<std::uint16_t> m_edgeColors;
  std::vector<std::uint32_t> m_edgeTrueColors;
  std::vector<QvDbObjectId> m_edgeLayers;
  std::vector<QvDbObjectId> m_edgeLinetypes;
  std::vector<std::int32_t> m_edgeMarkers;
  std::vector<std::uint8_t> m_edgeVisibility;
  // The last normal mapped (m_normalFrom) and what it mapped to, kept until the matrix
  // changes.
  QvGeVector3d m_normal;
  QvGeVector3d m_normalFrom;
  bool m_normalKept = false;
  bool m_normalZero = false;
  QvGeVector3d m_extrusion;
  EdgeAttributes m_edges;
  FaceAttributes m_faces;
  VertexAttributes m_vertexData;
  QvGeCircArc3d m_circArc;
  QvGeEllipArc3d m_ellipse;
  QvGeNurbCurve3d m_nurbs;
  QvGePoint3d m_endPoints[2];
};
