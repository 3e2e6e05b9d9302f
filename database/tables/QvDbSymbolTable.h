#pragma once
#include "database/core/QvErrorContextWithId.h"
#include "database/dictionaries/QvBaseDictionaryImpl.h"
#include "database/tables/QvDbSymbolTableRecord.h"
#include "database/tables/QvSymbolNames.h"

#include <cstdint>

class QvDbSymbolTableIterator;

// The data every table shares: the name index over its record ids. An item holds only
// the record's id; the name is read from the record (a record that cannot be opened
// counts as the empty name).
class QvDbSymbolTableImpl : public QvBaseDictionaryImpl<QvDbObjectId>, public QvDbObjectImpl
{
public:
  // The table's name in the DXF table header (group 2).
  virtual QvString dxfTableName() const { return u"SYMBOL_TABLE_RECORD"; }
  // The class of the records the table accepts.
  virtual QvRxClass* recordClass() const { return QvDbSymbolTableRecord::classDescriptor(); }

  // A record of the name: a live one when there is one, else an erased one when those
  // count; null when none.
  QvDbObjectId findRecord(const QvString& name, bool includeErased);
  // The place in the name index of the entry that holds the id among those of its
  // name; -1 when none.
  std::int64_t placeOfRecord(const QvDbObjectId& id, const QvString& name);
  // The position of the record in the table's record list; -1 when absent.
  std::int64_t positionOfRecord(const QvDbObjectId& id) const;
  // Appends the id to the record list and puts it at its place in the name order.
  std::uint32_t insertRecord(const QvDbObjectId& id, const QvString& name);
  // Appends the id to the record list and the end of the name index, as files do.
  std::uint32_t appendRecord(const QvDbObjectId& id) { return appendUnsorted(id); }
  void replaceRecord(std::uint32_t position, const QvDbObjectId& id) { m_items.setAt(position, id); }
  // Takes the entry at a place out of the name index and answers its record position.
  std::uint32_t takeIndexPlace(std::uint32_t place);
  // Puts a record position back into the name index at the place of the name.
  void putIndexPlace(std::uint32_t position, const QvString& name);
  void clearRecords() { clearItems(); }
  // After a file of an older release is read (QvRecordRoundTrip.cpp): the table's object
  // part, then, unless a file is being read or written, each live record's part.
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
  // Decodes again, in the drawing's code page, the record names that were decoded in the
  // system's: each name's bytes in the system's code page give its new name. Erased
  // records too, as the name index reads their names.
  void recodeRecordNames(int systemCodePage, int drawingCodePage);
  using QvBaseDictionaryImpl<QvDbObjectId>::lowerBound;
  using QvBaseDictionaryImpl<QvDbObjectId>::nameAtPlaceIs;

protected:
  // The record's own name, also while its id stands for a record of another drawing.
  QvString itemName(std::uint32_t position) const override { return ownRecordName(m_items[position]); }

private:
  friend class QvDbSymbolTable;

  // The live record findRecord last answered and where the index held it.
  struct FoundRecord
  {
    std::uint32_t place = std::uint32_t(-1);
    std::uint32_t position = 0;
    QvDbObjectId id;
  };
  FoundRecord m_lastFound;
};

// Thrown when a name is taken; its context names the record that holds it.
class QvError_DuplicateRecordName : public QvErrorWithId
{
public:
  explicit QvError_DuplicateRecordName(const QvDbObjectId& holder)
      : QvErrorWithId(eDuplicateRecordName, holder)
  {
  }
};

// The base of every symbol table: records by name, compared without regard to letter
// case, and in table order.
class QvDbSymbolTable : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbSymbolTable);

  // The id of the record of the name (a live one; an erased one only when asked and no
  // live one exists); null when absent.
  virtual QvDbObjectId getAt(const QvString& name, bool includeErased = false) const;
  // The record of the name opened in the mode; null when absent.
  QvSmartPtr<QvDbSymbolTableRecord> getRecordByName(const QvString& name, int mode) const;
  bool has(const QvString& name) const { return !getAt(name).isNullId(); }
  // Whether the id is one of the table's records (a linear search).
  virtual bool hasId(const QvDbObjectId& id) const;
  // Adds a record with its name set: the table must be open for write and in a
  // database, the record of the table's kind, named, and its name not held by a live
  // record. A record without id joins the table's database with the table as owner.
  // Answers its id.
  virtual QvDbObjectId add(QvDbSymbolTableRecord* record);
  // An iterator over the records in table order.
  QvSmartPtr<QvDbSymbolTableIterator> makeIterator(bool atBeginning = true, bool skipErased = true) const;
  // The record at a 16-bit index: its position in the record list. QvError_InvalidIndex
  // when the index holds no record.
  virtual QvDbObjectId recordIdAt(std::uint32_t position) const;
  // The 16-bit index of a record (recordIdAt answers the record for it); QvError_InvalidKey
  // when absent, eOutOfRange for a record whose position no index reaches.
  virtual std::uint16_t indexOfRecord(const QvDbObjectId& id) const;
  // Every record in table order, the records kept outside the name index first.
  virtual QvArray<QvDbObjectId> recordIds() const;

  // The record ids, soft-owned; a file carries only the live ones.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // The table's own groups: its DXF name (2), the object part, "AcDbSymbolTable" and the
  // number of records (70). The records follow the table in the file; the loader reads them.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;
  int readDxfR12Data(QvDbDxfFiler* filer) override;
  void writeDxfR12Data(QvDbDxfFiler* filer) const override;

  QvDbSymbolTableImpl* tableImpl() const { return static_cast<QvDbSymbolTableImpl*>(objectImpl()); }

protected:
  explicit QvDbSymbolTable(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
  // The checks of add before the name: write access, a database, the record class.
  void checkRecordToAdd(const QvDbSymbolTableRecord* record);
  // Makes the record the table's: joins the database or takes the table as owner.
  QvDbObjectId adoptRecord(QvDbSymbolTableRecord* record);
  // Throws QvError_DuplicateRecordName when a live record other than the given one
  // holds the name.
  void requireNameFree(const QvString& name, const QvDbObjectId& except = QvDbObjectId()) const;

private:
  std::int16_t liveRecordCount() const;
};

// Walks a table's records in table order; erased records are skipped when asked. It
// keeps the table alive while it lives and walks the records the table held when it was
// made.
class QvDbSymbolTableIterator : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbSymbolTableIterator);

  QvDbSymbolTableIterator(const QvDbSymbolTable* table, bool atBeginning, bool skipErased);

  void start(bool atBeginning, bool skipErased);
  bool done() const;
  QvDbObjectId getRecordId() const;
  // The current record opened in the mode; throws as opening its id does.
  QvSmartPtr<QvDbSymbolTableRecord> getRecord(int mode, bool openErased = false) const;
  void step(bool forward = true, bool skipErased = true);
  // Moves to the record; false and no move when the table has none such.
  bool seek(const QvDbObjectId& id);

private:
  bool atValid(bool skipErased) const;

  QvSmartPtr<QvDbSymbolTable> m_table;
  QvArray<QvDbObjectId> m_ids;
  std::int64_t m_position = 0;
};

// The record of the name in the table of the id; null for a null table id or a
// missing name.
QvDbObjectId symbolTableRecordId(const QvDbObjectId& tableId, const QvString& name);
inline QvString symbolTableRecordName(const QvDbObjectId& recordId)
{
  return recordNameFromId(recordId);
}
// The standard records of a database: its cached ids, looked up by name (and cached)
// while null or erased; null without a database or without the record.
QvDbObjectId modelSpaceRecordId(const QvDbDatabase* database);
QvDbObjectId paperSpaceRecordId(const QvDbDatabase* database);
QvDbObjectId layerZeroRecordId(const QvDbDatabase* database);
QvDbObjectId byLayerLinetypeId(const QvDbDatabase* database);
QvDbObjectId byBlockLinetypeId(const QvDbDatabase* database);
QvDbObjectId continuousLinetypeId(const QvDbDatabase* database);
