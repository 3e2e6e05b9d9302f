#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <QImage>
#include <QWidget>

// A window that plays a strip of equal frames laid side by side in one picture, one
// frame per tick of its timer, starting over after the last.
class FrameAnimationWnd : public QWidget
{
public:
  explicit FrameAnimationWnd(QWidget* parent = nullptr);

  // The strip and the size of one frame; pixels of the key colour are transparent, so
  // the parent's background shows through them.
  void setBitmap(const QImage& strip, int frameWidth, int frameHeight, COLORREF keyColour);
  // Ticks every period milliseconds.
  void start(int period);

  // The frame shown: -1 until the first tick.
  int frameIndex() const { return m_frameIndex; }
  int frameCount() const;
  // One tick: the next frame, after the last the first; nothing without a strip.
  void advance();

protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

private:
  QImage m_strip;
  int m_frameIndex = -1;
  int m_frameWidth = 0;
  int m_frameHeight = 0;
  int m_timer = 0;
};
