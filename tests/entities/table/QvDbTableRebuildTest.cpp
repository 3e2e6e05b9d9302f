#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbTrace.h"
#include "entities/table/TableTestSupport.h"
#include "entities/text/QvDbMText.h"
#include "objects/fields/QvDbField.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

// The table's block written anew from its grid: backgrounds, contents and grid lines,
// in the stored drawings as the saving program wrote them.

namespace {

struct BlockLine
{
  QvGePoint3d from, to;
  std::string layer;
  std::int16_t color;
  std::int16_t lineweight;
};

struct BlockText
{
  QvGePoint3d location;
  double height;
  std::string contents;
};

struct BlockContents
{
  std::vector<QvDbObjectId> ids;
  std::vector<BlockLine> lines;
  std::vector<BlockText> texts;
  int solids = 0;
};

std::string layerNameOf(const QvDbEntity* entity)
{
  const QvSmartPtr<QvDbLayerTableRecord> layer(entity->getLayerId().openObjectOrThrow(kForRead).get());
  return layer->getName().toUtf8();
}

BlockContents contentsOf(const QvDbTable* table)
{
  BlockContents contents;
  const QvSmartPtr<QvDbBlockTableRecord> block(table->blockTableRecord().openObjectOrThrow(kForRead).get());
  for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step()) {
    contents.ids.push_back(it->objectId());
    const QvSmartPtr<QvDbEntity> entity = it->entity(kForRead);
    if (const QvSmartPtr<QvDbLine> line = QvDbLine::cast(entity.get()))
      contents.lines.push_back(
          {line->startPoint(), line->endPoint(), layerNameOf(line.get()), line->colorIndex(), line->lineWeight()});
    else if (const QvSmartPtr<QvDbMText> text = QvDbMText::cast(entity.get()))
      contents.texts.push_back({text->locationPoint(), text->textHeight(), text->contents().toUtf8()});
    else if (QvDbSolid::cast(entity.get()))
      ++contents.solids;
  }
  return contents;
}

// The lines joined where they run on along one straight line with the same look;
// lines of no length are left out.
std::vector<BlockLine> joined(const std::vector<BlockLine>& lines)
{
  using Key = std::tuple<long long, long long, std::string, int, int>;
  std::map<Key, std::vector<std::pair<double, double>>> runs;
  std::map<Key, std::pair<QvGeVector3d, QvGeVector3d>> frames;
  for (const BlockLine& line : lines) {
    QvGeVector3d along = line.to - line.from;
    if (along.norm() < 1e-9)
      continue;
    along /= along.norm();
    if (along.x < -1e-9 || (std::fabs(along.x) <= 1e-9 && along.y < 0))
      along = -along;
    const QvGeVector3d across(-along.y, along.x, 0.0);
    const double offset = (line.from - QvGePoint3d::originPoint).dot(across);
    const Key key{std::llround(std::atan2(along.y, along.x) * 1e6), std::llround(offset * 1e6), line.layer,
                  line.color, line.lineweight};
    double a = (line.from - QvGePoint3d::originPoint).dot(along);
    double b = (line.to - QvGePoint3d::originPoint).dot(along);
    runs[key].emplace_back(std::min(a, b), std::max(a, b));
    frames[key] = {along, across * offset};
  }
  std::vector<BlockLine> result;
  for (auto& [key, intervals] : runs) {
    std::sort(intervals.begin(), intervals.end());
    const auto& [along, base] = frames[key];
    std::vector<std::pair<double, double>> merged;
    for (const auto& interval : intervals) {
      if (!merged.empty() && interval.first <= merged.back().second + 1e-6)
        merged.back().second = std::max(merged.back().second, interval.second);
      else
        merged.push_back(interval);
    }
    for (const auto& [a, b] : merged)
      result.push_back({QvGePoint3d::originPoint + base + along * a, QvGePoint3d::originPoint + base + along * b,
                        std::get<2>(key), std::int16_t(std::get<3>(key)), std::int16_t(std::get<4>(key))});
  }
  return result;
}

// The first table of the drawing's model space.
QvSmartPtr<QvDbTable> firstTable(QvDbDatabase* drawing)
{
  const QvSmartPtr<QvDbBlockTableRecord> model(modelSpaceRecordId(drawing).openObjectOrThrow(kForRead).get());
  for (QvSmartPtr<QvDbObjectIterator> it = model->makeEntityIterator(); !it->done(); it->step()) {
    if (const QvSmartPtr<QvDbTable> table = QvDbTable::cast(it->entity(kForWrite).get()))
      return table;
  }
  return nullptr;
}

}

TEST_F(TableTest, ATwoByTwoTableDrawsTwelveLinesAndItsTexts)
{
  QvSmartPtr<QvDbTable> table = newTable(2, 2, 3.0, 1.0);
  table->putCellText(0, 0, u"A");
  table->putCellText(1, 1, u"B");
  ASSERT_EQ(table->rebuildBlock(true), eOk);
  EXPECT_EQ(table->tableImpl()->tableValueFlags, 6 + 0x10);
  const BlockContents first = contentsOf(table.get());
  EXPECT_EQ(first.lines.size(), 12u);
  EXPECT_EQ(first.texts.size(), 2u);
  EXPECT_EQ(first.solids, 0);
  EXPECT_EQ(joined(first.lines).size(), 6u);

  ASSERT_EQ(table->rebuildBlock(true), eOk);
  EXPECT_EQ(contentsOf(table.get()).ids, first.ids);

  // Unless forced, only a change of the graphics rebuilds.
  table->putCellText(1, 0, u"C");
  table->objectImpl()->setStatus(kStatusGraphicsChanged, false);
  ASSERT_EQ(table->rebuildBlock(false), eOk);
  EXPECT_EQ(contentsOf(table.get()).texts.size(), 2u);
}

// A text cell holding a field shows the field's text, also when its own value is empty;
// the field stays the table's.
TEST_F(TableTest, FieldCellsShowTheirFieldsText)
{
  QvSmartPtr<QvDbTable> table = newTable(1, 2, 3.0, 1.0);
  const auto fieldOf = [&](const char16_t* shown) {
    QvSmartPtr<QvDbField> field = QvDbField::makeObject();
    field->setEvaluatorId(u"AcVar");
    field->setFieldCode(u"\\AcVar Author");
    field->setValueString(shown);
    return m_database->addObject(field.get(), table->selfId());
  };
  const QvDbObjectId ann = fieldOf(u"Ann");
  table->putCellFieldId(0, 0, ann);
  table->putCellText(0, 1, u"own text");
  table->putCellFieldId(0, 1, fieldOf(u"Bea"));
  ASSERT_EQ(table->rebuildBlock(true), eOk);
  std::vector<std::string> shown;
  for (const BlockText& text : contentsOf(table.get()).texts)
    shown.push_back(text.contents);
  EXPECT_EQ(shown, (std::vector<std::string>{"Ann", "Bea"}));
  EXPECT_EQ(QvSmartPtr<QvDbField>(ann.openObjectOrThrow(kForRead))->objectImpl()->ownerId(), table->selfId());

  // Each cell's text holds a copy of its field as its own: it draws on the field's
  // background and follows the field. Rebuilt, the texts hold fresh copies and the
  // table's fields stay.
  for (int rebuild = 0; rebuild < 2; ++rebuild) {
    SCOPED_TRACE(rebuild);
    std::vector<std::string> held;
    for (const QvDbObjectId& id : contentsOf(table.get()).ids) {
      const QvSmartPtr<QvDbMText> text = QvDbMText::cast(id.fetchObject(kForRead).get());
      if (!text)
        continue;
      const QvSmartPtr<QvDbField> field = QvDbField::cast(text->getFieldId(u"TEXT", kForRead).get());
      ASSERT_TRUE(field);
      EXPECT_NE(field->objectImpl()->objectId(), ann);
      held.push_back(field->valueString().toUtf8());
    }
    EXPECT_EQ(held, (std::vector<std::string>{"Ann", "Bea"}));
    ASSERT_EQ(table->rebuildBlock(true), eOk);
    EXPECT_FALSE(ann.wasErased());
  }
}

TEST_F(TableTest, AMergedCellDrawsOneBackgroundAcrossItsRange)
{
  QvSmartPtr<QvDbTable> table = newTable(2, 2, 3.0, 1.0);
  table->mergeRange(0, 0, 0, 1);
  table->putRowTypeFillNone(false, 7);
  ASSERT_EQ(table->rebuildBlock(true), eOk);
  const BlockContents contents = contentsOf(table.get());
  EXPECT_EQ(contents.solids, 3);
  EXPECT_EQ(contents.lines.size(), 11u);
  const QvSmartPtr<QvDbBlockTableRecord> block(table->blockTableRecord().openObjectOrThrow(kForRead).get());
  const QvSmartPtr<QvDbSolid> background = QvDbSolid::cast(block->makeEntityIterator()->entity(kForRead).get());
  ASSERT_TRUE(background);
  EXPECT_LE(background->getPointAt(3).distance({6.0, -1.0, 0.0}), 1e-9);
}

TEST_F(TableTest, RowsRunningUpLieAboveTheOrigin)
{
  QvSmartPtr<QvDbTable> table = newTable(2, 1, 3.0, 1.0);
  table->putFlowDirection(1);
  table->putCellText(1, 0, u"Up");
  ASSERT_EQ(table->rebuildBlock(true), eOk);
  EXPECT_EQ(table->tableImpl()->tableValueFlags, 6);
  const BlockContents contents = contentsOf(table.get());
  ASSERT_EQ(contents.texts.size(), 1u);
  EXPECT_GT(contents.texts[0].location.y, 1.0);
  double top = 0.0;
  for (const BlockLine& line : contents.lines)
    top = std::max({top, line.from.y, line.to.y});
  EXPECT_DOUBLE_EQ(top, 2.0);
}

TEST_F(TableTest, HiddenLinesStayOnDefpointsInColourEight)
{
  QvSmartPtr<QvDbTable> table = newTable(3, 2, 3.0, 1.0);
  table->putGridHidden(true, kGridInsideVertical, kTableDataRow);
  ASSERT_EQ(table->rebuildBlock(true), eOk);
  const BlockContents contents = contentsOf(table.get());
  int hidden = 0;
  for (const BlockLine& line : contents.lines) {
    if (line.layer != "Defpoints")
      continue;
    ++hidden;
    EXPECT_EQ(line.color, 8);
    EXPECT_DOUBLE_EQ(line.from.x, 3.0);
  }
  EXPECT_EQ(hidden, 1);
}

TEST_F(TableTest, TheSampleTablesRebuildIntoTheirStoredBlocks)
{
  for (const char* name : {"example_2007.dwg", "example_2004.dwg", "example_2007.dxf"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(name);
    ASSERT_TRUE(drawing);
    const QvSmartPtr<QvDbTable> table = firstTable(drawing.get());
    ASSERT_TRUE(table);
    const BlockContents stored = contentsOf(table.get());
    ASSERT_EQ(table->rebuildBlock(true), eOk);
    const BlockContents rebuilt = contentsOf(table.get());

    // The saving program joins the segments of a grid line into one line.
    const std::vector<BlockLine> expected = joined(stored.lines);
    const std::vector<BlockLine> actual = joined(rebuilt.lines);
    ASSERT_EQ(actual.size(), expected.size());
    for (const BlockLine& line : expected) {
      const bool found = std::any_of(actual.begin(), actual.end(), [&](const BlockLine& other) {
        return other.layer == line.layer && other.color == line.color && other.lineweight == line.lineweight &&
               ((other.from.distance(line.from) <= 1e-6 && other.to.distance(line.to) <= 1e-6) ||
                (other.from.distance(line.to) <= 1e-6 && other.to.distance(line.from) <= 1e-6));
      });
      EXPECT_TRUE(found) << "line (" << line.from.x << " " << line.from.y << ") (" << line.to.x << " " << line.to.y
                         << ") on " << line.layer;
    }
    ASSERT_EQ(rebuilt.texts.size(), stored.texts.size());
    for (std::size_t i = 0; i < stored.texts.size(); ++i) {
      EXPECT_EQ(rebuilt.texts[i].contents, stored.texts[i].contents);
      EXPECT_DOUBLE_EQ(rebuilt.texts[i].height, stored.texts[i].height);
      EXPECT_LE(rebuilt.texts[i].location.distance(stored.texts[i].location), stored.texts[i].height)
          << stored.texts[i].contents;
    }
    // The first entities keep the stored ids; a second rebuild keeps them all.
    EXPECT_TRUE(std::equal(stored.ids.begin(), stored.ids.end(), rebuilt.ids.begin()));
    ASSERT_EQ(table->rebuildBlock(true), eOk);
    EXPECT_EQ(contentsOf(table.get()).ids, rebuilt.ids);
  }
}

TEST_F(TableTest, SpansOutsideTheGridDrawAsSingleCellsOrStopAtItsEdge)
{
  const struct
  {
    std::int32_t width, height;
    std::size_t lines;
  } cases[] = {{0, 1, 12}, {1, -3, 12}, {0x7FFFFFFF, 1, 13}, {1, 0x7FFFFFFF, 13}};
  for (const auto& c : cases) {
    QvSmartPtr<QvDbTable> table = newTable(2, 2, 3.0, 1.0);
    QvTableCell* cell = table->tableImpl()->cellAt(0, 0);
    cell->mergedWidth = c.width;
    cell->mergedHeight = c.height;
    ASSERT_EQ(table->rebuildBlock(true), eOk);
    // A range cut at the edge covers no cell: the cells under it draw their own lines.
    EXPECT_EQ(contentsOf(table.get()).lines.size(), c.lines) << c.width << " x " << c.height;
  }
}
