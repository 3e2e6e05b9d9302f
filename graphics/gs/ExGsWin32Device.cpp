#include "graphics/gs/ExGsWin32Device.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiObject.h"
#include "platform/win32/WinGdiPalette.h"

#include <algorithm>

void QvCommonDeviceProps::describeCommonProperties(QvRxDictionary& descriptions)
{
  addFieldProperty<QvCommonDeviceProps, bool>(
      descriptions, u"DoubleBufferEnabled", [](const QvCommonDeviceProps& d) { return d.doubleBufferEnabled(); },
      [](QvCommonDeviceProps& d, bool on) { d.setDoubleBufferEnabled(on); });
  addFieldProperty<QvCommonDeviceProps, bool>(
      descriptions, u"DrawSelection", [](const QvCommonDeviceProps& d) { return d.drawSelection(); },
      [](QvCommonDeviceProps& d, bool on) { d.setDrawSelection(on); });
  addFieldProperty<QvCommonDeviceProps, bool>(
      descriptions, u"DrawDragging", [](const QvCommonDeviceProps& d) { return d.drawDragging(); },
      [](QvCommonDeviceProps& d, bool on) { d.setDrawDragging(on); });
}

void QvCommonDeviceProps::describeWindowProperties(QvRxDictionary& descriptions)
{
  describeCommonProperties(descriptions);
  // Handles travel as 32-bit integers.
  addFieldProperty<ExGsWin32Device, std::int32_t>(
      descriptions, u"WindowHDC", [](const ExGsWin32Device& d) { return std::int32_t(d.windowDc()); },
      [](ExGsWin32Device& d, std::int32_t dc) { d.setWindowDc(HDC(dc)); });
  addFieldProperty<ExGsWin32Device, std::int32_t>(
      descriptions, u"WindowHWND", [](const ExGsWin32Device& d) { return std::int32_t(d.window()); },
      [](ExGsWin32Device& d, std::int32_t window) { d.setWindow(HWND(window)); });
  addFieldProperty<ExGsWin32Device, std::int32_t>(
      descriptions, u"DPI", [](const ExGsWin32Device& d) { return d.dpi(); }, nullptr);
}

ExGsWin32Device::~ExGsWin32Device()
{
  ExGsWin32Device::releaseContext();
}

std::int32_t ExGsWin32Device::dpi() const
{
  const auto ofDc = [](HDC dc) { return std::min(GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY)); };
  if (m_dc)
    return ofDc(m_dc);
  if (m_window) {
    const HDC dc = GetDC(m_window);
    const std::int32_t result = ofDc(dc);
    ReleaseDC(m_window, dc);
    return result;
  }
  return 1;
}

std::int32_t ExGsWin32Device::deviceColorDepth() const
{
  return GetDeviceCaps(m_dc, BITSPIXEL);
}

void ExGsWin32Device::releaseContext()
{
  if (m_previousPalette) {
    SelectPalette(m_dc, m_previousPalette, 0);
    m_previousPalette = 0;
  }
  if (m_palette) {
    DeleteObject(m_palette);
    m_palette = 0;
  }
}

void ExGsWin32Device::makePalette(const std::vector<std::uint32_t>& devicePalette)
{
  if (!m_paletteMode || m_colorDepth < 1 || m_colorDepth >= 16)
    return;
  const std::size_t count = std::size_t(1) << m_colorDepth;
  // Entries the device palette does not reach stay zero (black), never unset memory.
  std::vector<std::uint8_t> block(8 + 4 * count, 0);
  auto* description = reinterpret_cast<LOGPALETTE*>(block.data());
  description->palVersion = 0x300;
  description->palNumEntries = WORD(count);
  PALETTEENTRY* entries = description->palPalEntry;
  for (std::size_t i = 0; i < std::min(count, devicePalette.size()); ++i) {
    const std::uint32_t entry = devicePalette[i];
    entries[i] =
        PALETTEENTRY{BYTE(entry), BYTE(entry >> 8), BYTE(entry >> 16), BYTE(entry >> 24)};
  }
  if (m_palette)
    DeleteObject(m_palette);
  m_palette = CreatePalette(description);
}
