#pragma once
#include "database/ids/QvDbObjectId.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class QvGsNode;

// The nodes of a model held by id, found by the id: open addressing over the node
// pointers themselves, each node's own id the key, at most four slots in five full. The
// bits of each node's hash kept beside its slot spare a probe the node's id, and the
// table's growth and the shifts after an erase the node and its stub. The hash is the
// redirected-to stub's address, so ids that compare equal hash alike.
class QvGsNodeTable
{
public:
  // The node whose id equals id, null when there is none.
  QvGsNode* find(const QvDbObjectId& id) const;
  // Takes the place of a node with an equal id.
  void insert(QvGsNode* node);
  // Takes the node out; another node with an equal id stays.
  void erase(QvGsNode* node);
  std::size_t size() const { return m_count; }
  // Asks the processor to bring the slot where a search for id starts into its cache.
  void prefetch(const QvDbObjectId& id) const;

private:
  // The hash's bits that a slot keeps; their lowest are the home slot's index.
  static std::uint32_t hashOf(const QvDbObjectId& id);
  void place(QvGsNode* node, std::uint32_t hash);
  void grow();

  // Empty slots are null; the size is zero or a power of two.
  std::vector<QvGsNode*> m_slots;
  std::vector<std::uint32_t> m_hashes;
  std::size_t m_count = 0;
};
