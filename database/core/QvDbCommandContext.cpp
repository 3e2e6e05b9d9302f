#include "database/core/QvDbCommandContext.h"

#include "database/drawing/QvDbDatabase.h"

QV_DEFINE_RTTI_MEMBERS(QvDbCommandContext, QvEdCommandContext, u"QvDbCommandContext")
