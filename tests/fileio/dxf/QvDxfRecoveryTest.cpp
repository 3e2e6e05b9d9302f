#include "database/core/QvDbObjectIterator.h"
#include "database/core/QvDxfGroupCodes.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "DxfTestSupport.h"
#include "entities/QvDbEllipse.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/dimension/QvDbDimension.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "fileio/dxf/QvDbBinaryDxfFilerImpl.h"
#include "geometry/QvGeExtents3d.h"
#include "QvTestSupport.h"
#include "R12BlockDrawing.h"
#include "runtime/QvMemoryStream.h"
#include "TempFolder.h"
#include "viewer/DrawingRecovery.h"
#include "views/LayoutOnBitmapSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numbers>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

// Drawings of other writers and damaged ones that a recovering read mends: it reports
// each repair and the drawing shows what the file holds.

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

class DxfRecoveryTest : public LayoutOnBitmapTest
{
protected:
  // Opens the file as the window does, recovering a damaged one into the report.
  QvSmartPtr<QvDbDatabase> open(const std::string& bytes, RecoveryReport& report)
  {
    const std::string path = m_folder.write("drawing.dxf", bytes);
    return openOrRecoverDrawing(*host, QvString::fromUtf8(path), false, kShareDenyWrite, report);
  }
  QvSmartPtr<QvDbDatabase> recover(const std::string& bytes, RecoveryReport& report)
  {
    const std::string path = m_folder.write("recovered.dxf", bytes);
    return host->recoverFile(QvString::fromUtf8(path), kShareDenyWrite, &report, QvString());
  }
  QvSmartPtr<QvDbDatabase> readPlainly(const std::string& bytes)
  {
    const std::string path = m_folder.write("plain.dxf", bytes);
    return host->readFile(QvString::fromUtf8(path), kShareDenyWrite, false, QvString());
  }

  // What a plain read of the bytes fails with: its message, or "" when the file reads.
  std::string plainReadFailure(const std::string& bytes)
  {
    try {
      readPlainly(bytes);
      return "";
    }
    catch (const QvError& error) {
      return error.messageText().toUtf8();
    }
  }

  // The current layout as the window draws it.
  std::vector<bool> picture(QvDbDatabase* drawing)
  {
    const std::unique_ptr<LayoutOnBitmap> shown = showCurrentLayout(drawing, kWidth, kHeight);
    shown->helper->updateViews();
    std::vector<bool> lit;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        lit.push_back(GetPixel(shown->bitmap->dibSection().dc(), x, y) != 0);
    return lit;
  }

  static std::vector<std::string> findings(const RecoveryReport& report)
  {
    std::vector<std::string> lines;
    for (const QvString& line : report.findings)
      lines.push_back(line.toUtf8());
    return lines;
  }

  // Whether the report holds the finding; a failure lists the findings it holds.
  static ::testing::AssertionResult reports(const RecoveryReport& report, const std::string& finding)
  {
    const std::vector<std::string> lines = findings(report);
    if (std::find(lines.begin(), lines.end(), finding) != lines.end())
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no \"" << finding << "\" among " << ::testing::PrintToString(lines);
  }

  // The entities of each block record, by the record's handle.
  static std::map<std::uint64_t, int> entitiesByBlock(QvDbDatabase* drawing)
  {
    std::map<std::uint64_t, int> counts;
    const QvSmartPtr<QvDbSymbolTable> blocks(drawing->databaseImpl()->blockTableId.openObjectOrThrow(kForRead));
    for (const QvDbObjectId& id : blocks->recordIds()) {
      const QvSmartPtr<QvDbBlockTableRecord> block(id.openObjectOrThrow(kForRead));
      int& count = counts[id.handleOf().value()];
      for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step())
        ++count;
    }
    return counts;
  }

  // The extents of what the dimension explodes into.
  static QvGeExtents3d extentsOfPieces(const QvDbDimension& dimension)
  {
    QvArray<QvRxObjectPtr> pieces;
    EXPECT_EQ(dimension.explode(pieces), eOk);
    QvGeExtents3d all;
    for (const QvRxObjectPtr& piece : pieces) {
      QvGeExtents3d extents;
      if (QvDbEntity::cast(piece.get())->geometricExtents(extents) == eOk)
        all.addPoint(extents.minPoint()).addPoint(extents.maxPoint());
    }
    return all;
  }

  static int tableRecords(QvDbDatabase* drawing, QvDbObjectId QvDbDatabaseImpl::*table)
  {
    const QvSmartPtr<QvDbSymbolTable> opened((drawing->databaseImpl()->*table).openObjectOrThrow(kForRead));
    return int(opened->recordIds().length());
  }

  TempFolder m_folder;
};

} // namespace

// A table whose header is missing, a table that runs into the next without its ENDTAB
// and a TABLES section without its ENDSEC: the recovery opens each table where its
// records are, says what it mended, and the drawing holds and shows what the whole file
// does. The window recovers the first, which the plain read refuses.
TEST_F(DxfRecoveryTest, TablesRecoverFromMissingHeadersAndEnds)
{
  const std::string original = sampleBytes("example_2000.dxf");
  const QvSmartPtr<QvDbDatabase> whole = readPlainly(original);
  const std::string blockTableHeader =
      "  0\r\nTABLE\r\n  2\r\nBLOCK_RECORD\r\n  5\r\n1\r\n330\r\n0\r\n100\r\nAcDbSymbolTable\r\n 70\r\n    14\r\n";
  const std::string headless = replaced(original, blockTableHeader, "");
  EXPECT_EQ(errorCodeOf([&] { readPlainly(headless); }), eBadDxfSequence);
  RecoveryReport opened;
  ASSERT_EQ(errorCodeOf([&] { open(headless, opened); }), eOk);
  EXPECT_TRUE(opened.recovered);

  const std::string styleTable = "  0\r\nTABLE\r\n  2\r\nSTYLE\r\n";
  const std::string blocksSection = "  0\r\nSECTION\r\n  2\r\nBLOCKS\r\n";
  struct Case
  {
    std::string damaged;
    const char* finding;
  };
  const Case cases[] = {
      {headless, "BLOCK_RECORD: (1) Table header missing Recovered"},
      {replaced(original, "  0\r\nENDTAB\r\n" + styleTable, styleTable), "LAYER: (2) ENDTAB missing Recovered"},
      {replaced(original, "  0\r\nENDSEC\r\n" + blocksSection, blocksSection),
       "TABLES: SECTION ENDSEC missing Recovered"},
  };
  const std::vector<bool> shown = picture(whole.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.finding);
    RecoveryReport report;
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = recover(c.damaged, report); }), eOk);
    EXPECT_TRUE(reports(report, c.finding));
    EXPECT_EQ(entitiesByBlock(drawing.get()), entitiesByBlock(whole.get()));
    EXPECT_EQ(tableRecords(drawing.get(), &QvDbDatabaseImpl::textStyleTableId),
              tableRecords(whole.get(), &QvDbDatabaseImpl::textStyleTableId));
    EXPECT_EQ(drawing->databaseImpl()->blockTableId.handleOf().value(), 1u);
    EXPECT_EQ(picture(drawing.get()), shown);
  }
}

namespace {

// A group of a DXF file: where it starts, its code and, for a text, its value.
struct FileGroup
{
  std::size_t at;
  int code;
  std::string text;
};

// The groups of a DXF file, text or binary, as the file filers read them, up to EOF.
std::vector<FileGroup> fileGroups(const std::string& bytes)
{
  const QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
  stream->writeBlock(bytes.data(), std::uint32_t(bytes.size()));
  stream->toStart();
  const QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  controller->setStream(stream.get());
  controller->setFileVersion(kDwgR2007, 0);
  QvSmartPtr<QvDbDxfFiler> filer;
  if (QvDbBinaryDxfFilerImpl::isBinaryDxf(stream.get()))
    filer = QvRxObjectImpl<QvDbBinaryDxfFilerImpl>::createObject(QvDbBinaryDxfFilerImpl::startOfGroups(stream.get()));
  else
    filer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
  filer->setController(controller.get());
  std::vector<FileGroup> groups;
  for (;;) {
    const std::size_t at = std::size_t(filer->tell());
    const int code = filer->nextCode();
    groups.push_back({at, code, isTextValueType(groupCodeValueType(code)) ? filer->readString().toUtf8() : ""});
    if (code == 0 && groups.back().text == "EOF")
      return groups;
  }
}

// A damaged copy of a drawing and the finding its recovery must report.
struct StructureDamage
{
  std::string what;
  std::string bytes;
  std::string finding;
};

// Copies of the drawing, each with one structure record (TABLE, ENDTAB, BLOCK, ENDBLK,
// SECTION, ENDSEC) removed; one with the HEADER section's ENDSEC moved into the OBJECTS
// section; one without the layout dictionary.
std::vector<StructureDamage> structureDamages(const std::string& bytes)
{
  const std::vector<FileGroup> groups = fileGroups(bytes);
  // The bytes of the record that starts with the group of the index.
  const auto recordEnd = [&](std::size_t index) {
    while (groups[++index].code != 0) {
    }
    return groups[index].at;
  };
  const std::set<std::string> structure{"TABLE", "ENDTAB", "BLOCK", "ENDBLK", "SECTION", "ENDSEC"};
  std::vector<StructureDamage> damages;
  std::size_t headerEnd = 0;
  std::size_t objects = 0;
  std::size_t layouts = 0;
  for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
    const FileGroup& group = groups[i];
    if (group.code == 0 && structure.count(group.text)) {
      damages.push_back({"no " + group.text + " at " + std::to_string(group.at),
                         std::string(bytes).erase(group.at, groups[i + 1].at - group.at), group.text + " missing"});
      if (group.text == "ENDSEC" && headerEnd == 0)
        headerEnd = i;
    }
    if (group.code == 2 && group.text == "OBJECTS")
      objects = i;
    if (group.code == 3 && group.text == "Layout1" && layouts == 0)
      for (layouts = i; groups[layouts].code != 0; --layouts) {
      }
  }
  EXPECT_NE(objects, 0u);
  EXPECT_NE(layouts, 0u);
  // Into the OBJECTS section, before its fourth record.
  std::size_t moveTo = objects;
  for (int records = 0; records < 4; records += groups[++moveTo].code == 0) {
  }
  const FileGroup& end = groups[headerEnd];
  std::string moved = bytes;
  moved.insert(groups[moveTo].at, bytes.substr(end.at, groups[headerEnd + 1].at - end.at));
  moved.erase(end.at, groups[headerEnd + 1].at - end.at);
  damages.push_back({"HEADER's ENDSEC moved into OBJECTS", moved, "ENDSEC out of place"});
  damages.push_back({"no layout dictionary", std::string(bytes).erase(groups[layouts].at, recordEnd(layouts) - groups[layouts].at),
                     "ACAD_LAYOUT"});
  return damages;
}

} // namespace

// Copies of samples, text and binary, each with one structure record removed or moved,
// or without the layout dictionary: the recovery infers what is missing from what
// follows, reports it, and the drawing holds every entity of every block the whole file
// holds. The window opens each too.
TEST_F(DxfRecoveryTest, LostOrMovedStructureRecordsAreInferred)
{
  for (const char* sample : {"example_2018.dxfb", "example_2018.dxf", "example_2000.dxf"}) {
    const std::string original = sampleBytes(sample);
    const std::map<std::uint64_t, int> expected = entitiesByBlock(readPlainly(original).get());
    for (const StructureDamage& damage : structureDamages(original)) {
      SCOPED_TRACE(std::string(sample) + ": " + damage.what);
      RecoveryReport report;
      QvSmartPtr<QvDbDatabase> drawing;
      ASSERT_EQ(errorCodeOf([&] { drawing = recover(damage.bytes, report); }), eOk);
      const std::vector<std::string> lines = findings(report);
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                              [&](const std::string& line) { return line.find(damage.finding) != std::string::npos; }))
          << ::testing::PrintToString(lines);
      EXPECT_EQ(entitiesByBlock(drawing.get()), expected);
    }
  }
}

namespace {

// The index among the groups of the nth (from 0) of the code and text.
std::size_t groupIndex(const std::vector<FileGroup>& groups, int code, const std::string& text, int nth = 0)
{
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (groups[i].code == code && groups[i].text == text && nth-- == 0)
      return i;
  ADD_FAILURE() << "no group " << code << " " << text;
  return 0;
}

// The bytes with two groups of the indexes swapped.
std::string swappedGroups(const std::string& bytes, const std::vector<FileGroup>& groups, std::size_t first,
                          std::size_t second)
{
  const auto piece = [&](std::size_t i) { return bytes.substr(groups[i].at, groups[i + 1].at - groups[i].at); };
  if (first > second)
    std::swap(first, second);
  return bytes.substr(0, groups[first].at) + piece(second) +
         bytes.substr(groups[first + 1].at, groups[second].at - groups[first + 1].at) + piece(first) +
         bytes.substr(groups[second + 1].at);
}

// The bytes with a copy of the group of the index put before it.
std::string doubledGroup(const std::string& bytes, const std::vector<FileGroup>& groups, std::size_t index)
{
  const std::size_t at = groups[index].at;
  return std::string(bytes).insert(at, bytes.substr(at, groups[index + 1].at - at));
}

// The ENTITIES section's SECTION swapped with the first ENDBLK (the model space's).
std::string firstEndblkSwappedWithEntitiesSection(const std::string& bytes)
{
  const std::vector<FileGroup> groups = fileGroups(bytes);
  return swappedGroups(bytes, groups, groupIndex(groups, 0, "ENDBLK"), groupIndex(groups, 2, "ENTITIES") - 1);
}

// The BLOCKS section's ENDSEC swapped with the first ENDBLK.
std::string firstEndblkSwappedWithBlocksEndsec(const std::string& bytes)
{
  const std::vector<FileGroup> groups = fileGroups(bytes);
  return swappedGroups(bytes, groups, groupIndex(groups, 0, "ENDBLK"), groupIndex(groups, 2, "ENTITIES") - 2);
}

std::string fourthBlockDoubled(const std::string& bytes)
{
  return doubledGroup(bytes, fileGroups(bytes), groupIndex(fileGroups(bytes), 0, "BLOCK", 3));
}

// A copy of the file's first ENDSEC put inside the first block of two entities or more,
// after its first.
std::string endsecInsideABlock(const std::string& bytes)
{
  const std::vector<FileGroup> groups = fileGroups(bytes);
  const std::size_t endsec = groupIndex(groups, 0, "ENDSEC");
  const std::string copy = bytes.substr(groups[endsec].at, groups[endsec + 1].at - groups[endsec].at);
  std::vector<std::size_t> records;
  for (std::size_t i = groupIndex(groups, 0, "BLOCK"); i < groups.size(); ++i) {
    if (groups[i].code != 0)
      continue;
    if (groups[i].text == "BLOCK")
      records.clear();
    records.push_back(i);
    if (records.size() == 3 && groups[i].text != "ENDBLK")
      return std::string(bytes).insert(groups[i].at, copy);
  }
  ADD_FAILURE() << "no block of two entities";
  return bytes;
}

} // namespace

// The damaged DXF files of the hostile fixtures, and copies of samples with one structure
// record damaged, emptied, copied, moved or swapped: the plain read opens each or fails
// naming the line or offset, what it found there and what it expected, word for word; the
// recovery reports what it mended, and the window opens each that the recovery opens,
// with the entities of the sound file, in its model space and in all.
TEST_F(DxfRecoveryTest, HostileFixturesOpenOrSayWhere)
{
  const std::string entitiesSection = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
  const struct
  {
    // The fixture, or what was done to the sound file.
    const char* name;
    // The plain read's message; empty when it opens the drawing.
    std::string failure;
    // A finding of the recovery; empty when it fails too, or when the plain read opens
    // a drawing the recovery finds sound.
    std::string finding;
    // The sound file, whose entities the drawing opened holds; none when it does not.
    const char* sound = nullptr;
    // What was done to the sound file; none for a fixture.
    std::function<std::string(const std::string&)> damage;
    // Why the recovery fails, where it stopped; empty when that is the plain read's.
    std::string unrecovered = "";
  } cases[] = {
      {"r12_block_without_endblk.dxf", "", "_OPEN30: line 1195 ENDBLK missing Recovered"},
      {"r12_missing_anonymous_block.dxf", "", "AcDbBlockReference(732): BlockTableRecord *U99 is missing Invalid Set to *U5"},
      {"refused_bare_r12_token.dxf", "Invalid group code (line 533: group code 40 where a variable (group code 9) was expected)",
       "HEADER: line 533 Group code 40 out of place Skip"},
      {"refused_bare_2013_token.dxf", "Bad Dxf sequence (line 1175: record \"\" where CLASS or ENDSEC was expected)",
       "CLASSES: line 1175 record \"\" out of place Skip"},
      // The recovery passes over the damaged record and stops at the damaged group after it.
      {"refused_bare_2018_binary_flips.dxf",
       "Bad Dxf sequence (offset 5389: record \"CLASS^A^A\" where CLASS or ENDSEC was expected)", "",
       nullptr, nullptr, "Invalid group code (offset 5399)"},
      {"structure_2018_binary_no_table.dxf", "Bad Dxf sequence (offset 8297: group code 2 where TABLE or ENDSEC was expected)",
       "TABLES: offset 8297 TABLE missing Recovered"},
      {"structure_2018_binary_no_block.dxf",
       "Bad Dxf sequence (offset 14167: record \"ENDBLK\" where BLOCK or ENDSEC was expected)",
       "*Paper_Space: offset 14167 BLOCK missing Recovered"},
      {"structure_2018_binary_no_endsec.dxf", "Bad Dxf sequence (offset 6587: record \"SECTION\" where ENDSEC was expected)",
       "CLASSES: SECTION ENDSEC missing Recovered"},
      {"structure_2018_binary_no_section.dxf", "Bad Dxf sequence (offset 6596: group code 2 where SECTION was expected)",
       "TABLES: offset 6596 SECTION missing Recovered"},
      {"structure_2018_binary_endsec_moved.dxf",
       "Bad Dxf sequence (offset 5360: record \"SECTION\" where ENDSEC was expected)",
       "OBJECTS: offset 26745 ENDSEC out of place Ignored"},
      // The audit of a style whose reactors' close hooks once added to the list it walked.
      {"hang_recovery_dimstyle_reactors_2018.dxf",
       "Invalid group code (line 2111: group code 330 where TABLE or ENDSEC was expected)",
       "AcDbRotatedDimension(37E): Dimension Style (0) Invalid"},
      {"region_subclass_marker_removed_2013.dxf", "", "", "example_2013.dxf"},
      {"header_date_nan_2018.dxf", "", "Database header: System Variable \"TDUSRTIMER\" Invalid Ignored",
       "sample_2018.dxf"},
      {"acadver_duplicated_r11.dxf", "Invalid group code (line 7: group code 9 where the value of $ACADVER was expected)",
       "HEADER: line 7 Value of $ACADVER missing Ignored", "r11/entities-2d.dxf"},
      {"refused_bare_2018_binary_handseed_code.dxf", "",
       "Database header: System Variable \"HANDSEED\" Invalid Ignored", "example_2018.dxfb"},
      {"section_keyword_damaged_entities_2000.dxf",
       "Bad Dxf sequence (line 2013: record \"SECTIO\" where SECTION was expected)",
       "ENTITIES: line 2013 record \"SECTIO\" in place of SECTION Recovered", "2000/entities-2d.dxf"},
      {"section_keyword_damaged_header_2000.dxf",
       "Bad Dxf sequence (line 1: record \"SECTIO\" where SECTION was expected)",
       "HEADER: line 1 record \"SECTIO\" in place of SECTION Recovered", "2000/entities-2d.dxf"},
      {"structure_2000_eof_before_entities.dxf",
       "Bad Dxf sequence (line 2013: groups after record \"EOF\" where the end of the file was expected)",
       "Dxf file: line 2013 EOF out of place Ignored", "2000/entities-2d.dxf"},
      {"structure_r12_entities_read_into_a_block.dxf",
       "Bad Dxf sequence (line 3517: record \"SECTION\" where ENDSEC was expected)",
       "ENTITIES: line 3667 record \"ENDBLK\" in place of SECTION Recovered", "r12/Leader.dxf"},
      {"structure_2018_model_space_block_name_removed.dxf", "",
       "AcDbBlockBegin(20): Record name is empty Invalid *Model_Space", "sample_2018.dxf"},
      {"an empty SECTION keyword", "Bad Dxf sequence (line 7447: record \"\" where SECTION was expected)",
       "ENTITIES: line 7447 record \"\" in place of SECTION Recovered", "example_2000.dxf",
       [&](const std::string& bytes) { return replaced(bytes, entitiesSection, "  0\r\n\r\n  2\r\nENTITIES\r\n"); }},
      {"an ENDSEC copied into the ENTITIES",
       "Bad Dxf sequence (line 7453: record \"LINE\" where SECTION or EOF was expected)",
       "ENTITIES: line 7451 ENDSEC out of place Ignored", "example_2000.dxf",
       [&](const std::string& bytes) {
         return replaced(bytes, entitiesSection, entitiesSection + "  0\r\nENDSEC\r\n");
       }},
      {"a stray ENDSEC between sections",
       "Bad Dxf sequence (line 7447: record \"ENDSEC\" where SECTION or EOF was expected)",
       "Dxf file: line 7447 record \"ENDSEC\" out of place Skip", "example_2000.dxf",
       [&](const std::string& bytes) {
         return replaced(bytes, entitiesSection, "  0\r\nENDSEC\r\n" + entitiesSection);
       }},
      {"the BLOCKS' ENDSEC swapped with an ENDBLK",
       "Invalid group code (line 2563: group code 5 where SECTION or EOF was expected)",
       "BLOCKS: line 2561 ENDSEC out of place Ignored", "example_2000.dxf", firstEndblkSwappedWithBlocksEndsec},
      {"a doubled BLOCK", "Bad Dxf sequence (line 2767: record \"BLOCK\" where a group of the BLOCK was expected)",
       "BLOCKS: line 2765 BLOCK without groups Skip", "example_2000.dxf", fourthBlockDoubled},
      {"an ENDSEC copied into an R11 block",
       "Bad Dxf sequence (line 943: record \"LINE\" where SECTION or EOF was expected)",
       "BLOCKS: line 941 ENDSEC out of place Ignored", "r11/entities-2d.dxf", endsecInsideABlock},
      {"the ENTITIES' SECTION swapped with an ENDBLK, in binary",
       "Bad Dxf sequence (offset 14006: record \"SECTION\" where ENDSEC was expected)",
       "ENTITIES: offset 17008 record \"ENDBLK\" in place of SECTION Recovered", "example_2018.dxfb",
       firstEndblkSwappedWithEntitiesSection},
      {"the name of an R12 paper-space BLOCK removed", "",
       "AcDbBlockBegin(D95): Record name is empty Invalid $PAPER_SPACE", "r12/Leader.dxf",
       [&](const std::string& bytes) { return replaced(bytes, "  8\n0\n  2\n$PAPER_SPACE\n", "  8\n0\n"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    if (c.damage) {
      bytes = c.damage(sampleBytes(c.sound));
    }
    else {
      bytes = hostileFixtureBytes(c.name);
    }
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(plainReadFailure(bytes), c.failure);
    RecoveryReport recovered;
    RecoveryReport opened;
    try {
      recover(bytes, recovered);
      const QvSmartPtr<QvDbDatabase> drawing = open(bytes, opened);
      if (c.finding.empty())
        EXPECT_EQ(c.failure, "");
      else
        EXPECT_TRUE(reports(recovered, c.finding));
      EXPECT_EQ(opened.recovered, !c.failure.empty());
      if (c.sound)
        EXPECT_EQ(entitiesByBlock(drawing.get()), entitiesByBlock(readPlainly(sampleBytes(c.sound)).get()));
    }
    catch (const QvError& error) {
      EXPECT_EQ(c.finding, "");
      EXPECT_EQ(error.messageText().toUtf8(), "The drawing is damaged and could not be recovered: " +
                                                  (c.unrecovered.empty() ? c.failure : c.unrecovered));
    }
  }
}

// Records that their table refuses or whose values lie beyond their groups' range: the
// plain read fails naming the line and the record, word for word, under a result that
// lets the window recover; the recovery leaves the record out and says why.
TEST_F(DxfRecoveryTest, RecordsThatCannotBeReadNameTheirLine)
{
  const auto drawing = [](const std::string& layerName, const std::string& flags) {
    return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n"
           "0\nTABLE\n2\nLAYER\n5\n2\n330\n0\n100\nAcDbSymbolTable\n70\n1\n"
           "0\nLAYER\n5\n10\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\n" +
           layerName + "\n70\n" + flags + "\n62\n7\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n20\n100\nAcDbEntity\n8\nWALLS\n100\nAcDbLine\n"
           "10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDSEC\n0\nEOF\n";
  };
  const struct
  {
    const char* what;
    std::string bytes;
    std::string failure;
    const char* finding;
  } cases[] = {
      {"empty layer name", drawing("", "0"), "Dwg Object Improperly Read (line 27: Empty record name in the LAYER record)",
       "LAYER: (10) Empty record name Skip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      readPlainly(c.bytes);
      ADD_FAILURE() << "read";
    }
    catch (const QvError& error) {
      EXPECT_EQ(error.messageText().toUtf8(), c.failure);
      EXPECT_TRUE(isDamageResult(error.resultCode()));
    }
    RecoveryReport report;
    ASSERT_EQ(errorCodeOf([&] { open(c.bytes, report); }), eOk);
    EXPECT_TRUE(report.recovered);
    EXPECT_TRUE(reports(report, c.finding));
  }
  // Numbers never fail: flags past 32 bits keep their low 16 bits (frozen and locked
  // among them) and the drawing reads.
  const QvSmartPtr<QvDbDatabase> wide = readPlainly(drawing("WALLS", "99999999999"));
  const QvSmartPtr<QvDbLayerTableRecord> walls(
      symbolTableRecordId(wide->databaseImpl()->layerTableId, u"WALLS").openObjectOrThrow(kForRead));
  EXPECT_TRUE(walls->isFrozen());
  EXPECT_TRUE(walls->isLocked());
}

// A record of the entities that is no entity fails the plain read as the wrong kind of
// object; the recovery skips it and keeps the entities around it.
TEST_F(DxfRecoveryTest, ANonEntityAmongTheEntitiesIsTheWrongKind)
{
  const std::string drawing = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                              "0\nDICTIONARY\n5\n30\n100\nAcDbDictionary\n0\nLINE\n5\n20\n100\nAcDbEntity\n8\n0\n"
                              "100\nAcDbLine\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDSEC\n0\nEOF\n";
  std::string message;
  try {
    readPlainly(drawing);
  }
  catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eNotThatKindOfClass);
    message = error.messageText().toUtf8();
  }
  EXPECT_NE(message.find("(line 15: AcDbDictionary where an entity was expected)"), std::string::npos) << message;
  RecoveryReport report;
  QvSmartPtr<QvDbDatabase> recovered;
  ASSERT_EQ(errorCodeOf([&] { recovered = open(drawing, report); }), eOk);
  EXPECT_TRUE(report.recovered);
  const QvSmartPtr<QvDbBlockTableRecord> model(recovered->modelSpaceRecordId().openObjectOrThrow(kForRead));
  EXPECT_FALSE(model->makeEntityIterator()->done());
}

// A viewport record without a name is left out: the drawing reads plainly, and a
// recovery reports the record dropped.
TEST_F(DxfRecoveryTest, ANamelessViewportRecordIsLeftOut)
{
  const std::string nameless = replaced(sampleBytes("example_2000.dxf"), "AcDbViewportTableRecord\r\n  2\r\n*Active\r\n",
                                        "AcDbViewportTableRecord\r\n  2\r\n\r\n");
  const QvSmartPtr<QvDbDatabase> drawing = readPlainly(nameless);
  const QvSmartPtr<QvDbSymbolTable> viewports(drawing->viewportTableId().openObjectOrThrow(kForRead));
  for (const QvDbObjectId& id : viewports->recordIds())
    EXPECT_NE(id.handleOf().value(), 0x25Au);
  RecoveryReport report;
  ASSERT_EQ(errorCodeOf([&] { recover(nameless, report); }), eOk);
  EXPECT_TRUE(reports(report, "AcDbViewportTableRecord(25A): Record name is empty Invalid Ignored"));
}

// A layer colour outside 1..255 is set to 7: the recovery counts it among its findings.
TEST_F(DxfRecoveryTest, ALayerColourOutOfRangeIsARecoveryFinding)
{
  const std::string drawing =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n"
      "0\nTABLE\n2\nLAYER\n5\n2\n330\n0\n100\nAcDbSymbolTable\n70\n1\n"
      "0\nLAYER\n5\n10\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\nWALLS\n70\n0\n"
      "62\n300\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
  RecoveryReport report;
  ASSERT_EQ(errorCodeOf([&] { recover(drawing, report); }), eOk);
  EXPECT_TRUE(reports(report, "AcDbLayerTableRecord(10): Color index 300 Not 1..255 Set to 7"));
}

// An R12 drawing whose leader names an anonymous block the file lacks: the block renamed
// to a name no reference gives, or the reference's name changed. The reference takes the
// one anonymous block of its kind that nothing references, which holds the leader's text
// and arrow, read plainly or recovered with the finding; a second such block leaves the
// choice open, and a new empty block is made.
TEST_F(DxfRecoveryTest, ReferenceToALostAnonymousNameTakesTheBlockNothingReferences)
{
  const std::string sample = sampleBytes("r12/Leader.dxf");
  std::ifstream file(hostileFixturesFolder() / "r12_missing_anonymous_block.dxf", std::ios::binary);
  const std::string lostName((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string renamed = replaced(replaced(sample, "  2\n*U5\n", "  2\n*U5X\n"), "  3\n*U5\n", "  3\n*U5X\n");
  const std::string twoUnreferenced = replaced(lostName, "  2\n*U4\n 10", "  2\n*U98\n 10");
  const QvDbHandleValue leader(0x732);
  const auto heldBy = [&](QvDbDatabase* drawing) {
    const QvSmartPtr<QvDbBlockReference> reference(drawing->idFromHandle(leader).openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbBlockTableRecord> block(reference->blockTableRecord().openObjectOrThrow(kForRead));
    int count = 0;
    for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step())
      ++count;
    return count;
  };
  const int leaderEntities = heldBy(readPlainly(sample).get());
  ASSERT_GT(leaderEntities, 0);
  const struct
  {
    const char* what;
    const std::string& bytes;
    std::string finding;
    int held;
  } cases[] = {
      {"block renamed", renamed, "AcDbBlockReference(732): BlockTableRecord *U5 is missing Invalid Set to *U5X",
       leaderEntities},
      {"reference's name changed", lostName,
       "AcDbBlockReference(732): BlockTableRecord *U99 is missing Invalid Set to *U5", leaderEntities},
      {"two blocks nothing references", twoUnreferenced,
       "AcDbBlockReference(732): BlockTableRecord *U99 is missing Invalid Set to *U6", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(heldBy(readPlainly(c.bytes).get()), c.held);
    RecoveryReport report;
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = recover(c.bytes, report); }), eOk);
    EXPECT_TRUE(reports(report, c.finding));
    EXPECT_EQ(heldBy(drawing.get()), c.held);
  }
}

// Damaged copies of a text and a binary sample: a cut one opens with recovery, which
// reports it short; one whose group code is no number fails saying so, with the line of
// the text file or the offset of the binary one where the recovery stopped, word for
// word: in the text file the recovery passes over the damaged code line and stops at the
// next record's name, read as a code; in the binary one, where the damage lies, also
// when the plain read fails at earlier damage the recovery mends.
TEST_F(DxfRecoveryTest, DamagedSamplesOpenOrSayWhereTheReadFailed)
{
  const std::string text = sampleBytes("example_r13.dxf");
  const std::size_t codeLine = text.find("\r\n 10\r\n", text.find("ENTITIES")) + 2;
  const std::size_t nextName = text.find("\r\n  0\r\n", codeLine) + 7;
  const std::string line = std::to_string(std::count(text.begin(), text.begin() + std::ptrdiff_t(nextName), '\n') + 1);
  const std::string binary = sampleBytes("example_2018.dxfb");
  const std::size_t firstEntity = binary.find(std::string("ENTITIES\0", 9)) + 9;
  // Its ENDSEC moved: the plain read fails at offset 5360, which the recovery mends.
  const std::string moved = hostileFixtureBytes("structure_2018_binary_endsec_moved.dxf");
  const std::size_t movedEntity = moved.find(std::string("ENTITIES\0", 9)) + 9;
  const std::string damaged = "The drawing is damaged and could not be recovered: ";
  const struct
  {
    const char* what;
    std::string bytes;
    // The message the drawing fails with; none when it opens.
    std::string failure;
  } cases[] = {
      {"text cut", text.substr(0, text.size() / 2), ""},
      {"sign before a group code", std::string(text).replace(codeLine, 3, "+10"),
       damaged + "Invalid group code (line " + line + ")"},
      {"word for a group code", std::string(text).replace(codeLine, 3, "abc"),
       damaged + "Invalid group code (line " + line + ")"},
      {"binary cut", binary.substr(0, binary.size() * 2 / 3), ""},
      {"binary group code out of range", std::string(binary).replace(firstEntity, 2, "\xff\x7f"),
       damaged + "Invalid group code (offset " + std::to_string(firstEntity) + ")"},
      {"binary group code out of range after mended damage", std::string(moved).replace(movedEntity, 2, "\xff\x7f"),
       damaged + "Invalid group code (offset " + std::to_string(movedEntity) + ")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecoveryReport report;
    try {
      const QvSmartPtr<QvDbDatabase> drawing = open(c.bytes, report);
      EXPECT_EQ(c.failure, "");
      EXPECT_TRUE(report.recovered);
      EXPECT_TRUE(reports(report, "Dxf file: File too short"));
      const QvSmartPtr<QvDbBlockTableRecord> model(drawing->modelSpaceRecordId().openObjectOrThrow(kForRead));
      EXPECT_FALSE(model->makeEntityIterator()->done());
    }
    catch (const QvError& error) {
      EXPECT_EQ(error.messageText().toUtf8(), c.failure);
    }
  }
}

// Blocks written with empty names, in their records, their BLOCKs and the dimensions that
// show them: each read gives each block an anonymous name of its own, the recovery
// reports it, and every block keeps its entities.
TEST_F(DxfRecoveryTest, NamelessBlocksTakeAnonymousNames)
{
  const std::string original = sampleBytes("example_2000.dxf");
  const std::string nameless = std::regex_replace(original, std::regex("\r\n\\*D[0-9]+\r\n"), "\r\n\r\n");
  ASSERT_NE(nameless, original);
  const QvSmartPtr<QvDbDatabase> whole = readPlainly(original);
  std::map<std::uint64_t, std::string> unnamed;
  for (const auto& [handle, count] : entitiesByBlock(whole.get())) {
    const QvSmartPtr<QvDbBlockTableRecord> block(
        whole->idFromHandle(QvDbHandleValue(handle)).openObjectOrThrow(kForRead));
    const std::string name = block->getName().toUtf8();
    if (name.starts_with("*D"))
      unnamed[handle] = name;
  }
  ASSERT_EQ(unnamed.size(), 10u);

  // The plain read names them too, warning the host.
  EXPECT_EQ(entitiesByBlock(readPlainly(nameless).get()), entitiesByBlock(whole.get()));
  RecoveryReport report;
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = recover(nameless, report); }), eOk);
  // The dimensions, which no name links to their blocks any more, take rebuilt ones
  // besides.
  std::map<std::uint64_t, int> recovered = entitiesByBlock(drawing.get());
  for (const auto& [handle, count] : entitiesByBlock(whole.get()))
    EXPECT_EQ(recovered[handle], count) << handle;
  EXPECT_EQ(recovered.size(), entitiesByBlock(whole.get()).size() + 10);
  std::set<std::string> names;
  for (const auto& [handle, name] : unnamed) {
    const QvSmartPtr<QvDbBlockTableRecord> block(
        drawing->idFromHandle(QvDbHandleValue(handle)).openObjectOrThrow(kForRead));
    const std::string given = block->getName().toUtf8();
    EXPECT_TRUE(std::regex_match(given, std::regex("\\*U[0-9]+"))) << given;
    EXPECT_TRUE(block->isAnonymous());
    names.insert(given);
    char id[32];
    std::snprintf(id, sizeof id, "(%llX)", static_cast<unsigned long long>(handle));
    EXPECT_TRUE(reports(report, "BLOCK_RECORD: " + std::string(id) + " Empty record name Set to " + given));
  }
  EXPECT_EQ(names.size(), unnamed.size());
  const std::vector<bool> shown = picture(drawing.get());
  EXPECT_GT(std::count(shown.begin(), shown.end(), true), 0);
}

// A block reference whose block name is empty: no file of this form links it to a block
// otherwise, so each read gives it a new empty anonymous block, which the recovery reports.
TEST_F(DxfRecoveryTest, NamelessReferencesTakeNewAnonymousBlocks)
{
  const std::string drawing = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                              "0\nINSERT\n5\n2A\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockReference\n2\n\n"
                              "10\n1\n20\n2\n30\n0\n0\nENDSEC\n0\nEOF\n";
  RecoveryReport report;
  QvSmartPtr<QvDbDatabase> recovered;
  ASSERT_EQ(errorCodeOf([&] { recovered = recover(drawing, report); }), eOk);
  const QvSmartPtr<QvDbDatabase> plain = readPlainly(drawing);
  for (QvDbDatabase* read : {recovered.get(), plain.get()}) {
    const QvSmartPtr<QvDbBlockReference> reference(
        read->idFromHandle(QvDbHandleValue(0x2A)).openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbBlockTableRecord> block(reference->blockTableRecord().openObjectOrThrow(kForRead));
    const std::string name = block->getName().toUtf8();
    EXPECT_TRUE(std::regex_match(name, std::regex("\\*U[0-9]+"))) << name;
    EXPECT_TRUE(block->isAnonymous());
    EXPECT_TRUE(block->makeEntityIterator()->done());
    if (read == recovered.get())
      EXPECT_TRUE(reports(report, "AcDbBlockReference(2A): Empty record name Invalid Set to " + name));
  }
}

// An R12 file makes its block records from its BLOCKs: a BLOCK without a name makes an
// anonymous block of its own, holding the BLOCK's entities, which the recovery reports as
// the later releases' nameless records; the INSERT whose name no longer reaches a block
// takes a new empty block of that name, reported.
TEST_F(DxfRecoveryTest, NamelessR12BlockTakesAnAnonymousName)
{
  const std::string named(kR12DrawingWithABlock);
  const std::string nameless = r12DrawingWithANamelessBlock();
  // The classes of the entities a block holds, by the block's name.
  const auto blockContents = [](QvDbDatabase* drawing) {
    std::map<std::string, std::vector<std::string>> contents;
    const QvSmartPtr<QvDbSymbolTable> blocks(drawing->databaseImpl()->blockTableId.openObjectOrThrow(kForRead));
    for (const QvDbObjectId& id : blocks->recordIds()) {
      const QvSmartPtr<QvDbBlockTableRecord> block(id.openObjectOrThrow(kForRead));
      std::vector<std::string>& classes = contents[block->getName().toUtf8()];
      for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step())
        classes.push_back(it->entity(kForRead)->classOf()->className().toUtf8());
    }
    return contents;
  };
  const std::vector<std::string> lineAndCircle{"AcDbLine", "AcDbCircle"};
  EXPECT_EQ(blockContents(readPlainly(named).get())["BLK"], lineAndCircle);

  RecoveryReport report;
  QvSmartPtr<QvDbDatabase> recovered;
  ASSERT_EQ(errorCodeOf([&] { recovered = recover(nameless, report); }), eOk);
  const QvSmartPtr<QvDbDatabase> plain = readPlainly(nameless);
  for (QvDbDatabase* read : {recovered.get(), plain.get()}) {
    std::map<std::string, std::vector<std::string>> contents = blockContents(read);
    const auto anonymous = std::find_if(contents.begin(), contents.end(),
                                        [](const auto& block) { return block.first.starts_with("*U"); });
    ASSERT_NE(anonymous, contents.end());
    EXPECT_TRUE(std::regex_match(anonymous->first, std::regex("\\*U[0-9]+"))) << anonymous->first;
    EXPECT_EQ(anonymous->second, lineAndCircle);
    EXPECT_TRUE(contents["BLK"].empty());
    const QvSmartPtr<QvDbBlockTableRecord> block(
        symbolTableRecordId(read->databaseImpl()->blockTableId, QvString::fromUtf8(anonymous->first))
            .openObjectOrThrow(kForRead));
    EXPECT_TRUE(block->isAnonymous());
    const QvSmartPtr<QvDbBlockReference> reference(
        QvSmartPtr<QvDbBlockTableRecord>(read->modelSpaceRecordId().openObjectOrThrow(kForRead))
            ->makeEntityIterator()
            ->entity(kForRead));
    ASSERT_TRUE(reference);
    EXPECT_EQ(QvSmartPtr<QvDbBlockTableRecord>(reference->blockTableRecord().openObjectOrThrow(kForRead))->getName(),
              u"BLK");
    if (read != recovered.get())
      continue;
    const auto idOf = [](const QvDbObject& object) {
      char id[32];
      std::snprintf(id, sizeof id, "(%llX)",
                    static_cast<unsigned long long>(object.objectImpl()->objectId().handleOf().value()));
      return std::string(id);
    };
    for (const std::string& finding :
         {"BLOCK_RECORD: " + idOf(*block) + " Empty record name Set to " + anonymous->first,
          "AcDbBlockReference" + idOf(*reference) + ": BlockTableRecord BLK is missing Invalid Created"})
      EXPECT_TRUE(reports(report, finding));
  }
}

// Dimensions whose block names are empty: no name links them to their blocks, so the
// recovery builds each one's block again from its definition points under a new
// anonymous name, reports it, and each dimension shows about where the sample's block
// showed it.
TEST_F(DxfRecoveryTest, DimensionsWithoutBlockNamesTakeRebuiltBlocks)
{
  const std::string original = sampleBytes("example_2000.dxf");
  const std::regex blockName("(AcDbDimension\r\n  2\r\n)\\*D[0-9]+\r\n");
  const std::string nameless = std::regex_replace(original, blockName, "$1\r\n");
  ASSERT_NE(nameless, original);
  const QvSmartPtr<QvDbDatabase> whole = readPlainly(original);
  RecoveryReport report;
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = recover(nameless, report); }), eOk);
  int dimensions = 0;
  std::set<std::string> names;
  for (QvSmartPtr<QvDbObjectIterator> it =
           QvSmartPtr<QvDbBlockTableRecord>(drawing->modelSpaceRecordId().openObjectOrThrow(kForRead))
               ->makeEntityIterator();
       !it->done(); it->step()) {
    const QvSmartPtr<QvDbDimension> dimension = QvDbDimension::cast(it->entity(kForRead).get());
    if (!dimension)
      continue;
    ++dimensions;
    const QvDbObjectId handle = dimension->objectImpl()->objectId();
    SCOPED_TRACE(handle.handleOf().value());
    const QvSmartPtr<QvDbBlockTableRecord> block(dimension->dimensionBlockId().openObjectOrThrow(kForRead));
    const std::string name = block->getName().toUtf8();
    EXPECT_TRUE(std::regex_match(name, std::regex("\\*D[0-9]+"))) << name;
    EXPECT_FALSE(block->makeEntityIterator()->done());
    names.insert(name);
    char id[32];
    std::snprintf(id, sizeof id, "(%llX)", static_cast<unsigned long long>(handle.handleOf().value()));
    EXPECT_TRUE(reports(report, dimension->classOf()->className().toUtf8() + id +
                                ": Empty record name Invalid Set to " + name));
    // Drawn from the rebuilt block, about where the sample's own block draws it (its
    // definition points left out).
    const QvSmartPtr<QvDbDimension> stored(whole->idFromHandle(handle.handleOf()).openObjectOrThrow(kForRead));
    const QvGeExtents3d rebuilt = extentsOfPieces(*dimension);
    const QvGeExtents3d saved = extentsOfPieces(*stored);
    const double size = saved.minPoint().distance(saved.maxPoint());
    EXPECT_LT(rebuilt.minPoint().distance(saved.minPoint()), 0.01 * size);
    EXPECT_LT(rebuilt.maxPoint().distance(saved.maxPoint()), 0.01 * size);
  }
  // The sample's nine dimensions and its arc length.
  EXPECT_EQ(dimensions, 10);
  EXPECT_EQ(names.size(), 10u);
}

// A shape file named by the path of the machine that saved the drawing is the file of
// that name beside the drawing; one found nowhere is named by the audit of the recovery,
// as its shapes draw nothing.
TEST_F(DxfRecoveryTest, TheAuditNamesAShapeFileFoundNowhere)
{
  const std::string windowsPath =
      replaced(sampleBytes("2000/entities-2d.dxf"), "  3\r\nes.shx\r\n", "  3\r\nD:\\Drawings\\es.shx\r\n");
  const std::string finding = "AcDbTextStyleTableRecord(38): Shape file D:\\Drawings\\es.shx not found";
  struct Case
  {
    const char* what;
    bool beside;
  };
  for (const Case& c : {Case{"found nowhere", false}, Case{"beside the drawing", true}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(m_folder.file("es.shx"));
    if (c.beside)
      m_folder.write("es.shx", "AutoCAD-86 shapes 1.0\r\n\x1a");
    RecoveryReport report;
    ASSERT_EQ(errorCodeOf([&] { recover(windowsPath, report); }), eOk);
    EXPECT_EQ(bool(reports(report, finding)), !c.beside) << ::testing::PrintToString(findings(report));
  }
}

namespace {

// An R2000 drawing of ellipses centred at (1, 2) with the major axis (2, 0) and a ratio
// of 1.0095, from the parameter 0.5 to 2.5: one written with both subclass markers, one
// without the ellipse's, one without any.
std::string ellipses(const std::string& ratio)
{
  const std::string geometry = "10\n1\n20\n2\n30\n0\n11\n2\n21\n0\n31\n0\n210\n0\n220\n0\n230\n1\n40\n" + ratio +
                               "\n41\n0.5\n42\n2.5\n";
  return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
         "0\nELLIPSE\n5\n2A\n100\nAcDbEntity\n8\n0\n100\nAcDbEllipse\n" +
         geometry + "0\nELLIPSE\n5\n2B\n100\nAcDbEntity\n8\n0\n" + geometry + "0\nELLIPSE\n5\n2C\n8\n0\n" + geometry +
         "0\nENDSEC\n0\nEOF\n";
}

// The point of the written ellipse at the parameter.
QvGePoint3d writtenPoint(double parameter)
{
  return QvGePoint3d(1.0 + 2.0 * std::cos(parameter), 2.0 + 2.0 * 1.0095 * std::sin(parameter), 0.0);
}

} // namespace

// An ellipse whose minor axis is a little longer than its major one loads with its axes
// swapped, drawing the curve the file describes, with or without its subclass markers,
// read plainly or recovered; the recovery reports the swap.
TEST_F(DxfRecoveryTest, EllipsesOfARatioAboveOneKeepTheirCurve)
{
  RecoveryReport report;
  QvSmartPtr<QvDbDatabase> recovered;
  ASSERT_EQ(errorCodeOf([&] { recovered = recover(ellipses("1.0095"), report); }), eOk);
  EXPECT_TRUE(reports(report, "AcDbEllipse(2B): RadiusRatio - 1.0095 Not 1e-06..1 Set to 0.990589"));
  for (const QvSmartPtr<QvDbDatabase>& drawing : {readPlainly(ellipses("1.0095")), recovered}) {
    for (const std::uint64_t handle : {0x2A, 0x2B, 0x2C}) {
      SCOPED_TRACE(handle);
      const QvSmartPtr<QvDbEllipse> ellipse(
          drawing->idFromHandle(QvDbHandleValue(handle)).openObjectOrThrow(kForRead));
      EXPECT_EQ(ellipse->objectImpl()->ownerId(), drawing->modelSpaceRecordId());
      EXPECT_NEAR(ellipse->radiusRatio(), 1.0 / 1.0095, 1e-12);
      QvGePoint3d start;
      QvGePoint3d end;
      ASSERT_EQ(ellipse->startPointOut(start), eOk);
      ASSERT_EQ(ellipse->endPointOut(end), eOk);
      EXPECT_LT(start.distance(writtenPoint(0.5)), 1e-9);
      EXPECT_LT(end.distance(writtenPoint(2.5)), 1e-9);
      // Every point of the loaded arc is a point of the written one.
      for (int i = 0; i <= 16; ++i) {
        const double parameter = ellipse->startParam() + (ellipse->endParam() - ellipse->startParam()) * i / 16.0;
        QvGePoint3d point;
        ASSERT_EQ(ellipse->pointForParameter(parameter, point), eOk);
        const double written = std::atan2((point.y - 2.0) / (2.0 * 1.0095), (point.x - 1.0) / 2.0);
        EXPECT_GE(written, 0.5 - 1e-9);
        EXPECT_LE(written, 2.5 + 1e-9);
        EXPECT_LT(point.distance(writtenPoint(written)), 1e-9);
      }
    }
  }
}

// A colour index and an extended-data group that a drawing cannot hold are repaired on
// a recovering load, each reported for the object read and counted; a plain read only
// warns the host and repairs the same.
TEST_F(DxfRecoveryTest, BadColourIndexesAndExtendedDataGroupsAreRecoveryFindings)
{
  const std::string bytes = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                            "0\nLINE\n5\n2A\n100\nAcDbEntity\n8\n0\n62\n300\n100\nAcDbLine\n10\n0\n20\n0\n30\n0\n"
                            "11\n1\n21\n1\n31\n0\n1001\nACAD\n1000\nkept\n1009\nlost\n0\nENDSEC\n0\nEOF\n";
  RecoveryReport report;
  QvSmartPtr<QvDbDatabase> recovered;
  ASSERT_EQ(errorCodeOf([&] { recovered = recover(bytes, report); }), eOk);
  EXPECT_TRUE(reports(report, "AcDbLine(2A): Color index 300 Not 1..255, ByBlock, or ByLayer Set to 256"));
  EXPECT_TRUE(reports(report, "AcDbLine(2A): XData contains invalid groupcode 1009 Invalid Removed"));
  for (const QvSmartPtr<QvDbDatabase>& drawing : {readPlainly(bytes), recovered}) {
    const QvSmartPtr<QvDbEntity> line(drawing->idFromHandle(QvDbHandleValue(0x2A)).openObjectOrThrow(kForRead));
    EXPECT_EQ(line->colorIndex(), 256);
    const QvSmartPtr<QvResBuf> xdata = line->getXData(u"ACAD");
    ASSERT_TRUE(xdata);
    ASSERT_TRUE(xdata->nextInChain());
    EXPECT_EQ(xdata->nextInChain()->getString(), QvString(u"kept"));
    EXPECT_FALSE(xdata->nextInChain()->nextInChain());
  }
}

namespace {

// What a drawing holds that damage to its structure must not lose: the entities of all
// its blocks and its layouts.
struct Contents
{
  int entities = 0;
  int layouts = 0;
  bool operator==(const Contents&) const = default;
};

Contents contentsOf(QvDbDatabase* drawing)
{
  Contents contents;
  const QvSmartPtr<QvDbSymbolTable> blocks(drawing->databaseImpl()->blockTableId.openObjectOrThrow(kForRead));
  for (const QvDbObjectId& id : blocks->recordIds()) {
    // Blocks that a read drops stay erased in the table.
    const QvSmartPtr<QvDbBlockTableRecord> block(kQvNoCheck, id.fetchObject(kForRead).get());
    for (QvSmartPtr<QvDbObjectIterator> it = block ? block->makeEntityIterator() : nullptr; it && !it->done(); it->step())
      ++contents.entities;
  }
  // R12 drawings keep no dictionaries.
  const QvSmartPtr<QvDbDictionary> root(kQvNoCheck, drawing->namedObjectsDictionaryId().fetchObject(kForRead).get());
  if (const QvSmartPtr<QvDbDictionary> layouts(kQvNoCheck, root ? root->openEntry(u"ACAD_LAYOUT", kForRead).get() : nullptr);
      layouts)
    contents.layouts = int(layouts->entryCount());
  return contents;
}

std::ostream& operator<<(std::ostream& out, const Contents& contents)
{
  return out << contents.entities << " entities, " << contents.layouts << " layouts";
}

// The bytes with the first group of the code and value (a text file's two lines, or a
// binary file's code and string) given the new value.
std::string withGroupValue(const std::string& bytes, int code, const std::string& value, const std::string& to)
{
  if (bytes.starts_with("AutoCAD Binary DXF")) {
    const std::string from = std::string(1, char(code)) + std::string(1, '\0') + value + std::string(1, '\0');
    return replaced(bytes, from, std::string(1, char(code)) + std::string(1, '\0') + to + std::string(1, '\0'));
  }
  char codeText[8];
  std::snprintf(codeText, sizeof codeText, "%3d", code);
  return replaced(bytes, std::string(codeText) + "\r\n" + value + "\r\n", std::string(codeText) + "\r\n" + to + "\r\n");
}

} // namespace

// Sections and tables whose names are damaged, a lost block record table and a root
// dictionary without its layout entry: the plain read refuses each naming the line, the
// recovery infers the section or table from what it holds, makes the records the blocks
// name or puts the entry back, reports it, and the drawing holds all the sound file's
// entities and layouts.
TEST_F(DxfRecoveryTest, DamagedSectionAndTableNamesAreInferred)
{
  const std::string text = sampleBytes("example_2018.dxf");
  const std::string binary = sampleBytes("example_2018.dxfb");
  const std::string layoutEntry = std::regex_replace(
      text, std::regex("  3\r\nACAD_LAYOUT\r\n350\r\n[0-9A-F]+\r\n"), "", std::regex_constants::format_first_only);
  const std::string sequence = "Bad Dxf sequence ";
  const std::size_t blockTable = text.find("  0\r\nTABLE\r\n  2\r\nBLOCK_RECORD\r\n");
  const std::string blockTableRemoved =
      std::string(text).erase(blockTable, text.find("ENDTAB\r\n", blockTable) + 8 - blockTable);
  struct Case
  {
    std::string what;
    const std::string& sample;
    std::string bytes;
    // The plain read's message; empty when it opens the drawing.
    std::string failure;
    std::string finding;
  };
  // The sample with the name of a section or table (by its group's code) given another,
  // which the plain read refuses at the place and the recovery infers there.
  const auto renamed = [&](const std::string& sample, const char* kind, const std::string& name, const std::string& to,
                           const std::string& place) {
    const std::string found = to.empty() ? " name empty" : " name " + to + " unknown";
    return Case{name + " as \"" + to + "\"", sample, withGroupValue(sample, 2, name, to),
                sequence + "(" + place + ": " + kind + " name \"" + to + "\" where " + name + " was expected)",
                name + ": " + place + " " + char(std::toupper(kind[0])) + std::string(kind + 1) + found + " Recovered"};
  };
  const Case cases[] = {
      renamed(text, "section", "CLASSES", "", "line 1125"),
      renamed(text, "section", "TABLES", "", "line 1659"),
      renamed(binary, "section", "ENTITIES", "", "offset 17017"),
      renamed(text, "section", "ENTITIES", "ENTITIE", "line 7675"),
      renamed(text, "section", "OBJECTS", "OBJECT", "line 39853"),
      renamed(text, "section", "BLOCKS", "BLOCK", "line 2769"),
      renamed(text, "section", "HEADER", "HEADE", "line 3"),
      renamed(text, "table", "BLOCK_RECORD", "BLOCK_RECOR", "line 2325"),
      renamed(text, "section", "TABLES", "TABLE", "line 1659"),
      {"layout entry removed", text, layoutEntry, "", "Database: ACAD_LAYOUT Entry missing Recovered"},
      {"block record table removed", text, blockTableRemoved,
       sequence + "(line 2341: a BLOCK of no block record where its block record was expected)",
       "*Model_Space: line 2341 Block record missing Recovered"},
  };
  std::map<const std::string*, Contents> sound;
  for (const std::string* sample : {&text, &binary})
    sound[sample] = contentsOf(readPlainly(*sample).get());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.bytes, c.sample);
    try {
      EXPECT_EQ(contentsOf(readPlainly(c.bytes).get()), sound[&c.sample]);
      EXPECT_EQ(c.failure, "");
    }
    catch (const QvError& error) {
      EXPECT_EQ(error.messageText().toUtf8(), c.failure);
    }
    RecoveryReport report;
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = recover(c.bytes, report); }), eOk);
    EXPECT_TRUE(reports(report, c.finding));
    EXPECT_EQ(contentsOf(drawing.get()), sound[&c.sample]);
  }
}

namespace {

// Copies of a drawing each with one edit to the structure of one section: its name
// emptied, cut by a letter or removed; its SECTION moved before its second record,
// swapped with its name or copied; and the last ENDTAB and ENDBLK each copied, or moved
// past the first record of the next section.
std::vector<std::pair<std::string, std::string>> sectionEdits(const std::string& bytes)
{
  const std::vector<FileGroup> groups = fileGroups(bytes);
  const auto span = [&](std::size_t index) { return groups[index + 1].at - groups[index].at; };
  // The groups of the index up to the next 0 group.
  const auto recordSpan = [&](std::size_t index) {
    std::size_t end = index + 1;
    while (groups[end].code != 0)
      ++end;
    return groups[end].at - groups[index].at;
  };
  const auto nextRecord = [&](std::size_t index) {
    while (groups[++index].code != 0) {
    }
    return index;
  };
  const auto moved = [&](std::size_t from, std::size_t length, std::size_t to) {
    std::string edited = bytes;
    edited.insert(to, bytes.substr(from, length));
    return edited.erase(to < from ? from + length : from, length);
  };
  const bool binary = bytes.starts_with("AutoCAD Binary DXF");
  std::vector<std::pair<std::string, std::string>> edits;
  std::size_t lastEndtab = 0;
  std::size_t lastEndblk = 0;
  std::vector<std::size_t> sections;
  for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
    if (groups[i].code == 0 && groups[i].text == "ENDTAB")
      lastEndtab = i;
    if (groups[i].code == 0 && groups[i].text == "ENDBLK")
      lastEndblk = i;
    if (groups[i].code == 0 && groups[i].text == "SECTION" && groups[i + 1].code == 2)
      sections.push_back(i);
  }
  for (const std::size_t i : sections) {
    const FileGroup& name = groups[i + 1];
    const std::string section = name.text;
    // The value of the name group: its text after the code's line or bytes.
    const std::size_t valueAt = binary ? name.at + 2 : bytes.find('\n', name.at) + 1;
    edits.emplace_back(section + " name emptied", std::string(bytes).erase(valueAt, section.size()));
    edits.emplace_back(section + " name cut", std::string(bytes).erase(valueAt + section.size() - 1, 1));
    edits.emplace_back(section + " name removed", std::string(bytes).erase(name.at, span(i + 1)));
    const std::size_t second = nextRecord(nextRecord(i + 1));
    edits.emplace_back(section + " SECTION moved", moved(groups[i].at, span(i), groups[second].at));
    edits.emplace_back(section + " SECTION swapped", moved(groups[i].at, span(i), groups[i + 2].at));
    edits.emplace_back(section + " SECTION copied", std::string(bytes).insert(groups[i].at, bytes.substr(groups[i].at, span(i))));
  }
  for (const std::size_t end : {lastEndtab, lastEndblk}) {
    const std::string what = groups[end].text;
    edits.emplace_back(what + " copied", std::string(bytes).insert(groups[end].at, bytes.substr(groups[end].at, recordSpan(end))));
    // Past the next section's SECTION, its name and its first record.
    std::size_t into = end;
    while (groups[into].text != "SECTION" || groups[into].code != 0)
      ++into;
    into = nextRecord(into + 1);
    edits.emplace_back(what + " moved", moved(groups[end].at, recordSpan(end), groups[nextRecord(into)].at));
  }
  return edits;
}

} // namespace

// Single edits to the structure of every section of text and binary samples of R12 to
// 2018: the window opens each with all the entities and layouts of the sound file,
// recovering what the plain read refuses, or the read fails naming its place.
TEST_F(DxfRecoveryTest, SectionStructureEditsOpenWithTheirContents)
{
  for (const char* sample : {"example_2018.dxf", "example_2018.dxfb", "example_2000.dxf", "example_r12.dxf"}) {
    const std::string original = sampleBytes(sample);
    const Contents sound = contentsOf(readPlainly(original).get());
    // The audit of a recovery mends the sound file too (it drops an R12 file's dimensions
    // of no style).
    RecoveryReport audited;
    const Contents recovered = contentsOf(recover(original, audited).get());
    for (const auto& [what, bytes] : sectionEdits(original)) {
      SCOPED_TRACE(std::string(sample) + ": " + what);
      RecoveryReport report;
      try {
        const QvSmartPtr<QvDbDatabase> drawing = open(bytes, report);
        const Contents opened = contentsOf(drawing.get());
        EXPECT_TRUE(opened == sound || (report.recovered && opened == recovered))
            << opened << "\n" << ::testing::PrintToString(findings(report));
      }
      catch (const QvError& error) {
        ADD_FAILURE() << error.messageText().toUtf8();
      }
    }
  }
}

// Structure records out of place that a recovery drops or reads anew: an ENDTAB before a
// section's name, a section's name after its first record, an ENDBLK among the entities.
// The plain read refuses each naming the line; the recovery reports what it did and the
// drawing holds all the sound file's entities.
TEST_F(DxfRecoveryTest, StrayStructureRecordsAreDroppedOrReadAnew)
{
  const std::string r12 = sampleBytes("example_r12.dxf");
  const std::string blocksName = "  2\nBLOCKS\n";
  const std::size_t blocksAt = r12.find(blocksName);
  std::string movedName = std::string(r12).erase(blocksAt, blocksName.size());
  movedName.insert(movedName.find("  0\nBLOCK\n", blocksAt + 1), blocksName);
  const std::string r2013 = sampleBytes("example_2013.dxf");
  const std::size_t endblk = r2013.find("  0\r\nENDBLK\r\n");
  const std::size_t endblkEnd = r2013.find("  0\r\n", endblk + 1);
  std::string movedEnd = r2013;
  const std::size_t entities = movedEnd.find("ENTITIES\r\n");
  movedEnd.insert(movedEnd.find("  0\r\n", entities + 20), r2013.substr(endblk, endblkEnd - endblk));
  movedEnd.erase(endblk, endblkEnd - endblk);
  std::ifstream fixture(hostileFixturesFolder() / "structure_r12_endtab_copied.dxf", std::ios::binary);
  const std::string copiedEndtab((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
  const struct
  {
    const char* what;
    std::string sample;
    std::string bytes;
    std::string failure;
    std::string finding;
  } cases[] = {
      {"ENDTAB copied before a section's name", sampleBytes("r12/Constraints.dxf"), copiedEndtab,
       "Bad Dxf sequence (line 1021: record \"ENDTAB\" where the section's name (group code 2) was expected)",
       "SECTION: line 1021 record \"ENDTAB\" out of place Skip"},
      {"BLOCKS name moved into its section", r12, movedName,
       "Bad Dxf sequence (line 961: record \"BLOCK\" where the section's name (group code 2) was expected)",
       "BLOCKS: line 961 Section name missing Recovered"},
      {"ENDBLK moved into the entities", r2013, movedEnd,
       "Bad Dxf sequence (line 7695: record \"ENDBLK\" where a record or ENDSEC was expected)",
       "ENTITIES: line 7695 record \"ENDBLK\" out of place Skip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plainReadFailure(c.bytes), c.failure);
    RecoveryReport audited;
    const Contents sound = contentsOf(recover(c.sample, audited).get());
    RecoveryReport report;
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = recover(c.bytes, report); }), eOk);
    EXPECT_TRUE(reports(report, c.finding));
    EXPECT_EQ(contentsOf(drawing.get()), sound);
  }
}

// R12 dimensions take their kind from the low four bits of their flags: the types past
// the ordinate one are no dimension, and the record is left out with a report, read
// plainly or recovered, where the other bits keep their kind.
TEST_F(DxfRecoveryTest, R12DimensionsOfNoKindAreLeftOut)
{
  std::string entities;
  for (const int flags : {1, 38, 7, 9, 15})
    entities += "0\nDIMENSION\n8\n0\n2\n\n10\n1\n20\n2\n30\n0\n11\n3\n21\n4\n31\n0\n70\n" +
                std::to_string(flags) + "\n13\n5\n23\n6\n33\n0\n14\n7\n24\n8\n34\n0\n";
  const std::string drawing =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities +
      "0\nENDSEC\n0\nEOF\n";
  RecoveryReport report;
  QvSmartPtr<QvDbDatabase> recovered;
  ASSERT_EQ(errorCodeOf([&] { recovered = recover(drawing, report); }), eOk);
  EXPECT_EQ(std::count_if(report.findings.begin(), report.findings.end(),
                          [](const QvString& line) { return line.toUtf8().starts_with("DIMENSION: ") &&
                                                            line.toUtf8().ends_with(" Invalid Skip"); }),
            3)
      << ::testing::PrintToString(findings(report));
  const QvSmartPtr<QvDbDatabase> plain = readPlainly(drawing);
  for (QvDbDatabase* read : {plain.get(), recovered.get()}) {
    std::vector<std::string> classes;
    const QvSmartPtr<QvDbBlockTableRecord> model(read->modelSpaceRecordId().openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbObjectIterator> it = model->makeEntityIterator(); !it->done(); it->step())
      classes.push_back(it->entity(kForRead)->classOf()->className().toUtf8());
    EXPECT_EQ(classes, (std::vector<std::string>{"AcDbAlignedDimension", "AcDbOrdinateDimension"}));
  }
}
