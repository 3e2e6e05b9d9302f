#include "database/text/QvPlacedText.h"

#include "database/text/QvTextIterator.h"
#include "fonts/QvTrueTypeFont.h"

namespace {

// Whether the stored text may hold characters to place: such characters themselves or
// escapes that may decode to them. Text of other scripts is not decoded twice.
bool mayNeedPlacing(const char16_t* characters, int length)
{
  for (int i = 0; length < 0 || i < length; ++i) {
    const char16_t c = characters[i];
    if (c == 0 && length < 0)
      return false;
    if (c == u'\\' || (c >= 0x0590 && QvTrueTypeFont::scriptsNeedPlacing(&c, 1)))
      return true;
  }
  return false;
}

} // namespace

bool QvPlacedText::place(QvTrueTypeFont& face, const char16_t* characters, int length, bool raw, int codePage)
{
  glyphs.clear();
  lineFlags.clear();
  if (!characters || !face.needsReordering() || !mayNeedPlacing(characters, length))
    return false;
  QvTextIterator iterator(characters, length, raw, codePage, face.flags(), nullptr);
  std::vector<char16_t> codes;
  std::vector<std::uint8_t> codeFlags;
  for (;;) {
    const char16_t code = iterator.decodeNext();
    if (code == 0)
      break;
    codes.push_back(code);
    codeFlags.push_back(raw ? 0 : (iterator.underline() ? kCharUnderline : 0) | (iterator.overline() ? kCharOverline : 0));
    if (iterator.endReached())
      break;
  }
  if (!QvTrueTypeFont::scriptsNeedPlacing(codes.data(), codes.size()))
    return false;
  face.placeCharacters(codes, glyphs);
  lineFlags.reserve(glyphs.size());
  for (const QvPlacedGlyph& glyph : glyphs)
    lineFlags.push_back(std::size_t(glyph.cluster) < codeFlags.size() ? codeFlags[std::size_t(glyph.cluster)] : 0);
  return true;
}
