#include "geometry/QvGeRowMatrix.h"

#include "runtime/QvAllocator.h"
#include "runtime/QvError.h"

double** allocateRowMatrix(std::int32_t rows, std::int32_t columns)
{
  if (rows < 0 || columns < 0)
    raiseError(eInvalidInput);
  double** list = static_cast<double**>(allocateMemory((std::uint64_t(rows) + 1) * sizeof(double*)));
  for (std::int32_t r = 0; r <= rows; ++r)
    list[r] = nullptr;
  try
  {
    for (std::int32_t r = 0; r < rows; ++r)
      list[r] = static_cast<double*>(allocateMemory(std::uint64_t(columns) * sizeof(double)));
  }
  catch (...)
  {
    freePointerList(list);
    throw;
  }
  return list;
}

void freePointerList(double**& holder)
{
  if (!holder)
    return;
  for (double** row = holder; *row; ++row)
    freeMemory(*row);
  freeMemory(holder);
  holder = nullptr;
}
