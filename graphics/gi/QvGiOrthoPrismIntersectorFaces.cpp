#include "geometry/QvGePlane.h"
#include "geometry/QvGePlaneFit.h"
#include "graphics/gi/QvGiLoopNesting.h"
#include "graphics/gi/QvGiOrthoPrismIntersector.h"
#include "graphics/gi/QvGiSegmentClipping.h"
#include "platform/QvPolygonClipper.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr QvGeTolerance kFaceTolerance(1e-8, 1e-8);
constexpr std::uint32_t kByColorMethod = 0xC2000000u;
constexpr std::uint32_t kDefaultVertexColor = kByColorMethod | 0xFFFF00u;

// Barycentric weights of p over the triangle; false when the triangle is
// degenerate.
bool weightsOver(const QvGePoint3d& c0, const QvGePoint3d& c1, const QvGePoint3d& c2, const QvGePoint3d& p,
                 double weights[3])
{
  const QvGeVector3d v0 = c1 - c0;
  const QvGeVector3d v1 = c2 - c0;
  const QvGeVector3d v2 = p - c0;
  const double d00 = v0.dot(v0);
  const double d01 = v0.dot(v1);
  const double d11 = v1.dot(v1);
  const double denominator = d00 * d11 - d01 * d01;
  if (!(denominator > 1e-20 * d00 * d11) || v0.cross(v1).isZeroLength())
    return false;
  const double d20 = v2.dot(v0);
  const double d21 = v2.dot(v1);
  weights[1] = (d11 * d20 - d01 * d21) / denominator;
  weights[2] = (d00 * d21 - d01 * d20) / denominator;
  weights[0] = 1.0 - weights[1] - weights[2];
  return true;
}

std::uint32_t blendChannel(const std::uint32_t colors[3], const double weights[3], int shift)
{
  double h = 0.0;
  for (int k = 0; k < 3; ++k)
    h += weights[k] * static_cast<double>((colors[k] >> shift) & 0xFFu);
  double value = std::floor(h);
  if (h - value >= 0.5)
    value += 1.0;
  return static_cast<std::uint32_t>(std::clamp(value, 0.0, 255.0)) << shift;
}

// An edge of a piece runs along an input edge.
bool edgesOverlap(const QvGePoint3d& p, const QvGePoint3d& q, const QvGePoint3d& a, const QvGePoint3d& b)
{
  auto liesOn = [](const QvGePoint3d& x, const QvGePoint3d& s, const QvGePoint3d& e) {
    const QvGeVector3d se = e - s;
    const double lengthSquared = se.normSquared();
    double t = lengthSquared > 0.0 ? (x - s).dot(se) / lengthSquared : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return x.distance(s + se * t) <= kFaceTolerance.equalPoint;
  };
  if (a.coincides(b, kFaceTolerance))
    return liesOn(a, p, q);
  if (p.coincides(q, kFaceTolerance))
    return liesOn(p, a, b);
  if (!(q - p).parallelWithin(b - a, kFaceTolerance))
    return false;
  return liesOn(a, p, q) || liesOn(b, p, q) || liesOn(p, a, b);
}

} // namespace

void interpolateVertexAttributes(QvArray<QvGeVector3d>& normalsOut, QvArray<std::uint32_t>& colorsOut,
                                 const VertexAttributes& vertexData, const QvGePoint3d* vertices,
                                 const std::int32_t* loop, std::int32_t loopCount, const QvGePoint3d& point)
{
  if (!vertexData.normals && !vertexData.trueColors)
    return;
  std::int32_t corners[3] = {-1, -1, -1};
  double weights[3] = {0.0, 0.0, 0.0};
  bool found = false;
  if (vertices && loop && loopCount == 3) {
    double w[3];
    if (weightsOver(vertices[loop[0]], vertices[loop[1]], vertices[loop[2]], point, w)) {
      for (int k = 0; k < 3; ++k) {
        corners[k] = loop[k];
        weights[k] = w[k];
      }
      found = true;
    }
    else {
      // Corners on one line blend nothing: the nearest corner's attributes.
      std::int32_t nearest = loop[0];
      for (std::int32_t k = 1; k < loopCount; ++k) {
        if (vertices[loop[k]].distance(point) < vertices[nearest].distance(point))
          nearest = loop[k];
      }
      corners[0] = corners[1] = corners[2] = nearest;
      weights[0] = 1.0;
      found = true;
    }
  }
  if (vertexData.normals) {
    QvGeVector3d normal;
    for (int k = 0; found && k < 3; ++k)
      normal += vertexData.normals[corners[k]] * weights[k];
    normalsOut.append(normal);
  }
  if (vertexData.trueColors) {
    if (!found) {
      colorsOut.append(kDefaultVertexColor);
    } else {
      const std::uint32_t colors[3] = {vertexData.trueColors[corners[0]], vertexData.trueColors[corners[1]],
                                       vertexData.trueColors[corners[2]]};
      colorsOut.append(kByColorMethod | blendChannel(colors, weights, 16) | blendChannel(colors, weights, 8) |
                       blendChannel(colors, weights, 0));
    }
  }
}

void QvGiOrthoPrismIntersector::emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                                         const EdgeAttributes* edges, const FaceAttributes* faces,
                                         const VertexAttributes* vertexData)
{
  if (rows == 0 || columns == 0 || !vertices)
    return;
  struct MeshScope
  {
    bool& inProgress;
    ~MeshScope() { inProgress = false; }
  } scope{m_meshInProgress};
  m_meshInProgress = true;
  // The mesh's edges are clipped without the normal or extrusion of an earlier
  // polyline.
  m_currentExtrusion = nullptr;
  m_currentNormal = nullptr;
  // The simplifier fills and outlines it as the render mode and fill say: its
  // triangles come back through sinkTriangle, its edges through sinkPolyline.
  QvGiGeometrySimplifier::emitMesh(rows, columns, vertices, edges, faces, vertexData);
}

void QvGiOrthoPrismIntersector::sinkTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2,
                                             const QvGeVector3d* normal)
{
  // Triangles of other tessellations have no mesh to take corners from; shells and
  // polygons are clipped before they are triangulated.
  if (!m_meshInProgress)
    return;
  const QvGePoint3d* vertices = vertexList();
  const std::int32_t indices[3] = {i0, i1, i2};
  const QvGePoint3d corners[3] = {vertices[i0], vertices[i1], vertices[i2]};
  QvGiContourList3d contours;
  clipPolygonAgainstPrism(3, corners, contours);
  FaceAttributes faceData;
  faceData.normals = normal;
  const VertexAttributes* meshData = vertexAttributes();
  QvGiConveyorGeometry& out = output();
  for (const QvGiContour3d& contour : contours) {
    const auto e = static_cast<std::int32_t>(contour.length());
    std::vector<std::int32_t> faceList{e};
    for (std::int32_t i = 0; i < e; ++i)
      faceList.push_back(i);
    QvArray<QvGeVector3d> normals;
    QvArray<std::uint32_t> colors;
    if (meshData) {
      for (const QvGePoint3d& p : contour) {
        int match = -1;
        for (int k = 0; k < 3 && match < 0; ++k) {
          if (p.coincides(corners[k]))
            match = k;
        }
        if (match < 0) {
          interpolateVertexAttributes(normals, colors, *meshData, vertices, indices, 3, p);
          continue;
        }
        if (meshData->normals)
          normals.append(meshData->normals[indices[match]]);
        if (meshData->trueColors)
          colors.append(meshData->trueColors[indices[match]]);
      }
    }
    VertexAttributes pieceData;
    pieceData.normals = normals.dataOrNull();
    pieceData.trueColors = colors.dataOrNull();
    out.emitShell(e, contour.begin(), static_cast<std::int32_t>(faceList.size()), faceList.data(), nullptr,
                  normal ? &faceData : nullptr, meshData ? &pieceData : nullptr);
  }
}

// The output arrays of a clipped shell: vertices grow from a copy of the input's
// so kept corners keep their indices; per-face and per-edge attributes follow the
// arrays the input has.
struct QvGiOrthoPrismIntersector::ShellOutput
{
  QvArray<QvGePoint3d> vertices;
  QvArray<QvGeVector3d> normals;
  QvArray<std::uint32_t> colors;
  QvArray<std::int32_t> faceList;

  std::vector<std::uint16_t> faceColorIndices;
  std::vector<std::uint32_t> faceColors;
  std::vector<QvDbObjectId> faceLayers;
  std::vector<std::int32_t> faceMarkers;
  std::vector<std::uint8_t> faceVisibility;
  std::vector<QvGeVector3d> faceNormals;

  std::vector<std::uint16_t> edgeColorIndices;
  std::vector<std::uint32_t> edgeColors;
  std::vector<QvDbObjectId> edgeLayers;
  std::vector<QvDbObjectId> edgeLinetypes;
  std::vector<std::int32_t> edgeMarkers;
  std::vector<std::uint8_t> edgeVisibility;

  bool dropAttributes = false;

  void appendFace(const FaceAttributes* faces, std::int32_t faceIndex)
  {
    if (!faces)
      return;
    if (faces->colorIndices)
      faceColorIndices.push_back(faces->colorIndices[faceIndex]);
    if (faces->trueColors)
      faceColors.push_back(faces->trueColors[faceIndex]);
    if (faces->layerIds)
      faceLayers.push_back(faces->layerIds[faceIndex]);
    if (faces->selectionMarkers)
      faceMarkers.push_back(faces->selectionMarkers[faceIndex]);
    if (faces->visibility)
      faceVisibility.push_back(faces->visibility[faceIndex]);
    if (faces->normals)
      faceNormals.push_back(faces->normals[faceIndex]);
  }

  // An edge that keeps (part of) input edge edgeIndex, or a new hidden edge along
  // a cut when edgeIndex is negative.
  void appendEdge(const EdgeAttributes* edges, std::int32_t edgeIndex)
  {
    const bool kept = edgeIndex >= 0;
    if (edges) {
      if (edges->colorIndices)
        edgeColorIndices.push_back(kept ? edges->colorIndices[edgeIndex] : 0);
      if (edges->trueColors)
        edgeColors.push_back(kept ? edges->trueColors[edgeIndex] : kByColorMethod);
      if (edges->layerIds)
        edgeLayers.push_back(kept ? edges->layerIds[edgeIndex] : QvDbObjectId());
      if (edges->linetypeIds)
        edgeLinetypes.push_back(kept ? edges->linetypeIds[edgeIndex] : QvDbObjectId());
      if (edges->selectionMarkers)
        edgeMarkers.push_back(kept ? edges->selectionMarkers[edgeIndex] : 0);
    }
    edgeVisibility.push_back(!kept ? 0 : (edges && edges->visibility ? edges->visibility[edgeIndex] : 1));
  }
};

namespace {

template <class T> const T* dataOf(const T* input, const std::vector<T>& output)
{
  return input && !output.empty() ? output.data() : nullptr;
}

// Whether every index of the loop names a vertex.
bool loopIndicesValid(const std::int32_t* indices, std::int32_t count, std::int32_t vertexCount)
{
  for (std::int32_t i = 0; i < count; ++i) {
    if (indices[i] < 0 || indices[i] >= vertexCount)
      return false;
  }
  return true;
}

std::vector<QvClipVertex> loopInPlane(const QvGiPlaneFrame& plane, const QvGePoint3d* vertices,
                                      const std::int32_t* indices, std::int32_t count)
{
  std::vector<QvClipVertex> loop(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    const QvGePoint2d p = plane.toPlane(vertices[indices[i]]);
    loop[static_cast<std::size_t>(i)] = {p.x, p.y};
  }
  return loop;
}

} // namespace

void QvGiOrthoPrismIntersector::emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices,
                                          std::int32_t faceListSize, const std::int32_t* faceList,
                                          const EdgeAttributes* edges, const FaceAttributes* faces,
                                          const VertexAttributes* vertexData)
{
  m_clipCalled = true;
  if (vertexCount <= 0 || !vertices || faceListSize <= 0 || !faceList)
    return;
  ShellOutput out;
  out.vertices.reserve(static_cast<std::uint32_t>(vertexCount));
  for (std::int32_t i = 0; i < vertexCount; ++i)
    out.vertices.append(vertices[i]);
  if (vertexData && vertexData->normals) {
    for (std::int32_t i = 0; i < vertexCount; ++i)
      out.normals.append(vertexData->normals[i]);
  }
  if (vertexData && vertexData->trueColors) {
    for (std::int32_t i = 0; i < vertexCount; ++i)
      out.colors.append(vertexData->trueColors[i]);
  }

  std::int32_t faceIndex = 0;
  std::int32_t edgeBase = 0;
  std::int32_t position = 0;
  while (position < faceListSize) {
    // A face whose counts run past the list ends the walk; one whose indices name
    // no vertex is dropped with its holes.
    const std::int32_t n = faceList[position];
    if (n <= 0 || n > faceListSize - position - 1)
      break;
    const std::int32_t* outer = faceList + position + 1;
    std::int32_t next = position + 1 + n;
    bool valid = loopIndicesValid(outer, n, vertexCount);
    std::vector<std::pair<const std::int32_t*, std::int32_t>> holes;
    while (next < faceListSize && faceList[next] <= 0) {
      const std::int32_t h = -faceList[next];
      if (h > faceListSize - next - 1) {
        next = faceListSize;
        valid = false;
        break;
      }
      holes.emplace_back(faceList + next + 1, h);
      valid = valid && loopIndicesValid(faceList + next + 1, h, vertexCount);
      next += 1 + h;
    }
    if (valid && holes.empty())
      clipSimpleFace(out, vertices, outer, n, faceIndex, edgeBase, edges, faces, vertexData);
    else if (valid)
      clipFaceWithHoles(out, vertices, outer, n, holes, faceIndex, faces);
    if (holes.empty())
      edgeBase += n;
    ++faceIndex;
    position = next;
  }

  if (out.faceList.isEmpty())
    return;
  if (out.dropAttributes) {
    output().emitShell(static_cast<std::int32_t>(out.vertices.length()), out.vertices.begin(),
                       static_cast<std::int32_t>(out.faceList.length()), out.faceList.begin(), nullptr, nullptr,
                       nullptr);
    return;
  }
  VertexAttributes vertexOut;
  if (vertexData) {
    vertexOut.normals = vertexData->normals ? out.normals.dataOrNull() : nullptr;
    vertexOut.trueColors = vertexData->trueColors ? out.colors.dataOrNull() : nullptr;
  }
  FaceAttributes faceOut;
  if (faces) {
    faceOut.colorIndices = dataOf(faces->colorIndices, out.faceColorIndices);
    faceOut.trueColors = dataOf(faces->trueColors, out.faceColors);
    faceOut.layerIds = dataOf(faces->layerIds, out.faceLayers);
    faceOut.selectionMarkers = dataOf(faces->selectionMarkers, out.faceMarkers);
    faceOut.visibility = dataOf(faces->visibility, out.faceVisibility);
    faceOut.normals = dataOf(faces->normals, out.faceNormals);
  }
  const bool anyHidden = std::find(out.edgeVisibility.begin(), out.edgeVisibility.end(), 0) != out.edgeVisibility.end();
  EdgeAttributes edgeOut;
  if (edges) {
    edgeOut.colorIndices = dataOf(edges->colorIndices, out.edgeColorIndices);
    edgeOut.trueColors = dataOf(edges->trueColors, out.edgeColors);
    edgeOut.layerIds = dataOf(edges->layerIds, out.edgeLayers);
    edgeOut.linetypeIds = dataOf(edges->linetypeIds, out.edgeLinetypes);
    edgeOut.selectionMarkers = dataOf(edges->selectionMarkers, out.edgeMarkers);
  }
  if (anyHidden)
    edgeOut.visibility = out.edgeVisibility.data();
  output().emitShell(static_cast<std::int32_t>(out.vertices.length()), out.vertices.begin(),
                     static_cast<std::int32_t>(out.faceList.length()), out.faceList.begin(),
                     edges || anyHidden ? &edgeOut : nullptr, faces ? &faceOut : nullptr,
                     vertexData ? &vertexOut : nullptr);
}

void QvGiOrthoPrismIntersector::clipSimpleFace(ShellOutput& out, const QvGePoint3d* vertices, const std::int32_t* loop,
                                               std::int32_t n, std::int32_t faceIndex, std::int32_t edgeBase,
                                               const EdgeAttributes* edges, const FaceAttributes* faces,
                                               const VertexAttributes* vertexData)
{
  std::vector<QvGePoint3d> ring(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i)
    ring[static_cast<std::size_t>(i)] = vertices[loop[i]];
  QvGiContourList3d contours;
  clipPolygonAgainstPrism(n, ring.data(), contours);
  for (const QvGiContour3d& contour : contours) {
    const std::uint32_t m = contour.length();
    out.faceList.append(static_cast<std::int32_t>(m));
    out.appendFace(faces, faceIndex);
    for (std::uint32_t j = 0; j < m; ++j) {
      const QvGePoint3d& p = contour[j];
      if (n >= 5) {
        out.dropAttributes = true;
        out.faceList.append(static_cast<std::int32_t>(out.vertices.append(p)));
        continue;
      }
      const QvGePoint3d& q = contour[(j + 1) % m];
      std::int32_t vertexIndex = -1;
      std::int32_t edgeIndex = -1;
      for (std::int32_t i = 0; i < n; ++i) {
        const QvGePoint3d& a = ring[static_cast<std::size_t>(i)];
        const QvGePoint3d& b = ring[static_cast<std::size_t>((i + 1) % n)];
        if (p.coincides(a, kFaceTolerance))
          vertexIndex = loop[i];
        if (edgesOverlap(p, q, a, b))
          edgeIndex = edgeBase + i;
      }
      out.appendEdge(edges, edgeIndex);
      if (vertexIndex < 0) {
        if (vertexData)
          interpolateVertexAttributes(out.normals, out.colors, *vertexData, vertices, loop, n, p);
        vertexIndex = static_cast<std::int32_t>(out.vertices.append(p));
      }
      out.faceList.append(vertexIndex);
    }
  }
}

bool QvGiOrthoPrismIntersector::prismRegionInPlane(const QvGiPlaneFrame& plane,
                                                   const std::vector<QvGePoint2d>& outerInPlane,
                                                   QvGiContourList2d& region, bool& dropFace)
{
  const bool bounded = !m_boundary.isEmpty();
  QvGiContourList2d image;
  if (bounded && std::fabs(plane.normal.z) <= kFaceTolerance.equalVector) {
    // Seen edge-on, the prism keeps the strips of the plane standing over the
    // pieces of its trace inside the boundary.
    const QvGeVector3d rise3 = multiplyMatrixVector(plane.worldToPlane, QvGeVector3d::zAxisVector);
    const QvGeVector2d rise(rise3.x, rise3.y);
    for (const QvGiSegment2d& piece : tracePiecesOverBoundary(plane, expandedBoundary(m_boundary))) {
      const QvGePoint2d s = plane.toPlane(QvGePoint3d(piece.start.x, piece.start.y, 0.0));
      const QvGePoint2d e = plane.toPlane(QvGePoint3d(piece.end.x, piece.end.y, 0.0));
      double reach = s.distance(e) + 1.0;
      for (const QvGePoint2d& p : outerInPlane)
        reach += p.distance(s);
      image.append({s - rise * reach, e - rise * reach, e + rise * reach, s + rise * reach});
    }
  } else {
    QvGePoint2dArray mapped;
    mapBoundaryIntoPlane(m_boundary, plane, mapped);
    if (!bounded) {
      for (const QvGePoint2d& p : outerInPlane)
        mapped.append(p);
    }
    image.append(mapped);
  }
  if (bounded)
    m_polygonsCut = true;

  if (plane.normal.parallelWithin(QvGeVector3d::zAxisVector, kFaceTolerance)) {
    if ((m_clipUpperZ && plane.origin.z > m_upperZ) || (m_clipLowerZ && plane.origin.z < m_lowerZ)) {
      m_polygonsCut = true;
      dropFace = true;
      return true;
    }
    region = image;
    return bounded;
  }
  QvGePoint3d tracePoint;
  QvGeVector3d traceDirection;
  planeMeetsHeight(plane, 0.0, tracePoint, traceDirection);
  const QvGePoint2d linePoint = plane.toPlane(tracePoint);
  QvGeVector3d up = plane.normal.cross(traceDirection);
  if (up.z < 0.0)
    up = -up;
  up.makeUnit();
  const QvGeVector3d up3 = multiplyMatrixVector(plane.worldToPlane, up);
  const QvGeVector2d u(up3.x, up3.y);
  bool cut = false;
  if (m_clipUpperZ) {
    QvGiContourList2d below;
    cut |= cutContoursByLine(image, below, linePoint + u * (m_upperZ / up.z), -u);
    image = below;
  }
  if (m_clipLowerZ) {
    QvGiContourList2d above;
    cut |= cutContoursByLine(image, above, linePoint + u * (m_lowerZ / up.z), u);
    image = above;
  }
  m_polygonsCut |= cut;
  region = image;
  return cut || bounded;
}

void QvGiOrthoPrismIntersector::clipFaceWithHoles(ShellOutput& out, const QvGePoint3d* vertices,
                                                  const std::int32_t* loop, std::int32_t n,
                                                  const std::vector<LoopRef>& holes, std::int32_t faceIndex,
                                                  const FaceAttributes* faces)
{
  out.dropAttributes = true;
  QvGeVector3d normal;
  if (faces && faces->normals && !faces->normals[faceIndex].isZeroLength()) {
    normal = faces->normals[faceIndex];
  } else {
    std::vector<QvGePoint3d> ring(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
      ring[static_cast<std::size_t>(i)] = vertices[loop[i]];
    QvGePlane fitted;
    if (fitPlaneToPoints(ring.data(), n, fitted, kFaceTolerance) != kGeStatusOk)
      return;
    normal = fitted.normal();
  }
  const QvGiPlaneFrame plane(vertices[loop[0]], normal);
  std::vector<QvGePoint2d> outerInPlane(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i)
    outerInPlane[static_cast<std::size_t>(i)] = plane.toPlane(vertices[loop[i]]);

  QvGiContourList2d region;
  bool dropFace = false;
  if (!prismRegionInPlane(plane, outerInPlane, region, dropFace)) {
    out.faceList.append(n);
    for (std::int32_t i = 0; i < n; ++i)
      out.faceList.append(loop[i]);
    for (const LoopRef& hole : holes) {
      out.faceList.append(-hole.second);
      for (std::int32_t i = 0; i < hole.second; ++i)
        out.faceList.append(hole.first[i]);
    }
    return;
  }
  if (dropFace)
    return;

  std::vector<QvClipContour> subject{{loopInPlane(plane, vertices, loop, n), false}};
  for (const LoopRef& hole : holes)
    subject.push_back({loopInPlane(plane, vertices, hole.first, hole.second), true});
  std::vector<QvClipContour> clip;
  for (const QvGiContour2d& contour : region) {
    QvClipContour c;
    for (const QvGePoint2d& p : contour)
      c.vertices.push_back({p.x, p.y});
    clip.push_back(std::move(c));
  }
  const std::vector<QvClipContour> result = intersectPolygons(subject, clip);
  if (result.empty())
    return;
  QvGiContourList2d contours;
  for (const QvClipContour& c : result) {
    QvGiContour2d contour;
    for (const QvClipVertex& v : c.vertices)
      contour.append({v.x, v.y});
    contours.append(contour);
  }
  QvGePoint2dArray points;
  QvArray<std::int32_t> nested;
  nestLoops(contours, points, nested, kFaceTolerance);
  const auto base = static_cast<std::int32_t>(out.vertices.length());
  for (std::uint32_t i = 0; i < nested.length();) {
    const std::int32_t count = nested[i];
    out.faceList.append(count);
    const std::uint32_t loopLength = static_cast<std::uint32_t>(count < 0 ? -count : count);
    for (std::uint32_t k = 1; k <= loopLength; ++k)
      out.faceList.append(nested[i + k] + base);
    i += 1 + loopLength;
  }
  for (const QvGePoint2d& p : points)
    out.vertices.append(plane.toWorld(p));
}
