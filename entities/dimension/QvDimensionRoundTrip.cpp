#include "entities/dimension/QvDbDimension.h"

#include "database/core/QvDbFiler.h"
#include "database/core/QvXDataBlock.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/variables/QvDimRoundTripItems.h"
#include "database/variables/QvDimStyleOverrides.h"
#include "database/variables/QvDimensionInfo.h"
#include "entities/QvDimArrowheads.h"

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
  if (version > kDwgR14)
    return;
  // R14 names arrowhead blocks, in upper case without their underscore.
  for (const auto& [code, oldCode] : {std::pair{342, 5}, std::pair{343, 6}, std::pair{344, 7}}) {
    const QvSmartPtr<QvResBuf> value = getDimVarOverride(object, code);
    if (!value || value->restype() != kXDataHandleCode)
      continue;
    QvString name =
        database() ? arrowheadBlockNameOf(database()->idFromHandle(value->getHandle(), false)) : QvString();
    name.toUpperInPlace();
    setDimVarOverride(object, oldCode, newResBufString(kXDataTextCode, name).get());
    removeDimVarOverride(object, code);
  }
  const auto effective = [&](int dxfCode) {
    const QvSmartPtr<QvResBuf> value = effectiveDimVarResBuf(dimStyleId, dxfCode, object);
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
  regenerationPending = false;
}
