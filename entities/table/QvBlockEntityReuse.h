#pragma once
#include "database/ids/QvDbObjectId.h"

#include <cstddef>
#include <vector>

class QvDbBlockTableRecord;
class QvDbEntity;

// Writes a block's contents anew while keeping the ids of the entities it held: each new
// entity takes the id and place of the next old one, further ones are appended, and the
// old ones left over are erased only by eraseRest. A writing that fails part way thus
// leaves the old entities it has not come to in place.
class QvBlockEntityReuse
{
public:
  // The block is open for write.
  explicit QvBlockEntityReuse(QvDbBlockTableRecord* block);

  // The entity, outside any database, into the block; its id.
  QvDbObjectId put(QvDbEntity* entity);
  // Erases the old entities not yet reused.
  void eraseRest();

private:
  QvDbBlockTableRecord* m_block;
  // The entities the block held, taken before anything is appended.
  std::vector<QvDbObjectId> m_old;
  std::size_t m_next = 0;
};
