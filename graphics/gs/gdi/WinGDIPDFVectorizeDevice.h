#pragma once
#include "graphics/gs/ExGsWin32Device.h"
#include "graphics/gs/gdi/DibRasterImage.h"
#include "graphics/gs/gdi/WinGDIPDFGeometry.h"
#include "graphics/gs/QvGsDevice.h"

#include <cstdint>

// The device level of the PDF module's devices: a vectorize device whose views end in
// the raster-only GDI stage, with the Win32 part for its DC, palette and properties (the
// window properties only). There is no back buffer and no frame: each update sets up the
// context, hands the stage the device's DC and drawing flags, then draws the views.
class WinGDIPDFVectorizeDevice : public QvGsBaseVectorizeDevice, public ExGsWin32Device
{
public:
  // One count for all of the object's sides, kept by the layer that finishes the class.
  int retain() const override = 0;
  int releaseRef() const override = 0;
  int referenceCount() const override = 0;

  QvSmartPtr<QvRxDictionary> propertyDictionary() const override;
  // The context set-up, then the DC and the drawing flags to the stage, then the views.
  void updateViews() override;
  // The stage clips and places to the output rectangle as the device does.
  void setOutputRect(const GsDeviceRect& rect) override;
  void setPalette(const std::uint32_t* colors, std::uint32_t count) override;

  QvSmartPtr<QvRxDictionary> propertyDescriptions() const override { return descriptionsOf(*this); }
  // Palette mode below 16 bits and the GDI palette for the colour depth already set.
  void createContext() override;

  WinGDIPDFGeometry& geometry() { return m_geometry; }
  const WinGDIPDFGeometry& geometry() const { return m_geometry; }
  bool selectionDrawing() const { return QvCommonDeviceProps::drawSelection(); }
  bool draggingDrawing() const { return QvCommonDeviceProps::drawDragging(); }

private:
  WinGDIPDFGeometry m_geometry;
};

// The PDF module's device on a device context the caller gives ("WindowHDC"); it never
// takes one from the window and so never gives one back.
class WinGDIPDFScreenDevice : public WinGDIPDFVectorizeDevice
{
public:
  // With a DC: its colour depth, then palette mode and palette; without one the stage has
  // no target and nothing is drawn.
  void createContext() override;
};

// The PDF module's bitmap device.
class WinGDIPDFBitmapDevice : public GdiBitmapDevice<WinGDIPDFVectorizeDevice>
{
};
