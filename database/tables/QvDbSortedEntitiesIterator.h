#pragma once
#include "database/core/QvDbObjectIterator.h"

#include <cstdint>

class QvDbBlockTableRecord;
class QvDbSortentsTable;

// The walk over a block's entities in draw order: the draw order of the block's
// sort-ents table, built on first use and shared by every walk over the table. Entries
// without an entity never come; erased ones are passed over when asked.
class QvDbSortedEntitiesIterator : public QvDbObjectIterator
{
public:
  // Remembers the block in the table, builds the draw order and stands at its first
  // entry (or its last one).
  QvDbSortedEntitiesIterator(const QvDbSortentsTable* table, const QvDbBlockTableRecord* block, bool atBeginning,
                             bool skipErased);

  void start(bool atBeginning = true, bool skipErased = true) override;
  bool done() const override;
  QvDbObjectId objectId() const override;
  QvSmartPtr<QvDbEntity> entity(int mode, bool openErased = false) const override;
  void step(bool forward = true, bool skipErased = true) override;
  bool seekObject(const QvDbObject* object) override;
  // Stands at the first entry of the entity's sort handle, whether or not the entity
  // is there; a null id stands at the first entry. Always true.
  bool seek(const QvDbObjectId& id) override;
  void positionAt(const QvDbObjectId& id, bool forward, bool skipErased);

private:
  void skipUnwanted(bool forward, bool skipErased);

  QvSmartPtr<QvDbSortentsTable> m_table;
  // -1 before the first entry, the array's length past the last one.
  std::int64_t m_position = 0;
  bool m_forward = true;
  bool m_skipErased = true;
};
