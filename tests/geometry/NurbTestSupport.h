#pragma once
#include "geometry/QvGeArrays.h"

#include <vector>

// B-spline evaluation written from the definition, independent of the library: the
// Cox–de Boor recursion with 0/0 taken as 0, and the end of the last span that is
// not empty belonging to it.
inline double coxDeBoor(const std::vector<double>& k, int i, int p, double u)
{
  if (p == 0)
  {
    if (k[i] <= u && u < k[i + 1])
      return 1.0;
    return u == k.back() && k[i] < k[i + 1] && k[i + 1] == k.back() ? 1.0 : 0.0;
  }
  double value = 0.0;
  if (k[i + p] != k[i])
    value += (u - k[i]) / (k[i + p] - k[i]) * coxDeBoor(k, i, p - 1, u);
  if (k[i + p + 1] != k[i + 1])
    value += (k[i + p + 1] - u) / (k[i + p + 1] - k[i + 1]) * coxDeBoor(k, i + 1, p - 1, u);
  return value;
}

// The rational curve point Σ N·w·P / Σ N·w (all weights 1 when none are given).
template <class Point>
Point referencePoint(int p, const std::vector<double>& k, const std::vector<Point>& points,
                     const std::vector<double>& weights, double u)
{
  Point sum = Point::originPoint;
  double weightSum = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i)
  {
    const double w = (weights.empty() ? 1.0 : weights[i]) * coxDeBoor(k, static_cast<int>(i), p, u);
    sum += (points[i] - Point::originPoint) * w;
    weightSum += w;
  }
  return Point::originPoint + (sum - Point::originPoint) / weightSum;
}

template <class T>
QvArray<T> toArray(const std::vector<T>& items)
{
  QvArray<T> array;
  for (const T& item : items)
    array.append(item);
  return array;
}
