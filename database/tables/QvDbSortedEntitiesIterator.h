#pragma once
#include "database/core/QvDbObjectIterator.h"

#include <vector>

class QvDbBlockTableRecord;
class QvDbObject;

// The walk over a block's entities in draw order: by the sort handle the block's sort
// table gives an entity, or by its own handle when the table names none; entities of
// equal keys keep their insertion order.
class QvDbSortedEntitiesIterator : public QvDbObjectIterator
{
public:
  // The sort table is read from the object the block's extension dictionary holds
  // under "ACAD_SORTENTS" (pairs of entity id and sort handle).
  QvDbSortedEntitiesIterator(const QvDbBlockTableRecord* block, const QvDbObject* sortTable);

  void start(bool atBeginning = true, bool skipErased = true) override;
  bool done() const override { return m_index >= m_ids.size(); }
  QvDbObjectId objectId() const override { return done() ? QvDbObjectId() : m_ids[m_index]; }
  QvSmartPtr<QvDbEntity> entity(int mode, bool openErased = false) const override;
  void step(bool forward = true, bool skipErased = true) override;
  bool seekObject(const QvDbObject* object) override;
  bool seek(const QvDbObjectId& id) override;

  // The entity ids and sort handles a sort table holds; empty for anything else.
  static std::vector<std::pair<QvDbObjectId, QvDbHandleValue>> sortEntries(const QvDbObject* sortTable);

private:
  void skipErasedEntries(bool forward);

  std::vector<QvDbObjectId> m_ids;
  // m_ids.size() when done.
  std::size_t m_index = 0;
};
