#include "GeTestSupport.h"
#include "NurbTestSupport.h"

#include "geometry/QvGeBoundBlock3d.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeLine3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "geometry/QvGePlane.h"
#include "runtime/QvResult.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

namespace
{
struct CurveData
{
  int degree;
  std::vector<double> knots;
  std::vector<QvGePoint3d> points;
  std::vector<double> weights;

  QvGeNurbCurve3d make() const
  {
    return QvGeNurbCurve3d(degree, QvGeKnotSequence(toArray(knots)), toArray(points), toArray(weights));
  }
  QvGePoint3d at(double u) const { return referencePoint(degree, knots, points, weights, u); }
};

// A clamped cubic with two inner knots, not planar.
const CurveData kCubic = {3,
                          {0.0, 0.0, 0.0, 0.0, 1.0, 2.0, 3.0, 3.0, 3.0, 3.0},
                          {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 1, 2}, {6, 0, 1}, {7, 2, 0}},
                          {}};
// The quarter of the unit circle as a rational quadratic.
const CurveData kQuarterCircle = {2, {0, 0, 0, 1, 1, 1}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {1.0, std::sqrt(0.5), 1.0}};
// One rational quintic span: its derivatives go beyond the fourth order.
const CurveData kQuintic = {5,
                            {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1},
                            {{0, 0, 0}, {1, 3, 0}, {2, -1, 1}, {3, 2, 2}, {4, 0, 1}, {5, 1, 0}},
                            {1.0, 2.0, 0.5, 1.5, 3.0, 1.0}};

// The k-th derivative of a Bézier polynomial with coefficients c at u, by repeated
// differences and the Bernstein sum: an evaluation independent of the library.
double bezierDerivative(std::vector<double> c, int k, double u)
{
  double factor = 1.0;
  for (int r = 0; r < k; ++r)
  {
    factor *= static_cast<double>(c.size() - 1);
    for (std::size_t i = 0; i + 1 < c.size(); ++i)
      c[i] = c[i + 1] - c[i];
    c.pop_back();
  }
  const int n = static_cast<int>(c.size()) - 1;
  double sum = 0.0;
  for (int i = 0; i <= n; ++i)
    sum += c[i] * std::tgamma(n + 1) / (std::tgamma(i + 1) * std::tgamma(n - i + 1)) * std::pow(u, i) *
           std::pow(1.0 - u, n - i);
  return factor * sum;
}

void expectSameControlData(const QvGeNurbCurve3d& a, const QvGeNurbCurve3d& b)
{
  ASSERT_EQ(a.knotCount(), b.knotCount());
  ASSERT_EQ(a.controlPointCount(), b.controlPointCount());
  for (int i = 0; i < a.knotCount(); ++i)
    EXPECT_EQ(a.knotValue(i), b.knotValue(i));
  for (int i = 0; i < a.controlPointCount(); ++i)
    expectNear(a.controlPoint(i), b.controlPoint(i), 0.0);
}
}

TEST(QvGeNurbCurve3dTest, EvaluationMatchesCoxDeBoor)
{
  std::mt19937 random(3);
  for (const CurveData* data : {&kCubic, &kQuarterCircle, &kQuintic})
  {
    const QvGeNurbCurve3d curve = data->make();
    const double k0 = data->knots[data->degree];
    const double k1 = data->knots[data->knots.size() - data->degree - 1];
    std::uniform_real_distribution<double> parameter(k0, k1);
    for (int i = 0; i < 20; ++i)
    {
      const double u = parameter(random);
      expectNear(curve.evaluate(u), data->at(u), 1e-12);
      QvGeVector3dArray derivatives;
      expectNear(curve.evaluateWithDerivatives(u, 1, derivatives), data->at(u), 1e-12);
      const double h = 1e-6;
      expectNear(derivatives[0], (data->at(u + h) - data->at(u - h)) / (2 * h), 1e-5);
    }
  }
  // The rational quarter circle lies on the circle.
  for (double u : {0.1, 0.5, 0.77})
    EXPECT_NEAR(kQuarterCircle.make().evaluate(u).distance(QvGePoint3d()), 1.0, 1e-14);
}

TEST(QvGeNurbCurve3dTest, RationalDerivativesBeyondTheFourthOrder)
{
  // For A = Σ N·w·P and w = Σ N·w the derivatives C⁽ᵏ⁾ of C = A / w satisfy
  // A⁽ᵏ⁾ = Σᵢ binom(k, i)·w⁽ⁱ⁾·C⁽ᵏ⁻ⁱ⁾; A and w of one Bézier span are checked here
  // with their own derivatives.
  const QvGeNurbCurve3d curve = kQuintic.make();
  std::vector<double> weighted[3];
  for (std::size_t i = 0; i < kQuintic.points.size(); ++i)
  {
    weighted[0].push_back(kQuintic.points[i].x * kQuintic.weights[i]);
    weighted[1].push_back(kQuintic.points[i].y * kQuintic.weights[i]);
    weighted[2].push_back(kQuintic.points[i].z * kQuintic.weights[i]);
  }
  const double binomial[6] = {1, 5, 10, 10, 5, 1};
  for (double u : {0.2, 0.45, 0.9})
  {
    QvGeVector3dArray derivatives;
    const QvGePoint3d point = curve.evaluateWithDerivatives(u, 6, derivatives);
    ASSERT_EQ(derivatives.length(), 6u);
    expectNear(derivatives[5], QvGeVector3d::zeroVector, 0.0);
    const auto c = [&](int k) { return k == 0 ? point - QvGePoint3d::originPoint : derivatives[k - 1]; };
    QvGeVector3d sum;
    for (int i = 0; i <= 5; ++i)
      sum += c(5 - i) * (binomial[i] * bezierDerivative(kQuintic.weights, i, u));
    const QvGeVector3d expected(bezierDerivative(weighted[0], 5, u), bezierDerivative(weighted[1], 5, u),
                                bezierDerivative(weighted[2], 5, u));
    expectNear(sum, expected, 1e-8 * expected.norm());
  }
}

TEST(QvGeNurbCurve3dTest, ControlDataIsValidatedAtConstruction)
{
  const QvGeKnotSequence knots(toArray<double>({0, 0, 1, 1}));
  const QvGePoint3dArray two = toArray<QvGePoint3d>({{0, 0, 0}, {1, 0, 0}});
  EXPECT_EQ(failureCode([&] { QvGeNurbCurve3d(1, knots, two, QvGeDoubleArray()); }), 0);

  const struct
  {
    int degree;
    std::vector<double> knots;
    std::vector<QvGePoint3d> points;
    std::vector<double> weights;
    int code;
  } cases[] = {
      {1, {0, 0, 1, 1, 1}, {{0, 0, 0}, {1, 0, 0}}, {}, eInvalidInput},           // one knot too many
      {1, {0, 0, 1}, {{0, 0, 0}, {1, 0, 0}}, {}, eInvalidInput},                 // one knot too few
      {1, {0, 1}, {}, {}, eInvalidInput},                                        // no control points
      {-1, {0}, {{0, 0, 0}}, {}, eInvalidInput},                                 // a negative degree
      {2, {0, 0, 0, 1, 1}, {{0, 0, 0}, {1, 0, 0}}, {}, eInvalidInput},           // fewer points than the order
      {1, {0, 0, 1, 1}, {{0, 0, 0}, {1, 0, 0}}, {1.0}, eInvalidInput},           // weights of another count
      {1, {0, 1, 0.5, 1}, {{0, 0, 0}, {1, 0, 0}}, {}, eGeneralModelingFailure},  // decreasing knots
      {1, {0, 0, NAN, 1}, {{0, 0, 0}, {1, 0, 0}}, {}, eGeneralModelingFailure},  // a knot that is no number
  };
  for (const auto& c : cases)
  {
    const CurveData data{c.degree, c.knots, c.points, c.weights};
    EXPECT_EQ(failureCode([&] { data.make(); }), c.code);
    const ReturningErrorHook hook;
    EXPECT_EQ(data.make().controlPointCount(), 0);
  }
  EXPECT_EQ(failureCode([&] { QvGeNurbCurve3d(1, knots, two.begin(), -1, nullptr, 0); }), eInvalidInput);
  const QvGeNurbCurve3d fromBuffers(1, knots, two.begin(), 2, nullptr, 0);
  expectNear(fromBuffers.evaluate(0.5), QvGePoint3d(0.5, 0.0, 0.0), 0.0);

  // Degree 0 is a curve of one point per span.
  const QvGeNurbCurve3d steps(0, QvGeKnotSequence(toArray<double>({0, 1, 2})), two, QvGeDoubleArray());
  EXPECT_EQ(steps.curveDegree(), 0);
  expectNear(steps.evaluate(0.5), QvGePoint3d(0, 0, 0), 0.0);
  expectNear(steps.evaluate(1.5), QvGePoint3d(1, 0, 0), 0.0);
  QvGePoint3dArray samples;
  steps.samplePointsBetween(0.0, 2.0, 0.01, samples, nullptr);
  EXPECT_GE(samples.length(), 2u);
  QvGeVector3dArray derivatives;
  steps.evaluateWithDerivatives(0.5, 2, derivatives);
  EXPECT_TRUE(derivatives[0].isZeroLength());
}

TEST(QvGeNurbCurve3dTest, DefaultCurveRangesAndEndPoints)
{
  const QvGeNurbCurve3d empty;
  EXPECT_EQ(failureCode([&] { empty.evaluate(0.0); }), eInvalidIndex);
  EXPECT_EQ(failureCode([&] {
              QvGeParamRange range;
              empty.getParamRange(range);
            }),
            eInvalidIndex);
  EXPECT_EQ(failureCode([&] { empty.startParameter(); }), eInvalidIndex);
  EXPECT_EQ(empty.knotCount(), 0);
  EXPECT_EQ(empty.controlPointCount(), 0);
  EXPECT_FALSE(empty.holdsFitData());

  QvGeNurbCurve3d curve(kCubic.degree, QvGeKnotSequence(toArray(kCubic.knots)), toArray(kCubic.points),
                        QvGeDoubleArray(), true);
  EXPECT_TRUE(curve.matchesKind(kGeSplineEnt3d) && curve.matchesKind(kGeCurve3d) && curve.kind() == kGeNurbCurve3d);
  QvGePoint3d start;
  QvGePoint3d end;
  ASSERT_TRUE(curve.getStartPoint(start) && curve.getEndPoint(end));
  expectNear(start, kCubic.points.front(), 0.0);
  expectNear(end, kCubic.points.back(), 0.0);
  expectNear(curve.evaluate(3.0), kCubic.at(3.0 - 1e-9), 1e-15);
  expectNear(curve.evaluate(-1.0), kCubic.points.front(), 0.0);
  EXPECT_EQ(failureCode([&] { curve.weightValue(0); }), eInvalidIndex);

  std::int32_t degree;
  bool rational;
  bool periodic = true;
  QvGeKnotSequence knots;
  QvGePoint3dArray points;
  QvGeDoubleArray weights;
  curve.getNurbsData(degree, rational, periodic, knots, points, weights);
  EXPECT_EQ(degree, 3);
  EXPECT_FALSE(rational);
  EXPECT_TRUE(periodic);

  // An open curve refuses a range beyond its knots; a set range survives control
  // edits and goes with fit edits.
  EXPECT_FALSE(curve.setParamRange(QvGeParamRange(-1.0, 2.0)));
  ASSERT_TRUE(curve.setParamRange(QvGeParamRange(0.5, 2.0)));
  curve.assignNurbsData(kCubic.degree, knots, points, weights);
  EXPECT_EQ(curve.startParameter(), 0.5);
  ASSERT_TRUE(curve.getStartPoint(start));
  expectNear(start, kCubic.at(0.5), 1e-14);
  curve.assignFitData(points, QvGeVector3d::zeroVector, QvGeVector3d::zeroVector);
  ASSERT_TRUE(curve.setParamRange(QvGeParamRange(0.5, 2.0)));
  curve.replaceFitPoint(1, QvGePoint3d(1.0, 2.5, 0.0));
  EXPECT_EQ(curve.startParameter(), 0.0);

  QvGeNurbCurve3d edited = kCubic.make();
  EXPECT_EQ(failureCode([&] { edited.replaceKnot(4, 2.5); }), eGeneralModelingFailure);
  edited.replaceKnot(4, 1.5);
  edited.replaceControlPoint(2, QvGePoint3d(3.0, 3.0, 5.0));
  CurveData expected = kCubic;
  expected.knots[4] = 1.5;
  expected.points[2] = QvGePoint3d(3.0, 3.0, 5.0);
  expectNear(edited.evaluate(1.2), expected.at(1.2), 1e-12);
}

TEST(QvGeNurbCurve3dTest, ClosedCurveWrapsAndSamplesAcrossItsSeam)
{
  CurveData loop = {3,
                    {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4},
                    {{0, 0, 0}, {2, -1, 0}, {4, 1, 0}, {4, 4, 0}, {1, 5, 0}, {-2, 3, 0}, {0, 0, 0}},
                    {}};
  const QvGeNurbCurve3d curve = loop.make();
  EXPECT_TRUE(curve.isClosedCurve());
  expectNear(curve.evaluate(5.0), curve.evaluate(1.0), 1e-12);
  expectNear(curve.evaluate(-1.0), curve.evaluate(3.0), 1e-12);

  QvGePoint3dArray points;
  QvGeDoubleArray params;
  curve.samplePointsBetween(3.5, 0.5, 0.01, points, &params);
  ASSERT_EQ(points.length(), params.length());
  EXPECT_EQ(params.first(), 3.5);
  EXPECT_DOUBLE_EQ(params.last(), 4.5);
  for (std::uint32_t i = 0; i < params.length(); ++i)
  {
    if (i > 0)
      EXPECT_GE(params[i], params[i - 1]);
    // The parameters past the seam run on from k1; their points are those one period
    // earlier.
    const double u = params[i] >= 4.0 ? params[i] - 4.0 : params[i];
    expectNear(points[i], loop.at(u), 1e-8);
  }
}

TEST(QvGeNurbCurve3dTest, SamplingStaysWithinTheChordTolerance)
{
  const QvGeNurbCurve3d line(1, QvGeKnotSequence(toArray<double>({0, 0, 1, 1})),
                             toArray<QvGePoint3d>({{0, 0, 0}, {2, 0, 0}}), QvGeDoubleArray());
  QvGePoint3dArray points;
  line.samplePointsBetween(0.0, 1.0, 0.01, points, nullptr);
  ASSERT_EQ(points.length(), 2u);
  expectNear(points[0], QvGePoint3d(0, 0, 0), 0.0);
  expectNear(points[1], QvGePoint3d(2.0 * (1.0 - 1e-9), 0.0, 0.0), 1e-15);
  // A span that closes on itself adds nothing between its ends.
  const QvGeNurbCurve3d loop(3, QvGeKnotSequence(toArray<double>({0, 0, 0, 0, 1, 1, 1, 1})),
                             toArray<QvGePoint3d>({{0, 0, 0}, {3, 3, 0}, {-3, 3, 0}, {0, 0, 0}}), QvGeDoubleArray());
  QvGePoint3dArray ends;
  loop.samplePointsBetween(0.0, 1.0, 0.01, ends, nullptr);
  EXPECT_EQ(ends.length(), 2u);

  const QvGeNurbCurve3d curve = kCubic.make();
  for (double tolerance : {0.1, 0.001})
  {
    QvGePoint3dArray samples;
    QvGeDoubleArray params;
    curve.samplePointsBetween(0.0, 3.0, tolerance, samples, &params);
    // Every chord stays near the curve between its ends.
    for (std::uint32_t i = 1; i < samples.length(); ++i)
    {
      const QvGePoint3d middle = kCubic.at((params[i - 1] + params[i]) / 2.0);
      const QvGeLine3d chord(samples[i - 1], samples[i] - samples[i - 1]);
      EXPECT_TRUE(chord.containsPoint(middle, QvGeTolerance(2 * tolerance, 2 * tolerance)));
    }
  }

  // Zero takes the default of 0.001 of the control box; zero-like, negative and
  // needlessly fine tolerances end in a bounded number of samples.
  QvGePoint3dArray byDefault;
  QvGePoint3dArray explicitDefault;
  curve.samplePointsBetween(0.0, 3.0, 0.0, byDefault, nullptr);
  curve.samplePointsBetween(0.0, 3.0, 0.007, explicitDefault, nullptr);
  EXPECT_EQ(byDefault.length(), explicitDefault.length());
  for (double tolerance : {-1.0, 1e-300, std::numeric_limits<double>::quiet_NaN()})
  {
    QvGePoint3dArray samples;
    curve.samplePointsBetween(0.0, 3.0, tolerance, samples, nullptr);
    EXPECT_GT(samples.length(), 2u);
    EXPECT_LT(samples.length(), 100000u);
  }

  // The block of the default samples holds the curve up to their chord tolerance.
  QvGeBoundBlock3d block;
  curve.boundingBlock(block);
  const double tolerance = 0.007;
  for (double u = 0.0; u <= 3.0; u += 0.01)
  {
    const QvGePoint3d p = kCubic.at(u);
    const QvGeVector3d below = p - block.minPoint();
    const QvGeVector3d above = block.maxPoint() - p;
    EXPECT_GE(std::min({below.x, below.y, below.z, above.x, above.y, above.z}), -tolerance);
  }
  expectNear(block.minPoint(), QvGePoint3d(0, 0, 0), tolerance);
}

TEST(QvGeNurbCurve3dTest, ReverseTwiceAndSplitThenJoinGiveTheCurveBack)
{
  QvGeNurbCurve3d curve(2, QvGeKnotSequence(toArray<double>({0, 0, 0, 1, 2, 2, 2})),
                        toArray<QvGePoint3d>({{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}}), QvGeDoubleArray());
  const QvGeNurbCurve3d original(curve);
  ASSERT_TRUE(curve.setParamRange(QvGeParamRange(0.5, 1.5)));
  curve.reverseParameter();
  EXPECT_EQ(curve.knotValue(0), -2.0);
  EXPECT_EQ(curve.knotValue(3), -1.0);
  EXPECT_EQ(curve.knotValue(6), 0.0);
  EXPECT_EQ(curve.startParameter(), -1.5);
  EXPECT_EQ(curve.endParameter(), -0.5);
  for (double t : {0.4, 1.0, 1.9})
    expectNear(curve.evaluate(-t), original.evaluate(t), 1e-14);
  curve.reverseParameter();
  expectSameControlData(curve, original);

  for (const CurveData* data : {&kCubic, &kQuarterCircle})
  {
    const QvGeNurbCurve3d source = data->make();
    const int p = data->degree;
    const double k0 = data->knots[p];
    const double k1 = data->knots[data->knots.size() - p - 1];
    for (double u : {k0 + 0.3 * (k1 - k0), k0 + 0.61 * (k1 - k0)})
    {
      QvGeNurbCurve3d* first = nullptr;
      QvGeNurbCurve3d* second = nullptr;
      source.splitAtParameter(u, first, second);
      const std::unique_ptr<QvGeNurbCurve3d> before(first);
      const std::unique_ptr<QvGeNurbCurve3d> after(second);
      ASSERT_TRUE(before && after);
      // Joined again, the halves trace the source; a rational curve keeps its shape.
      QvGePoint3d end;
      QvGePoint3d start;
      before->getEndPoint(end);
      after->getStartPoint(start);
      expectNear(end, data->at(u), 1e-12);
      expectNear(start, data->at(u), 1e-12);
      for (double t = k0; t < k1; t += 0.05)
        expectNear(t < u ? before->evaluate(t) : after->evaluate(t), data->at(t), 1e-12);
    }
  }

  QvGeNurbCurve3d* first = nullptr;
  QvGeNurbCurve3d* second = nullptr;
  original.splitAtParameter(0.0, first, second);
  EXPECT_EQ(first, nullptr);
  ASSERT_NE(second, nullptr);
  expectSameControlData(*second, original);
  delete second;
  original.splitAtParameter(2.0, first, second);
  EXPECT_EQ(second, nullptr);
  ASSERT_NE(first, nullptr);
  delete first;
  EXPECT_EQ(failureCode([&] { original.splitAtParameter(2.5, first, second); }), eInvalidInput);
  EXPECT_TRUE(first == nullptr && second == nullptr);

  // At an inner knot of multiplicity p nothing is inserted: the halves share the
  // knot's control point and keep every other.
  const QvGeNurbCurve3d doubled(2, QvGeKnotSequence(toArray<double>({0, 0, 0, 1, 1, 2, 2, 2})),
                                toArray<QvGePoint3d>({{0, 0, 0}, {1, 2, 0}, {2, 2, 0}, {3, 1, 0}, {4, 0, 0}}),
                                QvGeDoubleArray());
  doubled.splitAtParameter(1.0, first, second);
  const std::unique_ptr<QvGeNurbCurve3d> left(first);
  const std::unique_ptr<QvGeNurbCurve3d> right(second);
  ASSERT_TRUE(left && right);
  EXPECT_EQ(left->controlPointCount() + right->controlPointCount(), 6);
  expectNear(left->controlPoint(2), QvGePoint3d(2, 2, 0), 0.0);
  expectNear(right->controlPoint(0), QvGePoint3d(2, 2, 0), 0.0);
}

TEST(QvGeNurbCurve3dTest, ParameterOfPointsOnTheCurve)
{
  std::mt19937 random(11);
  for (const CurveData* data : {&kCubic, &kQuarterCircle, &kQuintic})
  {
    const QvGeNurbCurve3d curve = data->make();
    const double k0 = data->knots[data->degree];
    const double k1 = data->knots[data->knots.size() - data->degree - 1];
    std::uniform_real_distribution<double> parameter(k0 + 1e-3, k1 - 1e-3);
    for (int i = 0; i < 25; ++i)
    {
      const double u = parameter(random);
      const double found = curve.paramAtPoint(curve.evaluate(u), QvGeTolerance(1e-10, 1e-8));
      EXPECT_NEAR(found, u, 1e-5) << "degree " << data->degree;
      expectNear(curve.evaluate(found), curve.evaluate(u), 1e-7);
    }
    EXPECT_EQ(curve.paramAtPoint(data->points.front()), data->knots.front());
  }
}

TEST(QvGeNurbCurve3dTest, FittingReproducesThePoints)
{
  const QvGePoint3dArray fit = toArray<QvGePoint3d>({{0, 0, 0}, {1, 1, 0}, {3, 1, 1}, {4, -1, 1}, {6, 0, 0}});
  QvGeNurbCurve3d curve;
  curve.assignFitData(fit, QvGeVector3d::zeroVector, QvGeVector3d::zeroVector);
  EXPECT_TRUE(curve.holdsFitData());
  EXPECT_EQ(curve.curveDegree(), 3);
  EXPECT_EQ(curve.controlPointCount(), 7);
  double chord = 0.0;
  for (std::uint32_t j = 0; j < fit.length(); ++j)
  {
    if (j > 0)
      chord += fit[j].distance(fit[j - 1]);
    expectNear(curve.evaluate(chord), fit[j], 1e-8);
  }
  // No tangents given: zero second derivatives at both ends.
  QvGeVector3dArray derivatives;
  curve.evaluateWithDerivatives(0.0, 2, derivatives);
  expectNear(derivatives[1], QvGeVector3d::zeroVector, 1e-12);

  QvGeNurbCurve3d straight;
  straight.assignFitData(toArray<QvGePoint3d>({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), QvGeVector3d::zeroVector,
                         QvGeVector3d::zeroVector);
  ASSERT_EQ(straight.knotCount(), 9);
  const double knots[] = {0, 0, 0, 0, 1, 2, 2, 2, 2};
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(straight.knotValue(i), knots[i]);
  QvGeLine3d line;
  EXPECT_TRUE(straight.getLine(line));
  for (double u : {0.0, 1.0})
    expectNear(straight.evaluate(u), QvGePoint3d(u, 0.0, 0.0), 1e-14);

  // Given tangents are met as unit first derivatives; a tangent of 1e-10 or less
  // counts as not given.
  QvGeNurbCurve3d tangents;
  tangents.assignFitData(fit, QvGeVector3d(0, 3, 0), QvGeVector3d(1e-11, 0, 0));
  QvGeVector3d startTangent;
  QvGeVector3d endTangent;
  EXPECT_TRUE(tangents.fitTangents(startTangent, endTangent));
  expectNear(startTangent, QvGeVector3d(0, 1, 0), 0.0);
  tangents.evaluateWithDerivatives(0.0, 2, derivatives);
  expectNear(derivatives[0], QvGeVector3d(0, 1, 0), 1e-12);
  tangents.evaluateWithDerivatives(tangents.endParameter(), 2, derivatives);
  expectNear(derivatives[1], QvGeVector3d::zeroVector, 1e-12);

  QvGeNurbCurve3d fromControl = kCubic.make();
  EXPECT_FALSE(fromControl.fitTangents(startTangent, endTangent));
  EXPECT_EQ(failureCode([&] { fromControl.replaceFitTangents(QvGeVector3d::xAxisVector, QvGeVector3d::xAxisVector); }),
            eInvalidInput);
  // A bad index changes nothing: the control data stays.
  EXPECT_EQ(failureCode([&] { fromControl.replaceFitPoint(0, QvGePoint3d()); }), eInvalidIndex);
  EXPECT_EQ(fromControl.controlPointCount(), 6);
  curve.dropFitData();
  EXPECT_FALSE(curve.holdsFitData());
  EXPECT_TRUE(curve.fitTangents(startTangent, endTangent));
  EXPECT_EQ(curve.controlPointCount(), 7);

  // Coincident consecutive fit points make the system singular, which is reported;
  // a single fit point gives the curve that stays there.
  QvGeNurbCurve3d repeated;
  repeated.assignFitData(toArray<QvGePoint3d>({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 1, 0}}), QvGeVector3d::zeroVector,
                         QvGeVector3d::zeroVector);
  EXPECT_EQ(failureCode([&] { repeated.evaluate(0.5); }), eDegenerateGeometry);
  QvGeNurbCurve3d single;
  single.assignFitData(toArray<QvGePoint3d>({{1, 2, 3}}), QvGeVector3d::zeroVector, QvGeVector3d::zeroVector);
  expectNear(single.evaluate(0.0), QvGePoint3d(1, 2, 3), 0.0);
  QvGeBoundBlock3d block;
  single.boundingBlock(block);
  expectNear(block.minPoint(), QvGePoint3d(1, 2, 3), 0.0);
  expectNear(block.maxPoint(), QvGePoint3d(1, 2, 3), 0.0);
}

TEST(QvGeNurbCurve3dTest, ConversionsFromArcsAndSegments)
{
  const QvGeEllipArc3d ellipse(QvGePoint3d(1, 2, 3), QvGeVector3d(0, 1, 0), QvGeVector3d(0, 0, 1), 3.0, 2.0, 0.0,
                               2.0 * std::numbers::pi);
  const struct
  {
    double sweep;
    int minimum;
    int points;
  } cases[] = {{std::numbers::pi / 2, 0, 3}, {2 * std::numbers::pi, 1, 9}, {std::numbers::pi / 2, 3, 7},
               {std::numbers::pi * 0.9, 1, 5}};
  for (const auto& c : cases)
  {
    QvGeEllipArc3d arc(ellipse);
    arc.assignAngles(0.3, 0.3 + c.sweep);
    const QvGeNurbCurve3d curve(arc, c.minimum);
    ASSERT_EQ(curve.controlPointCount(), c.points);
    EXPECT_EQ(curve.curveDegree(), 2);
    EXPECT_EQ(curve.knotValue(0), 0.0);
    EXPECT_EQ(curve.knotValue(curve.knotCount() - 1), 1.0);
    for (double u = 0.0; u <= 1.0; u += 0.05)
      EXPECT_TRUE(arc.containsPoint(curve.evaluate(u), QvGeTolerance(1e-10, 1e-9)));
    expectNear(curve.evaluate(0.0), arc.evaluate(0.3), 1e-12);
  }
  const QvGeNurbCurve3d full(ellipse, 1);
  const double knots[] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  ASSERT_EQ(full.knotCount(), 12);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(full.knotValue(i), knots[i]);

  const QvGeNurbCurve3d segment(QvGeLineSeg3d(QvGePoint3d(0, 0, 0), QvGePoint3d(1, 0, 0)));
  EXPECT_EQ(segment.curveDegree(), 1);
  ASSERT_EQ(segment.knotCount(), 4);
  EXPECT_EQ(segment.knotValue(1), 0.0);
  EXPECT_EQ(segment.knotValue(2), 1.0);
  expectNear(segment.controlPoint(1), QvGePoint3d(1, 0, 0), 0.0);
}

TEST(QvGeNurbCurve3dTest, TransformationsAndPlanes)
{
  // A perspective matrix makes the curve rational; its points are the projected
  // points of the source curve.
  QvGeMatrix4x4 perspective;
  perspective(3, 0) = 0.1;
  perspective(3, 2) = 0.05;
  QvGeNurbCurve3d projected = kCubic.make();
  projected.applyMatrix(perspective);
  EXPECT_TRUE(projected.hasWeights());
  for (double u : {0.3, 1.5, 2.7})
    expectNear(projected.evaluate(u), multiplyMatrixPoint(perspective, kCubic.at(u)), 1e-12);

  QvGeNurbCurve3d moved = kQuarterCircle.make();
  moved.moveBy(QvGeVector3d(1, 2, 3));
  expectNear(moved.controlPoint(1), QvGePoint3d(2, 3, 3), 0.0);
  EXPECT_EQ(moved.weightValue(1), std::sqrt(0.5));

  // A rotation keeps fit data; a non-uniform scaling turns it into control data.
  const QvGePoint3dArray fit = toArray<QvGePoint3d>({{0, 0, 0}, {1, 1, 0}, {3, 1, 0}, {4, 0, 0}});
  QvGeNurbCurve3d fitted;
  fitted.assignFitData(fit, QvGeVector3d::xAxisVector, QvGeVector3d::zeroVector);
  const QvGeNurbCurve3d before(fitted);
  const QvGeMatrix4x4 rotation = QvGeMatrix4x4::rotationOf(0.7, QvGeVector3d(1, 1, 1), QvGePoint3d(1, 0, 0));
  fitted.applyMatrix(rotation);
  EXPECT_TRUE(fitted.holdsFitData());
  for (double u : {0.5, 2.0, 4.0})
    expectNear(fitted.evaluate(u), multiplyMatrixPoint(rotation, before.evaluate(u)), 1e-12);
  fitted.applyMatrix(QvGeMatrix4x4::scalingOf(QvGeVector3d(1, 2, 3), QvGePoint3d()));
  EXPECT_FALSE(fitted.holdsFitData());

  QvGePlane plane;
  EXPECT_TRUE(kQuarterCircle.make().containingPlane(plane));
  EXPECT_TRUE(plane.normal().parallelWithin(QvGeVector3d::zAxisVector));
  EXPECT_FALSE(kCubic.make().containingPlane(plane));
  QvGeLine3d line;
  EXPECT_FALSE(kQuarterCircle.make().getLine(line));
}
