#pragma once

class QvString;

// Release numbers of drawing files as the filers report them. 24 has no name of its own.
enum QvDwgVersion : int
{
  kDwgVersionAC2_10 = 5,
  kDwgVersionAC2_21 = 6,
  kDwgVersionAC2_22 = 7,
  kDwgVersionAC1001 = 8,
  kDwgVersionAC1002 = 9,
  kDwgVersionAC1003 = 10,
  kDwgVersionAC1004 = 11,
  kDwgVersionAC1005 = 12,
  kDwgVersionAC1006 = 13,
  kDwgVersionAC1007 = 14,
  kDwgVersionAC1008 = 15,
  kDwgVersionAC1009 = 16,
  kDwgVersionAC1010 = 17,
  kDwgVersionAC1011 = 18,
  kDwgVersionAC1012 = 19,
  kDwgVersionAC1013 = 20,
  kDwgVersionAC1014 = 21,
  kDwgVersionAC1500 = 22,
  kDwgVersionAC1015 = 23,
  kDwgVersionAC1018 = 25,
  kDwgVersionAC701a = 26,
  kDwgVersionAC1021 = 27,
  kDwgVersionUnknown = 32766,
};

// The release number of a version text ("AC1015" gives 23), compared exactly; any text
// that names no release gives kDwgVersionUnknown. "AC402b" reads as 25 and "AC701a" as 26.
int dwgVersionFromName(const char* name);
int dwgVersionFromName(const QvString& name);
