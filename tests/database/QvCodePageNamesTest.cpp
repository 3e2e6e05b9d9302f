#include "database/text/QvCodePageNames.h"
#include "runtime/QvString.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

TEST(QvCodePageNames, NamesAndNumbers)
{
  EXPECT_EQ(codePageFromName(QvString(u"ANSI_1252")), 30);
  EXPECT_EQ(codePageFromName(QvString(u"Ansi_1252 ")), 0);
  EXPECT_EQ(codePageFromName(QvString(u"undefined")), 0);
  EXPECT_EQ(codePageFromName(QvString(u"cnt")), 45);
  EXPECT_EQ(codePageFromName(QvString(u"Macintosh")), 23);
  EXPECT_EQ(codePageFromName(QvString(u"ISO8859-1")), 2);
  EXPECT_EQ(codePageFromName(QvString(u"iso8859_1")), 0);
  EXPECT_EQ(codePageFromName(QvString()), 0);

  EXPECT_EQ(codePageName(45), u"cnt");
  EXPECT_EQ(codePageName(43), u"ansi_1200");
  for (int number = 0; number < kCodePageNameCount; ++number)
    EXPECT_EQ(codePageFromName(codePageName(number)), number);
  EXPECT_EQ(errorCodeOf([] { codePageName(46); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([] { codePageName(-1); }), eInvalidInput);
}

TEST(QvCodePageNames, Classifications)
{
  for (int number = -1; number <= 46; ++number) {
    const bool doubleByte = number == 22 || number == 24 || number == 26 || number == 31 ||
                            (number >= 38 && number <= 42);
    EXPECT_EQ(isDoubleByteCodePage(number), doubleByte) << number;
    EXPECT_EQ(isEscapeCodePage(number), number == 22 || (number >= 38 && number <= 42)) << number;
  }
  EXPECT_EQ(codePageOfEscapeDigit(u'1'), 38);
  EXPECT_EQ(codePageOfEscapeDigit(u'5'), 39);
  EXPECT_EQ(codePageOfEscapeDigit(u'6'), 0);
}
