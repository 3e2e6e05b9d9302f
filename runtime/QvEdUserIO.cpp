#include "runtime/QvDbSystemServices.h"
#include "runtime/QvEdCommand.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <vector>

namespace {

QvString withoutBlanks(QvString text)
{
  text.stripLeadingBlanks();
  text.stripTrailingBlanks();
  return text;
}

// The whole text read as a number of the type; false when it is not one.
template <class Number> bool parseWhole(const QvString& text, Number& value)
{
  const std::string utf8 = text.toUtf8();
  const char* end = utf8.data() + utf8.size();
  const std::from_chars_result read = std::from_chars(utf8.data(), end, value);
  return read.ec == std::errc() && read.ptr == end;
}

// The blank-separated keywords of the list.
std::vector<QvString> keywordsOf(const QvString& list)
{
  std::vector<QvString> keywords;
  const int length = list.length();
  for (int start = 0; start < length;) {
    int end = list.findCharAfter(u' ', start);
    if (end < 0)
      end = length;
    if (end > start)
      keywords.push_back(list.substring(start, end - start));
    start = end + 1;
  }
  return keywords;
}

// The index of the keyword the answer names in full, else of the only keyword it
// begins; -1 for none or several.
int keywordIndex(const std::vector<QvString>& keywords, const QvString& answer)
{
  int byPrefix = -1;
  int prefixMatches = 0;
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    if (keywords[i].compareNoCase(answer) == 0)
      return int(i);
    if (answer.length() < keywords[i].length() && keywords[i].firstChars(answer.length()).compareNoCase(answer) == 0) {
      byPrefix = int(i);
      ++prefixMatches;
    }
  }
  return prefixMatches == 1 ? byPrefix : -1;
}

} // namespace

QvString QvEdUserIO::readAnswer(const QvString& prompt, std::uint32_t options)
{
  for (;;) {
    QvString answer = withoutBlanks(readInput(prompt));
    if (!answer.isEmpty())
      return answer;
    if (options & kInputAcceptsEmpty)
      throw QvEdEmptyInput();
  }
}

void QvEdUserIO::tellInvalid()
{
  putMessage(errorMessageServices().messageText(eInvalidInput));
}

int QvEdUserIO::getKeyword(const QvString& prompt, const QvString& keywords, std::uint32_t options)
{
  const std::vector<QvString> list = keywordsOf(keywords);
  for (;;) {
    const int index = keywordIndex(list, readAnswer(prompt, options));
    if (index >= 0)
      return index;
    tellInvalid();
  }
}

std::int32_t QvEdUserIO::getInteger(const QvString& prompt, std::uint32_t options)
{
  for (;;) {
    std::int32_t value = 0;
    if (parseWhole(readAnswer(prompt, options), value))
      return value;
    tellInvalid();
  }
}

double QvEdUserIO::getReal(const QvString& prompt, std::uint32_t options)
{
  for (;;) {
    double value = 0.0;
    if (parseWhole(readAnswer(prompt, options), value) && std::isfinite(value))
      return value;
    tellInvalid();
  }
}

QvString QvEdUserIO::getString(const QvString& prompt, std::uint32_t options)
{
  return readAnswer(prompt, options);
}
