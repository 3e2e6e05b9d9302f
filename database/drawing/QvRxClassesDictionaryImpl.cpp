#include "database/drawing/QvRxClassesDictionaryImpl.h"

#include "runtime/QvRxIterator.h"

#include <algorithm>

// Walks the name index, or the items forwards or backwards passing over emptied ones.
class QvRxClassesDictionaryIterator : public QvRxDictionaryIterator
{
public:
  QvRxClassesDictionaryIterator(const QvRxClassesDictionaryImpl* dictionary, bool byName, int step)
      : m_dictionary(dictionary), m_byName(byName), m_step(step)
  {
    m_position = step > 0 ? 0 : std::int64_t(sequenceLength()) - 1;
    skipEmpty();
  }

  bool atEnd() const override { return m_position < 0 || m_position >= std::int64_t(sequenceLength()); }

  bool advance() override
  {
    if (atEnd())
      return false;
    m_position += m_step;
    skipEmpty();
    return !atEnd();
  }

  QvRxObjectPtr currentObject() const override { return m_dictionary->m_items[currentId()].object; }
  QvString currentName() const override { return m_dictionary->m_items[currentId()].name; }
  std::uint32_t currentId() const override
  {
    if (atEnd())
      throw QvError_InvalidIndex();
    return idAt(std::uint32_t(m_position));
  }

private:
  std::uint32_t sequenceLength() const
  {
    return m_byName ? m_dictionary->m_nameIndex.length() : m_dictionary->m_items.length();
  }
  std::uint32_t idAt(std::uint32_t position) const
  {
    return m_byName ? m_dictionary->m_nameIndex[position] : position;
  }
  void skipEmpty()
  {
    while (!atEnd() && !m_dictionary->hasIndex(idAt(std::uint32_t(m_position))))
      m_position += m_step;
  }

  const QvRxClassesDictionaryImpl* m_dictionary;
  std::int64_t m_position = 0;
  bool m_byName;
  int m_step;
};

void QvRxClassesDictionaryImpl::reserve(std::uint32_t size)
{
  m_items.reserve(size);
}

QvRxObjectPtr QvRxClassesDictionaryImpl::itemAt(std::uint32_t id) const
{
  return id < m_items.length() ? m_items[id].object : QvRxObjectPtr();
}

QvRxObjectPtr QvRxClassesDictionaryImpl::itemByName(const QvString& name) const
{
  sortIfNeeded();
  const std::uint32_t position = lowerBound(name);
  return foundAt(position, name) ? m_items[m_nameIndex[position]].object : QvRxObjectPtr();
}

QvRxObjectPtr QvRxClassesDictionaryImpl::setItemAt(std::uint32_t id, QvRxObject* object)
{
  if (!hasIndex(id))
    throw QvError(eKeyNotFound);
  if (!object)
    throw QvError(eInvalidInput);
  Item& item = m_items.writableItem(id);
  QvRxObjectPtr previous = item.object;
  item.object.assignObject(object);
  return previous;
}

QvRxObjectPtr QvRxClassesDictionaryImpl::setItem(const QvString& name, QvRxObject* object, std::uint32_t* id)
{
  sortIfNeeded();
  const std::uint32_t position = lowerBound(name);
  QvRxObjectPtr previous;
  std::uint32_t itemId;
  if (foundAt(position, name)) {
    itemId = m_nameIndex[position];
    Item& item = m_items.writableItem(itemId);
    previous = item.object;
    item.object.assignObject(object);
  }
  else {
    itemId = m_items.append(Item{name, QvRxObjectPtr(object)});
    m_nameIndex.insertAt(position, itemId);
  }
  if (id)
    *id = itemId;
  return previous;
}

bool QvRxClassesDictionaryImpl::renameAt(std::uint32_t id, const QvString& name)
{
  if (!hasIndex(id))
    return false;
  m_items.writableItem(id).name = name;
  m_sorted = false;
  return true;
}

QvRxObjectPtr QvRxClassesDictionaryImpl::removeAt(std::uint32_t id)
{
  m_items.checkIndex(id);
  if (!hasIndex(id))
    return QvRxObjectPtr();
  sortIfNeeded();
  const QvString& name = m_items[id].name;
  for (std::uint32_t position = lowerBound(name); foundAt(position, name); ++position)
    if (m_nameIndex[position] == id)
      return removeEntryAt(position);
  // A filler or an item that a later append of its name took over: no name leads to it.
  Item& item = m_items.writableItem(id);
  QvRxObjectPtr removed = item.object;
  item.object.release();
  return removed;
}

QvRxObjectPtr QvRxClassesDictionaryImpl::removeByName(const QvString& name)
{
  sortIfNeeded();
  const std::uint32_t position = lowerBound(name);
  return foundAt(position, name) ? removeEntryAt(position) : QvRxObjectPtr();
}

bool QvRxClassesDictionaryImpl::hasIndex(std::uint32_t id) const
{
  return id < m_items.length() && m_items[id].object;
}

bool QvRxClassesDictionaryImpl::hasName(const QvString& name) const
{
  sortIfNeeded();
  return foundAt(lowerBound(name), name);
}

std::int32_t QvRxClassesDictionaryImpl::indexOf(const QvString& name) const
{
  sortIfNeeded();
  const std::uint32_t position = lowerBound(name);
  return foundAt(position, name) ? std::int32_t(m_nameIndex[position]) : -1;
}

QvString QvRxClassesDictionaryImpl::nameAt(std::uint32_t id) const
{
  return m_items[id].name;
}

QvSmartPtr<QvRxDictionaryIterator> QvRxClassesDictionaryImpl::makeIterator(int order) const
{
  if (order < 0 || order > 2)
    return QvSmartPtr<QvRxDictionaryIterator>();
  if (order == 0)
    sortIfNeeded();
  return QvSmartPtr<QvRxDictionaryIterator>::attachRaw(
      QvRxObjectImpl<QvRxClassesDictionaryIterator>::createRaw(this, order == 0, order == 2 ? -1 : 1));
}

std::uint32_t QvRxClassesDictionaryImpl::appendAgain(const QvString& name, QvRxObject* object)
{
  sortIfNeeded();
  const std::uint32_t position = lowerBound(name);
  const std::uint32_t itemId = m_items.append(Item{name, QvRxObjectPtr(object)});
  if (foundAt(position, name))
    m_nameIndex.setAt(position, itemId);
  else
    m_nameIndex.insertAt(position, itemId);
  return itemId;
}

void QvRxClassesDictionaryImpl::appendFiller(const QvString& name, QvRxObject* object)
{
  m_items.append(Item{name, QvRxObjectPtr(object)});
}

void QvRxClassesDictionaryImpl::sortIfNeeded() const
{
  if (m_sorted)
    return;
  if (std::uint32_t* first = m_nameIndex.writableData())
    std::sort(first, first + m_nameIndex.length(),
              [this](std::uint32_t a, std::uint32_t b) { return m_items[a].name < m_items[b].name; });
  m_sorted = true;
}

std::uint32_t QvRxClassesDictionaryImpl::lowerBound(const QvString& name) const
{
  std::uint32_t low = 0;
  std::uint32_t high = m_nameIndex.length();
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    if (m_items[m_nameIndex[middle]].name < name)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

bool QvRxClassesDictionaryImpl::foundAt(std::uint32_t position, const QvString& name) const
{
  return position < m_nameIndex.length() && m_items[m_nameIndex[position]].name == name;
}

QvRxObjectPtr QvRxClassesDictionaryImpl::removeEntryAt(std::uint32_t position)
{
  const std::uint32_t id = m_nameIndex[position];
  QvRxObjectPtr removed = m_items[id].object;
  if (id == m_items.length() - 1)
    m_items.removeAt(id);
  else
    m_items.writableItem(id).object.release();
  m_nameIndex.removeAt(position);
  return removed;
}
