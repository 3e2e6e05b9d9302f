#include "database/core/QvDbXrecord.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "entities/EntityTestSupport.h"
#include "entities/table/QvDbTable.h"
#include "geometry/QvGeExtents3d.h"
#include "graphics/gs/SampleDeviceTestSupport.h"
#include "objects/styles/QvDbTableStyle.h"
#include "runtime/QvFlatMemStream.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

// The table of the sample drawings (one table of 20 rows and 9 columns, "Tavolo 3", with
// its style) read whole through the host, DWG against DXF, and drawn from its stored block.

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
    const QvSmartPtr<QvDbTableStyle> style(kQvNoCheck, table->styleId().openObjectOrThrow(kForRead).get());
    ASSERT_TRUE(style);
    EXPECT_EQ(style->styleName().toUtf8(), "Standard");
    EXPECT_EQ(keptRecordText(style.get()).find("ACAD_ROUNDTRIP_PRE2007"), std::string::npos);
    for (const std::string& warning : m_warnings)
      ADD_FAILURE() << warning;
    summaries[name] = tableSummary(table.get());
    // The stored block draws the grid from the position: right along the widths, down
    // along the heights.
    QvStaticRxObject<QvGiContextForDbDatabase> context;
    context.bindDatabase(m_drawing.get());
    QvGeExtents3d extents;
    EXPECT_TRUE(drawnExtents(context, *table, extents));
    context.bindDatabase(nullptr);
    const QvGePoint3d corner = table->position();
    EXPECT_TRUE(extents.minPoint().coincides(corner + QvGeVector3d(0.0, -182.0, 0.0)))
        << extents.minPoint().x << " " << extents.minPoint().y;
    EXPECT_TRUE(extents.maxPoint().coincides(corner + QvGeVector3d(571.5, 0.0, 0.0)))
        << extents.maxPoint().x << " " << extents.maxPoint().y;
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

// The table of the 2000 sample, whose cells keep values of kind 512 for newer releases,
// copies through the copy filer of every version with its cells.
TEST_F(TableSampleTest, TheSampleTableCopiesThroughTheCopyFilerOfEveryVersion)
{
  for (const char* name : {"example_2000.dxf", "example_2000.dwg"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(name);
    const QvSmartPtr<QvDbTable> table =
        QvDbTable::cast(drawing->idFromHandle(QvDbHandleValue(0x4F2)).openObjectOrThrow(kForRead).get());
    ASSERT_TRUE(table);
    for (const int version : kDwgBranches) {
      SCOPED_TRACE(version);
      QvDbDwgCopyFiler filer(drawing.get());
      filer.setDwgVersion(version, 0);
      table->writeDwg(&filer);
      filer.rewind();
      const QvSmartPtr<QvDbTable> copy = QvDbTable::makeObject();
      drawing->addObject(copy.get());
      ASSERT_EQ(errorCodeOf([&] { copy->readDwg(&filer); }), eOk);
      ASSERT_EQ(copy->numRows(), table->numRows());
      ASSERT_EQ(copy->numColumns(), table->numColumns());
      for (std::uint32_t row = 0; row < table->numRows(); ++row)
        for (std::uint32_t column = 0; column < table->numColumns(); ++column)
          EXPECT_EQ(copy->cellText(row, column).toUtf8(), table->cellText(row, column).toUtf8());
    }
  }
}

// A table read without its block (another writer's file, a recovered one) writes it from
// its grid once the load ends, reported to the host, and draws its grid as the untouched
// sample does: the 2007 sample with its block's entities removed, and the sample's table
// whose block is gone when the pass after its load runs.
TEST_F(TableSampleTest, ATableReadWithoutItsBlockRebuildsItAfterTheLoad)
{
  std::ifstream in(sampleFile("example_2007.dxf"), std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto read = [&](std::string bytes) {
    m_warnings.clear();
    m_drawing = m_database->hostServices()->makeDatabase(false, 0);
    m_drawing->readFromStream(
        QvFlatMemStream::makeStream(reinterpret_cast<std::uint8_t*>(bytes.data()), std::uint32_t(bytes.size())).get(),
        false, nullptr, QvString());
    const auto tables =
        entityValuesByHandle<QvDbTable>(m_drawing.get(), [](QvDbTable* table) { return QvSmartPtr<QvDbTable>(table); });
    EXPECT_EQ(tables.size(), 1u);
    return tables.empty() ? QvDbObjectId() : tables.begin()->second->selfId();
  };
  const auto expectRebuilt = [&](const QvDbObjectId& id, const std::string& report) {
    const QvSmartPtr<QvDbTable> opened(id.openObjectOrThrow(kForRead));
    const QvDbTable& table = *opened;
    const QvSmartPtr<QvDbBlockTableRecord> block(table.blockTableRecord().openObjectOrThrow(kForRead));
    EXPECT_FALSE(block->makeEntityIterator()->done());
    EXPECT_EQ(std::count_if(m_warnings.begin(), m_warnings.end(),
                            [&](const std::string& warning) {
                              return warning.find(report) != std::string::npos &&
                                     warning.find("Rebuilt from the table's grid") != std::string::npos;
                            }),
              1)
        << (m_warnings.empty() ? std::string() : m_warnings.back());
    QvStaticRxObject<QvGiContextForDbDatabase> context;
    context.bindDatabase(m_drawing.get());
    QvGeExtents3d extents;
    EXPECT_TRUE(drawnExtents(context, table, extents));
    context.bindDatabase(nullptr);
    const QvGePoint3d corner = table.position();
    EXPECT_TRUE(extents.minPoint().coincides(corner + QvGeVector3d(0.0, -182.0, 0.0)))
        << extents.minPoint().x << " " << extents.minPoint().y;
    EXPECT_TRUE(extents.maxPoint().coincides(corner + QvGeVector3d(571.5, 0.0, 0.0)))
        << extents.maxPoint().x << " " << extents.maxPoint().y;
  };

  const QvDbObjectId intact = read(text);
  ASSERT_FALSE(intact.isNullId());
  {
    const QvSmartPtr<QvDbTable> table(intact.openObjectOrThrow(kForWrite));
    table->tableImpl()->blockRecordId = QvDbObjectId();
  }
  rebuildMissingTableBlocksAfterLoad(m_drawing.get(), nullptr);
  expectRebuilt(intact, "BlockTableRecord (0) is missing");

  const std::size_t blockStart = text.find("AcDbBlockBegin\r\n  2\r\n*T14\r\n");
  ASSERT_NE(blockStart, std::string::npos);
  const std::size_t firstEntity = text.find("  0\r\n", blockStart);
  const std::size_t blockEnd = text.find("  0\r\nENDBLK\r\n", blockStart);
  ASSERT_LT(firstEntity, blockEnd);
  text.erase(firstEntity, blockEnd - firstEntity);
  QvDbObjectId emptied;
  ASSERT_EQ(errorCodeOf([&] { emptied = read(text); }), eOk);
  ASSERT_FALSE(emptied.isNullId());
  expectRebuilt(emptied, "BlockTableRecord (");
}
