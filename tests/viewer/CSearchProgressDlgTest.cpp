#include "viewer/CSearchProgressDlg.h"
#include "viewer/FrameAnimationWnd.h"

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <chrono>

namespace {

using namespace std::chrono_literals;

TEST(CSearchProgressDlgTest, ShowsTheStatusAndStaysOpenAfterCancelUntilFinished)
{
  std::chrono::milliseconds now = 1000ms;
  CSearchProgressDlg dialog(nullptr, [&now] { return now; });
  dialog.begin();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(dialog.step(QStringLiteral("Searching /a/b.dwg")));
  const auto* status = dialog.findChild<QLabel*>(QString::number(CSearchProgressDlg::kStatusId));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text(), QStringLiteral("Searching /a/b.dwg"));

  // Cancel, Esc and the close box ask the work to stop; the dialog stays.
  dialog.cancelButton()->click();
  EXPECT_TRUE(dialog.cancelRequested());
  dialog.reject();
  dialog.close();
  EXPECT_FALSE(dialog.step(QStringLiteral("Searching /a/c.dwg")));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.statusText(), QStringLiteral("Searching /a/c.dwg"));

  now += CSearchProgressDlg::kLinger;
  dialog.finish();
  QApplication::processEvents();
  EXPECT_FALSE(dialog.isVisible());
}

// The dialog closes half a second after the status line last changed (showing the dialog
// counts as a change), and at once when that time has passed by the end of the work.
TEST(CSearchProgressDlgTest, StaysHalfASecondAfterTheLastStatusChange)
{
  const struct
  {
    bool stepped;
    std::chrono::milliseconds sinceChange;
    std::chrono::milliseconds closesIn;
  } cases[] = {{false, 0ms, 500ms}, {true, 0ms, 500ms}, {true, 120ms, 380ms},
               {true, 499ms, 1ms},  {true, 500ms, 0ms}, {true, 4000ms, 0ms}};
  for (const auto& item : cases) {
    SCOPED_TRACE(testing::Message() << "stepped " << item.stepped << ", " << item.sinceChange.count() << " ms");
    std::chrono::milliseconds now = 1000ms;
    CSearchProgressDlg dialog(nullptr, [&now] { return now; });
    dialog.begin();
    if (item.stepped) {
      now += 3000ms;
      EXPECT_TRUE(dialog.step(QStringLiteral("Searching /a/b.dwg")));
    }
    now += item.sinceChange;
    dialog.finish();
    const auto* closing = dialog.findChild<QTimer*>(QStringLiteral("closeTimer"));
    ASSERT_TRUE(closing);
    if (item.closesIn == 0ms) {
      EXPECT_FALSE(dialog.isVisible());
      continue;
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(closing->isActive());
    EXPECT_EQ(closing->intervalAsDuration(), item.closesIn);
    EXPECT_TRUE(eventually([&dialog] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
}

// The animation's key colour is not shown: the dialog's background is there instead.
TEST(CSearchProgressDlgTest, TheAnimationShowsNoKeyColour)
{
  CSearchProgressDlg dialog;
  dialog.begin();
  auto* animation = dialog.findChild<FrameAnimationWnd*>(QString::number(CSearchProgressDlg::kAnimationId));
  ASSERT_TRUE(animation);
  animation->advance();
  const QImage shown = dialog.grab(animation->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
  int key = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      key += (shown.pixel(x, y) & 0xFFFFFF) == 0xFF00FF;
  EXPECT_EQ(key, 0);
  dialog.finish();
}

// A path longer than the line keeps its start and its file name, shortened in the middle.
TEST(CSearchProgressDlgTest, ALongPathShowsItsFileName)
{
  CSearchProgressDlg dialog;
  dialog.begin();
  const QString status = QStringLiteral("Searching /%1/Drawing 7.dwg").arg(QString(200, u'f'));
  dialog.step(status);
  const auto* line = dialog.findChild<QLabel*>(QString::number(CSearchProgressDlg::kStatusId));
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->text().startsWith(QStringLiteral("Searching /f"))) << line->text().toStdString();
  EXPECT_TRUE(line->text().endsWith(QStringLiteral("/Drawing 7.dwg"))) << line->text().toStdString();
  EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->contentsRect().width());
  EXPECT_EQ(dialog.statusText(), status);
  dialog.finish();
}

} // namespace
