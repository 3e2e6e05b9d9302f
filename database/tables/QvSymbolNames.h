#pragma once
#include "runtime/QvCodePageMapper.h"
#include "runtime/QvString.h"

#include <vector>

// Names of symbol-table records and dictionary entries: the order they are kept in,
// the names with a meaning of their own, and the helpers that take names apart.

// The order of record and entry names: the letters A to Z fold to a to z, every other
// code unit compares by its value, and a name that is a prefix of another sorts
// first. No locale is consulted, so "A_B" sorts before "AB". Answers <0, 0 or >0.
int compareNamesNoCase(const char16_t* a, const char16_t* b);
inline int compareNamesNoCase(const QvString& a, const QvString& b)
{
  return compareNamesNoCase(a.text(), b.text());
}
inline bool namesEqualNoCase(const QvString& a, const char16_t* b)
{
  return compareNamesNoCase(a.text(), b) == 0;
}

// Names of the standard records.
inline constexpr const char16_t* kModelSpaceName = u"*Model_Space";
inline constexpr const char16_t* kPaperSpaceName = u"*Paper_Space";
inline constexpr const char16_t* kLinetypeByLayerName = u"ByLayer";
inline constexpr const char16_t* kLinetypeByBlockName = u"ByBlock";
inline constexpr const char16_t* kLinetypeContinuousName = u"Continuous";
inline constexpr const char16_t* kLayerZeroName = u"0";
inline constexpr const char16_t* kActiveViewportName = u"*Active";
inline bool isModelOrPaperSpaceName(const QvString& name)
{
  return namesEqualNoCase(name, kModelSpaceName) || namesEqualNoCase(name, kPaperSpaceName);
}

// The model-space and paper-space block names: "$MODEL_SPACE" and "$PAPER_SPACE" for
// R12 and older (version 16 and below), else "*Model_Space" and "*Paper_Space".
const QvString& modelSpaceName(int version = 27);
const QvString& paperSpaceName(int version = 27);


// Counts and edits the characters of a symbol name. An escape "\U+" with four
// hexadecimal digits, or "\M+" with a code-page digit and four hexadecimal digits,
// counts as one character, as does a surrogate pair; positions count characters.
class SymbolNameCursor
{
public:
  explicit SymbolNameCursor(const QvString& name);

  int charCount() const { return static_cast<int>(m_starts.size()); }
  // Position of the first character equal to ch, -1 when absent; escapes never match.
  int positionOf(char16_t ch) const;
  // Position of the first character that belongs to the set, -1 when none does.
  int positionOfAny(const char16_t* set) const;
  // The first n characters (all of them when n is larger).
  QvString leftPart(int n) const;
  // The name with every plain occurrence of one character replaced by another.
  QvString replaceChar(char16_t oldChar, char16_t newChar) const;
  QvString withTextAppended(const QvString& text) const { return m_name + text; }
  // The first (count - text length) characters followed by the text; the text alone
  // when the name is not longer than that.
  QvString withTailReplaced(int count, const QvString& text) const;

private:
  // Code-unit offset of the character at a position; the text length past the end.
  int offsetOf(int position) const;
  bool isEscape(int position) const;

  QvString m_name;
  std::vector<int> m_starts;
};

// True when the name, in upper case, matches one item of the list, a text of items
// separated by ",". In an item: "#" one digit, "@" one letter, "." one character that
// is neither letter nor digit, "?" any character, "*" any run (also empty), "[...]"
// one character of the class (ranges "a-z", a leading "~" negates), "~" at the start
// of the item negates the rest, "`" takes the next character literally; any other
// character matches itself.
bool matchNameList(const QvString& name, const QvString& list);
