#include "viewer/CPQTitleTip.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

// The row that ends a body the screen has no room for, and the end of a cut title.
const QString kEllipsis = QStringLiteral("\u2026");

} // namespace

QStringList wrapTitleTipBody(const QString& body, qreal width, qsizetype rowLimit,
                             const std::function<qreal(QChar)>& advance)
{
  // The length of the line break at the index: a line feed, or a carriage return before
  // one; 0 for any other character.
  const auto breakAt = [&body](qsizetype at) -> qsizetype {
    if (body[at] == QLatin1Char('\n'))
      return 1;
    return body[at] == QLatin1Char('\r') && at + 1 < body.size() && body[at + 1] == QLatin1Char('\n') ? 2 : 0;
  };
  QStringList rows;
  qsizetype start = 0;
  // Text after the last break makes rows; the break itself ends the body.
  while (start < body.size() && rows.size() < rowLimit) {
    // The running width of the row so far: each character is measured once.
    qreal running = 0;
    qsizetype stop = start;
    while (stop < body.size() && breakAt(stop) == 0) {
      const qreal wider = running + advance(body[stop]);
      if (wider > width)
        break;
      running = wider;
      ++stop;
    }
    if (stop < body.size() && breakAt(stop) == 0 && stop == start) {
      // A first character wider than the width drops the rest of its line.
      const qsizetype feed = body.indexOf(QLatin1Char('\n'), start);
      start = feed < 0 ? body.size() : feed + 1;
      continue;
    }
    rows.append(body.mid(start, stop - start));
    start = stop < body.size() ? stop + breakAt(stop) : stop;
  }
  return rows;
}

CPQTitleTip::CPQTitleTip()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_font(QStringLiteral("Arial"))
{
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Moves over the tip are the drawing's, with a button held or not.
  setMouseTracking(true);
  m_font.setPixelSize(13);
  m_font.setStyleHint(QFont::SansSerif);
  setFont(m_font);
  setBackgroundRole(QPalette::ToolTipBase);
  setAutoFillBackground(true);
}

CPQTitleTip::~CPQTitleTip()
{
  endClick();
  qApp->removeEventFilter(this);
}

bool CPQTitleTip::Create(QWidget* parent)
{
  m_parent = parent;
  return true;
}

void CPQTitleTip::Show(const QRect& rect, const QString& title, const QString& body, int margin)
{
  if (isVisible() || !QApplication::activeWindow() || !m_parent)
    return;
  m_margin = margin;
  const QPoint screenTopLeft = m_parent->mapToGlobal(rect.topLeft());
  const QScreen* screen = QGuiApplication::screenAt(screenTopLeft);
  const QRect available = (screen ? screen : m_parent->screen())->availableGeometry();
  const QFontMetrics metrics(m_font);
  const QFontMetricsF exact(m_font);
  const auto advance = [&exact](QChar c) { return exact.horizontalAdvance(c); };
  // The tip is never wider than the screen: a longer title is cut, ended by an ellipsis.
  const int widest = std::max(0, available.width() - 2 * margin);
  m_title = QLatin1Char(' ') + title + QLatin1Char(' ');
  const QStringList titleRows = wrapTitleTipBody(m_title, widest, 1, advance);
  if (titleRows.isEmpty() || titleRows.first().isEmpty() || !m_title.startsWith(titleRows.first()))
    m_title.clear();
  else if (titleRows.first().size() < m_title.size())
    m_title = titleRows.first().chopped(1) + kEllipsis;
  m_titleSize = QSize(std::min(metrics.horizontalAdvance(m_title), widest), metrics.height());
  const int lineHeight = m_titleSize.height() + 2;
  // Nor taller: the rows under the title that the screen has room for, the last one an
  // ellipsis when the body goes on.
  const qsizetype room = std::max<qsizetype>(0, (available.height() - 3 * margin) / lineHeight - 1);
  m_lines = wrapTitleTipBody(body, m_titleSize.width(), room + 1, advance);
  if (m_lines.size() > room) {
    m_lines.resize(room);
    if (room > 0)
      m_lines.last() = kEllipsis;
  }
  const QSize size(m_titleSize.width() + 2 * margin, lineHeight * int(m_lines.size() + 1) + 3 * margin);
  // At the markup when the tip fits there, else moved as little as keeps it on the screen;
  // the hover rectangle stays over the markup.
  const QPoint wanted(screenTopLeft.x() + margin, screenTopLeft.y());
  const QPoint placed(std::max(available.left(), std::min(wanted.x(), available.right() + 1 - size.width())),
                      std::max(available.top(), std::min(wanted.y(), available.bottom() + 1 - size.height())));
  m_hoverRect = QRect(QPoint(-margin - 1, -margin - 1), QPoint(rect.width() - margin, rect.height() + 1))
                    .translated(wanted - placed);
  setGeometry(QRect(placed, size));
  show();
  qApp->installEventFilter(this);
}

void CPQTitleTip::Hide()
{
  // A click passed on from the tip is watched until it ends.
  if (!m_clickTarget)
    qApp->removeEventFilter(this);
  hide();
}

void CPQTitleTip::endClick()
{
  if (m_clickTarget)
    m_clickTarget->releaseMouse();
  m_clickTarget = nullptr;
  if (!isVisible())
    qApp->removeEventFilter(this);
}

void CPQTitleTip::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.setFont(m_font);
  painter.setPen(palette().toolTipText().color());
  const int m = m_margin;
  const int lineHeight = m_titleSize.height() + 2;
  const QFontMetrics metrics(m_font);
  painter.drawText(m, m + metrics.ascent(), m_title);
  painter.setPen(QColor(200, 0, 0));
  for (const int y : {lineHeight + m + m / 3, lineHeight + 2 * m - m / 3})
    painter.drawLine(m, y, m + m_titleSize.width(), y);
  painter.setPen(palette().toolTipText().color());
  for (int i = 0; i < m_lines.size(); ++i)
    painter.drawText(m, (i + 1) * lineHeight + 2 * m + metrics.ascent(), m_lines[i]);
  painter.setPen(palette().dark().color());
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// The tip is a window of its own: what lies beneath it is in its parent's window.
QWidget* CPQTitleTip::widgetBeneath(QPoint global) const
{
  QWidget* window = m_parent->window();
  const QPoint inWindow = window->mapFromGlobal(global);
  if (!window->rect().contains(inWindow))
    return m_parent;
  QWidget* child = window->childAt(inWindow);
  return child ? child : window;
}

bool CPQTitleTip::event(QEvent* event)
{
  switch (event->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseMove:
  case QEvent::Wheel:
    passOn(static_cast<const QSinglePointEvent&>(*event));
    return true;
  case QEvent::Leave:
    hideUnlessMouseWithin();
    return QWidget::event(event);
  default:
    return QWidget::event(event);
  }
}

// Mouse input that the window system gives the tip goes to the window beneath, as if the
// tip were not there. A press hides the tip; the window it went to holds the mouse until
// the click ends, since the rest of the click would follow the press to the tip.
void CPQTitleTip::passOn(const QSinglePointEvent& event)
{
  const QPointF global = event.globalPosition();
  QWidget* target = m_clickTarget ? m_clickTarget.data() : widgetBeneath(global.toPoint());
  const QPointF local = target->mapFromGlobal(global);
  std::unique_ptr<QInputEvent> copy;
  if (event.type() == QEvent::Wheel) {
    const auto& wheel = static_cast<const QWheelEvent&>(event);
    copy = std::make_unique<QWheelEvent>(local, global, wheel.pixelDelta(), wheel.angleDelta(), wheel.buttons(),
                                         wheel.modifiers(), wheel.phase(), wheel.inverted(), wheel.source(),
                                         wheel.pointingDevice());
  } else {
    copy = std::make_unique<QMouseEvent>(event.type(), local, global, event.button(), event.buttons(),
                                         event.modifiers(), event.pointingDevice());
  }
  // One turn of the wheel is known by its time wherever it arrives.
  copy->setTimestamp(event.timestamp());
  const bool press = event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonDblClick;
  if (press) {
    if (!m_clickTarget) {
      m_clickTarget = target;
      target->grabMouse();
    }
    Hide();
  } else {
    setCursor(target->cursor());
  }
  QCoreApplication::sendEvent(target, copy.get());
  // A menu opened by the press may have taken its release.
  if (press && QGuiApplication::mouseButtons() == Qt::NoButton)
    endClick();
}

// The mouse left the tip or the window, for the window's frame, say: the tip goes unless
// the mouse is on the tip or in the window, which is known once the move's events are
// through.
void CPQTitleTip::hideUnlessMouseWithin()
{
  QTimer::singleShot(0, this, [this] {
    const QPoint at = QCursor::pos();
    const QWidget* window = m_parent ? m_parent->window() : nullptr;
    if (isVisible() && !geometry().contains(at) && !(window && window->geometry().contains(at)))
      Hide();
  });
}

// While the tip shows, and until a click passed on from it ends, it watches the input that
// goes elsewhere, including what it passed on itself.
bool CPQTitleTip::eventFilter(QObject* watched, QEvent* event)
{
  // The tip's own input is passed on by event().
  if (watched == this || watched == windowHandle())
    return false;
  switch (event->type()) {
  case QEvent::MouseMove: {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (!m_hoverRect.contains(mapFromGlobal(mouse->globalPosition().toPoint())))
      Hide();
    return false;
  }
  case QEvent::MouseButtonRelease:
    // At the widget, after its window has routed the release to the widget holding the mouse.
    if (watched->isWidgetType() && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
      endClick();
    return false;
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
  case QEvent::KeyPress:
  case QEvent::ApplicationDeactivate:
  // A dialog opened over the window.
  case QEvent::WindowBlocked:
    Hide();
    return false;
  case QEvent::Leave:
    if (m_parent && watched == m_parent->window())
      hideUnlessMouseWithin();
    return false;
  default:
    return false;
  }
}
