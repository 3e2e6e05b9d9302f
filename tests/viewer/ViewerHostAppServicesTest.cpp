#include "viewer/ViewerHostAppServices.h"

#include "platform/QvSettingsStore.h"
#include "runtime/QvRxDynamicLinker.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class ViewerHostAppServicesTest : public ::testing::Test
{
protected:
  ViewerHostAppServicesTest() { setSettingsFolders(m_user.path(), m_machine.path()); }
  ~ViewerHostAppServicesTest() override { setSettingsFolders({}, {}); }

  static std::vector<std::string> folders()
  {
    QvArray<QvString> read;
    read.append(QvString(u"left over"));
    ViewerHostAppServices::readFontFolders(read);
    std::vector<std::string> texts;
    for (const QvString& folder : read)
      texts.push_back(folder.toUtf8());
    return texts;
  }

  TempFolder m_user;
  TempFolder m_machine;
};

TEST_F(ViewerHostAppServicesTest, FontFoldersComeFromTheUserElseTheMachine)
{
  EXPECT_TRUE(folders().empty());
  writeSettingsString(QvSettingsRoot::Machine, u"SOFTWARE\\Quovel", u"FontPath", u"/shx/;");
  EXPECT_EQ(folders(), (std::vector<std::string>{"/shx/"}));
  writeSettingsString(QvSettingsRoot::User, u"SOFTWARE\\Quovel", u"FontPath", u"");
  EXPECT_EQ(folders(), (std::vector<std::string>{"/shx/"}));
  // The user's choice wins over the machine's value.
  writeSettingsString(QvSettingsRoot::User, u"SOFTWARE\\Quovel", u"FontPath", u"C:\\Fonts\\;;D:\\More\\;rest");
  EXPECT_EQ(folders(), (std::vector<std::string>{"C:\\Fonts\\", "", "D:\\More\\", "rest"}));
}

TEST_F(ViewerHostAppServicesTest, FontFoldersOfAnyLengthRoundTrip)
{
  // Well beyond the 780 bytes an older reader took.
  QvArray<QvString> written;
  std::vector<std::string> expected;
  for (int i = 0; i < 60; ++i) {
    expected.push_back("/fonts/folder" + std::to_string(100 + i) + "/");
    written.append(QvString::fromUtf8(expected.back()));
  }
  ASSERT_TRUE(ViewerHostAppServices::writeFontFolders(written));
  const std::optional<std::u16string> stored = readSettingsString(QvSettingsRoot::User, u"SOFTWARE\\Quovel", u"FontPath");
  ASSERT_TRUE(stored);
  EXPECT_GE(stored->size(), 1000u);
  EXPECT_EQ(folders(), expected);
  EXPECT_FALSE(readSettingsString(QvSettingsRoot::Machine, u"SOFTWARE\\Quovel", u"FontPath"));

  ASSERT_TRUE(ViewerHostAppServices::writeFontFolders(QvArray<QvString>()));
  EXPECT_EQ(readSettingsString(QvSettingsRoot::User, u"SOFTWARE\\Quovel", u"FontPath"), std::u16string());
  EXPECT_TRUE(folders().empty());
}

TEST_F(ViewerHostAppServicesTest, FontsAreAlsoSoughtInTheConfiguredFolders)
{
  TempFolder fonts;
  const std::string bigFont = fonts.write("ShX/BIGFONT.SHX", "shapes");
  std::string configured = fonts.path() + "/shx/";
  std::replace(configured.begin(), configured.end(), '/', '\\');
  QvStaticRxObject<ViewerHostAppServices> services;
  services.fontFolders().append(QvString());
  services.fontFolders().append(QvString::fromUtf8(configured));
  const struct
  {
    const char* name;
    int hint;
    bool found;
  } cases[] = {{"bigfont", kFindShapeFile, true},   {"BigFont", kFindFontFile, true},
               {"bigfont.shx", kFindFontMapFile, true}, {"bigfont.shx", kFindImageFile, false},
               {"bigfont.ttf", kFindFontFile, false}};
  for (const auto& c : cases)
    EXPECT_EQ(services.locateFile(QvString::fromUtf8(c.name), nullptr, c.hint),
              QvString::fromUtf8(c.found ? bigFont : std::string()))
        << c.name << " " << c.hint;
}

TEST_F(ViewerHostAppServicesTest, ProgressShowsWholePercentsWhileEnabled)
{
  QvStaticRxObject<ViewerHostAppServices> services;
  std::vector<int> shown;
  services.progressMeter().setDisplay([&](int percent) { shown.push_back(percent); });
  QvDbHostAppProgressMeter* meter = services.acquireProgressMeter();
  meter->start(QvString(u"Loading"));
  meter->setLimit(8);
  for (int i = 0; i < 3; ++i)
    meter->step();
  progressMeterEnabled = false;
  meter->step();
  progressMeterEnabled = true;
  for (int i = 0; i < 6; ++i)
    meter->step();
  meter->stop();
  services.returnProgressMeter(meter);
  EXPECT_EQ(shown, (std::vector<int>{12, 25, 37, 62, 75, 87, 100, 0}));
}

TEST_F(ViewerHostAppServicesTest, ThePumpRunsAlsoWhileTheMeterIsSilenced)
{
  QvStaticRxObject<ViewerHostAppServices> services;
  int shown = 0;
  int pumped = 0;
  services.progressMeter().setDisplay([&](int) { ++shown; });
  services.progressMeter().setPump([&] { ++pumped; });
  progressMeterEnabled = false;
  QvDbHostAppProgressMeter* meter = services.acquireProgressMeter();
  meter->start(QvString(u"Loading"));
  meter->setLimit(4);
  meter->step();
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(pumped, 1);
  meter->stop();
  services.returnProgressMeter(meter);
  progressMeterEnabled = true;
}

TEST_F(ViewerHostAppServicesTest, SettingsAndServicesOfTheProgram)
{
  m_user.write("Parlinq/Quovel/win.ini", "[Quovel]\nEnable%20Double%20Buffer=0\n");
  QvStaticRxObject<ViewerHostAppServices> services;
  EXPECT_FALSE(services.doubleBufferEnabled());
  EXPECT_TRUE(services.wantsCrcCheck());
  EXPECT_EQ(staticModuleMap()[2].name, QvString(u"RxRasterServices"));
  EXPECT_EQ(services.systemServices()->systemCodePage(), 30);

  QvString file;
  QvString path;
  EXPECT_FALSE(services.trueTypeFileByFace(QvString(u"No Such Face"), false, false, file, &path));
  // A face the system lacks is answered by the installed face of its metrics, in both forms.
  ASSERT_TRUE(services.trueTypeFileByFace(QvString(u"Arial"), true, false, file, &path));
  EXPECT_EQ(file, QvString(u"LiberationSans-Bold.ttf"));
  EXPECT_TRUE(path.findText(u"/LiberationSans-Bold.ttf") > 0);
}

}
