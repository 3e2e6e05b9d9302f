#include "database/conversion/QvDbIdMapping.h"

#include "database/core/QvDbObject.h"

QV_DEFINE_RTTI_MEMBERS(QvDbIdMapping, QvRxObject, u"QvDbIdMapping")
QV_DEFINE_MEMBERS(QvDbIdMappingImpl, QvDbIdMapping, u"QvDbIdMappingImpl")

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

std::vector<QvDbIdPair> QvDbIdMappingImpl::pairs() const
{
  std::vector<QvDbIdPair> live;
  live.reserve(m_places.size());
  for (const QvDbIdPair& pair : m_pairs) {
    if (!pair.key.isNullId())
      live.push_back(pair);
  }
  return live;
}
