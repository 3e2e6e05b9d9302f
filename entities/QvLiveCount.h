#pragma once
#include <atomic>
#include <cstdint>

// Counts the live instances of the class that holds one as a member (copies included),
// across every database: a pass over all objects of a drawing that looks for that class
// alone has nothing to find while none lives.
template <class Holder>
class QvLiveCount
{
public:
  QvLiveCount() noexcept { s_live.fetch_add(1, std::memory_order_relaxed); }
  QvLiveCount(const QvLiveCount&) noexcept : QvLiveCount() {}
  QvLiveCount& operator=(const QvLiveCount&) noexcept { return *this; }
  ~QvLiveCount() { s_live.fetch_sub(1, std::memory_order_relaxed); }

  static std::int64_t live() noexcept { return s_live.load(std::memory_order_relaxed); }

private:
  static inline std::atomic<std::int64_t> s_live{0};
};
