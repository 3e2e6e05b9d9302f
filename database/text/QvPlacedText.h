#pragma once
#include "fonts/QvFont.h"

#include <cstdint>
#include <vector>

class QvTrueTypeFont;

// The glyphs of a drawing text in visual order and shaped, when the face has scripts
// that need it and the text's characters (as the text iterator decodes them) belong to
// such scripts; each glyph with the underline and overline flags of the character it
// comes from. False, with nothing placed, for any other text: it draws character by
// character.
struct QvPlacedText
{
  std::vector<QvPlacedGlyph> glyphs;
  std::vector<std::uint8_t> lineFlags;

  bool place(QvTrueTypeFont& face, const char16_t* characters, int length, bool raw, int codePage);
};
