#pragma once
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGeTolerance.h"

#include <cstdint>
#include <vector>

// One straight boundary segment of a sweep, its left end first. A slope of DBL_MAX marks
// a segment without slope, which takes part in no event.
struct HatchSweepSegment
{
  double leftX = 0.0;
  double leftY = 0.0;
  double rightX = 0.0;
  double rightY = 0.0;
  double slope = 0.0;

  // The height of the segment's line at x, also outside the segment.
  double heightAt(double x) const { return (x - leftX) * slope + leftY; }
};

using HatchSweepSegments = std::vector<HatchSweepSegment>;

// Where the sweep stands: mode 0 orders segments as they stand just before the point,
// mode 1 as they stand just after it.
struct QvGeSweepPosition
{
  double x = 0.0;
  double y = 0.0;
  int mode = 0;
};

// Event points by x and, within one column of width pointTolerance, bottom to top.
bool sweepPointLess(const QvGePoint2d& p, const QvGePoint2d& q, double pointTolerance);

// Whether segment a lies below segment b on the sweep line at the sweep position; two
// segments meeting there are ordered by slope as they stand on the side the mode names.
class SweepStatusOrder
{
public:
  SweepStatusOrder(const QvGeSweepPosition& position, const QvGeTolerance& tolerance,
                   const HatchSweepSegments& segments)
      : m_position(position)
      , m_tolerance(tolerance)
      , m_segments(segments)
  {
  }

  bool operator()(std::int32_t a, std::int32_t b) const;
  bool equivalent(std::int32_t a, std::int32_t b) const { return !(*this)(a, b) && !(*this)(b, a); }

private:
  const QvGeSweepPosition& m_position;
  QvGeTolerance m_tolerance;
  const HatchSweepSegments& m_segments;
};

// Whether the segments cross at a point strictly inside both (out in point); nearly
// parallel segments, with a squared sine of their angle at most the square of
// vectorTolerance, and segments touching at an end do not.
bool segmentsCross(const HatchSweepSegment& s, const HatchSweepSegment& t, double vectorTolerance, QvGePoint2d& point);
// Whether both the slopes and the heights at x = 0 agree within vectorTolerance.
bool segmentsCollinear(const HatchSweepSegment& s, const HatchSweepSegment& t, double vectorTolerance);

// The segments that cut the sweep line, bottom to top by the status order at the sweep
// position. Equivalent entries stand next to each other, a run of them being a class.
class SweepStatus
{
public:
  SweepStatus(const QvGeSweepPosition& position, const QvGeTolerance& tolerance, const HatchSweepSegments& segments)
      : m_order(position, tolerance, segments)
  {
  }

  const std::vector<std::int32_t>& entries() const { return m_entries; }
  std::size_t size() const { return m_entries.size(); }
  bool empty() const { return m_entries.empty(); }
  std::int32_t operator[](std::size_t index) const { return m_entries[index]; }
  const SweepStatusOrder& order() const { return m_order; }

  // Puts the segment after the entries equivalent to it; returns its place.
  std::size_t insert(std::int32_t segment);
  // The place of the segment, searched among the entries equivalent to it; -1 when not
  // found there.
  std::ptrdiff_t find(std::int32_t segment) const;
  void removeAt(std::size_t index) { m_entries.erase(m_entries.begin() + std::ptrdiff_t(index)); }
  // Exchanges the segments of two places, leaving the rest where it is.
  void exchange(std::size_t first, std::size_t second) { std::swap(m_entries[first], m_entries[second]); }
  // The first and the last place of the class of the entry at index.
  std::size_t classStart(std::size_t index) const;
  std::size_t classEnd(std::size_t index) const;
  // Takes out the entries that rounding has left out of order and puts them back in;
  // whether anything moved.
  bool repair();

private:
  SweepStatusOrder m_order;
  std::vector<std::int32_t> m_entries;
};
