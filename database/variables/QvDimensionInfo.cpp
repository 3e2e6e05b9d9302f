#include "database/variables/QvDimensionInfo.h"

#include "database/core/QvResBuf.h"
#include "database/drawing/QvDbDatabase.h"

#include <type_traits>

namespace {

constexpr int kDxfInteger = 1070;
constexpr int kDxfReal = 1040;
constexpr int kDxfText = 1000;
constexpr int kDxfHandle = 1005;

template <class T>
QvSmartPtr<QvResBuf> encodeValue(const T& value)
{
  if constexpr (std::is_same_v<T, double>)
    return newResBufDouble(kDxfReal, value);
  else if constexpr (std::is_same_v<T, QvString>)
    return newResBufString(kDxfText, value);
  else if constexpr (std::is_same_v<T, QvCmColor>)
    return newResBufInt16(kDxfInteger, value.colorIndex());
  else if constexpr (std::is_same_v<T, QvDbObjectId>) {
    QvSmartPtr<QvResBuf> buffer = QvResBuf::newResBuf(kDxfHandle);
    buffer->setHandle(value.handleOf());
    return buffer;
  }
  else if constexpr (std::is_same_v<T, bool>)
    return newResBufInt16(kDxfInteger, value ? 1 : 0);
  else
    return newResBufInt16(kDxfInteger, std::int16_t(value));
}

template <class T>
void decodeValue(const QvResBuf* value, QvDbDatabase* database, T& field)
{
  if constexpr (std::is_same_v<T, double>)
    field = value->getDouble();
  else if constexpr (std::is_same_v<T, QvString>)
    field = value->getString();
  else if constexpr (std::is_same_v<T, QvCmColor>) {
    field = QvCmColor();
    field.setColorIndex(value->getInt16());
  }
  else if constexpr (std::is_same_v<T, QvDbObjectId>) {
    if (!database)
      throw QvError(eNoDatabase);
    field = database->idFromHandle(value->getHandle());
  }
  else if constexpr (std::is_same_v<T, bool>)
    field = value->getInt16() != 0;
  else
    field = T(value->getInt16());
}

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
  static constexpr std::int16_t kAtfit[] = {0, 1, 2, 3, 3, 3};
  static constexpr std::int16_t kTmove[] = {0, 0, 0, 0, 1, 2};
  const bool known = dimfit >= 0 && dimfit < 6;
  DIMATFIT = known ? kAtfit[dimfit] : 3;
  DIMTMOVE = known ? kTmove[dimfit] : 0;
}

std::uint8_t QvDimensionInfo::dimfit() const
{
  static constexpr std::uint8_t kByTextMove[] = {0, 4, 5};
  if (DIMATFIT < 0 || DIMATFIT > 3 || DIMTMOVE < 0 || DIMTMOVE > 2)
    return 3;
  return DIMTMOVE == 0 ? std::uint8_t(DIMATFIT) : kByTextMove[DIMTMOVE];
}

std::int16_t QvDimensionInfo::dimunit() const
{
  static constexpr std::int16_t kDecimalFractions[] = {1, 2, 3, 4, 5, 8};
  static constexpr std::int16_t kStackedFractions[] = {1, 2, 3, 6, 7, 8};
  if (DIMLUNIT < 1 || DIMLUNIT > 6 || DIMFRAC < 0 || DIMFRAC > 2)
    return 2;
  return (DIMFRAC == 2 ? kStackedFractions : kDecimalFractions)[DIMLUNIT - 1];
}

void QvDimensionInfo::setDimunit(std::int32_t dimunit)
{
  static constexpr std::int16_t kLunit[] = {1, 2, 3, 4, 5, 4, 5, 6};
  static constexpr std::int16_t kFrac[] = {0, 0, 0, 0, 0, 2, 2, 0};
  const bool known = dimunit >= 1 && dimunit <= 8;
  DIMLUNIT = known ? kLunit[dimunit - 1] : 2;
  DIMFRAC = known ? kFrac[dimunit - 1] : 2;
}

QvSmartPtr<QvResBuf> QvDimensionInfo::valueByDxfCode(int dxfCode) const
{
  switch (dxfCode) {
#define QV_VALUE_OF_CODE(Name, Text, Type, Form, Range, DxfCode, Default) \
  case DxfCode:                                                           \
    return encodeValue(Name);
    QV_DIMENSION_VARIABLES(QV_VALUE_OF_CODE)
#undef QV_VALUE_OF_CODE
  default:
    throw QvError(eInvalidInput);
  }
}

void QvDimensionInfo::setVarByDxfCode(int dxfCode, const QvResBuf* value, QvDbDatabase* database)
{
  switch (dxfCode) {
#define QV_SET_BY_CODE(Name, Text, Type, Form, Range, DxfCode, Default) \
  case DxfCode:                                                         \
    decodeValue(value, database, Name);                                 \
    return;
    QV_DIMENSION_VARIABLES(QV_SET_BY_CODE)
#undef QV_SET_BY_CODE
  default:
    throw QvError(eInvalidInput);
  }
}
