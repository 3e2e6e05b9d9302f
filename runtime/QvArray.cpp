#include "runtime/QvArray.h"
#include "runtime/QvArrayGrowth.h"

#include <limits>

namespace {
// Held once by itself, so that any array pointing at it sees it shared.
QvArrayBuffer g_sharedEmptyBuffer{{1}, -200, 0, 0};

std::size_t checkedBufferSize(std::uint64_t n, std::size_t elementSize)
{
  constexpr std::uint64_t kMaxBytes = std::numeric_limits<std::uint32_t>::max();
  if (n > kMaxBytes || n * elementSize > kMaxBytes - sizeof(QvArrayBuffer))
    throw QvError(eOutOfMemory);
  return sizeof(QvArrayBuffer) + static_cast<std::size_t>(n * elementSize);
}
}

QvArrayBuffer* qvSharedEmptyArrayBuffer()
{
  return &g_sharedEmptyBuffer;
}

namespace qvdetail {

QvArrayBuffer* allocateArrayBuffer(std::uint64_t n, std::size_t elementSize, int growBy)
{
  void* block = std::malloc(checkedBufferSize(n, elementSize));
  if (!block)
    throw QvError(eOutOfMemory);
  auto* header = static_cast<QvArrayBuffer*>(block);
  new (&header->count) std::atomic<int>(1);
  header->growBy = growBy;
  header->allocated = static_cast<std::uint32_t>(n);
  header->length = 0;
  return header;
}

QvArrayBuffer* reallocateArrayBuffer(QvArrayBuffer* buffer, std::uint64_t n, std::size_t elementSize)
{
  void* block = std::realloc(buffer, checkedBufferSize(n, elementSize));
  if (!block)
    throw QvError(eOutOfMemory);
  auto* header = static_cast<QvArrayBuffer*>(block);
  header->allocated = static_cast<std::uint32_t>(n);
  return header;
}

std::uint64_t arrayGrowthCapacity(const QvArrayBuffer* buffer, std::uint64_t request)
{
  return arrayGrowthFor(buffer->growBy, buffer->length, request);
}

}

std::uint64_t arrayGrowthFor(int growBy, std::uint64_t length, std::uint64_t request)
{
  const std::int64_t step = growBy;
  if (step > 0)
    return std::uint64_t(step) * ((request + step - 1) / step);
  const std::uint64_t grown = length + (length * std::uint64_t(-step)) / 100;
  return std::max(grown, request);
}
