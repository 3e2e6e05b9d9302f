#include "database/QvDbCurve.h"

QV_DEFINE_RTTI_MEMBERS(QvDbCurve, QvDbEntity, u"AcDbCurve")
