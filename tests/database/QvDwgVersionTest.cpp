#include "database/host/QvDwgVersion.h"

#include "runtime/QvString.h"

#include <gtest/gtest.h>

namespace {

TEST(QvDwgVersionTest, EveryReleaseNameHasItsNumber)
{
  const struct
  {
    const char* name;
    int version;
  } cases[] = {
      {"AC2.10", 5},  {"AC2.21", 6},  {"AC2.22", 7},  {"AC1001", 8},  {"AC1002", 9},  {"AC1003", 10},
      {"AC1004", 11}, {"AC1005", 12}, {"AC1006", 13}, {"AC1007", 14}, {"AC1008", 15}, {"AC1009", 16},
      {"AC1010", 17}, {"AC1011", 18}, {"AC1012", 19}, {"AC1013", 20}, {"AC1014", 21}, {"AC1500", 22},
      {"AC1015", 23}, {"AC402b", 25}, {"AC1018", 25}, {"AC701a", 26}, {"AC1021", 27},
      // Anything else is unknown: other releases, other case, extra or missing characters.
      {"AC1024", 32766}, {"AC1016", 32766}, {"ac1015", 32766}, {"AC402B", 32766}, {"AC1015 ", 32766},
      {"AC101", 32766},  {"", 32766},       {"AC2.1", 32766},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dwgVersionFromName(c.name), c.version) << c.name;
    EXPECT_EQ(dwgVersionFromName(QvString::fromUtf8(c.name)), c.version) << c.name;
  }
  EXPECT_EQ(dwgVersionFromName(static_cast<const char*>(nullptr)), 32766);
  EXPECT_EQ(dwgVersionFromName(QvString(u"AC10\u00B95")), 32766);
  EXPECT_EQ(dwgVersionFromName(QvString(u"AC1015\0x", 8)), 32766);
}

}
