#pragma once
#include "graphics/gs/gdi/ExGDIVectorizeView.h"

#include <cstdint>

class WinGDIPDFVectorizeDevice;

// The view of the PDF module's devices: the GDI view's stages and drawable metafiles
// (its recorder exists from construction), ending in the device's raster-only stage.
// Hidden-line and shaded modes fall back to wireframe, nothing clears the background,
// and the clip a drawing pushes is popped at its end.
class WinGDIPDFView : public ExGDIVectorizeView
{
public:
  // -1 stays -1; 0 is 0; any other mode is 1.
  void switchRenderMode(std::int32_t mode) override;

  ExGiGDIGeometry* targetGeometry() const override;
  // A page has no pixels: tiny texts and references draw whole.
  bool playDrawableMetafileAsPixel(const QvRxObject*, const QvGePoint3d&) override { return false; }
  // Drawn by the raster-only stage, which draws nothing in a render mode other than 0.
  void drawOwnerDcOnDevice(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                           const QvGiSelfGdiDrawable& drawable, bool dcAligned, bool clippingAllowed) override;

  // The PDF device the view draws on; null without one.
  WinGDIPDFVectorizeDevice* pdfDevice() const;

protected:
  // Clip loops keep the stage's push and pop paired without clipping; without loops the
  // view's rectangle clips when the device shows more than one view.
  bool pushViewClip(ExGiGDIGeometry& geometry) override;
};
