#include "database/drawing/QvDbDatabase.h"

#include "database/core/QvResBuf.h"
#include "database/filers/QvDbUndoFiler.h"
#include "database/variables/QvSysVarDictionary.h"
#include "database/variables/QvSysvarErrors.h"
#include "database/variables/QvSysVarUndoValue.h"

#include <type_traits>

namespace {

// ---- The steps the setters share ----

// Throws QvError_InvalidSysvarValue for a value outside the variable's range: integer
// bounds for integer variables, real bounds for doubles (NaN is outside every range).
template <class T>
void checkRange(int index, const T& value)
{
  const QvSysVarRange& range = sysVarDescription(index).range;
  if (!range.limited)
    return;
  if constexpr (std::is_integral_v<T>) {
    if (value < range.minimum || value > range.maximum)
      throw QvError_InvalidSysvarValue(headerVariableNameTable[index], std::int32_t(range.minimum),
                                       std::int32_t(range.maximum));
  }
  else if constexpr (std::is_floating_point_v<T>) {
    if (!(range.minimum <= value && value <= range.maximum))
      throw QvError_InvalidSysvarValue(headerVariableNameTable[index], range.minimum, range.maximum);
  }
}

// Numbers, ids, texts and colours must be equal; points may lie within the point tolerance.
template <class T>
bool sameValue(const T& stored, const T& value)
{
  return stored == value;
}

bool sameValue(const QvGePoint2d& stored, const QvGePoint2d& value)
{
  return stored.coincides(value);
}

bool sameValue(const QvGePoint3d& stored, const QvGePoint3d& value)
{
  return stored.coincides(value);
}

void notifyVariable(QvDbDatabase* database, QvSysVarNote note)
{
  database->notifyReactors([&](QvDbDatabaseReactor* reactor) { (reactor->*note)(database); });
}

void notifyByName(QvDbDatabase* database, const char16_t* name, bool changed)
{
  const QvString text(name);
  database->notifyReactors([&](QvDbDatabaseReactor* reactor) {
    if (changed)
      reactor->sysVarChanged(database, text);
    else
      reactor->sysVarWillChange(database, text);
  });
}

template <class T>
void updateHeaderVariable(QvDbDatabase* database, int index, T QvDbHeaderVariables::*field, const T& value)
{
  const QvSysVarDescription& variable = sysVarDescription(index);
  checkRange(index, value);
  T& stored = database->databaseImpl()->header().*field;
  if (sameValue(stored, value))
    return;
  const char16_t* name = headerVariableNameTable[index];
  if (variable.isNamed())
    notifyByName(database, name, false);
  notifyVariable(database, variable.willChange);
  database->requireWriteAccess(false, true);
  if (QvDbUndoFiler* undo = database->undoFilerIfRecording()) {
    QvDbDatabase::writeUndoHead(undo, std::int16_t(kUndoFirstHeaderVariable + index));
    writeSysVarUndoValue(undo, variable.undoForm, stored);
  }
  stored = value;
  if (variable.isNamed())
    notifyByName(database, name, true);
  notifyVariable(database, variable.changed);
}

template <class T>
void updateDimensionVariable(QvDbDatabase* database, int index, T QvDimensionInfo::*field, const T& value)
{
  const QvSysVarDescription& variable = sysVarDescription(index);
  checkRange(index, value);
  database->requireWriteAccess(false, true);
  const char16_t* name = headerVariableNameTable[index];
  if (QvDbUndoFiler* undo = database->undoFilerIfRecording()) {
    QvDbDatabase::writeUndoHead(undo, kUndoDimensionVariable);
    undo->writePointerSized(reinterpret_cast<std::uintptr_t>(name));
    writeResBufToDwg(sysVarValue(database, index).get(), undo);
  }
  notifyByName(database, name, false);
  notifyVariable(database, variable.willChange);
  static_cast<QvDimensionInfo&>(*database->databaseImpl()).*field = value;
  notifyByName(database, name, true);
  notifyVariable(database, variable.changed);
}

// ---- The UCS of model and paper space ----

struct UcsFields
{
  QvGePoint3d QvDbHeaderVariables::*origin;
  QvGeVector3d QvDbHeaderVariables::*xAxis;
  QvGeVector3d QvDbHeaderVariables::*yAxis;
  QvDbObjectId QvDbHeaderVariables::*name;
  std::int16_t QvDbHeaderVariables::*orthoView;
  // What the reactors are told.
  const char16_t* text;
  QvDbDatabaseUndoKind undoKind;
};

using Header = QvDbHeaderVariables;
constexpr UcsFields kModelUcs{&Header::UCSORG, &Header::UCSXDIR, &Header::UCSYDIR, &Header::UCSNAME,
                              &Header::UCSORTHOVIEW, u"UCS", kUndoModelUcs};
constexpr UcsFields kPaperUcs{&Header::PUCSORG, &Header::PUCSXDIR, &Header::PUCSYDIR, &Header::PUCSNAME,
                              &Header::PUCSORTHOVIEW, u"PUCS", kUndoPaperUcs};

bool updateUcs(QvDbDatabase* database, const UcsFields& ucs, const QvGePoint3d& origin, const QvGeVector3d& xAxis,
               const QvGeVector3d& yAxis, const QvDbObjectId& name, std::int32_t orthoView)
{
  Header& header = database->databaseImpl()->header();
  if (origin.coincides(header.*ucs.origin) && xAxis.isEqualWithin(header.*ucs.xAxis) &&
      yAxis.isEqualWithin(header.*ucs.yAxis) && name == header.*ucs.name && orthoView == header.*ucs.orthoView)
    return false;
  notifyByName(database, ucs.text, false);
  database->requireWriteAccess(false, true);
  if (QvDbUndoFiler* undo = database->undoFilerIfRecording()) {
    QvDbDatabase::writeUndoHead(undo, ucs.undoKind);
    undo->writePoint3d(header.*ucs.origin);
    undo->writeVector3d(header.*ucs.xAxis);
    undo->writeVector3d(header.*ucs.yAxis);
    undo->writeHardPointerId(header.*ucs.name);
    undo->writeInt16(header.*ucs.orthoView);
  }
  header.*ucs.origin = origin;
  header.*ucs.xAxis = xAxis;
  header.*ucs.yAxis = yAxis;
  header.*ucs.name = name;
  header.*ucs.orthoView = std::int16_t(orthoView);
  notifyByName(database, ucs.text, true);
  return true;
}

void replayUcs(QvDbDatabase* database, QvDbDwgFiler* filer, const UcsFields& ucs)
{
  const QvGePoint3d origin = filer->readPoint3d();
  const QvGeVector3d xAxis = filer->readVector3d();
  const QvGeVector3d yAxis = filer->readVector3d();
  const QvDbObjectId name = filer->readHardPointerId();
  const std::int16_t orthoView = filer->readInt16();
  updateUcs(database, ucs, origin, xAxis, yAxis, name, orthoView);
}

// A kind-1 record: the address of the variable's name in the name table and its old
// value as its dictionary entry gives it; the entry's setter takes the value back.
void replayDimensionVariable(QvDbDatabase* database, QvDbDwgFiler* filer)
{
  const std::uintptr_t nameAddress = filer->readPointerSized();
  const QvSmartPtr<QvResBuf> value = readResBufFromDwg(filer);
  for (int index = kHeaderVariableCount; index < kSysVarIndexedCount; ++index) {
    if (reinterpret_cast<std::uintptr_t>(headerVariableNameTable[index]) == nameAddress) {
      setSysVarValue(database, index, value.get());
      return;
    }
  }
  throw QvError(eInvalidInput);
}

// The universal stamp in local time, or as it is when it cannot be converted.
QvDbDate localStamp(const QvDbDate& universal)
{
  QvDbDate local = universal;
  try {
    local.utcToLocal();
  }
  catch (const QvError& error) {
    if (error.resultCode() != eOutOfRange)
      throw;
    return universal;
  }
  return local;
}

}

// ---- Getters and setters of every variable ----

#define QV_DEFINE_HEADER_ACCESS(Field, Name, Type, ...)                                \
  Type QvDbDatabase::current##Name() const { return m_data->header().Field; }          \
  void QvDbDatabase::update##Name(Type value)                                          \
  {                                                                                    \
    updateHeaderVariable(this, kSysVar##Name, &QvDbHeaderVariables::Field, value);     \
  }
#define QV_DEFINE_HEADER_GETTER(Name, Type, ...) \
  Type QvDbDatabase::current##Name() const { return m_data->header().Name; }
#define QV_DEFINE_DIMENSION_ACCESS(Name, Text, Type, ...)                            \
  Type QvDbDatabase::current##Name() const { return m_data->Name; }                  \
  void QvDbDatabase::update##Name(Type value)                                        \
  {                                                                                  \
    updateDimensionVariable(this, kSysVar##Name, &QvDimensionInfo::Name, value);     \
  }
QV_HEADER_VARIABLES(QV_DEFINE_HEADER_ACCESS, QV_DEFINE_HEADER_GETTER)
QV_DIMENSION_VARIABLES(QV_DEFINE_DIMENSION_ACCESS)
#undef QV_DEFINE_HEADER_ACCESS
#undef QV_DEFINE_HEADER_GETTER
#undef QV_DEFINE_DIMENSION_ACCESS

#define QV_DEFINE_NOTIFIER_PAIR(Name)                                       \
  void QvDbDatabase::notifyWillChange##Name(QvDbDatabase* database)         \
  {                                                                         \
    notifyVariable(database, &QvDbDatabaseReactor::willChange##Name);      \
  }                                                                         \
  void QvDbDatabase::notifyChanged##Name(QvDbDatabase* database)            \
  {                                                                         \
    notifyVariable(database, &QvDbDatabaseReactor::changed##Name);         \
  }
QV_NOTIFIER_PAIR_VARIABLES(QV_DEFINE_NOTIFIER_PAIR)
#undef QV_DEFINE_NOTIFIER_PAIR

QvDbDate QvDbDatabase::currentTDCREATE() const
{
  return localStamp(m_data->header().TDUCREATE);
}

QvDbDate QvDbDatabase::currentTDUPDATE() const
{
  return localStamp(m_data->header().TDUUPDATE);
}

bool QvDbDatabase::updateUCS(const QvGePoint3d& origin, const QvGeVector3d& xAxis, const QvGeVector3d& yAxis,
                             const QvDbObjectId& ucsName, std::int32_t orthoView)
{
  return updateUcs(this, kModelUcs, origin, xAxis, yAxis, ucsName, orthoView);
}

bool QvDbDatabase::updatePUCS(const QvGePoint3d& origin, const QvGeVector3d& xAxis, const QvGeVector3d& yAxis,
                              const QvDbObjectId& ucsName, std::int32_t orthoView)
{
  return updateUcs(this, kPaperUcs, origin, xAxis, yAxis, ucsName, orthoView);
}

void QvDbDatabase::setDimfit(std::int32_t dimfit)
{
  m_data->setDimfit(dimfit);
}

void QvDbDatabase::setDimunit(std::int32_t dimunit)
{
  m_data->setDimunit(dimunit);
}

// ---- Versions and counts ----

int QvDbDatabase::fileVersion(int* maintenanceVersion) const
{
  if (maintenanceVersion)
    *maintenanceVersion = m_data->databaseMaintenanceVersion;
  return m_data->databaseVersion;
}

int QvDbDatabase::secondFileVersion(int* maintenanceVersion) const
{
  if (maintenanceVersion)
    *maintenanceVersion = m_data->secondMaintenanceVersion;
  return m_data->secondVersion;
}

std::int32_t QvDbDatabase::loadedFromDxf() const
{
  return m_data->sourceKind;
}

std::uint32_t QvDbDatabase::approximateObjectCount() const
{
  return m_data->handleTree().stubCount();
}

// ---- Undo ----

void QvDbDatabase::writeUndoHead(QvDbDwgFiler* filer, std::int16_t kind)
{
  filer->writePointerSized(reinterpret_cast<std::uintptr_t>(QvDbDatabase::classDescriptor()));
  filer->writeInt16(kind);
}

void QvDbDatabase::replayPartialUndo(QvDbDwgFiler* filer, const QvRxClass* recordClass)
{
  if (recordClass != QvDbDatabase::classDescriptor()) {
    QvDbObject::replayPartialUndo(filer, recordClass);
    return;
  }
  const std::int16_t kind = filer->readInt16();
  switch (kind) {
  case kUndoDimensionVariable:
    replayDimensionVariable(this, filer);
    return;
  case kUndoDimStyleVariables:
    replayDimStyleUndo(filer);
    return;
  case kUndoModelUcs:
    replayUcs(this, filer, kModelUcs);
    return;
  case kUndoPaperUcs:
    replayUcs(this, filer, kPaperUcs);
    return;
  case kUndoDimStyle: {
    // A style that was never set comes back as it was: no style to take variables from.
    const QvDbObjectId styleId = filer->readSoftPointerId();
    if (styleId.isNullId())
      storeDimStyleId(styleId);
    else
      updateDIMSTYLE(styleId);
    return;
  }
  default:
    if (kind >= kUndoFirstHeaderVariable && kind < kUndoFirstHeaderVariable + kHeaderVariableCount)
      sysVarDescription(kind - kUndoFirstHeaderVariable).replayUndo(this, filer);
    else
      replayDatabaseRecord(filer, kind);
    return;
  }
}
