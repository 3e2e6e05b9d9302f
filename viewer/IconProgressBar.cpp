#include "viewer/IconProgressBar.h"

#include "viewer/QtColours.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>

QPoint IconBarLayout::iconAt(int index) const
{
  const int across = cross + (index % 2 ? zigzag : 0);
  if (vertical)
    return QPoint(across, start - index * spacing);
  return QPoint(start + index * spacing, across);
}

IconBarLayout layoutIconBar(QSize client, QSize icon, int spacing, int zigzag)
{
  IconBarLayout layout;
  layout.vertical = client.height() >= client.width();
  layout.spacing = std::max(spacing, 1);
  layout.zigzag = zigzag;
  const int length = layout.vertical ? client.height() : client.width();
  const int breadth = layout.vertical ? client.width() : client.height();
  const int iconLength = layout.vertical ? icon.height() : icon.width();
  const int iconBreadth = layout.vertical ? icon.width() : icon.height();
  // The fewest positions whose last icon reaches the end of the bar.
  const std::int64_t uncovered = std::int64_t(length) - iconLength;
  layout.positions = uncovered <= layout.spacing ? 1 : int((uncovered + layout.spacing - 1) / layout.spacing);
  const int run = (layout.positions - 1) * layout.spacing + iconLength;
  layout.start = layout.vertical ? (run + length) / 2 - iconLength : (length - run) / 2;
  layout.cross = (breadth - iconBreadth - zigzag) / 2;
  return layout;
}

int shownIcons(int minimum, int maximum, int position, int positions)
{
  if (position == maximum)
    return positions;
  const float perIcon = float(maximum - minimum + 1) / float(positions);
  return int(float(position - minimum) / perIcon);
}

IconProgressBar::IconProgressBar(QWidget* parent)
    : QWidget(parent)
{
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void IconProgressBar::setup(const QPixmap& icon, int spacing, COLORREF background, int zigzag)
{
  m_icon = icon;
  m_background = background;
  const QSize iconSize = icon.isNull() ? QSize(32, 32) : icon.deviceIndependentSize().toSize();
  m_layout = layoutIconBar(size(), iconSize, spacing, zigzag);
  update();
}

void IconProgressBar::setRange(int minimum, int maximum)
{
  m_minimum = std::int16_t(minimum);
  m_maximum = std::int16_t(maximum);
  update();
}

int IconProgressBar::setPosition(int position)
{
  const int old = m_position;
  m_position = position;
  update();
  return old;
}

void IconProgressBar::update()
{
  m_position = std::clamp(m_position, std::min(m_minimum, m_maximum), std::max(m_minimum, m_maximum));
  m_shown = shownIcons(m_minimum, m_maximum, m_position, m_layout.positions);
  QWidget::update();
}

void IconProgressBar::paintEvent(QPaintEvent*)
{
  // Drawn whole into a picture first, so the bar never flickers through its background.
  QPixmap frame(size());
  frame.fill(toQColor(m_background));
  {
    QPainter painter(&frame);
    for (int i = 0; i < m_shown; ++i)
      painter.drawPixmap(m_layout.iconAt(i), m_icon);
  }
  QPainter(this).drawPixmap(0, 0, frame);
}
