#pragma once
// The text form of hatch pattern files, read on the C++ library alone: the pattern
// manager reads pattern files with it, and the build compiles the built-in patterns
// with it.
//
// A line ends at a carriage return or line feed (one of each, in either order, end one
// line). From its first ";" on a line is a comment; a line left with neither "," nor
// "*" is passed over. A header is a line that begins with "*": the name runs to the
// first ",". A definition line holds numbers between commas: angle in degrees, base x,
// base y, offset x, offset y, then the dashes. A line of fewer than five numbers (or of
// more than the cap allows) ends its pattern; a header follows, or reading ends.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qvpat {

// Caps on what one file may hold; beyond them reading ends as for a malformed line.
inline constexpr std::size_t kMaxDashes = 64;
inline constexpr std::size_t kMaxNumbers = 5 + kMaxDashes;
inline constexpr std::size_t kMaxLinesPerPattern = 1024;
inline constexpr std::size_t kMaxPatterns = 4096;

inline constexpr double kRadiansPerDegree = 0.017453292519943295;

// One definition line as the file gives it, the angle in degrees.
using Numbers = std::vector<double>;

class Reader
{
public:
  explicit Reader(std::string_view bytes)
      : m_bytes(bytes)
  {
  }

  // The name of the next header; false when the next significant line is none (it is
  // consumed) or the text ends.
  bool nextHeader(std::string& name)
  {
    std::string line;
    if (!nextSignificantLine(line))
      return false;
    line = line.substr(0, line.find(','));
    if (line.empty() || line[0] != '*')
      return false;
    name = line.substr(1);
    return true;
  }

  // The numbers of the next definition line; false, with the header left for
  // nextHeader, when a header comes first or the text ends.
  bool nextDefinition(Numbers& numbers)
  {
    numbers.clear();
    std::string line;
    if (!nextSignificantLine(line))
      return false;
    if (!line.empty() && line[0] == '*') {
      m_pushedBack = line;
      m_hasPushedBack = true;
      return false;
    }
    std::size_t start = 0;
    while (start <= line.size()) {
      const std::size_t comma = std::min(line.find(',', start), line.size());
      double value = 0.0;
      if (!parseNumber(std::string_view(line).substr(start, comma - start), value))
        break;
      // One past the cap is enough to refuse the line.
      numbers.push_back(value);
      if (numbers.size() > kMaxNumbers)
        break;
      start = comma + 1;
    }
    return true;
  }

private:
  // A number as "%lf" reads one: blanks skipped, then as many characters as make a
  // number; false for an item without one (or one that is not finite).
  static bool parseNumber(std::string_view item, double& value)
  {
    std::size_t at = 0;
    while (at < item.size() && (item[at] == ' ' || item[at] == '\t' || item[at] == '\v' || item[at] == '\f'))
      ++at;
    if (at < item.size() && item[at] == '+')
      ++at;
    const auto [end, error] = std::from_chars(item.data() + at, item.data() + item.size(), value);
    return error == std::errc() && end != item.data() + at && std::isfinite(value);
  }

  bool nextRawLine(std::string& line)
  {
    if (m_at >= m_bytes.size())
      return false;
    const std::size_t end = std::min(m_bytes.find_first_of("\r\n", m_at), m_bytes.size());
    line.assign(m_bytes.substr(m_at, end - m_at));
    m_at = end;
    if (m_at < m_bytes.size()) {
      const char first = m_bytes[m_at++];
      if (m_at < m_bytes.size() && (m_bytes[m_at] == '\r' || m_bytes[m_at] == '\n') && m_bytes[m_at] != first)
        ++m_at;
    }
    return true;
  }

  bool nextSignificantLine(std::string& line)
  {
    if (m_hasPushedBack) {
      m_hasPushedBack = false;
      line = m_pushedBack;
      return true;
    }
    while (nextRawLine(line)) {
      line = line.substr(0, line.find(';'));
      if (line.find_first_of(",*") != std::string::npos)
        return true;
    }
    return false;
  }

  std::string_view m_bytes;
  std::size_t m_at = 0;
  std::string m_pushedBack;
  bool m_hasPushedBack = false;
};

// Calls take(name, lines) for each pattern of the text in file order, each line's
// numbers as read (five at least, the angle in degrees); false when the text holds no
// header first.
template <class Take>
bool readPatterns(std::string_view bytes, Take take)
{
  Reader reader(bytes);
  std::string name;
  if (!reader.nextHeader(name))
    return false;
  std::size_t patterns = 0;
  do {
    std::vector<Numbers> lines;
    Numbers numbers;
    while (reader.nextDefinition(numbers) && numbers.size() >= 5 && numbers.size() <= kMaxNumbers &&
           lines.size() < kMaxLinesPerPattern)
      lines.push_back(numbers);
    take(name, lines);
  } while (++patterns < kMaxPatterns && reader.nextHeader(name));
  return true;
}

}
