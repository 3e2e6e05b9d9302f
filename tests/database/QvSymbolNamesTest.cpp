#include "database/tables/QvSymbolNames.h"

#include <gtest/gtest.h>

TEST(QvSymbolNamesTest, OrderFoldsOnlyAsciiLettersToLowerCase)
{
  struct Case
  {
    const char16_t* a;
    const char16_t* b;
    int sign;
  } const cases[] = {
      {u"abc", u"ABC", 0},
      {u"abc", u"ABD", -1},
      // '_' (0x5F) lies between 'Z' and 'a': folding to lower case puts it first.
      {u"A_B", u"AB", -1},
      {u"AB", u"ABC", -1},
      {u"", u"A", -1},
      // Letters outside A to Z keep their own value.
      {u"\u00C4", u"\u00E4", -1},
  };
  for (const Case& c : cases) {
    const int result = compareNamesNoCase(c.a, c.b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << QvString(c.a).toUtf8() << " / " << QvString(c.b).toUtf8();
  }
}

TEST(QvSymbolNamesTest, CursorCountsEscapesAndPairsAsOneCharacter)
{
  const SymbolNameCursor cursor(u"A\\U+00C4B\\M+18140C\xD83D\xDE00|D");
  EXPECT_EQ(cursor.charCount(), 8);
  EXPECT_EQ(cursor.positionOf(u'|'), 6);
  EXPECT_EQ(cursor.positionOf(u'+'), -1);
  EXPECT_EQ(cursor.leftPart(2), QvString(u"A\\U+00C4"));
  EXPECT_EQ(cursor.leftPart(99), QvString(u"A\\U+00C4B\\M+18140C\xD83D\xDE00|D"));
  EXPECT_EQ(cursor.positionOfAny(u"DC"), 4);
  EXPECT_EQ(SymbolNameCursor(u"a|b|\\U+007C").replaceChar(u'|', u'$'), QvString(u"a$b$\\U+007C"));
  EXPECT_EQ(SymbolNameCursor(u"ABCDEFGH").withTailReplaced(6, u"_1"), QvString(u"ABCD_1"));
  EXPECT_EQ(SymbolNameCursor(u"AB").withTailReplaced(2, u"XYZ"), QvString(u"XYZ"));
}

TEST(QvSymbolNamesTest, NameListMatchesWildcardItems)
{
  struct Case
  {
    const char16_t* name;
    const char16_t* list;
    bool matches;
  } const cases[] = {
      {u"wall", u"WALL", true},
      {u"wall", u"wall", false},
      {u"WALL-1", u"DOOR,WALL-#", true},
      {u"WALL-X", u"WALL-#", false},
      {u"A1", u"@#", true},
      {u"A-", u"@.", true},
      {u"AB", u"@.", false},
      {u"ANYTHING", u"*", true},
      {u"", u"*", true},
      {u"LAYER7", u"LAY*7", true},
      {u"LAYER7", u"LAY*8", false},
      {u"B", u"[A-C]", true},
      {u"D", u"[A-C]", false},
      {u"D", u"[~A-C]", true},
      {u"X", u"~X", false},
      {u"Y", u"~X", true},
      {u"*U", u"`*U", true},
      {u"XU", u"`*U", false},
      // Items are taken as they stand: the blank belongs to the second item.
      {u"B", u"A, B", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matchNameList(c.name, c.list), c.matches) << QvString(c.name).toUtf8() << " in " << QvString(c.list).toUtf8();
}

TEST(QvSymbolNamesTest, EscapeDigitsOfDoubleByteCodePages)
{
  const std::pair<int, char16_t> cases[] = {{22, u'1'}, {38, u'1'}, {41, u'2'}, {40, u'3'},
                                            {42, u'4'}, {39, u'5'}, {30, u'0'}, {0, u'0'}};
  for (const auto& [codePage, digit] : cases)
    EXPECT_EQ(escapeDigitOfCodePage(codePage), digit) << codePage;
  EXPECT_EQ(modelSpaceName(16), QvString(u"$MODEL_SPACE"));
  EXPECT_EQ(paperSpaceName(27), QvString(u"*Paper_Space"));
}
