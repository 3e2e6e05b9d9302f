#include "geometry/sweep/QvGeSweepOrder.h"

#include <algorithm>
#include <cmath>

bool sweepPointLess(const QvGePoint2d& p, const QvGePoint2d& q, double pointTolerance)
{
  if (q.x - p.x > pointTolerance)
    return true;
  return std::fabs(p.x - q.x) < pointTolerance && q.y - p.y > pointTolerance;
}

bool SweepStatusOrder::operator()(std::int32_t a, std::int32_t b) const
{
  const HatchSweepSegment& sa = m_segments[std::size_t(a)];
  const HatchSweepSegment& sb = m_segments[std::size_t(b)];
  const double tp = m_tolerance.equalPoint;
  const double tv = m_tolerance.equalVector;
  const double ya = sa.heightAt(m_position.x);
  const double yb = sb.heightAt(m_position.x);
  if (yb - ya > tp)
    return true;
  if (ya - yb > tp)
    return false;
  // They meet on the sweep line: left of the meeting the steeper one is below.
  const double y = m_position.y;
  const bool within = std::fabs(ya - y) <= tp;
  if (ya - y > tp || (within && m_position.mode == 0))
    return sa.slope - sb.slope > tv;
  if (y - ya > tp || within)
    return sb.slope - sa.slope > tv;
  return false;
}

bool segmentsCross(const HatchSweepSegment& s, const HatchSweepSegment& t, double vectorTolerance, QvGePoint2d& point)
{
  const double dsx = s.rightX - s.leftX;
  const double dsy = s.rightY - s.leftY;
  const double dtx = t.rightX - t.leftX;
  const double dty = t.rightY - t.leftY;
  const double g = dsy * dtx - dsx * dty;
  if (g == 0.0)
    return false;
  const double lengths = (dtx * dtx + dty * dty) * (dsx * dsx + dsy * dsy);
  if (!(g * g / lengths > vectorTolerance * vectorTolerance))
    return false;
  const double u = (dtx * (t.leftY - s.leftY) - dty * (t.leftX - s.leftX)) / g;
  const QvGePoint2d p(s.leftX + u * dsx, s.leftY + u * dsy);
  // Strictly between both ends, each test skipped for ends of equal coordinates.
  auto strictlyBetween = [](double value, double a, double b) {
    return a == b || (a < b ? (a < value && value < b) : (b < value && value < a));
  };
  if (!strictlyBetween(p.x, s.leftX, s.rightX) || !strictlyBetween(p.y, s.leftY, s.rightY) ||
      !strictlyBetween(p.x, t.leftX, t.rightX) || !strictlyBetween(p.y, t.leftY, t.rightY))
    return false;
  point = p;
  return true;
}

bool segmentsCollinear(const HatchSweepSegment& s, const HatchSweepSegment& t, double vectorTolerance)
{
  return std::fabs(s.slope - t.slope) <= vectorTolerance &&
         std::fabs((s.leftY - s.slope * s.leftX) - (t.leftY - t.slope * t.leftX)) <= vectorTolerance;
}

std::size_t SweepStatus::insert(std::int32_t segment)
{
  const auto at = std::upper_bound(m_entries.begin(), m_entries.end(), segment, m_order);
  const auto inserted = m_entries.insert(at, segment);
  return std::size_t(inserted - m_entries.begin());
}

std::ptrdiff_t SweepStatus::find(std::int32_t segment) const
{
  auto at = std::lower_bound(m_entries.begin(), m_entries.end(), segment, m_order);
  for (; at != m_entries.end() && m_order.equivalent(*at, segment); ++at)
    if (*at == segment)
      return at - m_entries.begin();
  return -1;
}

std::size_t SweepStatus::classStart(std::size_t index) const
{
  while (index > 0 && m_order.equivalent(m_entries[index - 1], m_entries[index]))
    --index;
  return index;
}

std::size_t SweepStatus::classEnd(std::size_t index) const
{
  while (index + 1 < m_entries.size() && m_order.equivalent(m_entries[index + 1], m_entries[index]))
    ++index;
  return index;
}

bool SweepStatus::repair()
{
  if (m_entries.empty())
    return false;
  std::vector<std::int32_t> kept;
  std::vector<std::int32_t> moved;
  kept.reserve(m_entries.size());
  kept.push_back(m_entries.front());
  for (std::size_t i = 1; i < m_entries.size(); ++i) {
    const std::int32_t cur = m_entries[i];
    if (!m_order(kept.back(), cur) && m_order(cur, kept.back()))
      moved.push_back(cur);
    else
      kept.push_back(cur);
  }
  if (moved.empty())
    return false;
  m_entries.swap(kept);
  // Inserted one by one: a sort under an order that rounding breaks may run off its range.
  for (const std::int32_t segment : moved)
    insert(segment);
  return true;
}
