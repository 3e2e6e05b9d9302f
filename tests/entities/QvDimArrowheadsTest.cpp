#include "EntityTestSupport.h"
#include "QvTestSupport.h"

#include "database/core/QvDbObjectIterator.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbArc.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbPolyline.h"
#include "entities/QvDbTrace.h"
#include "entities/QvDimArrowheads.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string number(double value)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

std::string point(double x, double y)
{
  return "(" + number(x) + " " + number(y) + ")";
}

// An entity of an arrowhead block as text: its kind, geometry and lineweight. Every one
// must draw with the ByBlock linetype and colour.
std::string describe(const QvDbEntity* entity, const QvDbObjectId& byBlockLinetype)
{
  EXPECT_EQ(entity->getLinetypeId(), byBlockLinetype);
  EXPECT_EQ(entity->colorIndex(), 0);
  const std::string weight = " w" + std::to_string(entity->lineWeight());
  if (const QvSmartPtr<QvDbLine> line = QvDbLine::cast(entity)) {
    const QvGePoint3d a = line->startPoint(), b = line->endPoint();
    return "line " + point(a.x, a.y) + point(b.x, b.y) + weight;
  }
  if (const QvSmartPtr<QvDbArc> arc = QvDbArc::cast(entity)) {
    const QvGePoint3d c = arc->center();
    return "arc " + point(c.x, c.y) + " r" + number(arc->radius()) + " " + number(arc->startAngle()) + " " +
           number(arc->endAngle()) + weight;
  }
  if (const QvSmartPtr<QvDbCircle> circle = QvDbCircle::cast(entity)) {
    const QvGePoint3d c = circle->center();
    return "circle " + point(c.x, c.y) + " r" + number(circle->radius()) + weight;
  }
  if (const QvSmartPtr<QvDbPolyline> polyline = QvDbPolyline::cast(entity)) {
    std::string text = "polyline width " + number(polyline->constantWidth()) + (polyline->isClosed() ? " closed" : "");
    for (std::uint32_t i = 0; i < polyline->numVerts(); ++i) {
      const QvGePoint2d p = polyline->pointAt2d(i);
      text += " " + point(p.x, p.y) + " b" + number(polyline->bulgeAt(i));
    }
    return text + weight;
  }
  if (const QvSmartPtr<QvDbSolid> solid = QvDbSolid::cast(entity)) {
    std::string text = "solid";
    for (int i = 0; i < 4; ++i)
      text += " " + point(solid->getPointAt(i).x, solid->getPointAt(i).y);
    return text + weight;
  }
  return "other";
}

std::vector<std::string> contentsOf(const QvDbObjectId& blockId, const QvDbObjectId& byBlockLinetype)
{
  std::vector<std::string> parts;
  const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForRead));
  for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step())
    parts.push_back(describe(it->entity(kForRead).get(), byBlockLinetype));
  return parts;
}

using DimArrowheadsTest = EntityTest;

}

TEST_F(DimArrowheadsTest, TheNineteenPredefinedBlocksAreBuiltWithTheirEntities)
{
  const std::string closed[] = {"line (-1 0.166667)(0 0) w-2", "line (0 0)(-1 -0.166667) w-2",
                                "line (-1 0.166667)(-1 -0.166667) w-2"};
  const struct
  {
    const char16_t* name;
    const char* block;
    std::vector<std::string> parts;
  } arrowheads[] = {
      {u"None", "_None", {}},
      {u"Closed", "_Closed", {closed[0], closed[1], closed[2], "line (0 0)(-1 0) w-2"}},
      {u"Dot",
       "_Dot",
       {"polyline width 0.5 closed (-0.25 0) b1 (0.25 0) b1 w-1", "line (-0.5 0)(-1 0) w-2"}},
      {u"ClosedBlank", "_ClosedBlank", {closed[0], closed[1], closed[2]}},
      {u"Oblique", "_Oblique", {"line (-0.5 -0.5)(0.5 0.5) w-2"}},
      {u"ArchTick", "_ArchTick", {"polyline width 0.15 (-0.5 -0.5) b0 (0.5 0.5) b0 w-1"}},
      {u"Open", "_Open", {"line (-1 0.166667)(0 0) w-2", "line (-1 -0.166667)(0 0) w-2", "line (0 0)(-1 0) w-2"}},
      {u"Origin", "_Origin", {"circle (0 0) r0.5 w-2", "line (0 0)(-1 0) w-2"}},
      {u"Origin2", "_Origin2", {"circle (0 0) r0.5 w-2", "circle (0 0) r0.25 w-2", "line (-0.5 0)(-1 0) w-2"}},
      {u"Open90", "_Open90", {"line (-0.5 0.5)(0 0) w-2", "line (0 0)(-0.5 -0.5) w-2", "line (0 0)(-1 0) w-2"}},
      {u"Open30",
       "_Open30",
       {"line (-1 0.267949)(0 0) w-2", "line (0 0)(-1 -0.267949) w-2", "line (0 0)(-1 0) w-2"}},
      {u"DotBlank", "_DotBlank", {"circle (0 0) r0.5 w-2", "line (-0.5 0)(-1 0) w-2"}},
      {u"DotSmall", "_DotSmall", {"polyline width 0.5 closed (-0.0625 0) b1 (0.0625 0) b1 w-1"}},
      {u"BoxFilled",
       "_BoxFilled",
       {"solid (-0.5 0.5) (0.5 0.5) (-0.5 -0.5) (0.5 -0.5) w-1", "line (-0.5 0)(-1 0) w-2"}},
      {u"BoxBlank",
       "_BoxBlank",
       {"line (-0.5 -0.5)(0.5 -0.5) w-2", "line (0.5 -0.5)(0.5 0.5) w-2", "line (0.5 0.5)(-0.5 0.5) w-2",
        "line (-0.5 0.5)(-0.5 -0.5) w-2", "line (-0.5 0)(-1 0) w-2"}},
      {u"DatumFilled", "_DatumFilled", {"solid (0 0.57735) (-1 0) (0 -0.57735) (0 -0.57735) w-1"}},
      {u"DatumBlank",
       "_DatumBlank",
       {"line (0 0.57735)(-1 0) w-2", "line (-1 0)(0 -0.57735) w-2", "line (0 -0.57735)(0 0.57735) w-2"}},
      {u"Integral",
       "_Integral",
       {"arc (0.444888 -0.091335) r0.45416667 1.780235837 2.932153143 w-2",
        "arc (-0.444888 0.091335) r0.45416667 4.921828491 6.073745797 w-2"}},
      {u"Small", "_Small", {"circle (0 0) r0.25 w-2"}},
  };
  const QvDbObjectId byBlock = m_database->byBlockLinetypeId();
  for (const auto& arrowhead : arrowheads) {
    SCOPED_TRACE(arrowhead.block);
    const QvDbObjectId id = getArrowheadBlockId(m_database.get(), arrowhead.name);
    ASSERT_FALSE(id.isNullId());
    EXPECT_EQ(recordNameFromId(id).toUtf8(), arrowhead.block);
    EXPECT_EQ(contentsOf(id, byBlock), arrowhead.parts);
    // Asked again, with or without the underscore, the block is found, not built anew.
    EXPECT_EQ(getArrowheadBlockId(m_database.get(), QvString::fromUtf8(arrowhead.block)), id);
    EXPECT_EQ(arrowheadBlockNameOf(id), QvString(arrowhead.name));
  }
}

TEST_F(DimArrowheadsTest, NamesResolveToBlocksOfTheDrawingOrNone)
{
  const QvDbObjectId closed = getArrowheadBlockId(m_database.get(), u"closed");
  EXPECT_EQ(recordNameFromId(closed), u"_Closed");
  for (const char16_t* name : {u"Closed", u"_CLOSED", u"", u"."})
    EXPECT_EQ(getArrowheadBlockId(m_database.get(), name), closed);

  // A block of the drawing wins over the predefined geometry, with or without its
  // underscore; a name that is neither gives the null id and builds nothing.
  const QvSmartPtr<QvDbBlockTableRecord> mine = QvDbBlockTableRecord::makeObject();
  mine->setName(u"_Dot");
  QvSmartPtr<QvDbBlockTable>(m_database->blockTableId().openObjectOrThrow(kForWrite))->add(mine.get());
  const QvDbObjectId mineId = mine->selfId();
  mine->close();
  EXPECT_EQ(getArrowheadBlockId(m_database.get(), u"Dot"), mineId);
  EXPECT_EQ(contentsOf(mineId, QvDbObjectId()).size(), 0u);
  EXPECT_TRUE(getArrowheadBlockId(m_database.get(), u"Feather").isNullId());
  EXPECT_TRUE(findArrowheadBlockId(m_database.get(), u"Oblique").isNullId());
  EXPECT_EQ(errorCodeOf([] { getArrowheadBlockId(nullptr, u"Closed"); }), eNoDatabase);

  EXPECT_TRUE(arrowheadBlockNameOf(QvDbObjectId()).isEmpty());
  EXPECT_EQ(arrowheadBlockNameOf(m_database->modelSpaceRecordId()), recordNameFromId(m_database->modelSpaceRecordId()));
}

TEST_F(DimArrowheadsTest, LeaderLinesStayWholeAtTheNonTrimmingArrowheads)
{
  for (const char16_t* name : {u"_Oblique", u"Oblique", u"_SMALL", u"None", u"_ArchTick", u"dotsmall", u"_Integral"})
    EXPECT_TRUE(isNonTrimmingArrowhead(name)) << QvString(name).toUtf8();
  for (const char16_t* name : {u"_Dot", u"_Closed", u"", u"Small2"})
    EXPECT_FALSE(isNonTrimmingArrowhead(name)) << QvString(name).toUtf8();
}
