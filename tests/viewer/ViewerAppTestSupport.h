#pragma once
#include "geometry/QvGePoint3d.h"
#include "platform/QvSettingsStore.h"
#include "QvTestSupport.h"
#include "TempFolder.h"
#include "viewer/CMainFrame.h"
#include "viewer/CPQDwgCtrl.h"
#include "viewer/CQuovel2005View.h"
#include "viewer/CQuovelApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cmath>
#include <memory>
#include <vector>

// Counts the events of one type that reach a widget after the application's filters.
class EventSpy : public QObject
{
public:
  explicit EventSpy(QEvent::Type type)
      : m_type(type)
  {
  }
  int count = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override
  {
    count += event->type() == m_type;
    return false;
  }

private:
  QEvent::Type m_type;
};

// The whole program on temporary settings folders, started offscreen; message boxes are
// collected instead of shown.
class ViewerAppTest : public ::testing::Test
{
protected:
  ViewerAppTest()
  {
    setSettingsFolders(m_user.path(), m_machine.path());
    setMessageBoxHook([this](const QString& text) { m_messages.push_back(text); });
  }
  ~ViewerAppTest() override
  {
    m_app.reset();
    setMessageBoxHook({});
    setSettingsFolders({}, {});
  }

  // Starts the application, with a drawing as if named on the command line.
  CMainFrame& start(const QString& path = QString(), const QLocale& locale = QLocale(QLocale::English))
  {
    m_app = std::make_unique<CQuovelApp>();
    if (!path.isEmpty())
      m_app->OpenDocumentFile(path);
    EXPECT_TRUE(m_app->InitInstance(locale));
    settle();
    return *m_app->mainFrame();
  }

  static void settle()
  {
    for (int i = 0; i < 3; ++i)
      QApplication::processEvents();
  }

  CMainFrame& frame() const { return *m_app->mainFrame(); }
  CQuovel2005View& view() const { return *frame().view(); }
  CPQDwgCtrl& control() const { return view().drawingControl(); }

  // The pixels of the drawing control that differ from its background.
  int drawingPixels() const
  {
    settle();
    const QImage image = control().grab().toImage().convertToFormat(QImage::Format_RGB32);
    const COLORREF background = control().getBackgroundColor();
    const QRgb backgroundRgb = qRgb(GetRValue(background), GetGValue(background), GetBValue(background));
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x)
        count += (line[x] & 0xFFFFFF) != (backgroundRgb & 0xFFFFFF);
    }
    return count;
  }

  // The drawing's point at the control's centre and the drawing length across its width.
  QvGePoint3d centrePoint() const { return control().windowToWorld(control().width() / 2.0, control().height() / 2.0); }
  double viewWidth() const
  {
    const double y = control().height() / 2.0;
    const QvGePoint3d left = control().windowToWorld(0, y);
    const QvGePoint3d right = control().windowToWorld(control().width(), y);
    return std::hypot(right.x - left.x, right.y - left.y);
  }

  static QString samplePath(const char* name) { return QString::fromStdString(sampleFile(name).string()); }

  TempFolder m_user;
  TempFolder m_machine;
  std::vector<QString> m_messages;
  std::unique_ptr<CQuovelApp> m_app;
};
