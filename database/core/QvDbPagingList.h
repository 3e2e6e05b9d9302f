#pragma once
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvRxObject.h"

#include <cstdint>
#include <memory>

class QvDbFilerController;

// A host component that unloads or pages out objects that are not in use; the
// database keeps its paging list for it.
class QvDbPageController : public QvRxObject
{
public:
  enum PagingMode : std::uint32_t
  {
    kUnloadClosedObjects = 0x1,
    kPageObjectsOut = 0x2,
  };

  virtual std::uint32_t pagingMode() const = 0;
  virtual void setDatabase(QvDbDatabase* database) = 0;
};

// The ids of the objects that were loaded or closed, least recently used first, for
// the host's page controller: a ring through the ids' pager items that meets itself
// at the anchor, the database's own id.
class QvDbPagingList
{
public:
  // A list when the controller pages objects out, or unloads them and the filer
  // controller reads objects on demand; else null.
  static std::unique_ptr<QvDbPagingList> make(QvDbPageController* controller,
                                              const QvDbFilerController* filerController,
                                              const QvDbObjectId& anchor);
  QvDbPagingList(const QvDbPagingList&) = delete;
  QvDbPagingList& operator=(const QvDbPagingList&) = delete;
  // Removes every id's pager item.
  ~QvDbPagingList();

  std::uint32_t mode() const { return m_mode; }
  // In unload mode: the id moves to the most recent end and keeps its file offset.
  void noteLoaded(const QvDbObjectId& id, std::uint64_t fileOffset);
  // The id moves to the most recent end.
  void noteClosed(const QvDbObjectId& id);

  // The ring from the least recent id; the anchor when the ring is empty or at its end.
  QvDbObjectId leastRecent() const;
  QvDbObjectId moreRecentThan(const QvDbObjectId& id) const;
  // 0 until the id's file offset is known.
  std::uint64_t fileOffsetOf(const QvDbObjectId& id) const;

private:
  struct Node;

  QvDbPagingList(std::uint32_t mode, QvDbPageController* controller, const QvDbObjectId& anchor);
  static Node* nodeOf(const QvDbObjectId& id);
  Node* moveToMostRecent(const QvDbObjectId& id);

  std::uint32_t m_mode;
  QvSmartPtr<QvDbPageController> m_controller;
  QvDbObjectId m_anchor;
};
