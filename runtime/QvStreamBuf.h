#pragma once
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

#include <cstdint>

// Where moveTo counts its offset from.
enum QvSeekOrigin : int
{
  kSeekFromStart = 0,
  kSeekFromPosition = 1,
  kSeekFromEnd = 2,
};

// A positioned sequence of bytes with a size: what every loader and writer of
// drawing data reads and writes. The base operations that a stream does not
// replace throw eNotApplicable; the others are built on those.
class QvStreamBuf : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvStreamBuf);

  // A name for messages.
  virtual QvString streamName() const;
  virtual bool atEnd();
  virtual std::uint32_t position();
  virtual std::uint32_t size();
  // Drops every byte from the position on.
  virtual void cutAtPosition();
  virtual void toStart();
  // origin is a QvSeekOrigin. Returns the new position.
  virtual std::uint32_t moveTo(std::int32_t offset, int origin);
  virtual std::uint8_t readByte();
  virtual void readBlock(void* destination, std::uint32_t count);
  virtual void writeByte(std::uint8_t value);
  virtual void writeBlock(const void* source, std::uint32_t count);
  // Writes the bytes from one position of this stream up to another into the
  // destination; from = to = 0 means from the position to the end. The position
  // ends at to. to before from (eInvalidInput) or past the size (eEndOfFile) throws
  // before anything moves.
  virtual void copyRangeTo(QvStreamBuf* destination, std::uint32_t from, std::uint32_t to);

protected:
  QvStreamBuf() = default;
};

// The target of a move over 64-bit positions (bit streams), counted so that no sum
// overflows on the way: an origin other than the three throws eInvalidInput, a target
// before the start or past the size eEndOfFile.
std::uint64_t seekTarget64(std::int64_t offset, int origin, std::uint64_t position, std::uint64_t size);
// The same over a 32-bit stream. A move from the start within the size, which readers
// make after every item they read, is taken without the general count.
inline std::uint32_t streamSeekTarget(std::int32_t offset, int origin, std::uint32_t position, std::uint32_t size)
{
  if (origin == kSeekFromStart && offset >= 0 && std::uint32_t(offset) <= size)
    return std::uint32_t(offset);
  return std::uint32_t(seekTarget64(offset, origin, position, size));
}
