#include "fileio/dwg/QvDwgR12Recover.h"

#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "DwgFileTestSupport.h"
#include "DwgLoadingTestSupport.h"
#include "DwgR12Fixture.h"
#include "RecoverTestSupport.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// Damaged copies of the drawings of R12 and older open with recovery and a report of
// what was skipped, made or renumbered; every entity the damage spares stays.

namespace {

const char* const kR12RecoverSamples[] = {"r2.6/dim.dwg",     "r2.6/entities.dwg",   "r9/entities.dwg",
                                   "r10/entities.dwg", "r10/tmp_line.dwg",    "r11/entities-2d.dwg",
                                   "r11/entities-3d.dwg"};

// Where r11/entities-2d.dwg keeps the records the cases change, besides those of the
// fixture: the file header after the version, the second header's sentinel, and the
// polyline with its sequence end after three vertices.
constexpr std::uint32_t kFileHeaderAt = 0x06;
constexpr std::uint32_t kHeaderVariablesAt = 0x5E;
constexpr std::uint32_t kSecondHeaderAt = 5198;
constexpr std::uint32_t kPolyline = 0xA36;
constexpr std::uint32_t kPolylineEnd = 0xAAE;
constexpr std::uint32_t kThicknessFlag = 0x8;
// The first record of r10/entities.dwg's entity section, a point.
constexpr std::uint32_t kFirstR10Record = 0x512;

std::uint32_t modelSpaceCount(QvDbDatabase* drawing)
{
  const QvSmartPtr<QvDbBlockTableRecord> model(drawing->modelSpaceRecordId().openObjectOrThrow(kForRead));
  std::uint32_t count = 0;
  for (QvSmartPtr<QvDbObjectIterator> it = model->makeEntityIterator(); !it->done(); it->step())
    ++count;
  return count;
}

// The intact drawing's entity counts with the changes of the case.
std::function<void(QvDbDatabase*, QvDbDatabase*)> keepsEntitiesBut(std::map<std::string, int> change)
{
  return [change](QvDbDatabase* recovered, QvDbDatabase* intact) {
    std::map<std::string, std::uint32_t> expected = entityCounts(intact);
    for (const auto& [className, by] : change)
      expected[className] = std::uint32_t(int(expected[className]) + by);
    std::erase_if(expected, [](const auto& entry) { return entry.second == 0; });
    EXPECT_EQ(entityCounts(recovered), expected);
  };
}

const auto keepsAllR12Entities = keepsEntitiesBut({});

// What a recovery of a changed sample must show: the report's lines (parts of them)
// and what the drawing keeps of the intact one.
struct R12RecoverCase
{
  const char* sample;
  const char* damage;
  std::function<void(R12Fixture&)> change;
  std::vector<std::string> findings;
  std::function<void(QvDbDatabase* recovered, QvDbDatabase* intact)> keeps;
};

class DwgR12RecoverTest : public DwgLoadingTest
{
protected:
  QvSmartPtr<QvDbDatabase> recover(R12Fixture& fixture, ReportKeeper& report)
  {
    return m_host.recoverDrawingStream(
        QvFlatMemStream::makeStream(fixture.bytes.data(), std::uint32_t(fixture.bytes.size())).get(), &report,
        QvString());
  }

  // Each case opens with its findings and keeps what it names; audited again, the
  // drawing shows nothing new.
  void expectRecovered(const std::vector<R12RecoverCase>& cases)
  {
    for (const R12RecoverCase& c : cases) {
      SCOPED_TRACE(std::string(c.sample) + ", " + c.damage);
      R12Fixture fixture{fileBytes(sampleFile(c.sample))};
      ASSERT_FALSE(fixture.bytes.empty());
      c.change(fixture);
      ReportKeeper report;
      QvSmartPtr<QvDbDatabase> drawing;
      ASSERT_EQ(errorCodeOf([&] { drawing = recover(fixture, report); }), eOk) << report.all();
      EXPECT_TRUE(report.holds("Recover dwg file.")) << report.all();
      for (const std::string& finding : c.findings)
        EXPECT_TRUE(report.holds(finding)) << finding << "\n" << report.all();
      c.keeps(drawing.get(), readSample(c.sample).get());
      expectAuditFindsNothing(drawing.get());
    }
  }
};

TEST_F(DwgR12RecoverTest, IntactSamplesRecoverWithoutFindings)
{
  std::vector<R12RecoverCase> cases;
  for (const char* sample : kR12RecoverSamples)
    cases.push_back({sample, "intact", [](R12Fixture&) {}, {"Total errors found during recover: 0."}, keepsAllR12Entities});
  expectRecovered(cases);
}

TEST_F(DwgR12RecoverTest, DamagedHeadersGiveWayToTheSecondHeaderAndTheSentinels)
{
  const char* sample = "r11/entities-2d.dwg";
  auto zeroFileHeader = [](R12Fixture& f) {
    std::fill(f.bytes.begin() + kFileHeaderAt, f.bytes.begin() + kHeaderVariablesAt, 0);
  };
  expectRecovered({
      {sample,
       "header check value broken",
       [](R12Fixture& f) { f.put16(kCodePageAt, 3); },
       {"CRC does not match in Header |  | ", "Total errors found during recover: 1."},
       keepsAllR12Entities},
      // The second header gives the sections and the first five tables.
      {sample,
       "file header zeroed",
       zeroFileHeader,
       {"File header has errors |  | Skip", "Total errors found during recover: 1."},
       keepsAllR12Entities},
      // Without its sentinel the second header gives nothing, and nothing says so.
      {sample,
       "file header and the second header's sentinel zeroed",
       [&](R12Fixture& f) {
         zeroFileHeader(f);
         std::fill(f.bytes.begin() + kSecondHeaderAt, f.bytes.begin() + kSecondHeaderAt + 64, 0);
       },
       {"File header has errors |  | Skip", "EntityList address 00000000 |  | Skip",
        "Total errors found during recover: 2."},
       [](QvDbDatabase* recovered, QvDbDatabase*) { EXPECT_EQ(modelSpaceCount(recovered), 0u); }},
      // The second header's table records are cut: the entity section comes from its
      // sentinels, and blocks made for the inserts stand for the blocks lost.
      {sample,
       "file header zeroed and the file cut inside the second header",
       [&](R12Fixture& f) {
         zeroFileHeader(f);
         f.bytes.resize(kSecondHeaderAt + 64 + 40);
       },
       {"File header has errors |  | Skip", "Second file header has errors |  | Skip",
        "Invalid record index 1 | $QVT_AUDIT_GENERATED_1 | $QVT_AUDIT_GENERATED_1"},
       [](QvDbDatabase* recovered, QvDbDatabase* intact) {
         EXPECT_EQ(modelSpaceCount(recovered), modelSpaceCount(intact));
       }},
  });
}

TEST_F(DwgR12RecoverTest, DamagedTablesAreSkippedAndMissingRecordsMade)
{
  const char* sample = "r11/entities-2d.dwg";
  expectRecovered({
      // Entities name their layers by place: places without a record, past layer "0"
      // of every drawing, get one.
      {sample,
       "layer records past the file",
       [](R12Fixture& f) {
         f.put32(kLayerLocator + 2, 1000000);
         f.sealHeader();
       },
       {"Table AcDbLayerTableRecord records section has error(s) |  | Skip",
        "Invalid record index 1 | $QVT_AUDIT_GENERATED_1 | $QVT_AUDIT_GENERATED_1"},
       keepsAllR12Entities},
      // Each layer keeps its name; what its record cannot hold is left at its default.
      {sample,
       "layer records too small for their fields",
       [](R12Fixture& f) {
         f.put16(kLayerLocator, 36);
         f.sealHeader();
       },
       {"AcDbLayerTableRecord record (index = 0) has error: ", "AcDbLayerTableRecord record (index = 1) has error: "},
       keepsAllR12Entities},
      // Two lines on the eighth layer of five share the layer made for it.
      {sample,
       "layer index past the layers",
       [](R12Fixture& f) {
         f.bytes[kDeletedLine] = 0x01;
         for (const std::uint32_t line : {kFirstLine, kDeletedLine}) {
           f.put16(line + 4, 7);
           f.sealRecord(line);
         }
       },
       {"Invalid record index 7 | $QVT_AUDIT_GENERATED_7 | $QVT_AUDIT_GENERATED_7",
        "Total errors found during recover: 2."},
       [](QvDbDatabase* recovered, QvDbDatabase* intact) {
         keepsEntitiesBut({{"AcDbLine", 1}})(recovered, intact);
         const QvSmartPtr<QvDbSymbolTable> layers(recovered->layerTableId().openObjectOrThrow(kForRead));
         EXPECT_FALSE(layers->getAt(u"$QVT_AUDIT_GENERATED_7").isNullId());
       }},
  });
}

TEST_F(DwgR12RecoverTest, ABadEntityRecordIsSkippedAndTheWalkGoesOn)
{
  const char* sample = "r11/entities-2d.dwg";
  expectRecovered({
      // A wrong check value alone is reported; the line is kept.
      {sample,
       "check value broken",
       [](R12Fixture& f) { f.bytes[kFirstLine + 57] ^= 0xFF; },
       {"CRC does not match in Object |  | ", "Total errors found during recover: 1."},
       keepsAllR12Entities},
      // The line's flags ask for a thickness its body does not hold: the walk goes on
      // at the record's end.
      {sample,
       "body shorter than its fields",
       [](R12Fixture& f) {
         f.bytes[kFirstLine + 1] |= kThicknessFlag;
         f.sealRecord(kFirstLine);
       },
       {"Load entity AcDbLine on address 6F1 error |  | Skip", "Total errors found during recover: 1."},
       keepsEntitiesBut({{"AcDbLine", -1}})},
      // Without a length to go by, the next record whose check value holds is found.
      {sample,
       "record length zero",
       [](R12Fixture& f) { f.put16(kFirstLine + 2, 0); },
       {"Load entity AcDbLine on address 6F1 error |  | Skip", "Total errors found during recover: 1."},
       keepsEntitiesBut({{"AcDbLine", -1}})},
      {sample,
       "record length negative",
       [](R12Fixture& f) { f.put16(kFirstLine + 2, -2); },
       {"Load entity AcDbLine on address 6F1 error |  | Skip", "Total errors found during recover: 1."},
       keepsEntitiesBut({{"AcDbLine", -1}})},
      {sample,
       "type of a refused kind",
       [](R12Fixture& f) { f.bytes[kFirstLine] = 5; },
       {"Load entity AcDbEllipse on address 6F1 error |  | Skip"},
       keepsEntitiesBut({{"AcDbLine", -1}})},
      // The vertices and sequence end of a polyline that fails go with it, each named
      // (read whole, it is a lightweight polyline).
      {sample,
       "polyline body shorter than its fields",
       [](R12Fixture& f) {
         f.bytes[kPolyline + 1] |= kThicknessFlag;
         f.sealRecord(kPolyline);
       },
       {"Load entity AcDbPolyline on address A36 error |  | Skip", "Load entity AcDbVertex on address A48 error |  | Skip",
        "Load entity AcDbSequenceEnd on address AAE error |  | Skip", "Total errors found during recover: 5."},
       keepsEntitiesBut({{"AcDbPolyline", -1}})},
      // A polyline whose sequence end is lost gets one made, and the record after it
      // is read in its list.
      {sample,
       "polyline's sequence end unreadable",
       [](R12Fixture& f) {
         f.bytes[kPolylineEnd] = 1;
         f.sealRecord(kPolylineEnd);
       },
       {"Load entity AcDbLine on address AAE error |  | Skip",
        "Load entity AcDbSequenceEnd on address AC4 error |  | Created", "Total errors found during recover: 2."},
       keepsAllR12Entities},
      // Files of these releases carry no check values: the list ends at the bad record.
      {"r10/entities.dwg",
       "record length zero",
       [](R12Fixture& f) { f.put16(kFirstR10Record + 2, 0); },
       {"Load entity AcDbPoint on address 512 error |  | Skip", "Total errors found during recover: 1."},
       [](QvDbDatabase* recovered, QvDbDatabase* intact) {
         EXPECT_GT(modelSpaceCount(intact), 0u);
         EXPECT_EQ(modelSpaceCount(recovered), 0u);
       }},
  });
}

// A file cut before or inside a section, which the plain read refuses naming the section
// and the byte where the file should go on, recovers what the file still holds with the
// same finding; a list that its end marker stops before its section's end is read as in
// a plain read, with a finding.
TEST_F(DwgR12RecoverTest, ACutSectionOrAListEndedEarlyIsReported)
{
  const auto cutTo = [](std::uint32_t size) { return [size](R12Fixture& f) { f.bytes.resize(size); }; };
  const auto modelSpaceHolds = [](std::uint32_t count) {
    return [count](QvDbDatabase* recovered, QvDbDatabase*) { EXPECT_EQ(modelSpaceCount(recovered), count); };
  };
  const struct
  {
    R12RecoverCase recovery;
    // The plain read's message; empty where it reads the file.
    std::string refusal;
  } cases[] = {
      {{"r11/entities-3d.dwg",
        "cut before its blocks",
        cutTo(0x11E5),
        {"the section BLOCKS lies beyond the end of the file (at byte 4665) |  | Skip"},
        keepsEntitiesBut({{"AcDbLine", -4}, {"AcDbAttributeDefinition", -1}, {"AcDbSolid", -2}, {"AcDbPoint", -3}})},
       "Dwg file needs recovery: the section BLOCKS lies beyond the end of the file (at byte 4665)"},
      {{"r11/entities-3d.dwg",
        "cut inside its blocks",
        cutTo(0x1300),
        {"the section BLOCKS lies beyond the end of the file (at byte 5304) |  | Resize"},
        keepsEntitiesBut({{"AcDbLine", -3}, {"AcDbSolid", -2}, {"AcDbPoint", -3}})},
       "Dwg file needs recovery: the section BLOCKS lies beyond the end of the file (at byte 5304)"},
      {{"r11/entities-2d.dwg",
        "end marker after the first record",
        [](R12Fixture& f) { f.bytes[kFirstLine] = 0xFF; },
        {"Entity list ends at address 6F1 before its section's end B2C |  | Skip", "Total errors found during recover: 1."},
        modelSpaceHolds(1)},
       ""},
  };
  std::vector<R12RecoverCase> recoveries;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.recovery.sample) + ", " + c.recovery.damage);
    R12Fixture fixture{fileBytes(sampleFile(c.recovery.sample))};
    c.recovery.change(fixture);
    std::string message;
    try {
      readBytes(fixture.bytes);
    }
    catch (const QvError& error) {
      message = error.messageText().toUtf8();
    }
    EXPECT_EQ(message, c.refusal);
    recoveries.push_back(c.recovery);
  }
  expectRecovered(recoveries);
}

// A point whose handle is the layer table's keeps its data under a new handle.
TEST_F(DwgR12RecoverTest, AHandleAlreadyTakenIsReplaced)
{
  const QvSmartPtr<QvDbDatabase> intact = readSample("r11/entities-2d.dwg");
  const QvDbHandleValue layers = intact->layerTableId().handleOf();
  ASSERT_LT(layers.value(), 0x100u);
  R12Fixture fixture{fileBytes(sampleFile("r11/entities-2d.dwg"))};
  std::vector<std::uint8_t> fields = {1, std::uint8_t(layers.value())};
  fields.resize(fields.size() + 3 * sizeof(double));
  fixture.sealRecord(fixture.putBeforeEntities(entityRecord(2, 0x20, fields), kFirstLine));

  ReportKeeper report;
  const QvSmartPtr<QvDbDatabase> drawing = recover(fixture, report);
  const std::string finding = "Duplicate or invalid handle " + layers.auditText().toUtf8() + " | (";
  EXPECT_TRUE(report.holds(finding)) << report.all();
  EXPECT_TRUE(QvDbSymbolTable::cast(drawing->idFromHandle(layers).fetchObject(kForRead).get()));
  // The jump to the new record takes the place of the section's first record, a point.
  keepsAllR12Entities(drawing.get(), intact.get());
}

// A line whose extended data fails after the line joined the drawing is dropped whole,
// where the plain read fails.
TEST_F(DwgR12RecoverTest, AnEntityReadHalfIsDropped)
{
  constexpr std::uint8_t kHandle = 0xEE;
  R12Fixture fixture{fileBytes(sampleFile("r11/entities-2d.dwg"))};
  // Extended data of application 0 with an item of an unknown code, then the handle
  // and two points.
  std::vector<std::uint8_t> fields = {0x2, 4, 0, 0x01, 0, 0, 0x63, 1, kHandle};
  fields.resize(fields.size() + 6 * sizeof(double));
  const std::uint32_t line = fixture.putBeforeEntities(entityRecord(1, 0x40 | 0x20, fields), kFirstLine);
  fixture.sealRecord(line);
  ASSERT_NE(errorCodeOf([&] { readBytes(fixture.bytes); }), eOk);

  ReportKeeper report;
  const QvSmartPtr<QvDbDatabase> drawing = recover(fixture, report);
  char address[16];
  std::snprintf(address, sizeof address, "%X", line);
  EXPECT_TRUE(report.holds("Load entity AcDbLine on address " + std::string(address) + " error |  | Skip"))
      << report.all();
  EXPECT_EQ(drawing->idFromHandle(QvDbHandleValue(kHandle)).fetchObject(kForRead), nullptr);
  // The jump to the line takes the place of the section's first record, a point.
  keepsEntitiesBut({{"AcDbPoint", -1}})(drawing.get(), readSample("r11/entities-2d.dwg").get());
}

}
