#include "database/dependencies/QvFileDependencyManager.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseReactor.h"
#include "runtime/QvResult.h"
#include "runtime/QvRxClass.h"

#include <algorithm>
#include <mutex>

QV_DEFINE_MEMBERS(QvFileDependencyInfo, QvRxObject, u"QvFileDependencyInfo")
QV_DEFINE_RTTI_MEMBERS(QvFileDependencyManager, QvRxObject, u"QvFileDependencyManager")

QvFileDependencyManager::QvFileDependencyManager()
    : m_entries(1)
{
}

std::u16string QvFileDependencyManager::keyOf(const QvString& feature, const QvString& fileName)
{
  return std::u16string(feature.text()) + fileName.text();
}

std::int32_t QvFileDependencyManager::addEntry(const QvString& feature, const QvString& fileName, bool affectsGraphics,
                                               bool keepCount)
{
  const auto [at, added] = m_indexByKey.emplace(keyOf(feature, fileName), std::uint32_t(m_entries.size()));
  const std::uint32_t index = at->second;
  if (added)
    m_entries.emplace_back();
  QvSmartPtr<QvFileDependencyInfo>& entry = m_entries[index];
  if (entry) {
    if (!keepCount)
      ++entry->useCount;
    return std::int32_t(index);
  }
  entry = QvRxObjectImpl<QvFileDependencyInfo>::createObject();
  entry->fileName = fileName;
  entry->feature = feature;
  entry->affectsGraphics = affectsGraphics;
  entry->changed = true;
  entry->index = index;
  entry->useCount = 1;
  return std::int32_t(index);
}

int QvFileDependencyManager::findEntry(const QvString& feature, const QvString& fileName,
                                       QvSmartPtr<QvFileDependencyInfo>& entry) const
{
  const auto at = m_indexByKey.find(keyOf(feature, fileName));
  entry = at == m_indexByKey.end() ? nullptr : m_entries[at->second];
  return entry ? eOk : eKeyNotFound;
}

int QvFileDependencyManager::releaseEntry(const QvString& feature, const QvString& fileName, bool force)
{
  QvSmartPtr<QvFileDependencyInfo> entry;
  if (const int result = findEntry(feature, fileName, entry))
    return result;
  if (--entry->useCount < 1 || force)
    m_entries[entry->index] = nullptr;
  return eOk;
}

std::int32_t QvFileDependencyManager::entryCount() const
{
  return std::int32_t(std::count_if(m_entries.begin(), m_entries.end(), [](const auto& entry) { return bool(entry); }));
}

namespace {

// The lists of the live databases: each made on a database's first request and dropped
// when the database says goodbye.
class DependencyLists : public QvDbDatabaseReactor
{
public:
  QvFileDependencyManager* listOf(QvDbDatabase* database)
  {
    const std::lock_guard<std::mutex> guard(m_lock);
    QvSmartPtr<QvFileDependencyManager>& list = m_lists[database];
    if (!list) {
      list = QvRxObjectImpl<QvFileDependencyManager>::createObject();
      database->addReactor(this);
    }
    return list.get();
  }
  void goodbye(const QvDbDatabase* database) override
  {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_lists.erase(database);
  }

private:
  std::mutex m_lock;
  std::map<const QvDbDatabase*, QvSmartPtr<QvFileDependencyManager>> m_lists;
};

}

QvFileDependencyManager* fileDependencies(QvDbDatabase* database)
{
  static QvStaticRxObject<DependencyLists> lists;
  return lists.listOf(database);
}
