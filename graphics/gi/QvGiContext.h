#pragma once
#include "runtime/QvRxClass.h"

// The drawing context that a vectorizer draws for; its operations belong to the
// graphics interface.
class QvGiContext : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiContext);
};
