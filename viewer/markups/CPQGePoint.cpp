#include "viewer/markups/CPQGePoint.h"

#include "viewer/markups/MarkupText.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double CPQGePoint::distanceTo(const CPQGePoint& other) const
{
  return toPoint3d().distance(other.toPoint3d());
}

CPQVector CPQGePoint::vectorTo(const CPQGePoint& other) const
{
  return CPQVector(x - other.x, y - other.y);
}

void CPQGePoint::setMaxOf(const CPQGePoint& a, const CPQGePoint& b)
{
  x = std::max(a.x, b.x);
  y = std::max(a.y, b.y);
}

void CPQGePoint::setMinOf(const CPQGePoint& a, const CPQGePoint& b)
{
  x = std::min(a.x, b.x);
  y = std::min(a.y, b.y);
}

void CPQGePoint::orderCorners(CPQGePoint& low, CPQGePoint& high)
{
  const CPQGePoint a = low, b = high;
  low.setMinOf(a, b);
  high.setMaxOf(a, b);
}

std::string CPQGePoint::toText() const
{
  return formatFixed(x, 6) + ',' + formatFixed(y, 6) + ',' + formatFixed(z, 6);
}

void CPQGePoint::fromText(std::string_view text)
{
  const std::size_t first = text.find(',');
  if (first == std::string_view::npos)
    return;
  const std::size_t second = text.find(',', first + 1);
  if (second == std::string_view::npos)
    return;
  x = decimalPrefix(text.substr(0, first));
  y = decimalPrefix(text.substr(first + 1, second - first - 1));
  z = decimalPrefix(text.substr(second + 1));
}

CPQVector CPQVector::fromAngle(double angle)
{
  return CPQVector(std::cos(angle), std::sin(angle));
}

void CPQVector::set(double xValue, double yValue)
{
  x = xValue;
  y = yValue;
}

CPQVector& CPQVector::operator-=(const CPQVector& other)
{
  x -= other.x;
  y -= other.y;
  return *this;
}

double CPQVector::length() const
{
  return std::hypot(x, y);
}

double CPQVector::angle() const
{
  if (x == 0.0 && y == 0.0)
    return 0.0;
  const double polar = std::atan2(y, x);
  return polar < 0.0 ? polar + 2.0 * std::numbers::pi : polar;
}

double CPQVector::angleBetween(const CPQVector& a, const CPQVector& b)
{
  const double difference = b.angle() - a.angle();
  return difference < 0.0 ? difference + 2.0 * std::numbers::pi : difference;
}

void CPQVector::normalize()
{
  *this = fromAngle(angle());
}

void CPQVector::rotate(double by)
{
  const double keptLength = length();
  *this = fromAngle(angle() + by);
  scale(keptLength);
}

void CPQVector::scale(double factor)
{
  x *= factor;
  y *= factor;
}

void CPQVector::projectOnto(CPQVector other)
{
  const double along = length() * std::cos(angleBetween(*this, other));
  other.normalize();
  other.scale(along);
  *this = other;
}
