#include "database/core/QvDbUnbuiltObject.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "EntityTestSupport.h"
#include "geometry/QvGeExtents3d.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "graphics/gi/QvGiFastExtCalc.h"

#include <set>
#include <string>

// The extents of whole sample drawings, measured by both calculators, against the
// extents the saving program wrote into the DXF twin's header.

namespace {

class SampleExtentsTest : public EntityTest
{
protected:
  struct Boxes
  {
    QvGeExtents3d fast;
    QvGeExtents3d conveyor;
  };

  Boxes measure(QvDbDatabase* drawing)
  {
    Boxes boxes;
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing).openObjectOrThrow(kForRead));
    EXPECT_EQ(modelSpace->geometricExtents(boxes.fast), eOk);
    QvStaticRxObject<QvGiContextForDbDatabase> context;
    context.bindDatabase(drawing);
    {
      QvStaticRxObject<QvGiExtCalc> calculator;
      calculator.setDrawContext(&context);
      calculator.drawNested(modelSpace.get());
      EXPECT_TRUE(calculator.extentsOut(boxes.conveyor));
      calculator.setDrawContext(nullptr);
    }
    context.bindDatabase(nullptr);
    return boxes;
  }
};

void expectWithin(const QvGePoint3d& actual, const QvGePoint3d& expected, double tolerance, const char* what)
{
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The classes of model-space entities that load as stand-ins and draw nothing.
std::set<std::string> standInClasses(QvDbDatabase* drawing)
{
  std::set<std::string> names;
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing).openObjectOrThrow(kForRead));
  for (QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator(); !it->done(); it->step()) {
    const QvSmartPtr<QvDbEntity> entity = it->entity(kForRead);
    if (const QvDbUnbuiltData* data = unbuiltDataOf(entity.get()))
      names.insert(data->standsFor->className().toUtf8());
  }
  return names;
}

TEST_F(SampleExtentsTest, BothCalculatorsMatchTheTwinWhereEveryEntityIsBuilt)
{
  // Three lines and a text whose extents lie inside them: the lines give the box.
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("sample_2000.dwg");
  const QvSmartPtr<QvDbDatabase> twin = readSampleDrawing("sample_2000.dxf");
  EXPECT_TRUE(standInClasses(drawing.get()).empty());
  const Boxes boxes = measure(drawing.get());
  for (const QvGeExtents3d* box : {&boxes.fast, &boxes.conveyor}) {
    expectWithin(box->minPoint(), twin->currentEXTMIN(), 1e-9, "minimum");
    expectWithin(box->maxPoint(), twin->currentEXTMAX(), 1e-9, "maximum");
  }
}

TEST_F(SampleExtentsTest, BothCalculatorsStayInsideTheTwinWhereStandInsDrawNothing)
{
  // Its inserts and dimensions draw: both calculators agree, the insert of the widest block
  // reaches the box's lower corner, and what every entity draws lies inside the twin's box.
  // The upper side allows 2 % of the box: an insert's attribute 184,349 units high is
  // measured in our own font for the style, whose glyph boxes are not the saving program's.
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("example_2000.dwg");
  const QvSmartPtr<QvDbDatabase> twin = readSampleDrawing("example_2000.dxf");
  const std::set<std::string> standIns = standInClasses(drawing.get());
  EXPECT_FALSE(standIns.count("AcDbRotatedDimension"));
  EXPECT_FALSE(standIns.count("AcDbBlockReference"));
  const Boxes boxes = measure(drawing.get());
  expectWithin(boxes.fast.minPoint(), boxes.conveyor.minPoint(), 1e-9, "agree");
  expectWithin(boxes.fast.maxPoint(), boxes.conveyor.maxPoint(), 1e-9, "agree");
  const QvGePoint3d low = twin->currentEXTMIN(), high = twin->currentEXTMAX();
  const double rounding = 1e-9 * (high - low).norm();
  expectWithin(QvGePoint3d(boxes.fast.minPoint().x, boxes.fast.minPoint().y, low.z), low, rounding, "lower corner");
  const double fontMargin = 0.02 * (high - low).norm();
  for (const QvGePoint3d& corner : {boxes.fast.minPoint(), boxes.fast.maxPoint()}) {
    EXPECT_GE(corner.x, low.x - rounding);
    EXPECT_GE(corner.y, low.y - rounding);
    EXPECT_GE(corner.z, low.z - rounding);
    EXPECT_LE(corner.x, high.x + fontMargin);
    EXPECT_LE(corner.y, high.y + fontMargin);
    EXPECT_LE(corner.z, high.z + fontMargin);
  }
}

} // namespace
