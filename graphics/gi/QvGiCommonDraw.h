#pragma once
#include "runtime/QvRxClass.h"

// What a drawable draws through: common to both kinds of drawing, once for every
// viewport (world) or per viewport.
class QvGiCommonDraw : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiCommonDraw);
};

class QvGiWorldDraw : public QvGiCommonDraw
{
  QV_DECLARE_MEMBERS(QvGiWorldDraw);
};

class QvGiViewportDraw : public QvGiCommonDraw
{
  QV_DECLARE_MEMBERS(QvGiViewportDraw);
};
