#include "database/tables/QvDbSortedEntitiesIterator.h"

#include "database/core/QvDbEntity.h"
#include "database/core/QvDbUnbuiltObject.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"

#include <algorithm>
#include <map>

namespace {

constexpr int kGroupSortedEntity = 331;
constexpr int kGroupSortHandle = 5;

bool isErased(const QvDbObjectId& id)
{
  return id.isNullId() || !id.fetchObject(kForRead);
}

QvDbHandleValue handleOfGroup(const QvResBuf& group)
{
  try {
    return group.getHandle();
  } catch (const QvError&) {
    const QvString text = group.getString();
    std::uint64_t value = 0;
    for (int i = 0; i < text.length() && i < 16; ++i) {
      const char16_t c = text.text()[i];
      const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                        : c >= u'a' && c <= u'f' ? c - u'a' + 10
                        : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                 : -1;
      if (digit < 0)
        return QvDbHandleValue();
      value = value * 16 + std::uint64_t(digit);
    }
    return QvDbHandleValue(value);
  }
}

} // namespace

std::vector<std::pair<QvDbObjectId, QvDbHandleValue>>
QvDbSortedEntitiesIterator::sortEntries(const QvDbObject* sortTable)
{
  std::vector<std::pair<QvDbObjectId, QvDbHandleValue>> entries;
  const QvDbUnbuiltData* data = unbuiltDataOf(sortTable);
  if (!data || !data->standsFor || data->standsFor->className() != QvString(u"AcDbSortentsTable"))
    return entries;
  QvDbDatabase* database = sortTable->objectImpl()->database();
  // The groups come in pairs: the entity, then its sort handle.
  QvDbObjectId pending;
  for (const QvSmartPtr<QvResBuf>& group : data->dxfGroups) {
    if (group->restype() == kGroupSortedEntity) {
      pending = group->getObjectId(database);
    } else if (group->restype() == kGroupSortHandle && !pending.isNullId()) {
      entries.emplace_back(pending, handleOfGroup(*group));
      pending = QvDbObjectId();
    }
  }
  return entries;
}

QvDbSortedEntitiesIterator::QvDbSortedEntitiesIterator(const QvDbBlockTableRecord* block, const QvDbObject* sortTable)
{
  std::map<QvDbObjectId, QvDbHandleValue> sortHandles;
  for (const auto& [id, handle] : sortEntries(sortTable))
    sortHandles[id] = handle;
  struct Entry
  {
    std::uint64_t key;
    QvDbObjectId id;
  };
  std::vector<Entry> entries;
  for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(true, false, false); !it->done();
       it->step(true, false)) {
    const QvDbObjectId id = it->objectId();
    const auto found = sortHandles.find(id);
    entries.push_back({found != sortHandles.end() ? found->second.value() : id.handleOf().value(), id});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  m_ids.reserve(entries.size());
  for (const Entry& entry : entries)
    m_ids.push_back(entry.id);
}

void QvDbSortedEntitiesIterator::skipErasedEntries(bool forward)
{
  while (!done() && isErased(m_ids[m_index])) {
    if (forward)
      ++m_index;
    else
      m_index = m_index == 0 ? m_ids.size() : m_index - 1;
  }
}

void QvDbSortedEntitiesIterator::start(bool atBeginning, bool skipErased)
{
  m_index = atBeginning || m_ids.empty() ? 0 : m_ids.size() - 1;
  if (skipErased)
    skipErasedEntries(atBeginning);
}

QvSmartPtr<QvDbEntity> QvDbSortedEntitiesIterator::entity(int mode, bool openErased) const
{
  if (done())
    return nullptr;
  const QvSmartPtr<QvDbObject> object = m_ids[m_index].fetchObject(mode, openErased);
  return object ? QvSmartPtr<QvDbEntity>(object) : nullptr;
}

void QvDbSortedEntitiesIterator::step(bool forward, bool skipErased)
{
  if (done())
    return;
  if (forward)
    ++m_index;
  else
    m_index = m_index == 0 ? m_ids.size() : m_index - 1;
  if (skipErased)
    skipErasedEntries(forward);
}

bool QvDbSortedEntitiesIterator::seekObject(const QvDbObject* object)
{
  return object && seek(object->selfId());
}

bool QvDbSortedEntitiesIterator::seek(const QvDbObjectId& id)
{
  const auto found = std::find(m_ids.begin(), m_ids.end(), id);
  m_index = std::size_t(found - m_ids.begin());
  return !done();
}
