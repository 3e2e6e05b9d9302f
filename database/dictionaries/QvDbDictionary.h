#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"
#include "database/dictionaries/QvBaseDictionaryImpl.h"
#include "runtime/QvRxIterator.h"

#include <cstdint>

class QvDbDictionaryIterator;
class QvDbDxfFiler;

// One entry of a dictionary. A removed entry stays in the item list as a hole: empty
// name, null id.
struct QvDbDictItem
{
  QvString name;
  QvDbObjectId id;
};
using QvDbDictionaryEntry = QvDbDictItem;

class QvDbDictionaryImpl : public QvBaseDictionaryImpl<QvDbDictItem>, public QvDbObjectImpl
{
public:
  // Sorts, then the place in the index of an entry with the name; -1 when none.
  std::int64_t findPlace(const QvString& name);
  // Turns the entry at a place of the index into a hole and answers its former id.
  QvDbObjectId dropAtPlace(std::uint32_t place);
  // Removes the first entry in index order that holds the id (its name stays in the
  // item list); no sort first. False when none holds it.
  bool dropId(const QvDbObjectId& id);
  // The first place of the index in index order whose entry holds the id; -1 when none.
  std::int64_t placeOfId(const QvDbObjectId& id) const;
  // Appends an entry without looking for its name, as files and anonymous names do.
  void appendEntry(const QvString& name, const QvDbObjectId& id) { appendUnsorted(QvDbDictItem{name, id}); }
  void clearEntries() { clearItems(); }
  // The object's checks, then the merge style (0 to 5) and the entries whose objects
  // cannot be opened, which a repair removes.
  void audit(QvDbAuditInfo* info) override;
  // After a file of an older release is read (QvDbDictionaryRoundTrip.cpp): the object's
  // round trip; the hard-owner flag that R13 files keep in the "ACAD" extended data; then,
  // outside a load, the entries' round trips.
  void readRoundTripData(QvDbObject* object, int mode, int version) override;

  bool treatAsHard = false;
  // Duplicate-record cloning of the clone operations, 0 to 5.
  std::int32_t mergeStyle = 1;

protected:
  QvString itemName(std::uint32_t position) const override { return m_items[position].name; }

private:
  friend class QvDbDictionary;
};

// Maps names to object ids: owns the objects of its entries (it is their owner and a
// persistent reactor of each), keeps them by name without regard to letter case, and
// walks them in name order or in the order of their addition.
class QvDbDictionary : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbDictionary);
  QV_DECLARE_DB_FACTORY(QvDbDictionary);

  // Null when missing; the status, when asked, is 0 or eKeyNotFound.
  QvDbObjectId findEntryId(const QvString& name, int* status = nullptr) const;
  // The entry's object opened in the mode; null when the name is missing or the object
  // cannot be opened.
  QvSmartPtr<QvDbObject> openEntry(const QvString& name, int mode) const;
  bool hasEntryNamed(const QvString& name) const;
  bool hasEntryId(const QvDbObjectId& id) const;
  // The name of the first entry in the order of addition that holds the id; empty when none.
  QvString entryNameOf(const QvDbObjectId& id) const;
  std::uint32_t entryCount() const;

  // Adds the object under the name, or replaces the object of the entry of that name
  // (the old object is erased; the entry keeps its stored letter case). The dictionary
  // becomes the object's owner and persistent reactor; an object without id joins the
  // dictionary's database. A name that begins with "*" is replaced by "*A" and the
  // entry count plus one. Answers the object's id.
  QvDbObjectId putEntry(const QvString& name, QvDbObject* object);
  // Removes the entry (its object is left as it is) and answers its id; null when missing.
  QvDbObjectId dropEntryByName(const QvString& name);
  // Removes the first entry in name order that holds the id.
  void dropEntryById(const QvDbObjectId& id);
  // False when the old name is missing or the new one is taken by another entry.
  bool renameEntry(const QvString& oldName, const QvString& newName);
  // Entries in the order of addition, or in name order; erased entries are skipped.
  QvSmartPtr<QvDbDictionaryIterator> makeIterator(bool itemOrder = false) const;

  bool treatsAsHard() const;
  void setTreatAsHard(bool hard);
  // The stored duplicate-record cloning.
  int cloningMergeStyle() const override;
  // Stored without access check and without undo.
  virtual void setMergeStyle(std::int32_t style);

  // The same operations under the names the object and entity bases call them by.
  std::uint32_t numEntries() const { return entryCount(); }
  QvDbObjectId getAt(const QvString& name) const { return findEntryId(name); }
  bool has(const QvString& name) const { return hasEntryNamed(name); }
  QvDbObjectId setAt(const QvString& name, QvDbObject* object) { return putEntry(name, object); }
  bool remove(const QvString& name) { return !dropEntryByName(name).isNullId(); }
  bool removeId(const QvDbObjectId& id);
  // Removes every entry; the objects are left as they are.
  void removeAll();
  // The entries in the order of addition, holes (empty name, null id) included.
  const QvArray<QvDbDictItem>& entries() const;
  bool isTreatElementsAsHard() const { return treatsAsHard(); }
  void setTreatElementsAsHard(bool hard) { setTreatAsHard(hard); }

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;
  // Removes the entry of an object that is being erased.
  void watchEraseChanged(const QvDbObject* object, bool erased) override;

  QvDbDictionaryImpl* dictionaryImpl() const { return static_cast<QvDbDictionaryImpl*>(objectImpl()); }

protected:
  explicit QvDbDictionary(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};

// Walks the entries of a dictionary by name order or by order of addition. It reads the
// dictionary live and keeps it (and so its open state) alive while it lives.
class QvDbDictionaryIterator : public QvRxIterator
{
  QV_DECLARE_MEMBERS(QvDbDictionaryIterator);

  QvDbDictionaryIterator(const QvDbDictionary* dictionary, bool itemOrder, bool skipErased);

  bool done() const;
  // Steps forward (past erased entries when they are skipped); false at the end.
  bool next();
  QvString name() const;
  QvDbObjectId objectId() const;
  // The entry's object opened in the mode; null when it cannot be opened.
  QvSmartPtr<QvDbObject> getObject(int mode) const;
  // Moves to the first entry that holds the id, erased entries included; false and no
  // move when none does.
  bool setPosition(const QvDbObjectId& id);

  bool atEnd() const override { return done(); }
  bool advance() override { return next(); }
  QvRxObjectPtr currentObject() const override;

private:
  std::uint32_t length() const;
  const QvDbDictItem& itemAt(std::uint32_t position) const;
  void skipErasedEntries();

  QvSmartPtr<QvDbDictionary> m_dictionary;
  bool m_itemOrder;
  bool m_skipErased;
  std::uint32_t m_position = 0;
};
