#pragma once
#include "database/tables/QvSymbolNames.h"
#include "runtime/QvArray.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// The name index of symbol tables and dictionaries: items in the order of their
// addition, never moved, and an index of their positions that is put in name order
// (compareNamesNoCase) lazily, before the next lookup or ordered walk that needs it.
// The derived class says what an item's name is.
template <class Item>
class QvBaseDictionaryImpl
{
public:
  virtual ~QvBaseDictionaryImpl() = default;

  // Puts the index in name order when it is not; the order of equal names is free.
  virtual void sortIfNeeded()
  {
    if (m_isSorted)
      return;
    const std::uint32_t count = m_sortedIndex.length();
    std::vector<std::pair<QvString, std::uint32_t>> keyed;
    keyed.reserve(count);
    for (std::uint32_t position : m_sortedIndex)
      keyed.emplace_back(itemName(checkedPosition(position)), position);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      return compareNamesNoCase(a.first, b.first) < 0;
    });
    std::uint32_t* index = m_sortedIndex.writableData();
    for (std::uint32_t i = 0; i < count; ++i)
      index[i] = keyed[i].second;
    m_isSorted = true;
  }

  bool isSorted() const { return m_isSorted; }
  void markUnsorted() { m_isSorted = false; }
  const QvArray<Item>& items() const { return m_items; }
  const QvArray<std::uint32_t>& sortedIndex() const { return m_sortedIndex; }
  std::uint32_t indexLength() const { return m_sortedIndex.length(); }
  // The item position at a place of the index; QvError_InvalidIndex past the end.
  std::uint32_t positionAt(std::uint32_t place) const
  {
    if (place >= m_sortedIndex.length())
      throw QvError_InvalidIndex();
    return checkedPosition(m_sortedIndex[place]);
  }

protected:
  virtual QvString itemName(std::uint32_t position) const = 0;

  std::uint32_t checkedPosition(std::uint32_t position) const
  {
    if (position >= m_items.length())
      throw QvError_InvalidIndex();
    return position;
  }

  // Sorts, then answers the first place of the index whose name is not less than the
  // name; the index length when there is none.
  std::uint32_t lowerBound(const QvString& name)
  {
    sortIfNeeded();
    std::uint32_t low = 0;
    std::uint32_t high = m_sortedIndex.length();
    while (low < high) {
      const std::uint32_t middle = low + (high - low) / 2;
      if (compareNamesNoCase(itemName(positionAt(middle)), name) < 0)
        low = middle + 1;
      else
        high = middle;
    }
    return low;
  }
  // Whether the item at a place of the index has the name (as the order compares).
  bool nameAtPlaceIs(std::uint32_t place, const QvString& name) const
  {
    return place < m_sortedIndex.length() && compareNamesNoCase(itemName(positionAt(place)), name) == 0;
  }
  // Appends an item and its position at the end of the index; the index stays sorted
  // only when it was empty.
  std::uint32_t appendUnsorted(const Item& item)
  {
    const std::uint32_t position = m_items.append(item);
    m_sortedIndex.append(position);
    if (position != 0)
      m_isSorted = false;
    return position;
  }
  // Appends an item and puts its position at a place of the sorted index.
  std::uint32_t appendAtPlace(const Item& item, std::uint32_t place)
  {
    const std::uint32_t position = m_items.append(item);
    m_sortedIndex.insertAt(place, position);
    return position;
  }
  void clearItems()
  {
    m_items.clear();
    m_sortedIndex.clear();
    m_isSorted = true;
  }

  bool m_isSorted = true;
  QvArray<Item> m_items;
  QvArray<std::uint32_t> m_sortedIndex;
};
