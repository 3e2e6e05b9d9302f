#include "graphics/gs/QvGsDevice.h"

QV_DEFINE_RTTI_MEMBERS(QvGsDevice, QvRxObject, u"QvGsDevice")
QV_DEFINE_RTTI_MEMBERS(QvGsView, QvRxObject, u"QvGsView")
