#include "graphics/gi/QvGiXform.h"

#include "geometry/QvGeTolerance.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiPolyline.h"
#include "runtime/QvError.h"

#include <cmath>
#include <cstring>
#include <numbers>

QV_DEFINE_MEMBERS(QvGiXform, QvGiConveyorNode, u"QvGiXform")

namespace {

constexpr double kIdentityTolerance = 1e-10;

bool nearIdentity(const QvGeMatrix4x4& matrix)
{
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      if (std::fabs(matrix(row, column) - (row == column ? 1.0 : 0.0)) > kIdentityTolerance)
        return false;
  return true;
}

bool exactlyZero(const QvGeVector3d& vector)
{
  return vector.x == 0.0 && vector.y == 0.0 && vector.z == 0.0;
}

// The size of a face-list loop whose count is n, checked against what remains.
std::size_t loopSize(const std::int32_t* faceList, std::size_t at, std::size_t size)
{
  const std::int64_t n = faceList[at];
  const std::size_t length = std::size_t(n < 0 ? -n : n);
  if (length > size - at - 1)
    throw QvError(eInvalidInput);
  return length;
}

// Rebuilds one edge array so that edge j of each loop takes the value of edge n−1−j.
template <class T>
const T* reverseEdges(const T* values, std::vector<T>& buffer, const std::vector<std::int32_t>& faceList)
{
  if (!values)
    return nullptr;
  buffer.clear();
  std::size_t edge = 0;
  for (std::size_t i = 0; i < faceList.size();) {
    const std::size_t n = std::size_t(std::abs(std::int64_t(faceList[i])));
    for (std::size_t j = 0; j < n; ++j)
      buffer.push_back(values[edge + n - 1 - j]);
    edge += n;
    i += n + 1;
  }
  return buffer.data();
}

} // namespace

void QvGiXform::setTransform(const QvGeMatrix4x4& matrix)
{
  // The same matrix again (each model transform pushed or popped sets the eye stage's
  // anew) leaves everything as it is.
  if (std::memcmp(&matrix, &m_matrix, sizeof m_matrix) == 0)
    return;
  const bool wasIdentity = m_kind == XformKind::Identity;
  m_matrix = matrix;
  m_normalKept = false;
  m_mirrored = matrix.det3() < 0.0;
  m_affine = matrix(3, 0) == 0.0 && matrix(3, 1) == 0.0 && matrix(3, 2) == 0.0 && matrix(3, 3) == 1.0;
  if (nearIdentity(matrix)) {
    m_kind = XformKind::Identity;
  } else {
    const double scale = matrix.axisScale();
    const QvGeTolerance tolerance(1e-10, scale * 1e-10);
    if (!matrix.hasProjectiveRow() && matrix.isConformal(tolerance)) {
      m_kind = XformKind::Conformal;
      m_scale = scale;
    } else {
      m_kind = XformKind::General;
    }
  }
  if (wasIdentity != (m_kind == XformKind::Identity))
    updateSources();
}

void QvGiXform::TargetSide::setTarget(QvGiConveyorGeometry& geometry)
{
  m_stage.QvGiConveyorStage::outputSide().setTarget(geometry);
  m_stage.m_nextTransform = dynamic_cast<QvGiXform*>(&geometry);
}

namespace {

// m.mapPoint(p). Where m's fourth row is exactly 0, 0, 0, 1 (affine), that row is left
// out: it sums to exactly 1 for a finite point, and a point that is not finite maps to
// coordinates whose sum is not finite either, which then take the whole map.
[[gnu::always_inline]] inline QvGePoint3d mapThrough(const QvGeMatrix4x4& m, bool affine, const QvGePoint3d& p)
{
  if (affine) {
    const QvGePoint3d q = m.mapAffinePoint(p);
    if (std::isfinite(q.x + q.y + q.z))
      return q;
  }
  return m.mapPoint(p);
}

} // namespace

const QvGePoint3d* QvGiXform::mapPoints(std::int64_t count, const QvGePoint3d* points, const QvGiXform* first)
{
  if (count <= 0 || !points)
    return points;
  // The buffer only grows: most primitives are a few points, and resizing per call costs.
  if (m_points.size() < std::size_t(count))
    m_points.resize(std::size_t(count));
  QvGePoint3d* mapped = m_points.data();
  for (std::size_t i = 0; i < std::size_t(count); ++i) {
    const QvGePoint3d p = first ? mapThrough(first->m_matrix, first->m_affine, points[i]) : points[i];
    mapped[i] = mapThrough(m_matrix, m_affine, p);
  }
  return m_points.data();
}

const QvGeVector3d* QvGiXform::mapNormal(const QvGeVector3d* normal)
{
  if (!normal)
    return nullptr;
  // Most primitives of a drawing share one normal: the last one mapped is kept, matched
  // bit for bit (a zero's sign may show in what follows).
  if (!m_normalKept || std::memcmp(normal, &m_normalFrom, sizeof m_normalFrom) != 0) {
    m_normalFrom = *normal;
    m_normal = mapVector(*normal);
    m_normalZero = exactlyZero(m_normal);
    if (!m_normalZero)
      m_normal = m_normal / m_normal.norm();
    m_normalKept = true;
  }
  return m_normalZero ? nullptr : &m_normal;
}

const QvGeVector3d* QvGiXform::mapExtrusion(const QvGeVector3d* extrusion)
{
  if (!extrusion)
    return nullptr;
  m_extrusion = mapVector(*extrusion);
  return exactlyZero(m_extrusion) ? nullptr : &m_extrusion;
}

void QvGiXform::emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform, std::uint32_t firstSegment,
                               std::uint32_t endSegment)
{
  const QvGeMatrix4x4 combined = transform ? m_matrix * *transform : m_matrix;
  destination().emitLwPolyline(polyline, &combined, firstSegment, endSegment);
}

void QvGiXform::emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                             const QvGeVector3d* extrusion, std::int32_t baseMarker)
{
  if (QvGiXform* next = m_nextTransform) {
    const QvGePoint3d* mapped = next->mapPoints(count, points, this);
    next->destination().emitPolyline(count, mapped, next->mapNormal(mapNormal(normal)),
                                     next->mapExtrusion(mapExtrusion(extrusion)), baseMarker);
    return;
  }
  const QvGePoint3d* mapped = mapPoints(count, points);
  destination().emitPolyline(count, mapped, mapNormal(normal), mapExtrusion(extrusion), baseMarker);
}

void QvGiXform::emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                            const QvGeVector3d* extrusion)
{
  if (QvGiXform* next = m_nextTransform) {
    const QvGePoint3d* mapped = next->mapPoints(count, points, this);
    next->destination().emitPolygon(count, mapped, next->mapNormal(mapNormal(normal)),
                                    next->mapExtrusion(mapExtrusion(extrusion)));
    return;
  }
  const QvGePoint3d* mapped = mapPoints(count, points);
  destination().emitPolygon(count, mapped, mapNormal(normal), mapExtrusion(extrusion));
}

void QvGiXform::emitXline(const QvGePoint3d& first, const QvGePoint3d& second)
{
  destination().emitXline(mapPoint(first), mapPoint(second));
}

void QvGiXform::emitRay(const QvGePoint3d& base, const QvGePoint3d& through)
{
  destination().emitRay(mapPoint(base), mapPoint(through));
}

const VertexAttributes* QvGiXform::mapVertexNormals(std::int64_t count, const VertexAttributes* vertexData)
{
  if (!vertexData || !vertexData->normals || count <= 0)
    return vertexData;
  m_vertexData = *vertexData;
  m_vertexNormals.resize(std::size_t(count));
  for (std::size_t i = 0; i < m_vertexNormals.size(); ++i)
    m_vertexNormals[i] = mapVector(vertexData->normals[i]);
  m_vertexData.normals = m_vertexNormals.data();
  return &m_vertexData;
}

void QvGiXform::emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                         const EdgeAttributes* edges, const FaceAttributes* faces, const VertexAttributes* vertexData)
{
  const std::int64_t vertexCount = std::int64_t(rows) * columns;
  const QvGePoint3d* mapped = mapPoints(vertexCount, vertices);
  vertexData = mapVertexNormals(vertexCount, vertexData);
  if (faces && faces->normals && rows > 1 && columns > 1) {
    m_faces = *faces;
    m_faceNormals.resize(std::size_t(rows - 1) * (columns - 1));
    for (std::size_t i = 0; i < m_faceNormals.size(); ++i)
      m_faceNormals[i] = mapVector(faces->normals[i]);
    m_faces.normals = m_faceNormals.data();
    faces = &m_faces;
  }
  destination().emitMesh(rows, columns, mapped, edges, faces, vertexData);
}

void QvGiXform::reverseLoops(std::int32_t faceListSize, const std::int32_t* faceList, const EdgeAttributes* edges)
{
  const std::size_t size = std::size_t(faceListSize);
  m_faceList.resize(size);
  for (std::size_t i = 0; i < size;) {
    const std::size_t n = loopSize(faceList, i, size);
    m_faceList[i] = faceList[i];
    if (n > 0) {
      m_faceList[i + 1] = faceList[i + 1];
      for (std::size_t k = 1; k < n; ++k)
        m_faceList[i + 1 + k] = faceList[i + 1 + n - k];
    }
    i += n + 1;
  }
  if (!edges)
    return;
  m_edges.colorIndices = reverseEdges(edges->colorIndices, m_edgeColors, m_faceList);
  m_edges.trueColors = reverseEdges(edges->trueColors, m_edgeTrueColors, m_faceList);
  m_edges.layerIds = reverseEdges(edges->layerIds, m_edgeLayers, m_faceList);
  m_edges.linetypeIds = reverseEdges(edges->linetypeIds, m_edgeLinetypes, m_faceList);
  m_edges.selectionMarkers = reverseEdges(edges->selectionMarkers, m_edgeMarkers, m_faceList);
  m_edges.visibility = reverseEdges(edges->visibility, m_edgeVisibility, m_faceList);
}

void QvGiXform::emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                          const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                          const VertexAttributes* vertexData)
{
  const QvGePoint3d* mapped = mapPoints(vertexCount, vertices);
  vertexData = mapVertexNormals(vertexCount, vertexData);
  if (faces && faces->normals && faceList && faceListSize > 0) {
    m_faces = *faces;
    m_faceNormals.clear();
    std::size_t face = 0;
    for (std::size_t i = 0; i < std::size_t(faceListSize);) {
      const std::size_t n = loopSize(faceList, i, std::size_t(faceListSize));
      if (faceList[i] > 0)
        m_faceNormals.push_back(mapVector(faces->normals[face++]));
      i += n + 1;
    }
    m_faces.normals = m_faceNormals.data();
    faces = &m_faces;
  }
  if (m_mirrored && faceList && faceListSize > 0) {
    reverseLoops(faceListSize, faceList, edges);
    faceList = m_faceList.data();
    if (edges)
      edges = &m_edges;
  }
  destination().emitShell(vertexCount, mapped, faceListSize, faceList, edges, faces, vertexData);
}

bool QvGiXform::fitArc(const QvGePoint3d& p1, const QvGePoint3d& p2, const QvGePoint3d& p3, FitFailure failure)
{
  QvGeStatus status = kGeStatusOk;
  m_circArc.assignThroughPoints(p1, p2, p3, status);
  if (status == kGeStatusOk)
    return true;
  const QvGePoint3d points[] = {mapPoint(p1), mapPoint(p2), mapPoint(p3), mapPoint(p1)};
  std::int32_t count = failure == FitFailure::ClosedArc ? 4 : 3;
  if (failure == FitFailure::Circle && (p2 - p1).cross(p3 - p2).norm() > 1e-10)
    count = 1;
  destination().emitPolyline(count, points, nullptr, nullptr, -1);
  return false;
}

void QvGiXform::sendArcAsEllipse(const QvGePoint3d* endPoints, std::int32_t arcKind, const QvGeVector3d* extrusion)
{
  m_ellipse.assignFromCircArc(m_circArc);
  m_ellipse.applyMatrix(m_matrix);
  destination().emitEllipticArc(m_ellipse, endPoints, arcKind, mapExtrusion(extrusion));
}

void QvGiXform::emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third,
                                  const QvGeVector3d* extrusion)
{
  if (m_kind != XformKind::General) {
    const QvGeVector3d* mappedExtrusion = m_kind == XformKind::Identity ? extrusion : mapExtrusion(extrusion);
    destination().emitCircle3Points(mapPoint(first), mapPoint(second), mapPoint(third), mappedExtrusion);
    return;
  }
  if (!fitArc(first, second, third, FitFailure::Circle))
    return;
  m_circArc.assignCircle(m_circArc.center(), m_circArc.normal(), m_circArc.radius());
  sendArcAsEllipse(nullptr, kGiArcSimple, extrusion);
}

void QvGiXform::emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                           const QvGeVector3d* extrusion)
{
  if (m_kind == XformKind::Identity) {
    destination().emitCircle(centre, radius, normal, extrusion);
    return;
  }
  if (m_kind == XformKind::Conformal) {
    QvGeVector3d mappedNormal = mapVector(normal);
    if (!exactlyZero(mappedNormal))
      mappedNormal = mappedNormal / mappedNormal.norm();
    destination().emitCircle(mapPoint(centre), radius * m_scale, mappedNormal, mapExtrusion(extrusion));
    return;
  }
  if (radius == 0.0) {
    const QvGePoint3d point = mapPoint(centre);
    destination().emitPolyline(1, &point, nullptr, nullptr, -1);
    return;
  }
  m_circArc.assignCircle(centre, normal, radius);
  m_ellipse.assignFromCircArc(m_circArc);
  m_ellipse.applyMatrix(m_matrix);
  m_endPoints[0] = m_ellipse.evaluate(m_ellipse.startAngle());
  m_endPoints[1] = m_endPoints[0];
  destination().emitEllipticArc(m_ellipse, m_endPoints, kGiArcSimple, mapExtrusion(extrusion));
}

void QvGiXform::emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc, const QvGePoint3d& end,
                               std::int32_t arcKind, const QvGeVector3d* extrusion)
{
  if (m_kind != XformKind::General) {
    const QvGeVector3d* mappedExtrusion = m_kind == XformKind::Identity ? extrusion : mapExtrusion(extrusion);
    destination().emitArc3Points(mapPoint(start), mapPoint(onArc), mapPoint(end), arcKind, mappedExtrusion);
    return;
  }
  if (!fitArc(start, onArc, end, arcKind == kGiArcSimple ? FitFailure::OpenArc : FitFailure::ClosedArc))
    return;
  m_endPoints[0] = mapPoint(start);
  m_endPoints[1] = mapPoint(end);
  sendArcAsEllipse(m_endPoints, arcKind, extrusion);
}

void QvGiXform::emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                        const QvGeVector3d& startVector, double sweepAngle, std::int32_t arcKind,
                        const QvGeVector3d* extrusion)
{
  if (m_kind == XformKind::Identity) {
    destination().emitArc(centre, radius, normal, startVector, sweepAngle, arcKind, extrusion);
    return;
  }
  if (m_kind == XformKind::Conformal) {
    ConformalArc arc = mapConformal({centre, radius, normal, startVector});
    const QvGeVector3d* mappedExtrusion = mapExtrusion(extrusion);
    // A conformal stage next maps the arc in the same call.
    QvGiXform* last = this;
    if (m_nextTransform && m_nextTransform->m_kind == XformKind::Conformal) {
      last = m_nextTransform;
      arc = last->mapConformal(arc);
      mappedExtrusion = last->mapExtrusion(mappedExtrusion);
    }
    last->destination().emitArc(arc.centre, arc.radius, arc.normal, arc.start, sweepAngle, arcKind, mappedExtrusion);
    return;
  }
  if (sweepAngle < 0.0)
    m_circArc.assignArc(centre, normal, startVector, radius, sweepAngle, 0.0);
  else
    m_circArc.assignArc(centre, normal, startVector, radius, 0.0, sweepAngle);
  sendArcAsEllipse(nullptr, arcKind, extrusion);
}

void QvGiXform::emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t arcKind,
                                const QvGeVector3d* extrusion)
{
  if (m_kind == XformKind::Identity) {
    destination().emitEllipticArc(arc, endPoints, arcKind, extrusion);
    return;
  }
  m_ellipse = arc;
  m_ellipse.applyMatrix(m_matrix);
  if (endPoints) {
    m_endPoints[0] = mapPoint(endPoints[0]);
    m_endPoints[1] = mapPoint(endPoints[1]);
  }
  destination().emitEllipticArc(m_ellipse, endPoints ? m_endPoints : nullptr, arcKind, mapExtrusion(extrusion));
}

void QvGiXform::emitNurbs(const QvGeNurbCurve3d& curve)
{
  m_nurbs = curve;
  m_nurbs.purgeAuxiliaryPoints();
  m_nurbs.applyMatrix(m_matrix);
  destination().emitNurbs(m_nurbs);
}

void QvGiXform::emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                         const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style,
                         const QvGeVector3d* extrusion)
{
  destination().emitText(mapPoint(position), mapVector(u), mapVector(v), characters, length, raw, style,
                         mapExtrusion(extrusion));
}

void QvGiXform::emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                          std::int32_t shapeNumber, const QvGiTextStyle& style, const QvGeVector3d* extrusion)
{
  destination().emitShape(mapPoint(position), mapVector(u), mapVector(v), shapeNumber, style, mapExtrusion(extrusion));
}

void QvGiXform::emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                const QvGiRasterImage& image, const QvGePoint2d* boundary, std::int32_t boundaryCount,
                                std::uint32_t transparency, double brightness, double contrast, double fade)
{
  destination().emitRasterImage(mapPoint(origin), mapVector(u), mapVector(v), image, boundary, boundaryCount,
                                transparency, brightness, contrast, fade);
}

void QvGiXform::emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                             const QvGiMetafile& metafile, bool firstFlag, bool secondFlag)
{
  destination().emitMetafile(mapPoint(origin), mapVector(u), mapVector(v), metafile, firstFlag, secondFlag);
}
