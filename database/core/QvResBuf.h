#pragma once
#include "database/core/QvCmColor.h"
#include "database/ids/QvDbHandle.h"
#include "database/ids/QvDbObjectId.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "runtime/QvArray.h"
#include "runtime/QvRxClass.h"
#include "runtime/QvString.h"

#include <cstdint>
#include <initializer_list>

class QvDbDatabase;
class QvDbDwgFiler;

using QvBinaryData = QvArray<std::uint8_t>;

// A typed value read where its group code says another type is held.
class QvError_InvalidResBuf : public QvError
{
public:
  QvError_InvalidResBuf()
      : QvError(eInvalidResBuf)
  {
  }
};

// One group code (the restype) and its value, linked to the next buffer of a chain.
// The value's storage follows from the code's value type (groupCodeValueType): a
// string, a point, a byte array, a colour or an 8-byte cell; the typed accessors
// refuse codes of other types. Buffers are counted; each holds its next one, and a
// chain is freed in a loop, however long.
class QvResBuf : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvResBuf);

  ~QvResBuf() override;

  // A new buffer of the registered class with the restype (114 when it is not registered).
  static QvSmartPtr<QvResBuf> newResBuf(int restype);

  int restype() const { return m_restype; }
  // A restype whose storage differs releases the value and makes a new empty one;
  // between restypes of the same storage the value is kept, read under the new type.
  void setRestype(int restype);

  QvSmartPtr<QvResBuf> next() const { return m_next; }
  // The next buffer without a reference, for walks over a chain the caller holds.
  QvResBuf* nextInChain() const { return m_next.get(); }
  // Drops the old next buffer (and the tail only it held); returns the new one.
  QvResBuf* setNext(QvResBuf* next);
  // The last buffer of the chain; 13 for a null chain.
  static QvResBuf* last(QvResBuf* chain);
  // Links the whole chain in behind this buffer, before its former tail.
  QvResBuf* insertAfter(QvResBuf* chain);

  // Takes the other buffer's restype and value; the next link stays.
  void copyContentsFrom(const QvRxObject* source) override;

  QvString getString() const;
  void setString(const QvString& value);
  // Bool, or a 16-bit value that is not 0.
  bool getBool() const;
  void setBool(bool value);
  // The low 8 bits of an 8- or 16-bit value.
  std::int8_t getInt8() const;
  void setInt8(std::int8_t value);
  std::int16_t getInt16() const;
  void setInt16(std::int16_t value);
  // An 8- or 16-bit value with its sign, or the 32-bit value.
  std::int32_t getInt32() const;
  void setInt32(std::int32_t value);
  double getDouble() const;
  void setDouble(double value);
  // 41 for another type.
  const QvGePoint3d& getPoint() const;
  void setPoint(const QvGePoint3d& point);
  // Sets x and y; z keeps its value.
  void setPoint2d(const QvGePoint2d& point);
  // 41 for another type.
  const QvBinaryData& getBinary() const;
  // Shares the array's buffer.
  void setBinary(const QvBinaryData& data);
  // A reference's handle, or the handle a handle or layer-name text gives.
  QvDbHandleValue getHandle() const;
  void setHandle(const QvDbHandleValue& handle);
  // The id of the handle in the database, without creating one; 65 without a database.
  QvDbObjectId getObjectId(QvDbDatabase* database) const;
  void setObjectId(const QvDbObjectId& id);
  const QvCmColor& getColor() const;
  void setColor(const QvCmColor& color);

protected:
  QvResBuf() = default;

private:
  int valueType() const;
  void requireType(bool accepted) const;
  template <class T>
  T* cell() const;
  template <class T>
  T scalar() const;
  template <class T>
  void setScalar(T value);

  std::int32_t m_restype = 5000;
  // The storage of the restype's type; the typed factories make and destroy it.
  alignas(8) unsigned char m_value[8] = {};
  QvSmartPtr<QvResBuf> m_next;
};

// New buffers with a value.
QvSmartPtr<QvResBuf> newResBufString(int restype, const QvString& value);
QvSmartPtr<QvResBuf> newResBufInt8(int restype, std::int8_t value);
QvSmartPtr<QvResBuf> newResBufInt16(int restype, std::int16_t value);
QvSmartPtr<QvResBuf> newResBufInt32(int restype, std::int32_t value);
QvSmartPtr<QvResBuf> newResBufDouble(int restype, double value);
QvSmartPtr<QvResBuf> newResBufPoint(int restype, const QvGePoint3d& value);

// Builds a chain from the buffers given, in order; returns its first buffer.
QvSmartPtr<QvResBuf> buildResBufChain(std::initializer_list<QvSmartPtr<QvResBuf>> buffers);

// Builds a chain one buffer at a time, linking each behind the last in constant time.
class QvResBufChainBuilder
{
public:
  void append(const QvSmartPtr<QvResBuf>& buffer);
  // The first buffer; null while nothing was appended.
  const QvSmartPtr<QvResBuf>& head() const { return m_head; }

private:
  QvSmartPtr<QvResBuf> m_head;
  QvResBuf* m_tail = nullptr;
};

// One buffer in DWG form: its code as a 16-bit value, then its value by type. A
// reference goes out as the id of its handle in the filer's database. Reading a code
// without a value type other than -1 (the end marker of a sequence) throws 41.
void writeResBufToDwg(const QvResBuf* buffer, QvDbDwgFiler* filer);
QvSmartPtr<QvResBuf> readResBufFromDwg(QvDbDwgFiler* filer);
