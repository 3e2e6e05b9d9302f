#include "database/core/QvDbPagingList.h"

#include "database/core/QvDbFilerController.h"

struct QvDbPagingList::Node
{
  QvDbObjectId previous;
  QvDbObjectId next;
  std::uint64_t fileOffset = 0;

  static void* operator new(std::size_t size) { return allocateMemory(size); }
  static void operator delete(void* block) { freeMemory(block); }
};

std::unique_ptr<QvDbPagingList> QvDbPagingList::make(QvDbPageController* controller,
                                                     const QvDbFilerController* filerController,
                                                     const QvDbObjectId& anchor)
{
  const std::uint32_t mode = controller->pagingMode();
  const bool unloadsOnDemand =
      (mode & QvDbPageController::kUnloadClosedObjects) && filerController && filerController->readsOnDemand();
  if (!(mode & QvDbPageController::kPageObjectsOut) && !unloadsOnDemand)
    return nullptr;
  return std::unique_ptr<QvDbPagingList>(new QvDbPagingList(mode, controller, anchor));
}

QvDbPagingList::QvDbPagingList(std::uint32_t mode, QvDbPageController* controller, const QvDbObjectId& anchor)
    : m_mode(mode), m_controller(controller), m_anchor(anchor)
{
  std::unique_ptr<Node> node(new Node{anchor, anchor});
  anchor.stub()->setItem(kStubItemPager, node.get());
  node.release();
}

QvDbPagingList::~QvDbPagingList()
{
  QvDbObjectId id = m_anchor;
  while (auto* node = static_cast<Node*>(id.stub()->removeItem(kStubItemPager))) {
    id = node->next;
    delete node;
  }
}

QvDbPagingList::Node* QvDbPagingList::nodeOf(const QvDbObjectId& id)
{
  return static_cast<Node*>(id.stub()->item(kStubItemPager));
}

QvDbPagingList::Node* QvDbPagingList::moveToMostRecent(const QvDbObjectId& id)
{
  Node* node = nodeOf(id);
  if (node) {
    nodeOf(node->previous)->next = node->next;
    nodeOf(node->next)->previous = node->previous;
  }
  else {
    // Storing the item may need memory of the stub's own: the node stays owned here
    // until the stub holds it.
    auto fresh = std::make_unique<Node>();
    id.stub()->setItem(kStubItemPager, fresh.get());
    node = fresh.release();
  }
  Node* anchor = nodeOf(m_anchor);
  node->next = m_anchor;
  node->previous = anchor->previous;
  nodeOf(anchor->previous)->next = id;
  anchor->previous = id;
  return node;
}

void QvDbPagingList::noteLoaded(const QvDbObjectId& id, std::uint64_t fileOffset)
{
  if ((m_mode & QvDbPageController::kUnloadClosedObjects) && !id.isNullId() && id != m_anchor)
    moveToMostRecent(id)->fileOffset = fileOffset;
}

void QvDbPagingList::noteClosed(const QvDbObjectId& id)
{
  if (!id.isNullId() && id != m_anchor)
    moveToMostRecent(id);
}

QvDbObjectId QvDbPagingList::leastRecent() const
{
  return nodeOf(m_anchor)->next;
}

QvDbObjectId QvDbPagingList::moreRecentThan(const QvDbObjectId& id) const
{
  const Node* node = nodeOf(id);
  return node ? node->next : m_anchor;
}

std::uint64_t QvDbPagingList::fileOffsetOf(const QvDbObjectId& id) const
{
  const Node* node = nodeOf(id);
  return node ? node->fileOffset : 0;
}
