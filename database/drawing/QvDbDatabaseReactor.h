#pragma once
#include "database/variables/QvDbHeaderVariableList.h"
#include "runtime/QvRxClass.h"

class QvDbDatabase;
class QvDbObject;

// A listener of a database: its objects' events and its header and dimension
// variables. The database holds no reference on its reactors. Every event does nothing
// in the base.
class QvDbDatabaseReactor : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbDatabaseReactor);

  virtual void noteObjectAdded(const QvDbDatabase* database, const QvDbObject* object) {}
  virtual void noteObjectAddUndone(const QvDbDatabase* database, const QvDbObject* object) {}
  virtual void noteObjectAddRedone(const QvDbDatabase* database, const QvDbObject* object) {}
  virtual void noteObjectOpenedForChange(const QvDbDatabase* database, const QvDbObject* object) {}
  virtual void noteObjectChanged(const QvDbDatabase* database, const QvDbObject* object) {}
  virtual void noteObjectEraseChanged(const QvDbDatabase* database, const QvDbObject* object, bool erased) {}

  // A variable is about to change, told by its name-table text (header variables in
  // upper case, dimension variables in lower case); unnamed variables are not told so.
  virtual void sysVarWillChange(const QvDbDatabase* database, const QvString& name) {}
  // One per indexed variable, in name-table order.
#define QV_WILL_CHANGE_HEADER(Field, Name, ...) virtual void willChange##Name(const QvDbDatabase* database) {}
#define QV_WILL_CHANGE_NONE(...)
#define QV_WILL_CHANGE_DIMENSION(Name, ...) virtual void willChange##Name(const QvDbDatabase* database) {}
  QV_HEADER_VARIABLES(QV_WILL_CHANGE_HEADER, QV_WILL_CHANGE_NONE)
  QV_DIMENSION_VARIABLES(QV_WILL_CHANGE_DIMENSION)
#undef QV_WILL_CHANGE_HEADER
#undef QV_WILL_CHANGE_NONE
#undef QV_WILL_CHANGE_DIMENSION

  virtual void sysVarChanged(const QvDbDatabase* database, const QvString& name) {}
  // One per header value in the header record's order, then one per dimension
  // variable. No setter calls those of the values without an index.
#define QV_CHANGED_HEADER(Field, Name, ...) virtual void changed##Name(const QvDbDatabase* database) {}
#define QV_CHANGED_VALUE(Name, ...) virtual void changed##Name(const QvDbDatabase* database) {}
#define QV_CHANGED_DIMENSION(Name, ...) virtual void changed##Name(const QvDbDatabase* database) {}
  QV_HEADER_VARIABLES(QV_CHANGED_HEADER, QV_CHANGED_VALUE)
  QV_DIMENSION_VARIABLES(QV_CHANGED_DIMENSION)
#undef QV_CHANGED_HEADER
#undef QV_CHANGED_VALUE
#undef QV_CHANGED_DIMENSION

  // The database is about to be destroyed.
  virtual void goodbye(const QvDbDatabase* database) {}
};
