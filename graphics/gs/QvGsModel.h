#pragma once
#include "runtime/QvRxClass.h"

// The cached graphics of a set of drawables, and the lights drawn with them.
class QvGsModel : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGsModel);
};

class QvGsLight : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGsLight);
};
