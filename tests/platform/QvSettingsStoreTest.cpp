#include "platform/QvSettingsStore.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

class SettingsStoreTest : public ::testing::Test
{
protected:
  SettingsStoreTest() { setSettingsFolders(m_user.path(), m_machine.path()); }
  ~SettingsStoreTest() override { setSettingsFolders({}, {}); }

  TempFolder m_user;
  TempFolder m_machine;
};

TEST_F(SettingsStoreTest, ValuesAreFoundWithoutLetterCase)
{
  EXPECT_FALSE(readSettingsString(QvSettingsRoot::User, u"SOFTWARE\\Quovel", u"FontPath"));
  EXPECT_FALSE(settingsKeyExists(QvSettingsRoot::User, u"SOFTWARE\\Quovel"));
  ASSERT_TRUE(writeSettingsString(QvSettingsRoot::User, u"SOFTWARE\\Quovel", u"FontPath", u"C:\\Fonts\\;D:\\a, b\\"));
  EXPECT_EQ(readSettingsString(QvSettingsRoot::User, u"software\\QUOVEL", u"fontpath"), u"C:\\Fonts\\;D:\\a, b\\");
  EXPECT_TRUE(settingsKeyExists(QvSettingsRoot::User, u"Software"));
  EXPECT_FALSE(readSettingsString(QvSettingsRoot::Machine, u"SOFTWARE\\Quovel", u"FontPath"));
  // A second write under another spelling replaces the value.
  writeSettingsString(QvSettingsRoot::User, u"Software\\quovel", u"FONTPATH", u"E:\\");
  EXPECT_EQ(readSettingsString(QvSettingsRoot::User, u"SOFTWARE\\Quovel", u"FontPath"), u"E:\\");
}

// Several values stored together: present names are matched without letter case and
// replaced, new ones added, the key's other values kept.
TEST_F(SettingsStoreTest, ValuesStoredTogetherReplaceAndAdd)
{
  ASSERT_TRUE(writeSettingsString(QvSettingsRoot::User, u"Software\\Quovel\\Recent", u"File1", u"old"));
  ASSERT_TRUE(writeSettingsString(QvSettingsRoot::User, u"Software\\Quovel\\Recent", u"Other", u"kept"));
  const QvSettingsValue values[] = {{u"FILE1", u"/a/one.dwg"}, {u"File2", u"/b/two, three.dxf"}, {u"File3", u""}};
  ASSERT_TRUE(writeSettingsStrings(QvSettingsRoot::User, u"SOFTWARE\\quovel\\recent", values));
  const struct
  {
    const char16_t* name;
    const char16_t* value;
  } expected[] = {{u"file1", u"/a/one.dwg"}, {u"File2", u"/b/two, three.dxf"}, {u"File3", u""}, {u"Other", u"kept"}};
  for (const auto& entry : expected)
    EXPECT_EQ(readSettingsString(QvSettingsRoot::User, u"Software\\Quovel\\Recent", entry.name), entry.value);
}

TEST_F(SettingsStoreTest, HandWrittenFilesReadAsTheRegistryWould)
{
  m_user.write("Parlinq/Quovel/Registry.ini", "[SOFTWARE]\nQuovel\\FontPath=\"a;b\"\nQuovel\\Folders=a, b\n");
  m_user.write("Parlinq/Quovel/win.ini", "[Quovel]\nEnable%20Double%20Buffer=0\nLarge=99999999999\nWord=x7\nSigned= -12abc\n");
  EXPECT_EQ(readSettingsString(QvSettingsRoot::User, u"SOFTWARE\\Quovel", u"FontPath"), u"a;b");
  EXPECT_EQ(readSettingsString(QvSettingsRoot::User, u"SOFTWARE\\Quovel", u"Folders"), u"a, b");
  const struct
  {
    const char16_t* key;
    int value;
  } cases[] = {{u"Enable Double Buffer", 0}, {u"Large", 2147483647}, {u"Word", 0}, {u"Signed", -12}, {u"Missing", 5}};
  for (const auto& c : cases)
    EXPECT_EQ(readProfileInt(u"Quovel", c.key, 5), c.value);
}

}
