#include "viewer/markups/NoteRows.h"

#include "viewer/markups/MarkupText.h"

#include <algorithm>
#include <cstring>

namespace {

// The bytes measured first for a paragraph's first row; a later row starts from twice the
// row before it.
constexpr std::size_t kLeastSpan = 16;

} // namespace

const std::vector<std::string>& NoteRows::wrap(const std::string& text, int width, const LOGFONT& font,
                                               std::size_t rowLimit, const PrefixWidths& widthsOf)
{
  // Fonts compare byte for byte: one that differs only past its face name's end is
  // wrapped again, which costs only time.
  if (width == m_width && rowLimit == m_rowLimit && text == m_text && std::memcmp(&font, &m_font, sizeof font) == 0)
    return m_rows;
  m_text = text;
  m_width = width;
  m_font = font;
  m_rowLimit = rowLimit;
  m_rows.clear();
  const std::string_view all = m_text;
  // Up to the last "\r\n" the paragraphs end only at "\r\n"; after it, at each "\n". The
  // next pair is looked for only once the paragraphs have passed the one found before.
  std::size_t nextPair = all.find("\r\n");
  std::size_t start = 0;
  while (m_rows.size() < rowLimit) {
    if (nextPair != std::string_view::npos && nextPair < start)
      nextPair = all.find("\r\n", start);
    const bool pairsLeft = nextPair != std::string_view::npos;
    const std::size_t at = pairsLeft ? nextPair : all.find('\n', start);
    if (at == std::string_view::npos) {
      if (start < all.size() || all.empty())
        wrapParagraph(all.substr(start), width, widthsOf);
      break;
    }
    wrapParagraph(all.substr(start, at - start), width, widthsOf);
    start = at + (pairsLeft ? 2 : 1);
  }
  return m_rows;
}

void NoteRows::wrapParagraph(std::string_view paragraph, int width, const PrefixWidths& widthsOf)
{
  if (paragraph.empty()) {
    m_rows.emplace_back();
    return;
  }
  std::vector<int> extents;
  std::size_t span = kLeastSpan;
  while (!paragraph.empty() && m_rows.size() < m_rowLimit) {
    // The row grows by whole characters while it stays narrower than the width. Its
    // prefixes are measured over a span that doubles while the row reaches the span's end,
    // so a row costs a few times its own length and the span it started from.
    std::size_t measured = 0;
    std::size_t end = 0;
    while (end < paragraph.size()) {
      const std::size_t next = characterEnd(paragraph, end);
      if (next > measured) {
        measured = std::min(paragraph.size(), std::max({span, 2 * measured, next}));
        extents.resize(measured);
        if (!widthsOf(paragraph.substr(0, measured), extents.data()))
          return;
      }
      if (extents[next - 1] >= width)
        break;
      end = next;
    }
    if (end == 0)
      return;
    span = 2 * end;
    if (end == paragraph.size()) {
      m_rows.emplace_back(paragraph);
      return;
    }
    // The window system's word-break rule: a row that does not hold the rest of its
    // paragraph ends at the last space that fits (the character after the row may be
    // that space), the spaces there belonging to neither row; only a word wider than the
    // width alone is broken inside, between its characters.
    const std::size_t space = paragraph.find_last_of(' ', end);
    if (space == std::string_view::npos) {
      m_rows.emplace_back(paragraph.substr(0, end));
      paragraph.remove_prefix(end);
      continue;
    }
    const std::size_t rowEnd = paragraph.find_last_not_of(' ', space);
    m_rows.emplace_back(paragraph.substr(0, rowEnd == std::string_view::npos ? 0 : rowEnd + 1));
    const std::size_t nextWord = paragraph.find_first_not_of(' ', space);
    paragraph.remove_prefix(nextWord == std::string_view::npos ? paragraph.size() : nextWord);
  }
}
