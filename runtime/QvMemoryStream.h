#pragma once
#include "runtime/QvStreamBuf.h"

// A stream in memory that grows in pages of a fixed size and never moves a byte once
// written; its size is limited to 32 bits like every stream's.
class QvMemoryStream : public QvStreamBuf
{
  QV_DECLARE_MEMBERS(QvMemoryStream);

  virtual std::uint32_t pageSize() const = 0;
  // Set right after creation: once pages exist, a different size throws eInvalidInput,
  // and so does 0.
  virtual void assignPageSize(std::uint32_t bytes) = 0;
  // Adds pages until they hold at least that many bytes; size and position stay.
  virtual void reserveCapacity(std::uint32_t bytes) = 0;

  // An empty stream whose name holds its address ("MemoryStream0x%p.TMP").
  static QvSmartPtr<QvMemoryStream> makeStream(std::uint32_t pageSize = 1024);

protected:
  QvMemoryStream() = default;
};
