#pragma once
#include "database/core/QvCmColor.h"
#include "database/ids/QvDbObjectId.h"
#include "database/variables/QvDbHeaderVariableCatalog.h"
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

#include <cstdint>

class QvDbDatabase;
class QvResBuf;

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
  // (their handle). An unknown code throws 5.
  QvSmartPtr<QvResBuf> valueByDxfCode(int dxfCode) const;
  // Stores such a value without checks: a flag from a value that is not 0, a byte from
  // the low 8 bits, a lineweight from the 16-bit value with its sign, a colour from its
  // index, an id from a handle of the database (null when the database has none).
  void setVarByDxfCode(int dxfCode, const QvResBuf* value, QvDbDatabase* database);

#define QV_DIMENSION_FIELD(Name, Text, Type, ...) Type Name;
  QV_DIMENSION_VARIABLES(QV_DIMENSION_FIELD)
#undef QV_DIMENSION_FIELD
};
