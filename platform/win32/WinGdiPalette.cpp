#include "platform/win32/WinGdiPalette.h"

#include "platform/win32/WinGdiDevice.h"

#include <limits>

namespace {

int squaredDistance(const PALETTEENTRY& a, COLORREF b)
{
  const int red = a.peRed - GetRValue(b);
  const int green = a.peGreen - GetGValue(b);
  const int blue = a.peBlue - GetBValue(b);
  return red * red + green * green + blue * blue;
}

}

HPALETTE CreatePalette(const LOGPALETTE* description)
{
  if (!description || description->palNumEntries == 0)
    return 0;
  auto palette = std::make_shared<PaletteObject>();
  const PALETTEENTRY* entries = description->palPalEntry;
  palette->entries.assign(entries, entries + description->palNumEntries);
  return insertGdiObject(std::move(palette));
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color)
{
  const std::shared_ptr<PaletteObject> object = findGdiObjectAs<PaletteObject>(palette);
  if (!object)
    return CLR_INVALID;
  UINT nearest = 0;
  int best = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < object->entries.size(); ++i) {
    const int distance = squaredDistance(object->entries[i], color);
    if (distance < best) {
      best = distance;
      nearest = UINT(i);
    }
  }
  return nearest;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries)
{
  const std::shared_ptr<PaletteObject> object = findGdiObjectAs<PaletteObject>(palette);
  if (!object)
    return 0;
  if (!entries)
    return UINT(object->entries.size());
  UINT copied = 0;
  for (std::size_t i = start; i < object->entries.size() && copied < count; ++i)
    entries[copied++] = object->entries[i];
  return copied;
}
