#include "database/core/QvDbObjectReactor.h"

QV_DEFINE_RTTI_MEMBERS(QvDbObjectReactor, QvRxObject, u"QvDbObjectReactor")
