#include "database/conversion/QvDbIdMapping.h"

#include "database/core/QvDbObject.h"
#include "runtime/QvRxObject.h"

namespace {

// A mapping made by the interface's name is one of the implementation's class.
void makeIdMapping(QvRxObjectPtr* result)
{
  *result = qvdetail::makeThroughDescriptor(QvDbIdMappingImpl::classDescriptor());
}

} // namespace

QV_DEFINE_MEMBERS_WITH(QvDbIdMapping, QvRxObject, u"QvDbIdMapping", &makeIdMapping, QvClassFilingData{})
QV_DEFINE_MEMBERS(QvDbIdMappingImpl, QvDbIdMapping, u"QvDbIdMappingImpl")
QV_DEFINE_RTTI_MEMBERS(QvDbIdMappingIter, QvRxObject, u"QvDbIdMappingIter")
QV_DEFINE_RTTI_MEMBERS(QvDbIdMappingIterImpl, QvDbIdMappingIter, u"QvDbIdMappingIterImpl")

std::vector<QvDbIdPair> QvDbIdMapping::pairs() const
{
  std::vector<QvDbIdPair> live;
  QvDbIdPair pair;
  for (const QvSmartPtr<QvDbIdMappingIter> it = newIterator(); it->currentPair(pair); it->next())
    live.push_back(pair);
  return live;
}

QvDbObjectId QvDbIdMapping::clonedIdOf(const QvDbObjectId& source) const
{
  QvDbIdPair pair;
  pair.key = source;
  return lookup(pair) && pair.isCloned ? pair.value : QvDbObjectId();
}

void QvDbIdMapping::translateOwners()
{
  QvDbDatabase* destination = destinationDatabase();
  for (QvDbIdPair pair : pairs()) {
    if (!pair.isCloned || pair.isOwnerXlated || pair.value.isNullId())
      continue;
    const QvSmartPtr<QvDbObject> clone = pair.value.openObjectOrThrow(kForWrite);
    QvDbObjectId owner = clone->objectImpl()->ownerId();
    if (owner.databaseOf() != destination) {
      owner = clonedIdOf(owner);
      if (owner.isNullId() || owner.databaseOf() != destination)
        throw QvError(eInvalidOwnerObject);
    }
    const QvSmartPtr<QvDbObject> newOwner = owner.openObjectOrThrow(kForWrite);
    clone->moveToNewOwner(pair, newOwner.get(), *this);
    pair.isOwnerXlated = true;
    assign(pair);
  }
}

void QvDbIdMappingImpl::assign(const QvDbIdPair& pair)
{
  if (pair.key.isNullId())
    throw QvError(eNullObjectId);
  const auto [place, added] = m_places.try_emplace(pair.key.stub(), m_pairs.size());
  if (added)
    m_pairs.push_back(pair);
  else
    m_pairs[place->second] = pair;
}

bool QvDbIdMappingImpl::lookup(QvDbIdPair& pair) const
{
  if (pair.key.isNullId())
    return false;
  const auto place = m_places.find(pair.key.stub());
  if (place == m_places.end())
    return false;
  pair = m_pairs[place->second];
  return true;
}

bool QvDbIdMappingImpl::removeKey(const QvDbObjectId& key)
{
  const auto place = key.isNullId() ? m_places.end() : m_places.find(key.stub());
  if (place == m_places.end())
    return false;
  m_pairs[place->second].key = QvDbObjectId();
  m_places.erase(place);
  return true;
}

QvSmartPtr<QvDbIdMappingIter> QvDbIdMappingImpl::newIterator() const
{
  return QvSmartPtr<QvDbIdMappingIter>(QvRxObjectImpl<QvDbIdMappingIterImpl>::createObject(*this).get());
}

void QvDbIdMappingIterImpl::start()
{
  m_next = 0;
  m_current = kNone;
  advance();
}

void QvDbIdMappingIterImpl::advance()
{
  while (m_next < m_pairs->size()) {
    const std::size_t place = m_next++;
    if (!(*m_pairs)[place].key.isNullId()) {
      m_current = place;
      return;
    }
  }
  m_current = kNone;
}

bool QvDbIdMappingIterImpl::currentPair(QvDbIdPair& pair) const
{
  if (m_current == kNone)
    return false;
  pair = (*m_pairs)[m_current];
  return true;
}

void QvDbIdMappingIterImpl::next()
{
  if (done())
    throw QvError(eOutOfRange);
  advance();
}
