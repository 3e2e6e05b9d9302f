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

private:
  QvRxModule* m_databaseModule = nullptr;
};
