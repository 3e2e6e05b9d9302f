#include "solids/render/QvAcisRenderer.h"

#include "solids/brep/QvBrEntity.h"
#include "solids/render/QvAcisEdgeDrawing.h"
#include "solids/render/QvAcisFaceIsolines.h"
#include "solids/render/QvAcisMeshRecords.h"
#include "solids/render/QvAcisShadedMesh.h"
#include "solids/render/QvAcisSilhouettes.h"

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

bool QvAcisRendererImpl::drawCached(QvGiViewportDraw* viewportDraw)
{
  if (!viewportDraw || !m_brep || m_brep->isNull())
    return false;
  // Until meshes are cached, the outlines come from the faces' surfaces.
  drawFaceSilhouettes(*m_brep, *viewportDraw);
  return true;
}

void QvAcisRendererImpl::transformCache(const QvGeMatrix4x4& matrix)
{
  if (m_cache)
    m_cache->transformBy(matrix);
}
