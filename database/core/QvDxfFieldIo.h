#pragma once
#include "database/core/QvCmColor.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDwgFieldIo.h"
#include "database/core/QvDxfGroupCodes.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

// The DXF walkers of a field declaration (see QvDwgFieldIo.h). QvDxfOut writes the groups
// the form carries in declaration order; QvDxfIn takes one group that a reader met and
// files its value in the field that declares the code. A group's value type (from its
// code) says how its value travels: degrees for angles, the integer width, a boolean.

namespace qvdetail {

template <class T>
bool isUnset(const T& value)
{
  if constexpr (std::is_same_v<T, QvDbObjectId>)
    return value.isNullId();
  else if constexpr (std::is_same_v<T, QvString>)
    return value.isEmpty();
  else
    return false;
}

template <class T>
bool isDefault(const T& value, const QvDxfGroup& group)
{
  // Points and vectors have the zero default.
  if constexpr (std::is_arithmetic_v<T>)
    return value == T(group.defaultValue);
  else if constexpr (std::is_same_v<T, QvGePoint3d>)
    return value.coincides(QvGePoint3d::originPoint);
  else if constexpr (std::is_same_v<T, QvGeVector3d>)
    return value.isZeroLength();
  else
    return false;
}

template <class T>
void writeDxfValue(QvDbDxfFiler* filer, const QvDxfGroup& group, const T& value)
{
  const int code = group.code;
  const int type = groupCodeValueType(code);
  if constexpr (std::is_same_v<T, QvString>) {
    if (group.isName)
      filer->writeName(code, value);
    else
      filer->writeString(code, value);
  }
  else if constexpr (std::is_same_v<T, QvCmColor>) {
    value.writeDxfColor(filer, code - 62);
  }
  else if constexpr (std::is_same_v<T, QvDbObjectId>) {
    filer->writeObjectId(code, value);
  }
  else if constexpr (std::is_floating_point_v<T>) {
    if (type == kDxfAngle)
      filer->writeAngle(code, value, group.digits);
    else
      filer->writeDouble(code, value, group.digits);
  }
  else if constexpr (std::is_arithmetic_v<T>) {
    const auto stored = value ^ group.invertedBits;
    if (type == kDxfBool)
      filer->writeBool(code, stored != 0);
    else if (type == kDxfInt8 && std::is_unsigned_v<T>)
      filer->writeUInt8(code, std::uint8_t(stored));
    else if (type == kDxfInt8)
      filer->writeInt8(code, std::int8_t(stored));
    else if (type == kDxfInt32)
      filer->writeInt32(code, std::int32_t(stored));
    else
      filer->writeInt16(code, std::int16_t(stored));
  }
  else if constexpr (std::is_same_v<T, QvGePoint2d>) {
    filer->writePoint2d(code, value, group.digits);
  }
  else if constexpr (std::is_same_v<T, QvGePoint3d>) {
    filer->writePoint3d(code, value, group.digits);
  }
  else if constexpr (std::is_same_v<T, QvGeVector2d>) {
    filer->writeVector2d(code, value, group.digits);
  }
  else {
    static_assert(std::is_same_v<T, QvGeVector3d>);
    filer->writeVector3d(code, value, group.digits);
  }
}

template <class T>
void readDxfValue(QvDbDxfFiler* filer, const QvDxfGroup& group, T& value)
{
  const int code = group.code;
  const int type = groupCodeValueType(code);
  if constexpr (std::is_same_v<T, QvString>) {
    value = filer->readString();
  }
  else if constexpr (std::is_same_v<T, QvCmColor>) {
    filer->pushBackItem();
    value.readDxfColor(filer, code - 62);
  }
  else if constexpr (std::is_same_v<T, QvDbObjectId>) {
    value = filer->readObjectId();
  }
  else if constexpr (std::is_floating_point_v<T>) {
    value = type == kDxfAngle ? filer->readAngle() : filer->readDouble();
  }
  else if constexpr (std::is_arithmetic_v<T>) {
    std::int32_t stored;
    if (type == kDxfBool)
      stored = filer->readBool();
    else if (type == kDxfInt8 && std::is_unsigned_v<T>)
      stored = filer->readUInt8();
    else if (type == kDxfInt8)
      stored = filer->readInt8();
    else if (type == kDxfInt32)
      stored = filer->readInt32();
    else
      stored = filer->readInt16();
    value = T(stored ^ group.invertedBits);
  }
  else if constexpr (std::is_same_v<T, QvGePoint2d>) {
    value = filer->readPoint2d();
  }
  else if constexpr (std::is_same_v<T, QvGePoint3d>) {
    value = filer->readPoint3d();
  }
  else if constexpr (std::is_same_v<T, QvGeVector2d>) {
    value = filer->readVector2d();
  }
  else {
    value = filer->readVector3d();
  }
}

}

class QvDxfOut
{
public:
  static constexpr bool kReading = false;
  static constexpr bool kDwg = false;

  QvDxfOut(QvDbDxfFiler* filer, QvDxfForm form)
      : m_filer(filer), m_form(form)
  {
  }
  QvDbDxfFiler* filer() const { return m_filer; }
  int version() const { return m_filer->dwgVersion(); }
  int filerKind() const { return m_filer->filerKind(); }
  static bool when(bool condition) { return condition; }

  template <class T>
  void field(const T& value, const QvDxfGroup& group)
  {
    if (!group.inDxf(m_form) || (group.skipUnset && qvdetail::isUnset(value)))
      return;
    if (group.hasDefault && !m_filer->includesDefaultValues() && qvdetail::isDefault(value, group))
      return;
    qvdetail::writeDxfValue(m_filer, group, value);
  }
  void boolean(const bool& value, const QvDxfGroup& group = {}) { field(value, group); }
  void uint8(const std::uint8_t& value, const QvDxfGroup& group = {}) { field(value, group); }
  void int16(const std::int16_t& value, const QvDxfGroup& group = {}) { field(value, group); }
  void int32(const std::int32_t& value, const QvDxfGroup& group = {}) { field(value, group); }
  void real(const double& value, const QvDxfGroup& group = {}) { field(value, group); }
  // DXF has one form of a double: the DWG raw form files as any other.
  void rawReal(const double& value, const QvDxfGroup& group = {}) { field(value, group); }
  void string(const QvString& value, const QvDxfGroup& group = {}) { field(value, group); }
  void point2d(const QvGePoint2d& value, const QvDxfGroup& group = {}) { field(value, group); }
  void point3d(const QvGePoint3d& value, const QvDxfGroup& group = {}) { field(value, group); }
  void vector2d(const QvGeVector2d& value, const QvDxfGroup& group = {}) { field(value, group); }
  void vector3d(const QvGeVector3d& value, const QvDxfGroup& group = {}) { field(value, group); }
  void softPointer(const QvDbObjectId& id, const QvDxfGroup& group = {}) { field(id, group); }
  void hardPointer(const QvDbObjectId& id, const QvDxfGroup& group = {}) { field(id, group); }
  void softOwner(const QvDbObjectId& id, const QvDxfGroup& group = {}) { field(id, group); }
  void hardOwner(const QvDbObjectId& id, const QvDxfGroup& group = {}) { field(id, group); }
  void color(const QvCmColor& value, const QvDxfGroup& group = {}) { field(value, group); }
  void binary(const QvBinaryData& data, const QvDxfGroup& group = {})
  {
    if (!group.inDxf(m_form))
      return;
    for (std::uint32_t offset = 0; offset < data.length(); offset += kBinaryChunk)
      m_filer->writeBinaryChunk(group.code, data.begin() + offset, std::min(kBinaryChunk, data.length() - offset));
  }
  template <class Array, class ElementFields>
  void elements(const Array& items, ElementFields fields, const QvDxfGroup& first)
  {
    if (!first.inDxf(m_form))
      return;
    for (const auto& item : items)
      fields(*this, item);
  }
  template <class F, class T>
  void flagBit(const F& flags, T bit, const QvDxfGroup& group = {})
  {
    field((flags & bit) != 0, group);
  }
  template <class F, class T>
  void int16Flag(const F& flags, T bit, const QvDxfGroup& group = {})
  {
    flagBit(flags, bit, group);
  }
  template <class F, class T>
  void uint8Bits(const F& flags, T mask, const QvDxfGroup& group = {})
  {
    field(std::uint8_t(flags & mask), group);
  }
  template <class T>
  void int32As(const T& value, const QvDxfGroup& group = {})
  {
    field(value, group);
  }
  template <class T>
  void int16As(const T& value, const QvDxfGroup& group = {})
  {
    field(value, group);
  }
  template <class T>
  void uint8As(const T& value, const QvDxfGroup& group = {})
  {
    field(value, group);
  }
  template <class Read, class Write>
  void dwg(Read&&, Write&&)
  {
  }
  template <class Read, class Write>
  void dxf(const QvDxfGroup& group, Read&&, Write&& write)
  {
    dxfOut(group, write);
  }
  template <class Write>
  void dxfOut(const QvDxfGroup& group, Write&& write)
  {
    if (group.inDxf(m_form))
      write(m_filer);
  }

private:
  static constexpr std::uint32_t kBinaryChunk = 127;

  QvDbDxfFiler* m_filer;
  QvDxfForm m_form;
};

class QvDxfIn
{
public:
  static constexpr bool kReading = true;
  static constexpr bool kDwg = false;

  QvDxfIn(QvDbDxfFiler* filer, int code, QvDxfForm form)
      : m_filer(filer), m_code(code), m_form(form)
  {
  }
  QvDbDxfFiler* filer() const { return m_filer; }
  // A reader takes the groups of every version, in any order: it visits every branch.
  static int version() { return kDwgUnknown; }
  int filerKind() const { return m_filer->filerKind(); }
  static bool when(bool) { return true; }
  // Whether a field took the group.
  bool taken() const { return m_taken; }

  template <class T>
  void field(T& value, const QvDxfGroup& group)
  {
    take(value, group);
  }
  void boolean(bool& value, const QvDxfGroup& group = {}) { field(value, group); }
  void uint8(std::uint8_t& value, const QvDxfGroup& group = {}) { field(value, group); }
  void int16(std::int16_t& value, const QvDxfGroup& group = {}) { field(value, group); }
  void int32(std::int32_t& value, const QvDxfGroup& group = {}) { field(value, group); }
  void real(double& value, const QvDxfGroup& group = {}) { field(value, group); }
  void rawReal(double& value, const QvDxfGroup& group = {}) { field(value, group); }
  void string(QvString& value, const QvDxfGroup& group = {}) { field(value, group); }
  void point2d(QvGePoint2d& value, const QvDxfGroup& group = {}) { field(value, group); }
  void point3d(QvGePoint3d& value, const QvDxfGroup& group = {}) { field(value, group); }
  void vector2d(QvGeVector2d& value, const QvDxfGroup& group = {}) { field(value, group); }
  void vector3d(QvGeVector3d& value, const QvDxfGroup& group = {}) { field(value, group); }
  void softPointer(QvDbObjectId& id, const QvDxfGroup& group = {}) { field(id, group); }
  void hardPointer(QvDbObjectId& id, const QvDxfGroup& group = {}) { field(id, group); }
  void softOwner(QvDbObjectId& id, const QvDxfGroup& group = {}) { field(id, group); }
  void hardOwner(QvDbObjectId& id, const QvDxfGroup& group = {}) { field(id, group); }
  void color(QvCmColor& value, const QvDxfGroup& group = {}) { field(value, group); }
  void binary(QvBinaryData& data, const QvDxfGroup& group = {})
  {
    if (!claims(group))
      return;
    QvBinaryData chunk;
    m_filer->readBinaryChunk(chunk);
    for (std::uint8_t byte : chunk)
      data.append(byte);
  }
  template <class Array, class ElementFields>
  void elements(Array& items, ElementFields fields, const QvDxfGroup& first)
  {
    if (m_taken)
      return;
    if (first.code == m_code && (first.forms & m_form))
      items.append(typename Array::value_type());
    else if (items.isEmpty())
      return;
    QvDxfIn element(m_filer, m_code, m_form);
    fields(element, items.lastItemMutable());
    m_taken = element.taken();
  }
  template <class F, class T>
  void flagBit(F& flags, T bit, const QvDxfGroup& group = {})
  {
    std::int32_t value = 0;
    if (take(value, group))
      flags = value != 0 ? F(flags | bit) : F(flags & ~bit);
  }
  template <class F, class T>
  void int16Flag(F& flags, T bit, const QvDxfGroup& group = {})
  {
    flagBit(flags, bit, group);
  }
  template <class F, class T>
  void uint8Bits(F& flags, T mask, const QvDxfGroup& group = {})
  {
    std::uint8_t value = 0;
    if (take(value, group))
      flags = F((flags & ~mask) | (value & mask));
  }
  template <class T>
  void int32As(T& value, const QvDxfGroup& group = {})
  {
    field(value, group);
  }
  template <class T>
  void int16As(T& value, const QvDxfGroup& group = {})
  {
    field(value, group);
  }
  template <class T>
  void uint8As(T& value, const QvDxfGroup& group = {})
  {
    field(value, group);
  }
  template <class Read, class Write>
  void dwg(Read&&, Write&&)
  {
  }
  template <class Read, class Write>
  void dxf(const QvDxfGroup& group, Read&& read, Write&&)
  {
    if (claims(group))
      read(m_filer);
  }
  template <class Write>
  void dxfOut(const QvDxfGroup&, Write&&)
  {
  }

private:
  // Reads the group into the value when the field declares its code; answers whether it did.
  template <class T>
  bool take(T& value, const QvDxfGroup& group)
  {
    if (!claims(group))
      return false;
    qvdetail::readDxfValue(m_filer, group, value);
    return true;
  }
  bool claims(const QvDxfGroup& group)
  {
    if (m_taken || group.code != m_code || !(group.forms & m_form))
      return false;
    m_taken = true;
    return true;
  }

  QvDbDxfFiler* m_filer;
  int m_code;
  QvDxfForm m_form;
  bool m_taken = false;
};

// A declaration is a type whose call operator visits the fields as (io, data); these run
// it over each filer.
template <class Fields, class Impl>
void readDwgFields(QvDbDwgFiler* filer, Impl& data)
{
  QvDwgIn io(filer);
  Fields{}(io, data);
}

template <class Fields, class Impl>
void writeDwgFields(QvDbDwgFiler* filer, const Impl& data)
{
  QvDwgOut io(filer);
  Fields{}(io, data);
}

// False when no field declares the code: the value is then left for the caller.
template <class Fields, class Impl>
bool readDxfFields(QvDbDxfFiler* filer, int code, QvDxfForm form, Impl& data)
{
  QvDxfIn io(filer, code, form);
  Fields{}(io, data);
  return io.taken();
}

template <class Fields, class Impl>
void writeDxfFields(QvDbDxfFiler* filer, QvDxfForm form, const Impl& data)
{
  QvDxfOut io(filer, form);
  Fields{}(io, data);
}

// The section of a class in the current form: its subclass marker, then its groups. A
// reader without the marker in front reads nothing and answers false; groups no field
// declares are passed over.
template <class Fields, class Impl>
bool readDxfSection(QvDbDxfFiler* filer, const QvString& marker, Impl& data)
{
  if (!filer->atSubclass(marker))
    return false;
  while (!filer->atFieldsEnd())
    readDxfFields<Fields>(filer, filer->nextCode(), kDxfCurrent, data);
  return true;
}

template <class Fields, class Impl>
void writeDxfSection(QvDbDxfFiler* filer, const QvString& marker, const Impl& data)
{
  filer->writeSubclassMarker(marker);
  writeDxfFields<Fields>(filer, kDxfCurrent, data);
}
