#include "database/ids/QvDbHandle.h"

#include "runtime/QvString.h"

namespace {

template <class Char>
std::uint64_t parseHex(const Char* text)
{
  std::uint64_t value = 0;
  if (!text)
    return value;
  for (; *text; ++text) {
    const Char c = *text;
    unsigned digit = 0;
    if (c >= '0' && c <= '9')
      digit = unsigned(c - '0');
    else if (c >= 'A' && c <= 'F')
      digit = unsigned(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
      digit = unsigned(c - 'a' + 10);
    value = (value << 4) + digit;
  }
  return value;
}

}

QvString QvDbHandleValue::toText() const
{
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  char16_t text[16];
  int start = 16;
  std::uint64_t rest = m_value;
  do {
    text[--start] = kDigits[rest & 0xF];
    rest >>= 4;
  } while (rest != 0);
  return QvString(text + start, 16 - start);
}

QvDbHandleValue QvDbHandleValue::fromText(const char16_t* text)
{
  return parseHex(text);
}

QvDbHandleValue QvDbHandleValue::fromText(const char* text)
{
  return parseHex(text);
}

QvString QvDbHandleValue::auditText() const
{
  return u"(" + toText() + u")";
}
