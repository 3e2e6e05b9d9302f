#pragma once
#include "database/core/QvCmColor.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/variables/QvDbHeaderVariableCatalog.h"

#include <cstdint>
#include <type_traits>

// A header variable's old value in its undo record, in the variable's undo form: an
// integer variable may be kept narrower or wider than its type, and comes back with
// its sign.
template <class T>
void writeSysVarUndoValue(QvDbDwgFiler* filer, QvSysVarUndoForm form, const T& value)
{
  if constexpr (std::is_integral_v<T>) {
    switch (form) {
    case QvSysVarUndoForm::Bool:
      filer->writeBool(value != 0);
      break;
    case QvSysVarUndoForm::Int8:
      filer->writeInt8(std::int8_t(value));
      break;
    case QvSysVarUndoForm::Int16:
      filer->writeInt16(std::int16_t(value));
      break;
    default:
      filer->writeInt32(std::int32_t(value));
      break;
    }
  }
  else if constexpr (std::is_same_v<T, double>)
    filer->writeDouble(value);
  else if constexpr (std::is_same_v<T, QvGePoint2d>)
    filer->writePoint2d(value);
  else if constexpr (std::is_same_v<T, QvGePoint3d>)
    filer->writePoint3d(value);
  else if constexpr (std::is_same_v<T, QvDbObjectId>)
    filer->writeSoftPointerId(value);
  else if constexpr (std::is_same_v<T, QvString>)
    filer->writeString(value);
  else {
    static_assert(std::is_same_v<T, QvCmColor>);
    value.writeDwgColor(filer);
  }
}

template <class T>
T readSysVarUndoValue(QvDbDwgFiler* filer, QvSysVarUndoForm form)
{
  if constexpr (std::is_same_v<T, bool>)
    return filer->readBool();
  else if constexpr (std::is_integral_v<T>) {
    switch (form) {
    case QvSysVarUndoForm::Int8:
      return T(filer->readInt8());
    case QvSysVarUndoForm::Int16:
      return T(filer->readInt16());
    default:
      return T(filer->readInt32());
    }
  }
  else if constexpr (std::is_same_v<T, double>)
    return filer->readDouble();
  else if constexpr (std::is_same_v<T, QvGePoint2d>)
    return filer->readPoint2d();
  else if constexpr (std::is_same_v<T, QvGePoint3d>)
    return filer->readPoint3d();
  else if constexpr (std::is_same_v<T, QvDbObjectId>)
    return filer->readSoftPointerId();
  else if constexpr (std::is_same_v<T, QvString>)
    return filer->readString();
  else {
    static_assert(std::is_same_v<T, QvCmColor>);
    QvCmColor color;
    color.readDwgColor(filer);
    return color;
  }
}
