#pragma once
#include "database/core/QvCmColor.h"
#include "database/core/QvDbDxfFiler.h"

#include <cstdint>
#include <span>
#include <type_traits>
#include <variant>

// How a field travels in DXF.
enum class QvDxfValue : std::uint8_t
{
  kReal,
  kAngle,
  // A 2D or 3D point or vector, by the field's type.
  kPoint,
  // The same with 16 significant digits.
  kPrecisePoint,
  kInt16,
  kUInt8,
  kInt32,
  // The 290 range: a boolean group.
  kBool,
  kString,
  kId,
  // View-mode flags: the front-clip-at-eye bit goes out and comes in inverted.
  kViewMode,
  // A colour: its index at the code, the true colour and names at code + 358 and + 368.
  kColor,
};

// Which forms of DXF carry a field.
enum QvDxfForm : std::uint8_t
{
  kDxfCurrent = 0x1,
  kDxfR12 = 0x2,
  kDxfBoth = kDxfCurrent | kDxfR12,
};

// One field of a record in DXF: its group, how its value travels, the member it lives
// in, the forms and versions that carry it. A record declares its fields once, in output
// order, and its DXF reader and writer both walk the table. A field with a write or read
// routine of its own uses that instead of the member.
template <class Impl>
struct QvDxfField
{
  using Member = std::variant<double Impl::*, QvGePoint2d Impl::*, QvGePoint3d Impl::*, QvGeVector2d Impl::*,
                              QvGeVector3d Impl::*, bool Impl::*, std::uint8_t Impl::*, std::int16_t Impl::*,
                              std::uint16_t Impl::*, std::int32_t Impl::*, QvString Impl::*, QvDbObjectId Impl::*,
                              QvCmColor Impl::*>;

  std::int16_t code;
  QvDxfValue value;
  Member member;
  std::uint8_t forms = kDxfBoth;
  // Written only from this file version on.
  std::int16_t fromVersion = 0;
  // Written only when this answers true.
  bool (*when)(const Impl& record, QvDbDxfFiler* filer) = nullptr;
  void (*write)(const Impl& record, QvDbDxfFiler* filer) = nullptr;
  void (*read)(Impl& record, QvDbDxfFiler* filer) = nullptr;
};

namespace qvdetail {

template <class T>
void writeDxfValue(QvDbDxfFiler* filer, int code, QvDxfValue value, const T& field)
{
  if constexpr (std::is_same_v<T, QvString>) {
    filer->writeString(code, field);
  }
  else if constexpr (std::is_same_v<T, QvCmColor>) {
    field.writeDxfColor(filer, code - 62);
  }
  else if constexpr (std::is_same_v<T, QvDbObjectId>) {
    filer->writeObjectId(code, field);
  }
  else if constexpr (std::is_same_v<T, double>) {
    if (value == QvDxfValue::kAngle)
      filer->writeAngle(code, field);
    else
      filer->writeDouble(code, field);
  }
  else if constexpr (std::is_arithmetic_v<T>) {
    switch (value) {
    case QvDxfValue::kUInt8:
      filer->writeUInt8(code, std::uint8_t(field));
      break;
    case QvDxfValue::kInt32:
      filer->writeInt32(code, std::int32_t(field));
      break;
    case QvDxfValue::kBool:
      filer->writeBool(code, field != 0);
      break;
    case QvDxfValue::kViewMode:
      filer->writeInt16(code, std::int16_t(field ^ 0x10));
      break;
    default:
      filer->writeInt16(code, std::int16_t(field));
      break;
    }
  }
  else {
    const int precision = value == QvDxfValue::kPrecisePoint ? 16 : -1;
    if constexpr (std::is_same_v<T, QvGePoint2d>)
      filer->writePoint2d(code, field, precision);
    else if constexpr (std::is_same_v<T, QvGePoint3d>)
      filer->writePoint3d(code, field, precision);
    else if constexpr (std::is_same_v<T, QvGeVector2d>)
      filer->writeVector2d(code, field, precision);
    else
      filer->writeVector3d(code, field, precision);
  }
}

template <class T>
void readDxfValue(QvDbDxfFiler* filer, int code, QvDxfValue value, T& field)
{
  if constexpr (std::is_same_v<T, QvString>) {
    field = filer->readString();
  }
  else if constexpr (std::is_same_v<T, QvCmColor>) {
    filer->pushBackItem();
    field.readDxfColor(filer, code - 62);
  }
  else if constexpr (std::is_same_v<T, QvDbObjectId>) {
    field = filer->readObjectId();
  }
  else if constexpr (std::is_same_v<T, double>) {
    field = value == QvDxfValue::kAngle ? filer->readAngle() : filer->readDouble();
  }
  else if constexpr (std::is_same_v<T, bool>) {
    field = value == QvDxfValue::kBool ? filer->readBool() : filer->readInt16() != 0;
  }
  else if constexpr (std::is_arithmetic_v<T>) {
    switch (value) {
    case QvDxfValue::kUInt8:
      field = T(filer->readUInt8());
      break;
    case QvDxfValue::kInt32:
      field = T(filer->readInt32());
      break;
    case QvDxfValue::kBool:
      field = T(filer->readBool());
      break;
    case QvDxfValue::kViewMode:
      field = T((filer->readInt16() ^ 0x10) & 0xFF);
      break;
    default:
      field = T(filer->readInt16());
      break;
    }
  }
  else if constexpr (std::is_same_v<T, QvGePoint2d>) {
    field = filer->readPoint2d();
  }
  else if constexpr (std::is_same_v<T, QvGePoint3d>) {
    field = filer->readPoint3d();
  }
  else if constexpr (std::is_same_v<T, QvGeVector2d>) {
    field = filer->readVector2d();
  }
  else {
    field = filer->readVector3d();
  }
}

}

// Writes the fields the form and the filer's version carry, in table order.
template <class Impl>
void writeDxfFields(QvDbDxfFiler* filer, const Impl& record, std::span<const QvDxfField<Impl>> fields,
                    QvDxfForm form)
{
  const int version = filer->dwgVersion();
  for (const QvDxfField<Impl>& field : fields) {
    if (!(field.forms & form) || version < field.fromVersion || (field.when && !field.when(record, filer)))
      continue;
    if (field.write)
      field.write(record, filer);
    else
      std::visit([&](auto member) { qvdetail::writeDxfValue(filer, field.code, field.value, record.*member); },
                 field.member);
  }
}

// Reads the value of a group the form carries into its field; false when no field of
// the table has the code (the value is then left for the caller).
template <class Impl>
bool readDxfField(QvDbDxfFiler* filer, int code, Impl& record, std::span<const QvDxfField<Impl>> fields,
                  QvDxfForm form)
{
  for (const QvDxfField<Impl>& field : fields) {
    if (field.code != code || !(field.forms & form))
      continue;
    if (field.read)
      field.read(record, filer);
    else
      std::visit([&](auto member) { qvdetail::readDxfValue(filer, code, field.value, record.*member); },
                 field.member);
    return true;
  }
  return false;
}
