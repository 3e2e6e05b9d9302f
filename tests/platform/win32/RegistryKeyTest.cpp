#include "platform/win32/RegistryKey.h"

#include "platform/QvSettingsStore.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace {

class RegistryKeyTest : public ::testing::Test
{
protected:
  RegistryKeyTest() { setSettingsFolders(m_user.path(), m_machine.path()); }
  ~RegistryKeyTest() override { setSettingsFolders({}, {}); }

  TempFolder m_user;
  TempFolder m_machine;
};

TEST_F(RegistryKeyTest, RegistryKeysOpenQueryAndRefuse)
{
  writeSettingsString(QvSettingsRoot::User, u"SOFTWARE\\Parlinq\\QUOVEL", u"RunMode", u"viewer");
  RegistryKey key;
  EXPECT_EQ(key.open(HKEY_CURRENT_USER, u"SOFTWARE\\Missing", KEY_READ), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(key.isOpen());
  ASSERT_EQ(key.open(HKEY_CURRENT_USER, u"Software\\Parlinq\\Quovel", KEY_ALL_ACCESS), ERROR_SUCCESS);

  char16_t buffer[6];
  DWORD bytes = sizeof buffer;
  EXPECT_EQ(key.queryValue(buffer, u"RunMode", &bytes), ERROR_MORE_DATA);
  EXPECT_EQ(bytes, 14u);
  bytes = 0;
  EXPECT_EQ(key.queryValue(nullptr, u"RunMode", &bytes), ERROR_SUCCESS);
  EXPECT_EQ(bytes, 14u);
  char16_t fits[8];
  bytes = sizeof fits;
  EXPECT_EQ(key.queryValue(fits, u"RunMode", &bytes), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(fits), u"viewer");
  EXPECT_EQ(key.queryValue(fits, u"Other", &bytes), ERROR_FILE_NOT_FOUND);

  // A failed open keeps the key held before.
  EXPECT_EQ(key.open(HKEY_LOCAL_MACHINE, u"SOFTWARE", KEY_READ), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(key.isOpen());
  key.close();
  EXPECT_EQ(key.queryValue(fits, u"RunMode", &bytes), ERROR_INVALID_HANDLE);

  // The machine's file read-only: reading opens, full access is denied.
  m_machine.write("Parlinq/Quovel/Registry.ini", "[SOFTWARE]\nQuovel\\FontPath=/fonts/\n");
  std::filesystem::permissions(m_machine.file("Parlinq/Quovel/Registry.ini"), std::filesystem::perms::owner_read);
  std::filesystem::permissions(m_machine.file("Parlinq/Quovel"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(key.open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quovel", KEY_READ), ERROR_SUCCESS);
  if (::geteuid() != 0) {
    EXPECT_EQ(key.open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quovel", KEY_ALL_ACCESS), ERROR_ACCESS_DENIED);
  }
  std::filesystem::permissions(m_machine.file("Parlinq/Quovel"), std::filesystem::perms::owner_all);
}

TEST_F(RegistryKeyTest, ClassesRootLivesUnderTheUsersClasses)
{
  writeSettingsString(QvSettingsRoot::User, u"Software\\Classes\\.dwg", u"", u"Parlinq.Quovel");
  RegistryKey key;
  ASSERT_EQ(key.open(HKEY_CLASSES_ROOT, u".dwg", KEY_READ), ERROR_SUCCESS);
  char16_t value[32];
  DWORD bytes = sizeof value;
  EXPECT_EQ(key.queryValue(value, u"", &bytes), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(value), u"Parlinq.Quovel");
}

}
