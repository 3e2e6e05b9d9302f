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

bool QvModelerGeometryImpl::drawInWorld(QvGiWorldDraw* worldDraw, int modeBits)
{
  QvBrBrep brep;
  if (!getBrep(brep))
    return true;
  try {
    m_renderer.setTessellationParams(&modelerTessellationParams());
    m_renderer.setBrep(&brep);
    m_renderer.enableCache();
    const bool drawn = m_renderer.draw(worldDraw, std::uint32_t(modeBits));
    m_renderer.setBrep(nullptr);
    return drawn;
  } catch (const QvError&) {
  } catch (const std::bad_alloc&) {
  }
  m_renderer.setBrep(nullptr);
  return false;
}

bool QvModelerGeometryImpl::drawCachedMesh(QvGiWorldDraw*)
{
  // The silhouettes of the cached mesh come with the mesher.
  return false;
}
