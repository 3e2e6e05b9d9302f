#pragma once
#include <hb.h>

#include <cstdint>

#include <string>
#include <vector>

// What HarfBuzz alone gives for a text in the face of a font file, read apart from the
// font under test: the reference its placed glyphs are checked against. Positions are
// in the face's design units.
struct ReferenceGlyph
{
  unsigned index = 0;
  int xAdvance = 0;
  int xOffset = 0;
  int yOffset = 0;
};

// The glyphs in visual order, left to right. Without a direction it follows the text's
// script (right to left for Arabic and Hebrew).
inline std::vector<ReferenceGlyph> shapeWithHarfBuzz(const std::string& fontFile, const std::u16string& text,
                                                     hb_direction_t direction = HB_DIRECTION_INVALID)
{
  hb_blob_t* blob = hb_blob_create_from_file(fontFile.c_str());
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(text.data()), int(text.size()), 0,
                      int(text.size()));
  if (direction != HB_DIRECTION_INVALID)
    hb_buffer_set_direction(buffer, direction);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, nullptr);
  std::vector<ReferenceGlyph> glyphs;
  for (unsigned i = 0; i < count; ++i)
    glyphs.push_back({info[i].codepoint, position[i].x_advance, position[i].x_offset, position[i].y_offset});
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return glyphs;
}

// Lines no writer means, each with a letter that draws: unpaired surrogates, marks with
// nothing to sit on, mixed directions, directions nested past the limit, and 100,000
// characters of two scripts on one line.
inline std::vector<std::u16string> hostileLines()
{
  std::u16string nested;
  for (int i = 0; i < 200; ++i)
    nested += i % 2 ? u"\u202B\u05D0" : u"\u202A1";
  std::u16string longLine;
  for (int i = 0; i < 100000; ++i)
    longLine += i % 7 == 0 ? u' ' : i % 3 ? char16_t(0x0633 + i % 5) : char16_t(u'a' + i % 26);
  return {u"\u05D0\xD800", u"\xDC00\u0633\xD800", u"\u064E\u0301\u093F\u0633",
          u"\u05D0a\u0627 1 \u202E\u0915\u202C", nested, longLine};
}
