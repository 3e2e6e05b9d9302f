#pragma once
#include "graphics/gs/QvRxDispatchImpl.h"
#include "platform/win32/WinGdiTypes.h"

#include <cstdint>
#include <vector>

// The properties every GDI device offers: drawing for highlighting, double buffering
// and drawing while dragging.
class QvCommonDeviceProps : public QvRxDispatchImpl<>
{
public:
  bool drawSelection() const { return m_drawSelection; }
  void setDrawSelection(bool on) { m_drawSelection = on; }
  bool doubleBufferEnabled() const { return m_doubleBuffer; }
  void setDoubleBufferEnabled(bool on) { m_doubleBuffer = on; }
  bool drawDragging() const { return m_drawDragging; }
  void setDrawDragging(bool on) { m_drawDragging = on; }

  QvSmartPtr<QvRxDictionary> propertyDescriptions() const override { return descriptionsOf(*this); }
  void describeProperties(QvRxDictionary& descriptions) const override { describeCommonProperties(descriptions); }

  // "DoubleBufferEnabled", "DrawSelection", "DrawDragging".
  static void describeCommonProperties(QvRxDictionary& descriptions);
  // The common ones, then "WindowHDC", "WindowHWND", "DPI".
  static void describeWindowProperties(QvRxDictionary& descriptions);

private:
  bool m_drawSelection = false;
  bool m_doubleBuffer = true;
  bool m_drawDragging = false;
};

// The Win32 part of a GDI device: the device context and window the client hands in
// (as 32-bit handles, "WindowHDC" and "WindowHWND"), the colour depth, and the GDI
// palette made for palette-mode displays. It is the device's property dictionary.
class ExGsWin32Device : public QvCommonDeviceProps
{
public:
  ExGsWin32Device() = default;
  ~ExGsWin32Device() override;
  ExGsWin32Device(const ExGsWin32Device&) = delete;
  ExGsWin32Device& operator=(const ExGsWin32Device&) = delete;

  void describeProperties(QvRxDictionary& descriptions) const override { describeWindowProperties(descriptions); }

  HDC windowDc() const { return m_dc; }
  void setWindowDc(HDC dc) { m_dc = dc; }
  HWND window() const { return m_window; }
  void setWindow(HWND window) { m_window = window; }
  // The smaller of the device context's horizontal and vertical resolution, else the
  // window's; 1 without either.
  std::int32_t dpi() const;

  // Bits per pixel of the device context.
  virtual std::int32_t deviceColorDepth() const;
  // Stored by the devices; palette mode follows it below 16 bits.
  std::int32_t storedColorDepth() const { return m_colorDepth; }
  void setColorDepth(std::int32_t bits)
  {
    m_colorDepth = bits;
    m_paletteMode = bits < 16;
  }
  bool paletteMode() const { return m_paletteMode; }
  void setPaletteMode(bool on) { m_paletteMode = on; }
  virtual bool screenDeviceFlag() const { return true; }
  virtual void createContext() = 0;
  // Selects back the palette that was in the DC before and deletes the own one.
  virtual void releaseContext();
  // In palette mode, a GDI palette of 2 to the colour depth entries from the device
  // palette; entries past the device palette are black. Not selected anywhere.
  virtual void makePalette(const std::vector<std::uint32_t>& devicePalette);
  HPALETTE gdiPalette() const { return m_palette; }

private:
  HDC m_dc = 0;
  HWND m_window = 0;
  HPALETTE m_palette = 0;
  HPALETTE m_previousPalette = 0;
  std::int32_t m_colorDepth = 24;
  bool m_paletteMode = false;
};
