#include "database/core/QvDxfGroupCodes.h"

#include <gtest/gtest.h>

namespace {

TEST(QvDxfGroupCodesTest, ClassifiesCodesByTheThreeTables)
{
  struct Case
  {
    int code;
    int type;
  };
  const Case cases[] = {
      {-1, kDxfNoValue},   {0, kDxfString},      {5, kDxfHandleText}, {8, kDxfName},
      {10, kDxfPoint},     {20, kDxfReal},       {50, kDxfAngle},     {62, kDxfInt16},
      {80, kDxfNoValue},   {90, kDxfInt32},      {210, kDxfPoint},    {214, kDxfNoValue},
      {220, kDxfReal},     {221, kDxfPoint},     {230, kDxfReal},     {233, kDxfPoint},
      {280, kDxfInt8},     {290, kDxfBool},      {310, kDxfBinaryChunk}, {320, kDxfObjectReference},
      {330, kDxfSoftPointer}, {340, kDxfHardPointer}, {350, kDxfSoftOwner}, {360, kDxfHardOwner},
      {390, kDxfObjectReference}, {420, kDxfInt32}, {428, kDxfNoValue}, {480, kDxfNoValue},
      {999, kDxfNoValue},  {1002, kDxfString},   {1003, kDxfLayerName}, {1005, kDxfHandleText},
      {1006, kDxfNoValue}, {1013, kDxfPoint},    {1042, kDxfReal},    {1043, kDxfNoValue},
      {1071, kDxfInt32},   {1072, kDxfNoValue},  {5000, kDxfNoValue}, {5004, kDxfAngle},
      {5011, kDxfColor},   {5012, kDxfNoValue},
  };
  for (const Case& entry : cases)
    EXPECT_EQ(groupCodeValueType(entry.code), entry.type) << entry.code;
}

}
