#include "graphics/gs/QvGsNodeTable.h"

#include "graphics/gs/QvGsNode.h"

std::uint32_t QvGsNodeTable::hashOf(const QvDbObjectId& id)
{
  QvDbObjectId resolved = id;
  resolved.resolveRedirect();
  // Stubs are at least 8-byte aligned: their low bits tell nothing.
  const auto address = reinterpret_cast<std::uintptr_t>(resolved.stub());
  const std::uint64_t mixed = std::uint64_t(address >> 3) * 0x9E3779B97F4A7C15ull;
  return std::uint32_t(mixed >> 16);
}

QvGsNode* QvGsNodeTable::find(const QvDbObjectId& id) const
{
  if (m_count == 0)
    return nullptr;
  const std::size_t mask = m_slots.size() - 1;
  const std::uint32_t hash = hashOf(id);
  for (std::size_t slot = hash & mask; QvGsNode* node = m_slots[slot]; slot = (slot + 1) & mask)
    if (m_hashes[slot] == hash && node->drawableId() == id)
      return node;
  return nullptr;
}

void QvGsNodeTable::prefetch(const QvDbObjectId& id) const
{
  if (m_slots.empty())
    return;
  const std::size_t slot = hashOf(id) & (m_slots.size() - 1);
  __builtin_prefetch(&m_slots[slot]);
  __builtin_prefetch(&m_hashes[slot]);
}

void QvGsNodeTable::insert(QvGsNode* node)
{
  if ((m_count + 1) * 5 > m_slots.size() * 4)
    grow();
  const std::size_t mask = m_slots.size() - 1;
  const std::uint32_t hash = hashOf(node->drawableId());
  for (std::size_t slot = hash & mask; m_slots[slot]; slot = (slot + 1) & mask) {
    if (m_hashes[slot] == hash && m_slots[slot]->drawableId() == node->drawableId()) {
      m_slots[slot] = node;
      return;
    }
  }
  place(node, hash);
  ++m_count;
}

void QvGsNodeTable::place(QvGsNode* node, std::uint32_t hash)
{
  const std::size_t mask = m_slots.size() - 1;
  std::size_t slot = hash & mask;
  while (m_slots[slot])
    slot = (slot + 1) & mask;
  m_slots[slot] = node;
  m_hashes[slot] = hash;
}

void QvGsNodeTable::erase(QvGsNode* node)
{
  if (m_count == 0)
    return;
  const std::size_t mask = m_slots.size() - 1;
  std::size_t slot = hashOf(node->drawableId()) & mask;
  for (; m_slots[slot] != node; slot = (slot + 1) & mask)
    if (!m_slots[slot])
      return;
  // Backward shift: each node after the hole that may live in it moves up, so that no
  // probe meets an empty slot before its node.
  m_slots[slot] = nullptr;
  --m_count;
  for (std::size_t next = (slot + 1) & mask; QvGsNode* moved = m_slots[next]; next = (next + 1) & mask) {
    const std::size_t home = m_hashes[next] & mask;
    // Stays when its home lies cyclically in (slot, next].
    if (((next - home) & mask) < ((next - slot) & mask))
      continue;
    m_slots[slot] = moved;
    m_hashes[slot] = m_hashes[next];
    m_slots[next] = nullptr;
    slot = next;
  }
}

void QvGsNodeTable::grow()
{
  std::vector<QvGsNode*> oldSlots(m_slots.empty() ? 16 : m_slots.size() * 2, nullptr);
  std::vector<std::uint32_t> oldHashes(oldSlots.size(), 0);
  oldSlots.swap(m_slots);
  oldHashes.swap(m_hashes);
  for (std::size_t slot = 0; slot < oldSlots.size(); ++slot)
    if (oldSlots[slot])
      place(oldSlots[slot], oldHashes[slot]);
}
