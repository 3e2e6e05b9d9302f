#include "graphics/gi/QvGiSelfGdiDrawable.h"

QV_DEFINE_RTTI_MEMBERS(QvGiSelfGdiDrawable, QvRxObject, u"QvGiSelfGdiDrawable")
