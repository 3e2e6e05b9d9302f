#pragma once
#include "runtime/QvRxClass.h"

// Recorded geometry that can be played back.
class QvGiMetafile : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiMetafile);
};
