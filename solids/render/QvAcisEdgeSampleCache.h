#pragma once
#include "geometry/QvGeArrays.h"
#include "solids/brep/QvBrEntity.h"

#include <cstdint>
#include <vector>

// The 3D samples of one edge and the curve parameter of each.
struct SharedEdgeEntry
{
  QvBrEdge edge;
  QvGePoint3dArray points;
  QvGeDoubleArray params;
  // How many more selections of the edge are to come.
  std::int32_t usesLeft = 0;

  // Takes the edge with its count of later uses and empties the samples.
  void assign(const QvBrEdge& newEdge, std::int32_t uses);
};

// The samples of the edges met while a body draws, kept from the first face that uses an
// edge to the last, so that every face of the edge works with the same points. Entry 0
// holds the samples of an edge that is not shared.
class SharedEdgeCache
{
public:
  SharedEdgeCache();
  // Just the scratch entry, selected.
  void reset();
  // Makes the edge's entry current: an edge that the body's loops use more than once
  // (and that may be shared) keeps its entry until its last use; any other edge gets
  // the emptied scratch entry. A used-up current entry is dropped first.
  void select(const QvBrEdge& edge, bool shareable);

  SharedEdgeEntry& currentEntry();
  std::int32_t currentIndex() const { return m_current; }
  const std::vector<SharedEdgeEntry>& entries() const { return m_entries; }

private:
  std::vector<SharedEdgeEntry> m_entries;
  std::int32_t m_current = 0;
};
