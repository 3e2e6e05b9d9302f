#pragma once
#include "runtime/QvRxClass.h"

// The viewport that a per-viewport drawing takes place in.
class QvGiViewport : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiViewport);
};
