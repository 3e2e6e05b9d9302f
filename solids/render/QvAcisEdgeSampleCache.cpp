#include "solids/render/QvAcisEdgeSampleCache.h"

#include "runtime/QvError.h"
#include "solids/brep/QvBrTraverser.h"

void SharedEdgeEntry::assign(const QvBrEdge& newEdge, std::int32_t uses)
{
  edge = newEdge;
  usesLeft = uses;
  points.setLength(0);
  params.setLength(0);
}

SharedEdgeCache::SharedEdgeCache()
{
  reset();
}

void SharedEdgeCache::reset()
{
  m_entries.clear();
  m_entries.reserve(10);
  m_entries.emplace_back();
  m_current = 0;
}

SharedEdgeEntry& SharedEdgeCache::currentEntry()
{
  if (m_current < 0 || std::size_t(m_current) >= m_entries.size())
    throw QvError(eInvalidIndex);
  return m_entries[std::size_t(m_current)];
}

void SharedEdgeCache::select(const QvBrEdge& edge, bool shareable)
{
  if (m_current != 0 && currentEntry().usesLeft == 0)
    m_entries.erase(m_entries.begin() + m_current);

  std::int32_t uses = 0;
  if (shareable) {
    QvBrEdgeLoopTraverser loops;
    if (loops.setEdge(edge) == kBrOk)
      for (; !loops.done(); loops.next())
        ++uses;
  }
  if (uses > 1) {
    for (std::size_t i = 1; i < m_entries.size(); ++i)
      if (m_entries[i].edge.isEqualTo(edge)) {
        m_current = std::int32_t(i);
        --m_entries[i].usesLeft;
        return;
      }
    m_entries.emplace_back().assign(edge, uses - 1);
    m_current = std::int32_t(m_entries.size() - 1);
    return;
  }
  m_current = 0;
  m_entries[0].assign(edge, 0);
}
