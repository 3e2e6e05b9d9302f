#pragma once
#include "database/QvCmColor.h"
#include "database/QvDbObjectId.h"
#include "runtime/QvString.h"

#include <cstdint>

// The 73 dimension variables, in the order of their names in the header-variable
// table (DIMADEC to DIMLTEX2). The database holds one block and so does every
// dimension style record. Arrowheads, linetypes and the text style are ids, null when
// not set.
class QvDimensionInfo
{
public:
  // The imperial defaults.
  QvDimensionInfo() { QvDimensionInfo::setDefaults(false); }
  virtual ~QvDimensionInfo() = default;

  // The defaults of the measurement system: imperial, or metric when metric is set.
  virtual void setDefaults(bool metric);

  std::int16_t DIMADEC;
  bool DIMALT;
  std::int16_t DIMALTD;
  double DIMALTF;
  double DIMALTRND;
  std::int16_t DIMALTTD;
  std::uint8_t DIMALTTZ;
  std::int16_t DIMALTU;
  std::uint8_t DIMALTZ;
  QvString DIMAPOST;
  double DIMASZ;
  std::int16_t DIMATFIT;
  std::int16_t DIMAUNIT;
  std::int16_t DIMAZIN;
  QvDbObjectId DIMBLK;
  QvDbObjectId DIMBLK1;
  QvDbObjectId DIMBLK2;
  double DIMCEN;
  QvCmColor DIMCLRD;
  QvCmColor DIMCLRE;
  QvCmColor DIMCLRT;
  std::int16_t DIMDEC;
  double DIMDLE;
  double DIMDLI;
  // A character code.
  std::int16_t DIMDSEP;
  double DIMEXE;
  double DIMEXO;
  std::int16_t DIMFRAC;
  double DIMGAP;
  std::int16_t DIMJUST;
  QvDbObjectId DIMLDRBLK;
  double DIMLFAC;
  bool DIMLIM;
  std::int16_t DIMLUNIT;
  // Lineweights.
  std::int32_t DIMLWD;
  std::int32_t DIMLWE;
  QvString DIMPOST;
  double DIMRND;
  bool DIMSAH;
  double DIMSCALE;
  bool DIMSD1;
  bool DIMSD2;
  bool DIMSE1;
  bool DIMSE2;
  bool DIMSOXD;
  std::int16_t DIMTAD;
  std::int16_t DIMTDEC;
  double DIMTFAC;
  bool DIMTIH;
  bool DIMTIX;
  double DIMTM;
  std::int16_t DIMTMOVE;
  bool DIMTOFL;
  bool DIMTOH;
  bool DIMTOL;
  std::uint8_t DIMTOLJ;
  double DIMTP;
  double DIMTSZ;
  double DIMTVP;
  QvDbObjectId DIMTXSTY;
  double DIMTXT;
  std::uint8_t DIMTZIN;
  bool DIMUPT;
  std::uint8_t DIMZIN;
  double DIMFXL;
  bool DIMFXLON;
  // Radians.
  double DIMJOGANG;
  std::int16_t DIMTFILL;
  QvCmColor DIMTFILLCLR;
  std::int16_t DIMARCSYM;
  QvDbObjectId DIMLTYPE;
  QvDbObjectId DIMLTEX1;
  QvDbObjectId DIMLTEX2;
};
