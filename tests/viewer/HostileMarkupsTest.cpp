#include "DwfTestSupport.h"
#include "DwgCtrlTestSupport.h"
#include "platform/win32/GdiCanvas.h"
#include "QvTestSupport.h"
#include "TempFolder.h"
#include "viewer/CQuovelApp.h"
#include "viewer/markups/CPQMarker.h"
#include "viewer/markups/CPQMeasureMark.h"
#include "viewer/markups/CPQRedLine.h"
#include "viewer/markups/LongMarkupTexts.h"
#include "viewer/markups/MarkupMapping.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Markup files of the hostile fixtures and damaged copies of sound ones, opened over a
// drawing: each reads what it can or is refused whole, and what was read draws, is
// picked and is written again without overflowing a pixel.

namespace {

// One damaged copy: a number made hostile, a byte changed, a cut, or a stretch left out.
std::string mutated(const std::string& text, std::mt19937& random)
{
  static const char* const kHostile[] = {"1e300",       "-1e300",     "nan",         "inf", "-inf", "99999999999",
                                         "-2147483649", "2147483648", "1e-320",      "-0",  "",     "1e308e",
                                         "4e9,4e9,4e9", "0x7fffffff", "99999999999999999999999"};
  std::string copy = text;
  const auto at = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size - 1)(random); };
  switch (at(4)) {
  case 0:
  case 1: {
    // The number at or after a random place.
    const std::size_t start = copy.find_first_of("-0123456789", at(copy.size()));
    if (start == std::string::npos)
      break;
    const std::size_t end = copy.find_first_not_of("-+.0123456789e", start);
    copy.replace(start, (end == std::string::npos ? copy.size() : end) - start, kHostile[at(std::size(kHostile))]);
    break;
  }
  case 2:
    copy[at(copy.size())] = char(random());
    break;
  default: {
    const std::size_t start = at(copy.size());
    copy.erase(start, std::min<std::size_t>(copy.size() - start, 1 + at(40)));
    break;
  }
  }
  return copy;
}

class HostileMarkupsTest : public DwgCtrlTest
{
protected:
  HostileMarkupsTest()
  {
    setMessageBoxHook([this](const QString& text) { m_messages.push_back(text); });
    place(m_control, kWidth, kHeight);
    EXPECT_EQ(m_control.OpenDwg(samplePath("2000/Line.dwg")), 1);
    m_control.zoomExtents();
    m_drawing = shownPicture(m_control);
  }
  ~HostileMarkupsTest() override { setMessageBoxHook({}); }

  // Draws what was read, picks at the middle of the window and writes it again.
  void drawPickAndWrite()
  {
    const Picture shown = shownPicture(m_control);
    EXPECT_EQ(shown.width, kWidth);
    m_control.pickDimensionMarkupAt(kWidth / 2, kHeight / 2);
    QString title;
    QString body;
    m_control.markupTipAt(kWidth / 2, kHeight / 2, title, body);
    EXPECT_FALSE(m_control.markupsToText().empty());
  }
  void drag(QPoint from, QPoint to)
  {
    sendMouse(&m_control, QEvent::MouseButtonPress, from);
    sendMouse(&m_control, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(&m_control, QEvent::MouseButtonRelease, to);
    m_control.finishInplaceEdit();
  }
  // The markup file of each kind alone, as the control writes it.
  std::vector<std::pair<std::string, std::string>> soundFiles()
  {
    std::vector<std::pair<std::string, std::string>> files;
    const auto keep = [&](const char* kind) {
      EXPECT_EQ(m_control.markups().items().size(), 1u) << kind;
      files.emplace_back(kind, m_control.markupsToText());
      m_control.markups().clear();
    };
    const struct
    {
      const char* kind;
      void (CPQDwgCtrl::*start)();
    } notes[] = {{"rectangle", &CPQDwgCtrl::startRectangleMarkup},
                 {"rounded rectangle", &CPQDwgCtrl::startRoundRectMarkup},
                 {"ellipse", &CPQDwgCtrl::startEllipseMarkup},
                 {"cloud", &CPQDwgCtrl::startCloudMarkup}};
    m_control.markups().clear();
    for (const auto& note : notes) {
      (m_control.*note.start)();
      drag(QPoint(90, 60), QPoint(210, 140));
      keep(note.kind);
    }
    m_control.startTextBoxMarkup();
    drag(QPoint(80, 70), QPoint(200, 120));
    keep("text box");

    auto line = std::make_unique<CPQRedLine>();
    for (const POINT at : {POINT{40, 40}, POINT{120, 90}, POINT{260, 60}})
      line->addPoint(at.x, at.y);
    line->setLayoutName(m_control.layoutName());
    m_control.markups().append(std::move(line));
    keep("red line");

    m_control.beginAlignedDimension();
    for (const QPoint at : {QPoint(60, 100), QPoint(250, 100), QPoint(150, 140)}) {
      sendMouse(&m_control, QEvent::MouseMove, at, Qt::NoButton);
      clickAt(&m_control, at);
    }
    keep("linear dimension");
    // The hostile fixtures' dimension marks with their sound values back.
    std::string angular = fileText(hostileFixture("mrk_angular_huge_interpt.mrk"));
    angular.replace(angular.find("1e300"), 5, "16.319252");
    files.emplace_back("angular dimension", angular);
    std::string radius = fileText(hostileFixture("mrk_radius_huge_textpt.mrk"));
    radius.replace(radius.find("99999999999"), 11, "13.250268");
    files.emplace_back("radius dimension", radius);
    return files;
  }

  CPQDwgCtrl m_control;
  Picture m_drawing;
  std::vector<QString> m_messages;
};

TEST_F(HostileMarkupsTest, DimensionMarksAtHugeCoordinatesDrawWithinThePixelRange)
{
  for (const char* name : {"mrk_angular_huge_interpt.mrk", "mrk_radius_huge_textpt.mrk"}) {
    SCOPED_TRACE(name);
    m_control.markups().clear();
    ASSERT_TRUE(m_control.openMarkupsFrom(QString::fromStdString(hostileFixture(name))));
    ASSERT_EQ(m_control.markups().items().size(), 1u);
    EXPECT_NE(dynamic_cast<CPQMeasureMark*>(m_control.markups().items().front().get()), nullptr);
    drawPickAndWrite();
    // The drawing under the mark still shows.
    EXPECT_GT(shownPicture(m_control).countOther(m_control.getBackgroundColor() & 0xFFFFFF), 0);
  }
  EXPECT_TRUE(m_messages.empty());
}

// Damaged copies of a file of each markup kind, made with a fixed seed: each is read
// whole or refused, and what it holds draws.
TEST_F(HostileMarkupsTest, DamagedFilesOfEveryKindAreReadOrRefusedAndDraw)
{
  const auto files = soundFiles();
  ASSERT_EQ(files.size(), 9u);
  std::mt19937 random(104);
  for (const auto& [kind, text] : files) {
    SCOPED_TRACE(kind);
    m_control.markups().clear();
    ASSERT_TRUE(m_control.markupsFromText(text));
    drawPickAndWrite();
    int read = 0;
    for (int run = 0; run < 120; ++run) {
      SCOPED_TRACE(run);
      m_control.markups().clear();
      m_control.markups().setChanged(false);
      if (m_control.markupsFromText(mutated(text, random)))
        ++read;
      drawPickAndWrite();
    }
    // Most damage leaves a file that still reads.
    EXPECT_GT(read, 0);
  }
}

// The note of 20,000 characters drawn: wrapped and laid out only down to the box's
// bottom, each row narrower alone than its box and, with the word after its spaces or the
// character after it, not; a pan keeps its rows.
TEST_F(HostileMarkupsTest, ALongNoteWrapsAndLaysOutTheRowsThatShow)
{
  ASSERT_TRUE(m_control.openMarkupsFrom(QString::fromStdString(hostileFixture("mrk_note_20000_chars.mrk"))));
  shownPicture(m_control);
  const CPQMarker* note = nullptr;
  for (const auto& markup : m_control.markups().items())
    if (const auto* marker = dynamic_cast<const CPQMarker*>(markup.get()); marker && marker->content.size() > 20000)
      note = marker;
  ASSERT_NE(note, nullptr);
  const std::vector<std::string> rows = note->lines();
  const POINT low = markupWorldToWindow(note->textMinPoint), high = markupWorldToWindow(note->textMaxPoint);
  const int width = high.x - low.x;

  GdiCanvas canvas;
  const HFONT font = CreateFontIndirect(&note->logFont);
  const HGDIOBJ previous = SelectObject(canvas.dc, font);
  const auto alone = [&](const std::string& text) {
    SIZE size{};
    GetTextExtentExPoint(canvas.dc, text.data(), int(text.size()), 0, nullptr, nullptr, &size);
    return size.cx;
  };
  const std::string& content = note->content;
  std::size_t at = 0;
  for (const std::string& row : rows) {
    const std::size_t rowStart = at;
    ASSERT_EQ(content.compare(at, row.size(), row), 0) << at;
    EXPECT_LT(alone(row), width) << row;
    at += row.size();
    if (content.compare(at, 2, "\r\n") == 0) {
      at += 2;
    } else if (content.compare(at, 1, "\n") == 0) {
      ++at;
    } else if (content.compare(at, 1, " ") == 0) {
      // A row ending at spaces could not take the word after them.
      const std::size_t word = content.find_first_not_of(' ', at);
      const std::size_t wordEnd = std::min(content.find_first_of(" \r\n", word), content.size());
      EXPECT_GE(alone(content.substr(rowStart, wordEnd - rowStart)), width) << row;
      at = word == std::string::npos ? content.size() : word;
    } else if (at < content.size()) {
      // A word is broken inside only where it alone is wider than the row.
      EXPECT_EQ(row.find(' '), std::string::npos) << row;
      std::size_t next = at + 1;
      while (next < content.size() && (static_cast<unsigned char>(content[next]) & 0xC0) == 0x80)
        ++next;
      EXPECT_GE(alone(row + content.substr(at, next - at)), width) << row;
    }
  }
  SelectObject(canvas.dc, previous);
  DeleteObject(font);

  // The last row laid out is the last whose baseline lies above the box's bottom.
  const std::size_t shown = note->linePositions.size();
  ASSERT_GT(shown, 0u);
  EXPECT_EQ(shown, rows.size());
  const int lastBaseline = markupWorldToWindow(note->linePositions.back()).y;
  EXPECT_LT(lastBaseline, low.y);
  EXPECT_GE(lastBaseline + note->textHeightPixels + drawingUnitsToPixels(note->lineGap), low.y);

  m_control.panByPixels(15, 10);
  shownPicture(m_control);
  EXPECT_EQ(note->lines(), rows);
  EXPECT_EQ(note->linePositions.size(), shown);
  EXPECT_TRUE(m_messages.empty());
}

// Files of the reader's sizes, written from files the control saved: a linear, an angular
// and a radius mark whose label is 160,000 characters, and a text box of one word of
// 2,000,000 characters, of 400,000 words, and of 300,000 and 1,000,000 row breaks. Each
// opens, paints, zooms in and out, pans, is picked and written again; a note wraps only
// the rows its box shows.
TEST_F(HostileMarkupsTest, FilesOfLongTextsOpenAndDrawWhatShows)
{
  std::map<std::string, std::string> saved;
  for (const auto& [kind, text] : soundFiles())
    saved[kind] = text;
  const std::string label = repeatedText("1234567890", 16000);
  const struct
  {
    const char* name;
    std::string file;
    std::size_t breaks;
  } cases[] = {
      {"linear label", withElementText(saved["linear dimension"], "TextContent", label), 0},
      {"angular label", withElementText(saved["angular dimension"], "TextContent", label), 0},
      {"radius label", withElementText(saved["radius dimension"], "TextContent", label), 0},
      {"one word", withElementText(saved["text box"], "MarkContent", std::string(2000000, 'x')), 0},
      {"words", withElementText(saved["text box"], "MarkContent", repeatedText("word ", 400000)), 0},
      {"breaks", withElementText(saved["text box"], "MarkContent", repeatedText("row $&a&$", 300000)), 300000},
      {"more breaks", withElementText(saved["text box"], "MarkContent", repeatedText("row $&a&$", 1000000)), 1000000},
  };
  const TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.file.empty());
    m_control.markups().clear();
    ASSERT_TRUE(m_control.openMarkupsFrom(QString::fromStdString(folder.write("long.mrk", c.file))));
    ASSERT_EQ(m_control.markups().items().size(), 1u);
    m_control.zoomIn();
    shownPicture(m_control);
    m_control.zoomOut();
    m_control.panByPixels(15, 10);
    drawPickAndWrite();
    const auto* note = dynamic_cast<const CPQMarker*>(m_control.markups().items().front().get());
    if (const auto* mark = dynamic_cast<const CPQMeasureMark*>(m_control.markups().items().front().get())) {
      EXPECT_EQ(mark->textContent, label);
    } else {
      ASSERT_NE(note, nullptr);
      EXPECT_EQ(std::size_t(std::count(note->content.begin(), note->content.end(), '\n')), c.breaks);
      // A box 50 pixels high holds two or three rows of 15 pixels.
      EXPECT_GT(note->lines().size(), 0u);
      EXPECT_LE(note->lines().size(), 3u);
      EXPECT_EQ(note->lines().size(), note->linePositions.size());
    }
  }
  EXPECT_TRUE(m_messages.empty());
}

} // namespace

// A markup file's frame around random bytes: nothing in it can be read, and the window
// says so rather than opening no markup in silence.
TEST_F(HostileMarkupsTest, AFileOfWhichNothingCanBeReadSaysSo)
{
  std::vector<QString> messages;
  setMessageBoxHook([&](const QString& text) { messages.push_back(text); });
  const std::string path = hostileFixture("mrk_random_bytes_silent.mrk");
  EXPECT_FALSE(m_control.openMarkupsFrom(QString::fromStdString(path)));
  setMessageBoxHook({});
  EXPECT_TRUE(m_control.markups().items().empty());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].toStdString(), "Cannot open the markups of " + path +
                                           ":\nIt is not a markup file, or it is damaged; no markup was read.");
}
