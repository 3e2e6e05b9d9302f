#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbObject.h"
#include "database/core/QvDxfGroup.h"
#include "runtime/QvString.h"

#include <cstdint>

class QvDbSymbolTable;

// Bits of a record's flags byte (DXF group 70) that every record shares.
enum QvDbRecordFlag : std::uint8_t
{
  // The record depends on an external reference (its block id is set).
  kRecordXrefDependent = 0x10,
  // The external reference it depends on is resolved.
  kRecordXrefResolved = 0x20,
  // Referenced; every new record has it, and DXF never carries it.
  kRecordReferenced = 0x40,
};

// The data every record shares: its name, its flags byte and the external-reference
// block it depends on.
class QvDbSymbolTableRecordImpl : public QvDbObjectImpl
{
public:
  // An erased record stays in its database even without undo: its table's name index
  // keeps reading its name.
  bool mayDropWhenErased() const override { return false; }
  // Whether the record belongs to model space (a VIEW record of paper space answers false).
  virtual bool isModelSpaceRecord() const { return true; }
  // The name the record is known by, in its table's index and in files.
  virtual QvString getName() const { return name; }
  // Stores the name and tells the owning table that its name order may be stale.
  virtual void assignName(const QvString& newName);
  // Renames a record taken over from an external drawing: "xref|name" when attaching
  // (clone context 4) with duplicate-record handling 3, else "xref$number$name".
  // Answers whether the record was renamed.
  virtual bool renameForXref(int cloneContext, int duplicateHandling, const QvString& recordName, int number,
                             const QvString& xrefName);
  // The clone step of attaching: a dependent record is marked resolved.
  virtual void markDependentResolved();

  std::uint8_t flagsByte() const { return flags; }
  void setFlagsByte(std::uint8_t value) { flags = value; }
  bool hasFlag(std::uint8_t bit) const { return (flags & bit) != 0; }
  void setFlag(std::uint8_t bit, bool on) { flags = on ? std::uint8_t(flags | bit) : std::uint8_t(flags & ~bit); }
  // The flags byte as DXF group 70 gives it: the referenced bit stays the record's own.
  void setFlagsFromDxf(std::int16_t value)
  {
    flags = std::uint8_t((std::uint8_t(value) & ~kRecordReferenced) | (flags & kRecordReferenced));
  }
  // Marks the owning table's name index as needing a sort.
  void markOwnerIndexStale() const;
  // Whether DXF carries the flags byte as group 70 (block records use 70 otherwise).
  virtual bool dxfFilesFlags() const { return true; }
  // After a file of an older release is read (QvRecordRoundTrip.cpp): the object's part,
  // then the full name that the release had to shorten ("EXTNAMES" in the round-trip
  // xrecord) replaces the name read.
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
  // Takes the name a file meant where the name read stands for it: the full name of a
  // name an older release shortened, or the name decoded in the drawing's code page.
  virtual void takeFullName(const QvString& fullName);

  QvString name;
  std::uint8_t flags = kRecordReferenced;
  QvDbObjectId xrefBlockId;
};

// The base of every record of a symbol table.
class QvDbSymbolTableRecord : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbSymbolTableRecord);

  QvString getName() const;
  void setName(const QvString& name);
  bool isDependent() const;
  bool isResolved() const;
  QvDbObjectId xrefBlockId() const;
  // Stores the external-reference block and sets the dependent flag, or clears it for
  // the null id.
  void setXrefBlockId(const QvDbObjectId& id);

  // Unerasing a record whose name another live record of its table holds answers
  // eDuplicateRecordName.
  int erasePermission(bool erasing) const override;
  // Name, the shared flags and the external-reference block. Reading a dependent record
  // from a file while VISRETAIN is off erases it and answers eWasErased.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // The object part, the "AcDbSymbolTableRecord" part (whose groups are passed over),
  // then the record class's part: its own groups, name (2) and flags (70).
  int readDxfData(QvDbDxfFiler* filer) override;
  // The object part, the two subclass markers, name and flags without the referenced bit.
  void writeDxfData(QvDbDxfFiler* filer) const override;
  int readDxfR12Data(QvDbDxfFiler* filer) override;
  void writeDxfR12Data(QvDbDxfFiler* filer) const override;

  // Into a table: a clone of an attached external reference's record first depends
  // on the reference's block, takes its "XREF|" name and is resolved; a name the table
  // holds already keeps its live record (which takes the clone's contents under
  // duplicate-record handling 2) and the clone is erased.
  void moveToNewOwner(QvDbIdPair& pair, QvDbObject* owner, QvDbIdMapping& mapping) override;

  QvDbSymbolTableRecordImpl* recordImpl() const { return static_cast<QvDbSymbolTableRecordImpl*>(objectImpl()); }

protected:
  explicit QvDbSymbolTableRecord(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
  // The table that owns the record, opened for read; null outside a table.
  QvSmartPtr<QvDbSymbolTable> owningTable() const;
  // A group of the record's own DXF part, read into the record; false when the record
  // has no field of the code (the record base then takes 2 and 70).
  virtual bool readOwnDxfGroup(int code, QvDbDxfFiler* filer, QvDxfForm form) { return false; }
  // The groups after the record class's marker, through readOwnDxfGroup, name and flags.
  virtual void readOwnDxfFields(QvDbDxfFiler* filer);
};

// The name of the record behind an id, erased records included; empty when the id opens
// to no record.
QvString recordNameFromId(const QvDbObjectId& id);
// As recordNameFromId, but an id that stands for a record of another drawing (an
// attached external reference's) gives the name of the record it holds itself.
QvString ownRecordName(const QvDbObjectId& id);

// The filing members of a record class, declared in its class body.
#define QV_DECLARE_RECORD_FIELDS_FILING()                                          \
public:                                                                            \
  int readDwgData(QvDbDwgFiler* filer) override;                                   \
  void writeDwgData(QvDbDwgFiler* filer) const override;                           \
  void writeDxfData(QvDbDxfFiler* filer) const override;                           \
  void writeDxfR12Data(QvDbDxfFiler* filer) const override;                        \
                                                                                   \
protected:                                                                         \
  bool readOwnDxfGroup(int code, QvDbDxfFiler* filer, QvDxfForm form) override;    \
                                                                                   \
public:

// Their definitions for a record class whose own part is the declaration Fields (see
// QvDwgFieldIo.h), run over the Impl that impl() answers: DWG in and out (the copy filer
// among them), both DXF forms out, and the record's own DXF groups in.
#define QV_RECORD_FIELDS_FILING(Record, Base, impl, Fields) \
  QV_DWG_FIELDS_FILING(Record, Base, impl, Fields)          \
  QV_RECORD_DXF_FIELDS_FILING(Record, Base, impl, Fields)

// The DXF members alone, for a record whose DWG filing has steps around its fields.
#define QV_RECORD_DXF_FIELDS_FILING(Record, Base, impl, Fields)                     \
  bool Record::readOwnDxfGroup(int code, QvDbDxfFiler* filer, QvDxfForm form)       \
  {                                                                                 \
    return readDxfFields<Fields>(filer, code, form, *impl());                       \
  }                                                                                 \
  void Record::writeDxfData(QvDbDxfFiler* filer) const                              \
  {                                                                                 \
    Base::writeDxfData(filer);                                                      \
    writeDxfFields<Fields>(filer, kDxfCurrent, std::as_const(*impl()));             \
  }                                                                                 \
  void Record::writeDxfR12Data(QvDbDxfFiler* filer) const                           \
  {                                                                                 \
    Base::writeDxfR12Data(filer);                                                   \
    writeDxfFields<Fields>(filer, kDxfR12, std::as_const(*impl()));                 \
  }
