#include "viewer/browser/CThumbnailSizeDlg.h"

#include "viewer/CQuovelApp.h"

#include <gtest/gtest.h>

#include <QLineEdit>

namespace {

TEST(CThumbnailSizeDlgTest, TakesWholePixelsAndRefusesSizesOutOfRange)
{
  QStringList messages;
  setMessageBoxHook([&](const QString& text) { messages.push_back(text); });
  const struct
  {
    const char* width;
    const char* height;
    QSize size;
  } cases[] = {
      {"200.9", "120.2", {200, 120}},
      {"16", "1024.5", {16, 1024}},
      {"0", "100", {}},
      {"-5", "100", {}},
      {"100", "abc", {}},
      {"15.9", "100", {}},
      {"1025", "100", {}},
      {"nan", "inf", {}},
  };
  for (const auto& entry : cases) {
    CThumbnailSizeDlg dialog(QSize(185, 114));
    dialog.widthEdit()->setText(QString::fromLatin1(entry.width));
    dialog.heightEdit()->setText(QString::fromLatin1(entry.height));
    messages.clear();
    dialog.accept();
    const bool valid = !entry.size.isEmpty();
    EXPECT_EQ(dialog.result(), valid ? QDialog::Accepted : QDialog::Rejected) << entry.width << " " << entry.height;
    EXPECT_EQ(dialog.size(), valid ? entry.size : QSize(185, 114)) << entry.width << " " << entry.height;
    EXPECT_EQ(messages.size(), valid ? 0 : 1) << entry.width << " " << entry.height;
  }
  setMessageBoxHook({});
}

// The dialog is wide enough for its title beside the title bar's buttons.
TEST(CThumbnailSizeDlgTest, TheTitleShowsWhole)
{
  CThumbnailSizeDlg dialog(QSize(185, 114));
  dialog.show();
  EXPECT_GE(dialog.width(), dialog.fontMetrics().horizontalAdvance(QStringLiteral("Thumbnail size")) + 120);
}

} // namespace
