#include "database/core/QvDbXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "entities/EntityTestSupport.h"
#include "entities/table/QvDbTable.h"
#include "objects/styles/QvDbTableStyle.h"

#include <map>
#include <sstream>
#include <string>

// The table of the sample drawings (one table of 20 rows and 9 columns, "Tavolo 3", with
// its style) read whole through the host, DWG against DXF.

namespace {

const char* const kTableSamples[] = {"example_2000.dwg", "example_2000.dxf", "example_2004.dwg", "example_2004.dxf",
                                     "example_2007.dwg", "example_2007.dxf", "example_2010.dxf", "example_2013.dxf",
                                     "example_2018.dxf", "example_2000.dxfb"};

// Sizes, cell texts, merges and override words of a table, one text to compare.
std::string tableSummary(const QvDbTable* table)
{
  const QvDbTableImpl* d = table->tableImpl();
  std::ostringstream out;
  out << d->numRows << "x" << d->numColumns << " flags " << d->tableOverrideFlags << " "
      << d->borderColorOverrideFlags << " " << d->borderLineweightOverrideFlags << " "
      << d->borderVisibilityOverrideFlags << "\nheights";
  for (double height : d->rowHeights)
    out << " " << height;
  out << "\nwidths";
  for (double width : d->columnWidths)
    out << " " << width;
  for (std::uint32_t r = 0; r < d->numRows; ++r) {
    out << "\n";
    for (std::uint32_t c = 0; c < d->numColumns; ++c) {
      const QvTableCell& cell = *d->cellAt(r, c);
      out << "[" << QvDbTableImpl::cellValueText(cell).toUtf8() << " " << cell.mergedWidth << "x" << cell.mergedHeight
          << (cell.isMerged ? " m" : "") << " " << cell.cellOverrideFlags << "/" << cell.cellOverrides.size() << " e"
          << cell.edgeFlags << "/" << int(cell.virtualEdgeFlags) << "]";
    }
  }
  return out.str();
}

class TableSampleTest : public EntityTest
{
protected:
  void TearDown() override
  {
    m_drawing = nullptr;
    EntityTest::TearDown();
  }

  // The one table of the sample, open for read.
  QvSmartPtr<QvDbTable> sampleTable(const std::string& name)
  {
    m_drawing = readSampleDrawing(name);
    const auto tables = entityValuesByHandle<QvDbTable>(m_drawing.get(), [](QvDbTable* table) {
      return QvSmartPtr<QvDbTable>(table);
    });
    EXPECT_EQ(tables.size(), 1u) << name;
    return tables.empty() ? QvSmartPtr<QvDbTable>() : tables.begin()->second;
  }

  // The groups 102 of the object's round-trip record; empty without one.
  static std::string keptRecordText(const QvDbObject* object)
  {
    std::string text;
    const QvSmartPtr<QvDbDictionary> extension(kQvNoCheck, object->extensionDictionaryId().fetchObject(kForRead).get());
    const QvSmartPtr<QvDbXrecord> record(
        kQvNoCheck, extension ? extension->openEntry(u"ACAD_XREC_ROUNDTRIP", kForRead).get() : nullptr);
    if (!record)
      return text;
    const QvSmartPtr<QvResBuf> chain = record->dataChain();
    for (const QvResBuf* item = chain.get(); item; item = item->nextInChain())
      if (item->restype() == 102)
        text += item->getString().toUtf8() + " ";
    return text;
  }

  QvSmartPtr<QvDbDatabase> m_drawing;
};

}

TEST_F(TableSampleTest, SampleTablesLoadWithTheirStyleAndTwinsAgree)
{
  std::map<std::string, std::string> summaries;
  for (const char* name : kTableSamples) {
    SCOPED_TRACE(name);
    m_warnings.clear();
    const QvSmartPtr<QvDbTable> table = sampleTable(name);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->numRows(), 20u);
    EXPECT_EQ(table->numColumns(), 9u);
    EXPECT_EQ(table->cellText(0, 0).toUtf8(), "test");
    const QvSmartPtr<QvDbTableStyle> style(kQvNoCheck, table->tableStyle().openObjectOrThrow(kForRead).get());
    ASSERT_TRUE(style);
    EXPECT_EQ(style->styleName().toUtf8(), "Standard");
    EXPECT_EQ(keptRecordText(style.get()).find("ACAD_ROUNDTRIP_PRE2007"), std::string::npos);
    for (const std::string& warning : m_warnings)
      ADD_FAILURE() << warning;
    summaries[name] = tableSummary(table.get());
    // Files of 2004 and older give back what they kept for newer ones, and lose the record.
    const std::string kept = keptRecordText(table.get());
    EXPECT_EQ(kept.find("ACAD_ROUNDTRIP_PRE2007"), std::string::npos) << kept;
  }
  for (const char* version : {"2000", "2004", "2007"}) {
    const std::string base = std::string("example_") + version;
    EXPECT_EQ(summaries[base + ".dwg"], summaries[base + ".dxf"]) << version;
  }
  EXPECT_EQ(summaries["example_2000.dwg"], summaries["example_2000.dxfb"]);
  EXPECT_EQ(summaries["example_2007.dxf"], summaries["example_2018.dxf"]);
}
