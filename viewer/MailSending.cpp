#include "viewer/MailSending.h"

#include "viewer/CQuovelApp.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

namespace {

constexpr const char* kMailProgram = "xdg-email";
// Most mail programs return at once; one that keeps the call until its window closes is
// left running after this wait and counts as having taken the message.
constexpr int kFinishWaitMs = 30000;

QString translated(const char* text)
{
  return QCoreApplication::translate("MailSending", text);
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
  QStringList arguments{QStringLiteral("--subject"), subject, QStringLiteral("--body"), note};
  for (const QString& path : attachments)
    arguments << QStringLiteral("--attach") << path;

  auto* process = new QProcess(QCoreApplication::instance());
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
  process->start(program, arguments);
  if (!process->waitForStarted()) {
    process->deleteLater();
    showMessageBox(translated("Failed to send mail message."));
    return 2;
  }
  if (!process->waitForFinished(kFinishWaitMs))
    return 0;
  if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
    showMessageBox(translated("Failed to send mail message."));
    return 2;
  }
  return 0;
}
