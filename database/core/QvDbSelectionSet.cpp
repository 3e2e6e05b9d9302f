#include "database/core/QvDbSelectionSet.h"

#include "runtime/QvError.h"

QV_DEFINE_RTTI_MEMBERS(QvDbSelectionSetIterator, QvRxObject, u"QvDbSelectionSetIterator")
QV_DEFINE_RTTI_MEMBERS(QvDbSelectionSet, QvRxObject, u"QvDbSelectionSet")

namespace {

// Keeps the id it stands on rather than a position in the tree, so that members may
// come and go while it walks, the one it stands on among them.
class SelectionSetIterator : public QvDbSelectionSetIterator
{
public:
  explicit SelectionSetIterator(const QvDbSelectionSetImpl* set)
      : m_set(const_cast<QvDbSelectionSetImpl*>(set))
  {
    const auto& members = m_set->members();
    m_atEnd = members.empty();
    if (!m_atEnd)
      m_current = members.begin()->first;
  }

  QvDbObjectId memberId() const override
  {
    if (m_atEnd)
      throw QvError(eInvalidIndex);
    return m_current;
  }
  QvSmartPtr<QvRxObject> memberMethod() const override
  {
    if (m_atEnd)
      throw QvError(eInvalidIndex);
    return m_set->methodOf(m_current);
  }
  bool atEnd() const override { return m_atEnd; }
  bool advance() override
  {
    if (m_atEnd)
      return false;
    const auto& members = m_set->members();
    const auto next = members.upper_bound(m_current);
    m_atEnd = next == members.end();
    if (m_atEnd)
      return false;
    m_current = next->first;
    return true;
  }

private:
  QvSmartPtr<QvDbSelectionSetImpl> m_set;
  QvDbObjectId m_current;
  bool m_atEnd = true;
};

}

QvSmartPtr<QvDbSelectionSet> QvDbSelectionSetImpl::createObject(QvDbDatabase* database)
{
  if (!database)
    throw QvError(eNoDatabase);
  return QvRxObjectImpl<QvDbSelectionSetImpl>::createObject(database);
}

QvSmartPtr<QvDbSelectionSetIterator> QvDbSelectionSetImpl::newIterator() const
{
  return QvRxObjectImpl<SelectionSetIterator>::createObject(this);
}

QvArray<QvDbObjectId> QvDbSelectionSetImpl::memberIds() const
{
  QvArray<QvDbObjectId> ids;
  ids.reserve(std::uint32_t(m_members.size()));
  for (const auto& member : m_members)
    ids.append(member.first);
  return ids;
}

void QvDbSelectionSetImpl::appendSet(const QvDbSelectionSet* other)
{
  for (QvSmartPtr<QvDbSelectionSetIterator> it = other->newIterator(); !it->atEnd(); it->advance())
    appendId(it->memberId(), it->memberMethod().get());
}

void QvDbSelectionSetImpl::appendIds(const QvArray<QvDbObjectId>& ids, QvRxObject* method)
{
  for (std::uint32_t i = 0; i < ids.length(); ++i)
    appendId(ids[i], method);
}

void QvDbSelectionSetImpl::appendId(const QvDbObjectId& id, QvRxObject* method)
{
  m_members.emplace(id, QvSmartPtr<QvRxObject>(method));
}

void QvDbSelectionSetImpl::removeSet(const QvDbSelectionSet* other)
{
  for (QvSmartPtr<QvDbSelectionSetIterator> it = other->newIterator(); !it->atEnd(); it->advance())
    removeId(it->memberId());
}

void QvDbSelectionSetImpl::removeIds(const QvArray<QvDbObjectId>& ids)
{
  for (std::uint32_t i = 0; i < ids.length(); ++i)
    removeId(ids[i]);
}

void QvDbSelectionSetImpl::removeId(const QvDbObjectId& id)
{
  m_members.erase(id);
}

QvSmartPtr<QvRxObject> QvDbSelectionSetImpl::methodOf(const QvDbObjectId& id) const
{
  const auto found = m_members.find(id);
  return found == m_members.end() ? QvSmartPtr<QvRxObject>() : found->second;
}
