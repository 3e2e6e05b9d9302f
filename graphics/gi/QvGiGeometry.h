#pragma once
#include "runtime/QvRxClass.h"

// The primitive geometry that drawables emit.
class QvGiGeometry : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiGeometry);
};

class QvGiViewportGeometry : public QvGiGeometry
{
  QV_DECLARE_MEMBERS(QvGiViewportGeometry);
};

class QvGiWorldGeometry : public QvGiGeometry
{
  QV_DECLARE_MEMBERS(QvGiWorldGeometry);
};
