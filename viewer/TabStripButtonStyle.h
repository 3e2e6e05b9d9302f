#pragma once
#include "viewer/CThemeHelper.h"
#include "viewer/QtColours.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <optional>

class QPainter;
class QWidget;

// The looks of the tab strip's scroll buttons that a visual style gives: the background
// images of the left-pointing and right-pointing button, each holding four state frames
// (normal, hot, pressed, disabled), and the glyph colour of each state.
struct TabStripButtonStyle
{
  struct Image
  {
    QImage image;
    // The frames side by side; else stacked.
    bool sideBySide = false;
    ThemeMargins margins;
    // The frame of a button state (1 normal, 2 hot, 3 pressed, 4 disabled).
    QRect frame(int state) const;
  };

  Image left;
  Image right;
  // Normal, hot, pressed and disabled.
  std::array<QColor, 4> glyphColours;
};

// Draws the image's source rectangle over the target in nine pieces: the corners, as
// large as the margins, unscaled; the edges and the middle stretched over the rest.
void drawNineSlice(QPainter& painter, const QRect& target, const QImage& image, const QRect& source,
                   const ThemeMargins& margins);

namespace tabstripstyle {

// The visual style's numbers for the spin buttons.
enum : int
{
  kLeftArrowButton = 4,
  kRightArrowButton = 3,
  kImageCount = 2401,
  kImageFile = 3001,
  kSizingMargins = 3601,
  kGlyphTextColour = 3819,
  kGlyphTransparentColour = 3820,
  kGlyphImageFile = 3008,
  kBackgroundType = 4001,
  kImageLayout = 4011,
  kGlyphType = 4012,
};

constexpr int kFileNameSize = 260;

// The glyph colour of each of the four frames of a glyph image: the first pixel of the
// frame, line by line across the layout direction, that is not the transparent colour.
std::optional<std::array<QColor, 4>> glyphColoursOf(const QImage& glyphs, bool sideBySide, QColor transparent);

} // namespace tabstripstyle

// Reads the button looks of the "SPIN" class through the theme (a CThemeHelper, or any
// object with its operations); none when the style gives no image background of four
// frames for both buttons, or no usable glyph, or a value cannot be read. The disabled
// glyph colour of a font glyph is the given one.
template <class Theme>
std::optional<TabStripButtonStyle> readTabStripButtonStyle(Theme& theme, const QWidget* window, QColor disabledGlyph)
{
  using namespace tabstripstyle;
  if (!theme.open(window, u"SPIN"))
    return std::nullopt;
  TabStripButtonStyle style;
  const auto readImage = [&](int part, TabStripButtonStyle::Image& out) {
    int type = -1, count = 0, layout = 0;
    char16_t file[kFileNameSize] = {};
    if (!theme.getEnumValue(part, 0, kBackgroundType, type) || type != 0 ||
        !theme.getInt(part, 0, kImageCount, count) || count != 4 ||
        !theme.getFilename(part, 0, kImageFile, file, kFileNameSize))
      return false;
    file[kFileNameSize - 1] = 0;
    out.image = theme.loadStyleBitmap(QString::fromUtf16(file));
    if (out.image.isNull() || !theme.getEnumValue(part, 0, kImageLayout, layout) ||
        !theme.getMargins(part, 0, kSizingMargins, out.margins))
      return false;
    out.sideBySide = layout != 0;
    return true;
  };
  if (!readImage(kLeftArrowButton, style.left) || !readImage(kRightArrowButton, style.right))
    return std::nullopt;
  int glyphType = 0;
  if (!theme.getEnumValue(kLeftArrowButton, 0, kGlyphType, glyphType))
    return std::nullopt;
  if (glyphType == 1) {
    COLORREF transparent = 0xFF00FF;
    char16_t file[kFileNameSize] = {};
    if (!theme.getColor(kLeftArrowButton, 0, kGlyphTransparentColour, transparent) ||
        !theme.getFilename(kLeftArrowButton, 0, kGlyphImageFile, file, kFileNameSize))
      return std::nullopt;
    file[kFileNameSize - 1] = 0;
    const std::optional<std::array<QColor, 4>> colours =
        glyphColoursOf(theme.loadStyleBitmap(QString::fromUtf16(file)), style.left.sideBySide, toQColor(transparent));
    if (!colours)
      return std::nullopt;
    style.glyphColours = *colours;
  } else if (glyphType == 2) {
    for (int state = 1; state <= 3; ++state) {
      COLORREF colour = 0;
      if (!theme.getColor(kRightArrowButton, state, kGlyphTextColour, colour))
        return std::nullopt;
      style.glyphColours[std::size_t(state - 1)] = toQColor(colour);
    }
    style.glyphColours[3] = disabledGlyph;
  } else {
    return std::nullopt;
  }
  return style;
}
