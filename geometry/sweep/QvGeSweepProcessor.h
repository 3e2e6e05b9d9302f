#pragma once
#include "geometry/sweep/QvGeSweepOrder.h"

#include <cstdint>
#include <vector>

// What happens at one event point: segments that start there (their left end), end
// there (their right end) or cross there. A compact entry holds one start, one end or
// one crossing pair; any other mix is a set keyed by segment, each segment keeping the
// first role it was given.
struct SweepEventEntry
{
  enum Role : std::int32_t
  {
    kStart = 0,
    kEnd = 1,
    kCrossing = 2,
  };
  struct Fact
  {
    std::int32_t segment;
    std::int32_t role;
  };

  SweepEventEntry(std::int32_t role, std::int32_t a, std::int32_t b = -1);
  // For a crossing, a is the lower of the two left of the crossing.
  void add(std::int32_t role, std::int32_t a, std::int32_t b = -1);

  bool isSet = false;
  std::int32_t role;
  std::int32_t a;
  std::int32_t b;
  // The set form, by increasing segment.
  std::vector<Fact> facts;

private:
  void insertFact(std::int32_t segment, std::int32_t role);
};

// Told of every event point before the event changes the status; the status then reads
// bottom to top as it stands in the slab left of the event.
class QvGeSwLnEventCatcher
{
public:
  virtual ~QvGeSwLnEventCatcher() = default;
  virtual double onSweepEvent(const QvGePoint2d& point, const SweepStatus& status, const SweepEventEntry& entry) = 0;
};

// Sweeps a vertical line left to right over the segments: their ends and their mutual
// crossings, found on the way, are the events. Segments of slope DBL_MAX take no part.
void processSweepEvents(QvGeSwLnEventCatcher& catcher, const HatchSweepSegments& segments,
                        const QvGeTolerance& tolerance);
