#include "graphics/gi/RecordingGeometry.h"

namespace {

std::optional<QvGeVector3d> optionalVector(const QvGeVector3d* vector)
{
  if (!vector)
    return std::nullopt;
  return *vector;
}

void copyPoints(std::vector<QvGePoint3d>& into, const QvGePoint3d* points, std::int64_t count)
{
  if (points && count > 0)
    into.assign(points, points + count);
}

// Copies the attribute arrays the tests read: edge colours, face and vertex normals.
void copyAttributes(RecordedPrimitive& record, std::size_t edgeCount, std::size_t faceCount, std::size_t vertexCount,
                    const EdgeAttributes* edges, const FaceAttributes* faces, const VertexAttributes* vertexData)
{
  record.hasEdges = edges != nullptr;
  record.hasFaces = faces != nullptr;
  record.hasVertexData = vertexData != nullptr;
  if (edges && edges->colorIndices)
    record.edgeColors.assign(edges->colorIndices, edges->colorIndices + edgeCount);
  if (faces && faces->normals)
    record.faceNormals.assign(faces->normals, faces->normals + faceCount);
  if (vertexData && vertexData->normals)
    record.vertexNormals.assign(vertexData->normals, vertexData->normals + vertexCount);
}

} // namespace

RecordedPrimitive& RecordingGeometry::add(RecordedPrimitive::Kind kind)
{
  RecordedPrimitive& record = m_primitives.emplace_back();
  record.kind = kind;
  if (m_context)
    record.traits = m_context->currentEffectiveTraits();
  return record;
}

std::size_t RecordingGeometry::count(RecordedPrimitive::Kind kind) const
{
  std::size_t n = 0;
  for (const RecordedPrimitive& record : m_primitives)
    n += record.kind == kind ? 1 : 0;
  return n;
}

const char* RecordingGeometry::kindName(RecordedPrimitive::Kind kind)
{
  static const char* const names[] = {"lwpolyline", "polyline", "polygon", "xline",  "ray",     "mesh",
                                      "shell",      "circle3",  "circle",  "arc3",   "arc",     "ellipticarc",
                                      "nurbs",      "text",     "shape",   "raster", "metafile"};
  return names[kind];
}

std::string RecordingGeometry::kinds() const
{
  std::string text;
  for (const RecordedPrimitive& record : m_primitives) {
    if (!text.empty())
      text += ',';
    text += kindName(record.kind);
  }
  return text;
}

void RecordingGeometry::emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform,
                                       std::uint32_t firstSegment, std::uint32_t endSegment)
{
  RecordedPrimitive& record = add(RecordedPrimitive::LwPolyline);
  record.polyline = &polyline;
  if (transform)
    record.transform = *transform;
  record.firstSegment = firstSegment;
  record.endSegment = endSegment;
}

void RecordingGeometry::emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                     const QvGeVector3d* extrusion, std::int32_t baseMarker)
{
  RecordedPrimitive& record = add(RecordedPrimitive::Polyline);
  copyPoints(record.points, points, count);
  record.normal = optionalVector(normal);
  record.extrusion = optionalVector(extrusion);
  record.marker = baseMarker;
}

void RecordingGeometry::emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                    const QvGeVector3d* extrusion)
{
  RecordedPrimitive& record = add(RecordedPrimitive::Polygon);
  copyPoints(record.points, points, count);
  record.normal = optionalVector(normal);
  record.extrusion = optionalVector(extrusion);
}

void RecordingGeometry::emitXline(const QvGePoint3d& first, const QvGePoint3d& second)
{
  add(RecordedPrimitive::Xline).points = {first, second};
}

void RecordingGeometry::emitRay(const QvGePoint3d& base, const QvGePoint3d& through)
{
  add(RecordedPrimitive::Ray).points = {base, through};
}

void RecordingGeometry::emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                                 const EdgeAttributes* edges, const FaceAttributes* faces,
                                 const VertexAttributes* vertexData)
{
  RecordedPrimitive& record = add(RecordedPrimitive::Mesh);
  record.rows = rows;
  record.columns = columns;
  const std::size_t vertexCount = std::size_t(rows) * columns;
  copyPoints(record.points, vertices, std::int64_t(vertexCount));
  const std::size_t edgeCount =
      rows && columns ? std::size_t(rows) * (columns - 1) + std::size_t(rows - 1) * columns : 0;
  const std::size_t faceCount = rows && columns ? std::size_t(rows - 1) * (columns - 1) : 0;
  copyAttributes(record, edgeCount, faceCount, vertexCount, edges, faces, vertexData);
}

void RecordingGeometry::emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                                  const std::int32_t* faceList, const EdgeAttributes* edges,
                                  const FaceAttributes* faces, const VertexAttributes* vertexData)
{
  RecordedPrimitive& record = add(RecordedPrimitive::Shell);
  copyPoints(record.points, vertices, vertexCount);
  if (faceList && faceListSize > 0)
    record.faceList.assign(faceList, faceList + faceListSize);
  // Edges are counted over every loop, faces over the loops with a positive count.
  std::size_t edgeCount = 0, faceCount = 0;
  for (std::size_t i = 0; i < record.faceList.size();) {
    const std::int32_t n = record.faceList[i];
    const std::size_t size = std::size_t(n < 0 ? -std::int64_t(n) : n);
    edgeCount += size;
    faceCount += n > 0 ? 1 : 0;
    i += size + 1;
  }
  copyAttributes(record, edgeCount, faceCount, std::size_t(std::max(vertexCount, 0)), edges, faces, vertexData);
}

void RecordingGeometry::emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third,
                                          const QvGeVector3d* extrusion)
{
  RecordedPrimitive& record = add(RecordedPrimitive::Circle3Points);
  record.points = {first, second, third};
  record.extrusion = optionalVector(extrusion);
}

void RecordingGeometry::emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                                   const QvGeVector3d* extrusion)
{
  RecordedPrimitive& record = add(RecordedPrimitive::Circle);
  record.points = {centre};
  record.radius = radius;
  record.normal = normal;
  record.extrusion = optionalVector(extrusion);
}

void RecordingGeometry::emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc, const QvGePoint3d& end,
                                       std::int32_t arcKind, const QvGeVector3d* extrusion)
{
  RecordedPrimitive& record = add(RecordedPrimitive::Arc3Points);
  record.points = {start, onArc, end};
  record.arcKind = arcKind;
  record.extrusion = optionalVector(extrusion);
}

void RecordingGeometry::emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                                const QvGeVector3d& startVector, double sweepAngle, std::int32_t arcKind,
                                const QvGeVector3d* extrusion)
{
  RecordedPrimitive& record = add(RecordedPrimitive::Arc);
  record.points = {centre};
  record.radius = radius;
  record.normal = normal;
  record.startVector = startVector;
  record.sweep = sweepAngle;
  record.arcKind = arcKind;
  record.extrusion = optionalVector(extrusion);
}

void RecordingGeometry::emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t arcKind,
                                        const QvGeVector3d* extrusion)
{
  RecordedPrimitive& record = add(RecordedPrimitive::EllipticArc);
  record.ellipse = arc;
  copyPoints(record.endPoints, endPoints, 2);
  record.arcKind = arcKind;
  record.extrusion = optionalVector(extrusion);
}

void RecordingGeometry::emitNurbs(const QvGeNurbCurve3d& curve)
{
  add(RecordedPrimitive::Nurbs).nurbs = curve;
}

void RecordingGeometry::emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                                 const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style,
                                 const QvGeVector3d* extrusion)
{
  RecordedPrimitive& record = add(RecordedPrimitive::Text);
  record.points = {position};
  record.u = u;
  record.v = v;
  if (characters)
    record.text = length < 0 ? std::u16string(characters) : std::u16string(characters, std::size_t(length));
  record.raw = raw;
  record.style = style;
  record.extrusion = optionalVector(extrusion);
}

void RecordingGeometry::emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                                  std::int32_t shapeNumber, const QvGiTextStyle& style, const QvGeVector3d* extrusion)
{
  RecordedPrimitive& record = add(RecordedPrimitive::Shape);
  record.points = {position};
  record.u = u;
  record.v = v;
  record.shapeNumber = shapeNumber;
  record.style = style;
  record.extrusion = optionalVector(extrusion);
}

void RecordingGeometry::emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                        const QvGiRasterImage& image, const QvGePoint2d* boundary,
                                        std::int32_t boundaryCount, std::uint32_t transparency, double brightness,
                                        double contrast, double fade)
{
  RecordedPrimitive& record = add(RecordedPrimitive::RasterImage);
  record.points = {origin};
  record.u = u;
  record.v = v;
  record.image = &image;
  if (boundary && boundaryCount > 0)
    record.boundary.assign(boundary, boundary + boundaryCount);
  record.transparency = transparency;
  record.brightness = brightness;
  record.contrast = contrast;
  record.fade = fade;
}

void RecordingGeometry::emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                     const QvGiMetafile& metafile, bool firstFlag, bool secondFlag)
{
  RecordedPrimitive& record = add(RecordedPrimitive::Metafile);
  record.points = {origin};
  record.u = u;
  record.v = v;
  record.metafile = &metafile;
  record.firstFlag = firstFlag;
  record.secondFlag = secondFlag;
}
