#pragma once
#include "runtime/QvArray.h"
#include "runtime/QvRxDictionary.h"

#include <cstdint>

// The classes a drawing uses, by class name (compared case-sensitively), each entry
// holding the class descriptor; an entry's index is its class number less 500.
// Positions never move and are never reused: removing an entry other than the last
// only empties its item, and new entries always append. Not locked; embedded in the
// database's record as a static object.
class QvRxClassesDictionaryImpl : public QvRxDictionary
{
public:
  void reserve(std::uint32_t size) override;
  QvRxObjectPtr itemAt(std::uint32_t id) const override;
  QvRxObjectPtr itemByName(const QvString& name) const override;
  // An index that holds no entry throws 17; a null object 5.
  QvRxObjectPtr setItemAt(std::uint32_t id, QvRxObject* object) override;
  QvRxObjectPtr setItem(const QvString& name, QvRxObject* object, std::uint32_t* id = nullptr) override;
  bool renameAt(std::uint32_t id, const QvString& name) override;
  // An index at or past the end throws QvError_InvalidIndex; an emptied one gives null.
  QvRxObjectPtr removeAt(std::uint32_t id) override;
  QvRxObjectPtr removeByName(const QvString& name) override;
  // False for an emptied item.
  bool hasIndex(std::uint32_t id) const override;
  bool hasName(const QvString& name) const override;
  std::int32_t indexOf(const QvString& name) const override;
  QvString nameAt(std::uint32_t id) const override;
  // Emptied items included.
  std::uint32_t count() const override { return m_items.length(); }
  // Item order skips emptied items.
  QvSmartPtr<QvRxDictionaryIterator> makeIterator(int order = 0) const override;
  bool comparesCase() const override { return true; }

  // Appends the object again under a name that is present, and points the name at the
  // new position; a name not present is added. Returns the new index.
  std::uint32_t appendAgain(const QvString& name, QvRxObject* object);
  // Appends an item that no name leads to: a filler that moves later entries to
  // their class numbers.
  void appendFiller(const QvString& name, QvRxObject* object);

private:
  friend class QvRxClassesDictionaryIterator;

  struct Item
  {
    QvString name;
    QvRxObjectPtr object;
  };

  void sortIfNeeded() const;
  std::uint32_t lowerBound(const QvString& name) const;
  bool foundAt(std::uint32_t position, const QvString& name) const;
  QvRxObjectPtr removeEntryAt(std::uint32_t position);

  mutable bool m_sorted = true;
  QvArray<Item> m_items;
  // Item indexes ordered by name.
  mutable QvArray<std::uint32_t> m_nameIndex;
};
