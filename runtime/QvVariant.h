#pragma once
#include "runtime/QvAnsiString.h"
#include "runtime/QvArray.h"
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

#include <cstddef>
#include <cstdint>
#include <new>

using QvStringArray = QvArray<QvString, QvObjectsAllocator<QvString>>;
using QvAnsiStringArray = QvArray<QvAnsiString, QvObjectsAllocator<QvAnsiString>>;
using QvRxObjectPtrArray = QvArray<QvRxObjectPtr, QvObjectsAllocator<QvRxObjectPtr>>;
using QvBoolArray = QvArray<bool, QvMemoryAllocator<bool>>;
using QvInt8Array = QvArray<std::int8_t, QvMemoryAllocator<std::int8_t>>;
using QvInt16Array = QvArray<std::int16_t, QvMemoryAllocator<std::int16_t>>;
using QvInt32Array = QvArray<std::int32_t, QvMemoryAllocator<std::int32_t>>;
using QvInt64Array = QvArray<std::int64_t, QvMemoryAllocator<std::int64_t>>;
using QvDoubleArray = QvArray<double, QvMemoryAllocator<double>>;

// A variant read or copied as a type it does not hold.
class QvError_InvalidVariantType : public QvError
{
public:
  QvError_InvalidVariantType()
      : QvError(eInvalidResBuf)
  {
  }
};

// One value of a type chosen at run time: a base type in the low bits, typeArray
// for an array of it, typeByRef for an unowned pointer to it.
class QvVariant
{
public:
  enum Type : int
  {
    typeNone = 0,
    typeString = 1,
    typeBool = 2,
    typeInt8 = 3,
    typeInt16 = 4,
    typeInt32 = 5,
    typeInt64 = 6,
    typeDouble = 7,
    typeAnsiString = 8,
    typeObject = 9,
    typeByRef = 0x40,
    typeArray = 0x80,
  };

  // How one tag's value is built and destroyed in the value slot.
  struct TypeFactory
  {
    void (*construct)(void* place);
    void (*destroy)(void* place);
  };
  static const TypeFactory* variantFactoryFor(int type);

  QvVariant() = default;
  QvVariant(const QvVariant& other) { assign(other); }
  QvVariant& operator=(const QvVariant& other)
  {
    if (this != &other)
      assign(other);
    return *this;
  }
  virtual ~QvVariant();

  int type() const { return m_type; }
  bool isArray() const { return (m_type & typeArray) != 0; }
  bool isByRef() const { return (m_type & typeByRef) != 0; }
  QvVariant& assign(const QvVariant& other);

  QvVariant& storeString(const QvString& value);
  QvVariant& storeBool(bool value);
  QvVariant& storeInt8(std::int8_t value);
  QvVariant& storeInt16(std::int16_t value);
  QvVariant& storeInt32(std::int32_t value);
  QvVariant& storeInt64(std::int64_t value);
  QvVariant& storeDouble(double value);
  QvVariant& storeAnsiString(const QvAnsiString& value);
  QvVariant& storeObject(QvRxObject* value);
  QvVariant& storeStringArray(const QvStringArray& value);
  QvVariant& storeBoolArray(const QvBoolArray& value);
  QvVariant& storeInt8Array(const QvInt8Array& value);
  QvVariant& storeInt16Array(const QvInt16Array& value);
  QvVariant& storeInt32Array(const QvInt32Array& value);
  QvVariant& storeInt64Array(const QvInt64Array& value);
  QvVariant& storeDoubleArray(const QvDoubleArray& value);
  QvVariant& storeAnsiStringArray(const QvAnsiStringArray& value);
  QvVariant& storeObjectArray(const QvRxObjectPtrArray& value);

  // Unowned pointer to a value or array of one of the types above.
  template <class V>
  QvVariant& storeRef(V* pointer);
  template <class V>
  V* readRef() const;

  const QvString& readString() const;
  const QvAnsiString& readAnsiString() const;
  const QvRxObjectPtr& readObject() const;
  bool readBool() const;
  std::int8_t readInt8() const;
  std::int16_t readInt16() const;
  std::int32_t readInt32() const;
  std::int64_t readInt64() const;
  double readDouble() const;
  const QvStringArray& readStringArray() const;
  const QvBoolArray& readBoolArray() const;
  const QvInt8Array& readInt8Array() const;
  const QvInt16Array& readInt16Array() const;
  const QvInt32Array& readInt32Array() const;
  const QvInt64Array& readInt64Array() const;
  const QvDoubleArray& readDoubleArray() const;
  const QvAnsiStringArray& readAnsiStringArray() const;
  const QvRxObjectPtrArray& readObjectArray() const;

protected:
  // Destroys the value of the current type and constructs an empty one of the new
  // type; types sharing a factory keep the slot's bytes. Derived variants handle
  // their own types and pass the others on.
  virtual void changeType(int newType);
  // The type change with the factories that `factoryOf` gives for the current and the new
  // type.
  void switchType(int newType, const TypeFactory* (*factoryOf)(int type));

  template <class V>
  V& slotAs()
  {
    return *reinterpret_cast<V*>(m_slot);
  }
  template <class V>
  const V& slotAs() const
  {
    return *reinterpret_cast<const V*>(m_slot);
  }
  void requireType(int type) const;
  void requireTypeIn(int lowest, int highest) const;
  // A value of a derived variant's own type: stored after the type change, read after the
  // type check.
  template <class V>
  void storeOwn(int type, const V& value)
  {
    changeType(type);
    slotAs<V>() = value;
  }
  template <class V>
  const V& readOwn(int type) const
  {
    requireType(type);
    return slotAs<V>();
  }

private:
  template <class V>
  static constexpr int baseTypeOf();

  // Room for the largest value of a derived variant's own types (a 3D point).
  static constexpr std::size_t kSlotSize = 24;

  int m_type = typeNone;
  alignas(8) unsigned char m_slot[kSlotSize] = {};
};

// The factory of a value that is an object of class V: built by its default constructor,
// destroyed by its destructor. A null place is ignored.
template <class V>
inline constexpr QvVariant::TypeFactory kVariantObjectFactory{
    [](void* place) {
      if (place)
        new (place) V();
    },
    [](void* place) {
      if (place)
        static_cast<V*>(place)->~V();
    }};

// A counted runtime object that is also a variant.
class QvRxVariant : public QvRxObject, public QvVariant
{
};

template <class V>
constexpr int QvVariant::baseTypeOf()
{
  if constexpr (std::is_same_v<V, QvString>) return typeString;
  else if constexpr (std::is_same_v<V, bool>) return typeBool;
  else if constexpr (std::is_same_v<V, std::int8_t>) return typeInt8;
  else if constexpr (std::is_same_v<V, std::int16_t>) return typeInt16;
  else if constexpr (std::is_same_v<V, std::int32_t>) return typeInt32;
  else if constexpr (std::is_same_v<V, std::int64_t>) return typeInt64;
  else if constexpr (std::is_same_v<V, double>) return typeDouble;
  else if constexpr (std::is_same_v<V, QvAnsiString>) return typeAnsiString;
  else if constexpr (std::is_same_v<V, QvRxObjectPtr>) return typeObject;
  else if constexpr (std::is_same_v<V, QvStringArray>) return typeArray | typeString;
  else if constexpr (std::is_same_v<V, QvBoolArray>) return typeArray | typeBool;
  else if constexpr (std::is_same_v<V, QvInt8Array>) return typeArray | typeInt8;
  else if constexpr (std::is_same_v<V, QvInt16Array>) return typeArray | typeInt16;
  else if constexpr (std::is_same_v<V, QvInt32Array>) return typeArray | typeInt32;
  else if constexpr (std::is_same_v<V, QvInt64Array>) return typeArray | typeInt64;
  else if constexpr (std::is_same_v<V, QvDoubleArray>) return typeArray | typeDouble;
  else if constexpr (std::is_same_v<V, QvAnsiStringArray>) return typeArray | typeAnsiString;
  else if constexpr (std::is_same_v<V, QvRxObjectPtrArray>) return typeArray | typeObject;
  else static_assert(sizeof(V) == 0, "not a variant value type");
}

template <class V>
QvVariant& QvVariant::storeRef(V* pointer)
{
  changeType(typeByRef | baseTypeOf<V>());
  slotAs<V*>() = pointer;
  return *this;
}

template <class V>
V* QvVariant::readRef() const
{
  requireType(typeByRef | baseTypeOf<V>());
  return slotAs<V*>();
}
