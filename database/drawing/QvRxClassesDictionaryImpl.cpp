#include "database/drawing/QvRxClassesDictionaryImpl.h"

void QvRxClassesDictionaryImpl::reserve(std::uint32_t size)
{
  m_items.reserve(size);
}

QvRxObjectPtr QvRxClassesDictionaryImpl::removeAt(std::uint32_t id)
{
  m_items.checkIndex(id);
  return QvRxIdDictionary::removeAt(id);
}

std::uint32_t QvRxClassesDictionaryImpl::appendAgain(const QvString& name, QvRxObject* object)
{
  sortIfNeeded();
  const std::uint32_t position = lowerBound(name);
  const std::uint32_t itemId = m_items.append(Item{name, QvRxObjectPtr(object)});
  if (foundAt(position, name))
    m_sortedIds.setAt(position, itemId);
  else
    m_sortedIds.insertAt(position, itemId);
  return itemId;
}

void QvRxClassesDictionaryImpl::appendFiller(const QvString& name, QvRxObject* object)
{
  m_items.append(Item{name, QvRxObjectPtr(object)});
}
