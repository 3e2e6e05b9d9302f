#include "database/variables/QvDimensionInfo.h"

#include "database/core/QvResBuf.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/variables/QvDimensionValueKinds.h"
#include "entities/QvDimArrowheads.h"

namespace {

// The codes 5, 6 and 7 name DIMBLK, DIMBLK1 and DIMBLK2 by block name.
constexpr int kOldDimblkCode = 5;

// The old values by DIMFIT (0 to 5) and DIMUNIT (1 to 8).
constexpr std::int32_t kAtfitByDimfit[] = {0, 1, 2, 3, 3, 3};
constexpr std::int32_t kTmoveByDimfit[] = {0, 0, 0, 0, 1, 2};
constexpr std::int32_t kLunitByDimunit[] = {1, 2, 3, 4, 5, 4, 5, 6};
constexpr std::int32_t kFracByDimunit[] = {0, 0, 0, 0, 0, 2, 2, 0};
// DIMUNIT by DIMLUNIT (1 to 6), for DIMFRAC 0 or 1 and for DIMFRAC 2.
constexpr std::int32_t kDimunitByLunit[] = {1, 2, 3, 4, 5, 8};
constexpr std::int32_t kDimunitByLunitStacked[] = {1, 2, 3, 6, 7, 8};

}

std::int32_t dimatfitFromDimfit(std::int32_t dimfit)
{
  return dimfit >= 0 && dimfit <= 5 ? kAtfitByDimfit[dimfit] : 3;
}

std::int32_t dimtmoveFromDimfit(std::int32_t dimfit)
{
  return dimfit >= 0 && dimfit <= 5 ? kTmoveByDimfit[dimfit] : 0;
}

std::int32_t dimfitFromAtfitAndTmove(std::int32_t dimatfit, std::int32_t dimtmove)
{
  if (dimatfit < 0 || dimatfit > 3 || dimtmove < 0 || dimtmove > 2)
    return 3;
  return dimtmove == 0 ? dimatfit : 3 + dimtmove;
}

std::int32_t dimlunitFromDimunit(std::int32_t dimunit)
{
  return dimunit >= 1 && dimunit <= 8 ? kLunitByDimunit[dimunit - 1] : 2;
}

std::int32_t dimfracFromDimunit(std::int32_t dimunit)
{
  return dimunit >= 1 && dimunit <= 8 ? kFracByDimunit[dimunit - 1] : 2;
}

std::int32_t dimunitFromLunitAndFrac(std::int32_t dimlunit, std::int32_t dimfrac)
{
  if (dimlunit < 1 || dimlunit > 6 || dimfrac < 0 || dimfrac > 2)
    return 2;
  return (dimfrac == 2 ? kDimunitByLunitStacked : kDimunitByLunit)[dimlunit - 1];
}

void QvDimensionInfo::setDefaults(bool metric)
{
#define QV_DIMENSION_DEFAULT(Name, Text, Type, Form, Range, DxfCode, Default) Name = Default;
  QV_DIMENSION_VARIABLES(QV_DIMENSION_DEFAULT)
#undef QV_DIMENSION_DEFAULT
}

void QvDimensionInfo::assignFrom(const QvDimensionInfo& other)
{
#define QV_DIMENSION_COPY(Name, ...) Name = other.Name;
  QV_DIMENSION_VARIABLES(QV_DIMENSION_COPY)
#undef QV_DIMENSION_COPY
}

void QvDimensionInfo::setDimfit(std::int32_t dimfit)
{
  DIMATFIT = std::int16_t(dimatfitFromDimfit(dimfit));
  DIMTMOVE = std::int16_t(dimtmoveFromDimfit(dimfit));
}

void QvDimensionInfo::setDimunit(std::int32_t dimunit)
{
  DIMLUNIT = std::int16_t(dimlunitFromDimunit(dimunit));
  DIMFRAC = std::int16_t(dimfracFromDimunit(dimunit));
}

std::uint8_t QvDimensionInfo::legacyDimfit() const
{
  return std::uint8_t(dimfitFromAtfitAndTmove(DIMATFIT, DIMTMOVE));
}

std::int16_t QvDimensionInfo::legacyDimunit() const
{
  return std::int16_t(dimunitFromLunitAndFrac(DIMLUNIT, DIMFRAC));
}

QvSmartPtr<QvResBuf> QvDimensionInfo::valueByDxfCode(int dxfCode) const
{
  switch (dxfCode) {
#define QV_VALUE_OF_CODE(Name, Text, Type, Form, Range, DxfCode, Default) \
  case DxfCode:                                                           \
    return qvdimension::valueItem(Name);
    QV_DIMENSION_VARIABLES(QV_VALUE_OF_CODE)
#undef QV_VALUE_OF_CODE
  default:
    return nullptr;
  }
}

void QvDimensionInfo::setVarByDxfCode(int dxfCode, const QvResBuf* value, QvDbDatabase* database)
{
  switch (dxfCode) {
#define QV_SET_BY_CODE(Name, Text, Type, Form, Range, DxfCode, Default) \
  case DxfCode:                                                         \
    Name = qvdimension::readValue<Type>(value, database);                          \
    return;
    QV_DIMENSION_VARIABLES(QV_SET_BY_CODE)
#undef QV_SET_BY_CODE
  case kOldDimblkCode:
  case kOldDimblkCode + 1:
  case kOldDimblkCode + 2: {
    QvDbObjectId QvDimensionInfo::*const arrows[] = {&QvDimensionInfo::DIMBLK, &QvDimensionInfo::DIMBLK1,
                                                      &QvDimensionInfo::DIMBLK2};
    const QvString name = value->getString();
    this->*arrows[dxfCode - kOldDimblkCode] = getArrowheadBlockId(database, name);
    return;
  }
  default:
    return;
  }
}
