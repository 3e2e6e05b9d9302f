#include "geometry/QvGePowerPolynomial.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double QvGePowerPolynomial::value(double x) const
{
  double sum = 0.0;
  double power = 1.0;
  for (double c : m_coefficients)
  {
    sum += power * c;
    power *= x;
  }
  return sum;
}

void QvGePowerPolynomial::setSum(const QvGePowerPolynomial& a, const QvGePowerPolynomial& b)
{
  const std::uint32_t na = a.length();
  const std::uint32_t nb = b.length();
  QvGeDoubleArray sum;
  sum.setLength(std::max(na, nb));
  double* c = sum.writableData();
  for (std::uint32_t i = 0; i < sum.length(); ++i)
    c[i] = (i < na ? a[i] : 0.0) + (i < nb ? b[i] : 0.0);
  m_coefficients = sum;
}

void QvGePowerPolynomial::setProduct(const QvGePowerPolynomial& a, const QvGePowerPolynomial& b)
{
  const std::uint32_t na = a.length();
  const std::uint32_t nb = b.length();
  QvGeDoubleArray product;
  if (na + nb > 0)
  {
    product.setLength(na + nb - 1);
    double* c = product.writableData();
    for (std::uint32_t i = 0; i < na; ++i)
      for (std::uint32_t j = 0; j < nb; ++j)
        c[i + j] += a[i] * b[j];
  }
  m_coefficients = product;
}

void QvGePowerPolynomial::roots(QvGeDoubleArray& out) const
{
  std::uint32_t m = length();
  while (m > 0 && m_coefficients[m - 1] == 0.0)
    --m;
  double found[4];
  int count = 0;
  const double* c = m_coefficients.begin();
  switch (m)
  {
  case 2:
    found[0] = -c[0] / c[1];
    count = 1;
    break;
  case 3:
    count = solveQuadratic(c[1] / c[2], c[0] / c[2], found);
    break;
  case 4:
    count = solveCubic(c[2] / c[3], c[1] / c[3], c[0] / c[3], found);
    break;
  case 5:
    count = solveQuartic(c[3] / c[4], c[2] / c[4], c[1] / c[4], c[0] / c[4], found);
    break;
  default:
    break;
  }
  out.setLength(static_cast<std::uint32_t>(count));
  for (int i = 0; i < count; ++i)
    out.setAt(static_cast<std::uint32_t>(i), found[i]);
}

void QvGePowerPolynomial::trimHighOrder(double threshold)
{
  std::uint32_t m = length();
  while (m > 0 && std::fabs(m_coefficients[m - 1]) < threshold)
    --m;
  m_coefficients.setLength(m);
}

void QvGePowerPolynomial::makeMonic()
{
  if (isEmpty() || m_coefficients.last() == 0.0)
    return;
  const double leading = m_coefficients.last();
  double* c = m_coefficients.writableData();
  for (std::uint32_t i = 0; i < length(); ++i)
    c[i] /= leading;
}

double QvGePowerPolynomial::maxHigherCoefficient() const
{
  double largest = 0.0;
  for (std::uint32_t i = 1; i < length(); ++i)
    largest = std::max(largest, std::fabs(m_coefficients[i]));
  return largest;
}

void QvGePowerPolynomial::derivative(QvGePowerPolynomial& result) const
{
  QvGeDoubleArray d;
  if (length() > 1)
  {
    d.setLength(length() - 1);
    double* c = d.writableData();
    for (std::uint32_t i = 1; i < length(); ++i)
      c[i - 1] = i * m_coefficients[i];
  }
  result.m_coefficients = d;
}

int solveQuadratic(double a, double b, double* roots)
{
  const double discriminant = a * a - 4.0 * b;
  if (std::fabs(discriminant) < 1e-10)
  {
    roots[0] = -a / 2.0;
    return 1;
  }
  if (discriminant < 0.0)
    return 0;
  const double root = std::sqrt(discriminant);
  roots[0] = (root - a) / 2.0;
  roots[1] = (-a - root) / 2.0;
  return 2;
}

int solveCubic(double a, double b, double c, double* roots)
{
  const double q = (a * a - 3.0 * b) * 0.1111111111111111;
  const double r = (2.0 * a * a * a - 9.0 * a * b + 27.0 * c) * 0.018518518518518517;
  const double third = a / 3.0;
  if (r * r < q * q * q)
  {
    const double t = r / (q * std::sqrt(q));
    const double theta = t <= -1.0 ? std::numbers::pi : t >= 1.0 ? 0.0 : std::acos(t);
    const double scale = -2.0 * std::sqrt(q);
    roots[0] = scale * std::cos(theta / 3.0) - third;
    roots[1] = scale * std::cos(theta / 3.0 + 2.0943951023931953) - third;
    roots[2] = scale * std::cos(theta / 3.0 - 2.0943951023931953) - third;
    return 3;
  }
  const double bigA = (r < 0.0 ? 1.0 : -1.0) * std::cbrt(std::fabs(r) + std::sqrt(r * r - q * q * q));
  const double bigB = std::fabs(bigA) > 1e-10 ? q / bigA : 0.0;
  roots[0] = bigA + bigB - third;
  if (std::fabs(bigA - bigB) >= 0.1)
    return 1;
  roots[1] = -(bigA + bigB) / 2.0 - third;
  return 2;
}

int solveQuartic(double a, double b, double c, double d, double* roots)
{
  if (a == 0.0)
    return solveDepressedQuartic(b, c, d, roots);
  if (d == 0.0)
  {
    roots[0] = 0.0;
    return 1 + solveCubic(a, b, c, roots + 1);
  }
  const double e = a / 4.0;
  const int count = solveDepressedQuartic(b - 6.0 * e * e, c + 8.0 * e * e * e - 2.0 * b * e,
                                          d + b * e * e - 3.0 * e * e * e * e - c * e, roots);
  for (int i = 0; i < count; ++i)
    roots[i] -= e;
  return count;
}

int solveDepressedQuartic(double p, double q, double r, double* roots)
{
  if (q != 0.0)
  {
    double resolvent[4];
    const int found = solveCubic(2.0 * p, p * p - 4.0 * r, -q * q, resolvent);
    double f = resolvent[0];
    if (found == 3)
      f = std::max({resolvent[0], resolvent[1], resolvent[2]});
    // Zero cannot solve the resolvent while q is not zero; only rounding gives it.
    if (!(f > 0.0))
      return 0;
    const double h = std::sqrt(f);
    const double g = q / h;
    const double s = p + f;
    const int first = solveQuadratic(h, (s - g) / 2.0, roots);
    return first + solveQuadratic(-h, (s + g) / 2.0, roots + first);
  }
  double z[4];
  const int found = solveQuadratic(p, r, z);
  int count = 0;
  for (int i = 0; i < found; ++i)
    if (z[i] >= 0.0)
    {
      roots[count++] = std::sqrt(z[i]);
      roots[count++] = -std::sqrt(z[i]);
    }
  return count;
}
