#include "fileio/QvDrawingFileError.h"

#include "database/core/QvDbObjectIterator.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "DwgFileTestSupport.h"
#include "DwgLoadingTestSupport.h"
#include "RecoverTestSupport.h"
#include "TempFolder.h"
#include "viewer/DrawingRecovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

const std::string damagedRecovered = "The drawing is damaged and could not be recovered: ";

// A file the program cannot read says why, word for word, through the host's plain read
// and through its recovery, each keeping the result code callers go by.
TEST_F(DwgLoadingTest, FilesThatCannotBeReadSayWhy)
{
  TempFolder folder;
  const auto cutCopy = [&](const char* sample, std::size_t size) {
    std::vector<std::uint8_t> bytes = fileBytes(sampleFile(sample));
    bytes.resize(size);
    return folder.write("cut-" + std::to_string(size) + "-" + std::filesystem::path(sample).filename().string(),
                        std::string(bytes.begin(), bytes.end()));
  };
  const std::string missing = folder.file("missing.dwg");
  const std::string cut2004 = cutCopy("example_2004.dwg", 150000);
  const std::string cut2000 = cutCopy("example_2000.dwg", 3000);
  const std::string cutR14 = cutCopy("example_r14.dwg", 60);
  const std::string cutR11 = cutCopy("r11/entities-2d.dwg", 100);
  const std::string cutR11Header = cutCopy("r11/entities-2d.dwg", 20);
  const std::string cutR11Release = cutCopy("r11/entities-2d.dwg", 6);
  const std::string text = folder.write("notes.dwg", "Minutes of the meeting\nNothing was drawn.\n");
  const std::string newer = sampleFile("2010/Line.dwg").string();
  const std::string emptyDwg = folder.write("empty.dwg", "");
  const std::string emptyDxf = folder.write("empty.dxf", "");
  const struct
  {
    std::string path;
    int code;
    std::string read;
    // Where the recovery's differs from the plain read's.
    std::string recovered;
  } cases[] = {
      {missing, eFileNotFound, "File not found " + missing, ""},
      {cut2004, eDwgNeedsRecovery,
       "Dwg file needs recovery: the page map lies beyond the end of the file (at byte 187552)",
       damagedRecovered + "the page map lies beyond the end of the file (at byte 187552)"},
      {cut2000, eRecoveryFailed, "", damagedRecovered + "the object map lies beyond the end of the file (at byte 580235)"},
      {cutR14, eRecoveryFailed, "", damagedRecovered + "the file ends inside its file header (at byte 60)"},
      // Nothing of a drawing of R12 read is no recovery of it.
      {cutR11, eRecoveryFailed, "Unexpected end of file: the file ends inside its file header (at byte 100)",
       damagedRecovered + "the file ends inside its file header (at byte 100)"},
      {cutR11Header, eRecoveryFailed, "Unexpected end of file: the file ends inside its file header (at byte 20)",
       damagedRecovered + "the file ends inside its file header (at byte 20)"},
      {cutR11Release, eRecoveryFailed, "Unexpected end of file: the file ends inside its file header (at byte 6)",
       damagedRecovered + "the file ends inside its file header (at byte 6)"},
      {text, eInvalidGroupCode, "The file is neither a DWG nor a DXF drawing", ""},
      {newer, eInvalidDwgVersion, "AC1024 (2010) drawings are not read; this program reads DWG up to AC1021 (2007)", ""},
      {sampleFile("2013/Line.dwg").string(), eInvalidDwgVersion,
       "AC1027 (2013) drawings are not read; this program reads DWG up to AC1021 (2007)", ""},
      {sampleFile("2018/circle.dwg").string(), eInvalidDwgVersion,
       "AC1032 (2018) drawings are not read; this program reads DWG up to AC1021 (2007)", ""},
      {sampleFile("r2.10/block.dwg").string(), eInvalidDwgVersion,
       "AC2.10 drawings are not read; this program reads DWG up to AC1021 (2007)", ""},
      {sampleFile("r1.4/entities.dwg").string(), eInvalidDwgVersion,
       "AC1.40 drawings are not read; this program reads DWG up to AC1021 (2007)", ""},
      {emptyDwg, eEndOfFile, "The file is empty", ""},
      {emptyDxf, eEndOfFile, "The file is empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const QvString path = QvString::fromUtf8(c.path);
    if (!c.read.empty()) {
      try {
        m_host.readFile(path, kShareDenyWrite, false, QvString());
        ADD_FAILURE() << "read";
      }
      catch (const QvError& error) {
        EXPECT_EQ(error.messageText().toUtf8(), c.read);
      }
    }
    try {
      ReportKeeper report;
      m_host.recoverFile(path, kShareDenyWrite, &report, QvString());
      ADD_FAILURE() << "recovered";
    }
    catch (const QvError& error) {
      EXPECT_EQ(error.resultCode(), c.code);
      EXPECT_EQ(error.messageText().toUtf8(), c.recovered.empty() ? c.read : c.recovered);
    }
  }
}

// A drawing whose structure is overwritten (768 bytes of 0xFF) or whose check value fails
// is refused by the plain read naming the damaged part and the byte where it starts, and
// opens as the window opens it with recovery; a copy whose first bytes name no release is
// no drawing.
TEST_F(DwgLoadingTest, PlainReadsNameTheDamagedPartAndByte)
{
  TempFolder folder;
  const DwgSampleFile r13("example_r13.dwg");
  const auto overwritten = [&](std::size_t at) {
    std::vector<std::uint8_t> bytes = r13.bytes;
    std::fill(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + 768), 0xFF);
    return folder.write("ff-" + std::to_string(at) + ".dwg", std::string(bytes.begin(), bytes.end()));
  };
  const auto at = [](std::uint32_t offset) { return " (at byte " + std::to_string(offset) + ")"; };
  std::vector<std::uint8_t> noRelease = r13.bytes;
  std::copy_n("AC\x0b\xab\x91\x07", 6, noRelease.begin());
  const struct
  {
    std::string path;
    std::string read;
    bool recovers;
  } cases[] = {
      {overwritten(0x19), "CRC does not match: the file header's check value does not match" + at(r13.fileHeaderCrcOffset),
       true},
      {overwritten(r13.headerSection + 0x100), "Dwg file needs recovery: the section Header is damaged" +
                                                    at(r13.locators.at(0).seeker),
       true},
      {overwritten(r13.locators.at(1).seeker + 0x10),
       "Dwg file needs recovery: the section Classes is damaged" + at(r13.locators.at(1).seeker), true},
      {overwritten(r13.locators.at(2).seeker + 0x100),
       "CRC does not match: the section ObjectMap is damaged" + at(r13.locators.at(2).seeker), true},
      {overwritten(r13.locators.at(4).seeker),
       "Dwg file needs recovery: the section Template is damaged" + at(r13.locators.at(4).seeker), true},
      {hostileFixture("refused_bare_2007_random_bytes.dwg"),
       "CRC does not match: the section AcDb:Handles is damaged (at byte 62624)", false},
      {folder.write("no-release.dwg", std::string(noRelease.begin(), noRelease.end())),
       "The file is neither a DWG nor a DXF drawing", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const QvString path = QvString::fromUtf8(c.path);
    try {
      m_host.readFile(path, kShareDenyWrite, false, QvString());
      ADD_FAILURE() << "read";
    }
    catch (const QvError& error) {
      EXPECT_EQ(error.messageText().toUtf8(), c.read);
    }
    RecoveryReport report;
    EXPECT_EQ(errorCodeOf([&] { openOrRecoverDrawing(m_host, path, false, kShareDenyWrite, report); }) == eOk,
              c.recovers);
  }
}

// Every release the program knows by its version string but does not read, the oldest
// and those of pre-releases, is named, read plainly or with recovery: each a copy of an
// R11 sample under that version string.
TEST_F(DwgLoadingTest, KnownReleasesNotReadAreNamed)
{
  TempFolder folder;
  const std::vector<std::uint8_t> sample = fileBytes(sampleFile("r11/entities-2d.dwg"));
  for (const char* release : {"AC2.10", "AC2.21", "AC2.22", "AC1010", "AC1011", "AC701a"}) {
    SCOPED_TRACE(release);
    std::string bytes(sample.begin(), sample.end());
    bytes.replace(0, 6, release);
    const QvString path = QvString::fromUtf8(folder.write("drawing.dwg", bytes));
    const std::string named = std::string(release) + " drawings are not read; this program reads DWG up to AC1021 (2007)";
    for (const bool recover : {false, true}) {
      try {
        ReportKeeper report;
        if (recover)
          m_host.recoverFile(path, kShareDenyWrite, &report, QvString());
        else
          m_host.readFile(path, kShareDenyWrite, false, QvString());
        ADD_FAILURE() << "read";
      }
      catch (const QvError& error) {
        EXPECT_EQ(error.resultCode(), eInvalidDwgVersion);
        EXPECT_EQ(error.messageText().toUtf8(), named);
      }
    }
  }
}


// The damaged drawings of the hostile fixtures, opened as the window opens them: each
// opens with recovery, its report naming what was made again, or fails saying why; none
// fails with an error met inside the repairs or with no reason at all, and bytes that
// name no release are no drawing.
TEST_F(DwgLoadingTest, HostileFixturesOpenOrSayWhy)
{
  const struct
  {
    const char* name;
    // A line of the recovery's report, or the message the drawing fails with.
    std::string finding;
    std::string failure;
  } known[] = {
      {"recover_erased_layout_repair_2004.dwg", "Dwg file: ModelSpace Created", ""},
      {"recover_erased_audit_2004.dwg", "Database: Named objects dictionary missing Created", ""},
      {"recover_erased_table_cut.dxf", "Dxf file: File too short", ""},
      {"recover_erased_default_records_2004.dwg", "",
       damagedRecovered + "the section AcDb:AcDbObjects is damaged (at byte 31200)"},
      {"refused_no_reason_2004.dwg", "", damagedRecovered + "the file header's check value does not match (at byte 232)"},
      {"refused_bare_2004_cut_128.dwg", "", damagedRecovered + "the file ends inside its file header (at byte 128)"},
      {"refused_bare_2007_cut_181.dwg", "", damagedRecovered + "the file ends inside its file header (at byte 181)"},
      {"refused_bare_r13_crc_byte.dwg", "Dwg file: CRC does not match in Object (AF6)", ""},
      {"r26_cut_1004_place_beyond_end.dwg", "",
       damagedRecovered + "the section BLOCK lies beyond the end of the file (at byte 1992)"},
      {"refused_bare_2018_binary_flips.dxf", "", damagedRecovered + "Invalid group code (offset 5399)"},
      {"refused_bare_2007_random_bytes.dwg", "", damagedRecovered + "the section AcDb:Handles is damaged (at byte 62624)"},
      {"version_bytes_garbage_r10.dwg", "", "The file is neither a DWG nor a DXF drawing"},
      {"r11_cut_before_blocks_silent.dwg", "Dwg file: the section BLOCKS lies beyond the end of the file (at byte 4665) Skip",
       ""},
  };
  std::map<std::string, int> checked;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(hostileFixturesFolder())) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".dwg" && extension != ".dxf")
      continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const auto expected = std::find_if(std::begin(known), std::end(known), [&](const auto& c) { return name == c.name; });
    RecoveryReport report;
    try {
      const QvSmartPtr<QvDbDatabase> drawing =
          openOrRecoverDrawing(m_host, QvString::fromUtf8(entry.path().string()), false, kShareDenyWrite, report);
      // What survives is listed by its blocks; the model space shows some of it.
      const QvSmartPtr<QvDbBlockTableRecord> model(drawing->modelSpaceRecordId().openObjectOrThrow(kForRead));
      EXPECT_FALSE(model->makeEntityIterator()->done());
      const QvSmartPtr<QvDbDictionary> named(drawing->namedObjectsDictionaryId().openObjectOrThrow(kForRead));
      EXPECT_TRUE(named->hasEntryNamed(u"ACAD_LAYOUT"));
      if (expected != std::end(known)) {
        ++checked[name];
        EXPECT_TRUE(expected->failure.empty());
        std::vector<std::string> lines;
        for (const QvString& line : report.lines())
          lines.push_back(line.toUtf8());
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected->finding), lines.end())
            << ::testing::PrintToString(lines);
      }
    }
    catch (const QvError& error) {
      const std::string message = error.messageText().toUtf8();
      if (expected != std::end(known)) {
        ++checked[name];
        EXPECT_EQ(message, expected->failure);
      }
      else {
        EXPECT_TRUE(message.starts_with(damagedRecovered)) << message;
      }
    }
  }
  EXPECT_EQ(checked.size(), std::size(known));
}

// Every shared sample of every release cut short, opened as the window opens it, reads
// what it can or fails saying why: never with the bare message, a DWG file naming the
// part of the file and the byte where the damage lies, a DXF file its line or offset.
TEST_F(DwgLoadingTest, CutSamplesOpenOrSayWhy)
{
  TempFolder folder;
  const std::regex namesPartAndByte(damagedRecovered + ".+ \\(at byte [0-9]+\\)");
  const std::regex namesLineOrOffset(damagedRecovered + ".*\\((line|offset) [0-9]+.*");
  const std::string bare = "The drawing is damaged and could not be recovered";
  std::size_t cuts = 0;
  for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(samplesFolder())) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".dwg" && extension != ".dxf" && extension != ".dxfb")
      continue;
    const std::vector<std::uint8_t> bytes = fileBytes(entry.path());
    for (const std::size_t size : {16, 64, 128, 256, 512, 1024}) {
      const std::string sample = std::filesystem::relative(entry.path(), samplesFolder()).string();
      SCOPED_TRACE(sample + " cut to " + std::to_string(size) + " bytes");
      const std::string path =
          folder.write("cut" + extension, std::string(bytes.begin(), bytes.begin() + std::min(size, bytes.size())));
      ++cuts;
      RecoveryReport report;
      try {
        openOrRecoverDrawing(m_host, QvString::fromUtf8(path), false, kShareDenyWrite, report);
      }
      catch (const QvError& error) {
        const std::string message = error.messageText().toUtf8();
        EXPECT_NE(message, bare);
        if (message.starts_with(bare))
          EXPECT_TRUE(std::regex_match(message, extension == ".dwg" ? namesPartAndByte : namesLineOrOffset))
              << message;
      }
    }
  }
  EXPECT_GE(cuts, 6u * 80);
}

// The reason an error gives a failed recovery: any text that says more than its result
// code's, whatever the code; a drawing-file error's own reason, which alone names the
// damaged part.
TEST_F(DwgLoadingTest, ReasonsKeepTheirContext)
{
  const struct
  {
    QvError error;
    std::string reason;
    bool namesPart;
  } cases[] = {
      {QvError_WithDetail(eOutOfRange, u"(line 12)"), "Out of range (line 12)", false},
      {QvError_WithDetail(eEndOfFile, u"(offset 40)"), "Unexpected end of file (offset 40)", false},
      {QvError(eInvalidRegApp), "", false},
      {QvError_DrawingFile(eDwgNeedsRecovery, u"Dwg file needs recovery: the page map is damaged", u"the page map is damaged"),
       "the page map is damaged", true},
      {QvError_DrawingFile(eInvalidGroupCode, u"The file is neither a DWG nor a DXF drawing"), "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.messageText().toUtf8());
    EXPECT_EQ(QvError_DrawingFile::reasonOf(c.error).toUtf8(), c.reason);
    EXPECT_EQ(QvError_DrawingFile::namesDamagedPart(c.error), c.namesPart);
  }
}

// A host whose plain read fails with the result code given.
class RefusingHost : public QvDbHostAppServices
{
public:
  QvSmartPtr<QvDbDatabase> openDrawingFile(const QvString&, bool, bool, int, const QvString&) override
  {
    throw QvError(plainResult);
  }
  int plainResult = eOk;
};

// As the window opens a drawing: a plain read refused for anything but what the file is
// goes on to recovery whatever its result code, and a drawing that holds nothing but
// reads plainly opens as it is.
TEST_F(DwgLoadingTest, OpeningRecoversEveryRefusedReadAndKeepsAnEmptyDrawing)
{
  QvStaticRxObject<RefusingHost> host;
  const QvString path = samplePath("r11/entities-2d.dwg");
  for (const int plainResult : {eInvalidRegApp, eOutOfRange, eInvalidResBuf, eNullObjectId, eDwgNeedsRecovery}) {
    SCOPED_TRACE(plainResult);
    host.plainResult = plainResult;
    RecoveryReport report;
    EXPECT_EQ(errorCodeOf([&] { openOrRecoverDrawing(host, path, false, kShareDenyWrite, report); }), eOk);
    EXPECT_TRUE(report.recovered);
  }
  host.plainResult = eInvalidDwgVersion;
  RecoveryReport refused;
  EXPECT_EQ(errorCodeOf([&] { openOrRecoverDrawing(host, path, false, kShareDenyWrite, refused); }), eInvalidDwgVersion);
  EXPECT_FALSE(refused.recovered);

  TempFolder folder;
  RecoveryReport report;
  const QvSmartPtr<QvDbDatabase> nothing = openOrRecoverDrawing(
      m_host, QvString::fromUtf8(folder.write("nothing.dxf", "  0\nEOF\n")), false, kShareDenyWrite, report);
  EXPECT_FALSE(report.recovered);
}

} // namespace
