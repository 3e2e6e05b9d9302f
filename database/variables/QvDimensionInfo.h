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
  // The R13 and R14 DIMFIT of DIMATFIT and DIMTMOVE.
  std::uint8_t dimfit() const;
  // From a legacy DIMUNIT value: DIMLUNIT and DIMFRAC.
  void setDimunit(std::int32_t dimunit);
  // The R13 and R14 DIMUNIT of DIMLUNIT and DIMFRAC.
  std::int16_t dimunit() const;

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

// DIMFIT (RC) and DIMUNIT (BS), the R13 and R14 DWG forms of DIMATFIT with DIMTMOVE and
// of DIMLUNIT with DIMFRAC, for the declared fields of the header and the styles.
template <class Io, class Dims>
void fileDimfit(Io& io, Dims& dims)
{
  if constexpr (Io::kReading)
    dims.setDimfit(io.filer()->readUInt8());
  else
    io.filer()->writeUInt8(dims.dimfit());
}

template <class Io, class Dims>
void fileDimunit(Io& io, Dims& dims)
{
  if constexpr (Io::kReading)
    dims.setDimunit(io.filer()->readInt16());
  else
    io.filer()->writeInt16(dims.dimunit());
}

// The switches, counts and unit settings that R13 and R14 files keep, in their order,
// as the header section and the dimension styles of those files both hold them.
template <class Io, class Dims>
void fileR14DimensionSettings(Io& io, Dims& d)
{
  for (auto* flag : {&d.DIMTOL, &d.DIMLIM, &d.DIMTIH, &d.DIMTOH, &d.DIMSE1, &d.DIMSE2, &d.DIMALT, &d.DIMTOFL,
                     &d.DIMSAH, &d.DIMTIX, &d.DIMSOXD})
    io.boolean(*flag);
  io.uint8As(d.DIMALTD);
  io.uint8(d.DIMZIN);
  io.boolean(d.DIMSD1);
  io.boolean(d.DIMSD2);
  io.uint8(d.DIMTOLJ);
  io.uint8As(d.DIMJUST);
  fileDimfit(io, d);
  io.boolean(d.DIMUPT);
  io.uint8(d.DIMTZIN);
  io.uint8(d.DIMALTZ);
  io.uint8(d.DIMALTTZ);
  io.uint8As(d.DIMTAD);
  fileDimunit(io, d);
  for (auto* value : {&d.DIMAUNIT, &d.DIMDEC, &d.DIMTDEC, &d.DIMALTU, &d.DIMALTTD})
    io.int16(*value);
}
