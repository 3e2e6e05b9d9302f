#include "QvTestSupport.h"
#include "ScopedEnvironment.h"
#include "viewer/CQuovelApp.h"
#include "viewer/DwgCtrlTestSupport.h"
#include "viewer/WidgetTestSupport.h"
#include "viewer/markups/CPQRedLine.h"
#include "viewer/markups/MarkupFile.h"
#include "viewer/markups/MarkupText.h"
#include "viewer/markups/XmlNode.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// Markup files of the drawing control: the text written, read back whole or not at all,
// and the failures that must leave files and markups as they were.

namespace {

const char* const kEmptyFile =
    "<PQEntitys><PQDIMSetting><DIMExtend>0.250</DIMExtend>\t\t<DIMArrowLen>0.500</DIMArrowLen>"
    "\t\t<DIMTextHei>1.500</DIMTextHei></PQDIMSetting></PQEntitys>";

std::string fileBytes(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::unique_ptr<CPQRedLine> redLine(const QString& layout, std::initializer_list<CPQGePoint> points)
{
  auto line = std::make_unique<CPQRedLine>();
  line->setLayoutName(layout);
  for (const CPQGePoint& point : points)
    line->addDrawingPoint(point);
  return line;
}

// Layout, vertices and id of every markup, one line each.
std::string listText(const MarkupList& markups)
{
  std::string text;
  for (const auto& markup : markups.items()) {
    text += std::to_string(markup->getEntityId()) + " " + markup->layoutName().toStdString() + ":";
    if (const auto* line = dynamic_cast<const CPQRedLine*>(markup.get()))
      for (const CPQGePoint& point : line->points())
        text += " " + point.toText();
    text += markup->isDeleted() ? " deleted\n" : "\n";
  }
  return text;
}

// Message boxes are collected and questions answered No.
class MarkupFileTest : public DwgCtrlTest
{
protected:
  MarkupFileTest()
  {
    setMessageBoxHook([this](const QString& text) { m_messages.push_back(text); });
    setQuestionHook([this](const QString& text) {
      m_questions.push_back(text);
      return false;
    });
  }
  ~MarkupFileTest() override
  {
    setQuestionHook({});
    setMessageBoxHook({});
  }

  QString markupPath(const char* name) const { return QString::fromStdString(m_files.file(name)); }

  TempFolder m_files;
  std::vector<QString> m_messages;
  std::vector<QString> m_questions;
};

TEST_F(MarkupFileTest, ADrawingWithoutMarkupsSavesTheSettingsOnly)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  control.markups().setChanged(true);
  ASSERT_TRUE(control.saveMarkupsTo(markupPath("plan.mrk")));
  EXPECT_EQ(fileBytes(m_files.file("plan.mrk")), kEmptyFile);
  EXPECT_FALSE(control.markups().changed());
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(MarkupFileTest, RedLineElementReadsAsWritten)
{
  const auto line = redLine(QStringLiteral("Model"), {{0, 0, 0}, {1, 2, 0}});
  const std::string element = line->writeElement();
  EXPECT_EQ(element, "<PQRedLine><RLPoint>0.000000,0.000000,0.000000</RLPoint><RLPoint>1.000000,2.000000,0.000000"
                     "</RLPoint><MarkLayoutName>Model</MarkLayoutName></PQRedLine>");
  XmlNode node;
  XmlParseOptions options;
  ASSERT_TRUE(node.parse(element.c_str(), options));
  ASSERT_EQ(node.childCount(), 3);
  CPQRedLine read;
  read.readElement(node);
  EXPECT_EQ(read.writeElement(), element);

  // A malformed vertex repeats the one before; names are matched in any letter case.
  const char* malformed = "<pqredline><rlpoint>4,5,6</rlpoint><RLPOINT>7;8</RLPOINT><Other>1,1,1</Other>"
                          "<marklayoutname>Layout1</marklayoutname></pqredline>";
  XmlNode damaged;
  ASSERT_TRUE(damaged.parse(malformed, options));
  read.readElement(damaged);
  ASSERT_EQ(read.points().size(), 2u);
  EXPECT_EQ(read.points()[1].toText(), "4.000000,5.000000,6.000000");
  EXPECT_EQ(read.layoutName(), QStringLiteral("Layout1"));
}

TEST_F(MarkupFileTest, RoundTripKeepsLayoutsTextsAndPoints)
{
  const ScopedEnvironment environment("LC_ALL", "de_DE.UTF-8");
  NumericLocale german("de_DE.UTF-8");
  ASSERT_TRUE(german.isSet()) << "the German locale is missing";
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  const QString odd = QString::fromUtf8("a<b>&amp;c\\d\\\\\r\n\xE5\x9B\xBE\xE7\xBA\xB8 \xC3\xA4 \xF0\x9F\x98\x80");
  MarkupList& markups = control.markups();
  markups.append(redLine(QStringLiteral("Model"), {{1.5, -2.25, 0}, {1000.125, 3e5, 7}, {-0.000001, 0, 0}}));
  markups.append(redLine(QStringLiteral("Layout1"), {{10, 20, 0}, {30, 40, 0}}));
  markups.append(redLine(QStringLiteral("Layout1"), {{5, 5, 0}, {6, 6, 0}})).setDeleted(true);
  markups.append(redLine(odd, {{1, 2, 3}}));
  control.settings().dimension.extend = 2.125;
  const std::string written = listText(markups);
  ASSERT_TRUE(control.saveMarkupsTo(markupPath("round.mrk")));
  const std::string bytes = fileBytes(m_files.file("round.mrk"));
  EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1) << "the only line feed is the text's";
  EXPECT_NE(
      bytes.find(
          "<MarkLayoutName>a&lt;b&gt;&amp;amp;c\\\\d\\\\\\\\\r\n&#22270;&#32440; \xE4 &#128512;</MarkLayoutName>"),
      std::string::npos)
      << bytes;
  EXPECT_EQ(bytes.find("5.000000,5.000000"), std::string::npos) << "a deleted markup is not written";

  // A new drawing empties the list; numbering starts again at 0.
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  EXPECT_TRUE(control.markups().items().empty());
  control.settings().dimension = DimensionInputSettings();
  ASSERT_TRUE(control.openMarkupsFrom(markupPath("round.mrk")));
  std::string expected = written;
  expected.erase(expected.find("2 Layout1"), expected.find("3 ") - expected.find("2 Layout1"));
  expected.replace(expected.find("3 "), 2, "2 ");
  EXPECT_EQ(listText(control.markups()), expected);
  EXPECT_EQ(control.settings().dimension.extend, 2.125);

  // Opening it again adds every markup once more, with new ids.
  ASSERT_TRUE(control.openMarkupsFrom(markupPath("round.mrk")));
  ASSERT_EQ(control.markups().items().size(), 6u);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(control.markups().items()[std::size_t(i)]->getEntityId(), i);
  EXPECT_EQ(control.markups().items()[4]->layoutName(), QStringLiteral("Layout1"));
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(MarkupFileTest, ElementNamesOfAnyCaseAndRootsOfOtherNamesLoad)
{
  CPQDwgCtrl control;
  const std::string text = "<Markups><!-- old writer --><pqredline><RLPOINT>1,2,3</RLPOINT><MarkLayoutName>Model"
                           "</MarkLayoutName></pqredline><PQMarkerText/><pqdimsetting><dimtexthei>4.5"
                           "</dimtexthei></pqdimsetting></Markups>";
  ASSERT_TRUE(control.markupsFromText(text));
  ASSERT_EQ(control.markups().items().size(), 1u);
  EXPECT_EQ(listText(control.markups()), "0 Model: 1.000000,2.000000,3.000000\n");
  EXPECT_EQ(control.settings().dimension.textHeight, 4.5);
  EXPECT_EQ(control.settings().dimension.extend, 0.2501);
}

TEST_F(MarkupFileTest, DimensionSettingsReadInTheCLocaleWithinTheirRanges)
{
  const ScopedEnvironment environment("LC_ALL", "de_DE.UTF-8");
  NumericLocale german("de_DE.UTF-8");
  ASSERT_TRUE(german.isSet()) << "the German locale is missing";
  CPQDwgCtrl control;
  control.settings().dimension = DimensionInputSettings{2.5, 0.25, u"Courier", 0.75};
  const std::string text = control.markupsToText();
  control.settings().dimension = DimensionInputSettings();
  control.settings().dimension.fontName = u"Courier";
  ASSERT_TRUE(control.markupsFromText(text));
  EXPECT_EQ(control.settings().dimension.textHeight, 2.5);
  EXPECT_EQ(control.settings().dimension.extend, 0.25);
  EXPECT_EQ(control.settings().dimension.arrowSize, 0.75);
  EXPECT_EQ(control.settings().dimension.fontName, QvString(u"Courier"));

  // Sizes that are negative, no numbers or absurd keep the values; an extension may be 0.
  for (const char* bad : {"-1", "nan", "1e300", "inf", "2,5", "", "0x10"}) {
    control.settings().dimension = DimensionInputSettings();
    const std::string element = std::string("<PQEntitys><PQDIMSetting><DIMExtend>") + bad +
                                "</DIMExtend><DIMArrowLen>" + bad + "</DIMArrowLen><DIMTextHei>" + bad +
                                "</DIMTextHei></PQDIMSetting></PQEntitys>";
    ASSERT_TRUE(control.markupsFromText(element)) << bad;
    EXPECT_EQ(control.settings().dimension.extend, 0.2501) << bad;
    EXPECT_EQ(control.settings().dimension.arrowSize, 0.5) << bad;
    EXPECT_EQ(control.settings().dimension.textHeight, 1.5) << bad;
  }
  ASSERT_TRUE(control.markupsFromText("<a><PQDIMSetting><DIMExtend>0</DIMExtend><DIMArrowLen>0</DIMArrowLen>"
                                      "</PQDIMSetting></a>"));
  EXPECT_EQ(control.settings().dimension.extend, 0.0);
  EXPECT_EQ(control.settings().dimension.arrowSize, 0.5);
}

TEST_F(MarkupFileTest, AFailedSaveLeavesTheOldFileAndTheFlag)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  control.markups().append(redLine(QStringLiteral("Model"), {{1, 2, 0}, {3, 4, 0}}));
  control.markups().setChanged(true);
  const std::string old = "<PQEntitys>old</PQEntitys>";
  const std::string oldPath = m_files.write("locked/plan.mrk", old);
  std::filesystem::create_directories(m_files.file("folder.mrk"));
  std::filesystem::permissions(m_files.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
  std::filesystem::permissions(m_files.file("locked"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                   std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  {
    // The superuser writes into any folder: the save runs as nobody.
    const uid_t user = ::geteuid();
    ASSERT_TRUE(user != 0 || ::seteuid(65534) == 0);
    const bool saved = control.saveMarkupsTo(markupPath("locked/plan.mrk"));
    ASSERT_TRUE(user != 0 || ::seteuid(0) == 0);
    EXPECT_FALSE(saved);
  }
  EXPECT_FALSE(control.saveMarkupsTo(markupPath("folder.mrk")));
  std::filesystem::permissions(m_files.file("locked"), std::filesystem::perms::owner_all);
  EXPECT_EQ(fileBytes(oldPath), old);
  EXPECT_TRUE(std::filesystem::is_directory(m_files.file("folder.mrk")));
  EXPECT_TRUE(control.markups().changed());
  ASSERT_EQ(m_messages.size(), 2u);
  EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("Cannot save the markups to ") + markupPath("locked/plan.mrk")))
      << m_messages[0].toStdString();
  EXPECT_TRUE(m_messages[1].contains(QStringLiteral("folder.mrk"))) << m_messages[1].toStdString();

  // The question before another drawing: No drops them.
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  ASSERT_EQ(m_questions.size(), 1u);
  EXPECT_EQ(m_questions[0], QString::fromUtf8("保存所作标记到文件中？"));
  EXPECT_TRUE(control.markups().items().empty());
  EXPECT_FALSE(control.markups().changed());
}

TEST_F(MarkupFileTest, BadFilesChangeNothing)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  control.markups().append(redLine(QStringLiteral("Model"), {{1, 2, 0}, {3, 4, 0}}));
  ASSERT_TRUE(control.saveMarkupsTo(markupPath("good.mrk")));
  const std::string good = fileBytes(m_files.file("good.mrk"));
  const std::string before = listText(control.markups());

  std::string deep = "<PQEntitys>";
  for (int i = 0; i < 10000; ++i)
    deep += "<PQRedLine>";
  const struct
  {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut inside a markup", good.substr(0, good.find("</PQRedLine>"))},
      {"deep", deep},
      {"doctype", "<!DOCTYPE PQEntitys [<!ENTITY a \"&#60;PQRedLine>\">]>" + good},
      {"doctype inside", "<PQEntitys><!DOCTYPE x [<!ENTITY a \"b\">]>" + good.substr(11)},
      {"empty", ""},
      {"no element", "plain text"},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    m_messages.clear();
    EXPECT_FALSE(control.openMarkupsFrom(QString::fromStdString(m_files.write("bad.mrk", item.bytes))));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("Cannot open the markups of "))) << m_messages[0].toStdString();
    EXPECT_EQ(listText(control.markups()), before);
  }

  // Over the size cap: refused before it is read.
  {
    std::ofstream big(m_files.file("big.mrk"), std::ios::binary);
    big << good;
    big.seekp(kMaxMarkupFileSize);
    big << ' ';
  }
  m_messages.clear();
  EXPECT_FALSE(control.openMarkupsFrom(markupPath("big.mrk")));
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_TRUE(m_messages[0].contains(QStringLiteral("16 MiB"))) << m_messages[0].toStdString();
  EXPECT_FALSE(control.openMarkupsFrom(markupPath("missing.mrk")));
  EXPECT_EQ(listText(control.markups()), before);
  EXPECT_EQ(control.settings().dimension.extend, 0.2501);

  // A file of exactly the cap loads.
  {
    std::ofstream full(m_files.file("full.mrk"), std::ios::binary | std::ios::trunc);
    full << good << std::string(std::size_t(kMaxMarkupFileSize) - good.size(), ' ');
  }
  EXPECT_TRUE(control.openMarkupsFrom(markupPath("full.mrk")));
  EXPECT_EQ(control.markups().items().size(), 2u);
}

TEST_F(MarkupFileTest, MutatedFilesNeverCrash)
{
  CPQDwgCtrl control;
  control.markups().append(redLine(QString::fromUtf8("L\xC3\xA4<&\\"), {{1, 2, 0}, {3, 4, 0}, {5, 6, 7}}));
  control.markups().append(redLine(QStringLiteral("Model"), {{-1, -2, 0}}));
  const std::string good = control.markupsToText();
  std::mt19937 random(68);
  const char specials[] = "<>/&;#\\!-[]?\"' \0x9";
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = good;
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
      const std::size_t at = random() % bytes.size();
      switch (random() % 4) {
      case 0:
        bytes[at] = specials[random() % (sizeof specials - 1)];
        break;
      case 1:
        bytes.erase(at, 1 + random() % 8);
        break;
      case 2:
        bytes.insert(at, bytes.substr(random() % bytes.size(), random() % 40));
        break;
      default:
        bytes[at] = char(random());
      }
    }
    const std::string before = listText(control.markups());
    const std::string text = markupBytesToText(bytes, kDefaultNarrowCodePage);
    // A damaged text adds at most the markups of its two elements, behind those there were.
    if (!control.markupsFromText(text)) {
      EXPECT_EQ(listText(control.markups()).substr(0, before.size()), before);
      EXPECT_LE(control.markups().items().size(), std::count(before.begin(), before.end(), '\n') + 2);
    }
  }
}

// A file cut part way loads the whole markups before the cut, leaves the cut one out,
// and says how many it read; cut behind its last markup it loads all and the settings.
TEST_F(MarkupFileTest, ADamagedFileLoadsTheMarkupsBeforeTheDamage)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  for (int i = 0; i < 4; ++i)
    control.markups().append(redLine(QStringLiteral("Model"), {{double(i), 2, 0}, {3, 4, 0}}));
  control.settings().dimension.extend = 7;
  const std::string good = control.markupsToText();
  const std::string whole = listText(control.markups());
  std::size_t third = 0;
  for (int i = 0; i < 3; ++i)
    third = good.find("<PQRedLine>", third + 1);
  const std::size_t thirdEnd = good.find("</PQRedLine>", third);
  const struct
  {
    const char* name;
    std::size_t length;
    std::size_t read;
  } cases[] = {
      {"in the third start tag", third + 4, 2},
      {"in the third one's points", third + 30, 2},
      {"in the third end tag", thirdEnd + 5, 2},
      {"in the root's end tag", good.size() - 5, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPQDwgCtrl reader;
    place(reader);
    ASSERT_EQ(reader.OpenDwg(samplePath("example_2000.dwg")), 1);
    m_messages.clear();
    EXPECT_FALSE(reader.openMarkupsFrom(QString::fromStdString(m_files.write("cut.mrk", good.substr(0, c.length)))));
    const std::string read = listText(reader.markups());
    EXPECT_EQ(read, whole.substr(0, read.size()));
    EXPECT_EQ(reader.markups().items().size(), c.read);
    EXPECT_EQ(reader.settings().dimension.extend == 7, c.read == 4);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], QStringLiteral("The markups of %1 were opened in part:\nThe file is damaged; the markups "
                                            "before the damage were read: %2.")
                                 .arg(QString::fromStdString(m_files.file("cut.mrk")))
                                 .arg(c.read));
  }
}

// The mail command's markup file: beside the drawing, named after its file name only,
// never the drawing itself, and an empty path when there is nothing or it cannot be written.
TEST_F(MarkupFileTest, MailMarkupFileLiesBesideTheDrawing)
{
  struct Case
  {
    const char* drawing;
    const char* mailFile;
  };
  const Case cases[] = {
      {"floor.dwg", "floorMail.mrk"},
      {"my.dir/floor.dwg", "my.dir/floorMail.mrk"},
      {"my.dir/floor", "my.dir/floorMail.mrk"},
  };
  const std::string sample = fileBytes(sampleFile("example_2000.dwg").string());
  ASSERT_FALSE(sample.empty());
  for (const Case& item : cases) {
    SCOPED_TRACE(item.drawing);
    const std::string drawing = m_files.write(item.drawing, sample);
    CPQDwgCtrl control;
    place(control);
    ASSERT_EQ(control.OpenDwg(QString::fromStdString(drawing)), 1);
    EXPECT_TRUE(control.writeMailMarkupFile().isEmpty());
    EXPECT_FALSE(std::filesystem::exists(m_files.file(item.mailFile)));

    // A red line has no row in the markup manager but is mailed.
    control.markups().append(redLine(QStringLiteral("Model"), {{0, 0, 0}, {1, 2, 0}}));
    EXPECT_EQ(control.writeMailMarkupFile(), QString::fromStdString(m_files.file(item.mailFile)));
    const std::string written = fileBytes(m_files.file(item.mailFile));
    EXPECT_NE(written.find("PQRedLine"), std::string::npos);
    EXPECT_EQ(markupBytesToText(written, kDefaultNarrowCodePage), control.markupsToText());
    EXPECT_EQ(fileBytes(drawing), sample);
    std::filesystem::remove(m_files.file(item.mailFile));
  }
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(MarkupFileTest, MailMarkupFileThatCannotBeWrittenGivesNoPath)
{
  const std::string drawing = m_files.write("floor.dwg", fileBytes(sampleFile("example_2000.dwg").string()));
  // A folder where the file should go: the write fails.
  std::filesystem::create_directories(m_files.file("floorMail.mrk"));
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(QString::fromStdString(drawing)), 1);
  control.markups().append(redLine(QStringLiteral("Model"), {{0, 0, 0}, {1, 2, 0}}));
  EXPECT_TRUE(control.writeMailMarkupFile().isEmpty());
  EXPECT_TRUE(std::filesystem::is_directory(m_files.file("floorMail.mrk")));
}

} // namespace
