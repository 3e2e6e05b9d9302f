#include "database/drawing/QvDbDatabaseReactor.h"

QV_DEFINE_RTTI_MEMBERS(QvDbDatabaseReactor, QvRxObject, u"QvDbDatabaseReactor")
