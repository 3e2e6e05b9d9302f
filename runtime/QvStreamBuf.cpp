#include "runtime/QvStreamBuf.h"

#include "runtime/QvError.h"
#include "runtime/QvRxClass.h"

#include <algorithm>
#include <array>

QV_DEFINE_RTTI_MEMBERS(QvStreamBuf, QvRxObject, u"QvStreamBuf")

std::uint64_t seekTarget64(std::int64_t offset, int origin, std::uint64_t position, std::uint64_t size)
{
  std::uint64_t base = 0;
  switch (origin) {
  case kSeekFromStart:
    break;
  case kSeekFromPosition:
    base = position;
    break;
  case kSeekFromEnd:
    base = size;
    break;
  default:
    raiseError(eInvalidInput);
  }
  // The offset's magnitude as unsigned: -offset itself would overflow for the least one.
  const std::uint64_t magnitude = offset < 0 ? std::uint64_t(-(offset + 1)) + 1 : std::uint64_t(offset);
  if (offset < 0 ? magnitude > base : base > size || magnitude > size - base)
    raiseError(eEndOfFile);
  const std::uint64_t target = offset < 0 ? base - magnitude : base + magnitude;
  if (target > size)
    raiseError(eEndOfFile);
  return target;
}

QvString QvStreamBuf::streamName() const
{
  raiseError(eNotApplicable);
}

bool QvStreamBuf::atEnd()
{
  return position() >= size();
}

std::uint32_t QvStreamBuf::position()
{
  return moveTo(0, kSeekFromPosition);
}

std::uint32_t QvStreamBuf::size()
{
  raiseError(eNotApplicable);
}

void QvStreamBuf::cutAtPosition()
{
  raiseError(eNotApplicable);
}

void QvStreamBuf::toStart()
{
  moveTo(0, kSeekFromStart);
}

std::uint32_t QvStreamBuf::moveTo(std::int32_t offset, int origin)
{
  raiseError(eNotApplicable);
}

std::uint8_t QvStreamBuf::readByte()
{
  std::uint8_t value;
  readBlock(&value, 1);
  return value;
}

void QvStreamBuf::readBlock(void* destination, std::uint32_t count)
{
  raiseError(eNotApplicable);
}

void QvStreamBuf::writeByte(std::uint8_t value)
{
  writeBlock(&value, 1);
}

void QvStreamBuf::writeBlock(const void* source, std::uint32_t count)
{
  raiseError(eNotApplicable);
}

void QvStreamBuf::copyRangeTo(QvStreamBuf* destination, std::uint32_t from, std::uint32_t to)
{
  if (!destination)
    raiseError(eInvalidInput);
  const bool fromPosition = from == 0 && to == 0;
  if (fromPosition) {
    from = position();
    to = size();
  }
  // Unchecked, to - from would wrap, and a short source would fail halfway with part
  // of the range already written.
  if (to < from)
    raiseError(eInvalidInput);
  if (to > size())
    raiseError(eEndOfFile);
  // A start past 2 GiB turns negative here, and the move refuses it.
  if (!fromPosition)
    moveTo(std::int32_t(from), kSeekFromStart);
  std::array<std::uint8_t, 4096> buffer;
  for (std::uint32_t left = to - from; left > 0;) {
    const std::uint32_t chunk = std::min<std::uint32_t>(left, buffer.size());
    readBlock(buffer.data(), chunk);
    destination->writeBlock(buffer.data(), chunk);
    left -= chunk;
  }
}
