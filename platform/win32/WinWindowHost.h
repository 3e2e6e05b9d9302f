#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <cstdint>
#include <vector>

// Surface windows on the desktop: a surface window that is shown is painted from its
// surface into a top-level window of the windowing system underneath. Without an
// application object the first window makes one.

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

// SW_SHOW shows the window, SW_HIDE takes it off the desktop; FALSE for a handle that
// names no surface window or when no desktop window can be made.
BOOL ShowWindow(HWND window, int command);
// Paints the shown window from its surface at once, as a paint message would.
BOOL UpdateWindow(HWND window);
// What the shown window paints, top-down, each pixel 0x00RRGGBB; false when the window
// is not shown.
bool grabShownWindow(HWND window, std::vector<std::uint32_t>& pixels, int& width, int& height);
