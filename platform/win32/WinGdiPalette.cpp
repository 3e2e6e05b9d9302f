#include "platform/win32/WinGdiPalette.h"

#include "platform/win32/WinGdiObject.h"

#include <QColor>
#include <QList>

#include <limits>

namespace {

class PaletteObject : public WinGdiObject
{
public:
  QList<QColor> colors;
};

int squaredDistance(const QColor& a, COLORREF b)
{
  const int red = a.red() - GetRValue(b);
  const int green = a.green() - GetGValue(b);
  const int blue = a.blue() - GetBValue(b);
  return red * red + green * green + blue * blue;
}

}

HPALETTE CreatePalette(const LOGPALETTE* description)
{
  if (!description || description->palNumEntries == 0)
    return 0;
  auto palette = std::make_shared<PaletteObject>();
  const PALETTEENTRY* entries = description->palPalEntry;
  palette->colors.reserve(description->palNumEntries);
  for (WORD i = 0; i < description->palNumEntries; ++i)
    palette->colors.append(QColor(entries[i].peRed, entries[i].peGreen, entries[i].peBlue));
  return insertGdiObject(std::move(palette));
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color)
{
  const std::shared_ptr<PaletteObject> object = findGdiObjectAs<PaletteObject>(palette);
  if (!object)
    return CLR_INVALID;
  UINT nearest = 0;
  int best = std::numeric_limits<int>::max();
  for (qsizetype i = 0; i < object->colors.size(); ++i) {
    const int distance = squaredDistance(object->colors[i], color);
    if (distance < best) {
      best = distance;
      nearest = UINT(i);
    }
  }
  return nearest;
}
