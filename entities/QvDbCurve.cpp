#include "entities/QvDbCurve.h"

QV_DEFINE_MEMBERS_WITH(QvDbCurve, QvDbEntity, u"AcDbCurve", nullptr, (QvClassFilingData{19, 0, 0, u"", u""}))
