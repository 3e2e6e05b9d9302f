#include "graphics/gs/gdi/WinGDIPDFVectorizeDevice.h"

#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"

QvSmartPtr<QvRxDictionary> WinGDIPDFVectorizeDevice::propertyDictionary() const
{
  return QvSmartPtr<QvRxDictionary>(const_cast<QvRxDictionary*>(static_cast<const QvRxDictionary*>(this)));
}

void WinGDIPDFVectorizeDevice::updateViews()
{
  createContext();
  m_geometry.setDc(windowDc());
  m_geometry.setDrawSelection(selectionDrawing());
  m_geometry.setDrawDragging(draggingDrawing());
  QvGsBaseVectorizeDevice::updateViews();
}

void WinGDIPDFVectorizeDevice::setOutputRect(const GsDeviceRect& rect)
{
  m_geometry.setOutputRect(rect.x1, rect.y1, rect.x2, rect.y2);
  QvGsBaseVectorizeDevice::setOutputRect(rect);
}

void WinGDIPDFVectorizeDevice::setPalette(const std::uint32_t* colors, std::uint32_t count)
{
  QvGsBaseVectorizeDevice::setPalette(colors, count);
  setGeometryPalette(m_geometry, palette());
}

void WinGDIPDFVectorizeDevice::createContext()
{
  setPaletteMode(storedColorDepth() < 16);
  makePalette(palette());
}

// Screen device.

void WinGDIPDFScreenDevice::createContext()
{
  if (!windowDc())
    return;
  setColorDepth(deviceColorDepth());
  WinGDIPDFVectorizeDevice::createContext();
}
