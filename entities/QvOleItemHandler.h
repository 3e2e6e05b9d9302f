#pragma once
#include "graphics/gi/QvGiSelfGdiDrawable.h"
#include "runtime/QvError.h"
#include "runtime/QvString.h"

#include <cstdint>
#include <vector>

// The bytes of an OLE block read in order: a read past the declared size throws the
// reader's result code (the DWG and DXF readers of a frame differ in it).
class QvOleBlockReader
{
public:
  QvOleBlockReader(const std::uint8_t* bytes, std::size_t size, int pastEndCode)
      : m_bytes(bytes), m_size(size), m_pastEndCode(pastEndCode)
  {
  }
  std::size_t left() const { return m_size - m_position; }
  // The next count bytes; throws before anything is read when fewer are left.
  const std::uint8_t* take(std::size_t count);
  std::uint8_t byte() { return *take(1); }
  std::uint16_t word();
  std::uint32_t dword();
  double real();
  int pastEndCode() const { return m_pastEndCode; }

private:
  const std::uint8_t* m_bytes;
  std::size_t m_size;
  std::size_t m_position = 0;
  int m_pastEndCode;
};

// Appends little-endian values to a byte block.
class QvOleBlockWriter
{
public:
  explicit QvOleBlockWriter(std::vector<std::uint8_t>& bytes)
      : m_bytes(bytes)
  {
  }
  void bytes(const std::uint8_t* data, std::size_t count) { m_bytes.insert(m_bytes.end(), data, data + count); }
  void byte(std::uint8_t value) { m_bytes.push_back(value); }
  void word(std::uint16_t value);
  void dword(std::uint32_t value);
  void real(double value);

private:
  std::vector<std::uint8_t>& m_bytes;
};

// The OLE item of a frame: its header, the compound document that holds the embedded
// object, and its drawing into a device context. The class "QvOleItemHandler" makes the
// handler of the module "QvOleItemHandler" when that module runs, else the simplest one,
// which keeps the bytes and draws nothing.
class QvOleItemHandler : public QvGiSelfGdiDrawable
{
  QV_DECLARE_MEMBERS(QvOleItemHandler);

  // A new handler through the class (eNotInitializedYet while it is not registered).
  static QvSmartPtr<QvOleItemHandler> makeHandler();

  // The header, then the size of the compound document and the document; a size beyond
  // what is left throws the reader's code before anything is allocated.
  virtual void readItem(QvOleBlockReader& in) = 0;
  virtual void writeItem(QvOleBlockWriter& out) const = 0;
  virtual std::uint32_t storageSize() const = 0;
  virtual void writeStorage(QvOleBlockWriter& out) const = 0;
  virtual void readStorage(std::uint32_t count, QvOleBlockReader& in) = 0;
  // 0 unknown, 1 link, 2 embedded, 3 static.
  virtual int itemKind() const { return 0; }
  virtual std::uint32_t viewAspect() const = 0;
  virtual QvString userTypeText() const { return QvString(); }
  // The display name of a linked object's source; empty for other objects.
  virtual QvString linkSourcePath() const { return QvString(); }
  virtual QvString linkDisplayName() const { return QvString(); }
  virtual void setViewAspect(std::uint32_t aspect) = 0;
};

// The header every handler files: kept words, the drawing-wide item number and the
// aspect drawn.
class QvOleItemHandlerBase : public QvOleItemHandler
{
  QV_DECLARE_MEMBERS(QvOleItemHandlerBase);

  void readItem(QvOleBlockReader& in) override;
  void writeItem(QvOleBlockWriter& out) const override;
  std::uint32_t viewAspect() const override { return m_aspect; }
  void setViewAspect(std::uint32_t aspect) override { m_aspect = aspect; }
  std::uint32_t itemNumber() const { return m_itemNumber; }
  void setItemNumber(std::uint32_t number) { m_itemNumber = number; }

private:
  std::uint32_t m_headerWord1 = 256;
  std::uint32_t m_itemNumber = 1;
  std::uint32_t m_headerWord3 = 1;
  std::uint16_t m_headerShort = 0;
  std::uint32_t m_aspect = 4;
};

// Keeps the compound document as bytes and draws nothing.
class QvOleItemSimplestHandler : public QvOleItemHandlerBase
{
public:
  std::uint32_t storageSize() const override { return std::uint32_t(m_storage.size()); }
  void writeStorage(QvOleBlockWriter& out) const override { out.bytes(m_storage.data(), m_storage.size()); }
  void readStorage(std::uint32_t count, QvOleBlockReader& in) override;
  const std::vector<std::uint8_t>& storage() const { return m_storage; }

private:
  std::vector<std::uint8_t> m_storage;
};
