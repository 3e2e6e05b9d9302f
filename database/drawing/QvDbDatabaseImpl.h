#pragma once
#include "database/core/QvDbObject.h"
#include "database/core/QvDbReactorArray.h"
#include "database/core/QvStubBTree.h"
#include "database/drawing/QvRxClassesDictionaryImpl.h"
#include "database/variables/QvDbHeaderVariables.h"
#include "database/variables/QvDimensionInfo.h"
#include "fileio/dwg/QvDwgPreview.h"

#include <cstdint>
#include <memory>

class QvDbDatabaseReactor;
class QvDbFilerController;
class QvDbHostAppServices;
class QvDbPageController;
class QvDbPagingList;
class QvDbTransactionReactor;
class QvDbUndoFiler;

// Bits of the database's undo flag word.
enum QvDbUndoFlag : std::uint32_t
{
  // Replaying a level record leaves the object's undo levels alone.
  kUndoKeepLevels = 0x1,
  // The current change may be recorded in partial records.
  kUndoPartialRecording = 0x2,
  // The next write check writes a record whatever the object's undo copy level.
  kUndoForceCopy = 0x4,
  // The last undo toggle switched recording on.
  kUndoToggledOnFlag = 0x8,
  // The R18 loader reads one more record of the file.
  kDatabaseReadsExtraRecord = 0x10,
  // Cleared when a marked step is replayed.
  kUndoMarkPending = 0x20,
};

// The fields of a drawing's security section in file order; the DWG reader gives them
// their meaning.
struct QvDbSecurityRecord
{
  std::int32_t firstWord = 0;
  QvString firstText;
  std::int32_t secondWord = 0;
  QvString secondText;
  std::int32_t thirdWord = 0;
  std::int32_t fourthWord = 0;
  QvString texts[5];
};

class QvDbAuditInfo;
class QvDbConversionMeter;
class QvDbLinetypeTable;

// The data of a database: its dimension variables, its own object part, the classes
// of the drawing, the undo recorder, reactors and transactions, the handle tree, the
// ids of its tables, dictionaries and standard records, the header variables and the
// reserved words of the DWG header.
class QvDbDatabaseImpl : public QvDimensionInfo, public QvDbObjectImpl
{
public:
  // Empty: imperial header defaults with code page 0, no tables, undo suspended once
  // (the contents of a new drawing, or a load, end the suspension).
  QvDbDatabaseImpl();
  // Drops the paging list and the transaction list, then the handle tree with every
  // object that only the database held, then the database's own stub.
  ~QvDbDatabaseImpl() override;

  // The dimension defaults, then the header defaults.
  void setDefaults(bool metric) override;
  // The header audit: the standard records, the header variables that name objects or
  // must lie in a range, the layout dictionary and the variable dictionary entry.
  // Repairs store the values directly, without notification or undo.
  void audit(QvDbAuditInfo* info) override;

  QvDbHeaderVariables& header() { return m_header; }
  // The value into the variable, and nothing else: no test, undo record or notification.
#define QV_DECLARE_RAW_STORE(Name, Type) \
  void store##Name(const Type& value) { m_header.Name = value; }
  QV_RAW_STORE_VARIABLES(QV_DECLARE_RAW_STORE)
#undef QV_DECLARE_RAW_STORE
  const QvDbHeaderVariables& header() const { return m_header; }
  QvStubBTree& handleTree() { return *m_handleTree; }
  QvRxClassesDictionaryImpl& classes() { return m_classes; }
  const QvRxClassesDictionaryImpl& classes() const { return m_classes; }

  QvDbHostAppServices* hostServices() const { return m_hostServices; }
  void setHostServices(QvDbHostAppServices* services) { m_hostServices = services; }

  // Undo.
  bool undoSuspended() const { return nestingCount() > 0; }
  bool hasUndoFlag(std::uint32_t bits) const { return (m_undoFlags & bits) != 0; }
  void setUndoFlag(std::uint32_t bits, bool on) { m_undoFlags = on ? m_undoFlags | bits : m_undoFlags & ~bits; }
  // The recorder when one has been made.
  QvDbUndoFiler* undoFiler() const { return m_undoFiler.get(); }
  // The recorder, made when missing; null while undo is suspended.
  QvDbUndoFiler* undoFilerToRecord();

  // Reactors and transactions.
  QvDbReactorArray<QvDbDatabaseReactor>& reactors() { return m_reactors; }
  QvDbReactorArray<QvDbTransactionReactor>& transactionReactors() { return m_transactionReactors; }
  std::int32_t transactionDepth() const { return m_transactionDepth; }
  void setTransactionDepth(std::int32_t depth) { m_transactionDepth = depth; }
  // Objects changed under the current transactions, oldest first, each held with a
  // reference.
  void addTransactionResident(QvDbObject* object) { m_residents.append(QvSmartPtr<QvDbObject>(object)); }
  const QvArray<QvSmartPtr<QvDbObject>>& transactionResidents() const { return m_residents; }
  // Hands the whole list to the caller, leaving it empty.
  QvArray<QvSmartPtr<QvDbObject>> takeTransactionResidents();

  // The load or save under way, held with a reference (null holds none).
  QvDbFilerController* filerController() const { return m_filerController; }
  void setFilerController(QvDbFilerController* controller);
  // A controller is attached and has not finished.
  bool hasActiveLoader() const;

  // The paging list of the page controller that the host services offer (none when
  // they offer none); made once, after the database has been read.
  void ensurePagingList();
  void dropPagingList();
  QvDbPagingList* pagingList() const { return m_pagingList.get(); }

  QvDbHandleValue handseedFloor() const { return m_handseedFloor; }
  // Only raises: handles in use are never handed out again.
  void setHandseedFloor(QvDbHandleValue floor) { m_handseedFloor = floor; }

  // The header section of a DWG filer into the header, the dimension variables and the
  // ids (QvDbDwgHeaderSection.cpp), stored as read: no checks, notifications or undo.
  // R13 and R14 name the arrowhead blocks; their names go to the three texts.
  void readDwgHeader(QvDbDwgFiler* filer, QvString& dimblkName, QvString& dimblk1Name, QvString& dimblk2Name);
  // The words after the variables of a file's header section: after R13 the four
  // file-origin marker words, after R2000 three more items that are dropped. An
  // improperly read item ends the trailer where it stands.
  void readHeaderTrailer(QvDbDwgFiler* filer);

  // After a load: makes the standard records and dictionaries that are missing (the
  // linetypes ByBlock, ByLayer and Continuous, a standard text style and dimension style,
  // "*Active", the named-objects, group and multiline-style dictionaries with the
  // standard multiline style, the registered application "ACAD") and points the header
  // at them. Each finding is counted and reported through the audit info when there is
  // one; its fix flag then decides the repairs, else fix does.
  void ensureDefaultRecords(QvDbAuditInfo* audit, bool fix);
  // Reports the missing linetype and, when fixing, adds it to the table open for write;
  // answers its id, null when not fixing.
  QvDbObjectId addMissingLinetype(QvDbAuditInfo* audit, bool fix, QvDbLinetypeTable* table, const QvString& name,
                                  const QvString& description);

  // Version conversion (database/conversion/): the meter that shows it, running while
  // the database is converted.
  void startConversionMeter();
  void stepConversionMeter();
  void stopConversionMeter();
  bool isConverting() const;
  // Takes back what an older release kept aside (convertDatabaseVersion's up step): the
  // header round trip by the source version, the layouts, and, once every object is in
  // memory, the round-trip data of the named objects, the nine tables and every object.
  void convertUp(int flag, int sourceVersion);
  // Re-encodes the record names of the nine tables from the drawing's code page when it
  // differs from the system's.
  void recodeSymbolTables();

  // The release the file was read from, 27 for a new drawing, and its maintenance version.
  int fileVersionRead() const { return m_fileVersionRead; }
  int maintenanceVersionRead() const { return m_maintenanceVersionRead; }
  void setVersionRead(int version, int maintenanceVersion);

  // Tables, dictionaries and standard records: null until made or read.
  QvDbObjectId fontTableId;
  QvDbObjectId namedObjectsDictionaryId;
  QvDbObjectId groupDictionaryId;
  QvDbObjectId mlineStyleDictionaryId;
  QvDbObjectId layoutDictionaryId;
  QvDbObjectId plotSettingsDictionaryId;
  QvDbObjectId colorDictionaryId;
  QvDbObjectId materialDictionaryId;
  QvDbObjectId visualStyleDictionaryId;
  QvDbObjectId tableStyleDictionaryId;
  QvDbObjectId plotStyleNameDictionaryId;
  QvDbObjectId blockTableId;
  QvDbObjectId dimStyleTableId;
  QvDbObjectId layerTableId;
  QvDbObjectId linetypeTableId;
  QvDbObjectId textStyleTableId;
  QvDbObjectId ucsTableId;
  QvDbObjectId viewTableId;
  QvDbObjectId viewportTableId;
  QvDbObjectId regAppTableId;
  QvDbObjectId vxTableId;
  QvDbObjectId modelSpaceId;
  QvDbObjectId acadRegAppId;
  QvDbObjectId standardTextStyleId;
  QvDbObjectId standardDimStyleId;
  QvDbObjectId layerZeroId;
  QvDbObjectId linetypeByLayerId;
  QvDbObjectId linetypeByBlockId;
  QvDbObjectId linetypeContinuousId;
  QvDbObjectId materialByLayerId;
  QvDbObjectId materialByBlockId;
  QvDbObjectId materialGlobalId;
  // The viewport-entity-header reference of R2000 and older headers.
  QvDbObjectId vxHeaderId;
  QvDbObjectId ucsOrthoRefId;
  QvDbObjectId paperUcsOrthoRefId;
  // The "*U" block record made on request.
  QvDbObjectId anonymousBlockId;

  // Reserved words of the DWG header, kept as a new drawing has them until a file's
  // header replaces them.
  double reservedReals[4] = {412148564080.0, 1.0, 1.0, 1.0};
  QvString reservedTexts[4] = {u"m", QvString(), QvString(), QvString()};
  std::int32_t reservedLongs[2] = {0, 0};
  std::int16_t reservedShort = 0;
  std::uint16_t fileOriginMarker[4] = {0, 0, 0, 0};
  // The two bytes after the version in R13 to R15 file headers.
  std::int32_t fileHeaderBytes[2] = {0, 0};
  // -1 before any load, then 1 when the DXF loader read the drawing, else 0.
  std::int32_t sourceKind = -1;
  // The version the drawing is held at, and its maintenance version.
  std::int32_t databaseVersion = 27;
  std::int32_t databaseMaintenanceVersion = 1;
  // A second release pair: the release never changes; a DXF header gives the
  // maintenance version.
  std::int32_t secondVersion = 32766;
  std::int32_t secondMaintenanceVersion = 0;
  QvString fileName;
  QvDbSecurityRecord securityRecord;
  // The preview image a loader kept from the file (a DXF file's thumbnail).
  QvDwgPreviewImage previewImage;
  // Whether a DXF load keeps the file's thumbnail in the preview image.
  bool keepsPreviewImage = false;
  // The drawing's properties (a QvDbDatabaseSummaryInfo), null until first needed.
  QvRxObjectPtr summaryInfo;
  // The mapping of the external-reference load that read this drawing into another (a
  // QvDbIdMapping), and the external-reference block id it reports.
  QvRxObjectPtr xrefLoadMapping;
  QvDbObjectId xrefLoadBlockId;

private:
  QvStaticRxObject<QvRxClassesDictionaryImpl> m_classes;
  std::uint32_t m_undoFlags = kUndoPartialRecording;
  QvSmartPtr<QvDbUndoFiler> m_undoFiler;
  QvDbHostAppServices* m_hostServices = nullptr;
  QvDbReactorArray<QvDbDatabaseReactor> m_reactors;
  QvDbReactorArray<QvDbTransactionReactor> m_transactionReactors;
  std::int32_t m_transactionDepth = 0;
  QvArray<QvSmartPtr<QvDbObject>> m_residents;
  std::unique_ptr<QvStubBTree> m_handleTree;
  QvDbFilerController* m_filerController = nullptr;
  QvRxObjectPtr m_filerControllerReference;
  std::unique_ptr<QvDbPagingList> m_pagingList;
  QvDbHeaderVariables m_header;
  std::int32_t m_fileVersionRead = 27;
  std::int32_t m_maintenanceVersionRead = 1;
  QvDbHandleValue m_handseedFloor;
  std::unique_ptr<QvDbConversionMeter> m_conversionMeter;
};
