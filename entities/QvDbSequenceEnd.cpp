#include "entities/QvDbSequenceEnd.h"

#include "database/classes/QvDbClassTable.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbSequenceEnd, QvDbEntity, 6)
QV_DEFINE_DB_FACTORY(QvDbSequenceEnd, QvDbSequenceEndImpl)
