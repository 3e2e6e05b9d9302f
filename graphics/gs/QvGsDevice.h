#pragma once
#include "runtime/QvRxClass.h"

// A graphics device and the views it draws.
class QvGsDevice : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGsDevice);
};

class QvGsView : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGsView);
};
