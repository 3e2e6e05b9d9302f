#pragma once
#include "database/dictionaries/QvDbDictionary.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "database/tables/QvDbSymbolTable.h"
#include "DbTestSupport.h"

// Runs each test with the database module started: every database class registered.
class SymbolTableTest : public DatabaseTest
{
protected:
  void registerDatabaseClasses() override;
  void unregisterDatabaseClasses() override;

  // A database recording undo, with empty tables of every kind and a named-object
  // dictionary holding the group dictionary, their ids set in the database.
  static QvSmartPtr<QvDbDatabase> makeDatabaseWithTables();
  // A new record of the class named and added to the table; the record stays open for write.
  template <class Record>
  static QvSmartPtr<Record> addRecord(const QvDbObjectId& tableId, const QvString& name)
  {
    QvSmartPtr<Record> record = Record::makeObject();
    record->setName(name);
    open<QvDbSymbolTable>(tableId, kForWrite)->add(record.get());
    return record;
  }
  // Writes the object through a copy filer of the version and reads it back into a new
  // object of its class, which is added to the same database and left open for write.
  template <class T>
  static QvSmartPtr<T> copyThroughFiler(const T* source, int version = kDwgR2007)
  {
    QvDbDatabase* database = source->objectImpl()->database();
    QvDbDwgCopyFiler filer(database);
    filer.setDwgVersion(version, 0);
    source->writeDwg(&filer);
    filer.rewind();
    QvSmartPtr<T> copy = T::makeObject();
    if (database)
      database->addObject(copy.get());
    copy->readDwg(&filer);
    return copy;
  }

  // Leaves the object with what a file of the version keeps of it: a copy through a
  // filer of that version is copied back in the current form.
  template <class T>
  static void keepWhatVersionHolds(T* object, int version)
  {
    const QvSmartPtr<T> file = copyThroughFiler(object, version);
    QvDbDwgCopyFiler filer(object->objectImpl()->database());
    file->writeDwg(&filer);
    filer.rewind();
    object->readDwg(&filer);
    file->setErased(true);
  }

private:
  QvRxModule* m_databaseModule = nullptr;
};
