#include "database/core/QvDbEntityWithGrDataPE.h"

#include "database/graphics/QvGrDataDrawer.h"

QV_DEFINE_MEMBERS_WITH(QvDbEntityWithGrDataPE, QvRxObject, u"QvDbEntityWithGrDataPE", &makeStoredGraphicsDrawing,
                       QvClassFilingData{})
