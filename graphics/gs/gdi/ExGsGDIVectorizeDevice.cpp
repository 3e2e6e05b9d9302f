#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"

#include "graphics/gi/QvGiContext.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiObject.h"

#include <algorithm>

void setGeometryPalette(ExGiGDIGeometry& geometry, const std::vector<std::uint32_t>& palette)
{
  geometry.setPalette(palette.empty() ? nullptr : palette.data(),
                      std::uint16_t(std::min<std::size_t>(palette.size(), 0xFFFF)));
}

void ExGsGDISimpleVectorizeDevice::setOutputRect(const GsDeviceRect& rect)
{
  ExGiGDIGeometry::setOutputRect(rect.x1, rect.y1, rect.x2, rect.y2);
  QvGsBaseVectorizeDevice::setOutputRect(rect);
}

void ExGsGDISimpleVectorizeDevice::setPalette(const std::uint32_t* colors, std::uint32_t count)
{
  QvGsBaseVectorizeDevice::setPalette(colors, count);
  setGeometryPalette(*this, palette());
}

ExGsGDIVectorizeDevice::~ExGsGDIVectorizeDevice()
{
  releaseBackBuffer();
}

QvSmartPtr<QvRxDictionary> ExGsGDIVectorizeDevice::propertyDictionary() const
{
  return QvSmartPtr<QvRxDictionary>(const_cast<QvRxDictionary*>(static_cast<const QvRxDictionary*>(this)));
}

void ExGsGDIVectorizeDevice::describeProperties(QvRxDictionary& descriptions) const
{
  describeWindowProperties(descriptions);
  addFieldProperty<ExGsGDIVectorizeDevice, bool>(
      descriptions, u"ClearScreen", [](const ExGsGDIVectorizeDevice& d) { return d.clearScreen(); },
      [](ExGsGDIVectorizeDevice& d, bool on) { d.setClearScreen(on); });
  addFieldProperty<ExGsGDIVectorizeDevice, bool>(
      descriptions, u"EnableSoftwareHLR", [](const ExGsGDIVectorizeDevice& d) { return d.softwareHLR(); },
      [](ExGsGDIVectorizeDevice& d, bool on) { d.setSoftwareHLR(on); });
}

void ExGsGDIVectorizeDevice::updateViews()
{
  if (!m_contextReady)
    createContext();
  prepareFrame();
  if (!doubleBufferEnabled())
    invalidateAll();
  {
    // Every entity of the frame draws on this DC.
    const GdiDcHold hold(m_drawingDc);
    QvGsBaseVectorizeDevice::updateViews();
  }
  finishFrame();
}

void ExGsGDIVectorizeDevice::setOutputRect(const GsDeviceRect& rect)
{
  ExGsGDISimpleVectorizeDevice::setOutputRect(rect);
  if (!m_backBuffer)
    return;
  const HBITMAP replacement = makeBackBufferBitmap();
  if (!replacement) {
    // No bitmap of the new size: from now on the frames go straight to the device context.
    releaseBackBuffer();
    m_drawingDc = windowDc();
    return;
  }
  SelectObject(m_memoryDc, replacement);
  DeleteObject(m_backBuffer);
  m_backBuffer = replacement;
  setBackBufferOrigin();
}

void ExGsGDIVectorizeDevice::createContext()
{
  setPaletteMode(storedColorDepth() < 16);
  makePalette(palette());
  createBackBuffer();
  m_contextReady = true;
}

void ExGsGDIVectorizeDevice::prepareFrame()
{
  ExGiGDIGeometry::setColor(background());
  beginFrame(m_drawingDc);
  ExGiGDIGeometry::setDrawSelection(selectionDrawing());
  ExGiGDIGeometry::setDrawDragging(draggingDrawing());
}

void ExGsGDIVectorizeDevice::finishFrame()
{
  endFrame();
  presentBackBuffer();
}

int ExGsGDIVectorizeDevice::cappedOutputWidth() const
{
  return cappedGdiOutputSide(outputRect().width());
}

int ExGsGDIVectorizeDevice::cappedOutputHeight() const
{
  return cappedGdiOutputSide(outputRect().height());
}

HBITMAP ExGsGDIVectorizeDevice::makeBackBufferBitmap() const
{
  const int width = cappedOutputWidth();
  const int height = cappedOutputHeight();
  if (width < 1 || height < 1)
    return 0;
  return CreateCompatibleBitmap(windowDc(), width, height);
}

void ExGsGDIVectorizeDevice::setBackBufferOrigin()
{
  const GsDeviceRect& rect = outputRect();
  SetWindowOrgEx(m_memoryDc, std::min(rect.x1, rect.x2), std::min(rect.y1, rect.y2), nullptr);
}

void ExGsGDIVectorizeDevice::createBackBuffer()
{
  const QvGiContext* context = drawingContext();
  if (doubleBufferEnabled() && !(context && context->isPlotGeneration())) {
    m_memoryDc = CreateCompatibleDC(windowDc());
    if (m_memoryDc) {
      m_backBuffer = makeBackBufferBitmap();
      if (m_backBuffer) {
        m_previousBitmap = SelectObject(m_memoryDc, m_backBuffer);
        setBackBufferOrigin();
      } else {
        DeleteDC(m_memoryDc);
        m_memoryDc = 0;
      }
    }
  }
  m_drawingDc = m_memoryDc ? m_memoryDc : windowDc();
}

void ExGsGDIVectorizeDevice::presentBackBuffer()
{
  if (!m_backBuffer)
    return;
  const QvGiContext* context = drawingContext();
  if (context && context->isAborted())
    return;
  const GsDeviceRect& rect = outputRect();
  SetWindowOrgEx(m_memoryDc, 0, 0, nullptr);
  BitBlt(windowDc(), std::min(rect.x1, rect.x2), std::min(rect.y1, rect.y2), cappedOutputWidth(),
         cappedOutputHeight(), m_memoryDc, 0, 0, SRCCOPY);
  setBackBufferOrigin();
}

void ExGsGDIVectorizeDevice::releaseBackBuffer()
{
  if (m_backBuffer) {
    SelectObject(m_memoryDc, m_previousBitmap);
    DeleteObject(m_backBuffer);
    DeleteDC(m_memoryDc);
    m_backBuffer = 0;
    m_memoryDc = 0;
    m_previousBitmap = 0;
  }
  m_drawingDc = 0;
}
