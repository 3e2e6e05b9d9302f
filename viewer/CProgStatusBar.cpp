#include "viewer/CProgStatusBar.h"

#include <QProgressBar>

#include <algorithm>

namespace {

// The progress bar starts this far into the pane and takes a third of the rest.
constexpr int kIndent = 10;

}

const QString& CProgStatusBar::idleMessage()
{
  static const QString message = QString::fromUtf8("\u51c6\u5907\u5c31\u7eea");
  return message;
}

CProgStatusBar::CProgStatusBar(QWidget* parent)
    : QStatusBar(parent)
    , m_progress(new QProgressBar(this))
{
  m_progress->setObjectName(QStringLiteral("1"));
  m_progress->setRange(0, 100);
  m_progress->setTextVisible(false);
  m_progress->hide();
}

QRect CProgStatusBar::paneRect() const
{
  QRect pane = contentsRect();
  for (const QObject* child : children()) {
    const auto* widget = qobject_cast<const QWidget*>(child);
    if (widget && widget != m_progress && widget->isVisible() && widget->x() > pane.left())
      pane.setRight(std::min(pane.right(), widget->x() - 1));
  }
  return pane;
}

void CProgStatusBar::placeProgressBar()
{
  const QRect pane = paneRect();
  const int left = pane.left() + kIndent;
  const int right = left + (pane.right() + 1 - left) / 3;
  m_progress->setGeometry(QRect(QPoint(left, pane.top()), QPoint(right - 1, pane.bottom())));
}

void CProgStatusBar::resizeEvent(QResizeEvent* event)
{
  QStatusBar::resizeEvent(event);
  placeProgressBar();
}

void CProgStatusBar::showProgress(int percent)
{
  const bool show = percent != 0;
  if (show != m_progress->isVisibleTo(this))
    clearMessage();
  if (show) {
    placeProgressBar();
    m_progress->show();
    // A new value would repaint the bar at once, on each percent; it is painted when
    // events are next let through instead (while a drawing loads, at the meter's pumps).
    m_progress->setUpdatesEnabled(false);
    m_progress->setValue(std::clamp(percent, 0, 100));
    m_progress->setUpdatesEnabled(true);
    return;
  }
  m_progress->hide();
  m_progress->setValue(0);
  showMessage(idleMessage());
}
