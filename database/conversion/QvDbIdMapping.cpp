#include "database/conversion/QvDbIdMapping.h"

void QvDbIdMapping::assign(const QvDbIdPair& pair)
{
  const auto [place, added] = m_places.try_emplace(pair.key.stub(), m_pairs.size());
  if (added)
    m_pairs.push_back(pair);
  else
    m_pairs[place->second] = pair;
}

bool QvDbIdMapping::lookup(QvDbIdPair& pair) const
{
  const auto place = m_places.find(pair.key.stub());
  if (place == m_places.end())
    return false;
  pair = m_pairs[place->second];
  return true;
}
