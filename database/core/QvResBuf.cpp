#include "database/core/QvResBuf.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDxfGroupCodes.h"
#include "database/core/QvValueTypeTable.h"
#include "database/drawing/QvDbDatabase.h"

#include <cstring>
#include <new>

QV_DEFINE_MEMBERS(QvResBuf, QvRxObject, u"QvResBuf")

namespace {

// Makes, copies and destroys the value storage of one family of value types.
struct type_factory
{
  virtual void constructValue(void* storage) const = 0;
  virtual void copyValue(void* storage, const void* source) const = 0;
  virtual void destroyValue(void* storage) const = 0;
};

// Plain values: the 8 bytes themselves.
struct mem_factory final : type_factory
{
  void constructValue(void* storage) const override { std::memset(storage, 0, 8); }
  void copyValue(void* storage, const void* source) const override { std::memcpy(storage, source, 8); }
  void destroyValue(void*) const override {}
};

// A value object built in the storage.
template <class T>
struct factory_for final : type_factory
{
  static_assert(sizeof(T) <= 8 && alignof(T) <= 8);
  void constructValue(void* storage) const override { new (storage) T(); }
  void copyValue(void* storage, const void* source) const override
  {
    *std::launder(static_cast<T*>(storage)) = *std::launder(static_cast<const T*>(source));
  }
  void destroyValue(void* storage) const override { std::launder(static_cast<T*>(storage))->~T(); }
};

// A value object of its own allocation, its pointer in the storage.
template <class T>
struct ptr_factory_for final : type_factory
{
  void constructValue(void* storage) const override { *static_cast<T**>(storage) = new T(); }
  void copyValue(void* storage, const void* source) const override
  {
    **static_cast<T**>(storage) = **static_cast<T* const*>(source);
  }
  void destroyValue(void* storage) const override { delete *static_cast<T**>(storage); }
};

const mem_factory kMemFactory;
const factory_for<QvString> kStringFactory;
const factory_for<QvBinaryData> kBinaryFactory;
const ptr_factory_for<QvGePoint3d> kPointFactory;
const ptr_factory_for<QvCmColor> kColorFactory;

// The factory of each storage.
const type_factory* const kFactories[] = {
    &kMemFactory, &kStringFactory, &kMemFactory, &kPointFactory, &kBinaryFactory, &kColorFactory,
};
static_assert(std::size(kFactories) == std::size_t(QvValueStorage::Color) + 1);

const type_factory* factoryForRestype(int restype)
{
  return kFactories[std::size_t(valueTypeOfCode(restype).storage)];
}

}

QvResBuf::~QvResBuf()
{
  factoryForRestype(m_restype)->destroyValue(m_value);
  // A long chain dies in this loop: each buffer is let go with its next link already
  // taken out, so no destructor reaches further than one buffer.
  QvSmartPtr<QvResBuf> link = std::move(m_next);
  while (link && link->referenceCount() == 1) {
    QvSmartPtr<QvResBuf> following = std::move(link->m_next);
    link = std::move(following);
  }
}

QvSmartPtr<QvResBuf> QvResBuf::newResBuf(int restype)
{
  QvSmartPtr<QvResBuf> buffer = makeThroughClass();
  buffer->setRestype(restype);
  return buffer;
}

void QvResBuf::setRestype(int restype)
{
  const type_factory* current = factoryForRestype(m_restype);
  const type_factory* wanted = factoryForRestype(restype);
  if (current != wanted) {
    current->destroyValue(m_value);
    wanted->constructValue(m_value);
  }
  m_restype = restype;
}

QvResBuf* QvResBuf::setNext(QvResBuf* next)
{
  m_next = next;
  return next;
}

QvResBuf* QvResBuf::last(QvResBuf* chain)
{
  if (!chain)
    throw QvError(eNullObjectPointer);
  while (chain->m_next)
    chain = chain->m_next.get();
  return chain;
}

QvResBuf* QvResBuf::insertAfter(QvResBuf* chain)
{
  if (!chain)
    return chain;
  QvSmartPtr<QvResBuf> tail = std::move(m_next);
  last(chain)->m_next = std::move(tail);
  m_next = chain;
  return chain;
}

void QvResBuf::copyContentsFrom(const QvRxObject* source)
{
  const QvSmartPtr<QvResBuf> other(source);
  setRestype(other->m_restype);
  if (valueTypeOfCode(m_restype).storage == QvValueStorage::None)
    throw QvError(eInvalidGroupCode);
  factoryForRestype(m_restype)->copyValue(m_value, other->m_value);
}

// ---- Typed access ----

int QvResBuf::valueType() const
{
  return groupCodeValueType(m_restype);
}

void QvResBuf::requireType(bool accepted) const
{
  if (!accepted)
    throw QvError_InvalidResBuf();
}

template <class T>
T* QvResBuf::cell() const
{
  return std::launder(reinterpret_cast<T*>(const_cast<unsigned char*>(m_value)));
}

template <class T>
T QvResBuf::scalar() const
{
  T value;
  std::memcpy(&value, m_value, sizeof value);
  return value;
}

template <class T>
void QvResBuf::setScalar(T value)
{
  std::memcpy(m_value, &value, sizeof value);
}

QvString QvResBuf::getString() const
{
  requireType(isTextValueType(valueType()));
  return *cell<QvString>();
}

void QvResBuf::setString(const QvString& value)
{
  requireType(isTextValueType(valueType()));
  *cell<QvString>() = value;
}

bool QvResBuf::getBool() const
{
  const int type = valueType();
  if (type == kDxfBool)
    return scalar<std::uint8_t>() != 0;
  requireType(type == kDxfInt16);
  return scalar<std::int16_t>() != 0;
}

void QvResBuf::setBool(bool value)
{
  requireType(valueType() == kDxfBool);
  setScalar(std::uint8_t(value ? 1 : 0));
}

std::int8_t QvResBuf::getInt8() const
{
  const int type = valueType();
  requireType(type == kDxfInt8 || type == kDxfInt16);
  return std::int8_t(scalar<std::int16_t>());
}

void QvResBuf::setInt8(std::int8_t value)
{
  requireType(valueType() == kDxfInt8);
  setScalar(std::int16_t(value));
}

std::int16_t QvResBuf::getInt16() const
{
  const int type = valueType();
  requireType(type == kDxfInt8 || type == kDxfInt16);
  return scalar<std::int16_t>();
}

void QvResBuf::setInt16(std::int16_t value)
{
  requireType(valueType() == kDxfInt16);
  setScalar(value);
}

std::int32_t QvResBuf::getInt32() const
{
  const int type = valueType();
  if (type == kDxfInt32)
    return scalar<std::int32_t>();
  requireType(type == kDxfInt8 || type == kDxfInt16);
  return scalar<std::int16_t>();
}

void QvResBuf::setInt32(std::int32_t value)
{
  requireType(valueType() == kDxfInt32);
  setScalar(value);
}

double QvResBuf::getDouble() const
{
  const int type = valueType();
  requireType(type == kDxfReal || type == kDxfAngle);
  return scalar<double>();
}

void QvResBuf::setDouble(double value)
{
  const int type = valueType();
  requireType(type == kDxfReal || type == kDxfAngle);
  setScalar(value);
}

const QvGePoint3d& QvResBuf::getPoint() const
{
  if (valueType() != kDxfPoint)
    throw QvError(eInvalidGroupCode);
  return **cell<QvGePoint3d*>();
}

void QvResBuf::setPoint(const QvGePoint3d& point)
{
  requireType(valueType() == kDxfPoint);
  **cell<QvGePoint3d*>() = point;
}

void QvResBuf::setPoint2d(const QvGePoint2d& point)
{
  requireType(valueType() == kDxfPoint);
  QvGePoint3d& stored = **cell<QvGePoint3d*>();
  stored.x = point.x;
  stored.y = point.y;
}

const QvBinaryData& QvResBuf::getBinary() const
{
  if (valueType() != kDxfBinaryChunk)
    throw QvError(eInvalidGroupCode);
  return *cell<QvBinaryData>();
}

void QvResBuf::setBinary(const QvBinaryData& data)
{
  requireType(valueType() == kDxfBinaryChunk);
  *cell<QvBinaryData>() = data;
}

QvDbHandleValue QvResBuf::getHandle() const
{
  const int type = valueType();
  if (type == kDxfLayerName || type == kDxfHandleText)
    return QvDbHandleValue::fromText(cell<QvString>()->text());
  requireType(isReferenceValueType(type));
  return scalar<std::uint64_t>();
}

void QvResBuf::setHandle(const QvDbHandleValue& handle)
{
  const int type = valueType();
  if (type == kDxfLayerName || type == kDxfHandleText) {
    *cell<QvString>() = handle.toText();
    return;
  }
  requireType(isReferenceValueType(type));
  setScalar(handle.value());
}

QvDbObjectId QvResBuf::getObjectId(QvDbDatabase* database) const
{
  if (!database)
    throw QvError(eNoDatabase);
  return database->idFromHandle(getHandle(), false);
}

void QvResBuf::setObjectId(const QvDbObjectId& id)
{
  setHandle(id.handleOf());
}

const QvCmColor& QvResBuf::getColor() const
{
  requireType(valueType() == kDxfColor);
  return **cell<QvCmColor*>();
}

void QvResBuf::setColor(const QvCmColor& color)
{
  requireType(valueType() == kDxfColor);
  **cell<QvCmColor*>() = color;
}

// ---- Makers ----

namespace {

template <class T, void (QvResBuf::*Set)(T)>
QvSmartPtr<QvResBuf> newResBufWith(int restype, T value)
{
  QvSmartPtr<QvResBuf> buffer = QvResBuf::newResBuf(restype);
  (buffer.get()->*Set)(value);
  return buffer;
}

}

QvSmartPtr<QvResBuf> newResBufString(int restype, const QvString& value)
{
  return newResBufWith<const QvString&, &QvResBuf::setString>(restype, value);
}

QvSmartPtr<QvResBuf> newResBufInt8(int restype, std::int8_t value)
{
  return newResBufWith<std::int8_t, &QvResBuf::setInt8>(restype, value);
}

QvSmartPtr<QvResBuf> newResBufInt16(int restype, std::int16_t value)
{
  return newResBufWith<std::int16_t, &QvResBuf::setInt16>(restype, value);
}

QvSmartPtr<QvResBuf> newResBufInt32(int restype, std::int32_t value)
{
  return newResBufWith<std::int32_t, &QvResBuf::setInt32>(restype, value);
}

QvSmartPtr<QvResBuf> newResBufDouble(int restype, double value)
{
  return newResBufWith<double, &QvResBuf::setDouble>(restype, value);
}

QvSmartPtr<QvResBuf> newResBufPoint(int restype, const QvGePoint3d& value)
{
  return newResBufWith<const QvGePoint3d&, &QvResBuf::setPoint>(restype, value);
}

QvSmartPtr<QvResBuf> buildResBufChain(std::initializer_list<QvSmartPtr<QvResBuf>> buffers)
{
  QvResBufChainBuilder chain;
  for (const QvSmartPtr<QvResBuf>& buffer : buffers)
    chain.append(buffer);
  return chain.head();
}

void QvResBufChainBuilder::append(const QvSmartPtr<QvResBuf>& buffer)
{
  if (m_tail)
    m_tail = m_tail->setNext(buffer.get());
  else
    m_head = buffer, m_tail = buffer.get();
}

// ---- DWG form ----

void writeResBufToDwg(const QvResBuf* buffer, QvDbDwgFiler* filer)
{
  filer->writeInt16(std::int16_t(buffer->restype()));
  if (const auto write = valueTypeOfCode(buffer->restype()).writeDwg)
    write(filer, buffer);
}

QvSmartPtr<QvResBuf> readResBufFromDwg(QvDbDwgFiler* filer)
{
  const int restype = filer->readInt16();
  QvSmartPtr<QvResBuf> buffer = QvResBuf::newResBuf(restype);
  if (const auto read = valueTypeOfCode(restype).readDwg)
    read(filer, buffer.get());
  else if (restype != -1)
    throw QvError(eInvalidGroupCode);
  return buffer;
}
