#include "platform/win32/WinGuid.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

TEST(WinGuidTest, RegistryFormHasBracesDashesAndUpperCaseDigits)
{
  const GUID guid{0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
  char16_t* text = nullptr;
  ASSERT_EQ(StringFromCLSID(guid, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"{0123ABCD-4567-89EF-FEDC-BA9876543210}");
  CoTaskMemFree(text);
}

TEST(WinGuidTest, NewGuidsAreRandomVersionFour)
{
  GUID first;
  GUID second;
  ASSERT_EQ(CoCreateGuid(&first), S_OK);
  ASSERT_EQ(CoCreateGuid(&second), S_OK);
  EXPECT_EQ(first.Data3 >> 12, 4);
  EXPECT_EQ(first.Data4[0] & 0xC0, 0x80);
  EXPECT_NE(std::make_pair(first.Data1, first.Data2), std::make_pair(second.Data1, second.Data2));
}

TEST(WinGuidTest, MissingOutputsAreReported)
{
  EXPECT_TRUE(FAILED(CoCreateGuid(nullptr)));
  EXPECT_TRUE(FAILED(StringFromCLSID(GUID{}, nullptr)));
}

}
