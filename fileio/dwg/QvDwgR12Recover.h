#pragma once
#include "fileio/dwg/QvDbRecover.h"
#include "fileio/dwg/QvDwgR12Loader.h"

// The recovering loader of drawings of R12 and older, made in place of the normal one
// when a drawing is read with an audit record. It reads the same phases through guarded
// operations: a file header that fails gives way to the second header or to the entity
// section's sentinels, a table or record that fails is reported and skipped, an entity
// record that fails is dropped and the walk goes on after it (at its end, or at the next
// record whose check value holds), a list that stops at its end marker before the end of
// its section and a section cut by the end of the file are reported, a wrong check value
// is only reported, an index past
// a table's records gives a record made for it, and a handle already taken a new one.
// Every finding is counted and reported through the audit record. A read that finds
// damage and takes nothing from the file fails: a new drawing is no recovery of it.
class QvDwgR12Recover : public QvDwgR12FileLoader, public QvDbRecover
{
  QV_DECLARE_MEMBERS(QvDwgR12Recover);

  void setAuditInfo(QvDbAuditInfo* info) override;
  void attachDatabase(QvDbDatabase* database, QvDbHostAppProgressMeter* meter) override;
  // Reads the whole drawing with recovery, then hands the database back; the report
  // ends with the count of errors, or with "Recovery failed." when the read fails.
  void finish() override;
  void endRecover() override;

  void readHeader() override;
  void readTable(int table) override;
  void readTableRecord(int table, QvR12DwgFiler& filer, QvDbSymbolTable* records, std::int32_t index) override;
  bool readEntity(QvSmartPtr<QvDbEntity>& entity) override;
  QvDbObjectId addObject(std::uint64_t handle, QvDbObject* object) override;
  // An offset outside the file is reported and refused.
  bool seekTo(std::uint32_t offset, const char16_t* section) override;
  // A check value that does not match is reported; reading goes on.
  void checkCrc(const char16_t* section) override;
  // A section cut by the end of the file is reported; what the file holds of it is read.
  void sectionBeyondEnd(const char* section, std::uint32_t offset, bool whole) override;
  // An index past the table's records gives the record "$QVT_AUDIT_GENERATED_<index>",
  // made when the table has none of that name.
  QvDbObjectId tableRecordId(int table, std::int32_t index) override;

private:
  // The section bounds, table locators and handle seed of the second header, each
  // where the file header left it 0.
  void readSecondHeader();
  // The entity section between its start and end sentinels, where the header left it 0.
  void findEntitySectionBySentinels();
  // A section whose size is unknown reaches the next place known to start something.
  std::uint32_t sectionSizeFrom(std::uint32_t start, std::uint32_t secondHeader) const;
  // After a record that failed: its end when its length leads forward inside the list,
  // else (in files with check values) the next record whose check value holds; false
  // ends the list.
  bool resyncToNextEntity();
  // The record's entity, bound to the database, goes again.
  void dropEntity(QvSmartPtr<QvDbEntity>& entity);
  // Whether the read took no table record and no entity from the file: the drawing
  // would hold only what a new one does.
  bool salvagedNothing() const;

  std::uint32_t m_recordsRead = 0;
};
