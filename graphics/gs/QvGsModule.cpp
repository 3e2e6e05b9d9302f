#include "graphics/gs/QvGsModule.h"

QV_DEFINE_RTTI_MEMBERS(QvGsModule, QvRxModule, u"QvGsModule")
