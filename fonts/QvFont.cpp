#include "fonts/QvFont.h"

QV_DEFINE_RTTI_MEMBERS(QvFont, QvRxObject, u"QvFont")
