#pragma once
#include "database/core/QvResBuf.h"

#include <cstdint>
#include <memory>

class QvDbDatabase;
class QvDbDxfFiler;

// Walks packed items in a byte array: each item is its group code (one byte, code minus
// 1000, in extended data) and its value by the code's type. This classic layout keeps
// strings narrow, with their code page; subclasses give the R21 layout (UTF-16 strings)
// and the items of xrecords (a 16-bit code in front). Every read is checked against the
// walked range: an item that runs past it throws QvError_InvalidIndex.
class QvXDataIteratorImpl
{
public:
  QvXDataIteratorImpl(QvBinaryData* bytes, QvDbDatabase* database)
      : m_bytes(bytes), m_database(database)
  {
  }
  virtual ~QvXDataIteratorImpl() = default;

  virtual std::uint32_t headerSize() const { return 1; }
  // The size of the current item's value, cached: 41 for a code without value type.
  std::uint32_t dataSize();
  virtual int curRestype() const;
  virtual void setCurRestype(int code);
  // Makes the current item's value exactly size bytes long (appending an item at the
  // end of the array), keeping the items behind it; returns the value's bytes.
  std::uint8_t* allocItem(std::uint32_t size);
  virtual QvString getString();
  virtual void setString(int code, const QvString& text);
  virtual QvDbHandleValue getHandle();
  virtual void setHandle(int code, const QvDbHandleValue& handle);
  // The value type a code has in these items: kDxfNoValue for codes they cannot hold.
  virtual int packedType(int code) const;

  std::int8_t getInt8();
  std::int16_t getInt16();
  std::int32_t getInt32();
  // Zero, subnormal, infinite and NaN bit patterns read as 0.0.
  double getDouble();
  QvGePoint3d getPoint();
  QvBinaryData getBinary();
  void setInt8(int code, std::int8_t value);
  void setInt16(int code, std::int16_t value);
  void setInt32(int code, std::int32_t value);
  void setDouble(int code, double value);
  void setPoint(int code, const QvGePoint3d& point);
  // At most 255 bytes: the count is one byte (5 beyond).
  void setBinary(int code, const QvBinaryData& data);

  // Whether an item of the code holds text (the value types' rows ask it for layer
  // names and handle texts, which extended data keeps as handles).
  bool holdsText(int code) const { return isStringType(code, packedType(code)); }
  // A layer's handle by its name in the database, and back; null and empty without one.
  QvDbHandleValue layerHandle(const QvString& name) const;
  QvString layerName(const QvDbHandleValue& handle) const;

  // Position, range and caches.
  void start() { moveTo(m_start); }
  void setRange(std::uint32_t start, std::uint32_t end);
  bool atEnd() const;
  void next();
  std::uint32_t position() const { return m_position; }
  std::uint32_t rangeEnd() const { return m_end; }
  QvDbDatabase* database() const { return m_database; }
  QvBinaryData* bytes() const { return m_bytes; }
  bool rawReferences() const { return m_rawReferences; }
  void setRawReferences(bool raw) { m_rawReferences = raw; }

protected:
  // The bytes of the current item's value, size long, checked to lie in the range.
  const std::uint8_t* value(std::uint32_t size) const;
  std::uint8_t* writableValue(std::uint32_t size);
  // The value size of a string item of this layout, its count read from the data.
  virtual std::uint32_t stringSize() const { return narrowStringSize(); }
  virtual bool isStringType(int code, int type) const;
  // The two string forms: a 16-bit byte count, the code page and the narrow bytes; or a
  // 16-bit count and the UTF-16 units. Both hold at most 65535 (85 beyond).
  std::uint32_t narrowStringSize() const;
  std::uint32_t wideStringSize() const;
  QvString narrowString() const;
  QvString wideString() const;
  void setNarrowString(int code, const QvString& text);
  void setWideString(int code, const QvString& text);
  void moveTo(std::uint32_t position);
  std::uint32_t limit() const;
  void setHandleBytes(int code, const QvDbHandleValue& handle, bool mostSignificantFirst);
  QvDbHandleValue handleFromBytes(bool mostSignificantFirst) const;

private:
  std::uint32_t computeDataSize();

  QvBinaryData* m_bytes;
  QvDbDatabase* m_database;
  std::uint32_t m_position = 0;
  std::uint32_t m_start = 0;
  std::uint32_t m_end = UINT32_MAX;
  std::uint32_t m_cachedSize = 0;
  bool m_sizeKnown = false;
  bool m_rawReferences = false;
};

// Extended data items with UTF-16 strings.
class QvXDataR21IteratorImpl : public QvXDataIteratorImpl
{
public:
  using QvXDataIteratorImpl::QvXDataIteratorImpl;
  QvString getString() override;
  void setString(int code, const QvString& text) override;

protected:
  std::uint32_t stringSize() const override { return wideStringSize(); }
};

// The extended data of one application as packed items, read and written as result
// buffers and DXF groups. 1003 items hold a layer's handle and travel as its name (or,
// with raw references, as the handle's text); 1005 items hold a handle.
class QvXDataIterator
{
public:
  // An iterator of the layout over the bytes, which must outlive it.
  QvXDataIterator(bool classicLayout, QvBinaryData* bytes, QvDbDatabase* database, bool rawReferences = false);

  QvXDataIteratorImpl& impl() { return *m_impl; }
  void start() { m_impl->start(); }
  void setRange(std::uint32_t start, std::uint32_t end) { m_impl->setRange(start, end); }
  bool atEnd() const { return m_impl->atEnd(); }
  void next() { m_impl->next(); }
  int curRestype() const { return m_impl->curRestype(); }
  // Steps to an item with the code (from the start when asked); false at the end.
  bool seekRestype(int code, bool fromStart);
  // The first such item whose text equals the text exactly.
  bool seekString(int code, const QvString& text, bool fromStart);

  // The current item as a new buffer, then the next item.
  QvSmartPtr<QvResBuf> getCurResbuf();
  // Appends the buffer's value as an item at the position, then moves behind it. A
  // buffer without packed form writes nothing, so that the move fails with
  // QvError_InvalidIndex.
  void setFromResbuf(const QvResBuf* buffer);
  // Reads the filer's next group (its code goes to code when given) and appends it;
  // false, with nothing appended, for a group without packed form.
  bool appendFromDxf(QvDbDxfFiler* filer, int* code = nullptr);
  // Writes the current item as a DXF group and moves on; false for an item without DXF
  // form.
  bool writeCurrentToDxf(QvDbDxfFiler* filer);

private:
  std::unique_ptr<QvXDataIteratorImpl> m_impl;
};

// The items of one application's section in the other layout (classic to R21 or back).
QvBinaryData convertXDataItems(const QvBinaryData& items, bool fromClassic, QvDbDatabase* database);
