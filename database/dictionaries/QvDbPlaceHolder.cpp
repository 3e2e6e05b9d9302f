#include "database/dictionaries/QvDbPlaceHolder.h"

#include "database/classes/QvDbClassTable.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbPlaceHolder, QvDbObject, 80)
QV_DEFINE_DB_FACTORY(QvDbPlaceHolder, QvDbObjectImpl)
