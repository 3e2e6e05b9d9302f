#pragma once
#include "runtime/QvRxClass.h"

// An object that draws itself into a device context (the OLE item handler).
class QvGiSelfGdiDrawable : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiSelfGdiDrawable);
};
