#include "viewer/CPQTitleTip.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

QStringList wrapTitleTipBody(const QString& body, qreal width, const std::function<qreal(QChar)>& advance)
{
  QString text = body;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList bodyLines = text.split(QLatin1Char('\n'));
  if (!bodyLines.isEmpty() && bodyLines.last().isEmpty())
    bodyLines.removeLast();
  QStringList lines;
  for (const QString& line : bodyLines) {
    if (line.isEmpty()) {
      lines.append(line);
      continue;
    }
    qsizetype start = 0;
    while (start < line.size()) {
      // The running width of the line so far: each character is measured once.
      qreal running = 0;
      qsizetype end = start;
      while (end < line.size()) {
        const qreal next = running + advance(line[end]);
        if (next > width)
          break;
        running = next;
        ++end;
      }
      if (end == start)
        break;
      lines.append(line.mid(start, end - start));
      start = end;
    }
  }
  return lines;
}

CPQTitleTip::CPQTitleTip()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_font(QStringLiteral("Arial"))
{
  setAttribute(Qt::WA_ShowWithoutActivating);
  m_font.setPixelSize(13);
  m_font.setStyleHint(QFont::SansSerif);
  setFont(m_font);
  setBackgroundRole(QPalette::ToolTipBase);
  setAutoFillBackground(true);
}

CPQTitleTip::~CPQTitleTip()
{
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
  m_hoverRect = QRect(QPoint(-margin - 1, -margin - 1), QPoint(rect.width() - margin, rect.height() + 1));
  const QPoint screenTopLeft = m_parent->mapToGlobal(rect.topLeft());
  const QFontMetrics metrics(m_font);
  m_title = QLatin1Char(' ') + title + QLatin1Char(' ');
  m_titleSize = QSize(metrics.horizontalAdvance(m_title), metrics.height());
  const QFontMetricsF exact(m_font);
  m_lines = wrapTitleTipBody(body, m_titleSize.width(), [&exact](QChar c) { return exact.horizontalAdvance(c); });
  const int lineHeight = m_titleSize.height() + 2;
  setGeometry(screenTopLeft.x() + margin, screenTopLeft.y(), m_titleSize.width() + 2 * margin,
              lineHeight * int(m_lines.size() + 1) + 3 * margin);
  show();
  qApp->installEventFilter(this);
}

void CPQTitleTip::Hide()
{
  qApp->removeEventFilter(this);
  hide();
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

QWidget* CPQTitleTip::widgetBeneath(QPoint global) const
{
  QWidget* beneath = QApplication::widgetAt(global);
  return !beneath || beneath == this ? m_parent : beneath;
}

// While the tip shows it watches the program's input: whatever the input, it still goes
// where it would go without the tip; a click on the tip itself goes to the window beneath.
bool CPQTitleTip::eventFilter(QObject* watched, QEvent* event)
{
  switch (event->type()) {
  case QEvent::MouseMove: {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (!m_hoverRect.contains(mapFromGlobal(mouse->globalPosition().toPoint())))
      Hide();
    return false;
  }
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick: {
    auto* mouse = static_cast<QMouseEvent*>(event);
    Hide();
    if (watched != this)
      return false;
    const QPoint global = mouse->globalPosition().toPoint();
    QWidget* beneath = widgetBeneath(global);
    QCoreApplication::postEvent(beneath,
                                new QMouseEvent(event->type(), QPointF(beneath->mapFromGlobal(global)), QPointF(global),
                                                mouse->button(), mouse->buttons(), mouse->modifiers()));
    return true;
  }
  case QEvent::KeyPress:
  case QEvent::ApplicationDeactivate:
    Hide();
    return false;
  default:
    return false;
  }
}
