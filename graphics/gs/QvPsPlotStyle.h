#pragma once
#include "runtime/QvRxModule.h"

// Plot styles: the module that serves them, their tables and the styles themselves.
class QvPsPlotStyleServices : public QvRxModule
{
  QV_DECLARE_MEMBERS(QvPsPlotStyleServices);
};

class QvPsPlotStyleTable : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvPsPlotStyleTable);
};

class QvPsPlotStyle : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvPsPlotStyle);
};
