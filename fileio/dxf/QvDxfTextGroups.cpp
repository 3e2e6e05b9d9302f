#include "fileio/dxf/QvDxfTextGroups.h"

#include "database/core/QvDxfGroupCodes.h"
#include "runtime/QvResult.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

// Below this a read takes a few milliseconds, about what the thread costs to start and
// feed.
std::atomic<std::uint32_t> g_scanMinimum{std::uint32_t(4) << 20};

// The line at the position, without its end, moving the position behind the end: eOk,
// eEndOfFile past the end, or tooLongCode for a line longer than limit bytes (one past
// the limit is found without scanning the rest of the bytes). With tooLongCode eOk such
// a line is cut at the limit instead, the rest of it left as the next line, and cut set.
int takeLine(const char* bytes, std::uint32_t size, std::uint32_t& position, std::size_t limit, int tooLongCode,
             std::string_view& line, bool& cut)
{
  if (position >= size)
    return eEndOfFile;
  const char* begin = bytes + position;
  const char* end = begin + std::min<std::uint64_t>(size - position, limit + 1);
  const char* stop = dxfLineEnd(begin, end);
  cut = std::size_t(stop - begin) > limit;
  if (cut && tooLongCode != eOk)
    return tooLongCode;
  if (cut)
    stop = begin + limit;
  position += std::uint32_t(stop - begin);
  if (position < size && !cut)
    position += dxfLineEndLength(stop[0], position + 1 < size ? stop[1] : '\0');
  line = std::string_view(begin, std::size_t(stop - begin));
  return eOk;
}

}

// Eight bytes at a time are tested for any byte below 14 (the line ends among them): the
// lowest byte flagged is exact.
const char* dxfLineEnd(const char* begin, const char* end)
{
  const char* at = begin;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    while (end - at >= 8) {
      std::uint64_t word;
      std::memcpy(&word, at, sizeof word);
      const std::uint64_t low = (word - kOnes * ('\r' + 1)) & ~word & kHighBits;
      if (low == 0) {
        at += 8;
        continue;
      }
      at += std::countr_zero(low) / 8;
      if (*at == '\r' || *at == '\n')
        return at;
      ++at;
    }
  }
  while (at != end && *at != '\r' && *at != '\n')
    ++at;
  return at;
}

std::uint32_t dxfLineEndLength(char first, char second)
{
  return second != first && (second == '\r' || second == '\n') ? 2 : 1;
}

bool isPlainDxfText(std::string_view bytes)
{
  // Each byte is looked up: every value is tested, most of them short.
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int ch = ' '; ch < '~'; ++ch)
      plain[std::size_t(ch)] = ch != '^' && ch != '\\';
    return plain;
  }();
  for (const char ch : bytes)
    if (!kPlain[std::uint8_t(ch)])
      return false;
  return true;
}

std::uint64_t dxfDigitsValue(std::string_view digits)
{
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < digits.size() && isDxfDigit(digits[i]); ++i)
    value = value * 10 + std::uint64_t(digits[i] - '0');
  return value;
}

std::uint64_t dxfIntegerValue(std::string_view value)
{
  std::size_t i = 0;
  while (i < value.size() && isDxfBlank(value[i]))
    ++i;
  const bool negative = i < value.size() && value[i] == '-';
  if (i < value.size() && (value[i] == '-' || value[i] == '+'))
    ++i;
  const std::uint64_t magnitude = dxfDigitsValue(value.substr(i));
  return negative ? 0 - magnitude : magnitude;
}

std::optional<std::int16_t> dxfGroupCode(std::string_view line)
{
  std::size_t i = 0;
  while (i < line.size() && isDxfBlank(line[i]))
    ++i;
  if (i == line.size() || !isDxfDigit(line[i]))
    return std::nullopt;
  // Whatever follows the digits is ignored; a code past 16 bits keeps its low bits.
  return std::int16_t(std::uint16_t(dxfDigitsValue(line.substr(i))));
}

double dxfRealValue(std::string_view value)
{
  std::size_t i = 0;
  while (i < value.size() && isDxfBlank(value[i]))
    ++i;
  if (i < value.size() && value[i] == '+')
    ++i;
  double real = 0.0;
  const auto result = std::from_chars(value.data() + i, value.data() + value.size(), real);
  return result.ec == std::errc() ? real : 0.0;
}

int readDxfTextGroup(const char* bytes, std::uint32_t size, std::uint32_t& position, QvDxfTextGroup& group,
                     int& lines)
{
  const std::uint32_t start = position;
  std::string_view codeLine;
  bool cut = false;
  lines = 1;
  // A code line past its limit is cut there; the rest of it is the value line.
  if (const int failed = takeLine(bytes, size, position, kDxfCodeLineLimit, eOk, codeLine, cut))
    return failed;
  const std::optional<std::int16_t> code = dxfGroupCode(codeLine);
  if (!code)
    return eInvalidGroupCode;
  lines = cut ? 1 : 2;
  std::string_view value;
  if (const int failed = takeLine(bytes, size, position, kDxfValueLineLimit, eStringTooLong, value, cut))
    return failed;
  group = QvDxfTextGroup{std::int32_t(start), position, *code, false, -1, value, 0.0, std::int8_t(lines)};
  return eOk;
}

// ---- The scan on a thread of its own ----

QvDxfGroupScanner::QvDxfGroupScanner(const char* bytes, std::uint32_t size, std::uint32_t from)
    : m_bytes(bytes)
    , m_size(size)
    , m_from(from)
    , m_window(std::make_unique<QvDxfTextGroup[]>(kWindow))
    , m_thread([this] { scan(); })
{
}

QvDxfGroupScanner::~QvDxfGroupScanner()
{
  m_quit.store(true, std::memory_order_relaxed);
  // Wakes a scan that waits for room in the window.
  m_released.fetch_add(1, std::memory_order_release);
  m_released.notify_all();
  m_thread.join();
}

void QvDxfGroupScanner::scan()
{
  std::uint32_t position = m_from;
  std::uint32_t count = 0;
  std::uint32_t released = 0;
  // Positions are 32-bit; a group start must fit the group's signed field.
  const std::uint32_t limit = std::min<std::uint32_t>(m_size, std::numeric_limits<std::int32_t>::max());
  while (position < limit && !m_quit.load(std::memory_order_relaxed)) {
    if (count - released >= kWindow) {
      released = m_released.load(std::memory_order_acquire);
      if (count - released >= kWindow)
        m_released.wait(released, std::memory_order_acquire);
      continue;
    }
    QvDxfTextGroup& group = m_window[count % kWindow];
    int lines = 0;
    if (readDxfTextGroup(m_bytes, m_size, position, group, lines) != eOk)
      break;
    const int type = groupCodeValueType(group.code);
    if (type == kDxfReal || type == kDxfAngle || type == kDxfPoint) {
      group.real = dxfRealValue(group.value);
      group.hasReal = true;
    }
    else {
      group.plain = isPlainDxfText(group.value);
    }
    if (++count % kBatch == 0) {
      m_scanned.store(count, std::memory_order_release);
      m_scanned.notify_all();
    }
  }
  m_scanned.store(count | kStopped, std::memory_order_release);
  m_scanned.notify_all();
}

void QvDxfGroupScanner::release(std::uint32_t first)
{
  m_kept = first;
  m_released.store(first, std::memory_order_release);
  m_released.notify_all();
}

bool QvDxfGroupScanner::searchGroup(std::uint32_t position, QvDxfTextGroup& group)
{
  const auto taken = [&](std::uint32_t index) {
    take(index, group);
    return true;
  };
  for (;;) {
    const std::uint32_t scanned = m_seen = m_scanned.load(std::memory_order_acquire);
    const std::uint32_t count = scanned & ~kStopped;
    if (m_next >= m_kept && m_next < count && m_window[m_next % kWindow].start == std::int32_t(position))
      return taken(m_next);
    if (count > m_kept) {
      if (std::int64_t(position) < m_window[m_kept % kWindow].start)
        return false;
      if (std::int64_t(position) <= m_window[(count - 1) % kWindow].start) {
        std::uint32_t low = m_kept;
        std::uint32_t high = count;
        while (low < high) {
          const std::uint32_t middle = low + (high - low) / 2;
          if (m_window[middle % kWindow].start < std::int32_t(position))
            low = middle + 1;
          else
            high = middle;
        }
        return low < count && m_window[low % kWindow].start == std::int32_t(position) && taken(low);
      }
    }
    if (scanned & kStopped)
      return false;
    // The position lies ahead of the scan: a full window would keep the scan waiting for
    // the reader, so the groups before the position's reach are let go.
    if (count - m_kept > kWindow - kBatch)
      release(count - kKeptBehind);
    m_scanned.wait(scanned, std::memory_order_acquire);
  }
}

void setDxfScanMinimum(std::uint32_t bytes)
{
  g_scanMinimum.store(bytes, std::memory_order_relaxed);
}

std::uint32_t dxfScanMinimum()
{
  return g_scanMinimum.load(std::memory_order_relaxed);
}
