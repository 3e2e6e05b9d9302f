#pragma once
#include "runtime/QvRxClass.h"

class QvDbEntity;
class QvGiWorldDraw;

// The protocol extension through which an entity class without drawing of its own draws
// the graphics it keeps (proxies and the like); the entity base draws through it.
class QvDbEntityWithGrDataPE : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbEntityWithGrDataPE);

  // The world drawing's answer: true when no per-viewport drawing follows.
  virtual bool drawStoredGraphics(const QvDbEntity* entity, QvGiWorldDraw* worldDraw) const = 0;
};
