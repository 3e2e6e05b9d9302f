#pragma once
#include "runtime/QvArray.h"
#include "runtime/QvRxDictionary.h"
#include "runtime/QvWideChar.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

struct QvRxCaseSensitiveLess
{
  bool operator()(const QvString& a, const QvString& b) const
  {
    return qvStrCmpCounted(a.text(), std::size_t(a.length()), b.text(), std::size_t(b.length())) < 0;
  }
};

struct QvRxCaseInsensitiveLess
{
  bool operator()(const QvString& a, const QvString& b) const { return a.compareNoCase(b) < 0; }
};

// Id policy of the runtime's dictionaries: a removed entry's record joins a free list,
// keeping its name until the next new name reuses it.
class QvRxReusedIds
{
public:
  static constexpr std::int32_t kInUse = -1;

  struct Item
  {
    QvString name;
    QvRxObjectPtr object;
    std::int32_t nextFree = kInUse;
  };

  static bool isLive(const Item& item) { return item.nextFree == kInUse; }
  std::uint32_t count(const QvArray<Item>& items) const { return items.length() - m_freeCount; }

  // Takes the first free record off the list; false when there is none.
  bool takeFree(QvArray<Item>& items, std::uint32_t& id)
  {
    if (m_freeCount == 0)
      return false;
    id = std::uint32_t(m_freeHead);
    Item& item = items.writableItem(id);
    m_freeHead = item.nextFree;
    --m_freeCount;
    item.nextFree = kInUse;
    return true;
  }

  // The record of a removed entry that is not the last one.
  void release(QvArray<Item>& items, std::uint32_t id)
  {
    Item& item = items.writableItem(id);
    item.object.release();
    item.nextFree = m_freeHead;
    m_freeHead = std::int32_t(id);
    ++m_freeCount;
  }

private:
  static constexpr std::int32_t kNoFreeRecord = -2;
  std::int32_t m_freeHead = kNoFreeRecord;
  std::uint32_t m_freeCount = 0;
};

// Id policy of dictionaries whose ids are numbers kept elsewhere: a removed entry's
// record stays in place, emptied, and new entries always append. Emptied records count.
class QvRxLastingIds
{
public:
  struct Item
  {
    QvString name;
    QvRxObjectPtr object;
  };

  static bool isLive(const Item& item) { return bool(item.object); }
  std::uint32_t count(const QvArray<Item>& items) const { return items.length(); }
  bool takeFree(QvArray<Item>&, std::uint32_t&) { return false; }
  void release(QvArray<Item>& items, std::uint32_t id) { items.writableItem(id).object.release(); }
};

template <class Less, class Lock, class Ids>
class QvRxIdDictionaryIterator;

// A dictionary whose entries keep their ids (indexes of the item array) while they live.
// Lookups by name go through the ids sorted by name, re-sorted on demand after a rename.
// The last record goes with its entry; what becomes of another removed entry's record
// is the id policy's.
template <class Less, class Lock, class Ids>
class QvRxIdDictionary : public QvRxDictionary
{
public:
  using Guard = std::lock_guard<Lock>;
  using Item = typename Ids::Item;

  void reserve(std::uint32_t) override {}

  QvRxObjectPtr itemAt(std::uint32_t id) const override
  {
    Guard guard(m_lock);
    return isLive(id) ? m_items[id].object : QvRxObjectPtr();
  }

  QvRxObjectPtr itemByName(const QvString& name) const override
  {
    Guard guard(m_lock);
    sortIfNeeded();
    const std::uint32_t position = lowerBound(name);
    return foundAt(position, name) ? m_items[m_sortedIds[position]].object : QvRxObjectPtr();
  }

  // A free record or a null object would leave an entry that no name reaches: refused.
  QvRxObjectPtr setItemAt(std::uint32_t id, QvRxObject* object) override
  {
    Guard guard(m_lock);
    if (!isLive(id))
      throw QvError(eKeyNotFound);
    if (!object)
      throw QvError(eInvalidInput);
    Item& item = m_items.writableItem(id);
    QvRxObjectPtr previous = item.object;
    item.object.assignObject(object);
    return previous;
  }

  QvRxObjectPtr setItem(const QvString& name, QvRxObject* object, std::uint32_t* id = nullptr) override
  {
    Guard guard(m_lock);
    sortIfNeeded();
    const std::uint32_t position = lowerBound(name);
    QvRxObjectPtr previous;
    std::uint32_t itemId;
    if (foundAt(position, name)) {
      // The stored name keeps the letter case with which it was first stored.
      itemId = m_sortedIds[position];
      Item& item = m_items.writableItem(itemId);
      previous = item.object;
      item.object.assignObject(object);
    }
    else {
      if (m_ids.takeFree(m_items, itemId)) {
        Item& item = m_items.writableItem(itemId);
        item.name = name;
        item.object.assignObject(object);
      }
      else {
        itemId = m_items.append(Item{name, QvRxObjectPtr(object)});
      }
      m_sortedIds.insertAt(position, itemId);
    }
    if (id)
      *id = itemId;
    return previous;
  }

  bool renameAt(std::uint32_t id, const QvString& name) override
  {
    Guard guard(m_lock);
    if (!isLive(id))
      return false;
    m_items.writableItem(id).name = name;
    m_sorted = false;
    return true;
  }

  QvRxObjectPtr removeAt(std::uint32_t id) override
  {
    Guard guard(m_lock);
    if (!isLive(id))
      return QvRxObjectPtr();
    sortIfNeeded();
    // The entry's own position: after a rename another entry may carry the same name.
    const QvString& name = m_items[id].name;
    for (std::uint32_t position = lowerBound(name); foundAt(position, name); ++position)
      if (m_sortedIds[position] == id)
        return removeEntryAt(position);
    // A record no name leads to (one that a dictionary appended past its name).
    QvRxObjectPtr removed = m_items[id].object;
    m_ids.release(m_items, id);
    return removed;
  }

  QvRxObjectPtr removeByName(const QvString& name) override
  {
    Guard guard(m_lock);
    sortIfNeeded();
    const std::uint32_t position = lowerBound(name);
    return foundAt(position, name) ? removeEntryAt(position) : QvRxObjectPtr();
  }

  bool hasIndex(std::uint32_t id) const override
  {
    Guard guard(m_lock);
    return isLive(id);
  }

  bool hasName(const QvString& name) const override
  {
    Guard guard(m_lock);
    sortIfNeeded();
    return foundAt(lowerBound(name), name);
  }

  std::int32_t indexOf(const QvString& name) const override
  {
    Guard guard(m_lock);
    sortIfNeeded();
    const std::uint32_t position = lowerBound(name);
    return foundAt(position, name) ? std::int32_t(m_sortedIds[position]) : -1;
  }

  QvString nameAt(std::uint32_t id) const override
  {
    Guard guard(m_lock);
    return m_items[id].name;
  }

  std::uint32_t count() const override
  {
    Guard guard(m_lock);
    return m_ids.count(m_items);
  }

  QvSmartPtr<QvRxDictionaryIterator> makeIterator(int order = 0) const override
  {
    if (order < 0 || order > 2)
      return QvSmartPtr<QvRxDictionaryIterator>();
    using Iterator = QvRxIdDictionaryIterator<Less, Lock, Ids>;
    QvSmartPtr<QvRxDictionaryIterator> iterator = QvSmartPtr<QvRxDictionaryIterator>::attachRaw(
        QvRxObjectImpl<Iterator>::createRaw(this, order == 0, order == 2 ? -1 : 1));
    if (order == 0)
      sortIfNeeded();
    return iterator;
  }

  bool comparesCase() const override { return Less()(QvString(u"A"), QvString(u"a")); }

protected:
  bool isLive(std::uint32_t id) const { return id < m_items.length() && Ids::isLive(m_items[id]); }

  void sortIfNeeded() const
  {
    if (m_sorted)
      return;
    if (std::uint32_t* first = m_sortedIds.writableData())
      std::sort(first, first + m_sortedIds.length(),
                [this](std::uint32_t a, std::uint32_t b) { return Less()(nameOf(a), nameOf(b)); });
    m_sorted = true;
  }

  // The first position whose name is not before the given name.
  std::uint32_t lowerBound(const QvString& name) const
  {
    std::uint32_t low = 0;
    std::uint32_t high = m_sortedIds.length();
    while (low < high) {
      const std::uint32_t middle = low + (high - low) / 2;
      if (Less()(nameOf(m_sortedIds[middle]), name))
        low = middle + 1;
      else
        high = middle;
    }
    return low;
  }

  bool foundAt(std::uint32_t position, const QvString& name) const
  {
    return position < m_sortedIds.length() && !Less()(name, nameOf(m_sortedIds[position]));
  }

  QvArray<Item> m_items;
  // Ids ordered by name while m_sorted holds.
  mutable QvArray<std::uint32_t> m_sortedIds;

private:
  friend class QvRxIdDictionaryIterator<Less, Lock, Ids>;

  // The name of the entry whose id stands in the sorted list; a corrupt id throws
  // QvError_InvalidIndex.
  const QvString& nameOf(std::uint32_t id) const { return m_items[id].name; }

  QvRxObjectPtr removeEntryAt(std::uint32_t position)
  {
    const std::uint32_t id = m_sortedIds[position];
    m_items.checkIndex(id);
    QvRxObjectPtr removed = m_items[id].object;
    if (id == m_items.length() - 1)
      m_items.removeAt(id);
    else
      m_ids.release(m_items, id);
    m_sortedIds.removeAt(position);
    return removed;
  }

  mutable bool m_sorted = true;
  mutable Lock m_lock;
  Ids m_ids;
};

// Walks the sorted ids (name order) or the item array (id order, forwards or
// backwards), skipping records that hold no entry. It keeps its dictionary alive and
// holds the dictionary's lock until it dies.
template <class Less, class Lock, class Ids>
class QvRxIdDictionaryIterator : public QvRxDictionaryIterator
{
public:
  using Dictionary = QvRxIdDictionary<Less, Lock, Ids>;

  QvRxIdDictionaryIterator(const Dictionary* dictionary, bool byName, int step)
      : m_dictionary(const_cast<Dictionary*>(dictionary)), m_byName(byName), m_step(step)
  {
    m_dictionary->m_lock.lock();
    m_position = step > 0 ? 0 : std::int32_t(sequenceLength()) - 1;
    skipFree();
  }
  ~QvRxIdDictionaryIterator() override { m_dictionary->m_lock.unlock(); }

  bool atEnd() const override { return std::uint32_t(m_position) >= sequenceLength(); }

  bool advance() override
  {
    if (atEnd())
      return false;
    m_position += m_step;
    skipFree();
    return !atEnd();
  }

  QvRxObjectPtr currentObject() const override { return currentItem().object; }
  QvString currentName() const override { return currentItem().name; }
  std::uint32_t currentId() const override
  {
    if (atEnd())
      throw QvError_InvalidIndex();
    return idAt(std::uint32_t(m_position));
  }

private:
  std::uint32_t sequenceLength() const
  {
    return m_byName ? m_dictionary->m_sortedIds.length() : m_dictionary->m_items.length();
  }
  std::uint32_t idAt(std::uint32_t position) const
  {
    return m_byName ? m_dictionary->m_sortedIds[position] : position;
  }
  const typename Dictionary::Item& currentItem() const { return m_dictionary->m_items[currentId()]; }

  // A corrupt id is not skipped: reading it throws instead.
  void skipFree()
  {
    while (!atEnd()) {
      const std::uint32_t id = idAt(std::uint32_t(m_position));
      if (id >= m_dictionary->m_items.length() || Ids::isLive(m_dictionary->m_items[id]))
        return;
      m_position += m_step;
    }
  }

  QvSmartPtr<Dictionary> m_dictionary;
  std::int32_t m_position = 0;
  bool m_byName;
  int m_step;
};
