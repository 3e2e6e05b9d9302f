#include "entities/QvDbCurvePE.h"

QV_DEFINE_RTTI_MEMBERS(QvDbCurvePE, QvRxObject, u"QvDbCurvePE")
