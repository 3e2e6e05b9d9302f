#pragma once
#include "runtime/QvRxClass.h"

class QvDbObject;

// The protocol extension through which an associative object (a dimension, a leader)
// hears that an object it watches has changed.
class QvDbEvalWatcherPE : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbEvalWatcherPE);

  virtual void watchedObjectModified(QvDbObject* watcher, const QvDbObject* changed) = 0;
};

// Tells the watcher's extension, when its class has one, that the object changed.
void notifyEvalWatcher(QvDbObject* watcher, const QvDbObject* changed);
