#include "entities/QvDbCurve.h"

QV_DEFINE_RTTI_MEMBERS(QvDbCurve, QvDbEntity, u"AcDbCurve")
