#include "platform/win32/WinGdiObject.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {

// The count of objects the table has let go: changed under its lock, read without it by
// the remembered lookups, and kept apart from the table so that reading it needs no
// check that the table is made.
std::atomic<std::uint64_t> g_removals = 0;

class GdiHandleTable
{
public:
  HGDIOBJ insert(std::shared_ptr<WinGdiObject> object)
  {
    std::lock_guard locker(m_mutex);
    // Skips 0 and the ids still in use; a full table has no id left to give.
    for (std::size_t tries = 0; tries <= m_objects.size(); ++tries) {
      if (++m_lastId == 0)
        ++m_lastId;
      if (m_objects.try_emplace(m_lastId, std::move(object)).second)
        return m_lastId;
    }
    return 0;
  }

  std::shared_ptr<WinGdiObject> find(HGDIOBJ handle, std::uint64_t* removals = nullptr)
  {
    std::lock_guard locker(m_mutex);
    if (removals)
      *removals = g_removals.load(std::memory_order_relaxed);
    const auto found = m_objects.find(handle);
    return found == m_objects.end() ? nullptr : found->second;
  }

  bool remove(HGDIOBJ handle)
  {
    // Declared before the locker, so the object dies after the table is unlocked.
    std::shared_ptr<WinGdiObject> removed;
    std::lock_guard locker(m_mutex);
    const auto found = m_objects.find(handle);
    if (found == m_objects.end())
      return false;
    if (found->second->stock)
      return true;
    removed = std::move(found->second);
    m_objects.erase(found);
    g_removals.fetch_add(1, std::memory_order_release);
    return true;
  }

private:
  std::mutex m_mutex;
  std::unordered_map<HGDIOBJ, std::shared_ptr<WinGdiObject>> m_objects;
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

std::shared_ptr<WinGdiObject> findGdiObject(HGDIOBJ handle, std::uint64_t& removals)
{
  return handleTable().find(handle, &removals);
}

std::uint64_t gdiObjectRemovals()
{
  return g_removals.load(std::memory_order_acquire);
}

BOOL DeleteObject(HGDIOBJ object)
{
  return object && handleTable().remove(object) ? 1 : 0;
}
