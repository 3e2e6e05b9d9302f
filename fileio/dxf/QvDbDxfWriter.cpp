#include "fileio/dxf/QvDbDxfWriter.h"

QV_DEFINE_RTTI_MEMBERS(QvDbDxfWriter, QvDbFilerController, u"QvDbDxfWriter")
