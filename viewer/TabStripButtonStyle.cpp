#include "viewer/TabStripButtonStyle.h"

#include <QPainter>

#include <algorithm>
#include <utility>

QRect TabStripButtonStyle::Image::frame(int state) const
{
  const int index = std::clamp(state, 1, 4) - 1;
  if (sideBySide) {
    const int width = image.width() / 4;
    return QRect(index * width, 0, width, image.height());
  }
  const int height = image.height() / 4;
  return QRect(0, index * height, image.width(), height);
}

void drawNineSlice(QPainter& painter, const QRect& target, const QImage& image, const QRect& source,
                   const ThemeMargins& margins)
{
  // Margins wider than either rectangle shrink to fit it.
  const auto clampTo = [](int a, int b, int room) {
    a = std::clamp(a, 0, room);
    return std::pair(a, std::clamp(b, 0, room - a));
  };
  const auto [sl, sr] = clampTo(margins.left, margins.right, source.width());
  const auto [st, sb] = clampTo(margins.top, margins.bottom, source.height());
  const auto [tl, tr] = clampTo(sl, sr, target.width());
  const auto [tt, tb] = clampTo(st, sb, target.height());
  const int sourceX[] = {source.left(), source.left() + sl, source.left() + source.width() - sr,
                         source.left() + source.width()};
  const int sourceY[] = {source.top(), source.top() + st, source.top() + source.height() - sb,
                         source.top() + source.height()};
  const int targetX[] = {target.left(), target.left() + tl, target.left() + target.width() - tr,
                         target.left() + target.width()};
  const int targetY[] = {target.top(), target.top() + tt, target.top() + target.height() - tb,
                         target.top() + target.height()};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      const QRect from(QPoint(sourceX[column], sourceY[row]), QPoint(sourceX[column + 1] - 1, sourceY[row + 1] - 1));
      const QRect to(QPoint(targetX[column], targetY[row]), QPoint(targetX[column + 1] - 1, targetY[row + 1] - 1));
      if (from.isValid() && to.isValid())
        painter.drawImage(to, image, from);
    }
}

std::optional<std::array<QColor, 4>> tabstripstyle::glyphColoursOf(const QImage& glyphs, bool sideBySide,
                                                                   QColor transparent)
{
  if (glyphs.isNull())
    return std::nullopt;
  std::array<QColor, 4> colours;
  const TabStripButtonStyle::Image strip{glyphs, sideBySide, {}};
  for (int k = 0; k < 4; ++k) {
    const QRect frame = strip.frame(k + 1);
    // Lines across the layout direction: columns of frames side by side, rows of stacked ones.
    const int lines = sideBySide ? frame.width() : frame.height();
    const int length = sideBySide ? frame.height() : frame.width();
    bool found = false;
    for (int line = 0; line < lines && !found; ++line)
      for (int i = 0; i < length && !found; ++i) {
        const QColor pixel = sideBySide ? glyphs.pixelColor(frame.left() + line, frame.top() + i)
                                        : glyphs.pixelColor(frame.left() + i, frame.top() + line);
        if (pixel.rgb() != transparent.rgb()) {
          colours[std::size_t(k)] = QColor(pixel.rgb());
          found = true;
        }
      }
    if (!found)
      return std::nullopt;
  }
  return colours;
}
