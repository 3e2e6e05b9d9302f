#include "entities/dimension/QvDbDimension.h"

#include "database/core/QvDbFiler.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/core/QvXDataBlock.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/variables/QvDimRoundTripItems.h"
#include "database/variables/QvDimStyleOverrides.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/variables/QvDimensionInfo.h"
#include "entities/QvDimArrowheads.h"
#include "entities/dimension/QvDbDimensionKinds.h"
#include "entities/dimension/QvDimensionRebuild.h"

#include <functional>
#include <utility>

namespace {

// The old unit and fit overrides of R14 and older (DIMUNIT, DIMFIT).
constexpr int kOldUnitCode = 270;
constexpr int kOldFitCode = 287;
constexpr int kLinearUnitCode = 277;
constexpr int kFractionCode = 276;
constexpr int kTextMoveCode = 279;
constexpr int kFitCode = 289;

// Takes the old override of the code: its 16-bit value goes into the two variables that
// replaced it, each set only when it changes the dimension.
void takeOldOverride(QvDbDimension* dimension, int oldCode,
                     const std::function<void(QvDbDimension*, std::int32_t)>& apply)
{
  const QvSmartPtr<QvResBuf> value = getDimVarOverride(dimension, oldCode);
  if (!value)
    return;
  if (value->restype() == kXDataInt16Code)
    apply(dimension, value->getInt16());
  removeDimVarOverride(dimension, oldCode);
}

void setIfChanged(QvDbDimension* dimension, int dxfCode, std::int32_t value)
{
  const QvSmartPtr<QvResBuf> current = effectiveDimVarResBuf(dimension->dimensionStyle(), dxfCode, dimension);
  if (current && current->restype() == kXDataInt16Code && current->getInt16() == value)
    return;
  setDimVarOverride(dimension, dxfCode, newResBufInt16(kXDataInt16Code, std::int16_t(value)).get());
}

// Whether the dimension's value of the item differs from its style's; the fixed
// extension line length counts only while those lines are on.
bool differsFromStyle(int dxfCode, const QvDimensionInfo& own, const QvDimensionInfo& style)
{
  switch (dxfCode) {
  case 90:
    return own.DIMARCSYM != style.DIMARCSYM;
  case 50:
    return own.DIMJOGANG != style.DIMJOGANG;
  case 69:
    return own.DIMTFILL != style.DIMTFILL || !(own.DIMTFILLCLR == style.DIMTFILLCLR);
  case 290:
    return own.DIMFXLON != style.DIMFXLON;
  case 49:
    return own.DIMFXLON && own.DIMFXL != style.DIMFXL;
  case 345:
    return own.DIMLTYPE != style.DIMLTYPE;
  case 346:
    return own.DIMLTEX1 != style.DIMLTEX1;
  case 347:
    return own.DIMLTEX2 != style.DIMLTEX2;
  default:
    return true;
  }
}

// R14 names arrowhead blocks and keeps the old unit and fit overrides.
void writeR14Overrides(QvDbDimensionImpl& d, QvDbObject* object)
{
  QvDbDatabase* database = d.database();
  // Arrowhead blocks by name, in upper case without their underscore.
  for (const auto& [code, oldCode] : {std::pair{342, 5}, std::pair{343, 6}, std::pair{344, 7}}) {
    const QvSmartPtr<QvResBuf> value = getDimVarOverride(object, code);
    if (!value || value->restype() != kXDataHandleCode)
      continue;
    QvString name =
        database ? arrowheadBlockNameOf(database->idFromHandle(value->getHandle(), false)) : QvString();
    name.toUpperInPlace();
    setDimVarOverride(object, oldCode, newResBufString(kXDataTextCode, name).get());
    removeDimVarOverride(object, code);
  }
  const auto effective = [&](int dxfCode) {
    const QvSmartPtr<QvResBuf> value = effectiveDimVarResBuf(d.dimStyleId, dxfCode, object);
    return value && value->restype() == kXDataInt16Code ? value->getInt16() : std::int16_t(0);
  };
  if (getDimVarOverride(object, kLinearUnitCode) || getDimVarOverride(object, kFractionCode))
    setDimVarOverride(object, kOldUnitCode,
                      newResBufInt16(kXDataInt16Code, std::int16_t(dimunitFromLunitAndFrac(
                                                          effective(kLinearUnitCode), effective(kFractionCode))))
                          .get());
  if (getDimVarOverride(object, kTextMoveCode) || getDimVarOverride(object, kFitCode))
    setDimVarOverride(object, kOldFitCode,
                      newResBufInt16(kXDataInt16Code,
                                     std::int16_t(dimfitFromAtfitAndTmove(effective(kFitCode), effective(kTextMoveCode))))
                          .get());
}

// 2000 and 2004 keep the newer variables in items of their own.
void writeRoundTripItems(QvDbDimensionImpl& d, QvDbObject* object)
{
  const QvDbObjectId& styleId = d.dimStyleId;
  // The values the dimension draws with, written where they are its own.
  QvDimensionInfo own;
  own.DIMARCSYM = effectiveDIMARCSYM(styleId, object);
  own.DIMJOGANG = effectiveDIMJOGANG(styleId, object);
  own.DIMTFILL = effectiveDIMTFILL(styleId, object);
  own.DIMTFILLCLR = effectiveDIMTFILLCLR(styleId, object);
  own.DIMFXLON = effectiveDIMFXLON(styleId, object);
  own.DIMFXL = effectiveDIMFXL(styleId, object);
  own.DIMLTYPE = effectiveDIMLTYPE(styleId, object);
  own.DIMLTEX1 = effectiveDIMLTEX1(styleId, object);
  own.DIMLTEX2 = effectiveDIMLTEX2(styleId, object);
  const int flipBits = (d.flipArrow1 ? 1 : 0) | (d.flipArrow2 ? 2 : 0);
  const QvSmartPtr<QvDbDimStyleTableRecord> style(kQvNoCheck, styleId.fetchObject(kForRead).get());
  putDimRoundTripItems(object, true, own, flipBits, [&](int dxfCode) {
    if (dxfCode == 0)
      return flipBits != 0;
    return !style || differsFromStyle(dxfCode, own, style->dimensionVariables());
  });
}

}

void QvDbDimensionImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbEntityImpl::readRoundTripData(object, mode, version);
  auto* dimension = static_cast<QvDbDimension*>(object);
  if (version <= kDwgR14) {
    takeOldOverride(dimension, kOldUnitCode, [](QvDbDimension* d, std::int32_t unit) {
      setIfChanged(d, kLinearUnitCode, dimlunitFromDimunit(unit));
      setIfChanged(d, kFractionCode, dimfracFromDimunit(unit));
    });
    takeOldOverride(dimension, kOldFitCode, [](QvDbDimension* d, std::int32_t fit) {
      setIfChanged(d, kFitCode, dimatfitFromDimfit(fit));
      setIfChanged(d, kTextMoveCode, dimtmoveFromDimfit(fit));
    });
  }
  if (version <= kDwgR2004) {
    QvDimensionInfo values;
    int flipBits = -1;
    for (const int dxfCode : takeDimRoundTripItems(object, true, values, flipBits))
      setDimVarOverride(object, dxfCode, values.valueByDxfCode(dxfCode).get());
    if (flipBits >= 0) {
      flipArrow1 = (flipBits & 1) != 0;
      flipArrow2 = (flipBits & 2) != 0;
    }
  }
  regenerationPending = false;
}

void QvDbDimensionImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbEntityImpl::writeRoundTripData(object, mode, version);
  auto* dimension = static_cast<QvDbDimension*>(object);
  // Arc-length and large radial dimensions came with 2004: older releases get the
  // entities of their explosion unless round-trip data keeps them for a DWG of R13 on.
  if (QvDbArcDimension::cast(object) || QvDbRadialDimensionLarge::cast(object)) {
    if (!keptThroughRoundTrip(database(), mode, version))
      replaceByExplosion(dimension, version);
    return;
  }
  // Releases before R13 show the block alone: a dimension without one gets it now.
  if (mode != 0 && version < kDwgAC1012) {
    const QvSmartPtr<QvDbObject> block = dimBlockId.fetchObject(kForRead);
    if (!block)
      recomputeDimBlockIfNeeded(dimension, true);
  }
  if (version <= kDwgR14)
    writeR14Overrides(*this, object);
  else if (version <= kDwgR2004)
    writeRoundTripItems(*this, object);
  else
    return;
  regenerationPending = false;
}

