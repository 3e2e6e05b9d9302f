#pragma once
#include "database/core/QvCmColor.h"
#include "database/drawing/QvDbDatabaseReactor.h"
#include "database/core/QvDbDate.h"
#include "database/QvDbHeaderVariableCatalog.h"
#include "database/core/QvDbObject.h"
#include "database/core/QvDbTransactionReactor.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"

#include <cstdint>

class QvDbDatabaseImpl;
class QvDbDimStyleTableRecord;
class QvDbHostAppServices;
class QvDbUndoFiler;

// Partial undo records of the database itself: the QvDbDatabase class tag, this kind,
// its operands.
enum QvDbDatabaseUndoKind : std::int16_t
{
  // A dimension variable: the address of its name text, its old value as a result buffer.
  kUndoDimensionVariable = 1,
  // The dimension variables a dimension style replaced: (group code, old value) pairs.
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
  // The id of a handle; with create, an unknown handle gets a new stub (handle 0
  // then throws 5).
  QvDbObjectId idFromHandle(QvDbHandleValue handle, bool create = false);
  // The handle a new object receives: above every handle in use, and at least the
  // handle seed read from the file.
  QvDbHandleValue handseed() const;
  // A filer controller is attached and has not finished.
  bool isSaving() const;

  // Records a class of the drawing; moveToEnd gives a present class the next class number.
  void registerDrawingClass(QvRxClass* drawingClass, bool moveToEnd);
  // Records a class so that it receives the DWG class number (from 500), filling the
  // numbers below it with copies of the first entry.
  void placeClassAtNumber(int classNumber, QvRxClass* drawingClass);
  // Notes the class of an object that becomes resident.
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
  // Replays the database's own partial undo records (header and dimension variables,
  // dimension styles, UCS); records of the object part go to the object's replay.
  void replayPartialUndo(QvDbDwgFiler* filer, const QvRxClass* recordClass) override;

private:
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
