#pragma once
#include "database/core/QvDbObject.h"
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvXDataIterator.h"

#include <cstdint>

// The items of an xrecord: a 16-bit group code (any code 0-65535) before each value,
// strings of every text type kept as text, handles least significant byte first.
class QvDbXrecordIteratorImpl : public QvXDataIteratorImpl
{
public:
  using QvXDataIteratorImpl::QvXDataIteratorImpl;
  std::uint32_t headerSize() const override { return 2; }
  int curRestype() const override;
  void setCurRestype(int code) override;
  QvString getString() override { return narrowString(); }
  void setString(int code, const QvString& text) override { setNarrowString(code, text); }
  QvDbHandleValue getHandle() override { return handleFromBytes(false); }
  void setHandle(int code, const QvDbHandleValue& handle) override { setHandleBytes(code, handle, false); }
  int packedType(int code) const override;

protected:
  bool isStringType(int code, int type) const override;
};

class QvDbXrecordR21IteratorImpl : public QvDbXrecordIteratorImpl
{
public:
  using QvDbXrecordIteratorImpl::QvDbXrecordIteratorImpl;
  QvString getString() override { return wideString(); }
  void setString(int code, const QvString& text) override { setWideString(code, text); }

protected:
  std::uint32_t stringSize() const override { return wideStringSize(); }
};

// Walks the data of an xrecord, reading items as result buffers and appending buffers.
class QvDbXrecordIterator
{
public:
  QvDbXrecordIterator(bool classicLayout, QvBinaryData* bytes, QvDbDatabase* database);

  bool atEnd() const { return m_impl->atEnd(); }
  void next() { m_impl->next(); }
  int curRestype() const { return m_impl->curRestype(); }
  // Places the position behind the last item.
  void toEnd();
  // The current item as a new buffer; the position stays. A code without value type
  // gives a buffer without value.
  QvSmartPtr<QvResBuf> getCurResbuf() const;
  // Writes the buffer at the position and moves behind it. A buffer without packed form
  // writes nothing, so that the move fails with QvError_InvalidIndex.
  void appendResbuf(const QvResBuf* buffer);

private:
  std::unique_ptr<QvDbXrecordIteratorImpl> m_impl;
};

struct QvDbXrecordImpl : QvDbObjectImpl
{
  // Bits 0-3 the merge style, bit 7 whether id-translating filers see the items.
  std::uint8_t cloningFlags = 0x81;
  static constexpr std::uint8_t kMergeStyleBits = 0x0F;
  static constexpr int kDefaultMergeStyle = 1;
  bool classicLayout = false;
  QvBinaryData data;

  // The object's checks, then a merge style above 5 and data holding a group code
  // without value, which a repair empties.
  void audit(QvDbAuditInfo* info) override;
};

// An object holding a chain of result buffers for applications, packed in one byte array
// of the classic or the R21 layout.
class QvDbXrecord : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbXrecord);
  QV_DECLARE_DB_FACTORY(QvDbXrecord);

  // An iterator over the data; its handles resolve in the database (the xrecord's own
  // when null).
  QvDbXrecordIterator newDataIterator(QvDbDatabase* database = nullptr) const;
  // Every item as a buffer, null for no data. With a result pointer an error is stored
  // there and null returned; without one it passes.
  QvSmartPtr<QvResBuf> dataChain(QvDbDatabase* database = nullptr, int* result = nullptr) const;
  void setDataChain(const QvResBuf* chain, QvDbDatabase* database = nullptr);
  // Appends every buffer but those of restype 5000; the first one without packed form
  // ends the append with QvError_InvalidIndex, those before it appended.
  void appendData(const QvResBuf* chain, QvDbDatabase* database = nullptr);
  bool translatesReferences() const;
  int cloningMergeStyle() const override;
  // 0 to 15, what the flags hold (5 beyond); 0 to 5 are the valid styles.
  void setCloningMergeStyle(int style);
  bool isClassicLayout() const;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbXrecord(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }

private:
  QvDbXrecordImpl* xrecordImpl() const { return static_cast<QvDbXrecordImpl*>(objectImpl()); }
  QvDbDatabase* databaseOr(QvDbDatabase* database) const;
  void storeMergeStyle(std::int32_t style);
};
