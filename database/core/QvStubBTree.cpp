#include "database/core/QvStubBTree.h"

#include "database/ids/QvDbObjectId.h"
#include "runtime/QvAllocator.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QV_MARK_UNUSABLE(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define QV_MARK_USABLE(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define QV_MARK_UNUSABLE(address, size) ((void)(address), (void)(size))
#define QV_MARK_USABLE(address, size) ((void)(address), (void)(size))
#endif

namespace {

using Node = QvStubBTree::Node;
constexpr int kKeptKeys = QvStubBTree::kMaxKeys / 2;
// Every node below the root holds at least kKeptKeys keys, so a tree of 2^32 stubs is
// less than ten levels deep.
constexpr int kMaxDepth = 16;

// The number of keys whose handle is below the handle, scanning from the last key
// down: a key equal to the handle sits at the answer.
int positionIn(const Node* node, std::uint64_t handle)
{
  for (int i = node->count - 1; i >= 0; --i)
    if (node->handles[i] < handle)
      return i + 1;
  return 0;
}

// Fills the node's keys, and their handles, from the stubs.
void setKeys(Node* node, QvIdStub* const* stubs, int count)
{
  node->count = count;
  for (int i = 0; i < count; ++i) {
    node->keys[i] = stubs[i];
    node->handles[i] = stubs[i]->handle.value();
  }
}

}

void* QvStubBTree::Node::operator new(std::size_t size)
{
  return allocateMemory(size);
}

void QvStubBTree::Node::operator delete(void* block)
{
  freeMemory(block);
}

QvStubBTree::~QvStubBTree()
{
  std::vector<Node*> pending;
  if (m_root)
    pending.push_back(m_root);
  while (!pending.empty()) {
    Node* node = pending.back();
    pending.pop_back();
    for (int i = 0; i <= node->count; ++i)
      if (node->children[i])
        pending.push_back(node->children[i]);
    for (int i = 0; i < node->count; ++i) {
      QvIdStub* stub = node->keys[i];
      QvDbObjectId(stub).unloadObject();
      stub->object = nullptr;
      stub->~QvIdStub();
      QV_MARK_UNUSABLE(stub, sizeof(QvIdStub));
    }
    delete node;
  }
  for (void* block : m_stubBlocks) {
    QV_MARK_USABLE(block, kStubsPerBlock * sizeof(QvIdStub));
    freeMemory(block);
  }
}

QvIdStub* QvStubBTree::find(QvDbHandleValue handle) const
{
  // Every handle of the tree below the ceiling is below the next handle: a reader's new
  // handles, which mostly count upwards, are found missing without a search.
  if (handle.value() >= m_nextHandle && handle.value() < kSeedCeiling)
    return nullptr;
  // A search halves a node's keys: it looks for any handle, where an insertion's scan
  // from the last key suits the new handles at the end.
  const Node* node = m_root;
  while (node) {
    const int i = int(std::lower_bound(node->handles, node->handles + node->count, handle.value()) - node->handles);
    if (i < node->count && node->handles[i] == handle.value())
      return node->keys[i];
    node = node->children[i];
  }
  return nullptr;
}

bool QvStubBTree::insert(QvIdStub* stub)
{
  const std::uint64_t handle = stub->handle;
  Node** path[kMaxDepth + 1];
  int depth = 0;
  path[depth++] = &m_root;
  while (Node* node = *path[depth - 1]) {
    const int i = positionIn(node, handle);
    if (i < node->count && node->handles[i] == handle)
      return false;
    if (depth > kMaxDepth)
      throw QvError(eOutOfMemory);
    path[depth++] = &node->children[i];
  }
  --depth;

  // The nodes the insertion makes (one per full node it splits, and a new root when
  // every node on the path is full) are had before anything changes.
  int splits = 0;
  while (splits < depth && (*path[depth - 1 - splits])->count == kMaxKeys)
    ++splits;
  std::unique_ptr<Node> made[kMaxDepth + 1];
  const int needed = splits + (splits == depth ? 1 : 0);
  for (int n = 0; n < needed; ++n)
    made[n] = std::make_unique<Node>();
  int nextMade = 0;

  QvIdStub* item = stub;
  Node* right = nullptr;
  for (; depth > 0; --depth) {
    Node* node = *path[depth - 1];
    const int i = positionIn(node, item->handle.value());
    if (node->count < kMaxKeys) {
      std::copy_backward(node->keys + i, node->keys + node->count, node->keys + node->count + 1);
      std::copy_backward(node->handles + i, node->handles + node->count, node->handles + node->count + 1);
      std::copy_backward(node->children + i + 1, node->children + node->count + 1,
                         node->children + node->count + 2);
      node->keys[i] = item;
      node->handles[i] = item->handle.value();
      node->children[i + 1] = right;
      ++node->count;
      return true;
    }
    // Split the full node as if it held the item: the first half stays, the second
    // half moves to a new node, and the middle key goes up with the new node on its right.
    Node* fresh = made[nextMade++].release();
    QvIdStub* keys[kMaxKeys + 1];
    Node* children[kMaxKeys + 2];
    std::copy(node->keys, node->keys + i, keys);
    keys[i] = item;
    std::copy(node->keys + i, node->keys + kMaxKeys, keys + i + 1);
    std::copy(node->children, node->children + i + 1, children);
    children[i + 1] = right;
    std::copy(node->children + i + 1, node->children + kMaxKeys + 1, children + i + 2);

    *node = Node();
    setKeys(node, keys, kKeptKeys);
    std::copy(children, children + kKeptKeys + 1, node->children);
    setKeys(fresh, keys + kKeptKeys + 1, kMaxKeys - kKeptKeys);
    std::copy(children + kKeptKeys + 1, children + kMaxKeys + 2, fresh->children);
    item = keys[kKeptKeys];
    right = fresh;
  }
  Node* root = made[nextMade++].release();
  setKeys(root, &item, 1);
  root->children[0] = m_root;
  root->children[1] = right;
  m_root = root;
  return true;
}

void* QvStubBTree::nextStubRoom()
{
  const std::uint32_t slot = m_stubCount % kStubsPerBlock;
  if (slot == 0 && m_stubCount / kStubsPerBlock == m_stubBlocks.size()) {
    m_stubBlocks.reserve(m_stubBlocks.size() + 1);
    void* block = allocateMemory(kStubsPerBlock * sizeof(QvIdStub));
    QV_MARK_UNUSABLE(block, kStubsPerBlock * sizeof(QvIdStub));
    m_stubBlocks.push_back(block);
  }
  return static_cast<QvIdStub*>(m_stubBlocks.back()) + slot;
}

QvIdStub* QvStubBTree::newStub(QvDbDatabase* database, QvDbHandleValue handle)
{
  void* room = nextStubRoom();
  QV_MARK_USABLE(room, sizeof(QvIdStub));
  auto* stub = ::new (room) QvIdStub(database, handle);
  bool inserted = false;
  try {
    inserted = insert(stub);
  }
  catch (...) {
    stub->~QvIdStub();
    QV_MARK_UNUSABLE(room, sizeof(QvIdStub));
    throw;
  }
  if (!inserted) {
    stub->~QvIdStub();
    QV_MARK_UNUSABLE(room, sizeof(QvIdStub));
    throw QvError(eHandleExists);
  }
  ++m_stubCount;
  if (m_nextHandle <= handle.value() && handle.value() < kSeedCeiling)
    m_nextHandle = handle.value() + 1;
  return stub;
}
