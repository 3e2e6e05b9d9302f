#pragma once
#include "geometry/QvGeArrays.h"

#include <cstdint>

// Span search, B-spline basis functions and the tridiagonal solver shared by the
// NURBS curves and surfaces. Knots are k[0..n−1], non-decreasing, and p is the
// degree. Knot reads beyond the array throw QvError_InvalidIndex.

// The span s with k[s] ≤ u < k[s+1] inside [k[p], k[n−p−1]], or −1 outside it.
// Parameters within 1e-6 of either end are snapped onto it; the end itself belongs
// to the last span that is not empty. A parameter or knot that is not a number
// gives −1.
std::int32_t findKnotSpan(double u, const QvGeDoubleArray& knots, std::int32_t p);

// The p + 1 basis functions N(s−p, p) … N(s, p) at u. An empty span reports code 82
// (its functions are undefined) and, should the hook return, gives zeros where a
// zero interval would divide.
void evaluateBasisFunctions(std::int32_t s, double u, std::int32_t p, const QvGeDoubleArray& knots,
                            QvGeDoubleArray& values);

// Finds the span of u and fills rows 0 … order of a (p + 1) × (p + 1) row matrix
// (allocateRowMatrix) with the derivatives of the span's basis functions; row 0
// holds their values. Returns the span, or a negative value without a table. The
// caller frees the table with freePointerList. An order outside 0 … p reports code 5
// (and is clamped should the hook return); an empty span reports code 82 and,
// should the hook return, gives −1.
std::int32_t evaluateBasisDerivatives(const QvGeDoubleArray& knots, std::int32_t p, double u, std::int32_t order,
                                      double**& table);

// The coefficients of a tridiagonal system of n rows, stored row by row: row 0 holds
// columns 0 and 1, row r columns r−1 … r+1, row n−1 columns n−2 and n−1.
class QvGeTridiagonalMatrix
{
public:
  // A row count below 1 reports code 5 (one row should the hook return).
  explicit QvGeTridiagonalMatrix(std::int32_t rows);

  std::int32_t rowCount() const { return m_rows; }
  // Entries off the three diagonals throw QvError_InvalidIndex.
  double at(std::int32_t row, std::int32_t column) const;
  double& at(std::int32_t row, std::int32_t column);
  // Sets the entries of columns row−1, row and row+1 that the row holds.
  void setRow(std::int32_t row, double lower, double diagonal, double upper);

private:
  std::uint32_t position(std::int32_t row, std::int32_t column) const;

  QvGeDoubleArray m_storage;
  std::int32_t m_rows;
};

// Solves matrix × result = rhs by elimination and back substitution without
// pivoting. Both point arrays must hold one point per row; result is written in
// place. A pivot that vanishes against its row reports code 82 (a singular system)
// and returns false with result unchanged.
bool solveTridiagonalPoints(const QvGeTridiagonalMatrix& matrix, const QvGePoint3dArray& rhs,
                            QvGePoint3dArray& result);
