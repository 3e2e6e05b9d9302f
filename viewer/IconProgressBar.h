#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QWidget>

// Where the icons of an icon bar go: along the bar every spacing pixels from start, and
// across it at cross, every second icon zigzag further. A vertical bar (not wider than
// high) fills from the bottom upward.
struct IconBarLayout
{
  bool vertical = false;
  int spacing = 1;
  int zigzag = 0;
  int positions = 1;
  int start = 0;
  int cross = 0;

  // The client position of icon index's top-left corner.
  QPoint iconAt(int index) const;
};

// The layout for a client area and an icon size; a spacing below 1 counts as 1.
IconBarLayout layoutIconBar(QSize client, QSize icon, int spacing, int zigzag);
// The icons shown for the position in the range: all of them at the maximum, else one
// per (range + 1) / positions units, counted in single precision and truncated.
int shownIcons(int minimum, int maximum, int position, int positions);

// A progress bar drawn as a row of one icon repeated, as many as the position reaches.
class IconProgressBar : public QWidget
{
public:
  explicit IconProgressBar(QWidget* parent = nullptr);

  // Lays the bar out over its present size.
  void setup(const QPixmap& icon, int spacing, COLORREF background, int zigzag);
  // Both clamp the position into the range and repaint; setPosition gives the old one.
  void setRange(int minimum, int maximum);
  int setPosition(int position);

  const IconBarLayout& layout() const { return m_layout; }
  int shown() const { return m_shown; }
  int position() const { return m_position; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void update();

  QPixmap m_icon;
  COLORREF m_background = 0xFFFFFF;
  IconBarLayout m_layout;
  int m_shown = 0;
  int m_minimum = 0;
  int m_maximum = 100;
  int m_position = 0;
};
