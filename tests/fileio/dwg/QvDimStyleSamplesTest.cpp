#include "database/core/QvDxfGroupCodes.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbDimStyleTable.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "DwgLoadingTestSupport.h"
#include "DxfTwinSupport.h"
#include "entities/QvDimArrowheads.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The dimension styles of the sample drawings, DWG and DXF, hold what their DXF twins
// give group by group; R12 styles take the drawing's text style and build the
// arrowheads they name.

namespace {

// Each sample with the DXF that gives its styles' values: its twin, or itself.
const struct
{
  const char* drawing;
  const char* twin;
} kStyleSamples[] = {
    {"example_r12.dxf", "example_r12.dxf"},   {"example_r13.dwg", "example_r13.dxf"},
    {"example_r13.dxf", "example_r13.dxf"},   {"example_r14.dwg", "example_r14.dxf"},
    {"example_r14.dxf", "example_r14.dxf"},   {"example_2000.dwg", "example_2000.dxf"},
    {"example_2000.dxf", "example_2000.dxf"}, {"example_2007.dwg", "example_2007.dxf"},
    {"example_2007.dxf", "example_2007.dxf"}, {"r12/Leader.dxf", "r12/Leader.dxf"},
};

std::string bytesOf(const std::string& sample)
{
  std::ifstream file(sampleFile(sample), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The text with the value line after the first code line "code" that follows the lines
// "after" (joined by "\n") replaced; the file's line ends are kept.
std::string withValue(std::string text, std::string after, const std::string& code, const std::string& value)
{
  const std::string end = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  for (std::size_t at = after.find('\n'); at != std::string::npos; at = after.find('\n', at + end.size()))
    after.replace(at, 1, end);
  std::size_t at = text.find(end + after + end);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no " << after;
    return text;
  }
  for (at += after.size() + 2 * end.size(); at < text.size();) {
    const std::size_t lineEnd = text.find(end, at);
    const std::size_t valueStart = lineEnd + end.size();
    const std::size_t valueEnd = text.find(end, valueStart);
    if (lineEnd == std::string::npos || valueEnd == std::string::npos)
      break;
    std::string line = text.substr(at, lineEnd - at);
    line.erase(0, line.find_first_not_of(' '));
    if (line == code) {
      text.replace(valueStart, valueEnd - valueStart, value);
      return text;
    }
    at = valueEnd + end.size();
  }
  ADD_FAILURE() << "no group " << code << " after " << after;
  return text;
}

std::vector<std::uint8_t> toBytes(const std::string& text)
{
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

QvSmartPtr<QvDbDimStyleTableRecord> styleNamed(QvDbDatabase* drawing, const QvString& name)
{
  return QvDbDimStyleTableRecord::cast(
      symbolTableRecordId(drawing->dimStyleTableId(), name).fetchObject(kForRead).get());
}

// One group of a twin's style record against the loaded style.
void expectGroup(const QvDimensionInfo& dims, const QvResBuf* item)
{
  const int code = item->restype();
  SCOPED_TRACE("group " + std::to_string(code));
  const QvDbObjectId* arrows[] = {&dims.DIMBLK, &dims.DIMBLK1, &dims.DIMBLK2};
  switch (code) {
  case 3:
    EXPECT_EQ(dims.DIMPOST, item->getString());
    return;
  case 4:
    EXPECT_EQ(dims.DIMAPOST, item->getString());
    return;
  case 5:
  case 6:
  case 7:
    EXPECT_EQ(arrowheadBlockNameOf(*arrows[code - 5]).compareNoCase(item->getString()), 0);
    return;
  case 270:
    EXPECT_EQ(dims.legacyDimunit(), item->getInt16());
    return;
  case 287:
    EXPECT_EQ(dims.legacyDimfit(), item->getInt16());
    return;
  default:
    break;
  }
  const QvSmartPtr<QvResBuf> loaded = dims.valueByDxfCode(code);
  ASSERT_TRUE(loaded);
  if (loaded->restype() == 1040) {
    // The twin may give a value its writer held in single precision.
    const double twin = item->getDouble();
    EXPECT_TRUE(std::fabs(loaded->getDouble() - twin) <= 1e-12 * std::max(1.0, std::fabs(twin)) ||
                loaded->getDouble() == double(float(twin)))
        << loaded->getDouble() << " / twin " << twin;
  }
  else if (loaded->restype() == 1005)
    EXPECT_EQ(loaded->getHandle().value(), item->getHandle().value());
  else
    EXPECT_EQ(loaded->getInt16(), item->getInt32());
}

using DimStyleSamplesTest = DwgLoadingTest;

}

TEST_F(DimStyleSamplesTest, StylesHoldTheValuesTheirFilesGive)
{
  for (const auto& sample : kStyleSamples) {
    SCOPED_TRACE(sample.drawing);
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = readSample(sample.drawing); }), eOk);
    const DxfTwin twin = readDxfTwin(sampleFile(sample.twin));
    const bool r12 = twin.header.at("ACADVER").front()->getString() == u"AC1009";
    int styles = 0;
    for (const DxfTwinRecord& record : twin.records) {
      if (record.section != "TABLES" || record.type != "DIMSTYLE")
        continue;
      SCOPED_TRACE(record.text(2));
      const QvSmartPtr<QvDbDimStyleTableRecord> style = styleNamed(drawing.get(), QvString::fromUtf8(record.text(2)));
      ASSERT_TRUE(style);
      ++styles;
      const QvDimensionInfo& dims = style->dimensionVariables();
      for (const QvSmartPtr<QvResBuf>& item : record.items) {
        const int code = item->restype();
        if (code != 2 && code != 70 && code != 100 && code != 102 && code != 105 && code != 330)
          expectGroup(dims, item.get());
      }
      // R12 styles take the drawing's text style.
      if (r12)
        EXPECT_EQ(style->getDimtxsty(), drawing->currentTEXTSTYLE());
      EXPECT_FALSE(style->getDimtxsty().isNullId());
    }
    EXPECT_GT(styles, 0);
  }
}

// An R2.6 drawing has no style table: its standard style carries the header's values.
TEST_F(DimStyleSamplesTest, TheStyleOfADrawingWithoutStylesHoldsItsHeaderValues)
{
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = readSample("r2.6/dim.dxf"); }), eOk);
  const QvSmartPtr<QvDbDimStyleTableRecord> style =
      QvDbDimStyleTableRecord::cast(drawing->currentDIMSTYLE().fetchObject(kForRead).get());
  ASSERT_TRUE(style);
  const DxfTwin twin = readDxfTwin(sampleFile("r2.6/dim.dxf"));
  const QvDimensionInfo& dims = style->dimensionVariables();
  const struct
  {
    const char* variable;
    int code;
  } variables[] = {{"DIMSCALE", 40}, {"DIMASZ", 41}, {"DIMEXO", 42}, {"DIMDLI", 43}, {"DIMEXE", 44},
                   {"DIMTXT", 140}, {"DIMCEN", 141}, {"DIMTSZ", 142}, {"DIMTIH", 73}, {"DIMTOH", 74},
                   {"DIMTAD", 77}, {"DIMALTD", 171}, {"DIMALTF", 143}, {"DIMLFAC", 144}};
  for (const auto& v : variables) {
    SCOPED_TRACE(v.variable);
    const QvSmartPtr<QvResBuf> value = twin.header.at(v.variable).front();
    value->setRestype(v.code);
    expectGroup(dims, value.get());
  }
  EXPECT_EQ(dims.DIMTXSTY, drawing->currentTEXTSTYLE());
}

TEST_F(DimStyleSamplesTest, NamedArrowheadsAreBuiltAndUnknownNamesLeaveTheDefault)
{
  // The R12 style names two predefined arrowheads the drawing lacks and one that exists
  // nowhere; the header names others.
  std::string text = bytesOf("r12/Leader.dxf");
  const std::string style = "DIMSTYLE\n  2\nSTANDARD";
  text = withValue(text, style, "5", "ARCHTICK");
  text = withValue(text, style, "6", "Dot");
  text = withValue(text, style, "7", "Feather");
  text = withValue(text, "$DIMBLK", "1", "Feather");
  text = withValue(text, "$DIMBLK2", "1", "Oblique");
  std::vector<std::uint8_t> bytes = toBytes(text);
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = readBytes(bytes); }), eOk);

  const QvDimensionInfo& dims = styleNamed(drawing.get(), u"STANDARD")->dimensionVariables();
  EXPECT_EQ(recordNameFromId(dims.DIMBLK), u"_ArchTick");
  EXPECT_EQ(recordNameFromId(dims.DIMBLK1), u"_Dot");
  EXPECT_TRUE(dims.DIMBLK2.isNullId());
  EXPECT_EQ(dims.DIMTXSTY, drawing->currentTEXTSTYLE());
  EXPECT_TRUE(drawing->currentDIMBLK().isNullId());
  EXPECT_EQ(recordNameFromId(drawing->currentDIMBLK2()), u"_Oblique");
  const QvSmartPtr<QvDbBlockTableRecord> dot(dims.DIMBLK1.openObjectOrThrow(kForRead));
  int entities = 0;
  for (auto it = dot->makeEntityIterator(); !it->done(); it->step())
    ++entities;
  EXPECT_EQ(entities, 2);
}

// The table's second list of styles takes what the file gives, whatever the count says.
TEST_F(DimStyleSamplesTest, TheStyleTableKeepsIdsBeyondOrWithoutItsCount)
{
  const std::string original = bytesOf("example_2000.dxf");
  for (const char* count : {"     1", "     0", "    -1"}) {
    SCOPED_TRACE(count);
    std::vector<std::uint8_t> bytes = toBytes(withValue(original, "AcDbDimStyleTable", "71", count));
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = readBytes(bytes); }), eOk);
    const QvSmartPtr<QvDbDimStyleTable> table(drawing->dimStyleTableId().openObjectOrThrow(kForRead));
    const auto* data = static_cast<const QvDbDimStyleTableImpl*>(table->tableImpl());
    const QvDbObjectId style = symbolTableRecordId(drawing->dimStyleTableId(), u"ISO-25");
    // The id of group 340, then the style the table took in.
    ASSERT_EQ(data->extraRecordIds.length(), 2u);
    EXPECT_EQ(data->extraRecordIds[0], style);
    EXPECT_EQ(data->extraRecordIds[1], style);
  }
}
