#pragma once
#include "geometry/QvGeArrays.h"

#include <cstdint>
#include <initializer_list>

// A polynomial in one variable, c[0] + c[1]·x + … + c[m−1]·x^(m−1), coefficient of
// power 0 first. The empty polynomial is zero with no degree. Copies share the
// coefficient buffer.
class QvGePowerPolynomial
{
public:
  QvGePowerPolynomial() = default;
  QvGePowerPolynomial(std::initializer_list<double> coefficients)
      : m_coefficients(coefficients)
  {
  }

  std::uint32_t length() const { return m_coefficients.length(); }
  bool isEmpty() const { return m_coefficients.isEmpty(); }
  // Throws QvError_InvalidIndex beyond the last coefficient.
  double operator[](std::uint32_t power) const { return m_coefficients[power]; }
  const QvGeDoubleArray& coefficients() const { return m_coefficients; }
  QvGeDoubleArray& coefficients() { return m_coefficients; }

  double value(double x) const;
  void setSum(const QvGePowerPolynomial& a, const QvGePowerPolynomial& b);
  void setProduct(const QvGePowerPolynomial& a, const QvGePowerPolynomial& b);
  // The real roots of a polynomial of degree 1 to 4 by the closed forms below;
  // exactly zero leading coefficients are passed over, so they never divide.
  void roots(QvGeDoubleArray& out) const;
  // Removes the highest-order coefficients whose magnitude is below the threshold.
  void trimHighOrder(double threshold);
  // Divides every coefficient by the leading one; a zero leading coefficient leaves
  // the polynomial as it is.
  void makeMonic();
  // The largest |c[i]| for i ≥ 1, or 0.
  double maxHigherCoefficient() const;
  // The empty polynomial's derivative is empty.
  void derivative(QvGePowerPolynomial& result) const;

private:
  QvGeDoubleArray m_coefficients;
};

// Closed-form real roots of monic polynomials. Each writes its roots to the start of
// a buffer with room for four and returns how many it wrote.
int solveQuadratic(double a, double b, double* roots);                     // x² + a·x + b
int solveCubic(double a, double b, double c, double* roots);               // x³ + a·x² + b·x + c
int solveQuartic(double a, double b, double c, double d, double* roots);   // x⁴ + a·x³ + b·x² + c·x + d
int solveDepressedQuartic(double p, double q, double r, double* roots);    // y⁴ + p·y² + q·y + r
