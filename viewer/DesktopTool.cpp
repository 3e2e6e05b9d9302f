#include "viewer/DesktopTool.h"

#include "viewer/CQuovelApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

QString translated(const char* text)
{
  return QCoreApplication::translate("DesktopTool", text);
}

QString noProgram()
{
  return translated("no program to open it was found");
}

// Why xdg-open failed, by its exit status; empty for none to tell: 4 comes from the
// program it started ending with a failure, which is the program's to show (a viewer
// closed by its user may end so).
QString openReason(int exitCode)
{
  switch (exitCode) {
  case 2:
    return translated("the file does not exist");
  case 3:
    return noProgram();
  case 4:
    return QString();
  default:
    return translated("the opening ended with exit status %1").arg(exitCode);
  }
}

} // namespace

bool startDesktopTool(const QString& program, const QStringList& arguments,
                      const std::function<QString(int exitCode)>& exitReason,
                      const std::function<void(const QString& reason)>& failed)
{
  auto* process = new QProcess;
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  process->start(program, arguments);
  if (!process->waitForStarted()) {
    const QString reason = process->errorString();
    delete process;
    failed(reason);
    return false;
  }
  QObject::connect(process, &QProcess::finished, process,
                   [process, exitReason, failed](int exitCode, QProcess::ExitStatus status) {
                     process->deleteLater();
                     if (status != QProcess::NormalExit)
                       failed(translated("the program stopped abnormally"));
                     else if (exitCode != 0)
                       failed(exitReason(exitCode));
                   });
  return true;
}

void openFileWithDesktop(const QString& path)
{
  const auto failed = [path](const QString& reason) {
    if (!reason.isEmpty())
      showMessageBox(translated("Cannot open %1: %2.").arg(QDir::toNativeSeparators(path), reason));
  };
  if (hasDesktopOpener()) {
    if (!openWithDesktop(QUrl::fromLocalFile(path)))
      failed(noProgram());
    return;
  }
  const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (program.isEmpty()) {
    failed(translated("no program to open it was found (xdg-open, package xdg-utils, is missing)"));
    return;
  }
  startDesktopTool(program, {path}, openReason, failed);
}
