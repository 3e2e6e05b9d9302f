#include "runtime/QvVariant.h"

#include <cstring>

namespace {

void constructNothing(void*) {}
void destroyNothing(void*) {}
template <class V>
void zeroSlot(void* place)
{
  std::memset(place, 0, 8);
}

constexpr QvVariant::TypeFactory kVoidFactory{&constructNothing, &destroyNothing};
// Each plain type starts on a zeroed slot. 64-bit integers and unowned pointers share
// one factory, so a change between them keeps the slot's bytes.
template <class V>
constexpr QvVariant::TypeFactory kMemoryFactory{&zeroSlot<V>, &destroyNothing};

const QvVariant::TypeFactory* const kBaseFactories[] = {
    &kVoidFactory,
    &kVariantObjectFactory<QvString>,
    &kMemoryFactory<bool>,
    &kMemoryFactory<std::int8_t>,
    &kMemoryFactory<std::int16_t>,
    &kMemoryFactory<std::int32_t>,
    &kMemoryFactory<std::int64_t>,
    &kMemoryFactory<double>,
    &kVariantObjectFactory<QvAnsiString>,
    &kVariantObjectFactory<QvRxObjectPtr>,
};

const QvVariant::TypeFactory* const kArrayFactories[] = {
    &kVariantObjectFactory<QvStringArray>,
    &kVariantObjectFactory<QvBoolArray>,
    &kVariantObjectFactory<QvInt8Array>,
    &kVariantObjectFactory<QvInt16Array>,
    &kVariantObjectFactory<QvInt32Array>,
    &kVariantObjectFactory<QvInt64Array>,
    &kVariantObjectFactory<QvDoubleArray>,
    &kVariantObjectFactory<QvAnsiStringArray>,
    &kVariantObjectFactory<QvRxObjectPtrArray>,
};

static_assert(sizeof(QvString) <= 8 && sizeof(QvAnsiString) <= 8 && sizeof(QvRxObjectPtr) <= 8 &&
              sizeof(QvStringArray) <= 8);

}

const QvVariant::TypeFactory* QvVariant::variantFactoryFor(int type)
{
  const int base = type & ~(typeArray | typeByRef);
  if (type >= typeNone && type <= typeObject)
    return kBaseFactories[type];
  if (base < typeString || base > typeObject)
    return nullptr;
  if ((type & typeByRef) != 0 && (type & ~(typeArray | typeByRef | 0x0F)) == 0)
    return &kMemoryFactory<std::int64_t>;
  if (type == (typeArray | base))
    return kArrayFactories[base - 1];
  return nullptr;
}

QvVariant::~QvVariant()
{
  QvVariant::changeType(typeNone);
}

void QvVariant::changeType(int newType)
{
  switchType(newType, &variantFactoryFor);
}

void QvVariant::switchType(int newType, const TypeFactory* (*factoryOf)(int type))
{
  const TypeFactory* current = factoryOf(m_type);
  const TypeFactory* next = factoryOf(newType);
  if (current != next) {
    if (current)
      current->destroy(m_slot);
    if (next)
      next->construct(m_slot);
  }
  m_type = newType;
}

void QvVariant::requireType(int type) const
{
  if (m_type != type)
    throw QvError_InvalidVariantType();
}

void QvVariant::requireTypeIn(int lowest, int highest) const
{
  if (m_type < lowest || m_type > highest)
    throw QvError_InvalidVariantType();
}

QvVariant& QvVariant::assign(const QvVariant& other)
{
  switch (other.m_type) {
  case typeNone: changeType(typeNone); return *this;
  case typeString: return storeString(other.readString());
  case typeBool: return storeBool(other.readBool());
  case typeInt8: return storeInt8(other.readInt8());
  case typeInt16: return storeInt16(other.readInt16());
  case typeInt32: return storeInt32(other.readInt32());
  case typeInt64: return storeInt64(other.readInt64());
  case typeDouble: return storeDouble(other.readDouble());
  case typeAnsiString: return storeAnsiString(other.readAnsiString());
  case typeObject: return storeObject(other.readObject().get());
  case typeArray | typeString: return storeStringArray(other.readStringArray());
  case typeArray | typeBool: return storeBoolArray(other.readBoolArray());
  case typeArray | typeInt8: return storeInt8Array(other.readInt8Array());
  case typeArray | typeInt16: return storeInt16Array(other.readInt16Array());
  case typeArray | typeInt32: return storeInt32Array(other.readInt32Array());
  case typeArray | typeInt64: return storeInt64Array(other.readInt64Array());
  case typeArray | typeDouble: return storeDoubleArray(other.readDoubleArray());
  case typeArray | typeAnsiString: return storeAnsiStringArray(other.readAnsiStringArray());
  case typeArray | typeObject: return storeObjectArray(other.readObjectArray());
  default:
    if (!other.isByRef() || !variantFactoryFor(other.m_type))
      throw QvError_InvalidVariantType();
    changeType(other.m_type);
    slotAs<void*>() = other.slotAs<void*>();
    return *this;
  }
}

#define QV_VARIANT_STORE(Name, ValueType, TypeTag)     \
  QvVariant& QvVariant::Name(const ValueType& value)   \
  {                                                    \
    changeType(TypeTag);                               \
    slotAs<ValueType>() = value;                       \
    return *this;                                      \
  }
#define QV_VARIANT_STORE_PLAIN(Name, ValueType, TypeTag) \
  QvVariant& QvVariant::Name(ValueType value)            \
  {                                                      \
    changeType(TypeTag);                                 \
    slotAs<ValueType>() = value;                         \
    return *this;                                        \
  }

QV_VARIANT_STORE(storeString, QvString, typeString)
QV_VARIANT_STORE(storeAnsiString, QvAnsiString, typeAnsiString)
QV_VARIANT_STORE(storeStringArray, QvStringArray, typeArray | typeString)
QV_VARIANT_STORE(storeBoolArray, QvBoolArray, typeArray | typeBool)
QV_VARIANT_STORE(storeInt8Array, QvInt8Array, typeArray | typeInt8)
QV_VARIANT_STORE(storeInt16Array, QvInt16Array, typeArray | typeInt16)
QV_VARIANT_STORE(storeInt32Array, QvInt32Array, typeArray | typeInt32)
QV_VARIANT_STORE(storeInt64Array, QvInt64Array, typeArray | typeInt64)
QV_VARIANT_STORE(storeDoubleArray, QvDoubleArray, typeArray | typeDouble)
QV_VARIANT_STORE(storeAnsiStringArray, QvAnsiStringArray, typeArray | typeAnsiString)
QV_VARIANT_STORE(storeObjectArray, QvRxObjectPtrArray, typeArray | typeObject)
QV_VARIANT_STORE_PLAIN(storeBool, bool, typeBool)
QV_VARIANT_STORE_PLAIN(storeInt8, std::int8_t, typeInt8)
QV_VARIANT_STORE_PLAIN(storeInt16, std::int16_t, typeInt16)
QV_VARIANT_STORE_PLAIN(storeInt32, std::int32_t, typeInt32)
QV_VARIANT_STORE_PLAIN(storeInt64, std::int64_t, typeInt64)
QV_VARIANT_STORE_PLAIN(storeDouble, double, typeDouble)

QvVariant& QvVariant::storeObject(QvRxObject* value)
{
  changeType(typeObject);
  slotAs<QvRxObjectPtr>().assignObject(value);
  return *this;
}

#define QV_VARIANT_READ(Name, ValueType, TypeTag) \
  const ValueType& QvVariant::Name() const        \
  {                                               \
    requireType(TypeTag);                         \
    return slotAs<ValueType>();                   \
  }

QV_VARIANT_READ(readString, QvString, typeString)
QV_VARIANT_READ(readAnsiString, QvAnsiString, typeAnsiString)
QV_VARIANT_READ(readObject, QvRxObjectPtr, typeObject)
QV_VARIANT_READ(readStringArray, QvStringArray, typeArray | typeString)
QV_VARIANT_READ(readBoolArray, QvBoolArray, typeArray | typeBool)
QV_VARIANT_READ(readInt8Array, QvInt8Array, typeArray | typeInt8)
QV_VARIANT_READ(readInt16Array, QvInt16Array, typeArray | typeInt16)
QV_VARIANT_READ(readInt32Array, QvInt32Array, typeArray | typeInt32)
QV_VARIANT_READ(readInt64Array, QvInt64Array, typeArray | typeInt64)
QV_VARIANT_READ(readDoubleArray, QvDoubleArray, typeArray | typeDouble)
QV_VARIANT_READ(readAnsiStringArray, QvAnsiStringArray, typeArray | typeAnsiString)
QV_VARIANT_READ(readObjectArray, QvRxObjectPtrArray, typeArray | typeObject)

bool QvVariant::readBool() const
{
  requireType(typeBool);
  return slotAs<unsigned char>() != 0;
}

// Narrow integers read through wider getters come out zero-extended: the slot
// was zeroed when the type changed and setters write only their own width.
std::int8_t QvVariant::readInt8() const
{
  requireTypeIn(typeBool, typeInt8);
  return slotAs<std::int8_t>();
}

std::int16_t QvVariant::readInt16() const
{
  requireTypeIn(typeBool, typeInt16);
  return slotAs<std::int16_t>();
}

std::int32_t QvVariant::readInt32() const
{
  requireTypeIn(typeBool, typeInt32);
  return slotAs<std::int32_t>();
}

std::int64_t QvVariant::readInt64() const
{
  requireTypeIn(typeBool, typeInt64);
  return slotAs<std::int64_t>();
}

double QvVariant::readDouble() const
{
  requireType(typeDouble);
  return slotAs<double>();
}
