#include "runtime/QvFormat.h"

#include "runtime/QvArray.h"
#include "runtime/QvCodePageMapper.h"
#include "runtime/QvError.h"
#include "runtime/QvWideChar.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {

// The exact decimal expansion of a double has at most 1074 digits after the point and
// at most 767 significant digits; digits asked beyond those are zeros.
constexpr int kMaxFixedDigits = 1074;
constexpr int kMaxScientificDigits = 800;
constexpr long long kEstimateCeiling = LLONG_MAX / 4;

// A copy of the caller's list, so that formatting can walk it more than once.
class ArgCursor
{
public:
  explicit ArgCursor(va_list source) { va_copy(m_list, source); }
  ArgCursor(const ArgCursor&) = delete;
  ArgCursor& operator=(const ArgCursor&) = delete;
  ~ArgCursor() { va_end(m_list); }

  template <class T>
  T next()
  {
    return va_arg(m_list, T);
  }

private:
  va_list m_list;
};

enum class IntSize : std::uint8_t
{
  normal,
  charSize,
  shortSize,
  longSize,
  longLongSize,
  int32,
  int64,
  sizeT,
  intMax,
  ptrDiff
};

enum class ArgKind : std::uint8_t
{
  none,
  signedInt,
  unsignedInt,
  pointer,
  character,
  string,
  floating,
  count
};

struct Directive
{
  bool leftAlign = false;
  bool plusSign = false;
  bool spaceSign = false;
  bool zeroPad = false;
  int alternate = 0;
  // As written or taken from the arguments: a negative width from '*' means left
  // alignment, a negative precision none.
  long long width = 0;
  long long precision = 0;
  bool hasPrecision = false;
  IntSize intSize = IntSize::normal;
  bool longDouble = false;
  bool narrowMark = false;
  bool wideMark = false;
  // 0 when the format ends inside the directive.
  unsigned conversion = 0;
};

struct Argument
{
  long long signedValue = 0;
  unsigned long long unsignedValue = 0;
  double floating = 0;
  const void* pointer = nullptr;
  int character = 0;
};

ArgKind kindOf(unsigned conversion)
{
  switch (conversion) {
  case 'd': case 'i': return ArgKind::signedInt;
  case 'u': case 'o': case 'x': case 'X': return ArgKind::unsignedInt;
  case 'p': return ArgKind::pointer;
  case 'c': case 'C': return ArgKind::character;
  case 's': case 'S': return ArgKind::string;
  case 'e': case 'E': case 'f': case 'g': case 'G': return ArgKind::floating;
  case 'n': return ArgKind::count;
  default: return ArgKind::none;
  }
}

template <class Ch>
bool isDigit(Ch c)
{
  return c >= '0' && c <= '9';
}

// Decimal digits at p, saturating at INT_MAX.
template <class Ch>
const Ch* parseNumber(const Ch* p, long long& value)
{
  value = 0;
  for (; isDigit(*p); ++p)
    value = std::min<long long>(value * 10 + (*p - '0'), INT_MAX);
  return p;
}

// Parses the directive after its '%' and takes '*' widths and precisions from the
// arguments. Returns the position after the conversion character.
template <class Ch>
const Ch* parseDirective(const Ch* p, Directive& d, ArgCursor& args)
{
  bool widthFromArgs = false;
  for (;; ++p) {
    switch (*p) {
    case '#': ++d.alternate; continue;
    case '*': d.width = args.next<int>(); widthFromArgs = true; continue;
    case '-': d.leftAlign = true; continue;
    case '+': d.plusSign = true; continue;
    case '0': d.zeroPad = true; continue;
    case ' ': d.spaceSign = true; continue;
    default: break;
    }
    break;
  }
  if (!widthFromArgs)
    p = parseNumber(p, d.width);
  if (*p == '.') {
    d.hasPrecision = true;
    if (*++p == '*') {
      d.precision = args.next<int>();
      ++p;
    }
    else {
      p = parseNumber(p, d.precision);
    }
  }
  for (;; ++p) {
    switch (*p) {
    case 'I':
      if (p[1] == '6' && p[2] == '4') {
        d.intSize = IntSize::int64;
        p += 2;
      }
      else if (p[1] == '3' && p[2] == '2') {
        d.intSize = IntSize::int32;
        p += 2;
      }
      else {
        d.intSize = IntSize::sizeT;
      }
      continue;
    case 'h':
      d.narrowMark = true;
      if (p[1] == 'h') {
        d.intSize = IntSize::charSize;
        ++p;
      }
      else {
        d.intSize = IntSize::shortSize;
      }
      continue;
    case 'l':
      d.wideMark = true;
      if (p[1] == 'l') {
        d.intSize = IntSize::longLongSize;
        ++p;
      }
      else {
        d.intSize = IntSize::longSize;
      }
      continue;
    case 'w': d.wideMark = true; continue;
    case 'L': d.longDouble = true; continue;
    case 'z': d.intSize = IntSize::sizeT; continue;
    case 'j': d.intSize = IntSize::intMax; continue;
    case 't': d.intSize = IntSize::ptrDiff; continue;
    case 'F': case 'N': continue;
    default: break;
    }
    break;
  }
  if (*p == 0)
    return p;
  d.conversion = static_cast<unsigned>(*p);
  return p + 1;
}

long long fetchSigned(IntSize size, ArgCursor& args)
{
  switch (size) {
  case IntSize::charSize: return static_cast<signed char>(args.next<int>());
  case IntSize::shortSize: return static_cast<short>(args.next<int>());
  case IntSize::longSize: return args.next<long>();
  case IntSize::longLongSize: return args.next<long long>();
  case IntSize::int32: return args.next<std::int32_t>();
  case IntSize::int64: return args.next<std::int64_t>();
  case IntSize::sizeT:
  case IntSize::ptrDiff: return args.next<std::ptrdiff_t>();
  case IntSize::intMax: return args.next<std::intmax_t>();
  case IntSize::normal: break;
  }
  return args.next<int>();
}

unsigned long long fetchUnsigned(IntSize size, ArgCursor& args)
{
  switch (size) {
  case IntSize::charSize: return static_cast<unsigned char>(args.next<unsigned>());
  case IntSize::shortSize: return static_cast<unsigned short>(args.next<unsigned>());
  case IntSize::longSize: return args.next<unsigned long>();
  case IntSize::longLongSize: return args.next<unsigned long long>();
  case IntSize::int32: return args.next<std::uint32_t>();
  case IntSize::int64: return args.next<std::uint64_t>();
  case IntSize::sizeT:
  case IntSize::ptrDiff: return args.next<std::size_t>();
  case IntSize::intMax: return args.next<std::uintmax_t>();
  case IntSize::normal: break;
  }
  return args.next<unsigned>();
}

// The one place that takes a directive's value, so that the estimate and the
// formatting walk the arguments alike.
Argument fetchArgument(ArgKind kind, const Directive& d, ArgCursor& args)
{
  Argument a;
  switch (kind) {
  case ArgKind::signedInt: a.signedValue = fetchSigned(d.intSize, args); break;
  case ArgKind::unsignedInt: a.unsignedValue = fetchUnsigned(d.intSize, args); break;
  case ArgKind::pointer:
  case ArgKind::string:
  case ArgKind::count: a.pointer = args.next<const void*>(); break;
  case ArgKind::character: a.character = args.next<int>(); break;
  case ArgKind::floating:
    a.floating = d.longDouble ? static_cast<double>(args.next<long double>()) : args.next<double>();
    break;
  case ArgKind::none: break;
  }
  return a;
}

// Whether a string or character directive takes a wide argument.
template <class Ch>
bool takesWide(const Directive& d)
{
  constexpr bool formatIsWide = std::is_same_v<Ch, char16_t>;
  if (d.wideMark)
    return true;
  if (d.narrowMark)
    return false;
  return (d.conversion == 'S' || d.conversion == 'C') ? !formatIsWide : formatIsWide;
}

long long saturatingAdd(long long total, long long item)
{
  return std::min(total + std::max(item, 0LL), kEstimateCeiling);
}

// A character counts 2, a string its length (6 when null, at least 1), cut to a
// non-zero precision and raised to the width.
template <class Ch>
long long stringItemLength(ArgKind kind, const Directive& d, const void* argument)
{
  long long length = 2;
  if (kind == ArgKind::string) {
    if (!argument)
      length = 6;
    else if (takesWide<Ch>(d))
      length = static_cast<long long>(qvStrLen(static_cast<const char16_t*>(argument)));
    else
      length = static_cast<long long>(std::strlen(static_cast<const char*>(argument)));
    length = std::max(length, 1LL);
  }
  if (d.precision > 0 && length > d.precision)
    length = d.precision;
  return std::max(length, d.width);
}

template <class Ch>
long long estimateLength(const Ch* format, va_list arguments)
{
  constexpr long long kLiteral = sizeof(Ch) == 1 ? 1 : 2;
  if (!format)
    return 0;
  ArgCursor args(arguments);
  long long total = 0;
  for (const Ch* p = format; *p;) {
    if (*p != '%' || *++p == '%') {
      total = saturatingAdd(total, kLiteral);
      ++p;
      continue;
    }
    Directive d;
    p = parseDirective(p, d, args);
    const ArgKind kind = kindOf(d.conversion);
    const Argument a = fetchArgument(kind, d, args);
    const long long widthAndPrecision = d.width + d.precision;
    long long item = 2LL * d.alternate;
    switch (kind) {
    case ArgKind::character:
    case ArgKind::string:
      item += stringItemLength<Ch>(kind, d, a.pointer);
      break;
    case ArgKind::signedInt:
    case ArgKind::unsignedInt:
    case ArgKind::pointer: item += std::max(32LL, widthAndPrecision); break;
    case ArgKind::floating:
      item += (d.conversion == 'f') ? std::max(128LL, d.precision + 319) : std::max(128LL, widthAndPrecision);
      break;
    case ArgKind::count:
    case ArgKind::none: break;
    }
    total = saturatingAdd(total, item);
  }
  return total;
}

// Writes up to its capacity and counts everything.
template <class Ch>
class BoundedWriter
{
public:
  BoundedWriter(Ch* out, std::uint64_t capacity)
      : m_out(out), m_capacity(out ? capacity : 0)
  {
  }

  std::uint64_t total() const { return m_total; }

  void put(Ch c)
  {
    if (m_total < m_capacity)
      m_out[m_total] = c;
    ++m_total;
  }
  void fill(Ch c, std::uint64_t n)
  {
    if (m_total < m_capacity)
      std::fill_n(m_out + m_total, std::min(m_capacity - m_total, n), c);
    m_total += n;
  }
  template <class Src>
  void putRun(const Src* text, std::uint64_t n)
  {
    const std::uint64_t room = m_total < m_capacity ? m_capacity - m_total : 0;
    const std::uint64_t written = std::min(room, n);
    for (std::uint64_t i = 0; i < written; ++i)
      m_out[m_total + i] = static_cast<Ch>(static_cast<std::make_unsigned_t<Src>>(text[i]));
    m_total += n;
  }

private:
  Ch* m_out;
  std::uint64_t m_capacity;
  std::uint64_t m_total = 0;
};

struct FieldWidth
{
  std::uint64_t width;
  bool left;
};

FieldWidth fieldWidthOf(const Directive& d)
{
  if (d.width < 0)
    return {static_cast<std::uint64_t>(-d.width), true};
  return {static_cast<std::uint64_t>(d.width), d.leftAlign};
}

long long precisionOf(const Directive& d)
{
  return d.hasPrecision && d.precision >= 0 ? d.precision : -1;
}

// A number laid out as sign and radix prefix, zeros that a precision asks for, and
// ASCII digits into which a run of zeros may be inserted (the digits of a float beyond
// what its exact expansion holds).
struct NumberField
{
  char prefix[3] = {};
  int prefixLength = 0;
  std::uint64_t leadingZeros = 0;
  const char* digits = nullptr;
  std::size_t digitCount = 0;
  std::uint64_t insertedZeros = 0;
  std::size_t insertAt = 0;
  bool zeroPadAllowed = true;

  void addPrefix(char c) { prefix[prefixLength++] = c; }
};

template <class Ch>
void emitNumber(BoundedWriter<Ch>& w, const Directive& d, const NumberField& n)
{
  const FieldWidth fw = fieldWidthOf(d);
  const std::uint64_t length = n.prefixLength + n.leadingZeros + n.digitCount + n.insertedZeros;
  const std::uint64_t pad = fw.width > length ? fw.width - length : 0;
  const bool padWithZeros = !fw.left && d.zeroPad && n.zeroPadAllowed;
  if (!fw.left && !padWithZeros)
    w.fill(' ', pad);
  w.putRun(n.prefix, n.prefixLength);
  w.fill('0', n.leadingZeros + (padWithZeros ? pad : 0));
  w.putRun(n.digits, n.insertAt);
  w.fill('0', n.insertedZeros);
  w.putRun(n.digits + n.insertAt, n.digitCount - n.insertAt);
  if (fw.left)
    w.fill(' ', pad);
}

template <class Ch, class Src>
void emitText(BoundedWriter<Ch>& w, const Directive& d, const Src* text, std::uint64_t n)
{
  const FieldWidth fw = fieldWidthOf(d);
  const std::uint64_t pad = fw.width > n ? fw.width - n : 0;
  if (!fw.left)
    w.fill(' ', pad);
  w.putRun(text, n);
  if (fw.left)
    w.fill(' ', pad);
}

template <class Ch>
void formatInteger(BoundedWriter<Ch>& w, const Directive& d, unsigned long long magnitude, bool negative)
{
  const unsigned conversion = d.conversion;
  const bool isSigned = conversion == 'd' || conversion == 'i';
  const int base = (conversion == 'o') ? 8 : (conversion == 'x' || conversion == 'X' || conversion == 'p') ? 16 : 10;
  long long precision = precisionOf(d);
  if (conversion == 'p')
    precision = 2 * sizeof(void*);

  char digits[24];
  std::size_t count = 0;
  if (magnitude != 0 || precision != 0)
    count = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof(digits), magnitude, base).ptr - digits);
  if (conversion == 'X' || conversion == 'p')
    std::transform(digits, digits + count, digits, [](char c) { return (c >= 'a' && c <= 'f') ? char(c - 32) : c; });

  NumberField n;
  n.digits = digits;
  n.digitCount = count;
  n.insertAt = count;
  n.zeroPadAllowed = precision < 0;
  if (precision > static_cast<long long>(count))
    n.leadingZeros = static_cast<std::uint64_t>(precision) - count;
  if (isSigned && negative)
    n.addPrefix('-');
  else if (isSigned && d.plusSign)
    n.addPrefix('+');
  else if (isSigned && d.spaceSign)
    n.addPrefix(' ');
  if (d.alternate && conversion == 'o' && n.leadingZeros == 0 && (count == 0 || digits[0] != '0'))
    n.leadingZeros = 1;
  if (d.alternate && magnitude != 0 && (conversion == 'x' || conversion == 'X')) {
    n.addPrefix('0');
    n.addPrefix(static_cast<char>(conversion));
  }
  emitNumber(w, d, n);
}

// Digits of value (not negative) into buffer with a precision capped at what the
// exact expansion holds; returns the count and sets the zeros still owed.
std::size_t fixedDigits(char* buffer, std::size_t size, double value, long long precision, std::uint64_t& owed)
{
  const int digits = static_cast<int>(std::min<long long>(precision, kMaxFixedDigits));
  owed = static_cast<std::uint64_t>(precision - digits);
  return static_cast<std::size_t>(
      std::to_chars(buffer, buffer + size, value, std::chars_format::fixed, digits).ptr - buffer);
}

std::size_t scientificDigits(char* buffer, std::size_t size, double value, long long precision, std::uint64_t& owed)
{
  const int digits = static_cast<int>(std::min<long long>(precision, kMaxScientificDigits));
  owed = static_cast<std::uint64_t>(precision - digits);
  return static_cast<std::size_t>(
      std::to_chars(buffer, buffer + size, value, std::chars_format::scientific, digits).ptr - buffer);
}

std::size_t exponentPosition(const char* digits, std::size_t count)
{
  const char* e = std::find(digits, digits + count, 'e');
  return static_cast<std::size_t>(e - digits);
}

template <class Ch>
void formatFloating(BoundedWriter<Ch>& w, const Directive& d, double value)
{
  const unsigned conversion = d.conversion;
  const bool upper = conversion == 'E' || conversion == 'G';
  NumberField n;
  if (std::signbit(value))
    n.addPrefix('-');
  else if (d.plusSign)
    n.addPrefix('+');
  else if (d.spaceSign)
    n.addPrefix(' ');
  const double magnitude = std::fabs(value);

  if (!std::isfinite(value)) {
    n.digits = std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
    n.digitCount = n.insertAt = 3;
    n.zeroPadAllowed = false;
    emitNumber(w, d, n);
    return;
  }

  char buffer[1600];
  const long long precision = precisionOf(d) < 0 ? 6 : precisionOf(d);
  std::size_t count = 0;
  std::size_t insertAt = 0;
  std::uint64_t owed = 0;
  bool stripZeros = false;
  if (conversion == 'f') {
    count = insertAt = fixedDigits(buffer, sizeof(buffer), magnitude, precision, owed);
  }
  else if (conversion == 'e' || conversion == 'E') {
    count = scientificDigits(buffer, sizeof(buffer), magnitude, precision, owed);
    insertAt = exponentPosition(buffer, count);
  }
  else {
    // %g: %e's exponent X at precision P - 1 picks the style; P > X >= -4 is fixed.
    const long long significant = precision == 0 ? 1 : precision;
    count = scientificDigits(buffer, sizeof(buffer), magnitude, significant - 1, owed);
    insertAt = exponentPosition(buffer, count);
    int exponent = 0;
    std::from_chars(buffer + insertAt + 1 + (buffer[insertAt + 1] == '+'), buffer + count, exponent);
    if (exponent >= -4 && exponent < significant)
      count = insertAt = fixedDigits(buffer, sizeof(buffer), magnitude, significant - 1 - exponent, owed);
    stripZeros = d.alternate == 0;
  }

  const bool hasPoint = std::find(buffer, buffer + insertAt, '.') != buffer + insertAt;
  if (stripZeros) {
    owed = 0;
    std::size_t end = insertAt;
    if (hasPoint) {
      while (buffer[end - 1] == '0')
        --end;
      if (buffer[end - 1] == '.')
        --end;
    }
    std::memmove(buffer + end, buffer + insertAt, count - insertAt);
    count -= insertAt - end;
    insertAt = end;
  }
  else if (d.alternate && !hasPoint) {
    std::memmove(buffer + insertAt + 1, buffer + insertAt, count - insertAt);
    buffer[insertAt] = '.';
    ++count;
    ++insertAt;
  }
  if (upper)
    std::replace(buffer, buffer + count, 'e', 'E');

  n.digits = buffer;
  n.digitCount = count;
  n.insertAt = insertAt;
  n.insertedZeros = owed;
  emitNumber(w, d, n);
}

int checkedCount(std::size_t n)
{
  if (n > INT_MAX)
    throw QvError(eOutOfMemory);
  return static_cast<int>(n);
}

// Text of the format's own width is written as it stands; text of the other width
// converts through the default narrow code page.
template <class Ch>
void formatString(BoundedWriter<Ch>& w, const Directive& d, const void* argument)
{
  const long long precision = precisionOf(d);
  const auto limited = [precision](std::size_t n) {
    return precision >= 0 ? std::min<std::uint64_t>(n, static_cast<std::uint64_t>(precision)) : n;
  };
  if (!argument) {
    emitText(w, d, "(null)", limited(6));
    return;
  }
  const bool wideArgument = takesWide<Ch>(d);
  if (wideArgument == std::is_same_v<Ch, char16_t>) {
    const Ch* text = static_cast<const Ch*>(argument);
    std::size_t n;
    if constexpr (std::is_same_v<Ch, char16_t>)
      n = precision >= 0 ? qvStrNLen(text, static_cast<std::size_t>(precision)) : qvStrLen(text);
    else
      n = precision >= 0 ? strnlen(text, static_cast<std::size_t>(precision)) : std::strlen(text);
    emitText(w, d, text, n);
    return;
  }
  if constexpr (std::is_same_v<Ch, char16_t>) {
    const char* text = static_cast<const char*>(argument);
    QvArray<char16_t> converted;
    convertNarrowToWide(kDefaultNarrowCodePage, text, checkedCount(std::strlen(text)), converted);
    emitText(w, d, converted.begin(), limited(converted.length() - 1));
  }
  else {
    const char16_t* text = static_cast<const char16_t*>(argument);
    QvArray<char> converted;
    convertWideToNarrow(kDefaultNarrowCodePage, text, checkedCount(qvStrLen(text)), converted);
    emitText(w, d, converted.begin(), limited(converted.length() - 1));
  }
}

template <class Ch>
void formatCharacter(BoundedWriter<Ch>& w, const Directive& d, int value)
{
  const bool wideArgument = takesWide<Ch>(d);
  if (wideArgument == std::is_same_v<Ch, char16_t> || value == 0) {
    const Ch ch = static_cast<Ch>(value);
    emitText(w, d, &ch, 1);
    return;
  }
  if constexpr (std::is_same_v<Ch, char16_t>) {
    const char byte = static_cast<char>(value);
    QvArray<char16_t> converted;
    convertNarrowToWide(kDefaultNarrowCodePage, &byte, 1, converted);
    emitText(w, d, converted.begin(), converted.length() - 1);
  }
  else {
    const char16_t ch = static_cast<char16_t>(value);
    QvArray<char> converted;
    convertWideToNarrow(kDefaultNarrowCodePage, &ch, 1, converted);
    emitText(w, d, converted.begin(), converted.length() - 1);
  }
}

template <class Ch>
std::uint64_t formatText(Ch* out, std::uint64_t capacity, const Ch* format, va_list arguments)
{
  BoundedWriter<Ch> w(out, capacity);
  if (!format)
    return 0;
  ArgCursor args(arguments);
  for (const Ch* p = format; *p;) {
    if (*p != '%' || *++p == '%') {
      w.put(*p++);
      continue;
    }
    Directive d;
    p = parseDirective(p, d, args);
    const ArgKind kind = kindOf(d.conversion);
    const Argument a = fetchArgument(kind, d, args);
    switch (kind) {
    case ArgKind::signedInt:
      formatInteger(w, d, a.signedValue < 0 ? 0 - static_cast<unsigned long long>(a.signedValue) : a.signedValue,
                    a.signedValue < 0);
      break;
    case ArgKind::unsignedInt: formatInteger(w, d, a.unsignedValue, false); break;
    case ArgKind::pointer: formatInteger(w, d, reinterpret_cast<std::uintptr_t>(a.pointer), false); break;
    case ArgKind::character: formatCharacter(w, d, a.character); break;
    case ArgKind::string: formatString(w, d, a.pointer); break;
    case ArgKind::floating: formatFloating(w, d, a.floating); break;
    case ArgKind::count: break;
    case ArgKind::none:
      if (d.conversion != 0)
        w.put(static_cast<Ch>(d.conversion));
      break;
    }
  }
  return w.total();
}

}

long long estimateFormatLength(const char16_t* format, va_list arguments)
{
  return estimateLength(format, arguments);
}

long long estimateFormatLength(const char* format, va_list arguments)
{
  return estimateLength(format, arguments);
}

std::uint64_t formatBounded(char16_t* out, std::uint64_t capacity, const char16_t* format, va_list arguments)
{
  return formatText(out, capacity, format, arguments);
}

std::uint64_t formatBounded(char* out, std::uint64_t capacity, const char* format, va_list arguments)
{
  return formatText(out, capacity, format, arguments);
}
