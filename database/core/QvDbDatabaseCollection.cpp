#include "database/core/QvDbDatabaseCollection.h"

#include "database/drawing/QvDbDatabase.h"

#include <algorithm>

QV_DEFINE_MEMBERS_WITH(QvDbDatabaseCollection, QvRxObject, u"QvDbDatabaseCollection",
                       &qvdetail::pseudoConstruct<QvDbDatabaseCollectionImpl>, QvClassFilingData{})

class QvDbDatabaseCollectionImpl::Iterator : public QvDbDatabaseIterator
{
public:
  explicit Iterator(QvDbDatabaseCollectionImpl* collection)
      : m_collection(collection)
      , m_hold(collection->m_lock)
      , m_at(collection->m_databases.begin())
  {
    collection->m_iterators.push_back(this);
  }
  ~Iterator() override
  {
    auto& iterators = m_collection->m_iterators;
    iterators.erase(std::find(iterators.begin(), iterators.end(), this));
  }
  Iterator(const Iterator&) = delete;
  Iterator& operator=(const Iterator&) = delete;

  bool done() const override { return m_at == m_collection->m_databases.end(); }
  bool next() override
  {
    if (done())
      return false;
    ++m_at;
    return true;
  }
  QvSmartPtr<QvDbDatabase> database() const override
  {
    return done() ? QvSmartPtr<QvDbDatabase>() : QvSmartPtr<QvDbDatabase>(*m_at);
  }

  // Moves off an entry about to be removed.
  void leave(std::list<QvDbDatabase*>::iterator entry)
  {
    if (m_at == entry)
      ++m_at;
  }

private:
  // Released after the lock, so the lock outlives its holder.
  QvSmartPtr<QvDbDatabaseCollectionImpl> m_collection;
  std::unique_lock<std::recursive_mutex> m_hold;
  std::list<QvDbDatabase*>::iterator m_at;
};

QvDbDatabaseCollectionImpl::QvDbDatabaseCollectionImpl()
{
  m_reactor.collection = this;
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_source = rxEventInstance();
  if (m_source)
    m_source->addEventReactor(&m_reactor);
}

QvDbDatabaseCollectionImpl::~QvDbDatabaseCollectionImpl()
{
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (m_source)
    m_source->removeEventReactor(&m_reactor);
}

QvSmartPtr<QvDbDatabaseIterator> QvDbDatabaseCollectionImpl::newIterator()
{
  return QvSmartPtr<QvDbDatabaseIterator>(QvRxObjectImpl<Iterator>::createObject(this));
}

std::int32_t QvDbDatabaseCollectionImpl::count() const
{
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  return std::int32_t(m_databases.size());
}

void QvDbDatabaseCollectionImpl::onDatabaseMade(QvDbDatabase* database)
{
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_databases.push_back(database);
}

void QvDbDatabaseCollectionImpl::onDatabaseGone(QvDbDatabase* database)
{
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  for (auto entry = m_databases.begin(); entry != m_databases.end();) {
    if (*entry != database) {
      ++entry;
      continue;
    }
    for (Iterator* iterator : m_iterators)
      iterator->leave(entry);
    entry = m_databases.erase(entry);
  }
}
