#include "viewer/SettingsFile.h"

#include "platform/QvSettingsStore.h"
#include "QvTestSupport.h"
#include "TempFolder.h"
#include "viewer/ColorIndexValues.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

class SettingsFileTest : public ::testing::Test
{
protected:
  SettingsFileTest() { setSettingsFolders(m_user.path(), m_machine.path()); }
  ~SettingsFileTest() override { setSettingsFolders({}, {}); }

  // Reads a file of the given text over fresh settings.
  void readText(const std::string& text)
  {
    m_user.write("Parlinq/Quovel/Quovel.cfg", text);
    readSettingsFile(settingsFilePath(), m_read, m_readWidths);
  }

  static std::string fileText(const QString& path)
  {
    std::ifstream file(path.toStdString(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  TempFolder m_user;
  TempFolder m_machine;
  ViewerSettings m_read{0x112233};
  ColorIndexValues m_readWidths;
};

void expectSameMarkup(const MarkupStyleSettings& a, const MarkupStyleSettings& b)
{
  EXPECT_EQ(a.textHeight, b.textHeight);
  EXPECT_EQ(a.fontName.toUtf8(), b.fontName.toUtf8());
  EXPECT_EQ(a.textColor, b.textColor);
  EXPECT_EQ(a.outlineColor, b.outlineColor);
  EXPECT_EQ(a.backColor, b.backColor);
  EXPECT_EQ(a.transparent, b.transparent);
}

void expectSameSettings(const ViewerSettings& a, const ViewerSettings& b)
{
  EXPECT_EQ(a.startWithBrowser, b.startWithBrowser);
  EXPECT_EQ(a.startNoBrowser, b.startNoBrowser);
  EXPECT_EQ(a.printBlackAndWhite, b.printBlackAndWhite);
  EXPECT_EQ(a.printFitToPaper, b.printFitToPaper);
  EXPECT_EQ(a.printScale, b.printScale);
  EXPECT_EQ(a.printMillimetres, b.printMillimetres);
  EXPECT_EQ(a.printArea, b.printArea);
  EXPECT_EQ(a.printMarkups, b.printMarkups);
  EXPECT_EQ(a.printPortrait, b.printPortrait);
  EXPECT_EQ(a.thumbnailWidth, b.thumbnailWidth);
  EXPECT_EQ(a.thumbnailHeight, b.thumbnailHeight);
  expectSameMarkup(a.markup, b.markup);
  expectSameMarkup(a.textMarkup, b.textMarkup);
  EXPECT_EQ(a.dimension.textHeight, b.dimension.textHeight);
  EXPECT_EQ(a.dimension.extend, b.dimension.extend);
  EXPECT_EQ(a.dimension.fontName.toUtf8(), b.dimension.fontName.toUtf8());
  EXPECT_EQ(a.dimension.arrowSize, b.dimension.arrowSize);
}

TEST_F(SettingsFileTest, WrittenUnderADecimalCommaLocaleReadsBackEqual)
{
  ViewerSettings written(0x00FF00);
  written.startWithBrowser = 1;
  written.printBlackAndWhite = 0;
  written.printFitToPaper = 0;
  written.printScale = 2.5;
  written.printMillimetres = 0;
  written.printArea = 2;
  written.printMarkups = 0;
  written.printPortrait = 0;
  written.thumbnailWidth = 200;
  written.thumbnailHeight = 150;
  written.markup = {22, u"Liberation Sans", 0x0000FF, 0x123456, 0xABCDEF, 1};
  written.textMarkup.fontName = u"\u00C4rial Narrow";
  written.textMarkup.textColor = 0xFFFFFF;
  written.dimension = {2.75, 0.125, u"Courier New", 1.25};
  ColorIndexValues widths;
  for (int i = 0; i < ColorIndexValues::kCount; ++i)
    widths.set(i, (i % 25 * 5) / 100.0);

  {
    NumericLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.isSet()) << "the German locale is missing";
    ASSERT_TRUE(writeSettingsFile(settingsFolder(), written, widths));
    readSettingsFile(settingsFilePath(), m_read, m_readWidths);
  }
  expectSameSettings(m_read, written);
  for (int i = 0; i < ColorIndexValues::kCount; ++i)
    EXPECT_EQ(m_readWidths.value(i), widths.value(i)) << i;

  const std::string text = fileText(settingsFilePath());
  EXPECT_EQ(text.substr(0, 24), "<Start_With_Browser>:1\r\n");
  EXPECT_NE(text.find("\r\n<Start_ScaleValue>:2.500000\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nBegin PenWidthPage\r\n0.000000,0.050000,"), std::string::npos);
  EXPECT_NE(text.find("\r\n<Markup Font name2>:\xC4rial Narrow\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n<Markup Outline Color2>:65280\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n<Arrow Size>:1.250000\r\nEnd Dimension Setting\r\n"), std::string::npos);
}

TEST_F(SettingsFileTest, AMissingFileKeepsTheDefaults)
{
  readSettingsFile(settingsFilePath(), m_read, m_readWidths);
  expectSameSettings(m_read, ViewerSettings(0x112233));
  EXPECT_EQ(m_read.textMarkup.outlineColor, 0x112233u);
  EXPECT_EQ(m_readWidths.value(255), 0.4);
}

TEST_F(SettingsFileTest, LinesAreFoundAsTheProgramWritesAndUsersEditThem)
{
  readText("<Start_With_Browser>:1\n<Start_No_Browser>:1\n"
           "<ThumbnailSize_Width>:200.9\r\n"
           "<Start_Scale> :0\n"
           "Begin Markup Setting\n<Markup Font name>: Arial Black\nEnd Markup Setting\n"
           "Begin PenWidthPage\n1.5,2.5\n0.7,\nEnd PenWidthPage\n");
  EXPECT_EQ(m_read.startWithBrowser, 0);
  EXPECT_EQ(m_read.startNoBrowser, 1);
  EXPECT_EQ(m_read.thumbnailWidth, 200);
  EXPECT_EQ(m_read.printFitToPaper, 0);
  EXPECT_EQ(m_read.markup.fontName.toUtf8(), " Arial Black");
  EXPECT_EQ(m_readWidths.value(0), 1.5);
  EXPECT_EQ(m_readWidths.value(1), 0.7);
  EXPECT_EQ(m_readWidths.value(2), 0.4);
}

TEST_F(SettingsFileTest, DamagedOrOutOfRangeValuesKeepTheirDefaults)
{
  readText("<Start_PrintType>:7\n"
           "<Start_ScaleValue>:2,5\n"
           "<Start_ScaleMM>:1x\n"
           "<Print_Portrait>:-1\n"
           "<Print_Black&White>\n"
           "<Start_Scale>:99999999999999999999\n"
           "<ThumbnailSize_Width>:1e9\n"
           "<ThumbnailSize_Height>:nan\n"
           "<Print_Mark&Redline>:\n"
           "Begin Markup Setting\n<Markup TextHei>:-5\n<Markup Text Color>:16777216\n"
           "<Markup Font name>:\n<Markup Transparent>:0.5\nEnd Markup Setting\n"
           "Begin Markup Text Setting\n<Markup Font name2>:" + std::string(40, 'F') + "\n"
           "End Markup Text Setting\n"
           "Begin Dimension Setting\n<Dimension TextHei>:0\n<Arrow Size>:1e400\nEnd Dimension Setting\n"
           "Begin PenWidthPage\nabc,2.5,-1,11,inf,3,\n" + std::string(300, ',') + "\nEnd PenWidthPage\n"
           "<Start_With_Browser>:1\n");
  ViewerSettings defaults(0x112233);
  defaults.startWithBrowser = 1;
  expectSameSettings(m_read, defaults);
  const double widths[] = {0.4, 2.5, 0.4, 0.4, 0.4, 3.0, 0.4};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(m_readWidths.value(i), widths[i]) << i;
}

TEST_F(SettingsFileTest, AFileTooLargeForSettingsIsLeftUnread)
{
  readText("<Start_PrintType>:0\n" + std::string(2 << 20, '\n'));
  EXPECT_EQ(m_read.printArea, 1);
}

TEST_F(SettingsFileTest, AnUnfinishedBlockEndsWithTheFile)
{
  readText("Begin Markup Text Setting\n<Markup TextHei2>:30\n<Start_PrintType>:0\n");
  EXPECT_EQ(m_read.textMarkup.textHeight, 30);
  EXPECT_EQ(m_read.printArea, 1);
}

TEST_F(SettingsFileTest, AnUnwritableFolderFailsQuietly)
{
  m_user.write("blocker", "a file where the folder should be");
  EXPECT_FALSE(createFolderPath(QString::fromStdString(m_user.file("blocker/settings"))));
  EXPECT_FALSE(writeSettingsFile(QString::fromStdString(m_user.file("blocker")), ViewerSettings(), ColorIndexValues()));
  EXPECT_TRUE(createFolderPath(QString::fromStdString(m_user.file("a/b/c"))));
  EXPECT_TRUE(createFolderPath(QString::fromStdString(m_user.file("a/b/c"))));
}

}
