#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbObjectIterator.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbShape.h"
#include "fileio/dwg/DwgLoadingTestSupport.h"
#include "entities/EntityTestSupport.h"
#include "FilingTestSupport.h"
#include "fonts/ShxFontBytes.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

// The SHAPE "DIODE" of the entity samples: read by name (DXF) or by number and style
// (DWG), kept by name while its shape file is missing, resolved when a shape file is
// beside the drawing.

namespace {

const char* const kSamples[] = {"r2.6/entities.dxf",    "r11/entities-2d.dxf", "2000/entities-2d.dxf",
                                "2000/entities-2d.dwg", "r2.6/entities.dwg",   "r11/entities-2d.dwg"};

// A shape file "es.shx" with "DIODE" at the number: a triangle and its bar.
std::string diodeFont(std::uint16_t number)
{
  const std::vector<std::uint8_t> bytes = ShxFontBytes::shapeFont({
      {0, "es", {4, 0, 2}},
      {number, "DIODE", {0x44, 8, 4, 0xFE, 8, 0xFC, 0xFE, 2, 8, 4, 0, 1, 0x44}},
  });
  return std::string(bytes.begin(), bytes.end());
}

class ShapeTest : public DwgLoadingTest
{
protected:
  // The first shape of the drawing's model space.
  static QvSmartPtr<QvDbShape> firstShape(QvDbDatabase* drawing)
  {
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing).openObjectOrThrow(kForRead));
    for (auto it = modelSpace->makeEntityIterator(); !it->done(); it->step()) {
      if (QvSmartPtr<QvDbShape> shape = QvDbShape::cast(it->entity(kForRead).get()))
        return shape;
    }
    ADD_FAILURE() << "no shape";
    return {};
  }
  // The sample copied into the temporary folder, with the shape file beside it when given.
  QvSmartPtr<QvDbDatabase> readCopy(const std::string& sample, const std::string& shapeFile)
  {
    const std::string copy = m_folder.file(std::filesystem::path(sample).filename().string());
    std::filesystem::copy_file(sampleFile(sample), copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(m_folder.file("es.shx"));
    if (!shapeFile.empty())
      m_folder.write("es.shx", shapeFile);
    return m_host.readFile(QvString::fromUtf8(copy), kShareDenyWrite, false, QvString());
  }

  TempFolder m_folder;
};

} // namespace

TEST_F(ShapeTest, SamplesKeepTheNameWithoutTheirShapeFile)
{
  for (const char* sample : kSamples) {
    SCOPED_TRACE(sample);
    const bool dwg = std::string(sample).ends_with(".dwg");
    const QvSmartPtr<QvDbDatabase> drawing = readSample(sample);
    QvSmartPtr<QvDbShape> shape = firstShape(drawing.get());
    ASSERT_TRUE(shape);
    EXPECT_DOUBLE_EQ(shape->size(), 1.0);
    // A DWG file knows the shape by number and style only.
    EXPECT_EQ(shape->name().toUtf8(), dwg ? "" : "DIODE");
    if (dwg) {
      EXPECT_NE(shape->shapeNumber(), 0);
      EXPECT_FALSE(shape->styleId().isNullId());
      continue;
    }
    EXPECT_EQ(shape->shapeNumber(), 0);
    // The name goes back out.
    const QvSmartPtr<QvDbShape> copy = QvDbShape::makeObject();
    drawing->addObject(copy.get());
    throughDxfText(shape.get(), copy.get(), kDwgR2000);
    EXPECT_EQ(copy->name().toUtf8(), "DIODE");
    // The audit keeps a shape known by name.
    QvDbAuditInfo info;
    info.setRepairsErrors(true);
    const QvDbObjectId id = shape->selfId();
    shape = nullptr;
    drawing->audit(&info);
    EXPECT_FALSE(id.openObjectOrThrow(kForRead, true)->isErased());
  }
}

TEST_F(ShapeTest, AShapeFileBesideTheDrawingResolvesTheShape)
{
  const std::uint16_t number = std::uint16_t(firstShape(readSample("2000/entities-2d.dwg").get())->shapeNumber());
  for (const char* sample : kSamples) {
    SCOPED_TRACE(sample);
    const QvSmartPtr<QvDbDatabase> drawing = readCopy(sample, diodeFont(number));
    const QvSmartPtr<QvDbShape> shape = firstShape(drawing.get());
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->name().toUtf8(), "DIODE");
    EXPECT_EQ(shape->shapeNumber(), number);
    EXPECT_FALSE(shape->styleId().isNullId());
  }
}

TEST_F(ShapeTest, TransformKeepsSizeAngleAndFiniteValues)
{
  const QvSmartPtr<QvDbDatabase> drawing = readSample("2000/entities-2d.dxf");
  const QvDbObjectId id = firstShape(drawing.get())->selfId();
  const QvSmartPtr<QvDbShape> shape(id.openObjectOrThrow(kForWrite));
  // Its rotation is 30 degrees; a quarter turn about Z and a doubling add to both.
  const QvGeMatrix4x4 turn = QvGeMatrix4x4::rotationOf(std::numbers::pi / 2, QvGeVector3d::zAxisVector,
                                                      QvGePoint3d::originPoint);
  EXPECT_EQ(shape->transformInPlace(turn * QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d::originPoint)), eOk);
  EXPECT_NEAR(shape->rotation(), 120.0 * std::numbers::pi / 180.0, 1e-12);
  EXPECT_NEAR(shape->size(), 2.0, 1e-12);
  EXPECT_NEAR(shape->worldPosition().x, -12.0, 1e-12);
  EXPECT_NEAR(shape->worldPosition().y, 12.0, 1e-12);
  // Flattened to size 0 and transformed again, nothing divides by zero.
  EXPECT_EQ(shape->transformInPlace(QvGeMatrix4x4::scalingOf(QvGeVector3d(0, 0, 1), QvGePoint3d::originPoint)), eOk);
  EXPECT_EQ(shape->size(), 0.0);
  EXPECT_EQ(shape->transformInPlace(turn), eOk);
  EXPECT_EQ(shape->size(), 0.0);
  EXPECT_TRUE(std::isfinite(shape->rotation()));
  EXPECT_TRUE(std::isfinite(shape->widthFactor()));
  EXPECT_TRUE(std::isfinite(shape->worldPosition().x));
  EXPECT_TRUE(std::isfinite(shape->worldPosition().y));
}

// The plane passes through the world position, also once the shape is tilted out of
// the XY plane.
TEST_F(ShapeTest, ThePlanePassesThroughTheWorldPosition)
{
  const QvSmartPtr<QvDbDatabase> drawing = readSample("2000/entities-2d.dxf");
  const QvSmartPtr<QvDbShape> shape(firstShape(drawing.get())->selfId().openObjectOrThrow(kForWrite));
  ASSERT_EQ(shape->transformInPlace(QvGeMatrix4x4::rotationOf(std::numbers::pi / 2, QvGeVector3d::xAxisVector,
                                                              QvGePoint3d(0.0, 0.0, 5.0))),
            eOk);
  QvGePlane plane;
  QvDbPlanarity planarity = kNonPlanar;
  ASSERT_EQ(static_cast<const QvDbEntity*>(shape.get())->containingPlane(plane, planarity), eOk);
  EXPECT_EQ(planarity, kPlanar);
  EXPECT_TRUE(plane.origin().coincides(shape->worldPosition(), QvGeTolerance(1e-9, 1e-9)));
  EXPECT_TRUE(plane.normal().isEqualWithin(QvGeVector3d(0.0, -1.0, 0.0), QvGeTolerance(1e-9, 1e-9)));
}

using ShapeWarningTest = EntityTest;

// A shape known by no name is left out of DXF with a warning naming what is missing; a
// name no shape file resolves is kept, with a warning outside a file's load.
TEST_F(ShapeWarningTest, UnknownShapesAreReportedToTheHost)
{
  QvSmartPtr<QvDbShape> shape = QvDbShape::makeObject();
  const QvDbObjectId id = addToModelSpace(shape.get());
  shape->close();
  shape = QvSmartPtr<QvDbShape>(id.openObjectOrThrow(kForRead));
  EXPECT_EQ(groupValues(dxfOf(shape.get(), DxfForm::text, kDwgR2007, true), 0), std::vector<std::string>{"EOF"});
  EXPECT_EQ(m_warnings, (std::vector<std::string>{"Shape style (font file) is not set"}));
  shape = nullptr;

  m_warnings.clear();
  const QvSmartPtr<QvDbShape> named = fromDxfText<QvDbShape>("0\nSHAPE\n100\nAcDbEntity\n8\n0\n100\nAcDbShape\n"
                                                            "10\n0.0\n20\n0.0\n30\n0.0\n40\n1.0\n2\nDIODE\n");
  EXPECT_EQ(named->name().toUtf8(), "DIODE");
  EXPECT_EQ(m_warnings, (std::vector<std::string>{"Can't resolve Shape name \"DIODE\""}));
  named->close();
  m_warnings.clear();
  EXPECT_NE(dxfOf(QvSmartPtr<QvDbShape>(named->selfId().openObjectOrThrow(kForRead)).get(), DxfForm::text,
                  kDwgR2007, true)
                .find("DIODE"),
            std::string::npos);
  EXPECT_TRUE(m_warnings.empty());
}

// A shape with neither style nor number is two errors, each reported.
TEST_F(ShapeWarningTest, AuditCountsAMissingStyleAndAMissingNumberApart)
{
  struct Lines : QvDbAuditInfo
  {
    void printError(const QvDbObject*, const QvString& value, const QvString& validation,
                    const QvString& fix) override
    {
      lines.push_back(value.toUtf8() + "|" + validation.toUtf8() + "|" + fix.toUtf8());
    }
    std::vector<std::string> lines;
  } audit;
  audit.setRepairsErrors(true);
  QvSmartPtr<QvDbShape> shape = QvDbShape::makeObject();
  const QvDbObjectId id = addToModelSpace(shape.get());
  shape->close();
  shape = QvSmartPtr<QvDbShape>(id.openObjectOrThrow(kForRead));
  static_cast<QvDbShapeImpl*>(shape->objectImpl())->audit(&audit);
  EXPECT_EQ(audit.lines, (std::vector<std::string>{"Shape style (font file) is not set|Invalid|Removed",
                                                   "Shape number is not set|Invalid|Removed"}));
  EXPECT_EQ(audit.errorsFound(), 2);
  EXPECT_EQ(audit.errorsFixed(), 2);
}
