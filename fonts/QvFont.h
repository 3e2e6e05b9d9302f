#pragma once
#include "runtime/QvRxClass.h"

// A font that text is drawn with: shape, big or TrueType.
class QvFont : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvFont);
};
