#pragma once
#include "database/core/QvResBuf.h"
#include "database/ids/QvDbObjectId.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "runtime/QvString.h"
#include "runtime/QvVariant.h"

#include <cstdint>
#include <variant>

// The datum of a typed value or a data cell: a string, bool, 32-bit or 64-bit integer or
// double (the kinds of QvVariant's types), an object id (kind 10), a 2D point (11), a 3D
// point (12) or bytes (13). Setting a datum changes the kind; reading it as another kind
// throws QvError_InvalidVariantType and changes nothing. Bytes are shared with the array
// they came from until either is written.
class QvFieldVariant
{
public:
  enum Kind : int
  {
    kNone = QvVariant::typeNone,
    kString = QvVariant::typeString,
    kBool = QvVariant::typeBool,
    kInt32 = QvVariant::typeInt32,
    kInt64 = QvVariant::typeInt64,
    kDouble = QvVariant::typeDouble,
    kObjectId = 10,
    kPoint2d = 11,
    kPoint3d = 12,
    kBinary = 13,
  };

  int kind() const { return kKinds[m_value.index()]; }
  // Drops the datum: the kind becomes kNone.
  void clear() { m_value = std::monostate(); }

  void setString(const QvString& value) { m_value = value; }
  void setBool(bool value) { m_value = value; }
  void setInt32(std::int32_t value) { m_value = value; }
  void setInt64(std::int64_t value) { m_value = value; }
  void setDouble(double value) { m_value = value; }
  void setObjectId(const QvDbObjectId& value) { m_value = value; }
  void setPoint2d(const QvGePoint2d& value) { m_value = value; }
  void setPoint3d(const QvGePoint3d& value) { m_value = value; }
  void setBinary(const QvBinaryData& value) { m_value = value; }

  const QvString& getString() const { return get<QvString>(); }
  bool getBool() const { return get<bool>(); }
  std::int32_t getInt32() const { return get<std::int32_t>(); }
  std::int64_t getInt64() const { return get<std::int64_t>(); }
  double getDouble() const { return get<double>(); }
  const QvDbObjectId& getObjectId() const { return get<QvDbObjectId>(); }
  const QvGePoint2d& getPoint2d() const { return get<QvGePoint2d>(); }
  const QvGePoint3d& getPoint3d() const { return get<QvGePoint3d>(); }
  const QvBinaryData& getBinary() const { return get<QvBinaryData>(); }

private:
  template <class T> const T& get() const
  {
    if (const T* value = std::get_if<T>(&m_value))
      return *value;
    throw QvError_InvalidVariantType();
  }

  static constexpr int kKinds[] = {kNone,   kString,   kBool,    kInt32,   kInt64,
                                   kDouble, kObjectId, kPoint2d, kPoint3d, kBinary};
  std::variant<std::monostate, QvString, bool, std::int32_t, std::int64_t, double, QvDbObjectId, QvGePoint2d,
               QvGePoint3d, QvBinaryData>
      m_value;
};
