#pragma once
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiTextStyle.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What one primitive brought to the recording sink. Only the members its kind uses
// are filled; optional arguments that were absent stay empty.
struct RecordedPrimitive
{
  enum Kind
  {
    LwPolyline,
    Polyline,
    Polygon,
    Xline,
    Ray,
    Mesh,
    Shell,
    Circle3Points,
    Circle,
    Arc3Points,
    Arc,
    EllipticArc,
    Nurbs,
    Text,
    Shape,
    RasterImage,
    Metafile,
  };

  Kind kind = Polyline;
  // The points in argument order: polyline and polygon points, the two points of
  // xlines and rays, mesh and shell vertices, the three points of three-point
  // circles and arcs, the centre of circles and arcs, the position or origin of
  // text, shapes, images and metafiles.
  std::vector<QvGePoint3d> points;
  std::optional<QvGeVector3d> normal;
  std::optional<QvGeVector3d> extrusion;
  std::int32_t marker = -1;
  double radius = 0.0;
  QvGeVector3d startVector;
  double sweep = 0.0;
  std::int32_t arcKind = 0;
  // Elliptic arcs: the arc and its end-point override.
  std::optional<QvGeEllipArc3d> ellipse;
  std::vector<QvGePoint3d> endPoints;
  std::optional<QvGeNurbCurve3d> nurbs;
  // Lightweight polylines: the view passed, its transform and segment range.
  const QvGiPolyline* polyline = nullptr;
  std::optional<QvGeMatrix4x4> transform;
  std::uint32_t firstSegment = 0;
  std::uint32_t endSegment = 0;
  // Meshes and shells.
  std::uint32_t rows = 0;
  std::uint32_t columns = 0;
  std::vector<std::int32_t> faceList;
  bool hasEdges = false;
  bool hasFaces = false;
  bool hasVertexData = false;
  std::vector<std::uint16_t> edgeColors;
  std::vector<QvGeVector3d> faceNormals;
  std::vector<QvGeVector3d> vertexNormals;
  // Text, shapes, images and metafiles.
  QvGeVector3d u;
  QvGeVector3d v;
  std::u16string text;
  bool raw = false;
  std::optional<QvGiTextStyle> style;
  std::int32_t shapeNumber = 0;
  const QvGiRasterImage* image = nullptr;
  std::vector<QvGePoint2d> boundary;
  std::uint32_t transparency = 0;
  double brightness = 0.0;
  double contrast = 0.0;
  double fade = 0.0;
  const QvGiMetafile* metafile = nullptr;
  bool firstFlag = false;
  bool secondFlag = false;
  // The effective traits the context reported when the primitive arrived, when the
  // sink was given a context.
  std::optional<SubEntityTraitsRecord> traits;
};

// A conveyor sink that keeps every primitive it receives, with copies of its
// arguments, for tests to inspect in arrival order. Attach it as the target of a stage
// or of a vectorizer's output.
class RecordingGeometry : public QvGiConveyorGeometry
{
public:
  // With a context, each record keeps the effective traits in force.
  void setContext(QvGiConveyorContext* context) { m_context = context; }
  const std::vector<RecordedPrimitive>& primitives() const { return m_primitives; }
  std::size_t size() const { return m_primitives.size(); }
  const RecordedPrimitive& operator[](std::size_t index) const { return m_primitives.at(index); }
  const RecordedPrimitive& last() const { return m_primitives.back(); }
  void clear() { m_primitives.clear(); }
  // The number of primitives of one kind.
  std::size_t count(RecordedPrimitive::Kind kind) const;
  // The kinds in arrival order, by name ("polyline,circle"), for compact checks.
  std::string kinds() const;
  static const char* kindName(RecordedPrimitive::Kind kind);

  QV_CONVEYOR_GEOMETRY_OVERRIDES

private:
  RecordedPrimitive& add(RecordedPrimitive::Kind kind);

  std::vector<RecordedPrimitive> m_primitives;
  QvGiConveyorContext* m_context = nullptr;
};
