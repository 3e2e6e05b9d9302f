#include "viewer/markups/MarkupText.h"

#include "runtime/QvCodePageMapper.h"
#include "runtime/QvResult.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

void appendUtf8(std::string& out, char32_t ch)
{
  if (ch < 0x80) {
    out += char(ch);
  } else if (ch < 0x800) {
    out += char(0xC0 | (ch >> 6));
    out += char(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += char(0xE0 | (ch >> 12));
    out += char(0x80 | ((ch >> 6) & 0x3F));
    out += char(0x80 | (ch & 0x3F));
  } else {
    out += char(0xF0 | (ch >> 18));
    out += char(0x80 | ((ch >> 12) & 0x3F));
    out += char(0x80 | ((ch >> 6) & 0x3F));
    out += char(0x80 | (ch & 0x3F));
  }
}

void appendNumericReference(std::string& out, char32_t ch)
{
  out += "&#";
  out += std::to_string(std::uint32_t(ch));
  out += ';';
}

// What the bytes 0x80 to 0xFF are in a code page: a lead byte of a pair, a character,
// or nothing.
struct HighByte
{
  bool lead = false;
  std::optional<char16_t> character;
};

std::array<HighByte, 128> highBytesOf(int codePage)
{
  std::array<HighByte, 128> table{};
  for (int i = 0; i < 128; ++i) {
    const auto byte = std::uint8_t(0x80 + i);
    table[std::size_t(i)].lead = isLeadByteInCodePage(byte, codePage);
    char16_t ch = 0;
    // The fallback tables hold 0 for a byte without a character.
    if (!table[std::size_t(i)].lead && codePageToUnicode(byte, codePage, &ch) == eOk && ch != 0)
      table[std::size_t(i)].character = ch;
  }
  return table;
}

} // namespace

std::string formatFixed(double value, int decimals)
{
  // Room for the widest finite double in fixed notation.
  char buffer[400];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

double decimalPrefix(std::string_view text)
{
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
    ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // Only digits and a point begin a number: "inf" and "nan" are not decimal.
  if (at >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.'))
    return 0.0;
  double value = 0.0;
  const std::from_chars_result result = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (result.ec != std::errc() || !std::isfinite(value))
    return 0.0;
  return negative ? -value : value;
}

namespace {

bool continuesCharacter(char byte)
{
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

std::size_t characterStart(std::string_view text, std::size_t at)
{
  while (at > 0 && at < text.size() && continuesCharacter(text[at]))
    --at;
  return at;
}

std::size_t characterEnd(std::string_view text, std::size_t at)
{
  if (at >= text.size())
    return text.size();
  ++at;
  while (at < text.size() && continuesCharacter(text[at]))
    ++at;
  return at;
}

bool sameElementName(std::string_view name, std::string_view wanted)
{
  return name.size() == wanted.size() && std::equal(name.begin(), name.end(), wanted.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

void appendElement(std::string& out, std::string_view tag, std::string_view content)
{
  out += '<';
  out += tag;
  out += '>';
  out += content;
  out += "</";
  out += tag;
  out += '>';
}

void appendTextElement(std::string& out, std::string_view tag, std::string_view text)
{
  std::string escaped;
  escaped.reserve(text.size());
  for (const char ch : text) {
    switch (ch) {
    case '&':
      escaped += "&amp;";
      break;
    case '<':
      escaped += "&lt;";
      break;
    case '>':
      escaped += "&gt;";
      break;
    case '\\':
      escaped += "\\\\";
      break;
    default:
      escaped += ch;
    }
  }
  appendElement(out, tag, escaped);
}

std::string markupTextToBytes(std::string_view text, int codePage)
{
  const QString wide = QString::fromUtf8(text.data(), qsizetype(text.size()));
  std::string bytes;
  bytes.reserve(text.size());
  for (qsizetype i = 0; i < wide.size(); ++i) {
    const char16_t unit = wide[i].unicode();
    // A zero would end the text for the reader, and no reference names it.
    if (unit == 0)
      continue;
    if (unit < 0x80) {
      bytes += char(unit);
      continue;
    }
    if (QChar::isHighSurrogate(unit) && i + 1 < wide.size() && QChar::isLowSurrogate(wide[i + 1].unicode())) {
      appendNumericReference(bytes, QChar::surrogateToUcs4(unit, wide[i + 1].unicode()));
      ++i;
      continue;
    }
    std::uint16_t code = 0;
    if (unicodeToCodePage(unit, codePage, &code) != eOk) {
      appendNumericReference(bytes, unit);
      continue;
    }
    if (code > 0xFF)
      bytes += char(code >> 8);
    bytes += char(code & 0xFF);
  }
  return bytes;
}

std::string markupBytesToText(std::string_view bytes, int codePage)
{
  const std::array<HighByte, 128> high = highBytesOf(codePage);
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte < 0x80) {
      text += char(byte);
      continue;
    }
    const HighByte& entry = high[byte - 0x80];
    if (!entry.lead) {
      appendUtf8(text, entry.character ? char32_t(*entry.character) : kReplacementCharacter);
      continue;
    }
    char16_t ch = 0;
    const bool paired =
        i + 1 < bytes.size() &&
        codePageToUnicode(std::uint16_t(byte << 8 | static_cast<std::uint8_t>(bytes[i + 1])), codePage, &ch) == eOk;
    appendUtf8(text, paired ? char32_t(ch) : kReplacementCharacter);
    if (i + 1 < bytes.size())
      ++i;
  }
  return text;
}
