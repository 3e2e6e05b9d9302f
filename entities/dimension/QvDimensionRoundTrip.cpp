#include "entities/dimension/QvDbDimension.h"

#include "database/core/QvDbFiler.h"
#include "database/core/QvXDataBlock.h"
#include "database/variables/QvDimRoundTripItems.h"
#include "database/variables/QvDimStyleOverrides.h"
#include "database/variables/QvDimensionInfo.h"

#include <functional>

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

} // namespace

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
