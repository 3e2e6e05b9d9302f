#pragma once
#include "database/ids/QvDbHandle.h"

#include <cstdint>
#include <vector>

class QvDbDatabase;
struct QvIdStub;

// The id stubs of one database by handle: a B-tree whose nodes hold up to 22 stubs in
// ascending handle order. The tree owns its stubs; they are only ever added, and are
// freed with the tree. Stubs are made in blocks of kStubsPerBlock, so that a drawing of
// many objects does not pay one allocation per stub; a block is freed with the tree,
// and a stub's room stays marked unusable for the address sanitizer while no stub lives
// in it.
class QvStubBTree
{
public:
  static constexpr int kMaxKeys = 22;
  // Handles from here to the top of the space never raise the next handle: a stray
  // handle near the top (from a damaged file) would otherwise leave no handle to give a
  // new object. A drawing never counts up to it.
  static constexpr std::uint64_t kSeedCeiling = std::uint64_t(1) << 63;
  static constexpr std::uint32_t kStubsPerBlock = 256;

  struct Node
  {
    int count = 0;
    QvIdStub* keys[kMaxKeys] = {};
    // Each key's handle beside it: a search compares these and reads no stub, whose
    // memory lies elsewhere for every key of a large drawing's upper nodes.
    std::uint64_t handles[kMaxKeys] = {};
    // Child i leads to the handles between key i - 1 and key i; a leaf's are all null.
    Node* children[kMaxKeys + 1] = {};

    static void* operator new(std::size_t size);
    static void operator delete(void* block);
  };

  QvStubBTree() = default;
  QvStubBTree(const QvStubBTree&) = delete;
  QvStubBTree& operator=(const QvStubBTree&) = delete;
  // Detaches every stub's object (objects that others still hold leave the database),
  // releases the stubs' references and frees the stubs and their blocks.
  ~QvStubBTree();

  QvIdStub* find(QvDbHandleValue handle) const;
  // False, with nothing changed, when a stub of the same handle is in the tree.
  bool insert(QvIdStub* stub);
  // A new stub of the database for the handle; an existing handle throws 11 and
  // changes nothing.
  QvIdStub* newStub(QvDbDatabase* database, QvDbHandleValue handle);

  // Greater than every handle in the tree below kSeedCeiling; 1 without one.
  QvDbHandleValue nextHandle() const { return m_nextHandle; }
  std::uint32_t stubCount() const { return m_stubCount; }
  const Node* root() const { return m_root; }
  // Calls visit with each stub in ascending handle order.
  template <class Visit>
  void forEachStub(Visit visit) const
  {
    visitNode(m_root, visit);
  }

private:
  template <class Visit>
  static void visitNode(const Node* node, Visit& visit)
  {
    if (!node)
      return;
    for (int i = 0; i < node->count; ++i) {
      visitNode(node->children[i], visit);
      visit(node->keys[i]);
    }
    visitNode(node->children[node->count], visit);
  }

  // The room for the next stub, in the last block or a new one.
  void* nextStubRoom();

  Node* m_root = nullptr;
  std::uint64_t m_nextHandle = 1;
  std::uint32_t m_stubCount = 0;
  std::vector<void*> m_stubBlocks;
};
