#pragma once
#include "runtime/QvRxModule.h"

// A module that makes graphics devices.
class QvGsModule : public QvRxModule
{
  QV_DECLARE_MEMBERS(QvGsModule);
};
