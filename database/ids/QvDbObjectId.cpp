#include "database/ids/QvDbObjectId.h"

#include <functional>

const QvDbObjectId QvDbObjectId::kNull;

namespace {

const QvDbHandleValue kZeroHandle;

// The target stub of a redirected stub, or the stub itself.
QvIdStub* resolvedStub(QvIdStub* stub)
{
  if (!stub || !(stub->flags & kStubRedirected))
    return stub;
  return static_cast<QvIdStub*>(stub->item(kStubItemRedirect));
}

// The pair of stubs that two ids compare by.
std::pair<QvIdStub*, QvIdStub*> comparedStubs(QvIdStub* a, QvIdStub* b)
{
  if (a && b && a->database != b->database)
    return {resolvedStub(a), resolvedStub(b)};
  return {a, b};
}

}

// ---- Optional items of a stub ----

struct QvIdStub::ItemNode
{
  void* value;
  ItemNode* next;

  static void* operator new(std::size_t size) { return allocateMemory(size); }
  static void operator delete(void* block) { freeMemory(block); }
};

// Walks one node per set item bit below the bit: the node reached is the bit's own
// when the bit is set, else the node after the insertion point. previous receives the
// node before it (null at the start of the list).
QvIdStub::ItemNode* QvIdStub::nodeOf(std::uint32_t bit, ItemNode** previous) const
{
  ItemNode* before = nullptr;
  ItemNode* node = static_cast<ItemNode*>(items);
  for (std::uint32_t lower = kStubFirstItem; lower < bit; lower <<= 1) {
    if (flags & lower) {
      before = node;
      node = node->next;
    }
  }
  if (previous)
    *previous = before;
  return node;
}

void* QvIdStub::item(std::uint32_t bit) const
{
  if (!(flags & bit))
    return nullptr;
  if (flags & kStubInlineItem)
    return items;
  return nodeOf(bit, nullptr)->value;
}

void QvIdStub::setItem(std::uint32_t bit, void* value)
{
  if (flags & bit) {
    if (flags & kStubInlineItem)
      items = value;
    else
      nodeOf(bit, nullptr)->value = value;
    return;
  }
  if (!(flags & kStubItemBits)) {
    items = value;
    flags |= bit | kStubInlineItem;
    return;
  }
  if (flags & kStubInlineItem) {
    items = new ItemNode{items, nullptr};
    flags &= ~kStubInlineItem;
  }
  ItemNode* previous = nullptr;
  ItemNode* next = nodeOf(bit, &previous);
  auto* node = new ItemNode{value, next};
  if (previous)
    previous->next = node;
  else
    items = node;
  flags |= bit;
}

void* QvIdStub::removeItem(std::uint32_t bit)
{
  if (!(flags & bit))
    return nullptr;
  if (flags & kStubInlineItem) {
    void* value = items;
    items = nullptr;
    flags &= ~(bit | kStubInlineItem);
    return value;
  }
  ItemNode* previous = nullptr;
  ItemNode* node = nodeOf(bit, &previous);
  void* value = node->value;
  if (previous)
    previous->next = node->next;
  else
    items = node->next;
  delete node;
  flags &= ~bit;
  auto* first = static_cast<ItemNode*>(items);
  if (first && !first->next) {
    items = first->value;
    delete first;
    flags |= kStubInlineItem;
  }
  return value;
}

void QvIdStub::freeItems()
{
  if (!(flags & kStubInlineItem)) {
    auto* node = static_cast<ItemNode*>(items);
    while (node) {
      ItemNode* next = node->next;
      delete node;
      node = next;
    }
  }
  items = nullptr;
  flags &= ~(kStubItemBits | kStubInlineItem);
}

// ---- Ids ----

bool QvDbObjectId::equalsOtherStub(const QvDbObjectId& other) const
{
  const auto [a, b] = comparedStubs(m_stub, other.m_stub);
  return a == b;
}

bool QvDbObjectId::lessThan(const QvDbObjectId& other) const
{
  const auto [a, b] = comparedStubs(m_stub, other.m_stub);
  return std::less<const QvIdStub*>()(a, b);
}

QvDbObjectId& QvDbObjectId::resolveRedirect()
{
  m_stub = resolvedStub(m_stub);
  return *this;
}

const QvDbHandleValue& QvDbObjectId::handleOf() const
{
  const QvIdStub* stub = resolvedStub(m_stub);
  return stub ? stub->handle : kZeroHandle;
}

QvDbDatabase* QvDbObjectId::databaseOf() const
{
  const QvIdStub* stub = resolvedStub(m_stub);
  return stub ? stub->database : nullptr;
}

bool QvDbObjectId::wasErased() const
{
  return !m_stub || (m_stub->flags & (kStubErased | kStubLost)) != 0;
}

bool QvDbObjectId::hasObjectInMemory() const
{
  return m_stub && m_stub->object;
}
