#include "graphics/gi/QvGiViewport.h"

QV_DEFINE_RTTI_MEMBERS(QvGiViewport, QvRxObject, u"QvGiViewport")
