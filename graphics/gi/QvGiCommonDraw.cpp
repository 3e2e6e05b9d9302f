#include "graphics/gi/QvGiCommonDraw.h"

QV_DEFINE_RTTI_MEMBERS(QvGiCommonDraw, QvRxObject, u"QvGiCommonDraw")
QV_DEFINE_RTTI_MEMBERS(QvGiWorldDraw, QvGiCommonDraw, u"QvGiWorldDraw")
QV_DEFINE_RTTI_MEMBERS(QvGiViewportDraw, QvGiCommonDraw, u"QvGiViewportDraw")
