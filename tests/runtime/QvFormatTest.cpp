#include "runtime/QvAnsiString.h"
#include "runtime/QvError.h"
#include "runtime/QvFormat.h"
#include "runtime/QvString.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The narrow formatter against the C library (this test program never changes the
// locale), for directives that both define alike.
void expectSameAsC(const char* format, ...)
{
  va_list arguments;
  va_start(arguments, format);
  va_list copy;
  va_copy(copy, arguments);
  static char expected[8192];
  std::vsnprintf(expected, sizeof(expected), format, copy);
  va_end(copy);
  QvAnsiString actual;
  actual.formatV(format, arguments);
  va_end(arguments);
  EXPECT_EQ(std::string(actual.text()), std::string(expected)) << "format " << format;
}

long long wideEstimate(const char16_t* format, ...)
{
  va_list arguments;
  va_start(arguments, format);
  const long long estimate = estimateFormatLength(format, arguments);
  va_end(arguments);
  return estimate;
}

long long narrowEstimate(const char* format, ...)
{
  va_list arguments;
  va_start(arguments, format);
  const long long estimate = estimateFormatLength(format, arguments);
  va_end(arguments);
  return estimate;
}

std::uint64_t formatInto(char16_t* out, std::uint64_t capacity, const char16_t* format, ...)
{
  va_list arguments;
  va_start(arguments, format);
  const std::uint64_t total = formatBounded(out, capacity, format, arguments);
  va_end(arguments);
  return total;
}

}

TEST(QvFormat, IntegersMatchTheCLibrary)
{
  expectSameAsC("%d|%i|%u|%o|%x|%X", -42, 17, 4000000000u, 8u, 255u, 255u);
  expectSameAsC("%5d|%-5d|%05d|%+d|% d|%+05d|%-+5d|", 42, 42, -42, 0, 7, 3, 9);
  expectSameAsC("%.3d|%.0d|%8.3d|%-8.3x|%#o|%#x|%#X|%#.0o|%#x|%08.3d", 5, 0, -5, 255u, 8u, 255u, 255u, 0u, 0u, 12);
  expectSameAsC("%hd|%hhd|%hu|%hhu|%ld|%lld|%llu|%zu|%jd", 70000, 300, 70000u, 300u, -5L, LLONG_MIN, ULLONG_MAX,
                std::size_t(12), std::intmax_t(-1));
  expectSameAsC("%*d|%-*d|%.*d|%*d|", 6, 1, 6, 2, 4, 3, -8, 2);
  expectSameAsC("%d|%d|%x", INT_MIN, INT_MAX, UINT_MAX);
}

TEST(QvFormat, FloatsMatchTheCLibrary)
{
  expectSameAsC("%f|%.0f|%#.0f|%.2f|%10.3f|%-10.1f|%010.2f|%+f|% f", 3.14159, 2.5, 2.0, -0.005, 3.14159, 2.25,
                -3.5, 1.0, 1.0);
  expectSameAsC("%e|%.0e|%#.0e|%E|%.3e|%12.4e|%-12.1E|%012.2e", 12345.678, 0.5, 3.0, 1e-300, -9.9995, 6.02e23,
                1e100, -1.5);
  expectSameAsC("%g|%g|%g|%g|%g|%G|%#g|%.0g|%.10g|%g|%#.3g|%g", 0.0, 100000.0, 1000000.0, 0.0001, 0.00001, 1e-10,
                1.0, 123.456, 1.0 / 3, 1e300, 100.0, -0.0);
  expectSameAsC("%.17g|%.17g|%.17g|%.16g|%g|%e", 0.1, 1e23, 5e-324, 2.0 / 3, DBL_MIN, DBL_MAX);
  expectSameAsC("%.0f|%.0f|%.0f|%.1f|%.2f|%f", 0.5, 1.5, 2.5, 0.05, 1.005, -0.0);
  expectSameAsC("%f|%f", DBL_MAX, -DBL_MAX);
  expectSameAsC("%f|%E|%g|%5.1f|%-6f|%06f|%+e", INFINITY, -INFINITY, NAN, INFINITY, -INFINITY, INFINITY, NAN);
  expectSameAsC("%.1100f", 0.1);
  expectSameAsC("%.900e|%.1200g|%#.900g", 1e-300, 2.0 / 3, 0.25);
  expectSameAsC("%*.*f|%.*e", 12, 3, 3.14159, -1, 2.5);
}

TEST(QvFormat, TextMatchesTheCLibrary)
{
  expectSameAsC("%c%c|%5c|%-3c|", 'a', 'b', 'c', 'd');
  expectSameAsC("%s|%10s|%-10s|%.2s|%5.1s|%.0s|%s", "abc", "abc", "abc", "abc", "abc", "abc", "");
  expectSameAsC("100%%|%%d|%d%%", 5);
}

TEST(QvFormat, WideDirectives)
{
  EXPECT_EQ(QvString::format(u"%s|%ls|%hs|%S|%c|%hc|%lc|%C|%5s|%-4hs|", u"wide", u"wide", "narrow\xE9", "nar",
                             u'\u20AC', '\x80', u'\u00E9', 'z', u"ab", "cd")
                .toStdU16(),
            u"wide|wide|narrow\u00E9|nar|\u20AC|\u20AC|\u00E9|z|   ab|cd  |");
  EXPECT_EQ(QvString::format(u"%I64d|%I64u|%I64x|%I64X|%lld|%I32d|%llu", INT64_MIN, UINT64_MAX,
                             std::int64_t(0xDEADBEEFCAFE), std::int64_t(0xDEADBEEFCAFE), -3LL, -1, 7ULL)
                .toStdU16(),
            u"-9223372036854775808|18446744073709551615|deadbeefcafe|DEADBEEFCAFE|-3|-1|7");
  EXPECT_EQ(QvString::format(u"%s|%hs|%5.3s|%-8s|", nullptr, nullptr, nullptr, nullptr).toStdU16(),
            u"(null)|(null)|  (nu|(null)  |");
  EXPECT_EQ(QvString::format(u"%p", reinterpret_cast<void*>(0xABCDEF)).toStdU16(), u"0000000000ABCDEF");
  EXPECT_EQ(QvString::format(u"%.3f|%g|%e", 2.0 / 3, 1e-5, 0.0).toStdU16(), u"0.667|1e-05|0.000000e+00");

  int written = 5;
  EXPECT_EQ(QvString::format(u"a%nb", &written).toStdU16(), u"ab");
  EXPECT_EQ(written, 5);
  EXPECT_EQ(QvString::format(u"%y|%5k|end%").toStdU16(), u"y|k|end");
  EXPECT_EQ(QvString::format(u"x%-5").toStdU16(), u"x");
  EXPECT_EQ(QvString::format(nullptr).length(), 0);
}

TEST(QvFormat, NarrowDirectives)
{
  QvAnsiString s;
  s.formatPrintf("%s|%ls|%S|%hs|%c|%lc|%C|%wc|%ls", "n", u"w\u00E9", u"\u4E00", "h", 'c', u'\u20AC', u'\u00FF',
                 u'\u4E00', nullptr);
  EXPECT_STREQ(s.text(), "n|w\xE9|\\U+4E00|h|c|\x80|\xFF|\\U+4E00|(null)");
}

TEST(QvFormat, EstimateFollowsTheReservationRule)
{
  int unused = 0;
  struct Case
  {
    long long estimate;
    long long expected;
  };
  const Case cases[] = {
      {wideEstimate(u"%d abcde", 1), 44},
      {narrowEstimate("%d abcde", 1), 38},
      {wideEstimate(u"%s", u"hello"), 5},
      {wideEstimate(u"%10s", u"hi"), 10},
      {wideEstimate(u"%.2s", u"hello"), 2},
      {wideEstimate(u"%s", nullptr), 6},
      {wideEstimate(u"%s", u""), 1},
      {wideEstimate(u"%hs|%S", "abc", "de"), 2 + 3 + 2},
      {narrowEstimate("%s|%ls", "abc", u"de"), 1 + 3 + 2},
      {wideEstimate(u"%c", 'x'), 2},
      {wideEstimate(u"%#x", 1), 34},
      {wideEstimate(u"%40.5d", 1), 45},
      {wideEstimate(u"%*d", 40, 1), 40},
      {wideEstimate(u"%p", nullptr), 32},
      {wideEstimate(u"%f", 1.0), 319},
      {wideEstimate(u"%300.3f", 1.0), 322},
      {wideEstimate(u"%e|%G", 1.0, 2.0), 128 + 2 + 128},
      {wideEstimate(u"%20.150e", 1.0), 170},
      {wideEstimate(u"%I64d%s", 1LL, u"abc"), 35},
      {wideEstimate(u"%%"), 2},
      {narrowEstimate("%%"), 1},
      {wideEstimate(u"%n", &unused), 0},
      {wideEstimate(u"%y"), 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].estimate, cases[i].expected) << "case " << i;
}

TEST(QvFormat, BoundedWriterNeverPassesItsCapacity)
{
  char16_t buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(formatInto(buffer, 4, u"%s-%05d", u"abc", 42), 9u);
  EXPECT_EQ(std::u16string(buffer, 8), u"abc-####");
  EXPECT_EQ(formatInto(nullptr, 0, u"%300.2f", 1.0), 300u);
}

TEST(QvFormat, OutputsBeyondTheLengthLimitAreRefused)
{
  try {
    QvAnsiString().formatPrintf("%*d%*d", INT_MAX, 1, INT_MAX, 1);
    ADD_FAILURE() << "no error";
  }
  catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eOutOfMemory);
  }
}
