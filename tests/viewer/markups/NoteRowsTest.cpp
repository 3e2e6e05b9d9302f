#include "viewer/markups/NoteRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// A note's text in rows, measured with characters of a fixed fractional width: rows
// ending at spaces, each row measured as the text it holds, the text wrapped in time
// linear in its length, the rows kept until the text, the width or the font changes.

namespace {

bool continuesCharacter(char byte)
{
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Characters of one fractional width, summed and rounded as a device gives the widths of
// a text's prefixes: at 6.6 pixels those of "ababab" are 7, 13, 20, 26, 33 and 40, so
// the third "ab" alone is 13 pixels wide, 40 - 26 = 14 as a difference. Counts the bytes
// it measured.
struct FixedWidths
{
  static constexpr double kCharacterWidth = 6.6;
  std::size_t measured = 0;

  static int alone(std::string_view text)
  {
    int characters = 0;
    for (const char byte : text)
      characters += continuesCharacter(byte) ? 0 : 1;
    return int(std::lround(kCharacterWidth * characters));
  }
  PrefixWidths prefixWidths()
  {
    return [this](std::string_view text, int* extents) {
      measured += text.size();
      int characters = 0;
      for (std::size_t i = 0; i < text.size(); ++i) {
        // A character's lead byte counts it: every byte has the width through it.
        if (!continuesCharacter(text[i]))
          ++characters;
        extents[i] = int(std::lround(kCharacterWidth * characters));
      }
      return true;
    };
  }
};

// The longest run of whole characters at the paragraph's start whose width alone stays
// under the width.
std::size_t fittingBytes(std::string_view paragraph, int width)
{
  std::size_t end = 0;
  while (end < paragraph.size()) {
    std::size_t next = end + 1;
    while (next < paragraph.size() && continuesCharacter(paragraph[next]))
      ++next;
    if (FixedWidths::alone(paragraph.substr(0, next)) >= width)
      break;
    end = next;
  }
  return end;
}

// The rows of a paragraph found one at a time: the whole rest when it fits; else the text
// before the last space before which the text fits alone, the spaces there dropped; else
// the longest run of whole characters that fits.
std::vector<std::string> rowsOneByOne(std::string_view paragraph, int width)
{
  std::vector<std::string> rows;
  while (!paragraph.empty()) {
    if (FixedWidths::alone(paragraph) < width) {
      rows.emplace_back(paragraph);
      break;
    }
    std::size_t space = std::string_view::npos;
    for (std::size_t at = 0; at < paragraph.size() && FixedWidths::alone(paragraph.substr(0, at)) < width; ++at)
      if (paragraph[at] == ' ')
        space = at;
    if (space != std::string_view::npos) {
      std::size_t rowEnd = space, next = space;
      while (rowEnd > 0 && paragraph[rowEnd - 1] == ' ')
        --rowEnd;
      while (next < paragraph.size() && paragraph[next] == ' ')
        ++next;
      rows.emplace_back(paragraph.substr(0, rowEnd));
      paragraph.remove_prefix(next);
      continue;
    }
    const std::size_t end = fittingBytes(paragraph, width);
    if (end == 0)
      break;
    rows.emplace_back(paragraph.substr(0, end));
    paragraph.remove_prefix(end);
  }
  return rows;
}

// Words of one, two and three bytes a character, to the given bytes.
std::string ordinaryWords(std::size_t bytes)
{
  static const char* const kWords[] = {"the ",      "valve ",          "Stra\xC3\x9F" "e ", "\xC3\xBC" "ber ",
                                       "drawing ",  "\xE5\x9B\xBE\xE7\xBA\xB8 ", "is ",  "checked, ",
                                       "5\xE2\x82\xAC ", "and "};
  std::string text;
  for (std::size_t i = 0; text.size() < bytes; ++i)
    text += kWords[(i * 7) % std::size(kWords)];
  return text;
}

constexpr std::size_t kAllRows = std::size_t(-1);

LOGFONT fontOf(const char* face, LONG height)
{
  LOGFONT font{};
  font.lfHeight = height;
  std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  return font;
}

TEST(NoteRowsTest, RowsAreMeasuredAsTheTextTheyHold)
{
  const struct
  {
    const char* text;
    int width;
    std::vector<std::string> rows;
  } cases[] = {
      // The third "ab" is 13 pixels alone: it fits a box of 14.
      {"ababab", 14, {"ab", "ab", "ab"}},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 14, {"\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"}},
      // A row as wide as the box is too wide.
      {"aba", 13, {"a", "b", "a"}},
      // Up to the last "\r\n" a lone "\n" is a character of its row; after it, a break.
      {"ab\nc\r\n\r\nabc\nd", 14, {"ab", "\nc", "", "ab", "c", "d"}},
      // A first character as wide as the box ends its paragraph.
      {"abab\nx", 7, {}},
      {"", 14, {""}},
      // Rows end at the last space that fits (12 characters fit a box of 80), the spaces
      // there belonging to neither row.
      {"This is a long note text", 80, {"This is a", "long note", "text"}},
      {"ab   cd  ef", 40, {"ab", "cd", "ef"}},
      {"abcd      ef\nabc       ", 40, {"abcd", "ef", "abc"}},
      // A word wider than the box alone is broken between its characters, from its own
      // row; one that fits alone is not, so leading spaces before it leave an empty row.
      {"a abcdefghijklmnop b", 40, {"a", "abcde", "fghij", "klmno", "p b"}},
      {"   abcde", 40, {"", "abcde"}},
      // A run of ideographs without spaces is one word, broken between whole characters.
      {"\xE5\x9B\xBE\xE7\xBA\xB8 \xE5\x9B\xBE\xE7\xBA\xB8\xE5\x9B\xBE\xE7\xBA\xB8\xE5\x9B\xBE\xE7\xBA\xB8"
       "\xE5\x9B\xBE\xE7\xBA\xB8",
       40,
       {"\xE5\x9B\xBE\xE7\xBA\xB8", "\xE5\x9B\xBE\xE7\xBA\xB8\xE5\x9B\xBE\xE7\xBA\xB8\xE5\x9B\xBE",
        "\xE7\xBA\xB8\xE5\x9B\xBE\xE7\xBA\xB8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FixedWidths device;
    NoteRows rows;
    EXPECT_EQ(rows.wrap(c.text, c.width, fontOf("Arial", 15), kAllRows, device.prefixWidths()), c.rows);
  }
}

// A note of 20,000 bytes in a narrow, a middle and an unbounded box: the rows found one
// at a time, each byte measured fewer than three times (measuring the rest of the
// paragraph for each row measures the text about as many times as it has rows).
TEST(NoteRowsTest, LongTextsAreWrappedInLinearTime)
{
  const std::string text = ordinaryWords(20000);
  for (const int width : {14, 200, 1 << 24}) {
    SCOPED_TRACE(width);
    FixedWidths device;
    NoteRows rows;
    EXPECT_EQ(rows.wrap(text, width, fontOf("Arial", 15), kAllRows, device.prefixWidths()), rowsOneByOne(text, width));
    EXPECT_LT(device.measured, 3 * text.size());
  }
}

// Only the rows asked for are wrapped: a text of one word of 2,000,000 characters, one of
// words of 2 MB and one of 300,000 breaks each give their first rows, having measured a
// few times the bytes of those rows, whatever follows them.
TEST(NoteRowsTest, OnlyTheRowsAskedForAreMeasured)
{
  std::string breaks;
  for (int i = 0; i < 300000; ++i)
    breaks += "row \r\n";
  const struct
  {
    const char* name;
    std::string text;
  } cases[] = {
      {"one word", std::string(2000000, 'x')},
      {"words", ordinaryWords(2000000)},
      {"breaks", breaks},
  };
  constexpr std::size_t kShown = 3;
  constexpr int kWidth = 200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixedWidths device;
    NoteRows rows;
    const std::vector<std::string>& shown = rows.wrap(c.text, kWidth, fontOf("Arial", 15), kShown, device.prefixWidths());
    const std::string_view firstParagraphs = std::string_view(c.text).substr(0, 2000);
    std::vector<std::string> expected;
    for (const std::string& row : c.name == std::string("breaks") ? std::vector<std::string>(kShown, "row ")
                                                                   : rowsOneByOne(firstParagraphs, kWidth))
      if (expected.size() < kShown)
        expected.push_back(row);
    EXPECT_EQ(shown, expected);
    // A row of 200 pixels holds 31 characters of up to three bytes.
    EXPECT_LT(device.measured, 3 * kShown * 3 * 31 + 64);
  }
}

TEST(NoteRowsTest, RowsAreKeptUntilTheTextTheWidthTheFontOrTheRowCountChanges)
{
  const struct
  {
    const char* change;
    std::string text;
    int width;
    LOGFONT font;
    std::size_t rowLimit;
    std::vector<std::string> rows;
  } steps[] = {
      {"first", "ababab", 14, fontOf("Arial", 15), kAllRows, {"ab", "ab", "ab"}},
      {"text", "abababa", 14, fontOf("Arial", 15), kAllRows, {"ab", "ab", "ab", "a"}},
      {"width", "abababa", 21, fontOf("Arial", 15), kAllRows, {"aba", "bab", "a"}},
      {"height", "abababa", 21, fontOf("Arial", 16), kAllRows, {"aba", "bab", "a"}},
      {"face", "abababa", 21, fontOf("Courier New", 16), kAllRows, {"aba", "bab", "a"}},
      {"rows", "abababa", 21, fontOf("Courier New", 16), 2, {"aba", "bab"}},
  };
  FixedWidths device;
  NoteRows rows;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.change);
    const std::size_t before = device.measured;
    EXPECT_EQ(rows.wrap(step.text, step.width, step.font, step.rowLimit, device.prefixWidths()), step.rows);
    EXPECT_GT(device.measured, before);
    // Unchanged, the rows are kept without measuring.
    const std::size_t wrapped = device.measured;
    EXPECT_EQ(rows.wrap(step.text, step.width, step.font, step.rowLimit, device.prefixWidths()), step.rows);
    EXPECT_EQ(device.measured, wrapped);
  }
}

} // namespace
