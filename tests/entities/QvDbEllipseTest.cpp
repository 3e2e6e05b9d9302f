#include "database/core/QvDbAuditInfo.h"
#include "entities/QvDbEllipse.h"
#include "EntityTestSupport.h"
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class AuditCounter : public QvDbAuditInfo
{
public:
  explicit AuditCounter(bool repair) { setRepairsErrors(repair); }
  void printError(const QvDbObject*, const QvString& value, const QvString&, const QvString& fix) override
  {
    lines.push_back(value.toUtf8() + " / " + fix.toUtf8());
  }
  std::vector<std::string> lines;
};

class QvDbEllipseTest : public EntityTest
{
protected:
  // A tilted elliptical arc whose end lies below its start.
  QvSmartPtr<QvDbEllipse> tiltedArc()
  {
    QvSmartPtr<QvDbEllipse> ellipse = QvDbEllipse::makeObject();
    const QvGeVector3d normal = QvGeVector3d(0.0, 0.6, 0.8);
    ellipse->putGeometry(QvGePoint3d(3.0, -4.0, 5.0), normal, QvGeVector3d(2.5, 0.8, -0.6), 0.3, 5.0, 1.0);
    return ellipse;
  }
};

TEST_F(QvDbEllipseTest, EveryFormGivesTheSameObjectBack)
{
  QvSmartPtr<QvDbEllipse> ellipse = tiltedArc();
  addToModelSpace(ellipse.get());
  auto check = [&](const QvDbEllipse* back) {
    EXPECT_LT(back->center().distance(ellipse->center()), 1e-12);
    EXPECT_LT((back->majorAxis() - ellipse->majorAxis()).norm(), 1e-12);
    EXPECT_LT((back->normal() - ellipse->normal()).norm(), 1e-15);
    EXPECT_EQ(back->radiusRatio(), 0.3);
    EXPECT_EQ(back->startParam(), ellipse->startParam());
    EXPECT_EQ(back->endParam(), ellipse->endParam());
  };
  for (const int version : kDwgBranches) {
    SCOPED_TRACE(version);
    check(throughDwg(ellipse.get(), version).get());
  }
  for (const DxfForm form : {DxfForm::text, DxfForm::binary}) {
    SCOPED_TRACE(int(form));
    check(throughDxf(ellipse.get(), form).get());
  }
  // R12 knows no ellipse: a new one comes back.
  QvSmartPtr<QvDbEllipse> r12 = throughDxf(ellipse.get(), DxfForm::r12);
  EXPECT_EQ(r12->majorAxis(), QvGeVector3d::xAxisVector);
  EXPECT_EQ(r12->radiusRatio(), 1.0);
  EXPECT_TRUE(m_warnings.empty());
}

TEST_F(QvDbEllipseTest, RatioRangeOfPutGeometry)
{
  const struct
  {
    double ratio;
    bool accepted;
  } cases[] = {
      {1e-6, true},      {0.5, true},        {1.0, true},  {1.0000000001, true},
      {0.99e-6, false},  {1.0000001, false}, {0.0, false}, {-0.5, false},
      {std::numeric_limits<double>::quiet_NaN(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ratio);
    QvSmartPtr<QvDbEllipse> ellipse = QvDbEllipse::makeObject();
    const int code = errorCodeOf(
        [&] { ellipse->putGeometry(QvGePoint3d::originPoint, QvGeVector3d::zAxisVector, QvGeVector3d(2.0, 0.0, 0.0), c.ratio); });
    EXPECT_EQ(code, c.accepted ? eOk : eInvalidInput);
    EXPECT_EQ(errorCodeOf([&] { ellipse->putRadiusRatio(c.ratio); }), c.accepted ? eOk : eInvalidInput);
  }
  // A major axis off the plane of the normal is refused too.
  QvSmartPtr<QvDbEllipse> ellipse = QvDbEllipse::makeObject();
  EXPECT_EQ(errorCodeOf([&] {
              ellipse->putGeometry(QvGePoint3d::originPoint, QvGeVector3d::zAxisVector, QvGeVector3d(1.0, 0.0, 1.0), 0.5);
            }),
            eInvalidInput);
}

// An angle names the direction of the point from the centre; the parameter stays in the
// angle's turn.
TEST_F(QvDbEllipseTest, AnglesAndParameters)
{
  QvSmartPtr<QvDbEllipse> ellipse = QvDbEllipse::makeObject();
  ellipse->putGeometry(QvGePoint3d(1.0, 1.0, 0.0), QvGeVector3d::zAxisVector, QvGeVector3d(4.0, 0.0, 0.0), 0.25);
  for (const double angle : {0.0, 0.3, kGePi / 2, 2.0, kGePi, 4.0, 3 * kGePi / 2, 6.0, 2 * kGePi, 7.0, -1.0}) {
    SCOPED_TRACE(angle);
    ellipse->putStartAngle(angle);
    const double parameter = ellipse->startParam();
    EXPECT_LT(std::fabs(parameter - angle), kGePi / 2 + 1e-12);
    EXPECT_NEAR(ellipse->startAngle(), angle, 1e-12);
    const QvGePoint3d point(1.0 + 4.0 * std::cos(parameter), 1.0 + std::sin(parameter), 0.0);
    const double direction = std::atan2(point.y - 1.0, point.x - 1.0);
    EXPECT_NEAR(std::remainder(direction - angle, 2 * kGePi), 0.0, 1e-12);
  }
  EXPECT_DOUBLE_EQ(QvDbEllipse::parameterOfAngle(2 * kGePi, 0.25), 2 * kGePi);
}

TEST_F(QvDbEllipseTest, CurveOperationsAreaAndExtents)
{
  QvSmartPtr<QvDbEllipse> ellipse = QvDbEllipse::makeObject();
  ellipse->putGeometry(QvGePoint3d::originPoint, QvGeVector3d::zAxisVector, QvGeVector3d(3.0, 0.0, 0.0), 0.5);
  EXPECT_TRUE(ellipse->isClosedCurve());
  double area = 0.0;
  ASSERT_EQ(ellipse->areaOut(area), eOk);
  EXPECT_NEAR(area, kGePi * 3.0 * 1.5, 1e-12);
  // The perimeter against a sum of many chords.
  double perimeter = 0.0;
  const int steps = 200000;
  for (int i = 0; i < steps; ++i) {
    const double a = 2 * kGePi * i / steps;
    const double b = 2 * kGePi * (i + 1) / steps;
    perimeter += std::hypot(3.0 * (std::cos(b) - std::cos(a)), 1.5 * (std::sin(b) - std::sin(a)));
  }
  double length = 0.0;
  ASSERT_EQ(ellipse->distanceForParameter(2 * kGePi, length), eOk);
  EXPECT_NEAR(length, perimeter, 1e-8);
  double parameter = 0.0;
  ASSERT_EQ(ellipse->parameterForDistance(length / 4, parameter), eOk);
  EXPECT_NEAR(parameter, kGePi / 2, 1e-9);
  QvGePoint3d point;
  ASSERT_EQ(ellipse->pointForParameter(kGePi / 2, point), eOk);
  EXPECT_LT(point.distance(QvGePoint3d(0.0, 1.5, 0.0)), 1e-12);
  addToModelSpace(ellipse.get());
  QvGeExtents3d extents;
  ASSERT_EQ(ellipse->geometricExtents(extents), eOk);
  EXPECT_LT(extents.minPoint().distance(QvGePoint3d(-3.0, -1.5, 0.0)), 1e-12);
  EXPECT_LT(extents.maxPoint().distance(QvGePoint3d(3.0, 1.5, 0.0)), 1e-12);

  // A quarter arc: the segment between arc and chord.
  ellipse->putEndParam(kGePi / 2);
  EXPECT_FALSE(ellipse->isClosedCurve());
  ASSERT_EQ(ellipse->areaOut(area), eOk);
  EXPECT_NEAR(area, 3.0 * 1.5 * (kGePi / 4 - 0.5), 1e-12);
}

// Any affine map keeps the points of the ellipse on the transformed one; a flattening
// or projective map changes nothing.
TEST_F(QvDbEllipseTest, TransformsKeepThePoints)
{
  const struct
  {
    const char* name;
    QvGeMatrix4x4 matrix;
  } cases[] = {
      {"non-uniform scale", QvGeMatrix4x4::scalingOf(QvGeVector3d(2.0, 0.5, 3.0), QvGePoint3d(1.0, 0.0, 0.0))},
      {"rotation", QvGeMatrix4x4::rotationOf(1.0, QvGeVector3d(1.0, 2.0, 3.0), QvGePoint3d(0.0, 5.0, 0.0))},
      {"mirror", mirroringOf(QvGePlane(QvGePoint3d(0.0, 1.0, 0.0), QvGeVector3d(1.0, 0.0, 0.0), QvGeVector3d(0.0, 0.0, 1.0)))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QvSmartPtr<QvDbEllipse> ellipse = tiltedArc();
    QvSmartPtr<QvDbEllipse> original = tiltedArc();
    ASSERT_EQ(ellipse->transformInPlace(c.matrix), eOk);
    EXPECT_LE(ellipse->radiusRatio(), 1.0);
    EXPECT_LT(std::fabs(ellipse->normal().dot(ellipse->majorAxis())), 1e-9);
    double start = 0.0;
    double end = 0.0;
    original->startParameter(start);
    original->endParameter(end);
    for (int i = 0; i <= 8; ++i) {
      QvGePoint3d point;
      original->pointForParameter(start + (end - start) * i / 8, point);
      double parameter = 0.0;
      EXPECT_EQ(ellipse->parameterForPoint(multiplyMatrixPoint(c.matrix, point), parameter), eOk) << i;
    }
    QvGePoint3d startPoint;
    QvGePoint3d movedStart;
    original->startPointOut(startPoint);
    ellipse->startPointOut(movedStart);
    EXPECT_LT(movedStart.distance(multiplyMatrixPoint(c.matrix, startPoint)), 1e-9);
  }
  QvSmartPtr<QvDbEllipse> ellipse = tiltedArc();
  EXPECT_EQ(ellipse->transformInPlace(QvGeMatrix4x4::scalingOf(QvGeVector3d(1.0, 0.0, 0.0), QvGePoint3d::originPoint)),
            eDegenerateGeometry);
  QvGeMatrix4x4 projective;
  projective(3, 0) = 0.5;
  EXPECT_EQ(ellipse->transformInPlace(projective), eCannotScaleNonUniformly);
  EXPECT_EQ(ellipse->radiusRatio(), 0.3);
}

// A file's ratio past 1 swaps the axes, keeping every point; one of 0 becomes 1. Both are
// reported, on load to the host and in an audit to the audit.
TEST_F(QvDbEllipseTest, RatiosOutOfRangeAreRepaired)
{
  const std::string head = "0\nELLIPSE\n5\nAB\n100\nAcDbEntity\n8\n0\n100\nAcDbEllipse\n10\n1\n20\n2\n30\n0\n11\n2\n21\n0\n31\n0\n";
  QvSmartPtr<QvDbEllipse> wide = fromDxfText<QvDbEllipse>(head + "40\n2.0\n41\n0.0\n42\n1.0\n");
  ASSERT_EQ(lastResult(), eOk);
  EXPECT_EQ(m_warnings.size(), 1u);
  EXPECT_DOUBLE_EQ(wide->radiusRatio(), 0.5);
  EXPECT_LT((wide->majorAxis() - QvGeVector3d(0.0, 4.0, 0.0)).norm(), 1e-12);
  QvGePoint3d start;
  wide->startPointOut(start);
  EXPECT_LT(start.distance(QvGePoint3d(3.0, 2.0, 0.0)), 1e-12);

  QvSmartPtr<QvDbEllipse> flat = fromDxfText<QvDbEllipse>(head + "40\n0.0\n");
  EXPECT_EQ(flat->radiusRatio(), 1.0);
  EXPECT_EQ(m_warnings.size(), 2u);

  // An audit that only reports leaves the ratio.
  QvSmartPtr<QvDbEllipse> ellipse = QvDbEllipse::makeObject();
  addToModelSpace(ellipse.get());
  static_cast<QvDbEllipseImpl*>(ellipse->objectImpl())->ratio = -1.0;
  AuditCounter report(false);
  ellipse->objectImpl()->audit(&report);
  EXPECT_EQ(report.errorsFound(), 1);
  EXPECT_EQ(report.errorsFixed(), 0);
  EXPECT_EQ(ellipse->radiusRatio(), -1.0);
  AuditCounter repair(true);
  ellipse->objectImpl()->audit(&repair);
  EXPECT_EQ(repair.errorsFixed(), 1);
  EXPECT_EQ(ellipse->radiusRatio(), 1.0);
  ASSERT_EQ(repair.lines.size(), 1u);
  EXPECT_EQ(repair.lines[0], "RadiusRatio - -1 / Set to 1");
}

TEST_F(QvDbEllipseTest, SampleEllipseEqualsItsDump)
{
  auto dump = sampleDump("2000/Ellipse.txt");
  QvSmartPtr<QvDbEllipse> ellipse = fromDxfText<QvDbEllipse>(sampleEntityText("2007/Ellipse.dxf", "1BE"));
  ASSERT_EQ(lastResult(), eOk);
  expectDumpPoint(ellipse->center(), dump["Center"], "Center");
  expectDumpPoint(QvGePoint3d::originPoint + ellipse->majorAxis(), dump["MajorAxis"], "MajorAxis");
  expectDumpPoint(QvGePoint3d::originPoint + ellipse->minorAxis(), dump["MinorAxis"], "MinorAxis");
  expectDumpValue(ellipse->radiusRatio(), dumpNumber(dump["RadiusRatio"]), "RadiusRatio");
  expectDumpValue(ellipse->majorRadius(), dumpNumber(dump["MajorRadius"]), "MajorRadius");
  expectDumpValue(ellipse->minorRadius(), dumpNumber(dump["MinorRadius"]), "MinorRadius");
  double area = 0.0;
  ellipse->areaOut(area);
  expectDumpValue(area, dumpNumber(dump["Area"]), "Area");
}

}
