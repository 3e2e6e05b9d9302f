#pragma once
#include <cstdint>

// A matrix of doubles held as a list of row pointers: every row is a block of its
// own and the list ends with a null entry. The contents start uninitialised. A
// negative size throws QvError with code 5.
double** allocateRowMatrix(std::int32_t rows, std::int32_t columns);
// Frees every row of the null-terminated list, then the list, and nulls the holder;
// a null holder is left alone.
void freePointerList(double**& holder);

// Frees a row matrix when the scope ends.
class QvGeRowMatrixGuard
{
public:
  explicit QvGeRowMatrixGuard(double**& rows)
      : m_rows(rows)
  {
  }
  ~QvGeRowMatrixGuard() { freePointerList(m_rows); }
  QvGeRowMatrixGuard(const QvGeRowMatrixGuard&) = delete;
  QvGeRowMatrixGuard& operator=(const QvGeRowMatrixGuard&) = delete;

private:
  double**& m_rows;
};
