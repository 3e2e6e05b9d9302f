#include "graphics/gi/QvGiDrawable.h"

QV_DEFINE_RTTI_MEMBERS(QvGiDrawable, QvRxObject, u"AcGiDrawable")
