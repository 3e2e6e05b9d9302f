#pragma once
#include "database/QvDbDatabaseReactor.h"
#include "database/QvDbObject.h"
#include "database/QvDbTransactionReactor.h"

#include <cstdint>

class QvDbDatabaseImpl;
class QvDbHostAppServices;
class QvDbUndoFiler;

// The drawing: owns every object of one file through their id stubs, its header
// variables, its handle tree and its classes. It is an object itself, with an id of its
// own whose stub holds one reference to it: the database dies when the last other
// reference goes.
class QvDbDatabase : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbDatabase);

  // An empty database holding its construction reference and its own stub's.
  QvDbDatabase();
  ~QvDbDatabase() override;

  // The release that leaves only the own stub's reference tells the reactors goodbye
  // and destroys the database.
  int releaseRef() const override;

  // Transactions nest; ending the outermost one closes the objects changed under
  // them, aborting one rolls its changes back through the undo recorder. End or abort
  // without a transaction throws 99.
  virtual void startTransaction();
  virtual void endTransaction();
  virtual void abortTransaction();
  virtual std::int32_t numActiveTransactions() const;
  // Duplicates allowed; removal drops the first entry. The database holds no reference.
  virtual void addTransactionReactor(QvDbTransactionReactor* reactor);
  virtual void removeTransactionReactor(QvDbTransactionReactor* reactor);

  QvDbDatabaseImpl* databaseImpl() const { return m_data; }
  QvDbHostAppServices* hostServices() const;
  // The undo recorder when the database records undo now and has a recorder.
  QvDbUndoFiler* undoFilerIfRecording() const;

  // Duplicates allowed; removal drops the first entry. The database holds no reference.
  void addReactor(QvDbDatabaseReactor* reactor);
  void removeReactor(QvDbDatabaseReactor* reactor);
  // Tells every reactor still registered at its turn.
  template <class Tell>
  void notifyReactors(Tell tell) const;

  // Makes the object resident with the owner and the handle (0: the next free one) and
  // returns its new id; null for a null object or one already in this database. An
  // existing handle throws 11 and leaves the object as it was.
  QvDbObjectId addObject(QvDbObject* object, const QvDbObjectId& ownerId = QvDbObjectId(),
                         QvDbHandleValue handle = QvDbHandleValue());
  // The id of a handle; with create, an unknown handle gets a new stub (handle 0
  // then throws 5).
  QvDbObjectId idFromHandle(QvDbHandleValue handle, bool create = false);
  // The handle a new object receives: above every handle in use, and at least the
  // handle seed read from the file.
  QvDbHandleValue handseed() const;
  // A filer controller is attached and has not finished.
  bool isSaving() const;

  // Records a class of the drawing; moveToEnd gives a present class the next class number.
  void registerDrawingClass(QvRxClass* drawingClass, bool moveToEnd);
  // Records a class so that it receives the DWG class number (from 500), filling the
  // numbers below it with copies of the first entry.
  void placeClassAtNumber(int classNumber, QvRxClass* drawingClass);
  // Notes the class of an object that becomes resident.
  void noteObjectClass(const QvDbObject* object);

  // The file version of the drawing as it was read (27 for a new database); the
  // maintenance version is stored through the pointer when given.
  int fileVersionAsRead(int* maintenanceVersion = nullptr) const;

private:
  QvDbDatabaseImpl* m_data;
};

#include "database/QvDbDatabaseImpl.h"

template <class Tell>
void QvDbDatabase::notifyReactors(Tell tell) const
{
  m_data->reactors().notify(tell);
}
