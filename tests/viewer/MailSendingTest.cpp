#include "viewer/MailSending.h"

#include "ScopedEnvironment.h"
#include "ViewerAppTestSupport.h"
#include "viewer/markups/CPQRedLine.h"

#include <QFile>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The whole program with a stand-in xdg-email first on PATH that writes its arguments,
// one a line, and exits with $FAKE_MAIL_EXIT.
class MailSendingTest : public ViewerAppTest
{
protected:
  MailSendingTest()
  {
    m_tools.write("xdg-email", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                   m_tools.file("arguments") + "\"\nexit ${FAKE_MAIL_EXIT:-0}\n");
    std::filesystem::permissions(m_tools.file("xdg-email"), std::filesystem::perms::owner_all);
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
  ASSERT_TRUE(frame().runCommand(CMainFrame::kMail));
  const QString markups = QString::fromStdString(m_files.file("my drawings/floorMail.mrk"));
  EXPECT_EQ(arguments().mid(4), QStringList({"--attach", drawing, "--attach", markups}));
  EXPECT_TRUE(QFile::exists(markups));
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(MailSendingTest, FailuresShowAMessageAndGiveNonZero)
{
  {
    ScopedEnvironment failing("FAKE_MAIL_EXIT", "3");
    EXPECT_NE(sendMailWithMapi(QStringLiteral("Parlinq"), QStringLiteral(" "), {}), 0);
    EXPECT_EQ(arguments(), QStringList({"--subject", "Parlinq", "--body", " "}));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("Failed to send")));
  }
  m_messages.clear();
  const ScopedEnvironment noMailProgram("PATH", m_files.path());
  EXPECT_NE(sendMailWithMapi(QStringLiteral("Parlinq"), QStringLiteral(" "), {drawingCopy()}), 0);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_TRUE(m_messages[0].contains(QStringLiteral("xdg-utils")));
}

} // namespace
