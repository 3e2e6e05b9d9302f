#include "viewer/CProgStatusBar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace {

// The progress bar starts this far into the pane and takes a third of the rest.
constexpr int kIndent = 10;

// The lock panes: id, text, and the key that turns the lock on and off.
constexpr struct
{
  int id;
  const char* text;
  Qt::Key key;
} kLockPanes[] = {{59137, "CAP", Qt::Key_CapsLock}, {59138, "NUM", Qt::Key_NumLock}, {59139, "SCRL", Qt::Key_ScrollLock}};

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
  for (std::size_t i = 0; i < m_locks.size(); ++i) {
    auto* pane = new QLabel(this);
    pane->setObjectName(QString::number(kLockPanes[i].id));
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QString::fromLatin1(kLockPanes[i].text)) + 8);
    addPermanentWidget(pane);
    m_locks[i] = pane;
  }
  qApp->installEventFilter(this);
}

bool CProgStatusBar::eventFilter(QObject* watched, QEvent* event)
{
  // The key reaches the filter once for each object on its way: a window's press only.
  if (event->type() == QEvent::KeyPress && watched->isWindowType() && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
    for (std::size_t i = 0; i < m_locks.size(); ++i)
      if (static_cast<QKeyEvent*>(event)->key() == kLockPanes[i].key)
        m_locks[i]->setText(m_locks[i]->text().isEmpty() ? QString::fromLatin1(kLockPanes[i].text) : QString());
  return QStatusBar::eventFilter(watched, event);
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
