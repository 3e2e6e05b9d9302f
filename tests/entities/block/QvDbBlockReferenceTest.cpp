#include "database/core/QvDbObjectIterator.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/EntityTestSupport.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/block/QvDbMInsertBlock.h"

#include <map>
#include <numbers>
#include <string>

namespace {

// What the twins of a drawing must agree on for each insert.
struct InsertValues
{
  std::string block;
  QvGePoint3d position;
  QvGeScaleFactors scale;
  double rotation = 0.0;
  QvGeVector3d normal;
  std::size_t attributes = 0;
  bool sequenceEnd = false;
};

InsertValues valuesOf(const QvDbBlockReference* insert)
{
  std::size_t attributes = 0;
  for (QvSmartPtr<QvDbObjectIterator> it = insert->attributeIterator(); !it->done(); it->step())
    ++attributes;
  return {symbolTableRecordName(insert->blockTableRecord()).toUtf8(),
          insert->position(),
          insert->scaleFactors(),
          insert->rotation(),
          insert->normal(),
          attributes,
          bool(insert->openSequenceEnd(kForRead))};
}

std::map<std::string, InsertValues> insertsOf(QvDbDatabase* drawing)
{
  return entityValuesByHandle<QvDbBlockReference>(drawing, &valuesOf);
}

void expectSame(const InsertValues& a, const InsertValues& b)
{
  // Older twins name their blocks in capitals; anonymous blocks are numbered by the
  // order each form lists them.
  const bool anonymous = a.block.starts_with('*');
  const std::string nameA = anonymous ? a.block.substr(0, 2) : a.block;
  const std::string nameB = anonymous ? b.block.substr(0, 2) : b.block;
  EXPECT_EQ(QvString::fromUtf8(nameA).compareNoCase(QvString::fromUtf8(nameB).text()), 0) << a.block << b.block;
  EXPECT_LE(a.position.distance(b.position), 1e-9);
  EXPECT_NEAR(a.scale.sx, b.scale.sx, 1e-12);
  EXPECT_NEAR(a.scale.sy, b.scale.sy, 1e-12);
  EXPECT_NEAR(a.scale.sz, b.scale.sz, 1e-12);
  EXPECT_NEAR(a.rotation, b.rotation, 1e-9);
  EXPECT_TRUE(a.normal.isEqualWithin(b.normal));
  EXPECT_EQ(a.attributes, b.attributes);
  EXPECT_EQ(a.sequenceEnd, b.sequenceEnd);
}

using BlockReferenceTest = EntityTest;

}

TEST_F(BlockReferenceTest, SampleDrawingsAgreeWithTheirTwins)
{
  for (const auto& [dwgName, dxfName] : kSampleTwins) {
    SCOPED_TRACE(dwgName);
    const QvSmartPtr<QvDbDatabase> dwg = readSampleDrawing(dwgName);
    const QvSmartPtr<QvDbDatabase> dxf = readSampleDrawing(dxfName);
    const auto fromDwg = insertsOf(dwg.get());
    const auto fromDxf = insertsOf(dxf.get());
    EXPECT_GE(fromDxf.size(), 10u);
    EXPECT_LE(fromDxf.size(), 14u);
    std::size_t withAttributes = 0;
    for (const auto& [handle, b] : fromDxf) {
      SCOPED_TRACE(handle);
      const auto a = fromDwg.find(handle);
      // The R13 and R14 text forms write a hatch and a proxy of the DWG twin as inserts
      // of their anonymous blocks.
      if (a == fromDwg.end()) {
        EXPECT_TRUE(std::string(dwgName) == "example_r14.dwg" || std::string(dwgName) == "example_r13.dwg");
        EXPECT_TRUE(b.block.starts_with("*X") || b.block.starts_with("*T")) << b.block;
        continue;
      }
      expectSame(a->second, b);
      EXPECT_FALSE(b.block.empty());
      withAttributes += b.attributes > 0 ? 1 : 0;
    }
    EXPECT_EQ(withAttributes, 2u);
    EXPECT_GE(fromDwg.size() + 2, fromDxf.size());
  }
}
