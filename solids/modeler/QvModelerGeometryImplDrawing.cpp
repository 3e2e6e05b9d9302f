#include "solids/modeler/QvModelerGeometryImpl.h"

#include "solids/brep/QvBrEntity.h"

#include <new>

// The model is drawn through the B-rep interface by the renderer; a model that cannot
// be walked draws nothing and the draw answers false.

bool QvModelerGeometryImpl::getBrep(QvBrBrep& brep)
{
  if (!m_model)
    return false;
  try {
    brep.set(m_model);
    return true;
  } catch (const QvError&) {
    return false;
  }
}

namespace {

// Runs one operation of the renderer, over the brep when it was read, for this call;
// false for an error.
template <class Draw> bool withRenderer(QvAcisRendererImpl& renderer, const QvBrBrep& brep, bool haveBrep, Draw draw)
{
  try {
    renderer.setTessellationParams(&modelerTessellationParams());
    if (haveBrep)
      renderer.setBrep(&brep);
    const bool drawn = draw();
    renderer.setBrep(nullptr);
    return drawn;
  } catch (const QvError&) {
  } catch (const std::bad_alloc&) {
  }
  renderer.setBrep(nullptr);
  return false;
}

} // namespace

bool QvModelerGeometryImpl::drawInWorld(QvGiWorldDraw* worldDraw, int modeBits)
{
  QvBrBrep brep;
  if (!getBrep(brep))
    return true;
  return withRenderer(m_renderer, brep, true, [&] {
    m_renderer.enableCache();
    return m_renderer.draw(worldDraw, std::uint32_t(modeBits));
  });
}

bool QvModelerGeometryImpl::drawCachedMesh(QvGiViewportDraw* viewportDraw)
{
  QvBrBrep brep;
  if (!viewportDraw || !getBrep(brep))
    return false;
  return withRenderer(m_renderer, brep, true, [&] {
    m_renderer.enableCache();
    return m_renderer.drawCached(viewportDraw);
  });
}

void QvModelerGeometryImpl::enableMeshCache()
{
  QvBrBrep brep;
  withRenderer(m_renderer, brep, getBrep(brep), [&] {
    m_renderer.enableCache();
    return true;
  });
}

void QvModelerGeometryImpl::disableMeshCache(bool freeMesh)
{
  QvBrBrep brep;
  withRenderer(m_renderer, brep, getBrep(brep), [&] {
    m_renderer.disableCache(freeMesh);
    return true;
  });
}

bool QvModelerGeometryImpl::isMeshCacheEnabled()
{
  QvBrBrep brep;
  return withRenderer(m_renderer, brep, getBrep(brep), [&] { return m_renderer.isCaching(); });
}
