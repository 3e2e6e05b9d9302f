#include "graphics/gs/QvPsPlotStyle.h"

QV_DEFINE_RTTI_MEMBERS(QvPsPlotStyleServices, QvRxModule, u"QvPsPlotStyleServices")
QV_DEFINE_RTTI_MEMBERS(QvPsPlotStyleTable, QvRxObject, u"QvPsPlotStyleTable")
QV_DEFINE_RTTI_MEMBERS(QvPsPlotStyle, QvRxObject, u"QvPsPlotStyle")
