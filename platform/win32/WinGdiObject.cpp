#include "platform/win32/WinGdiObject.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

class GdiHandleTable
{
public:
  HGDIOBJ insert(std::shared_ptr<WinGdiObject> object)
  {
    QMutexLocker locker(&m_mutex);
    // Skips 0 and the ids still in use; a full table has no id left to give.
    for (qsizetype tries = 0; tries <= m_objects.size(); ++tries) {
      if (++m_lastId == 0)
        ++m_lastId;
      if (!m_objects.contains(m_lastId)) {
        m_objects.insert(m_lastId, std::move(object));
        return m_lastId;
      }
    }
    return 0;
  }

  std::shared_ptr<WinGdiObject> find(HGDIOBJ handle)
  {
    QMutexLocker locker(&m_mutex);
    return m_objects.value(handle);
  }

  bool remove(HGDIOBJ handle)
  {
    // Declared before the locker, so the object dies after the table is unlocked.
    std::shared_ptr<WinGdiObject> removed;
    QMutexLocker locker(&m_mutex);
    const auto found = m_objects.constFind(handle);
    if (found == m_objects.constEnd())
      return false;
    if (found.value()->stock)
      return true;
    removed = m_objects.take(handle);
    return true;
  }

private:
  QMutex m_mutex;
  QHash<HGDIOBJ, std::shared_ptr<WinGdiObject>> m_objects;
  HGDIOBJ m_lastId = 0;
};

// Never destroyed, so that objects deleted by static destructors at exit still find it.
GdiHandleTable& handleTable()
{
  static GdiHandleTable* table = new GdiHandleTable;
  return *table;
}

}

HGDIOBJ insertGdiObject(std::shared_ptr<WinGdiObject> object)
{
  return handleTable().insert(std::move(object));
}

std::shared_ptr<WinGdiObject> findGdiObject(HGDIOBJ handle)
{
  return handle ? handleTable().find(handle) : nullptr;
}

BOOL DeleteObject(HGDIOBJ object)
{
  return object && handleTable().remove(object) ? 1 : 0;
}
