#pragma once
#include "database/core/QvCmColor.h"
#include "database/ids/QvDbObjectId.h"
#include "database/variables/QvDbHeaderVariableCatalog.h"
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

#include <cstdint>

class QvDbAuditInfo;
class QvDbDatabase;
class QvDbObject;
class QvResBuf;

// The old combined variables of R14 and older and the pairs that replace them: DIMFIT
// is DIMATFIT with DIMTMOVE, DIMUNIT is DIMLUNIT with DIMFRAC. A value outside its table
// gives the fallback (DIMATFIT 3, DIMTMOVE 0, DIMFIT 3; DIMLUNIT 2, DIMFRAC 2, DIMUNIT 2).
std::int32_t dimatfitFromDimfit(std::int32_t dimfit);
std::int32_t dimtmoveFromDimfit(std::int32_t dimfit);
std::int32_t dimfitFromAtfitAndTmove(std::int32_t dimatfit, std::int32_t dimtmove);
std::int32_t dimlunitFromDimunit(std::int32_t dimunit);
std::int32_t dimfracFromDimunit(std::int32_t dimunit);
std::int32_t dimunitFromLunitAndFrac(std::int32_t dimlunit, std::int32_t dimfrac);

// The 73 dimension variables, one field per row of the catalogue and in its order
// (DIMADEC to DIMLTEX2, QvDbHeaderVariableList.h). The database holds one block and so
// does every dimension style record. Arrowheads, linetypes and the text style are ids,
// null when not set.
class QvDimensionInfo
{
public:
  // The imperial defaults.
  QvDimensionInfo() { QvDimensionInfo::setDefaults(false); }
  virtual ~QvDimensionInfo() = default;

  // The defaults of the measurement system: imperial, or metric when metric is set.
  virtual void setDefaults(bool metric);

  // Copies every value of the other block.
  void assignFrom(const QvDimensionInfo& other);
  // From a legacy DIMFIT value: DIMATFIT and DIMTMOVE.
  void setDimfit(std::int32_t dimfit);
  // From a legacy DIMUNIT value: DIMLUNIT and DIMFRAC.
  void setDimunit(std::int32_t dimunit);
  // The legacy values of the current ones: 3 and 2 for values out of their ranges.
  std::uint8_t legacyDimfit() const;
  std::int16_t legacyDimunit() const;

  // A variable by its DXF group code, in the form of dimension-style undo records and
  // override data: 1070 for integers, flags (0 or 1), bytes, lineweights (their low 16
  // bits) and colours (their index), 1040 for doubles, 1000 for texts, 1005 for ids
  // (their handle, 0 for the null id). Null for a code that names no variable (the old
  // 270 and 287 among them).
  QvSmartPtr<QvResBuf> valueByDxfCode(int dxfCode) const;
  // Stores a value read in the variable's kind: a flag from a flag or a 16-bit item (not
  // 0 is on), a byte from the low 8 bits of an 8- or 16-bit item, a 16-bit value (a
  // lineweight widened with its sign), a real, a text, a colour from a colour or by its
  // index, an id from a handle of the database ("No Database" without one). 5, 6 and 7
  // name DIMBLK, DIMBLK1 and DIMBLK2 by block name, found or built as arrowheads. An
  // item of another kind throws QvError_InvalidResBuf and stores nothing; codes that
  // name no variable are ignored.
  void setVarByDxfCode(int dxfCode, const QvResBuf* value, QvDbDatabase* database);

  // Checks the block against the audited ranges and references, reporting each finding
  // under the owning style record (or "Database header" without one) and, when the audit
  // repairs, putting the repair value in place. The database gives the measurement
  // system, the tables and the message texts.
  void auditVariables(QvDbAuditInfo* info, QvDbDatabase* database, const QvDbObject* owningRecord);

#define QV_DIMENSION_FIELD(Name, Text, Type, ...) Type Name;
  QV_DIMENSION_VARIABLES(QV_DIMENSION_FIELD)
#undef QV_DIMENSION_FIELD
};
