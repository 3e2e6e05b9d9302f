#include "database/host/QvDwgVersion.h"

#include "runtime/QvString.h"

#include <cstring>

namespace {

struct VersionName
{
  const char* name;
  int version;
};

constexpr VersionName kVersionNames[] = {
    {"AC2.10", kDwgVersionAC2_10}, {"AC2.21", kDwgVersionAC2_21}, {"AC2.22", kDwgVersionAC2_22},
    {"AC1001", kDwgVersionAC1001}, {"AC1002", kDwgVersionAC1002}, {"AC1003", kDwgVersionAC1003},
    {"AC1004", kDwgVersionAC1004}, {"AC1005", kDwgVersionAC1005}, {"AC1006", kDwgVersionAC1006},
    {"AC1007", kDwgVersionAC1007}, {"AC1008", kDwgVersionAC1008}, {"AC1009", kDwgVersionAC1009},
    {"AC1010", kDwgVersionAC1010}, {"AC1011", kDwgVersionAC1011}, {"AC1012", kDwgVersionAC1012},
    {"AC1013", kDwgVersionAC1013}, {"AC1014", kDwgVersionAC1014}, {"AC1500", kDwgVersionAC1500},
    {"AC1015", kDwgVersionAC1015}, {"AC402b", kDwgVersionAC1018}, {"AC1018", kDwgVersionAC1018},
    {"AC701a", kDwgVersionAC701a}, {"AC1021", kDwgVersionAC1021},
};

}

int dwgVersionFromName(const char* name)
{
  if (name)
    for (const VersionName& entry : kVersionNames)
      if (std::strcmp(entry.name, name) == 0)
        return entry.version;
  return kDwgVersionUnknown;
}

int dwgVersionFromName(const QvString& name)
{
  // Every name is six characters of ASCII.
  if (name.length() != 6)
    return kDwgVersionUnknown;
  char narrow[7] = {};
  for (int i = 0; i < 6; ++i) {
    if (name[i] > 0x7F)
      return kDwgVersionUnknown;
    narrow[i] = char(name[i]);
  }
  return dwgVersionFromName(narrow);
}
