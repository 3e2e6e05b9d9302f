#include "database/tables/QvSymbolNames.h"

#include "runtime/QvWideChar.h"

namespace {

char16_t foldAscii(char16_t ch)
{
  return (ch >= u'A' && ch <= u'Z') ? char16_t(ch - u'A' + u'a') : ch;
}

bool isHexDigit(char16_t ch)
{
  return (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
}

bool isAsciiDigit(char16_t ch)
{
  return ch >= u'0' && ch <= u'9';
}

bool isAsciiLetter(char16_t ch)
{
  return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z');
}

// Length of the escape that starts at text[i]: "\U+XXXX" (7) or "\M+nXXXX" (8); 0
// when none starts there.
int escapeLengthAt(const char16_t* text, int length, int i)
{
  if (text[i] != u'\\' || i + 2 >= length || text[i + 2] != u'+')
    return 0;
  const char16_t kind = qvToUpper(text[i + 1]);
  const int digitsAt = kind == u'U' ? i + 3 : kind == u'M' ? i + 4 : -1;
  if (digitsAt < 0 || digitsAt + 4 > length)
    return 0;
  if (kind == u'M' && !isAsciiDigit(text[i + 3]))
    return 0;
  for (int k = digitsAt; k < digitsAt + 4; ++k) {
    if (!isHexDigit(text[k]))
      return 0;
  }
  return digitsAt + 4 - i;
}

// One single-character matcher of a name-list item.
struct Token
{
  enum Kind { kLiteral, kDigit, kLetter, kOther, kAny, kStar, kClass } kind = kLiteral;
  char16_t literal = 0;
  std::u16string classChars;
  bool negated = false;

  bool matches(char16_t ch) const
  {
    switch (kind) {
    case kLiteral:
      return ch == literal;
    case kDigit:
      return isAsciiDigit(ch);
    case kLetter:
      return isAsciiLetter(ch) || qvToUpper(ch) != qvToLower(ch);
    case kOther:
      return !isAsciiDigit(ch) && !isAsciiLetter(ch) && qvToUpper(ch) == qvToLower(ch);
    case kAny:
      return true;
    case kClass: {
      bool inClass = false;
      for (std::size_t k = 0; k < classChars.size() && !inClass; ++k) {
        if (k + 2 < classChars.size() && classChars[k + 1] == u'-') {
          inClass = ch >= classChars[k] && ch <= classChars[k + 2];
          k += 2;
        }
        else {
          inClass = ch == classChars[k];
        }
      }
      return inClass != negated;
    }
    case kStar:
      break;
    }
    return false;
  }
};

std::vector<Token> tokenize(const std::u16string& item)
{
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < item.size(); ++i) {
    const char16_t ch = item[i];
    Token token;
    token.kind = Token::kLiteral;
    token.literal = ch;
    switch (ch) {
    case u'#':
      token.kind = Token::kDigit;
      break;
    case u'@':
      token.kind = Token::kLetter;
      break;
    case u'.':
      token.kind = Token::kOther;
      break;
    case u'?':
      token.kind = Token::kAny;
      break;
    case u'*':
      token.kind = Token::kStar;
      break;
    case u'`':
      if (i + 1 < item.size())
        token.literal = item[++i];
      break;
    case u'[': {
      const std::size_t close = item.find(u']', i + 1);
      if (close == std::u16string::npos)
        break;
      token.kind = Token::kClass;
      std::size_t first = i + 1;
      if (first < close && item[first] == u'~') {
        token.negated = true;
        ++first;
      }
      token.classChars = item.substr(first, close - first);
      i = close;
      break;
    }
    default:
      break;
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

// Wildcard match with one back-tracking point per star: every token matches exactly
// one character except the star, so the greedy walk is complete.
bool matchTokens(const std::vector<Token>& tokens, const std::u16string& name)
{
  std::size_t t = 0;
  std::size_t n = 0;
  std::size_t starToken = std::u16string::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (t < tokens.size() && tokens[t].kind == Token::kStar) {
      starToken = t++;
      starName = n;
    }
    else if (t < tokens.size() && tokens[t].matches(name[n])) {
      ++t;
      ++n;
    }
    else if (starToken != std::u16string::npos) {
      t = starToken + 1;
      n = ++starName;
    }
    else {
      return false;
    }
  }
  while (t < tokens.size() && tokens[t].kind == Token::kStar)
    ++t;
  return t == tokens.size();
}

}

int compareNamesNoCase(const char16_t* a, const char16_t* b)
{
  a = a ? a : u"";
  b = b ? b : u"";
  for (;; ++a, ++b) {
    const int ca = foldAscii(*a);
    const int cb = foldAscii(*b);
    if (ca != cb || ca == 0)
      return ca - cb;
  }
}

const QvString& modelSpaceName(int version)
{
  static const QvString oldName(u"$MODEL_SPACE");
  static const QvString name(kModelSpaceName);
  return version <= 16 ? oldName : name;
}

const QvString& paperSpaceName(int version)
{
  static const QvString oldName(u"$PAPER_SPACE");
  static const QvString name(kPaperSpaceName);
  return version <= 16 ? oldName : name;
}


// ---- SymbolNameCursor ----

SymbolNameCursor::SymbolNameCursor(const QvString& name)
    : m_name(name)
{
  const char16_t* text = m_name.text();
  const int length = m_name.length();
  for (int i = 0; i < length;) {
    m_starts.push_back(i);
    const int escape = escapeLengthAt(text, length, i);
    if (escape)
      i += escape;
    else if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 &&
             text[i + 1] < 0xE000)
      i += 2;
    else
      ++i;
  }
}

int SymbolNameCursor::offsetOf(int position) const
{
  return position < charCount() ? m_starts[position] : m_name.length();
}

bool SymbolNameCursor::isEscape(int position) const
{
  return escapeLengthAt(m_name.text(), m_name.length(), m_starts[position]) != 0;
}

int SymbolNameCursor::positionOf(char16_t ch) const
{
  const char16_t set[2] = {ch, 0};
  return ch ? positionOfAny(set) : -1;
}

int SymbolNameCursor::positionOfAny(const char16_t* set) const
{
  const char16_t* text = m_name.text();
  for (int position = 0; position < charCount(); ++position) {
    if (!isEscape(position) && qvStrChr(set, text[m_starts[position]]) && text[m_starts[position]] != 0)
      return position;
  }
  return -1;
}

QvString SymbolNameCursor::leftPart(int n) const
{
  return m_name.firstChars(offsetOf(n < 0 ? 0 : n));
}

QvString SymbolNameCursor::replaceChar(char16_t oldChar, char16_t newChar) const
{
  QvString result = m_name;
  for (int position = 0; position < charCount(); ++position) {
    if (!isEscape(position) && m_name.text()[m_starts[position]] == oldChar)
      result.setAt(m_starts[position], newChar);
  }
  return result;
}

QvString SymbolNameCursor::withTailReplaced(int count, const QvString& text) const
{
  const int keep = count - SymbolNameCursor(text).charCount();
  return keep > 0 ? leftPart(keep) + text : text;
}

bool matchNameList(const QvString& name, const QvString& list)
{
  QvString upper = name;
  upper.toUpperInPlace();
  const std::u16string subject = upper.toStdU16();
  const std::u16string items = list.toStdU16();
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = items.find(u',', start);
    std::u16string item = items.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start);
    bool negated = false;
    if (!item.empty() && item[0] == u'~') {
      negated = true;
      item.erase(0, 1);
    }
    if (matchTokens(tokenize(item), subject) != negated)
      return true;
    if (comma == std::u16string::npos)
      return false;
    start = comma + 1;
  }
}
