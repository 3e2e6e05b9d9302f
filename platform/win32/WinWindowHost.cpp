#include "platform/win32/WinWindowHost.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiDevice.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <map>
#include <memory>

namespace {

// A top-level window that paints the surface of its surface window.
class SurfaceWidget : public QWidget
{
public:
  explicit SurfaceWidget(HWND window)
      : m_window(window)
  {
    setAttribute(Qt::WA_OpaquePaintEvent);
    int width = 0;
    int height = 0;
    surfaceWindowBits(window, &width, &height, nullptr);
    resize(width, height);
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    const void* bits = surfaceWindowBits(m_window, &width, &height, &rowBytes);
    if (!bits) {
      painter.fillRect(rect(), Qt::black);
      return;
    }
    // The surface's pixels are blue, green, red and a byte not used: RGB32 in memory.
    const QImage surface(static_cast<const uchar*>(bits), width, height, rowBytes, QImage::Format_RGB32);
    painter.drawImage(0, 0, surface);
  }

private:
  HWND m_window;
};

std::map<HWND, std::unique_ptr<SurfaceWidget>>& shownWindows()
{
  static std::map<HWND, std::unique_ptr<SurfaceWidget>> windows;
  return windows;
}

SurfaceWidget* shown(HWND window)
{
  const auto found = shownWindows().find(window);
  return found == shownWindows().end() ? nullptr : found->second.get();
}

} // namespace

bool haveQtApplication()
{
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "quovel";
    static char* argv[] = {name, nullptr};
    // Lives as long as the program.
    new QApplication(argc, argv);
  }
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

BOOL ShowWindow(HWND window, int command)
{
  if (!surfaceWindowBits(window, nullptr, nullptr, nullptr))
    return 0;
  if (command == SW_HIDE) {
    shownWindows().erase(window);
    return 1;
  }
  if (!haveQtApplication())
    return 0;
  std::unique_ptr<SurfaceWidget>& widget = shownWindows()[window];
  if (!widget)
    widget = std::make_unique<SurfaceWidget>(window);
  widget->show();
  return 1;
}

BOOL UpdateWindow(HWND window)
{
  SurfaceWidget* widget = shown(window);
  if (!widget)
    return 0;
  widget->repaint();
  return 1;
}

bool grabShownWindow(HWND window, std::vector<std::uint32_t>& pixels, int& width, int& height)
{
  SurfaceWidget* widget = shown(window);
  if (!widget)
    return false;
  const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  width = image.width();
  height = image.height();
  pixels.clear();
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < width; ++x)
      pixels.push_back(row[x] & 0xFFFFFF);
  }
  return true;
}
