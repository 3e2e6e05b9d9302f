#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeTess.h"
#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometrySimplifier.h"

#include <cstdlib>
#include <limits>
#include <type_traits>

namespace {

QvGeVector3d unitOrZero(const QvGeVector3d& v, const QvGeTolerance& tol)
{
  return v.isZeroLength(tol) ? QvGeVector3d() : v / v.norm();
}

// One face of a face list: its outer loop and the hole loops after it.
struct FaceSpan
{
  const std::int32_t* first;
  std::int32_t entries;
};

// Walks the faces of a face list without reading past its end; a loop that would
// run past the end ends the walk.
class FaceWalker
{
public:
  FaceWalker(std::int32_t size, const std::int32_t* list)
      : m_size(size < 0 ? 0 : size)
      , m_list(list)
  {
  }

  bool next(FaceSpan& face)
  {
    if (m_position >= m_size || m_list[m_position] < 0)
      return false;
    const std::int32_t start = m_position;
    if (!skipLoop())
      return false;
    while (m_position < m_size && m_list[m_position] < 0) {
      if (!skipLoop())
        return false;
    }
    face = {m_list + start, m_position - start};
    return true;
  }

private:
  bool skipLoop()
  {
    const std::int64_t end = std::int64_t(m_position) + 1 + std::llabs(std::int64_t(m_list[m_position]));
    if (end > m_size)
      return false;
    m_position = std::int32_t(end);
    return true;
  }

  std::int32_t m_size;
  const std::int32_t* m_list;
  std::int32_t m_position = 0;
};

// Calls action(count, indices) for each loop of a face.
template <class Action> void forEachLoop(const FaceSpan& face, Action action)
{
  std::int32_t k = 0;
  while (k < face.entries) {
    const std::int32_t count = std::abs(face.first[k]);
    action(count, face.first + k + 1);
    k += 1 + count;
  }
}

} // namespace

void checkShellFaceList(std::int32_t vertexCount, std::int32_t faceListSize, const std::int32_t* faceList)
{
  if (vertexCount < 0 || faceListSize < 0 || (faceListSize > 0 && !faceList))
    throw QvError(eInvalidInput);
  std::int32_t k = 0;
  bool afterFace = false;
  while (k < faceListSize) {
    const std::int32_t count = faceList[k];
    if (count == std::numeric_limits<std::int32_t>::min() || (count < 0 && !afterFace))
      throw QvError(eInvalidInput);
    const std::int64_t n = std::llabs(std::int64_t(count));
    if (n > faceListSize - k - 1)
      throw QvError(eInvalidInput);
    for (std::int64_t i = 1; i <= n; ++i) {
      const std::int32_t index = faceList[k + i];
      if (index < 0 || index >= vertexCount)
        throw QvError(eInvalidInput);
    }
    afterFace = afterFace || count > 0;
    k += std::int32_t(n) + 1;
  }
}

void QvGiGeometrySimplifier::refreshTraits()
{
  m_traits = m_context ? &m_context->traitsInterface() : nullptr;
}

bool QvGiGeometrySimplifier::effectiveTraitsShown() const
{
  const std::uint32_t flags = m_context->currentEffectiveTraits().flags;
  return (flags & (kTraitsHidden | kTraitsNotShown)) == 0;
}

template <class Attributes>
bool QvGiGeometrySimplifier::applyAttributes(const Attributes* attributes, std::uint32_t element)
{
  if (!m_traits || !attributes)
    return true;
  if (attributes->colorIndices)
    m_traits->setColorIndex(std::int16_t(attributes->colorIndices[element]));
  if (attributes->layerIds)
    m_traits->setLayerId(attributes->layerIds[element]);
  if constexpr (std::is_same_v<Attributes, EdgeAttributes>) {
    if (attributes->linetypeIds)
      m_traits->setLinetypeId(attributes->linetypeIds[element]);
  }
  m_context->applyEffectiveTraits();
  if (attributes->visibility && attributes->visibility[element] == 0)
    return false;
  return effectiveTraitsShown();
}

bool QvGiGeometrySimplifier::applyFaceAttributes(const FaceAttributes* faces, std::uint32_t face)
{
  return applyAttributes(faces, face);
}

bool QvGiGeometrySimplifier::applyEdgeAttributes(const EdgeAttributes* edges, std::uint32_t edge)
{
  return applyAttributes(edges, edge);
}

void QvGiGeometrySimplifier::emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                                      const EdgeAttributes* edges, const FaceAttributes* faces,
                                      const VertexAttributes* vertexData)
{
  const std::uint64_t count = std::uint64_t(rows) * columns;
  if (count > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
    throw QvError(eInvalidInput);
  QvArray<QvGeVector3d> normals;
  VertexAttributes substitute;
  if ((m_renderMode == 4 || m_renderMode == 6) && (!vertexData || !vertexData->normals) && rows >= 2 && columns >= 2) {
    computeMeshNormals(rows, columns, vertices, normals);
    substitute.normals = normals.begin();
    substitute.orientation = std::uint32_t(-1);
    substitute.trueColors = vertexData ? vertexData->trueColors : nullptr;
    vertexData = &substitute;
  }
  setVertexData(std::int32_t(count), vertices, vertexData);
  bool edgesWanted = false;
  if (fillAndEdgeMode(edgesWanted))
    sinkMeshQuads(rows, columns, faces);
  if (edgesWanted)
    sinkMesh(rows, columns, edges, faces);
}

void QvGiGeometrySimplifier::computeMeshNormals(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                                                QvArray<QvGeVector3d>& normals) const
{
  const std::uint32_t R = rows;
  const std::uint32_t C = columns;
  const auto at = [&](std::uint32_t r, std::uint32_t c) { return vertices[r * C + c]; };
  bool columnWrap = true;
  for (std::uint32_t r = 0; r < R && columnWrap; ++r)
    columnWrap = at(r, 0).coincides(at(r, C - 1));
  bool rowWrap = true;
  for (std::uint32_t c = 0; c < C && rowWrap; ++c)
    rowWrap = at(0, c).coincides(at(R - 1, c));

  // Four slots a vertex: the normals of the faces it is corner 0, 1, 2 or 3 of.
  QvArray<QvGeVector3d> slots;
  slots.setLengthFill(4 * R * C, QvGeVector3d());
  QvGeVector3d* slot = slots.writableData();
  const auto put = [&](std::uint32_t r, std::uint32_t c, int k, const QvGeVector3d& n) {
    slot[4 * (r * C + c) + k] = n;
  };
  for (std::uint32_t r = 0; r + 1 < R; ++r) {
    for (std::uint32_t c = 0; c + 1 < C; ++c) {
      const QvGePoint3d P = at(r, c);
      const QvGePoint3d B = at(r, c + 1);
      const QvGePoint3d A = at(r + 1, c);
      const QvGePoint3d D = at(r + 1, c + 1);
      const QvGeVector3d m1 = unitOrZero((B - P).cross(A - P), geZeroTolerance);
      const QvGeVector3d m2 = unitOrZero((A - D).cross(B - D), geZeroTolerance);
      const QvGeVector3d n = unitOrZero(m1 + m2, geZeroTolerance);
      put(r, c, 0, n);
      put(r, c + 1, 1, n);
      put(r + 1, c, 2, n);
      put(r + 1, c + 1, 3, n);
      if (columnWrap && c == 0) {
        put(r, C - 1, 0, n);
        put(r + 1, C - 1, 2, n);
      }
      if (columnWrap && c == C - 2) {
        put(r, 0, 1, n);
        put(r + 1, 0, 3, n);
      }
      if (rowWrap && r == 0) {
        put(R - 1, c, 0, n);
        put(R - 1, c + 1, 1, n);
      }
      if (rowWrap && r == R - 2) {
        put(0, c, 2, n);
        put(0, c + 1, 3, n);
      }
    }
  }
  normals.setLength(R * C);
  QvGeVector3d* out = normals.writableData();
  for (std::uint32_t v = 0; v < R * C; ++v)
    out[v] = unitOrZero(slot[4 * v] + slot[4 * v + 1] + slot[4 * v + 2] + slot[4 * v + 3], geZeroTolerance);
}

void QvGiGeometrySimplifier::sinkMeshQuads(std::uint32_t rows, std::uint32_t columns, const FaceAttributes* faces)
{
  const std::int32_t C = std::int32_t(columns);
  for (std::uint32_t r = 0; r + 1 < rows; ++r) {
    for (std::uint32_t c = 0; c + 1 < columns; ++c) {
      if (abortRequested())
        return;
      const std::uint32_t f = r * (columns - 1) + c;
      if (!applyFaceAttributes(faces, f))
        continue;
      const std::int32_t v = std::int32_t(r * columns + c);
      const QvGeVector3d* normal = faces && faces->normals ? &faces->normals[f] : nullptr;
      sinkQuad(v, v + 1, v + C, v + C + 1, normal);
    }
  }
}

void QvGiGeometrySimplifier::sinkMesh(std::uint32_t rows, std::uint32_t columns, const EdgeAttributes* edges,
                                      const FaceAttributes* faces)
{
  const std::uint32_t R = rows;
  const std::uint32_t C = columns;
  if (R == 0 || C == 0)
    return;
  const auto edge = [&](std::uint32_t number, std::uint32_t from, std::uint32_t to) {
    if (!applyEdgeAttributes(edges, number))
      return;
    const std::int32_t indices[] = {std::int32_t(from), std::int32_t(to)};
    sinkPolylineByIndices(2, indices);
  };
  const auto rowEdge = [&](std::uint32_t r, std::uint32_t c) { return r * (C - 1) + c; };
  const auto columnEdge = [&](std::uint32_t r, std::uint32_t c) { return R * (C - 1) + c * (R - 1) + r; };

  if (edges) {
    for (std::uint32_t r = 0; r + 1 < R; ++r) {
      for (std::uint32_t c = 0; c + 1 < C; ++c) {
        if (abortRequested())
          return;
        const std::uint32_t v = r * C + c;
        edge(rowEdge(r, c), v, v + 1);
        edge(columnEdge(r, c), v, v + C);
      }
    }
    for (std::uint32_t r = 0; r + 1 < R; ++r) {
      if (abortRequested())
        return;
      const std::uint32_t v = r * C + C - 1;
      edge(columnEdge(r, C - 1), v, v + C);
    }
    for (std::uint32_t c = 0; c + 1 < C; ++c) {
      if (abortRequested())
        return;
      const std::uint32_t v = (R - 1) * C + c;
      edge(rowEdge(R - 1, c), v, v + 1);
    }
    return;
  }
  if (faces) {
    for (std::uint32_t r = 0; r + 1 < R; ++r) {
      for (std::uint32_t c = 0; c + 1 < C; ++c) {
        if (abortRequested())
          return;
        if (!applyFaceAttributes(faces, r * (C - 1) + c))
          continue;
        const std::int32_t v = std::int32_t(r * C + c);
        const std::int32_t outline[] = {v, v + 1, v + std::int32_t(C) + 1, v + std::int32_t(C), v};
        sinkPolylineByIndices(5, outline);
      }
    }
    return;
  }
  QvArray<std::int32_t> row;
  row.setLength(C);
  std::int32_t* indices = row.writableData();
  for (std::uint32_t r = 0; r < R; ++r) {
    if (r + 1 < R) {
      for (std::uint32_t c = 0; c < C; ++c) {
        if (abortRequested())
          return;
        const std::int32_t column[] = {std::int32_t(r * C + c), std::int32_t((r + 1) * C + c)};
        sinkPolylineByIndices(2, column);
      }
    }
    if (abortRequested())
      return;
    for (std::uint32_t c = 0; c < C; ++c)
      indices[c] = std::int32_t(r * C + c);
    sinkPolylineByIndices(std::int32_t(C), indices);
  }
}

void QvGiGeometrySimplifier::emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                                       const std::int32_t* faceList, const EdgeAttributes* edges,
                                       const FaceAttributes* faces, const VertexAttributes* vertexData)
{
  if (vertexCount < 0)
    throw QvError(eInvalidInput);
  setVertexData(vertexCount, vertices, vertexData);
  bool edgesWanted = false;
  if (fillAndEdgeMode(edgesWanted))
    sinkShellTriangles(faceListSize, faceList, edges, faces);
  if (edgesWanted)
    sinkShell(faceListSize, faceList, edges, faces);
}

void QvGiGeometrySimplifier::sinkShellTriangles(std::int32_t faceListSize, const std::int32_t* faceList,
                                                const EdgeAttributes*, const FaceAttributes* faces)
{
  refreshTraits();
  FaceWalker walker(faceListSize, faceList);
  FaceSpan face;
  for (std::uint32_t f = 0; walker.next(face); ++f) {
    if (abortRequested())
      return;
    if (!applyFaceAttributes(faces, f))
      continue;
    const QvGeVector3d* normal = faces && faces->normals ? &faces->normals[f] : nullptr;
    sinkFilledShape(face.entries, face.first, normal);
  }
}

void QvGiGeometrySimplifier::sinkShell(std::int32_t faceListSize, const std::int32_t* faceList,
                                       const EdgeAttributes* edges, const FaceAttributes* faces)
{
  refreshTraits();
  FaceWalker walker(faceListSize, faceList);
  FaceSpan face;
  std::uint32_t edgeNumber = 0;
  for (std::uint32_t f = 0; walker.next(face); ++f) {
    if (abortRequested())
      return;
    if (!applyFaceAttributes(faces, f)) {
      forEachLoop(face, [&](std::int32_t n, const std::int32_t*) { edgeNumber += n >= 3 ? std::uint32_t(n) : 1; });
      continue;
    }
    bool aborted = false;
    forEachLoop(face, [&](std::int32_t n, const std::int32_t* loop) {
      if (aborted || n == 0)
        return;
      if (edges && m_traits) {
        for (std::int32_t k = 0; k < n; ++k, ++edgeNumber) {
          if (abortRequested()) {
            aborted = true;
            return;
          }
          if (!applyEdgeAttributes(edges, edgeNumber))
            continue;
          const std::int32_t pair[] = {loop[k], loop[(k + 1) % n]};
          sinkPolylineByIndices(2, pair);
        }
        return;
      }
      sinkPolylineByIndices(n, loop);
      const std::int32_t closing[] = {loop[0], loop[n - 1]};
      sinkPolylineByIndices(2, closing);
      edgeNumber += std::uint32_t(n);
    });
    if (aborted)
      return;
  }
}

void QvGiGeometrySimplifier::accumulateLoopNormal(std::int32_t count, const QvGePoint3d* vertices,
                                                  const std::int32_t* indices, QvGeVector3d& agreeing,
                                                  QvGeVector3d& opposing)
{
  agreeing = QvGeVector3d();
  opposing = QvGeVector3d();
  if (count < 3)
    return;
  const QvGePoint3d& q0 = vertices[indices[0]];
  for (std::int32_t k = 1; k <= count - 2; ++k) {
    const QvGeVector3d c = (vertices[indices[k + 1]] - q0).cross(vertices[indices[k]] - q0);
    if (c.dot(agreeing) >= 0.0)
      agreeing += c;
    else
      opposing += c;
  }
}

QvGeVector3d QvGiGeometrySimplifier::loopNormal(const std::int32_t* loop) const
{
  QvGeVector3d agreeing;
  QvGeVector3d opposing;
  accumulateLoopNormal(std::abs(loop[0]), m_vertices, loop + 1, agreeing, opposing);
  const QvGeVector3d sum = agreeing + opposing;
  return sum.isZeroLength(geZeroTolerance) ? unitOrZero(opposing, geZeroTolerance) : sum / sum.norm();
}

QvSmartPtr<QvGeTess::Contour> QvGiGeometrySimplifier::tessellateFace(std::int32_t entries, const std::int32_t* loops,
                                                                     const QvGeVector3d& projectionNormal,
                                                                     std::int32_t* edgeCounter)
{
  const QvGeMatrix4x4 toPlane = QvGeMatrix4x4::inverseFrameOfNormal(projectionNormal);
  if (m_projected.length() != std::uint32_t(m_vertexCount))
    m_projected.setLength(std::uint32_t(m_vertexCount));
  QvGePoint2d* projected = m_projected.writableData();
  QvSmartPtr<QvGeTess::Contour> first;
  QvGeTess::Contour* last = nullptr;
  forEachLoop({loops, entries}, [&](std::int32_t n, const std::int32_t* loop) {
    QvSmartPtr<QvGeTess::Contour> contour = QvGeTess::Contour::create(m_projected.begin(), m_projected.length());
    for (std::int32_t k = 0; k < n; ++k) {
      const std::int32_t index = loop[k];
      const QvGePoint3d p = multiplyMatrixPoint(toPlane, m_vertices[index]);
      projected[index] = {p.x, p.y};
      contour->addVertex(std::uint32_t(index), edgeCounter ? (*edgeCounter)++ : 0);
    }
    if (last)
      last->setNext(contour.get());
    else
      first = contour;
    last = contour.get();
  });
  return tessellateContours(first.get(), 0);
}

void QvGiGeometrySimplifier::sinkFilledShape(std::int32_t entries, const std::int32_t* loops,
                                             const QvGeVector3d* normal)
{
  if (entries == 4 && loops[0] == 3) {
    sinkTriangle(loops[1], loops[2], loops[3], normal);
    return;
  }
  const QvGeVector3d computed = loopNormal(loops);
  QvGeVector3d projection = computed;
  QvGeVector3d output = computed;
  if (normal) {
    output = *normal;
    if (normal->dot(computed) >= 0.0)
      projection = *normal;
  }
  if (output.isZeroLength(geGlobalTolerance) || projection.isZeroLength(geGlobalTolerance))
    return;
  const QvSmartPtr<QvGeTess::Contour> pieces = tessellateFace(entries, loops, projection, nullptr);
  QvArray<std::int32_t> ring;
  for (const QvGeTess::Contour* c = pieces.get(); c; c = c->next()) {
    const QvGeTess::Vertex* h = c->head();
    if (!h || h->next == h)
      continue;
    ring.setLength(0);
    const QvGeTess::Vertex* v = h;
    do {
      ring.append(std::int32_t(v->index));
      v = v->next;
    } while (v != h);
    if (ring.length() == 2) {
      sinkTriangle(ring[0], ring[1], ring[1], &output);
      continue;
    }
    // A ring the tessellator could not divide is not convex: fanned, its triangles
    // would cover its notches.
    if (c->flags() & QvGeTess::kContourUnresolved)
      clipEars(ring, output);
    else
      fanRing(ring.begin(), ring.length(), output);
  }
}

void QvGiGeometrySimplifier::fanRing(const std::int32_t* ring, std::uint32_t count, const QvGeVector3d& normal)
{
  for (std::uint32_t k = 1; k + 1 < count; ++k)
    sinkTriangle(ring[0], ring[k], ring[k + 1], &normal);
}

void QvGiGeometrySimplifier::clipEars(QvArray<std::int32_t>& ring, const QvGeVector3d& normal)
{
  const QvGePoint2d* p = m_projected.begin();
  const auto turn = [&](std::int32_t a, std::int32_t b, std::int32_t c) { return (p[b] - p[a]).cross(p[c] - p[b]); };
  double area = 0.0;
  for (std::uint32_t k = 0; k < ring.length(); ++k)
    area += (p[ring[k]] - QvGePoint2d()).cross(p[ring[(k + 1) % ring.length()]] - QvGePoint2d());
  const double sense = area < 0.0 ? -1.0 : 1.0;
  const auto inside = [&](std::int32_t q, std::int32_t a, std::int32_t b, std::int32_t c) {
    if (p[q].coincides(p[a]) || p[q].coincides(p[b]) || p[q].coincides(p[c]))
      return false;
    return turn(a, b, q) * sense > 0.0 && turn(b, c, q) * sense > 0.0 && turn(c, a, q) * sense > 0.0;
  };
  while (ring.length() > 3) {
    const std::uint32_t n = ring.length();
    bool clipped = false;
    for (std::uint32_t k = 0; k < n && !clipped; ++k) {
      const std::int32_t a = ring[(k + n - 1) % n];
      const std::int32_t b = ring[k];
      const std::int32_t c = ring[(k + 1) % n];
      if (turn(a, b, c) * sense <= 0.0)
        continue;
      bool ear = true;
      for (std::uint32_t j = 0; j < n && ear; ++j)
        ear = !inside(ring[j], a, b, c);
      if (!ear)
        continue;
      sinkTriangle(a, b, c, &normal);
      ring.removeAt(k);
      clipped = true;
    }
    if (!clipped)
      break;
  }
  fanRing(ring.begin(), ring.length(), normal);
}

void QvGiGeometrySimplifier::sinkShellFacesAsPolygons(std::int32_t faceListSize, const std::int32_t* faceList,
                                                      const FaceAttributes* faces, std::int32_t largestWhole)
{
  if (faces && !faces->colorIndices && !faces->layerIds && !faces->visibility)
    faces = nullptr;
  std::int32_t edgeCounter = 0;
  FaceWalker walker(faceListSize, faceList);
  FaceSpan face;
  QvArray<std::int32_t> edgeNumbers;
  for (std::uint32_t f = 0; walker.next(face); ++f) {
    if (abortRequested())
      return;
    if (faces && m_traits) {
      if (faces->colorIndices)
        m_traits->setColorIndex(std::int16_t(faces->colorIndices[f]));
      if (faces->layerIds)
        m_traits->setLayerId(faces->layerIds[f]);
      m_traits->setFillKind(faces->visibility && faces->visibility[f] == 0 ? kFillNever : kFillAlways);
      m_context->applyEffectiveTraits();
    }
    const std::int32_t n = face.first[0];
    if (n <= largestWhole && face.entries == n + 1) {
      edgeNumbers.setLength(0);
      for (std::int32_t k = 0; k < n; ++k)
        edgeNumbers.append(edgeCounter++);
      sinkPolygonByIndices(face.first, edgeNumbers.begin(), nullptr);
      continue;
    }
    const QvGeVector3d normal = loopNormal(face.first);
    if (normal.isZeroLength(geGlobalTolerance))
      continue;
    const QvSmartPtr<QvGeTess::Contour> pieces = tessellateFace(face.entries, face.first, normal, &edgeCounter);
    for (const QvGeTess::Contour* c = pieces.get(); c; c = c->next()) {
      if (c->vertexCount() != 3)
        continue;
      const QvGeTess::Vertex* h = c->head();
      const std::int32_t loop[] = {3, std::int32_t(h->index), std::int32_t(h->next->index),
                                   std::int32_t(h->next->next->index)};
      const std::int32_t edgesOfPiece[] = {h->edgeValue, h->next->edgeValue, h->next->next->edgeValue};
      sinkPolygonByIndices(loop, edgesOfPiece, &normal);
    }
  }
}
