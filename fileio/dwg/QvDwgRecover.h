#pragma once
#include "fileio/dwg/QvDbRecover.h"
#include "fileio/dwg/QvDwgFileLoader.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class QvDbSymbolTable;
class QvDbSymbolTableRecord;

// The recovering loader of R13 to R2000 drawings, made in place of the normal one when
// a drawing is read with an audit record. It trusts no single structure: the whole
// file is held in memory; the file header, the second header and the sentinels give
// the sections by turns; the object map comes from its section or, when that is lost
// or wrong, from a walk over the object records; the ten symbol tables, the
// named-object dictionary and the standard records are rebuilt when missing; every
// object is read under guard. What it finds is reported through the audit record, and
// the read fails (eRecoveryFailed) only when nothing usable can be made.
class QvDwgRecover : public QvDwgFileLoader, public QvDbRecover
{
  QV_DECLARE_MEMBERS(QvDwgRecover);

  void setAuditInfo(QvDbAuditInfo* info) override;
  void attachDatabase(QvDbDatabase* database, QvDbHostAppProgressMeter* meter) override;
  void finish() override;
  // The object of the record at the address, read under guard when its id is first
  // opened; its map entry notes it read, or invalid. A record that cannot be read is
  // reported and repaired: a damaged proxy entity, region, multiline or OLE frame gives
  // way to an erased text naming its class; a proxy object, xrecord or index, or an
  // object its class read only in part, is dropped (its id erased, null answered); an
  // object read whole whose record holds more is kept.
  QvSmartPtr<QvDbObject> loadObjectAt(std::uint64_t offset) override;
  // Reads what no one opened, in map order; ids made for references to objects that
  // never came are left erased.
  void loadObjects() override;
  // Objects are read when first opened while the recovery runs; none is left after it.
  bool readsOnDemand() const override { return false; }
  bool supportsPartialLoading() const override { return false; }
  // The summary: map entries, objects read and invalid, errors found.
  void endRecover() override;

  bool mapRebuilt() const { return m_mapRebuilt; }

protected:
  std::vector<std::uint8_t> readObjectRecord(std::uint64_t offset) override;
  // Record reads report what they find: they stay on the loading thread.
  std::span<const std::uint8_t> recordArea() override { return {}; }
  void checkGraphicsSize(const QvDbObject* entity, std::uint32_t size, std::uint64_t bitsLeft) override;
  // An entity's mode naming both spaces keeps the entity, in paper space.
  bool takesBothSpaceBitsAsPaper() const override { return true; }

private:
  // The file header, the second header, the header variables, the classes, the object
  // map and the template, each under guard.
  void recoverFileHeader();
  // A file that ends inside its file header: "File too short", and the read fails.
  [[noreturn]] void failFileHeaderCut();
  void readSecondHeaderAt(std::uint32_t address);
  // The ObjFreeSpace section checked against its locator; where its data ends, 0 when
  // it could not be read.
  std::uint32_t recoverFreeSpace();
  void recoverSecondHeader(std::uint32_t afterFreeSpace);
  void recoverHeaderVariables();
  void recoverUnknownSection();
  void recoverClasses();
  void ensureClassPresent(QvRxClass* drawingClass);
  void recoverObjectMap();
  void rebuildObjectMapFromObjects();
  void classifyMapEntries();
  void recoverTemplate();
  // The preview image the file header names, into the drawing's preview store.
  void recoverPreviewImage();
  // Where a section starts: the file header's address, the second header's, or its
  // start sentinel; none of them is "Unable to recover address of section" and throws
  // eRecoveryFailed.
  std::uint32_t seekSection(int number, const QvString& name, const std::uint8_t* sentinel);
  // The ten tables, the named-object dictionary and its entries, the space blocks and
  // layer zero.
  void rebuildRootTables();
  void checkTableRecords(int row, QvDbSymbolTable* table);
  // The check of the row's table as the drawing holds it.
  void checkTableRecords(int row);
  void gatherTableRecords(int row, QvDbSymbolTable* table);
  // Whether a root table other than the row's lists the id.
  bool listedByAnotherTable(int row, const QvDbObjectId& id) const;
  void addTableRecord(int row, QvDbSymbolTable* table, QvDbSymbolTableRecord* record);
  void rebuildRootDictionaries();
  void ensureNamedObjectEntry(QvDbObjectId& field, const char16_t* className, const char16_t* entryName);
  void ensureNormalPlotStyle();
  void ensureStandardRecords();
  void ensureAcadApplication();
  // A new object of the class bound to the id (a new id when null), reported "Created".
  QvDbObjectId createRootObject(const QvDbObjectId& id, const char16_t* className);
  // Layouts lost, made again or entered again as a recovery with findings ends.
  void completeLayouts();
  MapEntry* entryAt(std::uint64_t offset);
  void dropEntry(MapEntry& entry);
  // One record read under guard, what it made kept for the repair of a failure.
  struct RecordRead;
  void readRecord(MapEntry& entry, RecordRead& read);
  QvSmartPtr<QvDbObject> repairRecord(MapEntry& entry, RecordRead& read);
  void eraseUnloadedReferences();

  QvDwgSectionLocator m_secondLocators[kDwgSectionCount];
  // Where the object records end: the object map's address, else the file's end.
  std::uint32_t m_objectsEnd = 0;
  bool m_mapRebuilt = false;
  // The model space the header names, kept until the space blocks are checked: the
  // drawing's own id gives way to the table's as soon as it is asked for one that fails.
  QvDbObjectId m_headerModelSpaceId;
  std::unordered_map<std::uint64_t, std::size_t> m_entryOfOffset;
  // The first map entry of each root table's class.
  std::int64_t m_rootEntries[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // Ids made for references to handles the rebuilt map lacks.
  std::vector<QvDbObjectId> m_createdReferenceIds;
};
