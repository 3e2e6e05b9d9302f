#include "runtime/QvAnsiString.h"
#include "runtime/QvError.h"
#include "runtime/QvString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string str(const QvAnsiString& s)
{
  return std::string(s.text(), static_cast<std::size_t>(s.length()));
}

}

TEST(QvAnsiString, CopiesShareUntilOneWrites)
{
  QvAnsiString a("abcabc", 30);
  QvAnsiString b(a);
  EXPECT_TRUE(a.sharesBufferWith(b));
  EXPECT_EQ(a.referenceCount(), 2);
  EXPECT_EQ(b.replaceChar('a', 'x'), 2);
  EXPECT_FALSE(a.sharesBufferWith(b));
  EXPECT_EQ(str(a), "abcabc");
  EXPECT_EQ(str(b), "xbcxbc");
  EXPECT_EQ(b.codePage(), 0);

  QvAnsiString c;
  c = a;
  EXPECT_EQ(a.referenceCount(), 2);
  EXPECT_EQ(c.codePage(), 30);
  EXPECT_EQ(QvAnsiString("").referenceCount(), -1);
  EXPECT_EQ(QvAnsiString(nullptr, 30).codePage(), 0);
}

// In-place writes keep the header and its code page; a move to a new header records 0.
TEST(QvAnsiString, CodePageFollowsTheHeader)
{
  QvAnsiString s("0123456789", 30);
  const char* header = s.text();
  s.assign("abc");
  EXPECT_EQ(s.text(), header);
  EXPECT_EQ(s.codePage(), 30);
  s.appendText("defgh");
  EXPECT_EQ(s.text(), header);
  EXPECT_EQ(s.codePage(), 30);
  s.appendText("ijklm");
  EXPECT_EQ(str(s), "abcdefghijklm");
  EXPECT_EQ(s.codePage(), 0);

  QvAnsiString locked("xyz", 30);
  locked.setLengthTerminated(2);
  EXPECT_EQ(str(locked), "xy");
  EXPECT_EQ(locked.codePage(), 0);
}

TEST(QvAnsiString, AssignCountedZero)
{
  QvAnsiString owned("abc");
  const char* header = owned.text();
  owned.assignCounted(0, "");
  EXPECT_EQ(owned.text(), header);
  EXPECT_EQ(owned.length(), 0);

  QvAnsiString shared("abc");
  const QvAnsiString other(shared);
  shared.assignCounted(0, "");
  EXPECT_EQ(shared.referenceCount(), -1);
  EXPECT_EQ(str(other), "abc");
}

TEST(QvAnsiString, ConversionFromWideReusesTheNarrowCopy)
{
  const QvString made(u"caf\u00E9");
  const char* copy = made.narrowText();
  for (const int codePage : {0, 29, 38})
    EXPECT_EQ(QvAnsiString(made, codePage).text(), copy);

  const QvString tagged("caf\xE9", 30);
  EXPECT_EQ(QvAnsiString(tagged, 30).text(), QvAnsiString(tagged, 0).text());
  const QvAnsiString converted(tagged, 29);
  EXPECT_NE(converted.text(), QvAnsiString(tagged, 30).text());
  EXPECT_EQ(str(converted), "caf\\U+00E9");
  EXPECT_EQ(converted.codePage(), 0);

  const QvAnsiString japanese(QvString(u"\u3042x"), 38);
  EXPECT_EQ(str(japanese), "\x82\xA0x");
}

TEST(QvAnsiString, SubstringsAndSearch)
{
  const QvAnsiString s("a,b,c");
  EXPECT_EQ(str(s.substring(9, 2)), "");
  EXPECT_EQ(str(s.substring(-1, 3)), "a,b");
  EXPECT_EQ(str(s.substring(2, 99)), "b,c");
  EXPECT_TRUE(s.substring(0, 5).sharesBufferWith(s));
  EXPECT_EQ(str(s.tailFrom(4)), "c");
  EXPECT_EQ(str(s.firstChars(-1)), "");
  EXPECT_EQ(str(s.firstChars(3)), "a,b");
  EXPECT_EQ(s.findChar(','), 1);
  EXPECT_EQ(s.findCharFrom(',', 2), 3);
  EXPECT_EQ(s.findCharFrom(',', 5), -1);
  EXPECT_EQ(s.findChar('x'), -1);
}

TEST(QvAnsiString, AppendReplaceAndClear)
{
  QvAnsiString s;
  s += "ab";
  s += 'c';
  s += QvAnsiString("de");
  s.appendText(nullptr);
  EXPECT_EQ(str(s), "abcde");
  EXPECT_EQ(s.replaceAll("bc", "XYZ"), 1);
  EXPECT_EQ(str(s), "aXYZde");
  EXPECT_EQ(s.replaceAll("aa", "b"), 0);

  QvAnsiString letters("aaaa");
  const QvAnsiString kept(letters);
  EXPECT_EQ(letters.replaceAll("aa", "b"), 2);
  EXPECT_EQ(str(letters), "bb");
  EXPECT_EQ(str(kept), "aaaa");
  EXPECT_EQ(letters.replaceAll(letters.text(), letters.text() + 1), 1);
  EXPECT_EQ(str(letters), "b");

  QvAnsiString bytes;
  bytes.assignBytes("x\0y", 3);
  EXPECT_EQ(bytes.length(), 3);
  EXPECT_EQ(bytes.replaceAll("y", "zz"), 1);
  EXPECT_EQ(str(bytes), std::string("x\0zz", 4));
  bytes.clear();
  EXPECT_EQ(bytes.referenceCount(), -1);
  EXPECT_TRUE(QvAnsiString("abc") == "abc");
  EXPECT_LT(QvAnsiString("abc").compare("ab\xE9"), 0);
}

TEST(QvAnsiString, BufferAccess)
{
  QvAnsiString s("abc");
  const QvAnsiString other(s);
  char* buffer = s.lockBuffer(8);
  EXPECT_FALSE(s.sharesBufferWith(other));
  EXPECT_EQ(s.capacity(), 8);
  EXPECT_STREQ(buffer, "abc");
  std::strcpy(buffer, "wxyz12");
  s.unlockBuffer();
  EXPECT_EQ(str(s), "wxyz12");
  EXPECT_EQ(str(other), "abc");
  EXPECT_THROW(s.unlockBuffer(9), QvError);
}

TEST(QvAnsiString, FormattingReservesTheEstimate)
{
  QvAnsiString s;
  s.formatPrintf("%d abcde", 42);
  EXPECT_EQ(s.capacity(), 38);
  EXPECT_EQ(str(s), "42 abcde");
  s.formatPrintf("%s", s.text());
  EXPECT_EQ(str(s), "42 abcde");
  s.formatPrintf("%800.1f|%ls|%S", 1.25, u"\u00E9", u"\u4E00");
  EXPECT_EQ(s.length(), 800 + 3 + 7);
  EXPECT_EQ(str(s.tailFrom(796)), " 1.2|\xE9|\\U+4E00");
  s.formatPrintf("");
  EXPECT_EQ(s.referenceCount(), -1);
}
