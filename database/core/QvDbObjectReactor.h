#pragma once
#include "runtime/QvRxClass.h"

class QvDbObject;
class QvDbObjectId;

// A transient listener of one database object: held by the object, never filed.
// Every event does nothing in the base.
class QvDbObjectReactor : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbObjectReactor);

  // The object has received a copy of the source (sent to the receiver's listeners).
  virtual void noteCopied(const QvDbObject* source, const QvDbObject* copy) {}
  virtual void noteEraseChanged(const QvDbObject* object, bool erased) {}
  virtual void noteDeleted(const QvDbObject* object) {}
  virtual void noteOpenedForChange(const QvDbObject* object) {}
  virtual void noteChanged(const QvDbObject* object) {}
  virtual void noteGraphicsChanged(const QvDbObject* object) {}
  // Sent by entity containers when one of their entities changed.
  virtual void noteSubObjectChanged(const QvDbObject* object, const QvDbObject* subObject) {}
  virtual void noteChangeUndone(const QvDbObject* object) {}
  virtual void noteAddUndone(const QvDbObject* object) {}
  virtual void noteAddRedone(const QvDbObject* object) {}
  virtual void noteClosed(const QvDbObjectId& objectId) {}
};
