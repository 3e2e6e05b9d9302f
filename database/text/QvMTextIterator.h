#pragma once
#include "database/text/QvTextIterator.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "runtime/EntityColor.h"
#include "runtime/QvString.h"

#include <cstdint>
#include <vector>

class QvDbDatabase;

// One piece of parsed MText: a run of characters that share one set of properties, or a
// marker of a line break, tab, paragraph break, "%%v" cell break or stacked fraction.
// A fragment names its characters by offsets, never by pointers: into the contents
// while they are the contents' own, into its own text when they had to be rebuilt
// (a percent sign, a joined non-breaking space, a stack). So fragments copy freely and
// outlive the buffer they were parsed from.
class QvMTextFragment : public QvGiTextStyle
{
public:
  // The characters of the fragment: its own text, or its stretch of the contents it was
  // parsed from.
  QvString characters(const QvString& contents) const;
  // The two parts of a stacked fragment, both kept in its text.
  QvString stackUpper() const { return text.substring(0, stackUpperLength); }
  QvString stackLower() const { return text.substring(stackUpperLength, stackLowerLength); }
  // The stretch of the contents that produced the fragment, format codes included.
  QvString source(const QvString& contents) const;
  bool hasRun() const { return runStart >= 0 || runInText; }

  EntityColor color{std::uint32_t(kColorByColor) << 24};
  // The fragment's own characters, when they had to be rebuilt.
  QvString text;
  // The last "\A" value.
  std::int32_t alignment = 0;
  // The first character of the run in the contents; -1 while no run is open or when the
  // characters are the fragment's own text.
  std::int32_t runStart = -1;
  std::int32_t runLength = 0;
  // Where the stretch that produced the fragment begins in the contents; -1 for none.
  std::int32_t sourceStart = -1;
  std::int32_t sourceLength = 0;
  std::int32_t stackUpperLength = 0;
  std::int32_t stackLowerLength = 0;
  // '/', '#' or '^' for a stack ('^' also for a stack without separator), 0 otherwise.
  char16_t stackKind = 0;
  bool runInText = false;
  bool lineBreak = false;
  bool tabMark = false;
  bool paragraphBreak = false;
  bool isField = false;
  // The fragment marks a "%%v" break, the cell separator of a tolerance frame.
  bool cellBreak = false;
  bool isStacked = false;
  bool nbspJoined = false;
  // The properties changed since the last fragment.
  bool startsNewRun = false;
  bool startsWithDoubleByte = false;
  bool hasDoubleByte = false;
};

// The settings of one paragraph; a new paragraph starts with those of the one before.
struct QvMTextParagraph
{
  double firstIndent = 0.0;
  double leftIndent = 0.0;
  double defaultTabSize = 0.0;
  std::vector<double> tabStops;
  // 'l', 'c', 'r' or 'j' (justified: wrapped lines fill the width) from the q item of "\p";
  // 0 aligns the lines as the attachment point's column says.
  char16_t alignment = 0;
};

// Cuts MText contents into fragments by their format codes: backslash codes, braces, a
// few percent codes and "%<...>%" fields. It never fails: a code it does not know, a
// malformed argument or an unterminated construct stays text or is ignored, and no read
// passes the end of the contents.
class QvMTextIterator : public QvTextIterator
{
public:
  // raw leaves the "%%" codes to the parser's own percent rule (the layouts and text);
  // the contents encoder decodes them so that its runs keep the codes.
  QvMTextIterator(const QvString& contents, bool raw, int codePage, int fontFlags = 0,
                  const QvShxBigFont* bigFont = nullptr);

  // Appends the fragments to fragments and one paragraph record per paragraph to
  // paragraphs. stack holds at least one element, the initial properties; its last
  // element is the current properties. The list ends with an empty fragment that
  // carries the final properties. Words-only mode interprets no code: it cuts at every
  // space and at line ends. Answers whether a "%%v" break was met.
  bool parseFragments(std::vector<QvMTextFragment>& fragments, std::vector<QvMTextFragment>& stack,
                      std::vector<QvMTextParagraph>& paragraphs, bool wordsOnly);
  // From the position to the end: true when there is no tab and no "\p" code with
  // something before its ';'.
  bool scanForParagraphCodes() const;

  // Tabs and "\p" codes keep their source stretches, as the contents encoder needs.
  bool encodingMode = false;
  bool fieldsEnabled = false;
  QvDbDatabase* database = nullptr;

private:
  QvMTextFragment& props() { return m_stack->back(); }
  int offset(const char16_t* p) const { return int(p - m_text); }
  int readOffset() const { return offset(m_position); }
  char16_t next();
  // The raw character at the position, 0 at the end; never moves.
  char16_t peekRaw(int ahead = 0) const;
  void openRun();
  bool stepFull();
  bool stepWordsOnly();
  bool stepPercent();
  bool stepFieldEnd();
  bool stepBackslash();

  void emitFragment(bool cellBreak);
  bool emitCellBreak();
  void emitMarker(std::int32_t sourceEnd, bool QvMTextFragment::* flag);
  void emitTab();
  void emitParagraphBreak();
  void parseStack(int codeAt);
  void applyFontCode();
  void applyParagraphCode(int codeAt);
  bool joinNonBreakingSpace(int codeAt);

  int readIntArgument(char16_t* ended = nullptr);
  double readNumberArgument(bool& relative);
  double readSignedNumber(bool& found);

  QvString m_contents;
  std::vector<QvMTextFragment>* m_fragments = nullptr;
  std::vector<QvMTextFragment>* m_stack = nullptr;
  std::vector<QvMTextParagraph>* m_paragraphs = nullptr;
  // Offset of the character last read.
  int m_codeStart = 0;
  char16_t m_ch = 0;
  bool m_cellBreakMet = false;
  bool m_stop = false;
};

// The characters "%%c", "%%d" and "%%p" stand for, every other character kept.
QvString translatePercentCodes(const QvString& text);
