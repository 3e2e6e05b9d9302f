#include "graphics/gs/QvGsNodeTable.h"

#include "graphics/gs/QvGsNode.h"

QvGsNodeTable::Hash QvGsNodeTable::hashOf(const QvDbObjectId& id) const
{
  QvDbObjectId resolved = id;
  resolved.resolveRedirect();
  // Stubs are at least 8-byte aligned: their low bits tell nothing.
  const auto address = reinterpret_cast<std::uintptr_t>(resolved.stub());
  const std::uint64_t mixed = std::uint64_t(address >> 3) * 0x9E3779B97F4A7C15ull;
  return {std::size_t(mixed >> 16) & (m_slots.size() - 1), std::uint8_t(mixed >> 56)};
}

QvGsNode* QvGsNodeTable::find(const QvDbObjectId& id) const
{
  if (m_count == 0)
    return nullptr;
  const std::size_t mask = m_slots.size() - 1;
  const Hash hash = hashOf(id);
  for (std::size_t slot = hash.home; QvGsNode* node = m_slots[slot]; slot = (slot + 1) & mask)
    if (m_tags[slot] == hash.tag && node->drawableId() == id)
      return node;
  return nullptr;
}

void QvGsNodeTable::insert(QvGsNode* node)
{
  if ((m_count + 1) * 5 > m_slots.size() * 4)
    grow();
  const std::size_t mask = m_slots.size() - 1;
  const Hash hash = hashOf(node->drawableId());
  for (std::size_t slot = hash.home; m_slots[slot]; slot = (slot + 1) & mask) {
    if (m_tags[slot] == hash.tag && m_slots[slot]->drawableId() == node->drawableId()) {
      m_slots[slot] = node;
      return;
    }
  }
  place(node, hash);
  ++m_count;
}

void QvGsNodeTable::place(QvGsNode* node, const Hash& hash)
{
  const std::size_t mask = m_slots.size() - 1;
  std::size_t slot = hash.home;
  while (m_slots[slot])
    slot = (slot + 1) & mask;
  m_slots[slot] = node;
  m_tags[slot] = hash.tag;
}

void QvGsNodeTable::erase(QvGsNode* node)
{
  if (m_count == 0)
    return;
  const std::size_t mask = m_slots.size() - 1;
  std::size_t slot = hashOf(node->drawableId()).home;
  for (; m_slots[slot] != node; slot = (slot + 1) & mask)
    if (!m_slots[slot])
      return;
  // Backward shift: each node after the hole that may live in it moves up, so that no
  // probe meets an empty slot before its node.
  m_slots[slot] = nullptr;
  --m_count;
  for (std::size_t next = (slot + 1) & mask; QvGsNode* moved = m_slots[next]; next = (next + 1) & mask) {
    const std::size_t home = hashOf(moved->drawableId()).home;
    // Stays when its home lies cyclically in (slot, next].
    if (((next - home) & mask) < ((next - slot) & mask))
      continue;
    m_slots[slot] = moved;
    m_tags[slot] = m_tags[next];
    m_slots[next] = nullptr;
    slot = next;
  }
}

void QvGsNodeTable::grow()
{
  std::vector<QvGsNode*> old(m_slots.empty() ? 16 : m_slots.size() * 2, nullptr);
  old.swap(m_slots);
  m_tags.assign(m_slots.size(), 0);
  for (QvGsNode* node : old)
    if (node)
      place(node, hashOf(node->drawableId()));
}
