#include "graphics/gs/gdi/WinGDIPDFView.h"

#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gs/gdi/WinGDIPDFVectorizeDevice.h"

#include <vector>

WinGDIPDFVectorizeDevice* WinGDIPDFView::pdfDevice() const
{
  return dynamic_cast<WinGDIPDFVectorizeDevice*>(owningDevice());
}

void WinGDIPDFView::switchRenderMode(std::int32_t mode)
{
  if (mode == -1)
    storeRenderMode(mode, kGiForExtents);
  else
    storeRenderMode(mode == 0 ? 0 : 1, kGiStandardDisplay);
}

ExGiGDIGeometry* WinGDIPDFView::targetGeometry() const
{
  WinGDIPDFVectorizeDevice* device = pdfDevice();
  return device ? &device->geometry() : nullptr;
}

void WinGDIPDFView::drawOwnerDcOnDevice(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                        const QvGiSelfGdiDrawable& drawable, bool dcAligned, bool clippingAllowed)
{
  if (WinGDIPDFVectorizeDevice* device = pdfDevice())
    device->geometry().drawSelfGdiObject(&vectorizer(), origin, u, v, drawable, dcAligned, clippingAllowed);
}

bool WinGDIPDFView::pushViewClip(ExGiGDIGeometry&)
{
  WinGDIPDFVectorizeDevice* device = pdfDevice();
  if (!device)
    return false;
  WinGDIPDFGeometry& geometry = device->geometry();
  if (!clipPoints().empty()) {
    std::vector<POINT> points;
    std::vector<int> counts;
    viewClipLoops(points, counts);
    geometry.pushClipPolygons(points.data(), counts.data(), int(counts.size()));
    return true;
  }
  if (device->viewCount() <= 1)
    return false;
  POINT lowerLeft;
  POINT upperRight;
  viewClipCorners(lowerLeft, upperRight);
  geometry.pushClipRect(lowerLeft, upperRight);
  return true;
}
