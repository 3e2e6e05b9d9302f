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

// Runs one drawing of the renderer over the brep for this call; false for an error.
template <class Draw> bool drawWith(QvAcisRendererImpl& renderer, const QvBrBrep& brep, Draw draw)
{
  try {
    renderer.setTessellationParams(&modelerTessellationParams());
    renderer.setBrep(&brep);
    renderer.enableCache();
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
  return drawWith(m_renderer, brep, [&] { return m_renderer.draw(worldDraw, std::uint32_t(modeBits)); });
}

bool QvModelerGeometryImpl::drawCachedMesh(QvGiViewportDraw* viewportDraw)
{
  QvBrBrep brep;
  if (!viewportDraw || !getBrep(brep))
    return false;
  return drawWith(m_renderer, brep, [&] { return m_renderer.drawCached(viewportDraw); });
}
