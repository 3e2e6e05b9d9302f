#include "graphics/gs/gdi/RecOwnerDrawDc.h"

#include "graphics/gs/gdi/ExGDIVectorizeView.h"

#include <memory>

RecOwnerDrawDc::RecOwnerDrawDc(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                               const QvGiSelfGdiDrawable* drawable, bool dcAligned, bool clippingAllowed)
    : m_origin(origin)
    , m_u(u)
    , m_v(v)
    , m_drawable(const_cast<QvGiSelfGdiDrawable*>(drawable))
    , m_dcAligned(dcAligned)
    , m_clippingAllowed(clippingAllowed)
{
}

void RecOwnerDrawDc::play(QvGiConveyorGeometry&, QvGiConveyorContext* context) const
{
  // Played anywhere but in a GDI view there is no device to draw on.
  auto* view = context ? dynamic_cast<ExGDIVectorizeView*>(context->owningView()) : nullptr;
  if (!view || !m_drawable)
    return;
  QvGePoint3d origin = m_origin;
  QvGeVector3d u = m_u;
  QvGeVector3d v = m_v;
  mapParallelogram(view->modelToDeviceMatrix(), origin, u, v);
  view->drawOwnerDcOnDevice(origin, u, v, *m_drawable, m_dcAligned, m_clippingAllowed);
}

void RecOwnerDrawDc::copyInto(QvGiGeometryMetafile& target) const
{
  target.appendRecord(
      std::make_unique<RecOwnerDrawDc>(m_origin, m_u, m_v, m_drawable.get(), m_dcAligned, m_clippingAllowed));
}

void RecOwnerDrawDc::mapParallelogram(const QvGeMatrix4x4& matrix, QvGePoint3d& origin, QvGeVector3d& u,
                                      QvGeVector3d& v)
{
  origin.applyMatrix(matrix);
  u.applyMatrix(matrix);
  v.applyMatrix(matrix);
}
