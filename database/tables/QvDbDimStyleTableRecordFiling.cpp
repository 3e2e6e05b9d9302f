#include "database/core/QvDxfFieldIo.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "entities/QvDimArrowheads.h"

namespace {

// An R13 or R14 colour: its index, one with the sign bit set counting as ByBlock.
template <class Io>
void colorIndex(Io& io, std::conditional_t<Io::kReading, QvCmColor&, const QvCmColor&> color)
{
  if constexpr (Io::kReading) {
    const std::int16_t index = io.filer()->readInt16();
    color.setColorIndex(index < 0 ? 0 : index);
  }
  else {
    io.filer()->writeInt16(color.colorIndex());
  }
}

// An R13 or R14 arrowhead, kept by block name: a name read becomes the block, built
// when it is a predefined arrowhead the drawing lacks; an empty one leaves the id.
template <class Io>
void arrowheadName(Io& io, std::conditional_t<Io::kReading, QvDbObjectId&, const QvDbObjectId&> id)
{
  if constexpr (Io::kReading) {
    const QvString name = io.filer()->readString();
    if (name.isEmpty())
      return;
    try {
      id = getArrowheadBlockId(io.filer()->database(), name);
    }
    catch (const QvError&) {
      // A block that cannot be had leaves the arrowhead as it was.
    }
  }
  else {
    io.filer()->writeString(recordNameFromId(id));
  }
}

template <class Io, class Dims>
void fieldsToR14(Io& io, Dims& d)
{
  fileR14DimensionSettings(io, d);
  for (auto* value : {&d.DIMSCALE, &d.DIMASZ, &d.DIMEXO, &d.DIMDLI, &d.DIMEXE, &d.DIMRND, &d.DIMDLE, &d.DIMTP,
                      &d.DIMTM, &d.DIMTXT, &d.DIMCEN, &d.DIMTSZ, &d.DIMALTF, &d.DIMLFAC, &d.DIMTVP, &d.DIMTFAC,
                      &d.DIMGAP})
    io.real(*value);
  io.string(d.DIMPOST);
  io.string(d.DIMAPOST);
  for (auto* block : {&d.DIMBLK, &d.DIMBLK1, &d.DIMBLK2})
    arrowheadName(io, *block);
  for (auto* color : {&d.DIMCLRD, &d.DIMCLRE, &d.DIMCLRT})
    colorIndex(io, *color);
}

template <class Io, class Dims>
void fieldsFromR2000(Io& io, Dims& d)
{
  const bool r2007 = io.version() > kDwgR2004;
  io.string(d.DIMPOST);
  io.string(d.DIMAPOST);
  for (auto* value : {&d.DIMSCALE, &d.DIMASZ, &d.DIMEXO, &d.DIMDLI, &d.DIMEXE, &d.DIMRND, &d.DIMDLE, &d.DIMTP, &d.DIMTM})
    io.real(*value);
  if (r2007) {
    io.real(d.DIMFXL);
    io.real(d.DIMJOGANG);
    io.int16(d.DIMTFILL);
    io.color(d.DIMTFILLCLR);
  }
  for (auto* flag : {&d.DIMTOL, &d.DIMLIM, &d.DIMTIH, &d.DIMTOH, &d.DIMSE1, &d.DIMSE2})
    io.boolean(*flag);
  io.int16(d.DIMTAD);
  io.int16As(d.DIMZIN);
  io.int16(d.DIMAZIN);
  if (r2007)
    io.int16(d.DIMARCSYM);
  for (auto* value : {&d.DIMTXT, &d.DIMCEN, &d.DIMTSZ, &d.DIMALTF, &d.DIMLFAC, &d.DIMTVP, &d.DIMTFAC, &d.DIMGAP,
                      &d.DIMALTRND})
    io.real(*value);
  io.boolean(d.DIMALT);
  io.int16(d.DIMALTD);
  for (auto* flag : {&d.DIMTOFL, &d.DIMSAH, &d.DIMTIX, &d.DIMSOXD})
    io.boolean(*flag);
  for (auto* color : {&d.DIMCLRD, &d.DIMCLRE, &d.DIMCLRT})
    io.color(*color);
  for (auto* value : {&d.DIMADEC, &d.DIMDEC, &d.DIMTDEC, &d.DIMALTU, &d.DIMALTTD, &d.DIMAUNIT, &d.DIMFRAC,
                      &d.DIMLUNIT, &d.DIMDSEP, &d.DIMTMOVE, &d.DIMJUST})
    io.int16(*value);
  io.boolean(d.DIMSD1);
  io.boolean(d.DIMSD2);
  for (auto* value : {&d.DIMTOLJ, &d.DIMTZIN, &d.DIMALTZ, &d.DIMALTTZ})
    io.int16As(*value);
  io.boolean(d.DIMUPT);
  io.int16(d.DIMATFIT);
  if (r2007)
    io.boolean(d.DIMFXLON);
  io.int16As(d.DIMLWD);
  io.int16As(d.DIMLWE);
}

// The variables in DWG order, by release; the references close every form.
struct DimStyleFields
{
  template <class Io, class Dims>
  void operator()(Io& io, Dims& d) const
  {
    if (io.version() > kDwgR14)
      fieldsFromR2000(io, d);
    else
      fieldsToR14(io, d);
    bool unused = false;
    io.boolean(unused);
    io.hardPointer(d.DIMTXSTY);
    if (io.version() > kDwgR14) {
      for (auto* block : {&d.DIMLDRBLK, &d.DIMBLK, &d.DIMBLK1, &d.DIMBLK2})
        io.hardPointer(*block);
    }
    if (io.version() > kDwgR2004) {
      for (auto* linetype : {&d.DIMLTYPE, &d.DIMLTEX1, &d.DIMLTEX2})
        io.hardPointer(*linetype);
    }
  }
};

}

int QvDbDimStyleTableRecord::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbSymbolTableRecord::readDwgData(filer))
    return result;
  readDwgFields<DimStyleFields>(filer, static_cast<QvDimensionInfo&>(*styleImpl()));
  return eOk;
}

void QvDbDimStyleTableRecord::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbSymbolTableRecord::writeDwgData(filer);
  writeDwgFields<DimStyleFields>(filer, static_cast<const QvDimensionInfo&>(*styleImpl()));
}
