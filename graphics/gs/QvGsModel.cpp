#include "graphics/gs/QvGsModel.h"

QV_DEFINE_RTTI_MEMBERS(QvGsModel, QvRxObject, u"QvGsModel")
QV_DEFINE_RTTI_MEMBERS(QvGsLight, QvRxObject, u"QvGsLight")
