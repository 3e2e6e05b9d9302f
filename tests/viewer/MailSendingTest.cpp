#include "viewer/MailSending.h"

#include "ScopedEnvironment.h"
#include "ViewerAppTestSupport.h"
#include "WidgetTestSupport.h"
#include "viewer/CImageOutputDlg.h"
#include "viewer/markups/CPQRedLine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QThread>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace {

// The whole program with a stand-in xdg-email first on PATH that writes its arguments,
// one a line, waits while $FAKE_MAIL_HOLD names a file that does not exist (20 seconds
// at most, then it fails with 9), and exits with $FAKE_MAIL_EXIT; "ended" marks its end.
class MailSendingTest : public ViewerAppTest
{
protected:
  MailSendingTest()
  {
    m_tools.write("xdg-email", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                   m_tools.file("arguments") +
                                   "\"\nstatus=${FAKE_MAIL_EXIT:-0}\n"
                                   "if [ -n \"$FAKE_MAIL_HOLD\" ]; then\n"
                                   "  n=0; while [ ! -e \"$FAKE_MAIL_HOLD\" ]; do\n"
                                   "    n=$((n+1)); [ $n -gt 200 ] && { status=9; break; }; sleep 0.1; done\n"
                                   "fi\ntouch \"" +
                                   m_tools.file("ended") + "\"\nexit $status\n");
    std::filesystem::permissions(m_tools.file("xdg-email"), std::filesystem::perms::owner_all);
  }

  // The stand-in has ended and the window has seen it end.
  bool mailProgramEnded() const
  {
    const bool ended = eventually([this] { return std::filesystem::exists(m_tools.file("ended")); });
    QThread::msleep(50);
    settle();
    return ended;
  }

  QStringList arguments() const
  {
    QFile file(QString::fromStdString(m_tools.file("arguments")));
    if (!file.open(QIODevice::ReadOnly))
      return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }

  // A copy of a sample in a folder whose name holds a blank.
  QString drawingCopy()
  {
    std::ifstream sample(sampleFile("example_2000.dwg"), std::ios::binary);
    std::ostringstream bytes;
    bytes << sample.rdbuf();
    return QString::fromStdString(m_files.write("my drawings/floor.dwg", bytes.str()));
  }

  TempFolder m_tools;
  TempFolder m_files;
  ScopedEnvironment m_path{"PATH", m_tools.path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")};
};

TEST_F(MailSendingTest, MailCommandAttachesTheDrawingThenItsMarkups)
{
  const QString drawing = drawingCopy();
  start(drawing);
  ASSERT_TRUE(frame().runCommand(CMainFrame::kMail));
  ASSERT_TRUE(mailProgramEnded());
  const QStringList alone = arguments();
  ASSERT_EQ(alone.size(), 6);
  EXPECT_EQ(alone.mid(0, 3), QStringList({"--subject", "Parlinq", "--body"}));
  EXPECT_FALSE(alone[3].isEmpty());
  EXPECT_EQ(alone.mid(4), QStringList({"--attach", drawing}));

  auto line = std::make_unique<CPQRedLine>();
  line->setLayoutName(QStringLiteral("Model"));
  line->addDrawingPoint({0, 0, 0});
  line->addDrawingPoint({1, 2, 0});
  control().markups().append(std::move(line));
  std::filesystem::remove(m_tools.file("ended"));
  ASSERT_TRUE(frame().runCommand(CMainFrame::kMail));
  ASSERT_TRUE(mailProgramEnded());
  const QString markups = QString::fromStdString(m_files.file("my drawings/floorMail.mrk"));
  EXPECT_EQ(arguments().mid(4), QStringList({"--attach", drawing, "--attach", markups}));
  EXPECT_TRUE(QFile::exists(markups));
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(MailSendingTest, AnImageAskedToBeMailedIsMailedOnceWritten)
{
  start(drawingCopy());
  const QString image = QString::fromStdString(m_files.file("my drawings/floor.png"));
  bool boxHidden = false;
  ModalAnswers answers([&](QDialog& dialog) {
    if (!dynamic_cast<CImageOutputDlg*>(&dialog)) {
      dialog.reject();
      return;
    }
    dialog.findChild<QLineEdit*>(QStringLiteral("1092"))->setText(image);
    dialog.findChild<QComboBox*>(QStringLiteral("1085"))->setCurrentIndex(int(QvImageFormat::Png));
    // The request's own choice: the box that carries it is never shown.
    auto* mailBox = dialog.findChild<QCheckBox*>(QStringLiteral("1094"));
    boxHidden = mailBox->isHidden();
    mailBox->setChecked(true);
    dialog.accept();
  });
  control().publishImage();
  // The image output dialog, then the output-done dialog.
  EXPECT_EQ(answers.seen.size(), 2u);
  EXPECT_TRUE(boxHidden);
  ASSERT_TRUE(mailProgramEnded());
  EXPECT_EQ(arguments().mid(4), QStringList({"--attach", image}));
  EXPECT_FALSE(QImage(image).isNull());
}

TEST_F(MailSendingTest, AMailProgramThatKeepsRunningLeavesTheWindowGoingOn)
{
  // The stand-in runs until the test lets it end, after the call returned; a call that
  // waited for it would see it fail after 20 seconds.
  const ScopedEnvironment hold("FAKE_MAIL_HOLD", m_tools.file("release"));
  EXPECT_EQ(sendMailWithMapi(QStringLiteral("Parlinq"), QStringLiteral(" "), {}), 0);
  EXPECT_FALSE(std::filesystem::exists(m_tools.file("ended")));
  m_tools.write("release", "");
  ASSERT_TRUE(mailProgramEnded());
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(MailSendingTest, FailuresShowTheirReason)
{
  // A failure the mail program reports when it ends: its exit status says why.
  const struct
  {
    const char* exitCode;
    const char* reason;
  } failures[] = {{"3", "no mail program was found"}, {"2", "an attached file does not exist"},
                  {"7", "exit status 7"}};
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.exitCode);
    m_messages.clear();
    std::filesystem::remove(m_tools.file("ended"));
    const ScopedEnvironment failing("FAKE_MAIL_EXIT", failure.exitCode);
    EXPECT_EQ(sendMailWithMapi(QStringLiteral("Parlinq"), QStringLiteral(" "), {}), 0);
    ASSERT_TRUE(mailProgramEnded());
    ASSERT_TRUE(eventually([this] { return !m_messages.empty(); }));
    EXPECT_EQ(arguments(), QStringList({"--subject", "Parlinq", "--body", " "}));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("Failed to send mail message: "))) << m_messages[0].toStdString();
    EXPECT_TRUE(m_messages[0].contains(QString::fromLatin1(failure.reason))) << m_messages[0].toStdString();
  }

  // No xdg-email at all: the call fails at once.
  m_messages.clear();
  const ScopedEnvironment noMailProgram("PATH", m_files.path());
  EXPECT_NE(sendMailWithMapi(QStringLiteral("Parlinq"), QStringLiteral(" "), {drawingCopy()}), 0);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_TRUE(m_messages[0].contains(QStringLiteral("xdg-utils")));
}

} // namespace
