#pragma once
#include "viewer/DrawingRecovery.h"

#include <QString>

#include <future>

class ViewerProgressMeter;

// Reads the drawing as the window opens one: recovered when damaged, converted in no code
// page, shared for reading and writing.
QvSmartPtr<QvDbDatabase> openDrawingForWindow(QvDbHostAppServices& host, const QString& path,
                                              RecoveryReport& report);

// The window program's drawing named at its launch, read on a thread of its own from the
// program's start: Qt's start, the window's making and first paint and the wait cursor
// take their time beside the read instead of before it. The drawing control's open of the
// same path takes it. One at a time.
class DrawingReadAhead
{
public:
  // Starts the read of the drawing at the absolute path; the toolkit runs on the host.
  DrawingReadAhead(QvDbHostAppServices& host, const QString& path);
  // Waits for a read nobody took and lets its drawing go.
  ~DrawingReadAhead();
  DrawingReadAhead(const DrawingReadAhead&) = delete;
  DrawingReadAhead& operator=(const DrawingReadAhead&) = delete;

  // The drawing read ahead for the path, once: waits for the read while the meter shows
  // its progress and lets events through, then throws the read's error or returns the
  // drawing, the recovery's audit in the report. Null when nothing was read ahead for it.
  static QvSmartPtr<QvDbDatabase> take(const QString& path, ViewerProgressMeter& meter, RecoveryReport& report);

private:
  QString m_path;
  RecoveryReport m_report;
  std::future<QvSmartPtr<QvDbDatabase>> m_drawing;
};
