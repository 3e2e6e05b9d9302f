#pragma once
#include <QString>
#include <QStringList>

#include <functional>

// Starts a desktop tool of xdg-utils with an argument list and does not wait for it: some
// keep the call until their window closes, and the process has no parent, so that
// quitting the program leaves that window open. failed gets why: at once, with false
// returned, when the tool cannot start; later when it stops abnormally or ends with a
// status other than 0 (the reason is exitReason's for the status).
bool startDesktopTool(const QString& program, const QStringList& arguments,
                      const std::function<QString(int exitCode)>& exitReason,
                      const std::function<void(const QString& reason)>& failed);

// Opens the file with the desktop's program for its kind through xdg-open; when none is
// found or it fails, a message box says so. While a desktop opener is set (see
// openWithDesktop) it is asked instead, and its false is told as no program found.
void openFileWithDesktop(const QString& path);
