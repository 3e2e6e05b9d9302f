#include "solids/render/QvAcisMeshRecords.h"

#include "geometry/QvGePlane.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"
#include "runtime/QvError.h"
#include "solids/brep/QvBrEntity.h"

#include <cmath>
#include <numbers>

namespace {

// The face list as records (count, first index), calling visit(face index, first entry
// of the face, count) for each; a record running past the list throws.
template <class Visit> void forEachFace(std::int32_t faceListSize, const std::int32_t* faceList, Visit visit)
{
  std::int32_t face = 0;
  for (std::int64_t i = 0; i < faceListSize; ++face) {
    const std::int32_t count = faceList[i];
    if (count < 0 || i + 1 + count > faceListSize)
      throw QvError_InvalidIndex();
    visit(face, std::int32_t(i), count);
    i += 1 + count;
  }
}

// Each face's n values of one edge attribute, in reverse order.
template <class T>
const T* reversedPerEdge(const T* source, std::int32_t faceListSize, const std::int32_t* faceList,
                         std::vector<T>& target)
{
  target.clear();
  if (!source)
    return nullptr;
  std::int64_t edge = 0;
  forEachFace(faceListSize, faceList, [&](std::int32_t, std::int32_t, std::int32_t count) {
    for (std::int32_t k = count - 1; k >= 0; --k)
      target.push_back(source[edge + k]);
    edge += count;
  });
  return target.empty() ? nullptr : target.data();
}

bool isNoColor(std::uint32_t color)
{
  const EntityColor packed(color);
  return packed.colorMethod() == kColorNone ||
         (packed.colorMethod() == kColorByACI && (color & 0xffff) == kColorIndexNone);
}

const QvGePoint3d& vertexAt(const MeshPart& part, std::int32_t index)
{
  if (index < 0 || std::size_t(index) >= part.vertices.size())
    throw QvError_InvalidIndex();
  return part.vertices[std::size_t(index)];
}

} // namespace

// --- MeshPart ---

void MeshPart::computeFaceNormals()
{
  if (!faceNormals.empty() || faceList.empty())
    return;
  faceNormals.reserve(faceList.size() / 4);
  for (std::size_t i = 0; i + 3 < faceList.size(); i += 4) {
    const QvGePoint3d& a = vertexAt(*this, faceList[i + 1]);
    const QvGePoint3d& b = vertexAt(*this, faceList[i + 2]);
    const QvGePoint3d& c = vertexAt(*this, faceList[i + 3]);
    if (a.coincides(b) || a.coincides(c) || b.coincides(c))
      faceNormals.emplace_back();
    else
      faceNormals.push_back((a - b).unitCopy().cross((c - b).unitCopy()));
  }
}

void MeshPart::setUniformFaceNormal(const QvGeVector3d& normal)
{
  faceNormals.assign(faceList.size() / 4, normal);
}

void MeshPart::removeDegenerateTriangles(const MeshCache* cache, std::vector<std::int32_t>* renumbered)
{
  const QvGeTolerance tolerance(1e-8, 1e-8);
  if (renumbered)
    renumbered->clear();
  std::size_t i = 0;
  std::size_t face = 0;
  std::size_t edge = 0;
  while (i < faceList.size()) {
    const std::int32_t count = faceList[i];
    if (count != 3) {
      i += std::size_t(count) + 1;
      if (renumbered)
        renumbered->push_back(std::int32_t(face));
      ++face;
      edge += std::size_t(count);
      continue;
    }
    if (i + 3 >= faceList.size())
      throw QvError_InvalidIndex();
    const QvGePoint3d& a = vertexAt(*this, faceList[i + 1]);
    const QvGePoint3d& b = vertexAt(*this, faceList[i + 2]);
    const QvGePoint3d& c = vertexAt(*this, faceList[i + 3]);
    if (!a.coincides(b, tolerance) && !a.coincides(c, tolerance) && !c.coincides(b, tolerance)) {
      i += 4;
      if (renumbered)
        renumbered->push_back(std::int32_t(face));
      ++face;
      edge += 3;
      continue;
    }
    if (face >= faceNormals.size() || edge + 3 > edgeVisibility.size() || (cache && edge + 3 > edgeNeighbors.size()))
      throw QvError_InvalidIndex();
    if (renumbered)
      renumbered->push_back(-1);
    faceList.erase(faceList.begin() + std::ptrdiff_t(i), faceList.begin() + std::ptrdiff_t(i + 4));
    faceNormals.erase(faceNormals.begin() + std::ptrdiff_t(face));
    edgeVisibility.erase(edgeVisibility.begin() + std::ptrdiff_t(edge),
                         edgeVisibility.begin() + std::ptrdiff_t(edge + 3));
    if (cache)
      edgeNeighbors.erase(edgeNeighbors.begin() + std::ptrdiff_t(edge),
                          edgeNeighbors.begin() + std::ptrdiff_t(edge + 3));
  }
}

void MeshPart::draw(QvGiWorldDraw& worldDraw) const
{
  QvGiGeometry& geometry = worldDraw.geometryInterface();
  SubEntityColorScope colored(color, worldDraw.traitsInterface());
  ReversedShellData reversed;
  const auto faceListSize = std::int32_t(faceList.size());
  const std::int32_t* faces = faceList.data();
  EdgeAttributes visibility;
  visibility.visibility = edgeVisibility.empty() ? nullptr : edgeVisibility.data();
  const EdgeAttributes* edges = visibility.visibility ? &visibility : nullptr;
  reversed.reverseEdgeData(faceListSize, faces, edges);
  reversed.reverseFaceList(faceListSize, faces);
  const auto vertexCount = std::int32_t(vertices.size());
  if (!vertexNormals.empty()) {
    VertexAttributes vertexData;
    vertexData.normals = vertexNormals.data();
    vertexData.orientation = std::uint32_t(-1);
    geometry.drawShell(vertexCount, vertices.data(), faceListSize, faces, edges, nullptr, &vertexData);
  } else {
    FaceAttributes faceData;
    faceData.normals = faceNormals.empty() ? nullptr : faceNormals.data();
    geometry.drawShell(vertexCount, vertices.data(), faceListSize, faces, edges, &faceData, nullptr);
  }
}

// --- MeshCache ---

void MeshCache::draw(QvGiWorldDraw& worldDraw) const
{
  ModelTransformScope placed(transform, worldDraw.geometryInterface());
  for (const MeshPart& part : parts)
    part.draw(worldDraw);
}

void MeshCache::transformBy(const QvGeMatrix4x4& matrix)
{
  transform.preMultiply(matrix);
}

// --- wrParamEdge ---

wrParamEdge::wrParamEdge(wrParamVertex* from, wrParamVertex* to, std::int32_t origin)
{
  set(from, to, origin);
  from->insertEdgeSorted(this);
  to->insertEdgeSorted(this);
}

double wrParamEdge::outgoingAngle(const wrParamVertex* vertex) const
{
  if (vertex == from)
    return angle;
  return angle >= std::numbers::pi ? angle - std::numbers::pi : angle + std::numbers::pi;
}

void wrParamEdge::addTriangle(std::int32_t triangle)
{
  (leftTriangle == -1 ? leftTriangle : rightTriangle) = triangle;
}

// --- ReversedShellData ---

void ReversedShellData::reverseFaceList(std::int32_t faceListSize, const std::int32_t*& faceList)
{
  m_faceList.clear();
  if (faceList)
    forEachFace(faceListSize, faceList, [&](std::int32_t, std::int32_t first, std::int32_t count) {
      m_faceList.push_back(count);
      if (count == 0)
        return;
      m_faceList.push_back(faceList[first + 1]);
      for (std::int32_t k = count; k >= 2; --k)
        m_faceList.push_back(faceList[first + k]);
    });
  faceList = m_faceList.empty() ? nullptr : m_faceList.data();
}

void ReversedShellData::reverseEdgeData(std::int32_t faceListSize, const std::int32_t* faceList,
                                        const EdgeAttributes*& edges)
{
  if (!edges || !faceList)
    return;
  m_edges.colorIndices = reversedPerEdge(edges->colorIndices, faceListSize, faceList, m_colorIndices);
  m_edges.trueColors = reversedPerEdge(edges->trueColors, faceListSize, faceList, m_trueColors);
  m_edges.layerIds = reversedPerEdge(edges->layerIds, faceListSize, faceList, m_layerIds);
  m_edges.linetypeIds = reversedPerEdge(edges->linetypeIds, faceListSize, faceList, m_linetypeIds);
  m_edges.selectionMarkers = reversedPerEdge(edges->selectionMarkers, faceListSize, faceList, m_selectionMarkers);
  m_edges.visibility = reversedPerEdge(edges->visibility, faceListSize, faceList, m_visibility);
  edges = &m_edges;
}

// --- scopes ---

ModelTransformScope::ModelTransformScope(const QvBrBrep& brep, QvGiGeometry& geometry)
{
  QvGeMatrix4x4 matrix;
  if (brep.getTransformation(matrix)) {
    geometry.pushModelMatrix(matrix);
    m_geometry = &geometry;
  }
}

ModelTransformScope::ModelTransformScope(const QvGeMatrix4x4& matrix, QvGiGeometry& geometry)
{
  if (!matrix.equalWithin(QvGeMatrix4x4::identityMatrix)) {
    geometry.pushModelMatrix(matrix);
    m_geometry = &geometry;
  }
}

ModelTransformScope::~ModelTransformScope()
{
  if (m_geometry)
    m_geometry->popModelMatrix();
}

SubEntityColorScope::SubEntityColorScope(const QvBrEdge& edge, QvGiSubEntityTraits& traits)
    : m_traits(traits)
{
  std::uint32_t color = 0;
  if (edge.getColor(color))
    apply(color);
}

SubEntityColorScope::SubEntityColorScope(const QvBrFace& face, QvGiSubEntityTraits& traits)
    : m_traits(traits)
{
  std::uint32_t color = 0;
  if (face.getColor(color))
    apply(color);
}

SubEntityColorScope::SubEntityColorScope(std::uint32_t color, QvGiSubEntityTraits& traits)
    : m_traits(traits)
{
  if (!isNoColor(color))
    apply(color);
}

void SubEntityColorScope::apply(std::uint32_t color)
{
  m_saved = m_traits.packedColor();
  m_traits.setPackedColor(color);
}

SubEntityColorScope::~SubEntityColorScope()
{
  if (!isNoColor(m_saved))
    m_traits.setPackedColor(m_saved);
}
