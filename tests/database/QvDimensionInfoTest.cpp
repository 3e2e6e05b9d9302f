#include "DrawingTestSupport.h"
#include "QvTestSupport.h"

#include "database/core/QvResBuf.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/variables/QvDimensionInfo.h"

#include <gtest/gtest.h>

namespace {

// How a variable travels by group code: its item and what it holds.
enum class Kind
{
  Flag,
  Byte,
  Short,
  Weight,
  Real,
  Text,
  Colour,
  Id,
};

struct VariableRow
{
  const char* name;
  int code;
  Kind kind;
  double imperial;
  double metric;
};

// The 73 variables in storage order with their group codes, kinds and defaults (colours
// are ByBlock, texts empty, ids null).
const VariableRow kVariables[] = {
    {"DIMADEC", 179, Kind::Short, 0, 0},
    {"DIMALT", 170, Kind::Flag, 0, 0},
    {"DIMALTD", 171, Kind::Short, 2, 3},
    {"DIMALTF", 143, Kind::Real, 25.4, 0.03937007874016},
    {"DIMALTRND", 148, Kind::Real, 0, 0},
    {"DIMALTTD", 274, Kind::Short, 2, 3},
    {"DIMALTTZ", 286, Kind::Byte, 0, 0},
    {"DIMALTU", 273, Kind::Short, 2, 2},
    {"DIMALTZ", 285, Kind::Byte, 0, 0},
    {"DIMAPOST", 4, Kind::Text, 0, 0},
    {"DIMASZ", 41, Kind::Real, 0.18, 2.5},
    {"DIMATFIT", 289, Kind::Short, 3, 3},
    {"DIMAUNIT", 275, Kind::Short, 0, 0},
    {"DIMAZIN", 79, Kind::Short, 0, 0},
    {"DIMBLK", 342, Kind::Id, 0, 0},
    {"DIMBLK1", 343, Kind::Id, 0, 0},
    {"DIMBLK2", 344, Kind::Id, 0, 0},
    {"DIMCEN", 141, Kind::Real, 0.09, 2.5},
    {"DIMCLRD", 176, Kind::Colour, 0, 0},
    {"DIMCLRE", 177, Kind::Colour, 0, 0},
    {"DIMCLRT", 178, Kind::Colour, 0, 0},
    {"DIMDEC", 271, Kind::Short, 4, 2},
    {"DIMDLE", 46, Kind::Real, 0, 0},
    {"DIMDLI", 43, Kind::Real, 0.38, 3.75},
    {"DIMDSEP", 278, Kind::Short, 46, 44},
    {"DIMEXE", 44, Kind::Real, 0.18, 1.25},
    {"DIMEXO", 42, Kind::Real, 0.0625, 0.625},
    {"DIMFRAC", 276, Kind::Short, 0, 0},
    {"DIMGAP", 147, Kind::Real, 0.09, 0.625},
    {"DIMJUST", 280, Kind::Short, 0, 0},
    {"DIMLDRBLK", 341, Kind::Id, 0, 0},
    {"DIMLFAC", 144, Kind::Real, 1, 1},
    {"DIMLIM", 72, Kind::Flag, 0, 0},
    {"DIMLUNIT", 277, Kind::Short, 2, 2},
    {"DIMLWD", 371, Kind::Weight, -2, -2},
    {"DIMLWE", 372, Kind::Weight, -2, -2},
    {"DIMPOST", 3, Kind::Text, 0, 0},
    {"DIMRND", 45, Kind::Real, 0, 0},
    {"DIMSAH", 173, Kind::Flag, 0, 0},
    {"DIMSCALE", 40, Kind::Real, 1, 1},
    {"DIMSD1", 281, Kind::Flag, 0, 0},
    {"DIMSD2", 282, Kind::Flag, 0, 0},
    {"DIMSE1", 75, Kind::Flag, 0, 0},
    {"DIMSE2", 76, Kind::Flag, 0, 0},
    {"DIMSOXD", 175, Kind::Flag, 0, 0},
    {"DIMTAD", 77, Kind::Short, 0, 1},
    {"DIMTDEC", 272, Kind::Short, 4, 2},
    {"DIMTFAC", 146, Kind::Real, 1, 1},
    {"DIMTIH", 73, Kind::Flag, 1, 0},
    {"DIMTIX", 174, Kind::Flag, 0, 0},
    {"DIMTM", 48, Kind::Real, 0, 0},
    {"DIMTMOVE", 279, Kind::Short, 0, 0},
    {"DIMTOFL", 172, Kind::Flag, 0, 1},
    {"DIMTOH", 74, Kind::Flag, 1, 0},
    {"DIMTOL", 71, Kind::Flag, 0, 0},
    {"DIMTOLJ", 283, Kind::Byte, 1, 0},
    {"DIMTP", 47, Kind::Real, 0, 0},
    {"DIMTSZ", 142, Kind::Real, 0, 0},
    {"DIMTVP", 145, Kind::Real, 0, 0},
    {"DIMTXSTY", 340, Kind::Id, 0, 0},
    {"DIMTXT", 140, Kind::Real, 0.18, 2.5},
    {"DIMTZIN", 284, Kind::Byte, 0, 8},
    {"DIMUPT", 288, Kind::Flag, 0, 0},
    {"DIMZIN", 78, Kind::Byte, 0, 8},
    {"DIMFXL", 49, Kind::Real, 1, 1},
    {"DIMFXLON", 290, Kind::Flag, 0, 0},
    {"DIMJOGANG", 50, Kind::Real, 0.7853981633974483, 0.7853981633974483},
    {"DIMTFILL", 69, Kind::Short, 0, 0},
    {"DIMTFILLCLR", 70, Kind::Colour, 0, 0},
    {"DIMARCSYM", 90, Kind::Short, 0, 0},
    {"DIMLTYPE", 345, Kind::Id, 0, 0},
    {"DIMLTEX1", 346, Kind::Id, 0, 0},
    {"DIMLTEX2", 347, Kind::Id, 0, 0},
};

int itemCodeOf(Kind kind)
{
  switch (kind) {
  case Kind::Real:
    return 1040;
  case Kind::Text:
    return 1000;
  case Kind::Id:
    return 1005;
  default:
    return 1070;
  }
}

// The item holds the value: numbers exactly, a colour by its index (ByBlock 0), a text
// empty for 0, an id by its handle.
void expectItem(const QvResBuf* item, const VariableRow& row, double value)
{
  ASSERT_TRUE(item);
  ASSERT_EQ(item->restype(), itemCodeOf(row.kind));
  switch (row.kind) {
  case Kind::Real:
    EXPECT_EQ(item->getDouble(), value);
    break;
  case Kind::Text:
    EXPECT_TRUE(item->getString().isEmpty());
    break;
  case Kind::Id:
    EXPECT_EQ(item->getHandle().value(), std::uint64_t(value));
    break;
  default:
    EXPECT_EQ(item->getInt16(), value);
    break;
  }
}

using DimensionInfoTest = NewDrawingTest;

}

TEST_F(DimensionInfoTest, EveryVariableTravelsByItsCodeInItsKindWithBothDefaults)
{
  ASSERT_EQ(std::size(kVariables), 73u);
  const QvDbObjectId style = symbolTableRecordId(m_drawing->textStyleTableId(), u"Standard");
  for (const VariableRow& row : kVariables) {
    SCOPED_TRACE(row.name);
    QvDimensionInfo dims;
    expectItem(dims.valueByDxfCode(row.code).get(), row, row.imperial);
    dims.setDefaults(true);
    expectItem(dims.valueByDxfCode(row.code).get(), row, row.metric);

    // A value of the kind is stored; an item of another kind throws and stores nothing.
    QvSmartPtr<QvResBuf> wrong = newResBufString(1000, u"x");
    QvSmartPtr<QvResBuf> value;
    double expected = 0;
    switch (row.kind) {
    case Kind::Flag:
      value = newResBufInt16(1070, 5);
      expected = 1;
      break;
    case Kind::Byte:
      value = newResBufInt16(1070, 0x107);
      expected = 7;
      break;
    case Kind::Short:
    case Kind::Colour:
      value = newResBufInt16(1070, 3);
      expected = 3;
      break;
    case Kind::Weight:
      value = newResBufInt16(1070, -3);
      expected = -3;
      break;
    case Kind::Real:
      value = newResBufDouble(1040, 0.5);
      expected = 0.5;
      break;
    case Kind::Text:
      value = newResBufString(1000, u"");
      wrong = newResBufInt16(1070, 1);
      break;
    case Kind::Id:
      value = QvResBuf::newResBuf(1005);
      value->setHandle(style.handleOf());
      expected = double(style.handleOf().value());
      break;
    }
    dims.setVarByDxfCode(row.code, value.get(), m_drawing.get());
    expectItem(dims.valueByDxfCode(row.code).get(), row, expected);
    EXPECT_EQ(errorCodeOf([&] { dims.setVarByDxfCode(row.code, wrong.get(), m_drawing.get()); }), eInvalidResBuf);
    expectItem(dims.valueByDxfCode(row.code).get(), row, expected);
  }
}

TEST_F(DimensionInfoTest, CodesOutsideTheTableAndTheOldNamedArrowheads)
{
  QvDimensionInfo dims;
  // The old DIMUNIT and DIMFIT codes name no variable.
  EXPECT_FALSE(dims.valueByDxfCode(270));
  EXPECT_FALSE(dims.valueByDxfCode(287));
  dims.setVarByDxfCode(287, newResBufInt16(1070, 4).get(), m_drawing.get());
  EXPECT_EQ(dims.DIMATFIT, 3);
  EXPECT_EQ(dims.DIMTMOVE, 0);
  // 5 to 7 name DIMBLK, DIMBLK1 and DIMBLK2 by block, built when predefined.
  dims.setVarByDxfCode(6, newResBufString(1000, u"ArchTick").get(), m_drawing.get());
  EXPECT_EQ(recordNameFromId(dims.DIMBLK1), u"_ArchTick");
  EXPECT_TRUE(dims.DIMBLK.isNullId());
  // Ids need a database.
  QvSmartPtr<QvResBuf> handle = QvResBuf::newResBuf(1005);
  EXPECT_EQ(errorCodeOf([&] { dims.setVarByDxfCode(340, handle.get(), nullptr); }), eNoDatabase);
}

TEST_F(DimensionInfoTest, OldFitAndUnitCodesSplitAndJoin)
{
  const struct
  {
    std::int32_t dimfit, atfit, tmove, joined;
  } fits[] = {{0, 0, 0, 0}, {1, 1, 0, 1}, {2, 2, 0, 2}, {3, 3, 0, 3},
              {4, 3, 1, 4}, {5, 3, 2, 5}, {-1, 3, 0, 3}, {6, 3, 0, 3}};
  for (const auto& f : fits) {
    SCOPED_TRACE(f.dimfit);
    EXPECT_EQ(dimatfitFromDimfit(f.dimfit), f.atfit);
    EXPECT_EQ(dimtmoveFromDimfit(f.dimfit), f.tmove);
    EXPECT_EQ(dimfitFromAtfitAndTmove(f.atfit, f.tmove), f.joined);
  }
  EXPECT_EQ(dimfitFromAtfitAndTmove(0, 2), 5);
  EXPECT_EQ(dimfitFromAtfitAndTmove(4, 0), 3);

  const struct
  {
    std::int32_t dimunit, lunit, frac, joined;
  } units[] = {{1, 1, 0, 1}, {2, 2, 0, 2}, {3, 3, 0, 3}, {4, 4, 0, 4}, {5, 5, 0, 5},
               {6, 4, 2, 6}, {7, 5, 2, 7}, {8, 6, 0, 8}, {0, 2, 2, 2}, {9, 2, 2, 2}};
  for (const auto& u : units) {
    SCOPED_TRACE(u.dimunit);
    EXPECT_EQ(dimlunitFromDimunit(u.dimunit), u.lunit);
    EXPECT_EQ(dimfracFromDimunit(u.dimunit), u.frac);
    EXPECT_EQ(dimunitFromLunitAndFrac(u.lunit, u.frac), u.joined);
  }
  EXPECT_EQ(dimunitFromLunitAndFrac(4, 1), 4);
  EXPECT_EQ(dimunitFromLunitAndFrac(7, 0), 2);

  QvDimensionInfo dims;
  dims.setDimfit(4);
  EXPECT_EQ(dims.legacyDimfit(), 4);
  dims.setDimunit(0);
  EXPECT_EQ(dims.DIMLUNIT, 2);
  EXPECT_EQ(dims.DIMFRAC, 2);
}
