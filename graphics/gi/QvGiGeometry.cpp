#include "graphics/gi/QvGiGeometry.h"

QV_DEFINE_RTTI_MEMBERS(QvGiGeometry, QvRxObject, u"QvGiGeometry")
QV_DEFINE_RTTI_MEMBERS(QvGiViewportGeometry, QvGiGeometry, u"QvGiViewportGeometry")
QV_DEFINE_RTTI_MEMBERS(QvGiWorldGeometry, QvGiGeometry, u"QvGiWorldGeometry")
