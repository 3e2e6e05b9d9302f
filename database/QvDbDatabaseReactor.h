#pragma once
#include "runtime/QvRxClass.h"

class QvDbDatabase;
class QvDbObject;

// A listener of a database: its objects' events and its header variables. The database
// holds no reference on its reactors. Every event does nothing in the base.
class QvDbDatabaseReactor : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbDatabaseReactor);

  virtual void noteObjectAdded(const QvDbDatabase* database, const QvDbObject* object) {}
  virtual void noteObjectAddUndone(const QvDbDatabase* database, const QvDbObject* object) {}
  virtual void noteObjectAddRedone(const QvDbDatabase* database, const QvDbObject* object) {}
  virtual void noteObjectOpenedForChange(const QvDbDatabase* database, const QvDbObject* object) {}
  virtual void noteObjectChanged(const QvDbDatabase* database, const QvDbObject* object) {}
  virtual void noteObjectEraseChanged(const QvDbDatabase* database, const QvDbObject* object, bool erased) {}
  virtual void headerVarWillChange(const QvDbDatabase* database, const QvString& name) {}
  virtual void headerVarChanged(const QvDbDatabase* database, const QvString& name) {}
  // The database is about to be destroyed.
  virtual void goodbye(const QvDbDatabase* database) {}
};
