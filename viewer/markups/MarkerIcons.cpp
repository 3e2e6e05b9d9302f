#include "viewer/markups/MarkerIcons.h"

#include "platform/win32/WinGdi.h"

#include <QPainter>

#include <vector>

namespace {

constexpr int kIconSize = 32;
// Colours of the basic 16-colour set.
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kNavy(0, 0, 128);
const QColor kBlack(0, 0, 0);
const QColor kGrey(128, 128, 128);

} // namespace

QImage markerIconBitmap(unsigned resource)
{
  if (resource != 173 && resource != 174 && resource != 175 && resource != 179)
    return QImage();
  QImage image(kIconSize, kIconSize, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(QPen(kRed, 2));
  painter.setBrush(kYellow);
  switch (resource) {
  case 173:
    painter.drawRect(4, 5, 24, 16);
    painter.drawLine(9, 21, 6, 28);
    painter.drawLine(6, 28, 15, 21);
    break;
  case 174:
    painter.drawRoundedRect(4, 5, 24, 16, 5, 5);
    painter.drawLine(9, 21, 6, 28);
    painter.drawLine(6, 28, 15, 21);
    break;
  case 175:
    for (const QRect& bump : {QRect(3, 9, 12, 12), QRect(10, 4, 13, 13), QRect(18, 8, 11, 12), QRect(8, 13, 16, 10)})
      painter.drawEllipse(bump);
    painter.setPen(Qt::NoPen);
    painter.drawRect(8, 11, 16, 8);
    painter.setPen(QPen(kRed, 1));
    painter.drawEllipse(6, 24, 4, 3);
    painter.drawEllipse(3, 28, 2, 2);
    break;
  default:
    // A note pinned at its top.
    painter.drawRect(6, 6, 20, 22);
    painter.setPen(QPen(kGrey, 1));
    for (int y = 13; y <= 23; y += 5)
      painter.drawLine(10, y, 22, y);
    painter.setPen(QPen(kBlack, 1));
    painter.setBrush(kNavy);
    painter.drawEllipse(13, 2, 6, 6);
    break;
  }
  return image;
}

HBITMAP markerIconToGdiBitmap(const QImage& image)
{
  const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
  std::vector<std::uint8_t> bits(std::size_t(pixels.width()) * std::size_t(pixels.height()) * 4);
  for (int y = 0; y < pixels.height(); ++y)
    for (int x = 0; x < pixels.width(); ++x) {
      const QRgb rgb = pixels.pixel(x, y);
      std::uint8_t* at = &bits[(std::size_t(y) * std::size_t(pixels.width()) + std::size_t(x)) * 4];
      at[0] = std::uint8_t(qBlue(rgb));
      at[1] = std::uint8_t(qGreen(rgb));
      at[2] = std::uint8_t(qRed(rgb));
      at[3] = 0;
    }
  return CreateBitmap(pixels.width(), pixels.height(), 1, 32, bits.data());
}
