#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

// The lines and groups of a DXF text file. A group is a code line (blanks, then a decimal
// code) and a value line; lines end with CR, LF, CR LF or LF CR.

// The longest code line and value line read.
inline constexpr std::size_t kDxfCodeLineLimit = 256;
// Real values stay far below (texts come in groups of 250 characters, binary chunks in
// lines of 254 digits); the cap keeps one damaged or hostile line from taking the memory.
inline constexpr std::size_t kDxfValueLineLimit = std::size_t(4) << 20;

// The blanks of the C library's isspace in the "C" locale.
inline bool isDxfBlank(char ch)
{
  return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

inline bool isDxfDigit(char ch)
{
  return ch >= '0' && ch <= '9';
}

// The first CR or LF of the bytes, else their end.
const char* dxfLineEnd(const char* begin, const char* end);
// The length of the line end that starts with the character first, followed by second:
// one character, or two different ones.
std::uint32_t dxfLineEndLength(char first, char second);
// Whether value bytes read as themselves in every encoding: printable ASCII without the
// caret and backslash that start escapes, and without the tilde that some double-byte
// code pages read as another character. Such values become strings and compare with
// texts without decoding.
bool isPlainDxfText(std::string_view bytes);
// The number of the decimal digits that begin the text, up to the first other character
// (0 without any), wrapping past 64 bits so that every narrower width keeps its low bits.
std::uint64_t dxfDigitsValue(std::string_view digits);
// The integer of a value line as the C library's atoi reads it: blanks, a sign, digits;
// 0 without any. Numbers never fail: narrowed, it keeps the low bits of its width.
std::uint64_t dxfIntegerValue(std::string_view value);
// The code of a code line (blanks, then digits; what follows them is ignored), its low
// 16 bits; none when the line does not begin with a digit after its blanks.
std::optional<std::int16_t> dxfGroupCode(std::string_view line);
// The number of a value line: blanks, a sign, the number; 0.0 when there is none.
double dxfRealValue(std::string_view value);

// A group of bytes that hold a whole file: where it starts and ends, its code and its
// value line, which lies in the bytes; the scan also gives the number of a group whose
// code carries a real (hasReal) and whether the value is plain text (plain, -1 when
// not known).
struct QvDxfTextGroup
{
  std::int32_t start = -1;
  std::uint32_t end = 0;
  std::int16_t code = 0;
  bool hasReal = false;
  std::int8_t plain = -1;
  std::string_view value;
  double real = 0.0;
  // The lines of the file the group takes: 1 when its code line was cut at the limit.
  std::int8_t lines = 2;
};

// Reads the group at the position of the size bytes into group and moves the position
// behind it: eOk, or the error of the line that fails (eEndOfFile past the end,
// eInvalidGroupCode for the code line, eStringTooLong for the value line) with the
// position behind the lines read whole. lines counts the lines begun either way.
int readDxfTextGroup(const char* bytes, std::uint32_t size, std::uint32_t& position, QvDxfTextGroup& group,
                     int& lines);

// Reads the groups of bytes that hold a whole file, from a position on, on a thread of
// its own ahead of the reader that asks for them; it stops at the end or at the first
// group it cannot read, which the reader then reads (and fails on) itself. It keeps a
// window of the groups: those the reader passed lately and those ahead of it, waiting
// while the window is full. The bytes must stay as they are while it lives.
class QvDxfGroupScanner
{
public:
  QvDxfGroupScanner(const char* bytes, std::uint32_t size, std::uint32_t from);
  ~QvDxfGroupScanner();
  QvDxfGroupScanner(const QvDxfGroupScanner&) = delete;
  QvDxfGroupScanner& operator=(const QvDxfGroupScanner&) = delete;

  // The group that starts at the position, waiting for the scan to reach it. False when
  // the scan does not hold it: the position lies before the window, is not where a group
  // the scan read starts, or lies past where the scan stopped. Asked on one thread only.
  bool groupAt(std::uint32_t position, QvDxfTextGroup& group)
  {
    // The group after the one taken last, among those the scan was seen to have read,
    // without a look at the scanned count: a reader mostly reads on.
    if (m_next >= m_kept && m_next < (m_seen & ~kStopped) && m_window[m_next % kWindow].start == std::int32_t(position)) {
      take(m_next, group);
      return true;
    }
    return searchGroup(position, group);
  }

private:
  void scan();
  // groupAt beyond the group after the one taken last.
  bool searchGroup(std::uint32_t position, QvDxfTextGroup& group);
  // Gives the reader the group of the index, the one it reads from then on.
  void take(std::uint32_t index, QvDxfTextGroup& group)
  {
    group = m_window[index % kWindow];
    m_next = index + 1;
    // The window moves on a share at a time rather than at each group.
    if (m_next - m_kept >= 2 * kKeptBehind)
      release(m_next - kKeptBehind);
  }
  // Lets the scan reuse the slots of the groups before first.
  void release(std::uint32_t first);

  static constexpr std::uint32_t kWindow = std::uint32_t(1) << 16;
  // Groups kept behind the reader, for its look-backs within a record.
  static constexpr std::uint32_t kKeptBehind = std::uint32_t(1) << 12;
  // The scan tells the reader of its groups this many at a time.
  static constexpr std::uint32_t kBatch = 64;
  // The bit of the scanned count that says the scan stopped.
  static constexpr std::uint32_t kStopped = std::uint32_t(1) << 31;

  const char* m_bytes;
  std::uint32_t m_size;
  std::uint32_t m_from;
  std::unique_ptr<QvDxfTextGroup[]> m_window;
  std::atomic<bool> m_quit{false};
  // Each side's counters on cache lines of their own: a line both write would move
  // between the cores at every group.
  // The count of groups scanned, with kStopped once the scan stopped.
  alignas(64) std::atomic<std::uint32_t> m_scanned{0};
  // The groups before this one are the reader's no more.
  alignas(64) std::atomic<std::uint32_t> m_released{0};
  // The reader's side: the group after the one it took last, the first it keeps, and the
  // scanned count as it last looked.
  alignas(64) std::uint32_t m_next = 0;
  std::uint32_t m_kept = 0;
  std::uint32_t m_seen = 0;
  alignas(64) std::thread m_thread;
};

// Bytes of a whole file from which a reader scans groups on a second thread; smaller
// ones are read on one. 0 scans every file, UINT32_MAX none.
void setDxfScanMinimum(std::uint32_t bytes);
std::uint32_t dxfScanMinimum();
