#include "database/core/QvDbEntityWithGrDataPE.h"

QV_DEFINE_RTTI_MEMBERS(QvDbEntityWithGrDataPE, QvRxObject, u"QvDbEntityWithGrDataPE")
