#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The widths of a text's prefixes, the text measured alone: extents[i] is the width
// through byte i, every byte of a character given the width through that character, as
// GetTextExtentExPoint gives them. False when the text cannot be measured.
using PrefixWidths = std::function<bool(std::string_view text, int* extents)>;

// A note's first rows: its text split at its breaks ("\r\n" taken before an earlier lone
// "\n", which then stays in its row) and each paragraph wrapped at its spaces to rows
// narrower than the width, a word wider than the width alone broken between its
// characters, up to a count of rows. A row is measured as the text it holds, from its
// own start, and only a little past its end, so the rows cost time linear in their own
// length, whatever follows them. The rows are kept until the text, the width, the font
// or the count changes: the paints of one view wrap the note once.
class NoteRows
{
public:
  // The rows, wrapped again when the text, the width, the font or the count differ from
  // the last wrap. A paragraph ends early at a row whose first character is as wide as
  // the width or that cannot be measured.
  const std::vector<std::string>& wrap(const std::string& text, int width, const LOGFONT& font, std::size_t rowLimit,
                                       const PrefixWidths& widthsOf);
  const std::vector<std::string>& rows() const { return m_rows; }

private:
  void wrapParagraph(std::string_view paragraph, int width, const PrefixWidths& widthsOf);

  std::string m_text;
  int m_width = -1;
  LOGFONT m_font{};
  std::size_t m_rowLimit = 0;
  std::vector<std::string> m_rows;
};
