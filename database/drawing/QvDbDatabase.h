#pragma once
#include "database/core/QvCmColor.h"
#include "database/core/QvDbDate.h"
#include "database/core/QvDbObject.h"
#include "database/core/QvDbTransactionReactor.h"
#include "database/drawing/QvDbDatabaseReactor.h"
#include "database/variables/QvDbHeaderVariableCatalog.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"

#include <cstdint>

class QvDbAuditInfo;
class QvDbBlockTableRecord;
class QvDbDatabaseImpl;
class QvDbDictionaryVar;
class QvDbDimStyleTableRecord;
class QvDbFontTable;
class QvDbIdMapping;
class QvResBuf;
class QvStreamBuf;
struct QvDbSecurityRecord;
class QvDbHostAppServices;
class QvDbHostAppProgressMeter;
class QvDbUndoFiler;

// Partial undo records of the database itself: the QvDbDatabase class tag, this kind,
// its operands.
enum QvDbDatabaseUndoKind : std::int16_t
{
  // Markers: the end of a marked step, a marked step, undo recording toggled on or off.
  kUndoMarkEnd = -4,
  kUndoMark = -3,
  kUndoToggledOn = -2,
  kUndoToggledOff = -1,
  // The undo filer's recording switch.
  kUndoSwitchRecording = 0,
  // A dimension variable: the address of its name text, its old value as a result buffer.
  kUndoDimensionVariable = 1,
  // The file version and its maintenance version.
  kUndoFileVersion = 2,
  // The layout that was current.
  kUndoCurrentLayout = 3,
  // A block record's external reference before it was loaded, or unloaded: its id,
  // whether it held a drawing, its unloaded flag.
  kUndoXrefLoad = 4,
  kUndoXrefUnload = 5,
  // Dimension variables set together, as a dimension style replaces them: (group code,
  // old value) pairs ending with code 0.
  kUndoDimStyleVariables = 6,
  // The five values of the model-space, or the paper-space, UCS.
  kUndoModelUcs = 7,
  kUndoPaperUcs = 8,
  kUndoDimStyle = 9,
  // Header variable i has kind i + 10 and its old value in its undo form.
  kUndoFirstHeaderVariable = 10,
};

// The drawing: owns every object of one file through their id stubs, its header
// variables, its handle tree and its classes. It is an object itself, with an id of its
// own whose stub holds one reference to it: the database dies when the last other
// reference goes.
class QvDbDatabase : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbDatabase);

  // An empty database holding its construction reference and its own stub's.
  QvDbDatabase();
  ~QvDbDatabase() override;

  // The release that leaves only the own stub's reference tells the reactors goodbye
  // and destroys the database.
  int releaseRef() const override;

  // Transactions nest; ending the outermost one closes the objects changed under
  // them, aborting one rolls its changes back through the undo recorder. End or abort
  // without a transaction throws 99.
  virtual void startTransaction();
  virtual void endTransaction();
  virtual void abortTransaction();
  virtual std::int32_t numActiveTransactions() const;
  // Duplicates allowed; removal drops the first entry. The database holds no reference.
  virtual void addTransactionReactor(QvDbTransactionReactor* reactor);
  virtual void removeTransactionReactor(QvDbTransactionReactor* reactor);

  QvDbDatabaseImpl* databaseImpl() const { return m_data; }
  QvDbHostAppServices* hostServices() const;
  // The undo recorder when the database records undo now and has a recorder.
  QvDbUndoFiler* undoFilerIfRecording() const;

  // Duplicates allowed; removal drops the first entry. The database holds no reference.
  void addReactor(QvDbDatabaseReactor* reactor);
  void removeReactor(QvDbDatabaseReactor* reactor);
  // Tells every reactor still registered at its turn.
  template <class Tell>
  void notifyReactors(Tell tell) const;

  // Makes the object resident with the owner and the handle (0: the next free one) and
  // returns its new id; null for a null object or one already in this database. An
  // existing handle throws 11 and leaves the object as it was.
  QvDbObjectId addObject(QvDbObject* object, const QvDbObjectId& ownerId = QvDbObjectId(),
                         QvDbHandleValue handle = QvDbHandleValue());
  // A loader's object takes the place of the stub that held it in the file: the stub
  // holds it and loses its erased, lost and in-file flags, the object takes the id and
  // the database. dropLoadedObject undoes that for an object that could not be read,
  // leaving the id lost.
  void bindLoadedObject(QvDbObject* object, const QvDbObjectId& id);
  void dropLoadedObject(QvDbObject* object, const QvDbObjectId& id);
  // The id of a handle; with create, an unknown handle gets a new stub (handle 0
  // then throws 5).
  QvDbObjectId idFromHandle(QvDbHandleValue handle, bool create = false);
  // The handle a new object receives: above every handle in use, and at least the
  // handle seed read from the file.
  QvDbHandleValue handseed() const;
  // A filer controller is attached and has not finished.
  bool isSaving() const;
  // The attached filer controller is reading objects now.
  bool isLoaderBusy() const;

  // Records a class of the drawing; moveToEnd gives a present class the next class number.
  void registerDrawingClass(QvRxClass* drawingClass, bool moveToEnd);
  // Records a class so that it receives the DWG class number (from 500), filling the
  // numbers below it with copies of the first entry.
  void placeClassAtNumber(int classNumber, QvRxClass* drawingClass);
  // Notes the class of an object that becomes resident: for a proxy the class it stands
  // for, when it names one already.
  void noteObjectClass(const QvDbObject* object);

  // The file version of the drawing as it was read (27 for a new database); the
  // maintenance version is stored through the pointer when given.
  int fileVersionAsRead(int* maintenanceVersion = nullptr) const;
  // The version the drawing is held at, with its maintenance version when asked.
  int fileVersion(int* maintenanceVersion = nullptr) const;
  // A second release pair: 32766 and the maintenance version a DXF header gives.
  int secondFileVersion(int* maintenanceVersion = nullptr) const;
  // -1 before any load, then 1 when the DXF loader read the drawing, else 0.
  std::int32_t loadedFromDxf() const;
  // The number of ids the database holds.
  std::uint32_t approximateObjectCount() const;

  // The header section in DWG form (QvDbDwgHeaderSection.cpp): the header and dimension
  // variables, the ids of the tables, dictionaries and standard records, by the filer's
  // version and kind. Reading hands the R13 and R14 arrowhead block names to scratch
  // texts; the loaders call the implementation's reader to keep them.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;

  // ---- Reading a drawing (QvDbDatabaseReading.cpp) ----

  // Reads the drawing of the stream into this empty database through the loader its
  // first bytes choose: with an audit record the recovering loader, the record then
  // told message 395 and the drawing audited with it; otherwise, when partialLoad is
  // asked and the loader allows it, objects stay in the file until they are opened.
  // Every drawing is then held at version 27 with its layouts completed and what its
  // release kept aside taken back: DXF drawings and those of R12 and older through the
  // version conversion. A drawing that cannot be read throws, after an audit record has
  // been told why; memory that runs out while reading throws eOutOfMemory.
  void readFromStream(QvStreamBuf* stream, bool partialLoad, QvDbAuditInfo* audit, const QvString& password);

  // ---- Contents of a new drawing (QvDbDatabaseContents.cpp) ----

  // Gives an empty database the tables, dictionaries, standard records, the spaces with
  // their layouts and the current values: all of them for a new drawing (measurement
  // 0 imperial, else metric), the part a file cannot be relied on to hold while a DXF
  // or R12 loader is attached. Ends the undo suspension of a new database.
  void createDefaultContents(std::int32_t measurement);

  // ---- Tables, dictionaries and standard records (QvDbDatabaseIds.cpp) ----

  QvDbObjectId blockTableId() const;
  QvDbObjectId layerTableId() const;
  QvDbObjectId textStyleTableId() const;
  QvDbObjectId linetypeTableId() const;
  QvDbObjectId viewTableId() const;
  QvDbObjectId ucsTableId() const;
  QvDbObjectId viewportTableId() const;
  QvDbObjectId regAppTableId() const;
  QvDbObjectId dimStyleTableId() const;
  QvDbObjectId namedObjectsDictionaryId() const;

  // Standard records, cached and looked up again while the cache reads as erased; null
  // when the record does not exist. The table is opened as ids are (14 for a null
  // table id, 49 for an erased one).
  QvDbObjectId layerZeroId() const;
  QvDbObjectId modelSpaceRecordId() const;
  // Asked of the block table on every call.
  QvDbObjectId paperSpaceRecordId() const;
  QvDbObjectId regAppAcadId() const;
  // Each of the three refills the ByLayer and ByBlock caches from the table.
  QvDbObjectId continuousLinetypeId() const;
  QvDbObjectId byLayerLinetypeId() const;
  QvDbObjectId byBlockLinetypeId() const;
  // From "ACAD_MATERIAL", which they never make; each refills all three.
  QvDbObjectId byLayerMaterialId() const;
  QvDbObjectId byBlockMaterialId() const;
  QvDbObjectId globalMaterialId() const;

  // Entries of the named-objects dictionary, cached like the records; with
  // createIfMissing a missing one is made and entered.
  QvDbObjectId groupDictionaryId(bool createIfMissing = true) const;
  // Made holding the standard multiline style.
  QvDbObjectId mlineStyleDictionaryId(bool createIfMissing = true) const;
  QvDbObjectId layoutDictionaryId(bool createIfMissing = true) const;
  QvDbObjectId plotSettingsDictionaryId(bool createIfMissing = true) const;
  QvDbObjectId colorDictionaryId(bool createIfMissing = true) const;
  QvDbObjectId materialDictionaryId(bool createIfMissing = true) const;
  QvDbObjectId visualStyleDictionaryId(bool createIfMissing = true) const;
  QvDbObjectId tableStyleDictionaryId(bool createIfMissing = true) const;
  // Made as a dictionary with the "Normal" placeholder as its default entry; null,
  // cache untouched, when the named-objects dictionary cannot be opened.
  QvDbObjectId plotStyleNameDictionaryId(bool createIfMissing = true) const;
  // "ACAD_SECTION_MANAGER", never cached nor made.
  QvDbObjectId sectionManagerId() const;

  // The first live record of the table in table order; null for an empty table.
  QvDbObjectId firstTextStyleId() const;
  QvDbObjectId firstDimStyleId() const;
  // Layer "Defpoints"; with createIfMissing added when no live layer has the name.
  QvDbObjectId defpointsLayerId(bool createIfMissing);
  // Adds a registered application of the name; false when the table has it already.
  bool registerApplicationName(const QvString& name);
  // The R12 font table open for write, made and added when the database has none.
  QvSmartPtr<QvDbFontTable> fontTable();
  // A "*U" block of the block table, made and added while the cached one is missing or
  // erased: the empty block that stands for what an attached drawing does not carry.
  QvDbObjectId anonymousBlockId();

  // ---- Layouts (views/QvDbLayoutManager.cpp) ----

  // "*Model_Space" while TILEMODE is on, else the paper-space record.
  virtual QvDbObjectId activeLayoutBlockId();
  // The layout linked to the active block.
  virtual QvDbObjectId currentLayoutId();
  // Null when the layout dictionary has no such name.
  virtual QvDbObjectId findLayoutNamed(const QvString& name);
  // Makes the layout current: a paper layout's block becomes the paper-space block and
  // TILEMODE follows the kind of layout.
  virtual void setCurrentLayoutById(const QvDbObjectId& layoutId);
  // By name without regard to case; an unknown name throws 109.
  virtual void setCurrentLayout(const QvString& name);
  // The dictionary name of the layout of the active block (followTileMode) or of the
  // paper-space record; empty when the dictionary has none.
  virtual QvString findActiveLayoutName(bool followTileMode);
  // Erases the layout and its block: 24 for an unknown name, 110 for the model layout,
  // 111 for the only paper layout. The current paper layout hands the paper-space block
  // to another paper layout first; TILEMODE stays as it was.
  virtual void deleteLayout(const QvString& name);
  // A new paper layout on a new paper-space block, without viewports yet; a refused
  // name throws 112 before anything is made, a taken one becomes "Layout %d".
  virtual QvDbObjectId createLayout(const QvString& name, QvDbObjectId* blockId = nullptr);
  virtual std::int32_t countLayouts();
  // 14 for an unknown old name, 112 for a refused new one, 113 when it is taken.
  virtual void renameLayout(const QvString& oldName, const QvString& newName);

  // ---- Database-level operations (QvDbDatabaseOperations.cpp) ----

  QvString drawingFilePath() const;
  bool hasFlag10() const;
  void setSecurityRecord(const QvDbSecurityRecord& record);
  const QvDbSecurityRecord& securityRecord() const;
  // The orthographic UCS origin of a view kind: 1 top, 2 bottom, 3 front, 4 back,
  // 5 left, 6 right; any other kind throws 5.
  QvGePoint3d ucsOriginForView(std::int32_t viewKind) const;
  QvGePoint3d paperUcsOriginForView(std::int32_t viewKind) const;
  // The variable of the name in "AcDbVariableDictionary" opened in the mode, null when
  // missing; opening for write makes the dictionary and the variable when missing.
  QvSmartPtr<QvDbDictionaryVar> dictionaryVariable(const QvString& name, int mode);
  // Before objects are cloned from the mapping's source database into its destination:
  // maps the source's tables, standard records and standard dictionaries onto the
  // destination's, making the destination's "Defpoints" and standard dictionaries the
  // source has when they are missing. Once per pair of databases; 65 without a source.
  static void mapDatabaseRoots(QvDbIdMapping& mapping);
  // The mapping of the external-reference load that brings this drawing into another:
  // held counted (the previous one released), with the block record id it reports;
  // null keeps none and the null id.
  void setXrefLoadMapping(QvDbIdMapping* mapping);

  // Checks the whole drawing and, when the audit info asks for it, repairs it: the
  // header, every object reachable by ownership from the nine tables and the
  // named-objects dictionary (each object's own check and its owned objects' owner
  // ids), then block references that show their own block through a chain of blocks.
  // Ends with the two summary lines. A null info throws 13.
  void audit(QvDbAuditInfo* info);
  void auditObject(QvDbAuditInfo* info) override { audit(info); }
  // A database is never cloned into another.
  QvSmartPtr<QvDbObject> wblockCloneInto(QvDbIdMapping&) const override { return nullptr; }

  // ---- Header and dimension variables (QvDbHeaderVariableList.h) ----
  //
  // Getters read the stored value; they ask for no open state and tell nobody.
  //
  // A header variable's setter checks the range (QvError_InvalidSysvarValue), returns
  // at once when the value equals the stored one (points within the point tolerance,
  // doubles exactly, texts case-sensitively), tells the reactors (sysVarWillChange for
  // a named variable, then its own willChange), takes write access, records the old
  // value as a partial undo record of kind index + 10, stores, and tells sysVarChanged
  // and its own changed operation.
  //
  // A dimension variable's setter checks the range, then always takes write access,
  // records the old value in its dictionary form as a record of kind 1, and tells
  // sysVarWillChange (lower-case name), willChange, stores, sysVarChanged, changed.
#define QV_DECLARE_HEADER_ACCESS(Field, Name, Type, ...) \
  Type current##Name() const;                            \
  void update##Name(Type value);
#define QV_DECLARE_HEADER_GETTER(Name, Type, ...) Type current##Name() const;
#define QV_DECLARE_DIMENSION_ACCESS(Name, Text, Type, ...) \
  Type current##Name() const;                              \
  void update##Name(Type value);
  QV_HEADER_VARIABLES(QV_DECLARE_HEADER_ACCESS, QV_DECLARE_HEADER_GETTER)
  QV_DIMENSION_VARIABLES(QV_DECLARE_DIMENSION_ACCESS)
#undef QV_DECLARE_HEADER_ACCESS
#undef QV_DECLARE_HEADER_GETTER
#undef QV_DECLARE_DIMENSION_ACCESS

  // One pass of the variable's own will-change or changed notification over the
  // reactors of the database, which they receive.
#define QV_DECLARE_NOTIFIER_PAIR(Name)                     \
  static void notifyWillChange##Name(QvDbDatabase* database); \
  static void notifyChanged##Name(QvDbDatabase* database);
  QV_NOTIFIER_PAIR_VARIABLES(QV_DECLARE_NOTIFIER_PAIR)
#undef QV_DECLARE_NOTIFIER_PAIR

  // The creation and update stamps in local time; a stamp that cannot be converted
  // is given as stored.
  QvDbDate currentTDCREATE() const;
  QvDbDate currentTDUPDATE() const;

  // The current dimension style: the style's dimension variables become the
  // database's (recorded for undo), then DIMSTYLE changes, told to the reactors by
  // name. A null or erased id, or one of another class, fails before anything changes.
  void updateDIMSTYLE(QvDbObjectId styleId);
  // The whole model-space or paper-space UCS at once: false, and nothing told, when
  // every value equals the current one (points and axes within the tolerance);
  // otherwise "UCS" or "PUCS" is told before and after, and one undo record keeps the
  // five old values.
  bool updateUCS(const QvGePoint3d& origin, const QvGeVector3d& xAxis, const QvGeVector3d& yAxis,
                 const QvDbObjectId& ucsName, std::int32_t orthoView);
  bool updatePUCS(const QvGePoint3d& origin, const QvGeVector3d& xAxis, const QvGeVector3d& yAxis,
                  const QvDbObjectId& ucsName, std::int32_t orthoView);

  // The legacy DIMFIT and DIMUNIT, each setting two variables without check, undo or
  // notification.
  void setDimfit(std::int32_t dimfit);
  void setDimunit(std::int32_t dimunit);

  // Dimension-style transfer. setDimVarsFromStyle takes over every dimension variable
  // of the style after recording, as one undo record, the database's values that
  // differ from the style's; it checks no range and tells no reactor (13 for a null
  // style). copyDimVarsToStyle fills the style with the database's values.
  void setDimVarsFromStyle(QvDbDimStyleTableRecord* style);
  void copyDimVarsToStyle(QvDbDimStyleTableRecord* style) const;
  void recordDimStyleUndo(const QvDbDimStyleTableRecord* style);

  // Starts a partial undo record of the database: its class tag, then the kind.
  static void writeUndoHead(QvDbDwgFiler* filer, std::int16_t kind);

  // ---- Database undo records (QvDbDatabaseUndo.cpp) ----
  //
  // Each takes write access of the database (or of the record's database) and writes
  // its record only while undo is recorded.

  // The version the drawing is held at; the old version and maintenance version are
  // recorded, the maintenance version stays.
  void setFileVersion(std::int32_t version);
  // Written before a block record's external reference is loaded or unloaded.
  static void recordXrefLoadUndo(QvDbBlockTableRecord* record);
  static void recordXrefUnloadUndo(QvDbBlockTableRecord* record);
  void recordUndoMarkEnd();
  // A chain of (group code, value) buffers of dimension variables ending with code 0.
  void recordDimVarBatch(const QvResBuf* chain);
  // Undo markers; inside a transaction they throw 100 (the toggle only while bit 0 of
  // the database flags is clear). The toggle sets or clears database flag 0x8.
  void recordUndoToggle(bool on);
  void recordUndoMark();
  // Replays the database's own partial undo records (header and dimension variables,
  // dimension styles, UCS); records of the object part go to the object's replay.
  void replayPartialUndo(QvDbDwgFiler* filer, const QvRxClass* recordClass) override;

private:
  // The end of a read: the header round trip of a DWG drawing of R13 and later by its
  // version, or the version conversion of the others (the host meter announces the
  // first).
  void takeBackAfterLoad(QvDbHostAppProgressMeter* meter, int version, bool fromDxf);
  // Replays the database's own records other than those of variables; a kind it does
  // not know is passed over.
  void replayDatabaseRecord(QvDbDwgFiler* filer, std::int16_t kind);
  void replayXrefRecord(QvDbDwgFiler* filer, std::int16_t kind);
  // Sets the recorded dimension variables back, recording the values they replace.
  void replayDimStyleUndo(QvDbDwgFiler* filer);
  // The last steps of setting DIMSTYLE: reactors told by name, undo record, store.
  void storeDimStyleId(const QvDbObjectId& styleId);

  QvDbDatabaseImpl* m_data;
};

#include "database/drawing/QvDbDatabaseImpl.h"

template <class Tell>
void QvDbDatabase::notifyReactors(Tell tell) const
{
  m_data->reactors().notify(tell);
}
