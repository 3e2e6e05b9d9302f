#include "database/core/QvDbGripPointsPE.h"

QV_DEFINE_RTTI_MEMBERS(QvDbGripPointsPE, QvRxObject, u"QvDbGripPointsPE")
