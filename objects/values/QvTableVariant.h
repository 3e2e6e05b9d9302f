#pragma once
#include "database/core/QvCmColor.h"
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvString.h"
#include "runtime/QvVariant.h"

#include <cstdint>
#include <variant>

// A data format: data type, unit type and format text.
struct QvTableFormat
{
  std::int32_t dataType = 0;
  std::int32_t unitType = 0;
  QvString format;

  friend bool operator==(const QvTableFormat& a, const QvTableFormat& b)
  {
    return a.dataType == b.dataType && a.unitType == b.unitType && a.format == b.format;
  }
};

// The value of one table property: a bool, 16-bit integer or double (the kinds of
// QvVariant's types), a colour (kind 10), an object id (11) or a format (12). Reading
// it as another kind throws QvError_InvalidVariantType.
class QvTableVariant
{
public:
  enum Kind : int
  {
    kNone = QvVariant::typeNone,
    kBool = QvVariant::typeBool,
    kInt16 = QvVariant::typeInt16,
    kDouble = QvVariant::typeDouble,
    kColor = 10,
    kObjectId = 11,
    kFormat = 12,
  };

  QvTableVariant() = default;
  explicit QvTableVariant(bool value) : m_value(value) {}
  explicit QvTableVariant(std::int16_t value) : m_value(value) {}
  explicit QvTableVariant(double value) : m_value(value) {}
  explicit QvTableVariant(const QvCmColor& value) : m_value(value) {}
  explicit QvTableVariant(const QvDbObjectId& value) : m_value(value) {}
  explicit QvTableVariant(const QvTableFormat& value) : m_value(value) {}

  int kind() const { return kKinds[m_value.index()]; }

  bool getBool() const { return get<bool>(); }
  std::int16_t getInt16() const { return get<std::int16_t>(); }
  double getDouble() const { return get<double>(); }
  const QvCmColor& getColor() const { return get<QvCmColor>(); }
  const QvDbObjectId& getObjectId() const { return get<QvDbObjectId>(); }
  const QvTableFormat& getKind12Value() const { return get<QvTableFormat>(); }
  void setColor(const QvCmColor& value) { m_value = value; }
  void setObjectId(const QvDbObjectId& value) { m_value = value; }
  void setKind12Value(const QvTableFormat& value) { m_value = value; }

  friend bool operator==(const QvTableVariant& a, const QvTableVariant& b) { return a.m_value == b.m_value; }

private:
  template <class T>
  const T& get() const
  {
    if (const T* value = std::get_if<T>(&m_value))
      return *value;
    throw QvError_InvalidVariantType();
  }

  static constexpr int kKinds[] = {kNone, kBool, kInt16, kDouble, kColor, kObjectId, kFormat};
  std::variant<std::monostate, bool, std::int16_t, double, QvCmColor, QvDbObjectId, QvTableFormat> m_value;
};
