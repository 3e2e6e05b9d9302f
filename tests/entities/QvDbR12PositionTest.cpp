// Shapes and points in R12 DXF: group 38 is the elevation where no group 30 came; the
// oldest releases carry a shape's position without its elevation and without a normal,
// and a point writes its groups in the R12 order.
#include "entities/QvDbBlockEnd.h"
#include "entities/QvDbPoint.h"
#include "entities/QvDbShape.h"
#include "EntityFilingSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using R12PositionTest = EntityFilingTest;

QvGePoint3d positionOf(const QvDbEntity* entity)
{
  if (const QvSmartPtr<QvDbShape> shape = QvDbShape::cast(entity))
    return shape->worldPosition();
  return QvSmartPtr<QvDbPoint>(QvDbPoint::cast(entity))->position();
}

} // namespace

TEST_F(R12PositionTest, GroupThirtyEightGivesTheZWhereNoGroupThirtyCame)
{
  struct Case
  {
    const char* groups;
    double z;
  } const cases[] = {
      {"38\n5\n", 5.0},
      {"30\n2\n38\n5\n", 2.0},
      {"38\n5\n30\n2\n", 2.0},
      {"38\n0\n30\n3\n", 3.0},
  };
  for (const char* record : {"SHAPE", "POINT"})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(record) + " " + c.groups);
      openDxf(kDwgR12, DxfEncoding::Text,
              std::string("0\n") + record + "\n8\n0\n10\n1\n20\n2\n" + c.groups + "40\n1\n2\nDIODE\n0\nEOF\n");
      EXPECT_EQ(filer->nextCode(), 0);
      filer->readString();
      const QvSmartPtr<QvDbEntity> entity =
          std::string(record) == "SHAPE" ? QvSmartPtr<QvDbEntity>(added<QvDbShape>().get())
                                         : QvSmartPtr<QvDbEntity>(added<QvDbPoint>().get());
      EXPECT_EQ(entity->readDxf(filer.get()), eOk);
      EXPECT_EQ(positionOf(entity.get()).z, c.z);
    }
}

TEST_F(R12PositionTest, OldestReleasesWriteAShapeInItsPlaneAndAPointInR12Order)
{
  openDxf(kDwgR12, DxfEncoding::Text,
          "0\nSHAPE\n8\n0\n10\n1\n20\n2\n30\n3\n40\n1\n2\nDIODE\n210\n0\n220\n0.6\n230\n0.8\n0\nEOF\n");
  QvSmartPtr<QvDbShape> shape = readRecord<QvDbShape>();
  shape = reopened(shape);
  const FileRecord r12 = recordsOf(writtenDxf(shape.get(), kDwgR12)).at(0);
  EXPECT_DOUBLE_EQ(r12.real(30), 3.0);
  EXPECT_NEAR(r12.real(220), 0.6, 1e-15);
  const FileRecord oldest = recordsOf(writtenDxf(shape.get(), kDwgAC1004)).at(0);
  EXPECT_DOUBLE_EQ(oldest.real(10), 1.0);
  EXPECT_DOUBLE_EQ(oldest.real(20), 2.0);
  EXPECT_EQ(oldest.find(30), nullptr);
  EXPECT_EQ(oldest.find(38), nullptr);
  EXPECT_EQ(oldest.find(210), nullptr);
  EXPECT_EQ(oldest.text(2), "DIODE");

  QvSmartPtr<QvDbPoint> point = added<QvDbPoint>();
  point->putPosition(QvGePoint3d(1, 2, 3));
  point->putThickness(4.0);
  point->putXAxisAngle(0.5);
  point->putNormal(QvGeVector3d(0, 0.6, 0.8));
  point = reopened(point);
  const auto codesOf = [](const FileRecord& record) {
    std::vector<int> codes;
    for (const int code : {10, 39, 50, 210}) {
      const Group* group = record.find(code);
      codes.push_back(group ? int(group - record.groups.data()) : -1);
    }
    return codes;
  };
  const std::vector<int> inR12 = codesOf(recordsOf(writtenDxf(point.get(), kDwgR12)).at(0));
  EXPECT_LT(inR12[1], inR12[0]);
  EXPECT_LT(inR12[0], inR12[2]);
  EXPECT_LT(inR12[2], inR12[3]);
  const std::vector<int> current = codesOf(recordsOf(writtenDxf(point.get(), kDwgR2000)).at(0));
  EXPECT_LT(current[0], current[1]);
  EXPECT_LT(current[1], current[3]);
  EXPECT_LT(current[3], current[2]);
}

TEST_F(R12PositionTest, HandlesAreWrittenFromAC1005AndForBlockEndsFromAC1007)
{
  QvSmartPtr<QvDbPoint> point = added<QvDbPoint>();
  point = reopened(point);
  QvSmartPtr<QvDbBlockEnd> blockEnd = added<QvDbBlockEnd>();
  blockEnd = reopened(blockEnd);
  const struct
  {
    int version;
    bool pointHandle;
    bool blockEndHandle;
  } cases[] = {{kDwgAC1004, false, false},
               {kDwgAC1005, true, false},
               {kDwgAC1005 + 1, true, false},
               {kDwgAC1007, true, true},
               {kDwgR12, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(recordsOf(writtenDxf(point.get(), c.version)).at(0).find(5) != nullptr, c.pointHandle);
    EXPECT_EQ(recordsOf(writtenDxf(blockEnd.get(), c.version)).at(0).find(5) != nullptr, c.blockEndHandle);
  }
}
