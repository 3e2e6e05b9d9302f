#include "QvTestSupport.h"
#include "runtime/QvCodePageMapper.h"
#include "runtime/QvError.h"
#include "runtime/QvString.h"
#include "runtime/QvWideChar.h"

#include <gtest/gtest.h>

#include <climits>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

std::u16string u16(const QvString& s)
{
  return s.toStdU16();
}


}

TEST(QvString, EmptyFormsShareTheStaticBlock)
{
  const QvString defaulted;
  const QvString fromEmpty(u"");
  const QvString fromNull(static_cast<const char16_t*>(nullptr));
  const QvString counted(u"abc", 0);
  const QvString repeated(u'x', 0);
  const QvString cut = QvString(u"abcd").substring(2, 0);
  const QvString beyond = QvString(u"abcd").substring(5, 3);
  QvString cleared(u"abc");
  cleared.clear();
  const QvString* const emptyStrings[] = {&fromEmpty, &fromNull, &counted, &repeated,
                                          &cut,       &beyond,   &cleared, &sharedEmptyString()};
  for (const QvString* s : emptyStrings) {
    EXPECT_TRUE(s->sharesBlockWith(defaulted));
    EXPECT_EQ(s->referenceCount(), -1);
    EXPECT_TRUE(s->isEmpty());
  }
  EXPECT_EQ(defaulted.text()[0], 0);
}

TEST(QvString, CopiesShareUntilOneWrites)
{
  QvString a(u"text");
  QvString b(a);
  EXPECT_TRUE(a.sharesBlockWith(b));
  EXPECT_EQ(a.referenceCount(), 2);

  b.setAt(0, u'n');
  EXPECT_FALSE(a.sharesBlockWith(b));
  EXPECT_EQ(a.referenceCount(), 1);
  EXPECT_EQ(u16(a), u"text");
  EXPECT_EQ(u16(b), u"next");

  QvString c;
  c = a;
  EXPECT_EQ(a.referenceCount(), 2);
  c.toUpperInPlace();
  EXPECT_EQ(u16(a), u"text");
  EXPECT_EQ(u16(c), u"TEXT");
  EXPECT_THROW(c.setAt(4, u'x'), QvError);
}

TEST(QvString, NarrowTextBecomesWideWhenFirstRead)
{
  const QvString s("caf\xE9 \x80", 30);
  EXPECT_FALSE(s.hasWideText());
  EXPECT_TRUE(s.hasNarrowCopy());
  EXPECT_FALSE(s.isEmpty());
  EXPECT_EQ(s.capacity(), 0);

  EXPECT_EQ(s.length(), 6);
  EXPECT_TRUE(s.hasWideText());
  EXPECT_EQ(u16(s), u"caf\u00E9 \u20AC");
  // The narrow copy stays, with the code page it was made with.
  EXPECT_EQ(QvAnsiString(s, 30).codePage(), 30);

  const QvString empty("", 30);
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty.length(), 0);
  EXPECT_TRUE(QvString(static_cast<const char*>(nullptr), 30).sharesBlockWith(QvString()));
}

TEST(QvString, NarrowCopyUsesTheDefaultCodePage)
{
  const QvString s(u"caf\u00E9 \u20AC \u4E00");
  EXPECT_FALSE(s.hasNarrowCopy());
  EXPECT_STREQ(s.narrowText(), "caf\xE9 \x80 \\U+4E00");
  EXPECT_TRUE(s.hasNarrowCopy());
  EXPECT_EQ(s.narrowLength(), 14);
  EXPECT_EQ(s.compareNarrow("caf\xE9 \x80 \\U+4E00"), 0);
  EXPECT_EQ(s.compareNarrow("caf\xE9 \x81"), -1);
  EXPECT_EQ(s.compareNarrow("caf"), 1);

  // The copy converts back to the same wide text.
  EXPECT_EQ(u16(QvString(s.narrowText(), kDefaultNarrowCodePage)), u16(s));

  QvString assigned;
  assigned.assignNarrow("\xC4pfel");
  EXPECT_EQ(u16(assigned), u"\u00C4pfel");
  assigned.appendNarrow(" \xFC");
  EXPECT_EQ(u16(assigned), u"\u00C4pfel \u00FC");

  EXPECT_STREQ(QvString().narrowText(), "");
  EXPECT_FALSE(QvString().hasNarrowCopy());
}

// Writing one holder of a shared block must not free the narrow copy that another
// holder has handed out.
TEST(QvString, WritingASharedBlockKeepsItsNarrowCopy)
{
  QvString a(u"abc");
  const QvString b(a);
  const char* narrow = b.narrowText();
  a.append(u"d");
  a.setAt(0, u'x');
  EXPECT_STREQ(narrow, "abc");
  EXPECT_TRUE(b.hasNarrowCopy());
  EXPECT_EQ(u16(a), u"xbcd");

  // A sole owner drops its copy when it writes.
  QvString owned(u"abc");
  owned.narrowText();
  owned.setAt(0, u'x');
  EXPECT_FALSE(owned.hasNarrowCopy());
  EXPECT_STREQ(owned.narrowText(), "xbc");
}

TEST(QvString, Substrings)
{
  const QvString s(u"abcd");
  EXPECT_EQ(u16(s.substring(5, 3)), u"");
  EXPECT_EQ(u16(s.substring(-2, 3)), u"abc");
  EXPECT_EQ(u16(s.substring(1, 10)), u"bcd");
  EXPECT_EQ(u16(s.substring(4, 1)), u"");
  EXPECT_TRUE(s.substring(0, 4).sharesBlockWith(s));
  EXPECT_EQ(u16(s.tailFrom(2)), u"cd");
  EXPECT_EQ(u16(s.firstChars(-1)), u"");
  EXPECT_EQ(u16(s.firstChars(2)), u"ab");
  EXPECT_TRUE(s.firstChars(9).sharesBlockWith(s));
  EXPECT_EQ(u16(s.lastChars(3)), u"bcd");
  EXPECT_TRUE(s.lastChars(4).sharesBlockWith(s));
  EXPECT_EQ(u16(s.spanExcluding(u"dc")), u"ab");
  EXPECT_EQ(u16(s.spanExcluding(nullptr)), u"abcd");
}

TEST(QvString, Search)
{
  const QvString s(u"a.b.c");
  struct Case
  {
    int found;
    int expected;
  };
  const Case cases[] = {
      {s.findFirstChar(u'.'), 1},
      {s.findCharAfter(u'.', 2), 3},
      {s.findCharAfter(u'.', -4), 1},
      {s.findCharAfter(u'a', 5), -1},
      {s.findLastChar(u'.'), 3},
      {s.findLastChar(u'x'), -1},
      {s.findText(u"b.c"), 2},
      {s.findTextFrom(u".", 2), 3},
      {s.findTextFrom(u"c", 6), -1},
      {s.findTextFrom(u"", 5), 5},
      {s.findText(u"cc"), -1},
      {s.findOneOf(u"cb"), 2},
      {s.findOneOf(u"xyz"), -1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].found, cases[i].expected) << "case " << i;
}

// Texts of known length order as their zero-terminated units do, wherever in a group of
// four units they differ, end or hold a zero of their own.
TEST(QvString, CountedTextsOrderAsTheirUnitsUpToTheFirstZero)
{
  const QvString texts[] = {
      QvString(),
      QvString(u"A"),
      QvString(u"AcDb"),
      QvString(u"AcDbLine"),
      QvString(u"AcDbLinf"),
      QvString(u"AcDbLineX"),
      QvString(u"QvDbDxfBase"),
      QvString(u"QvDbDxfBasf"),
      QvString(u"\uFFFFb"),
      QvString(u"\u0001b"),
      QvString(u"AcDb\0xyz", 8),
      QvString(u"AcDb\0abc", 8),
      QvString(u"AcDbLine\0z", 10),
      QvString(u"AcD\0", 4),
  };
  const auto sign = [](int value) { return (value > 0) - (value < 0); };
  for (const QvString& a : texts) {
    for (const QvString& b : texts) {
      SCOPED_TRACE(a.toUtf8() + " against " + b.toUtf8());
      const int counted = qvStrCmpCounted(a.text(), std::size_t(a.length()), b.text(), std::size_t(b.length()));
      EXPECT_EQ(sign(counted), sign(qvStrCmp(a.text(), b.text())));
    }
  }
}

TEST(QvString, ComparisonIsByCodeUnitAndCaseFoldingIsLocaleFree)
{
  EXPECT_LT(QvString(u"abc").compare(u"abd"), 0);
  EXPECT_GT(QvString(u"\u00E9").compare(u"z"), 0);
  EXPECT_GT(QvString(u"abc").compare(nullptr), 0);
  EXPECT_TRUE(QvString(u"abc") == u"abc");
  EXPECT_TRUE(QvString(u"abc") != QvString(u"abC"));
  EXPECT_TRUE(QvString(u"Abc") < QvString(u"abc"));

  struct Pair
  {
    const char16_t* upper;
    const char16_t* lower;
  };
  const Pair pairs[] = {
      {u"HELLO", u"hello"},
      {u"\u00C4RGER \u00D8L", u"\u00E4rger \u00F8l"},
      {u"\u0141\u00D3D\u0179 \u0139\u0147", u"\u0142\u00F3d\u017A \u013A\u0148"},
      {u"\u0391\u0398\u0389\u039D\u0391", u"\u03B1\u03B8\u03AE\u03BD\u03B1"},
      {u"\u0416\u0401\u041B\u0422\u042B\u0419", u"\u0436\u0451\u043B\u0442\u044B\u0439"},
      {u"\u0490\u04D8", u"\u0491\u04D9"},
  };
  for (const Pair& pair : pairs) {
    EXPECT_EQ(QvString(pair.upper).compareNoCase(pair.lower), 0);
    QvString lowered(pair.upper);
    lowered.toLowerInPlace();
    EXPECT_EQ(u16(lowered), pair.lower);
    QvString raised(pair.lower);
    raised.toUpperInPlace();
    EXPECT_EQ(u16(raised), pair.upper);
  }
  // Simple mappings only: sharp s has no single upper-case letter; final sigma and
  // dotless i map up to their usual capitals.
  QvString special(u"stra\u00DFe \u03C2 \u0131");
  special.toUpperInPlace();
  EXPECT_EQ(u16(special), u"STRA\u00DFE \u03A3 I");
  EXPECT_LT(QvString(u"a").compareNoCase(u"B"), 0);
}

TEST(QvString, ConcatenationAndAppend)
{
  const QvString a(u"ab");
  EXPECT_EQ(u16(a + QvString(u"cd")), u"abcd");
  EXPECT_EQ(u16(a + u"cd"), u"abcd");
  EXPECT_EQ(u16(u"x" + a), u"xab");
  EXPECT_EQ(u16(a + u'!'), u"ab!");
  EXPECT_EQ(u16(a + static_cast<const char16_t*>(nullptr)), u"ab");
  EXPECT_TRUE((QvString() + u"").sharesBlockWith(QvString()));

  QvString s;
  s += u"one";
  s += u' ';
  s += QvString(u"two");
  s.appendText(nullptr);
  s.appendCounted(3, u"x\0y");
  EXPECT_EQ(s.length(), 10);
  EXPECT_EQ(u16(s), std::u16string(u"one twox\0y", 10));

  // An owned block with room grows in place.
  QvString grown(u"ab");
  const char16_t* buffer = grown.lockBuffer(10);
  grown.unlockBuffer();
  grown.append(QvString(u"cdefgh"));
  EXPECT_EQ(grown.text(), buffer);
  EXPECT_EQ(u16(grown), u"abcdefgh");

  // A run of appends moves the text to a new block only now and then: their cost is
  // amortised, and the text and a copy shared on the way stay whole.
  QvString run;
  std::u16string expected;
  int moves = 0;
  QvString shared;
  for (int i = 0; i < 10000; ++i) {
    const char16_t* before = run.text();
    run += i % 3 == 2 ? u' ' : char16_t(u'a' + i % 3);
    expected += i % 3 == 2 ? u' ' : char16_t(u'a' + i % 3);
    moves += run.text() != before;
    if (i == 5000)
      shared = run;
  }
  EXPECT_LT(moves, 40);
  EXPECT_EQ(u16(run), expected);
  EXPECT_EQ(u16(shared), expected.substr(0, 5001));
}

TEST(QvString, EditingOperations)
{
  QvString s(u"world");
  EXPECT_EQ(s.insertText(0, u"hello "), 11);
  EXPECT_EQ(s.insertText(99, u"!"), 12);
  EXPECT_EQ(s.insertText(-3, nullptr), 12);
  EXPECT_EQ(u16(s), u"hello world!");
  EXPECT_EQ(s.deleteAt(5, 100), 5);
  EXPECT_EQ(s.deleteAt(-1, 1), 4);
  EXPECT_EQ(u16(s), u"ello");

  QvString blanks(u"  a \t ");
  blanks.stripTrailingBlanks();
  EXPECT_EQ(u16(blanks), u"  a \t");
  blanks.stripLeadingBlanks();
  EXPECT_EQ(u16(blanks), u"a \t");
  QvString runs(u"--x--");
  runs.stripLeadingChar(u'-');
  runs.stripTrailingChar(u'-');
  EXPECT_EQ(u16(runs), u"x");
  QvString set(u"\t; a;");
  set.stripLeadingSet(u" ;\t");
  EXPECT_EQ(u16(set), u"a;");

  QvString chars(u"banana");
  EXPECT_EQ(chars.replaceChar(u'a', u'o'), 3);
  EXPECT_EQ(u16(chars), u"bonono");
  EXPECT_EQ(chars.replaceChar(u'o', u'o'), 0);
  EXPECT_EQ(chars.removeChar(u'o'), 3);
  EXPECT_EQ(u16(chars), u"bnn");
  EXPECT_EQ(QvString().removeChar(u'a'), 0);
}

TEST(QvString, ReplaceAll)
{
  struct Case
  {
    const char16_t* text;
    const char16_t* pattern;
    const char16_t* replacement;
    int count;
    const char16_t* result;
  };
  const Case cases[] = {
      {u"aaaa", u"aa", u"b", 2, u"bb"},
      {u"aaa", u"aa", u"b", 1, u"ba"},
      {u"a.b.c", u".", u"::", 2, u"a::b::c"},
      {u"a.b.c", u".", nullptr, 2, u"abc"},
      {u"xyz", u"q", u"r", 0, u"xyz"},
      {u"abab", u"ab", u"abab", 2, u"abababab"},
      {u"abc", u"", u"x", 0, u"abc"},
  };
  for (const Case& c : cases) {
    QvString s(c.text);
    const QvString copy(s);
    EXPECT_EQ(s.replaceAll(c.pattern, c.replacement), c.count);
    EXPECT_EQ(u16(s), c.result);
    EXPECT_EQ(u16(copy), c.text);
  }

  // Zero characters inside the text separate pieces that are searched one by one.
  QvString pieces(u"ab\0ab", 5);
  EXPECT_EQ(pieces.replaceAll(u"b", u"cc"), 2);
  EXPECT_EQ(u16(pieces), std::u16string(u"acc\0acc", 7));
}

// Text that lies inside the string's own buffer is copied before the string changes.
TEST(QvString, ArgumentsFromTheOwnBuffer)
{
  QvString s(u"abcdef");
  s.assign(s.text() + 2);
  EXPECT_EQ(u16(s), u"cdef");
  s.insertText(2, s.text());
  EXPECT_EQ(u16(s), u"cdcdefef");
  QvString t(u"x-y");
  t.replaceAll(t.text() + 1, t.text());
  EXPECT_EQ(u16(t), u"xx-y");
  t.append(t);
  EXPECT_EQ(u16(t), u"xx-yxx-y");
  t.formatPrintf(u"%s|%s", t.text(), t.text());
  EXPECT_EQ(u16(t), u"xx-yxx-y|xx-yxx-y");
}

TEST(QvString, BufferAccess)
{
  const QvString original(u"abc");
  QvString s(original);
  char16_t* buffer = s.lockBuffer(10);
  EXPECT_FALSE(s.sharesBlockWith(original));
  EXPECT_GE(s.capacity(), 10);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  buffer[0] = u'x';
  buffer[1] = u'y';
  buffer[2] = 0;
  s.unlockBuffer(-1);
  EXPECT_EQ(s.length(), 2);
  EXPECT_EQ(u16(original), u"abc");

  char16_t* sized = s.lockBufferSetLength(4);
  sized[2] = u'z';
  sized[3] = u'!';
  EXPECT_EQ(u16(s), u"xyz!");
  EXPECT_THROW(s.unlockBuffer(s.capacity() + 1), QvError);
}

TEST(QvString, FormattingReservesTheEstimate)
{
  QvString s;
  s.formatPrintf(u"%d abcde", 42);
  EXPECT_EQ(s.capacity(), 45);
  EXPECT_EQ(u16(s), u"42 abcde");
  EXPECT_EQ(u16(QvString::format(u"%ls=%03d", u"n", 7)), u"n=007");
}

// The estimate ignores the width of %f, and unknown conversions count nothing: the
// output must still be complete and in bounds.
TEST(QvString, FormattingBeyondTheEstimate)
{
  QvString s;
  s.formatPrintf(u"%500.1f", 2.5);
  EXPECT_EQ(s.length(), 500);
  EXPECT_EQ(u16(s.lastChars(4)), u" 2.5");

  s.formatPrintf(u"%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y%y");
  EXPECT_EQ(u16(s), QvString(u'y', 37).toStdU16());

  EXPECT_EQ(errorCodeOf([] { QvString::format(u"%*d%*d", INT_MAX, 1, INT_MAX, 1); }), eOutOfMemory);
}

// 50000 replacements of 50000 characters each pass 2^31: refused before anything
// is allocated or changed.
TEST(QvString, SizesAreCheckedIn64Bits)
{
  QvString text(u'a', 50000);
  const QvString replacement(u'b', 50000);
  EXPECT_THROW(text.replaceAll(u"a", replacement.text()), QvError);
  EXPECT_EQ(text.length(), 50000);
  EXPECT_EQ(text.findFirstChar(u'b'), -1);

  QvAnsiString narrow = QvAnsiString(QvString(u'a', 50000), 0);
  const QvAnsiString narrowReplacement = QvAnsiString(QvString(u'b', 50000), 0);
  EXPECT_THROW(narrow.replaceAll("a", narrowReplacement.text()), QvError);
  EXPECT_EQ(narrow.length(), 50000);
}

// Copies read in several threads: the wide text of narrow-only text and the narrow
// copy of wide text are each made once for the block, and every reader sees that one.
TEST(QvString, LazyFormsAreMadeOncePerBlock)
{
  const QvString narrowOnly("shared \xE9", 30);
  const QvString wideOnly(u"shared \u00E9");
  constexpr int kThreads = 8;
  const char16_t* wideSeen[kThreads] = {};
  const char* narrowSeen[kThreads] = {};
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      const QvString a(narrowOnly);
      const QvString b(wideOnly);
      start.arrive_and_wait();
      wideSeen[i] = a.text();
      narrowSeen[i] = b.narrowText();
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(wideSeen[i], narrowOnly.text());
    EXPECT_EQ(narrowSeen[i], wideOnly.narrowText());
  }
  EXPECT_EQ(u16(narrowOnly), u"shared \u00E9");
}

TEST(QvString, Utf8)
{
  const QvString s(u"a\u00E9\u20AC\U0001F600");
  EXPECT_EQ(s.toUtf8(), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(QvString::fromUtf8(s.toUtf8()), s);
  EXPECT_EQ(QvString(u"\xD800x", 2).toUtf8(), "\xEF\xBF\xBDx");
  EXPECT_EQ(u16(QvString::fromUtf8("a\xC3(b\xE2\x82")), u"a\uFFFD(b\uFFFD");
  EXPECT_EQ(u16(QvString::fromUtf8("\xC0\xAF")), u"\uFFFD\uFFFD");
  EXPECT_EQ(u16(QvString::fromUtf8("\xED\xA0\x80")), u"\uFFFD");
}

TEST(QvString, WrongArgumentsThrow)
{
  EXPECT_EQ(errorCodeOf([] { QvString(u"abc", -1); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([] { QvString(static_cast<const char16_t*>(nullptr), 2); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([] { (void)QvString(u"abc")[3]; }), eInvalidIndex);
  EXPECT_EQ(errorCodeOf([] { QvString(u"abc").appendCounted(-2, u"x"); }), eInvalidInput);
}
