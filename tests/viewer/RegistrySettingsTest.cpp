#include "viewer/RegistrySettings.h"

#include "platform/QvSettingsStore.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <optional>
#include <string>

namespace {

class RegistrySettingsTest : public ::testing::Test
{
protected:
  RegistrySettingsTest() { setSettingsFolders(m_user.path(), m_machine.path()); }
  ~RegistrySettingsTest() override { setSettingsFolders({}, {}); }

  static void storeProductValue(const char16_t* name, const char16_t* text)
  {
    writeSettingsString(QvSettingsRoot::User, kProductKey, name, text);
  }
  static std::optional<std::u16string> classesValue(const char16_t* key)
  {
    return readSettingsString(QvSettingsRoot::User, std::u16string(u"Software\\Classes\\") + key, u"");
  }
  static void storeClassesValue(const char16_t* key, const char16_t* name, const char16_t* text)
  {
    writeSettingsString(QvSettingsRoot::User, std::u16string(u"Software\\Classes\\") + key, name, text);
  }

  TempFolder m_user;
  TempFolder m_machine;
};

TEST_F(RegistrySettingsTest, ValuesRoundTripAndUnusableOnesGiveTheDefaults)
{
  EXPECT_EQ(loadBackgroundSetting(), 0u);
  EXPECT_EQ(loadLanguageMode(), -1);
  saveRunMode(1);
  EXPECT_EQ(loadLanguageMode(), -1) << "the key without the value";
  EXPECT_EQ(readSettingsString(QvSettingsRoot::User, kProductKey, u"RunMode"), u"dword:00000001");

  saveBackgroundSetting(0xFFFFFF);
  saveLanguageMode(1);
  EXPECT_EQ(loadBackgroundSetting(), 0xFFFFFFu);
  EXPECT_EQ(loadLanguageMode(), 1);
  saveLanguageMode(0);
  EXPECT_EQ(loadLanguageMode(), 0);

  const struct
  {
    const char16_t* background;
    const char16_t* language;
  } damaged[] = {
      {u"dword:01000000", u"dword:00000002"},
      {u"dword:ffffffff", u"dword:ffffffff"},
      {u"16777215", u"1"},
      {u"dword:00zz0000", u"dword:1"},
      {u"", u"dword:000000001"},
  };
  for (const auto& values : damaged) {
    storeProductValue(u"Background", values.background);
    storeProductValue(u"LanguageMode", values.language);
    EXPECT_EQ(loadBackgroundSetting(), 0u);
    EXPECT_EQ(loadLanguageMode(), -1);
  }
  EXPECT_TRUE(std::filesystem::is_empty(m_machine.path())) << "nothing is written for the whole machine";
}

TEST_F(RegistrySettingsTest, AnUnchosenLanguageIsNotWritten)
{
  saveLanguageMode(-1);
  EXPECT_FALSE(readSettingsString(QvSettingsRoot::User, kProductKey, u"LanguageMode"));
  saveLanguageMode(1);
  saveLanguageMode(-1);
  saveLanguageMode(7);
  EXPECT_EQ(loadLanguageMode(), 1);
}

TEST_F(RegistrySettingsTest, BarGeometryLivesInTheFrameworkProfile)
{
  const std::u16string fileBar = u"Software\\Local AppWizard-Generated Applications\\Quovel\\FileBar";
  EXPECT_EQ(loadFileBarSize().cx, 200) << "both missing";
  EXPECT_EQ(loadFileBarSize().cy, 0);
  saveFileBarSize({250, 480});
  EXPECT_EQ(loadFileBarSize().cx, 250);
  EXPECT_EQ(loadFileBarSize().cy, 480);
  EXPECT_EQ(readSettingsString(QvSettingsRoot::User, fileBar, u"CY"), u"dword:000001e0");
  saveFileBarSize({0, 300});
  EXPECT_EQ(loadFileBarSize().cx, 0) << "only when both are below 1 does the width default";
  writeSettingsString(QvSettingsRoot::User, fileBar, u"CX", u"dword:ffffff00");
  writeSettingsString(QvSettingsRoot::User, fileBar, u"CY", u"dword:7fffffff");
  EXPECT_EQ(loadFileBarSize().cx, 200);
  EXPECT_EQ(loadFileBarSize().cy, 0);

  saveMarkupBarRect(RECT{-4, 10, 300, 40});
  const std::u16string markBar = u"Software\\Local AppWizard-Generated Applications\\Quovel\\Markbar";
  EXPECT_EQ(readSettingsString(QvSettingsRoot::User, markBar, u"Left"), u"dword:fffffffc");
  EXPECT_EQ(readSettingsString(QvSettingsRoot::User, markBar, u"Bottom"), u"dword:00000028");
}

TEST_F(RegistrySettingsTest, TheRecentFileListHoldsEachChangeAtOnceAndStoresTheLast)
{
  saveRecentFiles({"/d/stored.dwg"});
  const QStringList changes[] = {{"/d/a.dwg", "/d/stored.dwg"}, {"/d/b.dxf", "/d/a.dwg", "/d/stored.dwg"}, {"/d/b.dxf"}};
  {
    RecentFileList list;
    EXPECT_EQ(list.paths(), QStringList{"/d/stored.dwg"}) << "read at its making";
    // Changes in quick succession: their saves may still run while the next comes.
    for (const QStringList& paths : changes) {
      list.setPaths(paths);
      EXPECT_EQ(list.paths(), paths);
    }
  }
  EXPECT_EQ(loadRecentFiles(), changes[2]) << "the saves ran in order, the last one stored at the list's end";
}

TEST_F(RegistrySettingsTest, ExtensionsWithoutAnAssociationArePointedAtTheProgram)
{
  storeClassesValue(u".dwg", u"", u"  ");
  associateExtension(u".dwg");
  EXPECT_EQ(classesValue(u".dwg"), u"Parlinq.Quovel");

  associateExtension(u".dxf");
  EXPECT_EQ(classesValue(u".dxf"), u"Parlinq.Quovel");

  storeClassesValue(u".dwg", u"", u"Other.Viewer");
  associateExtension(u".dwg");
  EXPECT_EQ(classesValue(u".dwg"), u"Other.Viewer");

  storeClassesValue(u".dxf", u"", u"");
  associateExtension(u".dxf");
  EXPECT_EQ(classesValue(u".dxf"), u"Parlinq.Quovel");

  // A key that holds only other values has no default value to replace.
  storeClassesValue(u".mrk", u"Content Type", u"text/xml");
  associateExtension(u".mrk");
  EXPECT_EQ(classesValue(u".mrk"), std::nullopt);
}

TEST_F(RegistrySettingsTest, TheAssociationIsWrittenOnceAndNotRewrittenOnEveryClose)
{
  storeClassesValue(u".dwg", u"", u"Other.Viewer");
  writeFileAssociation(u"/opt/Quovel/Bin/quovel");
  EXPECT_EQ(classesValue(u"Parlinq.Quovel\\Shell\\Open\\Command"), u"\"/opt/Quovel/Bin/quovel\" \"%1\"");
  EXPECT_EQ(classesValue(u"Parlinq.Quovel\\DefaultIcon"), u"/opt/Quovel/Bin/quovel,3");
  EXPECT_EQ(classesValue(u".dxf"), u"Parlinq.Quovel");
  EXPECT_EQ(classesValue(u".dwg"), u"Other.Viewer");

  const QString store = QString::fromStdString(m_user.file("Parlinq/Quovel/Registry.ini"));
  const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000);
  {
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
  }
  writeFileAssociation(u"/opt/Quovel/Bin/quovel");
  EXPECT_EQ(QFileInfo(store).lastModified(), old);

  writeFileAssociation(u"/usr/bin/quovel");
  EXPECT_EQ(classesValue(u"Parlinq.Quovel\\DefaultIcon"), u"/usr/bin/quovel,3");
  EXPECT_TRUE(std::filesystem::is_empty(m_machine.path()));
}

}
