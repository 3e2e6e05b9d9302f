#include "viewer/FrameAnimationWnd.h"

#include "viewer/KeyColour.h"
#include "viewer/QtColours.h"

#include <QPainter>
#include <QTimerEvent>

FrameAnimationWnd::FrameAnimationWnd(QWidget* parent)
    : QWidget(parent)
{
}

void FrameAnimationWnd::setBitmap(const QImage& strip, int frameWidth, int frameHeight, COLORREF keyColour)
{
  m_strip = withKeyColourTransparent(strip, toQColor(keyColour).rgb());
  m_frameWidth = frameWidth;
  m_frameHeight = frameHeight;
}

void FrameAnimationWnd::start(int period)
{
  if (m_timer)
    killTimer(m_timer);
  m_timer = startTimer(period);
}

int FrameAnimationWnd::frameCount() const
{
  return m_frameWidth > 0 ? m_strip.width() / m_frameWidth : 0;
}

void FrameAnimationWnd::advance()
{
  const int count = frameCount();
  if (m_strip.isNull() || count < 1)
    return;
  m_frameIndex = m_frameIndex + 1 >= count ? 0 : m_frameIndex + 1;
  update();
}

void FrameAnimationWnd::timerEvent(QTimerEvent* event)
{
  if (event->timerId() == m_timer)
    advance();
}

void FrameAnimationWnd::paintEvent(QPaintEvent*)
{
  // Before the first tick nothing is shown over the background.
  if (m_strip.isNull() || m_frameIndex < 0)
    return;
  QPainter(this).drawImage(QPoint(0, 0), m_strip, QRect(m_frameIndex * m_frameWidth, 0, m_frameWidth, m_frameHeight));
}
