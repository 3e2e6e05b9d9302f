#include "GeTestSupport.h"
#include "NurbTestSupport.h"

#include "geometry/QvGeKnotSequence.h"
#include "geometry/QvGeNurbUtils.h"
#include "geometry/QvGePowerPolynomial.h"
#include "geometry/QvGeRowMatrix.h"
#include "runtime/QvResult.h"

#include <cmath>
#include <limits>
#include <random>

namespace
{
const std::vector<double> kClampedKnots = {0.0, 0.0, 0.0, 1.0, 2.0, 3.0, 3.0, 3.0};

std::vector<double> values(const QvGeDoubleArray& array)
{
  return std::vector<double>(array.begin(), array.end());
}
}

TEST(QvGeNurbUtilsTest, FindKnotSpan)
{
  const QvGeDoubleArray knots = toArray(kClampedKnots);
  const struct
  {
    double u;
    int span;
  } cases[] = {{3.0, 4}, {2.0, 4}, {1.5, 3}, {0.0, 2}, {3.0 + 5e-7, 4}, {3.1, -1}, {-1e-7, 2}, {-0.1, -1},
               {std::numeric_limits<double>::quiet_NaN(), -1}};
  for (const auto& c : cases)
    EXPECT_EQ(findKnotSpan(c.u, knots, 2), c.span) << c.u;

  // A knot array too short for the degree.
  EXPECT_EQ(failureCode([&] { findKnotSpan(0.5, knots, 8); }), eInvalidIndex);
  // The end of a curve whose last knot is repeated beyond the order belongs to the
  // last span that is not empty.
  EXPECT_EQ(findKnotSpan(1.0, toArray<double>({0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0}), 2), 2);
  // A knot that is not a number ends the search instead of cycling in it.
  EXPECT_EQ(findKnotSpan(1.5, toArray<double>({0.0, 0.0, std::numeric_limits<double>::quiet_NaN(), 3.0, 3.0}), 1),
            -1);
}

TEST(QvGeNurbUtilsTest, BasisFunctionsAndDerivativesMatchTheRecursion)
{
  const QvGeDoubleArray knots = toArray(kClampedKnots);
  const int p = 2;
  for (double u : {0.0, 0.3, 1.0, 1.7, 2.5, 3.0})
  {
    const int span = findKnotSpan(u, knots, p);
    QvGeDoubleArray basis;
    evaluateBasisFunctions(span, u, p, knots, basis);
    ASSERT_EQ(basis.length(), 3u);
    double sum = 0.0;
    for (int j = 0; j <= p; ++j)
    {
      EXPECT_NEAR(basis[j], coxDeBoor(kClampedKnots, span - p + j, p, u), 1e-14) << u;
      sum += basis[j];
    }
    EXPECT_NEAR(sum, 1.0, 1e-14);

    double** table = nullptr;
    const QvGeRowMatrixGuard guard(table);
    ASSERT_EQ(evaluateBasisDerivatives(knots, p, u, p, table), span);
    // Derivatives against central differences of the recursion, inside the span.
    const double h = 1e-6;
    const double inside = std::clamp(u, kClampedKnots[span] + 2 * h, kClampedKnots[span + 1] - 2 * h);
    double** at = nullptr;
    const QvGeRowMatrixGuard atGuard(at);
    evaluateBasisDerivatives(knots, p, inside, p, at);
    for (int j = 0; j <= p; ++j)
    {
      EXPECT_DOUBLE_EQ(table[0][j], basis[j]);
      const auto n = [&](double x) { return coxDeBoor(kClampedKnots, span - p + j, p, x); };
      EXPECT_NEAR(at[1][j], (n(inside + h) - n(inside - h)) / (2 * h), 1e-6);
      EXPECT_NEAR(at[2][j], (n(inside + h) - 2 * n(inside) + n(inside - h)) / (h * h), 1e-3);
    }
  }

  double** table = nullptr;
  EXPECT_EQ(evaluateBasisDerivatives(knots, p, 3.5, 1, table), -1);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(failureCode([&] { evaluateBasisDerivatives(knots, p, 1.0, 3, table); }), eInvalidInput);
  EXPECT_EQ(table, nullptr);
}

TEST(QvGeNurbUtilsTest, EmptySpansAreReportedInsteadOfDividingByZero)
{
  // A curve of zero length: every span is empty.
  const QvGeDoubleArray knots = toArray<double>({0.0, 0.0, 0.0, 0.0});
  double** table = nullptr;
  EXPECT_EQ(failureCode([&] { evaluateBasisDerivatives(knots, 1, 0.0, 1, table); }), eDegenerateGeometry);
  EXPECT_EQ(table, nullptr);
  QvGeDoubleArray basis;
  EXPECT_EQ(failureCode([&] { evaluateBasisFunctions(1, 0.0, 1, knots, basis); }), eDegenerateGeometry);

  const ReturningErrorHook hook;
  evaluateBasisFunctions(1, 0.0, 1, knots, basis);
  for (double value : basis)
    EXPECT_TRUE(std::isfinite(value));
  EXPECT_EQ(hook.codes(), std::vector<int>{eDegenerateGeometry});
}

TEST(QvGeNurbUtilsTest, TridiagonalSolver)
{
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  const int n = 6;
  QvGeTridiagonalMatrix matrix(n);
  QvGePoint3dArray rhs;
  for (int r = 0; r < n; ++r)
  {
    matrix.setRow(r, value(random), 4.0 + value(random), value(random));
    rhs.append(QvGePoint3d(value(random), value(random), value(random)));
  }
  QvGePoint3dArray x;
  x.setLength(n);
  ASSERT_TRUE(solveTridiagonalPoints(matrix, rhs, x));
  for (int r = 0; r < n; ++r)
  {
    QvGeVector3d product = (x[r] - QvGePoint3d::originPoint) * matrix.at(r, r);
    if (r > 0)
      product += (x[r - 1] - QvGePoint3d::originPoint) * matrix.at(r, r - 1);
    if (r + 1 < n)
      product += (x[r + 1] - QvGePoint3d::originPoint) * matrix.at(r, r + 1);
    expectNear(QvGePoint3d::originPoint + product, rhs[r], 1e-14);
  }
  EXPECT_EQ(failureCode([&] { matrix.at(0, 2); }), eInvalidIndex);

  // Two equal rows: the elimination meets a vanishing pivot and says so.
  QvGeTridiagonalMatrix singular(3);
  singular.setRow(0, 0.0, 1.0, 1.0);
  singular.setRow(1, 1.0, 1.0, 0.0);
  singular.setRow(2, 0.0, 1.0, 1.0);
  QvGePoint3dArray ones;
  ones.setLengthFill(3, QvGePoint3d(1.0, 1.0, 1.0));
  QvGePoint3dArray result;
  result.setLengthFill(3, QvGePoint3d(9.0, 9.0, 9.0));
  EXPECT_EQ(failureCode([&] { solveTridiagonalPoints(singular, ones, result); }), eDegenerateGeometry);
  expectNear(result[1], QvGePoint3d(9.0, 9.0, 9.0), 0.0);
}

TEST(QvGeKnotSequenceTest, ReverseDistinctKnotsAndRange)
{
  QvGeKnotSequence knots(toArray<double>({0.0, 0.0, 1.0, 3.0, 3.0}));
  knots.reverse();
  EXPECT_EQ(values(knots.values()), (std::vector<double>{-3.0, -3.0, -1.0, -0.0, -0.0}));

  QvGeDoubleArray distinct;
  QvArray<std::int32_t> multiplicities;
  QvGeKnotSequence(toArray<double>({0.0, 0.0, 0.0, 0.5, 1.0, 1.0, 1.0})).getDistinctKnots(distinct, &multiplicities);
  EXPECT_EQ(values(distinct), (std::vector<double>{0.0, 0.5, 1.0}));
  EXPECT_EQ(std::vector<std::int32_t>(multiplicities.begin(), multiplicities.end()),
            (std::vector<std::int32_t>{3, 1, 3}));
  // A value joins the run of the run's first value, not of its neighbour.
  QvGeKnotSequence(toArray<double>({0.0, 0.6e-9, 1.2e-9})).getDistinctKnots(distinct, nullptr);
  EXPECT_EQ(values(distinct), (std::vector<double>{0.0, 1.2e-9}));

  QvGeKnotSequence ranged(toArray<double>({2.0, 2.0, 3.0, 4.0, 4.0}));
  ranged.setRange(1.0, 1.0);
  EXPECT_EQ(values(ranged.values()), (std::vector<double>{2.0, 2.0, 3.0, 4.0, 4.0}));
  ranged.setRange(0.0, 1.0);
  EXPECT_EQ(values(ranged.values()), (std::vector<double>{0.0, 0.0, 0.5, 1.0, 1.0}));
  EXPECT_EQ(failureCode([] { QvGeKnotSequence().setRange(0.0, 1.0); }), eInvalidIndex);
  // No linear map stretches equal values over a range.
  QvGeKnotSequence flat(toArray<double>({2.0, 2.0}));
  EXPECT_EQ(failureCode([&] { flat.setRange(0.0, 1.0); }), eInvalidInput);
  EXPECT_EQ(values(flat.values()), (std::vector<double>{2.0, 2.0}));
}

TEST(QvGePowerPolynomialTest, ArithmeticAndRoots)
{
  const struct
  {
    QvGePowerPolynomial polynomial;
    // In the order the closed forms give them.
    std::vector<double> roots;
  } cases[] = {
      {{1.0, -2.0, 1.0}, {1.0}},
      {{1.0, 0.0, 1.0}, {}},
      {{-6.0, 11.0, -6.0, 1.0}, {1.0, 3.0, 2.0}},
      {{-4.0, 2.0}, {2.0}},
      {{24.0, -50.0, 35.0, -10.0, 1.0}, {4.0, 1.0, 3.0, 2.0}},
      // A zero leading coefficient is passed over instead of dividing by it.
      {{-4.0, 2.0, 0.0}, {2.0}},
  };
  for (const auto& c : cases)
  {
    QvGeDoubleArray found;
    c.polynomial.roots(found);
    ASSERT_EQ(found.length(), c.roots.size());
    for (std::uint32_t i = 0; i < found.length(); ++i)
      EXPECT_NEAR(found[i], c.roots[i], 1e-9);
    for (double root : found)
      EXPECT_NEAR(c.polynomial.value(root), 0.0, 1e-9);
  }

  double roots[4];
  ASSERT_EQ(solveQuartic(-6.0, 11.0, -6.0, 0.0, roots), 4);
  EXPECT_EQ(roots[0], 0.0);

  QvGePowerPolynomial product;
  product.setProduct({1.0, 1.0}, {-1.0, 1.0});
  EXPECT_EQ(values(product.coefficients()), (std::vector<double>{-1.0, 0.0, 1.0}));
  QvGePowerPolynomial sum;
  sum.setSum(product, {2.0});
  EXPECT_EQ(values(sum.coefficients()), (std::vector<double>{1.0, 0.0, 1.0}));
  QvGePowerPolynomial slope;
  QvGePowerPolynomial{5.0, 3.0, 2.0}.derivative(slope);
  EXPECT_EQ(values(slope.coefficients()), (std::vector<double>{3.0, 4.0}));
  QvGePowerPolynomial().derivative(slope);
  EXPECT_TRUE(slope.isEmpty());

  QvGePowerPolynomial trimmed{1.0, 2.0, 1e-12};
  trimmed.trimHighOrder(1e-9);
  trimmed.makeMonic();
  EXPECT_EQ(values(trimmed.coefficients()), (std::vector<double>{0.5, 1.0}));
  EXPECT_EQ(trimmed.maxHigherCoefficient(), 1.0);
  QvGePowerPolynomial zeroLead{1.0, 0.0};
  zeroLead.makeMonic();
  EXPECT_EQ(values(zeroLead.coefficients()), (std::vector<double>{1.0, 0.0}));
}

TEST(QvGeRowMatrixTest, RowsAreSeparateAndTheListIsTerminated)
{
  double** rows = allocateRowMatrix(3, 2);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows[3], nullptr);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c)
      rows[r][c] = r * 10 + c;
  EXPECT_EQ(rows[2][1], 21.0);
  freePointerList(rows);
  EXPECT_EQ(rows, nullptr);
  freePointerList(rows);
  EXPECT_EQ(failureCode([] { allocateRowMatrix(-1, 2); }), eInvalidInput);
}
