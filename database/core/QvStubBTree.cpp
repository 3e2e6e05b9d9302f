#include "database/core/QvStubBTree.h"

#include "database/ids/QvDbObjectId.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using Node = QvStubBTree::Node;
constexpr int kKeptKeys = QvStubBTree::kMaxKeys / 2;

// The number of keys whose handle is below the handle, scanning from the last key
// down: a key equal to the handle sits at the answer.
int positionIn(const Node* node, std::uint64_t handle)
{
  for (int i = node->count - 1; i >= 0; --i)
    if (node->keys[i]->handle.value() < handle)
      return i + 1;
  return 0;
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
      delete stub;
    }
    delete node;
  }
}

QvIdStub* QvStubBTree::find(QvDbHandleValue handle) const
{
  const Node* node = m_root;
  while (node) {
    const int i = positionIn(node, handle);
    if (i < node->count && node->keys[i]->handle == handle)
      return node->keys[i];
    node = node->children[i];
  }
  return nullptr;
}

bool QvStubBTree::insert(QvIdStub* stub)
{
  const std::uint64_t handle = stub->handle;
  std::vector<Node**> path{&m_root};
  while (Node* node = *path.back()) {
    const int i = positionIn(node, handle);
    if (i < node->count && node->keys[i]->handle == handle)
      return false;
    path.push_back(&node->children[i]);
  }
  path.pop_back();

  QvIdStub* item = stub;
  Node* right = nullptr;
  for (; !path.empty(); path.pop_back()) {
    Node* node = *path.back();
    const int i = positionIn(node, item->handle);
    if (node->count < kMaxKeys) {
      std::copy_backward(node->keys + i, node->keys + node->count, node->keys + node->count + 1);
      std::copy_backward(node->children + i + 1, node->children + node->count + 1,
                         node->children + node->count + 2);
      node->keys[i] = item;
      node->children[i + 1] = right;
      ++node->count;
      return true;
    }
    // Split the full node as if it held the item: the first half stays, the second
    // half moves to a new node, and the middle key goes up with the new node on its right.
    auto* fresh = new Node;
    QvIdStub* keys[kMaxKeys + 1];
    Node* children[kMaxKeys + 2];
    std::copy(node->keys, node->keys + i, keys);
    keys[i] = item;
    std::copy(node->keys + i, node->keys + kMaxKeys, keys + i + 1);
    std::copy(node->children, node->children + i + 1, children);
    children[i + 1] = right;
    std::copy(node->children + i + 1, node->children + kMaxKeys + 1, children + i + 2);

    *node = Node();
    node->count = kKeptKeys;
    std::copy(keys, keys + kKeptKeys, node->keys);
    std::copy(children, children + kKeptKeys + 1, node->children);
    fresh->count = kKeptKeys;
    std::copy(keys + kKeptKeys + 1, keys + kMaxKeys + 1, fresh->keys);
    std::copy(children + kKeptKeys + 1, children + kMaxKeys + 2, fresh->children);
    item = keys[kKeptKeys];
    right = fresh;
  }
  auto* root = new Node;
  root->count = 1;
  root->keys[0] = item;
  root->children[0] = m_root;
  root->children[1] = right;
  m_root = root;
  return true;
}

QvIdStub* QvStubBTree::newStub(QvDbDatabase* database, QvDbHandleValue handle)
{
  auto* stub = new QvIdStub(database, handle);
  if (!insert(stub)) {
    delete stub;
    throw QvError(eHandleExists);
  }
  ++m_stubCount;
  if (m_nextHandle <= handle.value() && handle.value() < kSeedCeiling)
    m_nextHandle = handle.value() + 1;
  return stub;
}
