#pragma once
#include "database/core/QvRxEvent.h"
#include "runtime/QvRxObject.h"

#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

class QvDbDatabase;
class QvDbDatabaseCollectionImpl;

// A walk over the open databases. It holds the collection's lock and the collection
// itself while it lives, so it may outlive every other reference to the collection;
// it must be released on the thread that made it.
class QvDbDatabaseIterator : public QvRxObject
{
public:
  virtual bool done() const = 0;
  // False at the end; otherwise steps to the next database.
  virtual bool next() = 0;
  // The current database with a reference; null at the end.
  virtual QvSmartPtr<QvDbDatabase> database() const = 0;
};

// The databases alive in the process, in the order they were made: the collection
// listens to the event source for databases made and destroyed. Made through its class
// ("QvDbDatabaseCollection"), it knows the databases made after it.
class QvDbDatabaseCollection : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbDatabaseCollection);

  // A new iterator on the first database; it holds the lock until it is released.
  virtual QvSmartPtr<QvDbDatabaseIterator> newIterator() = 0;
  virtual std::int32_t count() const = 0;
};

class QvDbDatabaseCollectionImpl : public QvDbDatabaseCollection
{
public:
  QvDbDatabaseCollectionImpl();
  ~QvDbDatabaseCollectionImpl() override;
  QvDbDatabaseCollectionImpl(const QvDbDatabaseCollectionImpl&) = delete;
  QvDbDatabaseCollectionImpl& operator=(const QvDbDatabaseCollectionImpl&) = delete;

  QvSmartPtr<QvDbDatabaseIterator> newIterator() override;
  std::int32_t count() const override;

  // A database reported twice is listed twice.
  void onDatabaseMade(QvDbDatabase* database);
  // Removes every entry of the database; an iterator standing on one moves on.
  void onDatabaseGone(QvDbDatabase* database);

private:
  class Iterator;
  class Reactor : public QvRxEventReactor
  {
  public:
    QvDbDatabaseCollectionImpl* collection = nullptr;
    void databaseConstructed(QvDbDatabase* database) override { collection->onDatabaseMade(database); }
    void databaseToBeDestroyed(QvDbDatabase* database) override { collection->onDatabaseGone(database); }
  };

  std::list<QvDbDatabase*> m_databases;
  std::vector<Iterator*> m_iterators;
  mutable std::recursive_mutex m_lock;
  QvStaticRxObject<Reactor> m_reactor;
  // The event source the reactor joined, left again at the end.
  QvSmartPtr<QvRxEvent> m_source;
};
