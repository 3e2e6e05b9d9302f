#include "graphics/gs/gdi/WinGDIPDFGeometry.h"

#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiSelfGdiDrawable.h"
#include "graphics/gs/gdi/ExGiGDIGeometry.h"
#include "platform/win32/WinGdi.h"

void WinGDIPDFGeometry::pushClipRect(const POINT& first, const POINT& second)
{
  m_savedStates.append(SaveDC(m_dc));
  IntersectClipRect(m_dc, first.x, second.y, second.x, first.y);
}

void WinGDIPDFGeometry::popClipRect()
{
  if (m_savedStates.isEmpty())
    return;
  RestoreDC(m_dc, m_savedStates.last());
  m_savedStates.removeAt(m_savedStates.length() - 1);
  m_penCached = false;
  m_brushCached = false;
}

std::int32_t WinGDIPDFGeometry::drawSelfGdiObject(QvGiCommonDraw* drawContext, const QvGePoint3d& origin,
                                                  const QvGeVector3d& u, const QvGeVector3d& v,
                                                  const QvGiSelfGdiDrawable& object, std::uint8_t, std::uint8_t)
{
  if (renderMode() != 0)
    return renderMode();
  // All four are converted before the clip changes, so an overflow leaves the DC alone;
  // the larger y goes to top.
  const RECT box = gdiBoundingRect(origin, u, v);
  const RECT rect{box.left, box.bottom, box.right, box.top};
  pushClipRect(POINT{rect.left, rect.top}, POINT{rect.right, rect.bottom});
  struct PopOnExit
  {
    WinGDIPDFGeometry& geometry;
    ~PopOnExit() { geometry.popClipRect(); }
  } pop{*this};
  object.drawIntoDc(drawContext, m_dc, rect);
  return 0;
}

void WinGDIPDFGeometry::emitPolygon(std::int32_t, const QvGePoint3d*, const QvGeVector3d*, const QvGeVector3d*)
{
  if (!context())
    return;
  const SubEntityTraitsRecord& traits = context()->currentEffectiveTraits();
  if (lowFlagBitsClear(traits.flags))
    m_fill = traits.fillKind == kFillAlways;
}
