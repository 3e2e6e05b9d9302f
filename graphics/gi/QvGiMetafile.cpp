#include "graphics/gi/QvGiMetafile.h"

QV_DEFINE_RTTI_MEMBERS(QvGiMetafile, QvRxObject, u"QvGiMetafile")
