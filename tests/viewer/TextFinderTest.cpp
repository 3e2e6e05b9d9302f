#include "viewer/browser/TextFinder.h"

#include "DrawingFolderFixture.h"
#include "FinishesInTime.h"
#include "viewer/ViewerHostAppServices.h"
#include "viewer/ViewerServices.h"

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>
#include <vector>

namespace {

class TextFinderTest : public ::testing::Test
{
protected:
  TextFinderTest()
  {
    // Half of a drawing that holds the text: unreadable, so no match.
    QFile whole(m_folder.file("example_2000.dwg"));
    whole.open(QIODevice::ReadOnly);
    const QByteArray bytes = whole.readAll();
    m_folder.folder().write("damaged.dwg", std::string(bytes.constData(), std::size_t(bytes.size() / 2)));
  }

  // The relative paths of what the finder holds.
  std::vector<QString> found(const TextFinder& finder) const
  {
    std::vector<QString> names;
    for (const QString& path : finder.foundPaths)
      names.push_back(QDir(m_folder.path()).relativeFilePath(path));
    return names;
  }

  TextFinder finder(const char* text, bool wholeText) const
  {
    TextFinder finder;
    finder.searchText = QString::fromUtf8(text);
    finder.wholeText = wholeText;
    finder.includeSubfolders = true;
    return finder;
  }

  ViewerServices m_services;
  DrawingFolder m_folder;
};

TEST_F(TextFinderTest, FindsTheTextsLyingInTheLayoutsOfEachDrawing)
{
  const struct
  {
    const char* text;
    bool wholeText;
    std::vector<QString> expected;
  } cases[] = {
      {"teksto simpla", false, {"sub/sample_2000.dwg", "example_2000.dwg", "sample_2000.dwg", "example_r12.dxf"}},
      {"TEKSTO SIMPLA", true, {"example_2000.dwg", "example_r12.dxf"}},
      {"Teksto simpla", false, {}},
      // Attributes of block references.
      {"valoro de la teksto", false, {"example_2000.dwg", "example_r12.dxf"}},
      // The text of a dimension's block is not searched.
      {"1504,68", false, {}},
      // The R12 drawing holds this one inside a block definition only.
      {"Teksto granda", false, {"example_2000.dwg"}},
  };
  for (const auto& entry : cases) {
    TextFinder search = finder(entry.text, entry.wholeText);
    EXPECT_TRUE(search.run(m_folder.path(), m_services.hostServices())) << entry.text;
    EXPECT_EQ(found(search), entry.expected) << entry.text;
    EXPECT_EQ(search.foundNames.size(), search.foundPaths.size()) << entry.text;
  }
}

TEST_F(TextFinderTest, CollectsSubfoldersFirstAndEachRealFolderOnce)
{
  std::filesystem::create_directory_symlink(m_folder.folder().path(), m_folder.folder().file("sub/loop"));
  TextFinder search = finder("", false);
  finishesInTime([&] { EXPECT_TRUE(search.collectFolder(m_folder.path())); }, "collecting a folder with a link loop");
  const std::vector<QString> expected = {"sub/sample_2000.dwg", "damaged.dwg", "e.DWG",
                                         "example_2000.dwg",    "Line.dwg",    "sample_2000.dwg",
                                         "example_r12.dxf",     "k.dxf"};
  EXPECT_EQ(found(search), expected);
  EXPECT_EQ(search.foundNames.first(), QStringLiteral("sample_2000.dwg"));

  TextFinder flat = finder("", false);
  flat.includeSubfolders = false;
  EXPECT_TRUE(flat.collectFolder(m_folder.path()));
  EXPECT_EQ(flat.foundPaths.size(), qsizetype(expected.size() - 1));
}

TEST_F(TextFinderTest, CancelKeepsTheMatchesFoundSoFar)
{
  // Stopped at the third drawing of the search: the matches among the first two.
  TextFinder search = finder("teksto simpla", false);
  std::vector<QString> statuses;
  int drawings = 0;
  search.progress = [&](const QString& status) {
    statuses.push_back(status);
    return !status.startsWith(u"Searching") || ++drawings < 3;
  };
  EXPECT_FALSE(search.run(m_folder.path(), m_services.hostServices()));
  EXPECT_EQ(found(search), (std::vector<QString>{"sub/sample_2000.dwg"}));
  ASSERT_GE(statuses.size(), 3u);
  EXPECT_TRUE(statuses.back().endsWith(QDir::toNativeSeparators(m_folder.file("e.DWG"))))
      << statuses.back().toStdString();

  // Stopped while collecting: nothing is searched.
  TextFinder collecting = finder("teksto simpla", false);
  int calls = 0;
  collecting.progress = [&](const QString&) { return ++calls < 2; };
  EXPECT_FALSE(collecting.run(m_folder.path(), m_services.hostServices()));
  EXPECT_TRUE(collecting.foundPaths.isEmpty());
  EXPECT_EQ(calls, 2);
}

} // namespace
