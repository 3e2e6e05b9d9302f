#include "graphics/gi/QvRasterProcessingServices.h"

QV_DEFINE_RTTI_MEMBERS(QvRasterProcessingServices, QvRxModule, u"QvRasterProcessingServices")
