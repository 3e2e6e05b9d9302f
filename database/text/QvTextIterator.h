#pragma once
#include "runtime/QvAnsiString.h"
#include "runtime/QvArray.h"
#include "runtime/QvString.h"

#include <cstddef>
#include <cstdint>

class QvShxBigFont;

// What copyUpTo and copyUpToNarrow answer: nothing was left; the chunk reaches the end
// of the text; more text follows the chunk. The DXF writers use 1 and 3 as the group
// codes of the chunks.
enum QvTextChunk : int
{
  kTextChunkNone = 0,
  kTextChunkLast = 1,
  kTextChunkMore = 3,
};

// Texts of this many characters or more go to DXF in chunks of about this size.
inline constexpr int kDxfTextChunk = 250;

// Where a walk over narrow text stands: the text in a code page, counted in bytes.
struct QvNarrowTextState
{
  const char* start = nullptr;
  const char* position = nullptr;
  int limit = 0;
  int codePage = 0;
  char16_t current = 0;
};

// Walks the stored contents of a drawing text and yields the characters a font draws,
// one at a time: "%%" control codes, "\U+XXXX" and "\M+NXXXX" escapes and the double-
// byte codes of a big font come out as one character each, and the degree, plus/minus
// and diameter signs as the codes the font draws them with. Underline and overline
// toggles ("%%u", "%%o") keep their state between characters for the caller to read.
// The iterator never owns its text or font; it never reads past the terminating zero
// or the given length.
class QvTextIterator
{
public:
  // limit counts characters; -1 reads up to the terminating zero (a null text is
  // empty), and a smaller value throws eInvalidInput. raw leaves "%%" codes as text.
  // fontFlags are those of the font that draws the text (0 without one); the big font
  // may be null.
  QvTextIterator(const char16_t* text, int limit, bool raw, int codePage, int fontFlags,
                 const QvShxBigFont* bigFont);
  virtual ~QvTextIterator() = default;

  // The next character, 0 at the end (where the position stays).
  char16_t decodeNext();
  // The character last decoded, decoding one first when none has been.
  char16_t pendingChar();
  // Appends the pending character and every following one up to the first 0.
  void collectAll(QvArray<char16_t>& out);
  // Copies the raw text of whole units (characters, escapes, codes, double-byte pairs)
  // from the position until at least count characters are copied or the text ends.
  int copyUpTo(int count, QvString& out);
  // The raw text from the position to its end in the iterator's code page: characters
  // below 127 as they are, characters of the code page as their bytes, characters of
  // the drawing code page (when that differs) as "\U+XXXX", characters of the big
  // font's code page as "\M+NXXXX", anything else as "\U+XXXX".
  QvAnsiString& encodeForCodePage(QvAnsiString& out, int bigFontCodePage, int drawingCodePage);

  // The same walk over narrow text already in a code page: escapes and double-byte
  // characters are one unit each. The state points into the string, which must outlive it.
  static void initAt(QvNarrowTextState& state, const QvAnsiString& text, int codePage);
  static char16_t decodeNextNarrow(QvNarrowTextState& state);
  static int copyUpToNarrow(QvNarrowTextState& state, int count, QvAnsiString& out);

  // Readies the walk for a face that stands in for the big font of that file name, which
  // is missing: "\M+" escapes come out as the Unicode characters of the code page they
  // name, and so do the pairs of characters that hold the two bytes of a double-byte code
  // of the big font's code page: the one its name says (936 for the GB fonts), else the
  // iterator's when that is a double-byte one; without one pairs stay as they are.
  void convertForStandIn(const QvString& bigFontFileName);

  bool underline() const { return m_underline; }
  bool overline() const { return m_overline; }
  // Set once the character just decoded is the last one; never cleared.
  bool endReached() const { return m_endReached; }
  // The character just decoded is a code of the big font.
  bool inBigFont() const { return m_inBigFont; }
  // The character just decoded is a double-byte code, not a Unicode character.
  bool isDoubleByte() const { return m_doubleByte; }
  // The character just decoded is the 0 of "%%v".
  bool zeroMarker() const { return m_zeroMarker; }
  // "%%v" decodes as a 0 with the zero marker set only when the owner asks for it.
  void setZeroMarkerEnabled(bool enabled) { m_zeroMarkerEnabled = enabled; }
  const char16_t* position() const { return m_position; }

protected:
  // Takes the character at the position as it stands and moves past it.
  virtual char16_t readRawChar();

  bool isAtEnd(const char16_t* p) const;
  // Characters from p to the limit; unbounded without a limit, where the terminating
  // zero stops every test that reads ahead.
  std::ptrdiff_t available(const char16_t* p) const;

  const char16_t* m_text;
  int m_limit;
  bool m_underline = false;
  bool m_overline = false;
  bool m_endReached = false;
  bool m_inBigFont = false;
  bool m_doubleByte = false;
  int m_codePage;
  // Worked out from the big font's file name on first need; 0 until then.
  int m_bigFontCodePage = 0;
  // A face stands in for a missing big font, of this code page (0 when none is known).
  bool m_standIn = false;
  int m_standInCodePage = 0;
  char16_t m_current = 0;
  bool m_currentValid = false;
  bool m_zeroMarker = false;
  const QvShxBigFont* m_bigFont;
  int m_fontFlags;
  const char16_t* m_position;
  bool m_decodePercent;
  bool m_zeroMarkerEnabled = false;

private:
  char16_t symbolCode(char16_t ch) const;
  char16_t bigFontCode(char16_t ch);
  bool standInPair(char16_t ch, char16_t& paired);
};
