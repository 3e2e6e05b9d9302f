#include "viewer/MailSending.h"

#include "viewer/CQuovelApp.h"
#include "viewer/DesktopTool.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace {

constexpr const char* kMailProgram = "xdg-email";

QString translated(const char* text)
{
  return QCoreApplication::translate("MailSending", text);
}

// Why xdg-email failed, by its exit status.
QString exitReason(int exitCode)
{
  switch (exitCode) {
  case 1:
    return translated("the mail command was not understood");
  case 2:
    return translated("an attached file does not exist");
  case 3:
    return translated("no mail program was found");
  case 4:
    return translated("the mail program failed");
  case 5:
    return translated("an attached file cannot be read");
  default:
    return translated("the mail program ended with exit status %1").arg(exitCode);
  }
}

void showFailure(const QString& reason)
{
  showMessageBox(translated("Failed to send mail message: %1.").arg(reason));
}

} // namespace

int sendMailWithMapi(const QString& subject, const QString& note, const QStringList& attachments)
{
  const QString program = QStandardPaths::findExecutable(QString::fromLatin1(kMailProgram));
  if (program.isEmpty()) {
    showMessageBox(translated("To use Send Mail, you must have a desktop mail program and xdg-email "
                              "(package xdg-utils). Please install them and try again."),
                   translated("Send Mail Error"));
    return 1;
  }
  // xdg-email refuses an empty subject or body as a mistyped call: an empty one is left out.
  QStringList arguments;
  if (!subject.isEmpty())
    arguments << QStringLiteral("--subject") << subject;
  if (!note.isEmpty())
    arguments << QStringLiteral("--body") << note;
  for (const QString& path : attachments)
    arguments << QStringLiteral("--attach") << path;

  if (!startDesktopTool(program, arguments, exitReason, showFailure))
    return 2;
  return 0;
}
