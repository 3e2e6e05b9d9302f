#include "viewer/DrawingReadAhead.h"

#include "database/host/FileStreamBase.h"
#include "viewer/QtStrings.h"
#include "viewer/ViewerHostAppServices.h"

namespace {

DrawingReadAhead* g_readAhead = nullptr;

}

QvSmartPtr<QvDbDatabase> openDrawingForWindow(QvDbHostAppServices& host, const QString& path,
                                              RecoveryReport& report)
{
  return openOrRecoverDrawing(host, toQvString(path), false, kShareDenyNone, report);
}

DrawingReadAhead::DrawingReadAhead(QvDbHostAppServices& host, const QString& path)
    : m_path(path)
{
  m_drawing = std::async(std::launch::async, [this, &host] { return openDrawingForWindow(host, m_path, m_report); });
  g_readAhead = this;
}

DrawingReadAhead::~DrawingReadAhead()
{
  if (g_readAhead == this)
    g_readAhead = nullptr;
  if (m_drawing.valid())
    m_drawing.wait();
}

QvSmartPtr<QvDbDatabase> DrawingReadAhead::take(const QString& path, ViewerProgressMeter& meter,
                                                RecoveryReport& report)
{
  DrawingReadAhead* ahead = g_readAhead;
  if (!ahead || ahead->m_path != path)
    return QvSmartPtr<QvDbDatabase>();
  g_readAhead = nullptr;
  while (ahead->m_drawing.wait_for(ViewerProgressMeter::kPumpInterval) != std::future_status::ready)
    meter.keepUp();
  // The read's own stop, on its thread, left the display as it was.
  meter.stop();
  QvSmartPtr<QvDbDatabase> drawing = ahead->m_drawing.get();
  report.recovered = ahead->m_report.recovered;
  report.summary = std::move(ahead->m_report.summary);
  report.findings = std::move(ahead->m_report.findings);
  return drawing;
}
