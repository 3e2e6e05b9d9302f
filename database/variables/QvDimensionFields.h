#pragma once
#include "database/core/QvDwgFieldIo.h"
#include "database/variables/QvDimensionInfo.h"

// The runs of dimension variables that the DWG header section and the dimension style
// record file alike, as field declarations (QvDwgFieldIo.h) over a QvDimensionInfo.

// DIMFIT (RC) and DIMUNIT (BS), the R13 and R14 forms of DIMATFIT with DIMTMOVE and of
// DIMLUNIT with DIMFRAC.
template <class Io, class Dims>
void fileLegacyDimfit(Io& io, Dims& dims)
{
  io.dwg([&](auto* filer) { dims.setDimfit(filer->readUInt8()); },
         [&](auto* filer) { filer->writeUInt8(dims.legacyDimfit()); });
}

template <class Io, class Dims>
void fileLegacyDimunit(Io& io, Dims& dims)
{
  io.dwg([&](auto* filer) { dims.setDimunit(filer->readInt16()); },
         [&](auto* filer) { filer->writeInt16(dims.legacyDimunit()); });
}

// Tolerances, limits, text inside and outside, suppressed extension lines: every version
// files these switches in a row.
template <class Io, class Dims>
void fileDimensionLeadingSwitches(Io& io, Dims& d)
{
  io.boolean(d.DIMTOL);
  io.boolean(d.DIMLIM);
  io.boolean(d.DIMTIH);
  io.boolean(d.DIMTOH);
  io.boolean(d.DIMSE1);
  io.boolean(d.DIMSE2);
}

// R13 and R14: the switches and small integers, several of them bytes.
template <class Io, class Dims>
void fileDimensionSwitchesR14(Io& io, Dims& d)
{
  fileDimensionLeadingSwitches(io, d);
  io.boolean(d.DIMALT);
  io.boolean(d.DIMTOFL);
  io.boolean(d.DIMSAH);
  io.boolean(d.DIMTIX);
  io.boolean(d.DIMSOXD);
  io.uint8As(d.DIMALTD);
  io.uint8(d.DIMZIN);
  io.boolean(d.DIMSD1);
  io.boolean(d.DIMSD2);
  io.uint8(d.DIMTOLJ);
  io.uint8As(d.DIMJUST);
  fileLegacyDimfit(io, d);
  io.boolean(d.DIMUPT);
  io.uint8(d.DIMTZIN);
  io.uint8(d.DIMALTZ);
  io.uint8(d.DIMALTTZ);
  io.uint8As(d.DIMTAD);
  fileLegacyDimunit(io, d);
  io.int16(d.DIMAUNIT);
  io.int16(d.DIMDEC);
  io.int16(d.DIMTDEC);
  io.int16(d.DIMALTU);
  io.int16(d.DIMALTTD);
}

// The reals, switches and colours of every version from R13 on. Up to R14 the texts and
// the arrowhead blocks' names (three texts) come among them.
template <class Io, class Dims, class Names>
void fileDimensionValues(Io& io, Dims& d, Names& arrowBlockNames)
{
  const int v = io.version();
  io.real(d.DIMSCALE);
  io.real(d.DIMASZ);
  io.real(d.DIMEXO);
  io.real(d.DIMDLI);
  io.real(d.DIMEXE);
  io.real(d.DIMRND);
  io.real(d.DIMDLE);
  io.real(d.DIMTP);
  io.real(d.DIMTM);
  if (v > kDwgR2004) {
    io.real(d.DIMFXL);
    io.real(d.DIMJOGANG);
    io.int16(d.DIMTFILL);
    io.color(d.DIMTFILLCLR);
  }
  if (v > kDwgR14) {
    fileDimensionLeadingSwitches(io, d);
    io.int16(d.DIMTAD);
    io.int16As(d.DIMZIN);
    io.int16(d.DIMAZIN);
  }
  if (v > kDwgR2004)
    io.int16(d.DIMARCSYM);
  io.real(d.DIMTXT);
  io.real(d.DIMCEN);
  io.real(d.DIMTSZ);
  io.real(d.DIMALTF);
  io.real(d.DIMLFAC);
  io.real(d.DIMTVP);
  io.real(d.DIMTFAC);
  io.real(d.DIMGAP);
  if (v <= kDwgR14) {
    io.string(d.DIMPOST);
    io.string(d.DIMAPOST);
    for (auto& name : arrowBlockNames)
      io.string(name);
  }
  else {
    io.real(d.DIMALTRND);
    io.boolean(d.DIMALT);
    io.int16(d.DIMALTD);
    io.boolean(d.DIMTOFL);
    io.boolean(d.DIMSAH);
    io.boolean(d.DIMTIX);
    io.boolean(d.DIMSOXD);
  }
  io.color(d.DIMCLRD);
  io.color(d.DIMCLRE);
  io.color(d.DIMCLRT);
}

// AC1500 on: the integers and switches after the colours.
template <class Io, class Dims>
void fileDimensionIntegers(Io& io, Dims& d)
{
  io.int16(d.DIMADEC);
  io.int16(d.DIMDEC);
  io.int16(d.DIMTDEC);
  io.int16(d.DIMALTU);
  io.int16(d.DIMALTTD);
  io.int16(d.DIMAUNIT);
  io.int16(d.DIMFRAC);
  io.int16(d.DIMLUNIT);
  io.int16(d.DIMDSEP);
  io.int16(d.DIMTMOVE);
  io.int16(d.DIMJUST);
  io.boolean(d.DIMSD1);
  io.boolean(d.DIMSD2);
  io.int16As(d.DIMTOLJ);
  io.int16As(d.DIMTZIN);
  io.int16As(d.DIMALTZ);
  io.int16As(d.DIMALTTZ);
  io.boolean(d.DIMUPT);
  io.int16(d.DIMATFIT);
  if (io.version() > kDwgR2004)
    io.boolean(d.DIMFXLON);
}

// The text style, and from AC1500 on the arrowhead blocks, from AC701a on the linetypes.
template <class Io, class Dims>
void fileDimensionIds(Io& io, Dims& d)
{
  const int v = io.version();
  io.hardPointer(d.DIMTXSTY);
  if (v <= kDwgR14)
    return;
  io.hardPointer(d.DIMLDRBLK);
  io.hardPointer(d.DIMBLK);
  io.hardPointer(d.DIMBLK1);
  io.hardPointer(d.DIMBLK2);
  if (v > kDwgR2004) {
    io.hardPointer(d.DIMLTYPE);
    io.hardPointer(d.DIMLTEX1);
    io.hardPointer(d.DIMLTEX2);
  }
}
