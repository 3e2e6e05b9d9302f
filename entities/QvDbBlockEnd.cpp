#include "entities/QvDbBlockEnd.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDxfFieldIo.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbBlockEnd, QvDbEntity, 5)
QV_DEFINE_DB_FACTORY(QvDbBlockEnd, QvDbBlockEndImpl)

namespace {

// The marker has no fields of its own: DXF gives its subclass marker alone.
struct BlockEndFields
{
  template <class Io, class Impl>
  void operator()(Io&, Impl&) const
  {
  }
};

}

QV_ENTITY_FIELDS_FILING(QvDbBlockEnd, QvDbEntity, entityImpl, BlockEndFields)
