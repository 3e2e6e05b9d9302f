#include "graphics/gi/QvGiContext.h"

QV_DEFINE_RTTI_MEMBERS(QvGiContext, QvRxObject, u"QvGiContext")
