#pragma once
#include "database/variables/QvDbHeaderVariableList.h"

#include <cstdint>

class QvDbDatabase;
class QvDbDatabaseReactor;
class QvDbDwgFiler;

// The form in which an indexed header variable's old value is written into its undo
// record and read back by the replay.
enum class QvSysVarUndoForm : std::uint8_t
{
  Bool,
  Int8,
  Int16,
  Int32,
  Double,
  Point2d,
  Point3d,
  Id,
  String,
  Color,
};

// A variable's entry in the system-variable dictionary: the result-buffer form its
// getter gives, the reader its setter uses and its converter. None: not reachable by name.
enum class QvSysVarForm : std::uint8_t
{
  None,
  // A bool as the 16-bit 0 or 1.
  Switch,
  // A bool as a bool.
  Flag,
  Integer,
  // A 16-bit integer whose setter takes the low byte.
  SmallInteger,
  // An 8-bit integer.
  Byte,
  // A 32-bit integer.
  Long,
  Real,
  Angle,
  Text,
  Colour,
  // A 2D point as a 3D point with z 0.
  Point,
  // A character code.
  Separator,
  TextStyle,
  Layer,
  Linetype,
  Ucs,
  MlineStyle,
  VisualStyle,
  Material,
  Arrowhead,
  // Read-only forms.
  DimStyle,
  CodePage,
  PlotStyleMode,
  Time,
};

// The values a setter accepts, both ends included; integers are held exactly.
struct QvSysVarRange
{
  bool limited = false;
  double minimum = 0.0;
  double maximum = 0.0;
};

// Name-table indices: the 169 indexed header variables, the 73 dimension variables,
// then DIMSTYLE.
enum QvSysVarIndex : int
{
#define QV_INDEX_OF_HEADER_VARIABLE(Field, Name, ...) kSysVar##Name,
#define QV_NO_INDEX(...)
#define QV_INDEX_OF_DIMENSION_VARIABLE(Name, ...) kSysVar##Name,
  QV_HEADER_VARIABLES(QV_INDEX_OF_HEADER_VARIABLE, QV_NO_INDEX)
  QV_DIMENSION_VARIABLES(QV_INDEX_OF_DIMENSION_VARIABLE)
#undef QV_INDEX_OF_HEADER_VARIABLE
#undef QV_NO_INDEX
#undef QV_INDEX_OF_DIMENSION_VARIABLE
  kSysVarDIMSTYLE,
  kSysVarNameCount,
};
inline constexpr int kHeaderVariableCount = kSysVarDIMADEC;
inline constexpr int kSysVarIndexedCount = kSysVarDIMSTYLE;
static_assert(kHeaderVariableCount == 169 && kSysVarIndexedCount == 242);

// The name table: upper-case names of the header variables, lower-case names of the
// dimension variables, then "DIMSTYLE". Reactors and errors receive these texts.
extern const char16_t* const headerVariableNameTable[kSysVarNameCount];

using QvSysVarNote = void (QvDbDatabaseReactor::*)(const QvDbDatabase* database);

// What the generic setter protocols and the dictionary need to know of an indexed
// variable.
struct QvSysVarDescription
{
  QvSysVarForm form;
  QvSysVarRange range;
  // The variable's own reactor operations.
  QvSysVarNote willChange;
  QvSysVarNote changed;
  // Header variables: the undo form of the old value, and the replay that reads it and
  // hands it to the variable's setter.
  QvSysVarUndoForm undoForm = QvSysVarUndoForm::Bool;
  void (*replayUndo)(QvDbDatabase* database, QvDbDwgFiler* filer) = nullptr;

  bool isNamed() const { return form != QvSysVarForm::None; }
};

// The description of an indexed variable; index below kSysVarIndexedCount.
const QvSysVarDescription& sysVarDescription(int index);
