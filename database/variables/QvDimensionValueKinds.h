#pragma once
#include "database/core/QvResBuf.h"
#include "database/variables/QvSysVarDictionary.h"

#include <cstdint>
#include <type_traits>

// The items that carry a dimension variable's value in undo records and in an object's
// override section, by the variable's storage kind: 1040 reals, 1000 texts, 1005 ids
// (their handle, 0 for the null id), 1070 for everything else (flags as 0 or 1, bytes,
// 16-bit values, lineweights cut to 16 bits, colours by their index).
namespace qvdimension {

constexpr int kIntegerItem = 1070;
constexpr int kRealItem = 1040;
constexpr int kTextItem = 1000;
constexpr int kHandleItem = 1005;

template <class T>
QvSmartPtr<QvResBuf> valueItem(const T& value)
{
  if constexpr (std::is_same_v<T, double>)
    return newResBufDouble(kRealItem, value);
  else if constexpr (std::is_same_v<T, QvString>)
    return newResBufString(kTextItem, value);
  else if constexpr (std::is_same_v<T, QvCmColor>)
    return newResBufInt16(kIntegerItem, value.colorIndex());
  else if constexpr (std::is_same_v<T, QvDbObjectId>) {
    QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(kHandleItem);
    item->setHandle(value.handleOf());
    return item;
  }
  else if constexpr (std::is_same_v<T, bool>)
    return newResBufInt16(kIntegerItem, value ? 1 : 0);
  else
    return newResBufInt16(kIntegerItem, std::int16_t(value));
}

// The item's value in the variable's kind: a flag from a flag or 16-bit item, a byte
// from the low 8 bits, a lineweight widened with its sign, a colour from a colour or by
// index, an id from a handle of the database ("No Database" without one). An item of
// another kind throws QvError_InvalidResBuf.
template <class T>
T readValue(const QvResBuf* item, QvDbDatabase* database)
{
  if constexpr (std::is_same_v<T, double>)
    return item->getDouble();
  else if constexpr (std::is_same_v<T, QvString>)
    return item->getString();
  else if constexpr (std::is_same_v<T, QvCmColor>)
    return resBufToColor(item);
  else if constexpr (std::is_same_v<T, QvDbObjectId>)
    return item->getObjectId(database);
  else if constexpr (std::is_same_v<T, bool>)
    return item->getBool();
  else
    return T(item->getInt16());
}

}
