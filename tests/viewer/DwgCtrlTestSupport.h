#pragma once
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsModule.h"
#include "platform/QvSettingsStore.h"
#include "platform/win32/WinGdi.h"
#include "QvTestSupport.h"
#include "runtime/QvBackgroundPalette.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDynamicLinker.h"
#include "TempFolder.h"
#include "viewer/COutputDoneDlg.h"
#include "viewer/CPQDwgCtrl.h"
#include "views/QvGsLayoutHelper.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

// A red pixel of a picture.
inline constexpr std::uint32_t kRedPixel = 0xFF0000;

// Pixels of a picture, top-down, each 0x00RRGGBB.
struct Picture
{
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
  int countOther(std::uint32_t background) const
  {
    int count = 0;
    for (std::uint32_t pixel : pixels)
      count += pixel != background ? 1 : 0;
    return count;
  }
  int differences(const Picture& other) const
  {
    int count = 0;
    for (std::size_t i = 0; i < pixels.size() && i < other.pixels.size(); ++i)
      count += pixels[i] != other.pixels[i] ? 1 : 0;
    return count;
  }
};

// What the control shows, painted as the window system would paint it.
inline Picture shownPicture(CPQDwgCtrl& control)
{
  const QImage image = control.grab().toImage().convertToFormat(QImage::Format_RGB32);
  Picture picture{image.width(), image.height(), {}};
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      picture.pixels.push_back(image.pixel(x, y) & 0xFFFFFF);
  return picture;
}

// The pixels of the control's surface as they are, with whatever was drawn over the
// device's picture; nothing is painted.
inline Picture surfacePicture(const CPQDwgCtrl& control)
{
  int width = 0;
  int height = 0;
  int rowBytes = 0;
  const auto* bits =
      static_cast<const std::uint8_t*>(surfaceWindowBits(control.surfaceWindow(), &width, &height, &rowBytes));
  Picture picture{width, height, {}};
  for (int y = 0; bits && y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* pixel = bits + std::size_t(y) * std::size_t(rowBytes) + 4 * std::size_t(x);
      picture.pixels.push_back(std::uint32_t(pixel[2]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[0]);
    }
  return picture;
}

// The control's current layout drawn by a bitmap device of the control's size with the
// control's colours, its first view given the control's camera.
inline Picture bitmapPicture(CPQDwgCtrl& control)
{
  const int width = control.width();
  const int height = control.height();
  const std::uint32_t background = control.getBackgroundColor();
  const QvSmartPtr<QvRxModule> gdi = moduleRegistry()->obtainModule(QvString(u"WinGDI"), true);
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(control.database());
  context.setPaletteBackground(background);
  Picture picture{width, height, {}};
  {
    QvSmartPtr<QvGsDevice> device = dynamic_cast<QvGsBaseModule&>(*gdi).newBitmapDevice();
    auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
    bitmap.setPalette(paletteForBackground(background), 256);
    bitmap.setBackground(background);
    const QvSmartPtr<QvGsLayoutHelper> helper = makeActiveLayoutHelper(&bitmap, &context);
    helper->setOutputRect(GsDeviceRect{0, height, width, 0});
    dynamic_cast<QvGsBaseVectorizeView&>(*control.activeView()).copyViewTo(*helper->viewByIndex(0));
    helper->updateViews();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const COLORREF colour = GetPixel(bitmap.dibSection().dc(), x, y);
        picture.pixels.push_back(std::uint32_t(GetRValue(colour)) << 16 | std::uint32_t(GetGValue(colour)) << 8 |
                                 GetBValue(colour));
      }
  }
  context.bindDatabase(nullptr);
  return picture;
}

// Runs then once the output-done dialog's work is done and it waits to be closed; it
// shows while the work runs.
inline void whenFinished(COutputDoneDlg& done, std::function<void()> then)
{
  auto* timer = new QTimer(&done);
  QObject::connect(timer, &QTimer::timeout, &done, [&done, timer, then] {
    if (done.finished() && done.isVisible()) {
      timer->stop();
      then();
    }
  });
  timer->start(10);
}

inline void closeWhenFinished(COutputDoneDlg& done)
{
  whenFinished(done, [&done] { done.reject(); });
}

// Settings and registry values go to folders of the test's own.
class DwgCtrlTest : public ::testing::Test
{
protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  DwgCtrlTest() { setSettingsFolders(m_user.path(), m_machine.path()); }
  ~DwgCtrlTest() override { setSettingsFolders({}, {}); }

  // A shown control of the test's size.
  static void place(QWidget& widget, int width = kWidth, int height = kHeight)
  {
    widget.resize(width, height);
    widget.show();
  }

  static QString samplePath(const char* name) { return QString::fromStdString(sampleFile(name).string()); }

  TempFolder m_user;
  TempFolder m_machine;
};
