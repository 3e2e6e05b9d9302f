#include "entities/EntityTestSupport.h"
#include "entities/QvDbLoadChecks.h"
#include "entities/table/QvDbTable.h"
#include "QvTestSupport.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

// The cell texts of the sample drawings' tables, as drawn, kept in a reviewed list.

namespace {

class SampleTableTextsTest : public EntityTest
{
};

// Every cell text of every table of the drawing, in handle order, one line a cell.
std::string cellTextsOf(QvDbDatabase* drawing)
{
  std::vector<QvDbObjectId> ids = loadedObjectIds<QvDbTable>(drawing);
  std::sort(ids.begin(), ids.end(),
            [](const QvDbObjectId& a, const QvDbObjectId& b) { return a.handleOf() < b.handleOf(); });
  std::ostringstream out;
  for (const QvDbObjectId& id : ids) {
    const QvSmartPtr<QvDbTable> table(id.openObjectOrThrow(kForRead));
    for (std::uint32_t row = 0; row < table->numRows(); ++row)
      for (std::uint32_t column = 0; column < table->numColumns(); ++column)
        out << id.handleOf().toText().toUtf8() << ' ' << row << ' ' << column << ' '
            << table->cellText(row, column).toUtf8() << '\n';
  }
  return out.str();
}

TEST_F(SampleTableTextsTest, TablesShowTheCellTextsTheyShowed)
{
  const char* const samples[] = {"example_2000.dwg", "example_2000.dxf", "example_2004.dwg",
                                 "example_2004.dxf", "example_2007.dwg", "example_2007.dxf",
                                 "example_2010.dxf", "example_2013.dxf", "example_2018.dxf"};
  std::ostringstream all;
  for (const char* sample : samples) {
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(sample);
    ASSERT_TRUE(drawing) << sample;
    all << "# " << sample << '\n' << cellTextsOf(drawing.get());
  }
  const std::filesystem::path kept = std::filesystem::path(testDataFolder()) / "tables" / "sample-cell-texts.txt";
  std::ifstream in(kept, std::ios::binary);
  ASSERT_TRUE(in) << kept;
  std::ostringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(all.str(), expected.str());
}

} // namespace
