#include "solids/render/QvAcisRenderer.h"

#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiViewport.h"
#include "runtime/QvError.h"
#include "solids/brep/QvBrEntity.h"
#include "solids/render/QvAcisEdgeDrawing.h"
#include "solids/render/QvAcisFaceIsolines.h"
#include "solids/render/QvAcisMeshRecords.h"
#include "solids/render/QvAcisShadedMesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

QvAcisRendererImpl::QvAcisRendererImpl() = default;
QvAcisRendererImpl::~QvAcisRendererImpl() = default;

const QvBrBrep* QvAcisRendererImpl::setBrep(const QvBrBrep* brep)
{
  m_brep = brep;
  return brep;
}

void QvAcisRendererImpl::disableCache(bool freeCache)
{
  m_caching = false;
  if (freeCache)
    dropCache();
}

void QvAcisRendererImpl::dropCache()
{
  m_cache.reset();
}

const QvModelerTessellationParams* QvAcisRendererImpl::setTessellationParams(const QvModelerTessellationParams* params)
{
  m_params = params;
  return params;
}

bool QvAcisRendererImpl::draw(QvGiWorldDraw* worldDraw, std::uint32_t mode)
{
  if (mode == 0 || !m_brep || m_brep->isNull())
    return true;
  if (mode & kAcisDrawShaded) {
    const QvModelerTessellationParams defaults;
    wrRenderBrep mesher(m_params ? *m_params : defaults, m_caching ? &m_cache : nullptr);
    mesher.meshBody(*m_brep, worldDraw);
    return true;
  }
  if (mode & kAcisDrawIsolines) {
    drawFaceIsolines(*m_brep, worldDraw);
    return true;
  }
  if (mode & kAcisDrawFaceLoops) {
    drawFaceLoopEdges(*m_brep, worldDraw);
    return true;
  }
  if (mode & kAcisDrawEdges) {
    drawAllEdges(*m_brep, worldDraw);
    return true;
  }
  return false;
}

namespace {

// The edge between two triangles that turn opposite ways to the view is on the outline;
// a triangle seen edge-on counts with a neighbour that turns away.
bool turnsApart(double a, double b)
{
  constexpr double kEdgeOn = 1e-8;
  const bool aZero = std::fabs(a) <= kEdgeOn;
  const bool bZero = std::fabs(b) <= kEdgeOn;
  if (aZero || bZero)
    return aZero != bZero && (aZero ? b : a) < 0.0;
  return (a >= 0.0) != (b >= 0.0);
}

// A part's faces as places in its face list and in its per-edge lists.
struct PartFaces
{
  explicit PartFaces(const MeshPart& part)
  {
    const std::vector<std::int32_t>& list = part.faceList;
    std::size_t edges = 0;
    for (std::size_t i = 0; i < list.size(); i += std::size_t(list[i]) + 1) {
      if (list[i] < 0 || i + 1 + std::size_t(list[i]) > list.size())
        throw QvError_InvalidIndex();
      starts.push_back(i);
      firstEdges.push_back(edges);
      edges += std::size_t(list[i]);
    }
    if (starts.size() != part.faceNormals.size() || edges > part.edgeVisibility.size() ||
        edges > part.edgeNeighbors.size())
      throw QvError_InvalidIndex();
  }
  std::vector<std::size_t> starts;
  std::vector<std::size_t> firstEdges;
};

// The faces of a part by the vertex indexes of each side: where a neighbour is not
// recorded, the face that shares the side's two vertices is the one across it.
using FacesBySide = std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::size_t>>;

FacesBySide facesBySide(const MeshPart& part, const PartFaces& faces)
{
  FacesBySide sides;
  for (std::size_t face = 0; face < faces.starts.size(); ++face) {
    const std::size_t start = faces.starts[face];
    const std::int32_t count = part.faceList[start];
    for (std::int32_t k = 0; k < count; ++k) {
      const std::int32_t a = part.faceList[start + 1 + std::size_t(k)];
      const std::int32_t b = part.faceList[start + 1 + std::size_t((k + 1) % count)];
      sides[{std::min(a, b), std::max(a, b)}].push_back(face);
    }
  }
  return sides;
}

const QvGePoint3d& cornerOf(const MeshPart& part, const PartFaces& faces, std::size_t face, std::int32_t corner)
{
  const std::size_t start = faces.starts[face];
  const std::int32_t count = part.faceList[start];
  const std::int32_t index = part.faceList[start + 1 + std::size_t(corner % count)];
  if (index < 0 || std::size_t(index) >= part.vertices.size())
    throw QvError_InvalidIndex();
  return part.vertices[std::size_t(index)];
}

// Each edge of the cached mesh whose two triangles turn apart as seen along the view
// direction, once, as a two-point polyline in its part's colour.
void drawOutlineEdges(MeshCache& cache, QvGiViewportDraw& viewportDraw)
{
  QvGiGeometry& geometry = viewportDraw.viewportGeometry();
  QvGiSubEntityTraits& traits = viewportDraw.traitsInterface();
  // The normals are the mesh's own: the view direction is taken into its frame.
  QvGeVector3d view = viewportDraw.viewport().viewDirection();
  view.applyMatrix(cache.transform.transposed());
  const ModelTransformScope placed(cache.transform, geometry);
  for (MeshPart& part : cache.parts) {
    part.computeFaceNormals();
    const PartFaces faces(part);
    const FacesBySide sides = facesBySide(part, faces);
    for (std::size_t face = 0; face < faces.starts.size(); ++face) {
      const QvGeVector3d& own = part.faceNormals[face];
      if (own.isZeroLength())
        continue;
      const std::int32_t count = part.faceList[faces.starts[face]];
      for (std::int32_t l = 0; l < count; ++l) {
        const QvGePoint3d ends[2] = {cornerOf(part, faces, face, l), cornerOf(part, faces, face, l + 1)};
        std::int32_t other = part.edgeNeighbors[faces.firstEdges[face] + std::size_t(l)];
        if (other < 0 || std::size_t(other) >= faces.starts.size()) {
          other = -1;
          const std::size_t start = faces.starts[face];
          const std::int32_t a = part.faceList[start + 1 + std::size_t(l)];
          const std::int32_t b = part.faceList[start + 1 + std::size_t((l + 1) % count)];
          const std::vector<std::size_t>& sharing = sides.at({std::min(a, b), std::max(a, b)});
          if (sharing.size() == 2)
            other = std::int32_t(sharing[0] == face ? sharing[1] : sharing[0]);
        }
        // Each shared edge is seen from both its triangles: the first draws it.
        if (other <= std::int32_t(face) || !turnsApart(view.dot(own), view.dot(part.faceNormals[std::size_t(other)])))
          continue;
        const SubEntityColorScope colored(part.color, traits);
        geometry.drawPolyline(2, ends);
      }
    }
  }
}

} // namespace

bool QvAcisRendererImpl::drawCached(QvGiViewportDraw* viewportDraw)
{
  if (!viewportDraw || !m_brep || m_brep->isNull())
    return false;
  // A cache of other parameters is built again, so the outline follows FACETRES.
  const QvModelerTessellationParams defaults;
  wrRenderBrep mesher(m_params ? *m_params : defaults, &m_cache);
  mesher.meshBody(*m_brep, nullptr);
  if (!m_cache)
    return false;
  const std::unique_ptr<MeshCache> forThisCall = m_caching ? nullptr : std::move(m_cache);
  drawOutlineEdges(forThisCall ? *forThisCall : *m_cache, *viewportDraw);
  return true;
}

void QvAcisRendererImpl::transformCache(const QvGeMatrix4x4& matrix)
{
  if (m_cache)
    m_cache->transformBy(matrix);
}
