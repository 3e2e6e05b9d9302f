#include "database/text/QvCodePageNames.h"

#include "runtime/QvError.h"
#include "runtime/QvString.h"

namespace {

constexpr const char16_t* kCodePageNames[kCodePageNameCount] = {
    u"undefined", u"ascii",     u"iso8859-1", u"iso8859-2", u"iso8859-3", u"iso8859-4", u"iso8859-5",
    u"iso8859-6", u"iso8859-7", u"iso8859-8", u"iso8859-9", u"dos437",    u"dos850",    u"dos852",
    u"dos855",    u"dos857",    u"dos860",    u"dos861",    u"dos863",    u"dos864",    u"dos865",
    u"dos869",    u"dos932",    u"macintosh", u"big5",      u"ksc5601",   u"johab",     u"dos866",
    u"ansi_1250", u"ansi_1251", u"ansi_1252", u"gb2312",    u"ansi_1253", u"ansi_1254", u"ansi_1255",
    u"ansi_1256", u"ansi_1257", u"ansi_874",  u"ansi_932",  u"ansi_936",  u"ansi_949",  u"ansi_950",
    u"ansi_1361", u"ansi_1200", u"ansi_1258", u"cnt",
};

}

QvString codePageName(int number)
{
  if (number < 0 || number >= kCodePageNameCount)
    throw QvError(eInvalidInput);
  return QvString(kCodePageNames[number]);
}

int codePageFromName(const QvString& name)
{
  QvString lower = name;
  lower.toLowerInPlace();
  for (int number = kCodePageNameCount - 1; number >= 0; --number) {
    if (lower == kCodePageNames[number])
      return number;
  }
  return 0;
}

bool isDoubleByteCodePage(int number)
{
  switch (number) {
  case 22: case 24: case 26: case 31:
  case 38: case 39: case 40: case 41: case 42:
    return true;
  default:
    return false;
  }
}

bool isEscapeCodePage(int number)
{
  return escapeDigitOfCodePage(number) != u'0';
}
