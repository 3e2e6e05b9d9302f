#include "viewer/CSearchProgressDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace {

TEST(CSearchProgressDlgTest, ShowsTheStatusAndStaysOpenAfterCancelUntilFinished)
{
  CSearchProgressDlg dialog;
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

  dialog.finish();
  QApplication::processEvents();
  EXPECT_FALSE(dialog.isVisible());
}

} // namespace
