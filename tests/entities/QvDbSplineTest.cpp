#include "database/core/QvDbAuditInfo.h"
#include "entities/QvDbSpline.h"
#include "EntityTestSupport.h"
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCurve3d.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Point for point, within the rounding of a DXF text's digits.
bool samePoints(const QvGePoint3dArray& a, const QvGePoint3dArray& b)
{
  if (a.length() != b.length())
    return false;
  for (std::uint32_t i = 0; i < a.length(); ++i)
    if (a[i].distance(b[i]) > 1e-12)
      return false;
  return true;
}

bool sameValues(const QvGeDoubleArray& a, const QvGeDoubleArray& b)
{
  if (a.length() != b.length())
    return false;
  for (std::uint32_t i = 0; i < a.length(); ++i)
    if (std::fabs(a[i] - b[i]) > 1e-12)
      return false;
  return true;
}

// The whole circle of radius 2 about (1, 1, 0) as a rational quadratic of nine points.
QvSmartPtr<QvDbSpline> nurbsCircle()
{
  const double w = std::sqrt(0.5);
  QvGePoint3dArray points;
  const double corners[][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  for (const auto& c : corners)
    points.append(QvGePoint3d(1.0 + 2.0 * c[0], 1.0 + 2.0 * c[1], 0.0));
  QvSmartPtr<QvDbSpline> spline = QvDbSpline::makeObject();
  spline->putNurbsData(2, true, true, false, points, {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1},
                       {1, w, 1, w, 1, w, 1, w, 1});
  return spline;
}

QvSmartPtr<QvDbSpline> fitSpline()
{
  QvSmartPtr<QvDbSpline> spline = QvDbSpline::makeObject();
  spline->putFitData({QvGePoint3d(0, 0, 0), QvGePoint3d(3, 1, 0.5), QvGePoint3d(5, -2, 1), QvGePoint3d(9, 0, 0)},
                     QvGeVector3d(1, 1, 0), QvGeVector3d(), 1e-8);
  return spline;
}

class SplineAuditCounter : public QvDbAuditInfo
{
public:
  explicit SplineAuditCounter(bool repair) { setRepairsErrors(repair); }
  void printError(const QvDbObject*, const QvString& value, const QvString&, const QvString&) override
  {
    lines.push_back(value.toUtf8());
  }
  std::vector<std::string> lines;
};

using QvDbSplineTest = EntityTest;

TEST_F(QvDbSplineTest, EveryFormGivesTheSameObjectBack)
{
  QvSmartPtr<QvDbSpline> circle = nurbsCircle();
  QvSmartPtr<QvDbSpline> fitted = fitSpline();
  addToModelSpace(circle.get());
  addToModelSpace(fitted.get());
  const NurbsData circleData = nurbsOf(circle.get());
  const NurbsData fittedData = nurbsOf(fitted.get());
  auto check = [&](const QvDbSpline* backCircle, const QvDbSpline* backFitted) {
    const NurbsData c = nurbsOf(backCircle);
    EXPECT_EQ(c.degree, 2);
    EXPECT_TRUE(c.rational);
    EXPECT_TRUE(c.closed);
    EXPECT_TRUE(samePoints(c.points, circleData.points));
    EXPECT_TRUE(sameValues(c.knots, circleData.knots));
    EXPECT_TRUE(sameValues(c.weights, circleData.weights));
    EXPECT_FALSE(backCircle->hasFitData());
    QvGePoint3dArray fitPoints;
    QvGeVector3d start;
    QvGeVector3d end;
    double tolerance = 0.0;
    ASSERT_TRUE(backFitted->getFitData(fitPoints, start, end, tolerance));
    EXPECT_EQ(fitPoints.length(), 4u);
    EXPECT_EQ(start, QvGeVector3d(1, 1, 0));
    EXPECT_TRUE(end.isZeroLength());
    EXPECT_EQ(tolerance, 1e-8);
    // The control data made from the fit data again.
    const NurbsData f = nurbsOf(backFitted);
    EXPECT_TRUE(samePoints(f.points, fittedData.points));
    EXPECT_TRUE(sameValues(f.knots, fittedData.knots));
  };
  for (const int version : kDwgBranches) {
    SCOPED_TRACE(version);
    check(throughDwg(circle.get(), version).get(), throughDwg(fitted.get(), version).get());
  }
  for (const DxfForm form : {DxfForm::text, DxfForm::binary}) {
    SCOPED_TRACE(int(form));
    check(throughDxf(circle.get(), form).get(), throughDxf(fitted.get(), form).get());
  }
  // R12 knows no spline: a new one comes back.
  EXPECT_EQ(throughDxf(circle.get(), DxfForm::r12)->numControlPoints(), 0);
  EXPECT_TRUE(m_warnings.empty());
}

// In-memory copies keep the flags byte (the helix's bit among them), the fit data and
// the control data as they are.
TEST_F(QvDbSplineTest, CopiesKeepTheFlagsAndBothData)
{
  QvSmartPtr<QvDbSpline> spline = fitSpline();
  spline->setSplineFlags(spline->splineFlags() | kSplineHelixRebuilt);
  addToModelSpace(spline.get());
  QvSmartPtr<QvDbSpline> back = QvDbSpline::makeObject();
  addToModelSpace(back.get());
  back->copyContentsFrom(spline.get());
  EXPECT_EQ(back->splineFlags(), kSplineHasFitData | kSplineHelixRebuilt);
  EXPECT_EQ(back->numFitPoints(), 4);
  EXPECT_TRUE(samePoints(nurbsOf(back.get()).points, nurbsOf(spline.get()).points));
}

// Data that makes no NURBS curve: putNurbsData refuses it, a file's is dropped with a
// report before the curve code sees it.
TEST_F(QvDbSplineTest, InconsistentDataIsRefused)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct
  {
    const char* fault;
    std::int32_t degree;
    QvGePoint3dArray points;
    QvGeDoubleArray knots;
    QvGeDoubleArray weights;
    const char* report;
  } cases[] = {
      {"one knot short", 2, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 0, 0, 1, 1}, {}, "Knots - 5"},
      {"a weight short", 2, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 0, 0, 1, 1, 1}, {1, 1}, "Weights - 2"},
      {"decreasing knots", 2, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 0, 0, 1, 0.5, 1}, {}, "Knots - 6"},
      {"no more points than the degree", 3, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 0, 0, 0, 1, 1, 1}, {}, "Control points - 3"},
      {"a coordinate not finite", 2, {{0, 0, 0}, {1, nan, 0}, {2, 0, 0}}, {0, 0, 0, 1, 1, 1}, {}, "Control points - 3"},
      {"a knot not finite", 2, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 0, 0, nan, 1, 1}, {}, "Knots - 6"},
      {"a weight of 0", 2, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 0, 0, 1, 1, 1}, {1, 0, 1}, "Weights - 3"},
      {"degree 0", 0, {{0, 0, 0}, {1, 1, 0}}, {0, 0, 1}, {}, "Degree - 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    QvSmartPtr<QvDbSpline> spline = QvDbSpline::makeObject();
    EXPECT_EQ(errorCodeOf([&] { spline->putNurbsData(c.degree, !c.weights.isEmpty(), false, false, c.points, c.knots, c.weights); }),
              eInvalidInput);
    // The same data in a file, from DXF groups.
    std::string text = "0\nSPLINE\n5\nAB\n100\nAcDbEntity\n8\n0\n100\nAcDbSpline\n70\n" +
                       std::string(c.weights.isEmpty() ? "0" : "4") + "\n71\n" + std::to_string(c.degree) + "\n";
    auto number = [](double value) { return std::isnan(value) ? std::string("nan") : std::to_string(value); };
    for (const double knot : c.knots)
      text += "40\n" + number(knot) + "\n";
    for (const double weight : c.weights)
      text += "41\n" + number(weight) + "\n";
    for (const QvGePoint3d& point : c.points)
      text += "10\n" + number(point.x) + "\n20\n" + number(point.y) + "\n30\n" + number(point.z) + "\n";
    m_warnings.clear();
    QvSmartPtr<QvDbSpline> loaded = fromDxfText<QvDbSpline>(text);
    EXPECT_EQ(lastResult(), eOk);
    EXPECT_EQ(loaded->numControlPoints(), 0);
    std::unique_ptr<QvGeCurve3d> curve = loaded->worldCurve();
    EXPECT_FALSE(curve);
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_NE(m_warnings[0].find(c.report), std::string::npos) << m_warnings[0];
  }
  // Fit data with a point not finite is refused too, before the interpolation.
  QvSmartPtr<QvDbSpline> spline = QvDbSpline::makeObject();
  EXPECT_EQ(errorCodeOf([&] { spline->putFitData({{0, 0, 0}, {1, nan, 0}}, {}, {}); }), eInvalidInput);
  m_warnings.clear();
  QvSmartPtr<QvDbSpline> loaded = fromDxfText<QvDbSpline>(
      "0\nSPLINE\n5\nAC\n100\nAcDbEntity\n8\n0\n100\nAcDbSpline\n70\n0\n71\n3\n11\n0\n21\n0\n31\n0\n11\ninf\n21\n1\n31\n0\n");
  EXPECT_EQ(loaded->numFitPoints(), 0);
  EXPECT_FALSE(loaded->hasFitData());
  EXPECT_EQ(m_warnings.size(), 1u);

  // An audit finds the same in a record and, repairing, empties it.
  static_cast<QvDbSplineImpl*>(spline->objectImpl())->knots = {0, 1, 0.5};
  static_cast<QvDbSplineImpl*>(spline->objectImpl())->controlPoints = {{0, 0, 0}};
  addToModelSpace(spline.get());
  SplineAuditCounter audit(true);
  spline->objectImpl()->audit(&audit);
  EXPECT_EQ(audit.errorsFixed(), 1);
  EXPECT_EQ(spline->numControlPoints(), 0);
}

// Counts that the rest of a record cannot hold fail before anything is reserved.
TEST_F(QvDbSplineTest, CountsBeyondTheRecordFail)
{
  // Coordinates and knots that no short bit code holds: 66 bits each.
  QvGePoint3dArray points;
  QvGeDoubleArray knots{0.5};
  for (int i = 0; i < 200; ++i) {
    points.append(QvGePoint3d(i * 1.1 + 0.3, std::sin(i * 0.7) + 2.0, 0.3 * i + 0.1));
    knots.append(i * 0.37 + 0.5);
  }
  knots.append(199 * 0.37 + 0.5);
  QvSmartPtr<QvDbSpline> spline = QvDbSpline::makeObject();
  spline->putNurbsData(1, false, false, false, points, knots, {});
  addToModelSpace(spline.get());
  // Cut to 100 bits past the weighted bit: not 2 bits for each of the 202 knots.
  EXPECT_EQ(readCutDwg(spline.get(), kDwgR2000, 200 * 198 + 202 * 66 - 100), eDwgNeedsRecovery);
  QvSmartPtr<QvDbSpline> fitted = QvDbSpline::makeObject();
  fitted->putFitData({QvGePoint3d(0.5, 1.5, 2.5), QvGePoint3d(3.5, 1.5, 0.5), QvGePoint3d(5.5, -2.5, 1.5)}, {}, {});
  addToModelSpace(fitted.get());
  // 10 bits for 3 fit points of 6 bits at least.
  EXPECT_EQ(readCutDwg(fitted.get(), kDwgR2000, 3 * 198 - 10), eDwgNeedsRecovery);
}

TEST_F(QvDbSplineTest, CurveOperationsOfARationalCircle)
{
  QvSmartPtr<QvDbSpline> circle = nurbsCircle();
  EXPECT_TRUE(circle->isClosedCurve());
  EXPECT_TRUE(circle->isPlanar());
  double area = 0.0;
  ASSERT_EQ(circle->areaOut(area), eOk);
  EXPECT_NEAR(area, 4 * kGePi, 1e-9);
  double length = 0.0;
  ASSERT_EQ(circle->distanceForParameter(1.0, length), eOk);
  EXPECT_NEAR(length, 4 * kGePi, 1e-9);
  double parameter = 0.0;
  ASSERT_EQ(circle->parameterForDistance(kGePi, parameter), eOk);
  QvGePoint3d point;
  ASSERT_EQ(circle->pointForParameter(parameter, point), eOk);
  EXPECT_LT(point.distance(QvGePoint3d(1.0, 3.0, 0.0)), 1e-9);
  EXPECT_EQ(circle->pointForParameter(1.5, point), eInvalidInput);
  // Drawn as chords through points of the curve: its box within their deviation.
  addToModelSpace(circle.get());
  QvGeExtents3d extents;
  ASSERT_EQ(circle->geometricExtents(extents), eOk);
  EXPECT_LT(extents.minPoint().distance(QvGePoint3d(-1, -1, 0)), 1e-2);
  EXPECT_LT(extents.maxPoint().distance(QvGePoint3d(3, 3, 0)), 1e-2);

  // Split in three, the new splines run end to end and their lengths add up.
  QvArray<QvRxObjectPtr> made;
  ASSERT_EQ(circle->splitAtParameters({0.0, 0.3, 0.6}, made), eOk);
  ASSERT_EQ(made.length(), 3u);
  double total = 0.0;
  QvGePoint3d previousEnd;
  circle->startPointOut(previousEnd);
  for (const QvRxObjectPtr& object : made) {
    QvSmartPtr<QvDbSpline> split = QvDbSpline::cast(object.get());
    ASSERT_TRUE(split);
    QvGePoint3d start;
    QvGePoint3d end;
    double splitEnd = 0.0;
    double splitLength = 0.0;
    split->startPointOut(start);
    split->endPointOut(end);
    split->endParameter(splitEnd);
    split->distanceForParameter(splitEnd, splitLength);
    EXPECT_LT(start.distance(previousEnd), 1e-9);
    previousEnd = end;
    total += splitLength;
  }
  EXPECT_NEAR(total, 4 * kGePi, 1e-8);
  EXPECT_EQ(circle->splitAtParameters({0.6, 0.3}, made), eInvalidInput);
}

// A conformal matrix moves the fit data along; another drops it and moves the control
// points, which keeps the curve the image of the old one.
TEST_F(QvDbSplineTest, TransformsKeepTheCurve)
{
  const struct
  {
    const char* name;
    QvGeMatrix4x4 matrix;
    bool keepsFitData;
  } cases[] = {
      {"rotation", QvGeMatrix4x4::rotationOf(0.7, QvGeVector3d(1, 2, 3), QvGePoint3d(1, 0, 0)), true},
      {"non-uniform scale", QvGeMatrix4x4::scalingOf(QvGeVector3d(2, 0.5, 1), QvGePoint3d::originPoint), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QvSmartPtr<QvDbSpline> original = fitSpline();
    QvSmartPtr<QvDbSpline> moved = fitSpline();
    ASSERT_EQ(moved->transformInPlace(c.matrix), eOk);
    EXPECT_EQ(moved->hasFitData(), c.keepsFitData);
    double end = 0.0;
    original->endParameter(end);
    for (int i = 0; i <= 10; ++i) {
      QvGePoint3d before;
      QvGePoint3d after;
      original->pointForParameter(end * i / 10, before);
      moved->pointForParameter(end * i / 10, after);
      EXPECT_LT(after.distance(multiplyMatrixPoint(c.matrix, before)), 1e-9) << i;
    }
  }
  QvGeMatrix4x4 projective;
  projective(3, 1) = 0.25;
  EXPECT_EQ(fitSpline()->transformInPlace(projective), eCannotScaleNonUniformly);
}

// The first spline of example_2000's DXF twin carries control and fit data with both
// tangents and a fit tolerance of 1e-10: the control data made from its fit data is the
// one the file holds. (Its second spline has a fit tolerance of 1: a curve that only
// passes near its fit points, which the interpolation does not make.)
TEST_F(QvDbSplineTest, FitDataOfTheSampleGivesItsControlData)
{
  {
    QvSmartPtr<QvDbSpline> spline = fromDxfText<QvDbSpline>(sampleEntityText("example_2000.dxf", "16E"));
    ASSERT_EQ(lastResult(), eOk);
    ASSERT_TRUE(spline->hasFitData());
    const NurbsData file = nurbsOf(spline.get());
    QvGePoint3dArray fitPoints;
    QvGeVector3d start;
    QvGeVector3d end;
    double tolerance = 0.0;
    spline->getFitData(fitPoints, start, end, tolerance);
    QvSmartPtr<QvDbSpline> fitted = QvDbSpline::makeObject();
    fitted->putFitData(fitPoints, start, end, tolerance);
    const NurbsData made = nurbsOf(fitted.get());
    ASSERT_EQ(made.points.length(), file.points.length());
    ASSERT_EQ(made.knots.length(), file.knots.length());
    for (std::uint32_t i = 0; i < file.points.length(); ++i)
      EXPECT_LT(made.points[i].distance(file.points[i]), 1e-6) << i;
    for (std::uint32_t i = 0; i < file.knots.length(); ++i)
      EXPECT_NEAR(made.knots[i], file.knots[i], 1e-6) << i;
  }
}

}
