#include "platform/win32/WinGdiPalette.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// A logical palette of the given colours, laid out as the callers build one.
HPALETTE makePalette(std::initializer_list<PALETTEENTRY> colors)
{
  const std::size_t bytes = sizeof(LOGPALETTE) + (colors.size() - 1) * sizeof(PALETTEENTRY);
  const std::unique_ptr<void, void (*)(void*)> block(std::calloc(1, bytes), &std::free);
  auto* description = static_cast<LOGPALETTE*>(block.get());
  description->palVersion = 0x300;
  description->palNumEntries = WORD(colors.size());
  PALETTEENTRY* entries = description->palPalEntry;
  for (const PALETTEENTRY& color : colors)
    *entries++ = color;
  return CreatePalette(description);
}

TEST(WinGdiPaletteTest, NearestEntryIsTheFirstOfSmallestDistance)
{
  const HPALETTE palette = makePalette({{0, 0, 0, 0}, {255, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 200, 0}});
  ASSERT_NE(palette, 0u);
  const struct
  {
    COLORREF color;
    UINT index;
  } cases[] = {
      {RGB(250, 10, 10), 1}, {RGB(255, 0, 0), 1}, {RGB(0, 0, 255), 3},
      // (100, 0, 100) lies at 20000 from black and 10000 + 10000 from blue.
      {RGB(100, 0, 100), 0}, {RGB(20, 20, 20), 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetNearestPaletteIndex(palette, c.color), c.index) << std::hex << c.color;
  EXPECT_EQ(DeleteObject(palette), 1);
  EXPECT_EQ(DeleteObject(palette), 0);
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(0, 0, 0)), CLR_INVALID);
}

TEST(WinGdiPaletteTest, PalettesWithoutEntriesAreRefused)
{
  EXPECT_EQ(CreatePalette(nullptr), 0u);
  LOGPALETTE empty{0x300, 0, {}};
  EXPECT_EQ(CreatePalette(&empty), 0u);
  EXPECT_EQ(GetNearestPaletteIndex(0, RGB(1, 2, 3)), CLR_INVALID);
  EXPECT_EQ(DeleteObject(0), 0);
}

TEST(WinGdiPaletteTest, HandlesOfLivePalettesDiffer)
{
  const HPALETTE first = makePalette({{1, 2, 3, 0}});
  const HPALETTE second = makePalette({{1, 2, 3, 0}});
  EXPECT_NE(first, second);
  DeleteObject(first);
  const HPALETTE third = makePalette({{1, 2, 3, 0}});
  EXPECT_NE(third, second);
  DeleteObject(second);
  DeleteObject(third);
}

}
