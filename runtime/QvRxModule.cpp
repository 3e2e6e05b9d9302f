#include "runtime/QvRxModule.h"

QV_DEFINE_RTTI_MEMBERS(QvRxModule, QvRxObject, u"QvRxModule")
