#pragma once
#include "graphics/gs/ExGsWin32Device.h"
#include "graphics/gs/gdi/DibRasterImage.h"
#include "graphics/gs/gdi/ExGiGDIGeometry.h"
#include "graphics/gs/QvGsDevice.h"
#include "platform/win32/WinGdi.h"

#include <cstdint>
#include <vector>


// Hands a GDI stage the device palette it borrows; the stage counts its entries in 16 bits.
void setGeometryPalette(ExGiGDIGeometry& geometry, const std::vector<std::uint32_t>& palette);

// A vectorize device joined to the GDI geometry output: the output rectangle and the
// palette reach the geometry as they reach the device.
class ExGsGDISimpleVectorizeDevice : public QvGsBaseVectorizeDevice, public ExGiGDIGeometry
{
public:
  void setOutputRect(const GsDeviceRect& rect) override;
  void setPalette(const std::uint32_t* colors, std::uint32_t count) override;

  ExGiGDIGeometry& geometry() { return *this; }
};

// The GDI device level of the screen and bitmap devices: each frame is drawn into a back
// buffer (a memory bitmap of the output size) and copied to the device context in one
// blit, unless double buffering is off or the frame is aborted. The Win32 part holds the
// device context, the window, the palette and the properties.
class ExGsGDIVectorizeDevice : public ExGsGDISimpleVectorizeDevice, public ExGsWin32Device
{
public:
  ~ExGsGDIVectorizeDevice() override;
  // One count for all of the object's sides, kept by the layer that finishes the class.
  int retain() const override = 0;
  int releaseRef() const override = 0;
  int referenceCount() const override = 0;


  QvSmartPtr<QvRxDictionary> propertyDictionary() const override;
  // Context set-up on the first frame, hand-over to the geometry, the views, the copy.
  void updateViews() override;
  // The back buffer follows the new size.
  void setOutputRect(const GsDeviceRect& rect) override;

  QvSmartPtr<QvRxDictionary> propertyDescriptions() const override { return descriptionsOf(*this); }
  // The window properties, then "ClearScreen" and "EnableSoftwareHLR".
  void describeProperties(QvRxDictionary& descriptions) const override;
  // The set-up every GDI device ends its own with: palette mode, GDI palette, back buffer.
  void createContext() override;

  bool clearScreen() const { return m_clearScreen; }
  void setClearScreen(bool on) { m_clearScreen = on; }
  bool softwareHLR() const { return m_softwareHLR; }
  void setSoftwareHLR(bool on) { m_softwareHLR = on; }
  bool contextReady() const { return m_contextReady; }
  // The DC the views draw into: the back buffer's, else the device context.
  HDC drawingDc() const { return m_drawingDc; }
  bool hasBackBuffer() const { return m_backBuffer != 0; }
  // The device's "DrawSelection" and "DrawDragging" values.
  bool selectionDrawing() const { return QvCommonDeviceProps::drawSelection(); }
  bool draggingDrawing() const { return QvCommonDeviceProps::drawDragging(); }

protected:
  void prepareFrame();
  void finishFrame();
  void presentBackBuffer();
  void createBackBuffer();
  void releaseBackBuffer();
  // The output's width and height, 0 for outputs past kMaxGdiOutputSide.
  int cappedOutputWidth() const;
  int cappedOutputHeight() const;

private:
  HBITMAP makeBackBufferBitmap() const;
  void setBackBufferOrigin();

  HDC m_drawingDc = 0;
  HDC m_memoryDc = 0;
  HBITMAP m_backBuffer = 0;
  HGDIOBJ m_previousBitmap = 0;
  bool m_clearScreen = true;
  bool m_softwareHLR = false;
  bool m_contextReady = false;
};

// A device drawing into a window's device context: the one given ("WindowHDC"), else one
// taken from the window ("WindowHWND") at the first frame and given back at the end.
template <class Device>
class ExGsScreenDevice : public Device
{
public:
  ~ExGsScreenDevice() override { ExGsScreenDevice::releaseContext(); }

  // Without a DC or window throws eNotInitializedYet and stays without context.
  void createContext() override;
  void releaseContext() override;
  bool tookDc() const { return m_tookDc; }

private:
  bool m_tookDc = false;
};

// The GDI module's bitmap device.
class ExGsGDIBitmapVectorizeDevice : public GdiBitmapDevice<ExGsGDIVectorizeDevice>
{
};

template <class Device>
void ExGsScreenDevice<Device>::createContext()
{
  if (this->window() && !this->windowDc()) {
    this->setWindowDc(GetDC(this->window()));
    m_tookDc = this->windowDc() != 0;
  }
  if (!this->windowDc())
    throw QvError(eNotInitializedYet);
  this->setColorDepth(this->deviceColorDepth());
  Device::createContext();
}

template <class Device>
void ExGsScreenDevice<Device>::releaseContext()
{
  Device::releaseContext();
  if (m_tookDc && this->windowDc()) {
    ReleaseDC(this->window(), this->windowDc());
    this->setWindowDc(0);
  }
}
