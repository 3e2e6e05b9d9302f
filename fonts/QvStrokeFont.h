#pragma once
#include "fonts/QvShxFont.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The codes a stroke font puts its degree, plus-minus and diameter signs at.
struct QvStrokeSymbolCodes
{
  std::uint16_t degree;
  std::uint16_t plusMinus;
  std::uint16_t diameter;
};
// Where the text iterator looks for the signs in a shape font of version 1.1, and in the
// font of tolerance symbols.
inline constexpr QvStrokeSymbolCodes kStrokeSymbolCodes{256, 257, 258};
inline constexpr QvStrokeSymbolCodes kToleranceSymbolCodes{126, 96, 110};

// Stroke fonts in the Hershey text format: one glyph per record (a five-column number,
// a three-column count of coordinate pairs, then the pairs as letters counted from 'R'
// with y growing downwards; the first pair gives the left and right margins and " R"
// lifts the pen). Glyphs follow one another from the space on. They become a shape font
// of version 1.1 whose baseline lies 9 units below the letters' origin, so that capitals
// stand 21 units high, with the three signs drawn from the font's own "o", "+" and "O"
// at the codes asked for and again at 127, 128 and 129, where classic shape fonts keep
// them.
// The Latin letters of Latin-1 and Latin Extended-A are made from the font's letters and
// marks (those at the codes of the signs excepted), and the Greek letters come from the
// built-in Greek stroke font.

// The SHX file image of the stroke font; empty when the text is not stroke-font data.
std::vector<std::uint8_t> strokeFontImage(std::string_view text, const QvStrokeSymbolCodes& symbols);
// The stroke font as a shape font, null when the text is not stroke-font data.
QvSmartPtr<QvShxFont> loadStrokeFont(std::string_view text, const QvStrokeSymbolCodes& symbols = kStrokeSymbolCodes);
// The built-in font of tolerance symbols: the built-in stroke font with the signs at
// kToleranceSymbolCodes and the symbols of geometric tolerances on the letters that name
// them ("a" angularity to "u" straightness).
QvSmartPtr<QvShxFont> loadToleranceSymbolFont();
