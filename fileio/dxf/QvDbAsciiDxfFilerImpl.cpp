#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"

#include "database/core/QvDxfGroupCodes.h"
#include "database/host/FileStreamBase.h"
#include "geometry/QvGeAngle.h"
#include "runtime/QvCodePageMapper.h"
#include "runtime/QvStreamBuf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <numbers>
#include <optional>

namespace {

constexpr int kCommentCode = 999;
// The bytes a line is read in at a time: most lines of a file fit one piece.
constexpr std::uint32_t kLinePiece = 64;
// The longest handle text read without an allocation: a handle has up to 16 digits.
constexpr std::size_t kShortHandle = 32;
constexpr char kCaret = '^';
// How far a coordinate group is looked for past its place.
constexpr int kLookAheadGroups = 64;

// A hexadecimal digit's value; every other character counts as 0.
int hexDigitValue(char ch)
{
  if (ch >= '0' && ch <= '9')
    return ch - '0';
  if (ch >= 'A' && ch <= 'F')
    return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f')
    return ch - 'a' + 10;
  return 0;
}

// Fixed notation keeps its trailing zeros out, but never the digit right after the point.
void trimTrailingZeros(std::string& text)
{
  const std::size_t point = text.find('.');
  if (point == std::string::npos)
    return;
  std::size_t end = text.size();
  while (end > point + 2 && text[end - 1] == '0')
    --end;
  text.resize(end);
}

// Scientific notation with an upper-case E and the exponent's leading zeros removed.
std::string scientificText(double value, int digits)
{
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits);
  std::string text(buffer, result.ptr);
  const std::size_t e = text.find('e');
  if (e == std::string::npos)
    return text;
  std::string exponent = text.substr(e + 2);
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return text.substr(0, e) + "E" + text[e + 1] + exponent;
}

std::string fixedText(double value, int digits)
{
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
  return std::string(buffer, result.ptr);
}

// The caret escapes of a text read from a file: a caret and a blank stand for the caret,
// a caret and a character below 128 for that character minus 64 (a \U+ escape counts as
// the one character it names); the character 0 ends the text.
QvString decodeCarets(const QvString& text)
{
  const char16_t* chars = text.text();
  const std::ptrdiff_t length = text.length();
  if (std::none_of(chars, chars + length, [](char16_t ch) { return ch == u'^' || ch == 0; }))
    return text;
  std::u16string out;
  out.reserve(std::size_t(length));
  for (std::ptrdiff_t i = 0; i < length;) {
    const char16_t ch = chars[i];
    if (ch == 0)
      break;
    if (ch != u'^' || i + 1 >= length) {
      out += ch;
      ++i;
      continue;
    }
    const char16_t* next = chars + i + 1;
    const std::ptrdiff_t available = length - i - 1;
    if (*next == u' ') {
      out += u'^';
      i += 2;
      continue;
    }
    int named = *next;
    std::ptrdiff_t span = 1;
    if (isUnicodeEscape(next, available)) {
      named = hexRunValue(next + 3);
      span = 7;
    }
    else if (isMultiByteEscape(next, available)) {
      named = 0x80;
      span = 8;
    }
    if (named >= 0x80) {
      out += ch;
      ++i;
      continue;
    }
    const char16_t decoded = char16_t(named - 64);
    if (decoded == 0)
      break;
    out += decoded;
    i += 1 + span;
  }
  return QvString(out.data(), int(out.size()));
}

}

// ---- Reading ----

void QvDbAsciiDxfFilerImpl::seek(std::int32_t offset, std::int32_t origin)
{
  const std::uint32_t position = stream()->moveTo(offset, origin);
  m_line = position == 0 ? 0 : kUnknownLine;
  for (const LineMark& mark : m_marks)
    if (mark.offset >= 0 && std::uint32_t(mark.offset) == position)
      m_line = mark.line;
  m_pending = false;
  m_takenAhead.clear();
}

std::int32_t QvDbAsciiDxfFilerImpl::tell() const
{
  LineMark mark{QvDbCommonDxfFilerImpl::tell(), m_line};
  if (m_pending)
    mark = LineMark{m_groupStart, m_groupLine};
  m_marks[m_nextMark] = mark;
  m_nextMark = (m_nextMark + 1) % kLineMarks;
  return mark.offset;
}

QvError QvDbAsciiDxfFilerImpl::lineError(int resultCode) const
{
  const std::int64_t line = m_line == kUnknownLine ? linesBefore(m_groupStart) + 1 : m_line;
  return QvError_WithDetail(resultCode, QvString::format(u"(line %lld)", static_cast<long long>(line)));
}

std::int64_t QvDbAsciiDxfFilerImpl::linesBefore(std::int32_t offset) const
{
  // Only errors ask, after a seek: the bytes before are counted again.
  QvStreamBuf* input = stream();
  const std::uint32_t kept = input->position();
  const std::uint32_t end = std::min<std::uint32_t>(std::uint32_t(std::max(offset, 0)), input->size());
  std::string bytes(end, '\0');
  input->moveTo(0, kSeekFromStart);
  input->readBlock(bytes.data(), end);
  input->moveTo(std::int32_t(kept), kSeekFromStart);
  std::int64_t lines = 0;
  for (const char* at = bytes.data(); at < bytes.data() + end;) {
    const char* stop = dxfLineEnd(at, bytes.data() + end);
    if (stop == bytes.data() + end)
      break;
    ++lines;
    at = stop + dxfLineEndLength(stop[0], stop + 1 < bytes.data() + end ? stop[1] : '\0');
  }
  return lines;
}

QvString QvDbAsciiDxfFilerImpl::placeOf(std::int32_t groupStart) const
{
  const bool known = groupStart == m_groupStart && m_groupLine != kUnknownLine;
  const std::int64_t line = (known ? m_groupLine : linesBefore(groupStart)) + 1;
  return QvString::format(u"line %lld", static_cast<long long>(line));
}

QvString QvDbAsciiDxfFilerImpl::lastGroupPlace() const
{
  return placeOf(m_groupStart);
}

void QvDbAsciiDxfFilerImpl::setPrecision(int digits)
{
  m_precision = digits;
  m_zeroThreshold = digits <= 16 ? 0.5 * std::pow(10.0, -digits) : 5e-17 * std::pow(0.1, digits - 16);
}

std::string_view QvDbAsciiDxfFilerImpl::readLine(QvStreamBuf* input, std::uint32_t& position, std::size_t limit,
                                                 int tooLongCode)
{
  if (m_line != kUnknownLine)
    ++m_line;
  const std::uint32_t size = input->size();
  if (position >= size)
    throw lineError(eEndOfFile);
  // The bytes come in pieces rather than one call each.
  m_lineBuffer.clear();
  char piece[kLinePiece];
  input->moveTo(std::int32_t(position), kSeekFromStart);
  while (position < size) {
    const std::uint32_t count = std::min(size - position, kLinePiece);
    input->readBlock(piece, count);
    const char* end = piece + count;
    const char* stop = dxfLineEnd(piece, end);
    if (m_lineBuffer.size() + std::size_t(stop - piece) > limit) {
      if (tooLongCode != eOk)
        throw lineError(tooLongCode);
      // Cut at the limit: the rest is read as the next line, on the same line of the file.
      const std::size_t kept = limit - m_lineBuffer.size();
      m_lineBuffer.append(piece, kept);
      position += std::uint32_t(kept);
      if (m_line != kUnknownLine)
        --m_line;
      break;
    }
    m_lineBuffer.append(piece, std::size_t(stop - piece));
    position += std::uint32_t(stop - piece);
    if (stop == end)
      continue;
    // A piece may end right behind the line end: the stream then stands at the next byte.
    const char after = position + 1 >= size ? '\0' : stop + 1 < end ? stop[1] : char(input->readByte());
    position += dxfLineEndLength(stop[0], after);
    break;
  }
  return m_lineBuffer;
}

const char* QvDbAsciiDxfFilerImpl::bytesInPlace(QvStreamBuf* input)
{
  if (input != m_viewStream.get()) {
    // Before the stream it may scan goes.
    forgetParsedGroups();
    m_viewStream = input;
    m_file = dynamic_cast<const MappedFileStream*>(input);
  }
  const char* bytes = m_file ? reinterpret_cast<const char*>(m_file->bytes()) : nullptr;
  if (bytes != m_parsedBytes) {
    forgetParsedGroups();
    m_parsedBytes = bytes;
  }
  return bytes;
}

void QvDbAsciiDxfFilerImpl::forgetParsedGroups()
{
  // The value may lie in the bytes that go.
  m_value = {};
  m_valuePlain = -1;
  m_scanner.reset();
  m_scanAsked = false;
  std::fill(std::begin(m_parsed), std::end(m_parsed), QvDxfTextGroup{});
}

void QvDbAsciiDxfFilerImpl::startScan(const char* bytes, std::uint32_t size, std::uint32_t from)
{
  m_scanAsked = true;
  if (size < dxfScanMinimum())
    return;
  try {
    m_scanner = std::make_unique<QvDxfGroupScanner>(bytes, size, from);
  } catch (const std::exception&) {
    // Without a second thread (or the memory of its window) the groups are read here.
  }
}

std::size_t QvDbAsciiDxfFilerImpl::parsedGroupSlot(std::uint32_t start)
{
  // The top bits of a multiplicative hash.
  return std::size_t(std::uint32_t(start * 2654435761u) >> (32 - kParsedGroupBits));
}

void QvDbAsciiDxfFilerImpl::readGroup()
{
  QvStreamBuf* input = stream();
  std::uint32_t position = input->position();
  // The stream is left right behind the group, also when reading it fails.
  struct Leave
  {
    QvStreamBuf* input;
    const std::uint32_t& position;
    ~Leave() { input->moveTo(std::int32_t(position), kSeekFromStart); }
  } leave{input, position};
  do {
    m_groupStart = std::int32_t(position);
    m_groupLine = m_line;
    takeGroupAt(input, position);
  } while (m_code == kCommentCode || isTakenAhead(m_groupStart));
  if (m_code == 0)
    m_takenAhead.clear();
  m_pending = true;
}

void QvDbAsciiDxfFilerImpl::takeGroupAt(QvStreamBuf* input, std::uint32_t& position)
{
  const char* inPlace = bytesInPlace(input);
  std::string_view valueLine;
  if (inPlace) {
    const std::uint32_t size = input->size();
    if (!m_scanAsked)
      startScan(inPlace, size, position);
    QvDxfTextGroup& parsed = m_parsed[parsedGroupSlot(position)];
    if (parsed.start != std::int32_t(position) && !(m_scanner && m_scanner->groupAt(position, parsed))) {
      QvDxfTextGroup group;
      int lines = 2;
      const int failed = readDxfTextGroup(inPlace, size, position, group, lines);
      if (m_line != kUnknownLine)
        m_line += lines;
      if (failed != eOk)
        throw lineError(failed);
      parsed = group;
    }
    else if (m_line != kUnknownLine) {
      m_line += parsed.lines;
    }
    m_code = parsed.code;
    valueLine = parsed.value;
    position = parsed.end;
    m_hasReal = parsed.hasReal;
    m_real = parsed.real;
    m_valuePlain = parsed.plain;
  }
  else {
    // The lines are read into the buffer that holds the value: a read that fails leaves
    // no value rather than one in a buffer that moved.
    m_value = {};
    const std::optional<std::int16_t> code =
        dxfGroupCode(readLine(input, position, kDxfCodeLineLimit, eOk));
    if (!code)
      throw lineError(eInvalidGroupCode);
    m_code = *code;
    valueLine = readLine(input, position, kDxfValueLineLimit, eStringTooLong);
    m_hasReal = false;
    m_valuePlain = -1;
  }
  m_value = valueLine;
}

bool QvDbAsciiDxfFilerImpl::isTakenAhead(std::int32_t groupStart) const
{
  return !m_takenAhead.empty() && std::find(m_takenAhead.begin(), m_takenAhead.end(), groupStart) != m_takenAhead.end();
}

void QvDbAsciiDxfFilerImpl::peekGroup()
{
  if (!m_pending)
    readGroup();
}

std::int32_t QvDbAsciiDxfFilerImpl::nextCode()
{
  peekGroup();
  m_pending = false;
  return m_code;
}

bool QvDbAsciiDxfFilerImpl::atFieldsEnd()
{
  peekGroup();
  return endsFields(m_code);
}

bool QvDbAsciiDxfFilerImpl::atObjectEnd()
{
  peekGroup();
  return m_code == 0;
}

bool QvDbAsciiDxfFilerImpl::atExtendedData()
{
  peekGroup();
  return m_code == 1001;
}

bool QvDbAsciiDxfFilerImpl::atSubclass(const QvString& name)
{
  if (atMissingMarker())
    return true;
  peekGroup();
  if (m_code != 100 || !valueIs(name))
    return false;
  m_pending = false;
  return true;
}

bool QvDbAsciiDxfFilerImpl::valueIs(const QvString& text)
{
  return valueIsPlain() ? plainTextEquals(m_value, text) : readString() == text;
}

QvString QvDbAsciiDxfFilerImpl::readString()
{
  const int length = int(m_value.size());
  if (valueIsPlain())
    return plainTextString(m_value);
  if (usesUtf8())
    return decodeCarets(QvString::fromUtf8(m_value));
  return decodeCarets(QvString(m_value.data(), length, drawingCodePage()));
}

double QvDbAsciiDxfFilerImpl::parseDouble() const
{
  return m_hasReal ? m_real : dxfRealValue(m_value);
}

bool QvDbAsciiDxfFilerImpl::readBool()
{
  return std::int32_t(dxfIntegerValue(m_value)) != 0;
}

std::int8_t QvDbAsciiDxfFilerImpl::readInt8()
{
  return std::int8_t(dxfIntegerValue(m_value));
}

std::int16_t QvDbAsciiDxfFilerImpl::readInt16()
{
  return std::int16_t(dxfIntegerValue(m_value));
}

std::int32_t QvDbAsciiDxfFilerImpl::readInt32()
{
  return std::int32_t(dxfIntegerValue(m_value));
}

std::uint8_t QvDbAsciiDxfFilerImpl::readUInt8()
{
  return std::uint8_t(dxfIntegerValue(m_value));
}

std::uint16_t QvDbAsciiDxfFilerImpl::readUInt16()
{
  return std::uint16_t(dxfIntegerValue(m_value));
}

std::uint32_t QvDbAsciiDxfFilerImpl::readUInt32()
{
  return std::uint32_t(dxfIntegerValue(m_value));
}

QvDbHandleValue QvDbAsciiDxfFilerImpl::readHandle()
{
  // The value lies in the file's bytes, without the end the text form asks for: a
  // handle's few digits are copied on the stack.
  char digits[kShortHandle + 1];
  if (m_value.size() > kShortHandle)
    return QvDbHandleValue::fromText(std::string(m_value).c_str());
  std::copy(m_value.begin(), m_value.end(), digits);
  digits[m_value.size()] = '\0';
  return QvDbHandleValue::fromText(digits);
}

QvDbObjectId QvDbAsciiDxfFilerImpl::readObjectId()
{
  return resolveReference(readHandle(), m_code);
}

double QvDbAsciiDxfFilerImpl::readDouble()
{
  const double value = parseDouble();
  return groupCodeValueType(m_code) == kDxfAngle ? value * kGeRadiansPerDegree : value;
}

double QvDbAsciiDxfFilerImpl::readAngle()
{
  double degrees = parseDouble();
  if (dwgVersion() <= kDwgR12)
    degrees -= std::floor(degrees / 360.0) * 360.0;
  return degrees * kGeRadiansPerDegree;
}

bool QvDbAsciiDxfFilerImpl::takeGroupWithCode(int code)
{
  if (nextCode() == code)
    return true;
  pushBackItem();
  return false;
}

bool QvDbAsciiDxfFilerImpl::takeCoordinate(int code, int pointCode, double& value)
{
  if (takeGroupWithCode(code)) {
    value = parseDouble();
    return true;
  }
  // Extended data keep their points in order.
  const auto stops = [&](int found) { return found == 0 || found == 1001 || found == pointCode; };
  if (pointCode >= 1000 || stops(m_code))
    return false;
  // The scan reads on from the pending group and comes back to it.
  const std::uint32_t resume = stream()->position();
  const std::int16_t pendingCode = m_code;
  const std::int32_t pendingStart = m_groupStart;
  const std::int64_t pendingLine = m_groupLine;
  const std::int64_t line = m_line;
  // A value read through the stream lies in the line buffer, which the scan reuses.
  const std::string_view pendingValue = m_value;
  std::string pendingBuffer;
  const bool pendingInBuffer = m_value.data() == m_lineBuffer.data();
  if (pendingInBuffer)
    pendingBuffer.swap(m_lineBuffer);
  const bool pendingHasReal = m_hasReal;
  const std::int8_t pendingPlain = m_valuePlain;
  const double pendingReal = m_real;
  bool found = false;
  try {
    for (int groups = 0; groups < kLookAheadGroups && !found; ++groups) {
      readGroup();
      if (stops(m_code))
        break;
      if (m_code == code) {
        value = parseDouble();
        found = true;
      }
    }
  }
  catch (const QvError&) {
    // The reading meets the damage when it gets there; the stream is put back first.
    found = false;
  }
  if (found)
    m_takenAhead.push_back(m_groupStart);
  stream()->moveTo(std::int32_t(resume), kSeekFromStart);
  m_code = pendingCode;
  m_groupStart = pendingStart;
  m_groupLine = pendingLine;
  m_line = line;
  if (pendingInBuffer)
    m_lineBuffer.swap(pendingBuffer);
  m_value = pendingInBuffer ? std::string_view(m_lineBuffer) : pendingValue;
  m_hasReal = pendingHasReal;
  m_valuePlain = pendingPlain;
  m_real = pendingReal;
  m_pending = true;
  return found;
}

QvGePoint3d QvDbAsciiDxfFilerImpl::readPoint3d()
{
  const int code = m_code;
  QvGePoint3d point(parseDouble(), 0.0, 0.0);
  if (!takeCoordinate(code + 10, code, point.y) || !takeCoordinate(code + 20, code, point.z))
    return point;
  // R12 extended data may repeat the Y and Z groups of a point.
  if (code > 1000 && dwgVersion() <= kDwgR12 && takeGroupWithCode(code + 10)) {
    point.y = parseDouble();
    if (takeGroupWithCode(code + 20))
      point.z = parseDouble();
  }
  return point;
}

QvGePoint2d QvDbAsciiDxfFilerImpl::readPoint2d()
{
  const int code = m_code;
  QvGePoint2d point(parseDouble(), 0.0);
  if (!takeCoordinate(code + 10, code, point.y))
    return point;
  takeGroupWithCode(code + 20);
  return point;
}

QvGeVector2d QvDbAsciiDxfFilerImpl::readVector2d()
{
  const int code = m_code;
  QvGeVector2d vector(parseDouble(), 0.0);
  if (takeGroupWithCode(code + 10))
    vector.y = parseDouble();
  return vector;
}

QvGeVector3d QvDbAsciiDxfFilerImpl::readVector3d()
{
  const int code = m_code;
  QvGeVector3d vector(parseDouble(), 0.0, 0.0);
  if (takeCoordinate(code + 10, code, vector.y))
    takeCoordinate(code + 20, code, vector.z);
  return vector;
}

QvGeScaleFactors QvDbAsciiDxfFilerImpl::readScale3d()
{
  const int code = m_code;
  QvGeScaleFactors scale(parseDouble(), 1.0, 1.0);
  if (!takeGroupWithCode(code + 10))
    return scale;
  scale.sy = parseDouble();
  if (takeGroupWithCode(code + 20))
    scale.sz = parseDouble();
  return scale;
}

void QvDbAsciiDxfFilerImpl::readBinaryChunk(QvBinaryData& data)
{
  data.clear();
  const std::size_t digits = m_value.size();
  data.setLength(std::uint32_t((digits + 1) / 2));
  std::uint8_t* out = data.writableData();
  std::size_t i = 0;
  if (digits % 2 == 1)
    *out++ = std::uint8_t(hexDigitValue(m_value[i++]));
  for (; i < digits; i += 2)
    *out++ = std::uint8_t(hexDigitValue(m_value[i]) << 4 | hexDigitValue(m_value[i + 1]));
}

bool QvDbAsciiDxfFilerImpl::valueIsHexadecimal() const
{
  return m_value.size() % 2 == 0 && std::all_of(m_value.begin(), m_value.end(), [](char ch) {
           return isDxfDigit(ch) || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
         });
}

// ---- Writing ----

void QvDbAsciiDxfFilerImpl::writeLine(const std::string& text)
{
  QvStreamBuf* output = stream();
  output->writeBlock(text.data(), std::uint32_t(text.size()));
  output->writeBlock("\r\n", 2);
}

void QvDbAsciiDxfFilerImpl::writeCodeLine(int code)
{
  std::string text = std::to_string(code);
  if (text.size() < 3)
    text.insert(0, 3 - text.size(), ' ');
  writeLine(text);
}

void QvDbAsciiDxfFilerImpl::writeValueLine(int code, const std::string& text)
{
  writeCodeLine(code);
  writeLine(text);
}

void QvDbAsciiDxfFilerImpl::writeNumberLine(int code, long long value, int width)
{
  std::string text = std::to_string(value);
  if (text.size() < std::size_t(width))
    text.insert(0, std::size_t(width) - text.size(), ' ');
  writeValueLine(code, text);
}

std::string QvDbAsciiDxfFilerImpl::formatDouble(double value, int precision) const
{
  const double threshold = precision == -1 ? m_zeroThreshold : 0.5 * std::pow(10.0, -precision);
  const double magnitude = std::fabs(value);
  if (!(magnitude >= threshold))
    return "0.0";
  // Any precision beyond what a double holds only adds zeros; the bound keeps the text short.
  int digits = std::clamp(precision == -1 ? m_precision : precision, 0, 300);
  if (magnitude >= 1e16)
    return scientificText(value, digits == 16 ? 15 : digits);
  if (magnitude >= 1.0) {
    const int integerDigits = int(std::floor(std::log10(magnitude))) + 1;
    if (integerDigits + digits > 16)
      digits = 16 - integerDigits;
  }
  std::string text = fixedText(value, digits);
  trimTrailingZeros(text);
  return text;
}

std::string QvDbAsciiDxfFilerImpl::formatVectorComponent(double value)
{
  if (!(value != 0.0) || std::isnan(value))
    return "0.0";
  // The decimal exponent that the E form with 16 significant digits gives decides
  // between fixed and scientific notation.
  const std::string scientific = scientificText(value, 15);
  const std::size_t e = scientific.find('E');
  if (e == std::string::npos)
    return scientific;
  int exponent = 0;
  const char* exponentText = scientific.data() + e + 1;
  std::from_chars(exponentText + (*exponentText == '+'), scientific.data() + scientific.size(), exponent);
  if (exponent < -4 || exponent >= 16)
    return scientific;
  std::string text = fixedText(value, 15 - exponent);
  trimTrailingZeros(text);
  return text;
}

void QvDbAsciiDxfFilerImpl::writeString(int code, const QvString& value)
{
  const bool utf8 = usesUtf8();
  const int codePage = utf8 ? 0 : drawingCodePage();
  const std::string bytes = utf8 ? value.toUtf8() : textInCodePage(value, codePage);
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char ch = bytes[i];
    if (!utf8 && i + 1 < bytes.size() && isLeadByteInCodePage(std::uint8_t(ch), codePage)) {
      text += ch;
      text += bytes[++i];
    }
    else if (std::uint8_t(ch) < 32) {
      text += kCaret;
      text += char(ch + 64);
    }
    else if (ch == kCaret) {
      text += "^ ";
    }
    else {
      text += ch;
    }
  }
  writeValueLine(code, text);
}

void QvDbAsciiDxfFilerImpl::writeName(int code, const QvString& value)
{
  if (usesUtf8()) {
    writeValueLine(code, value.toUtf8());
    return;
  }
  writeValueLine(code, textInCodePage(value, drawingCodePage()));
}

void QvDbAsciiDxfFilerImpl::writeBool(int code, bool value)
{
  writeNumberLine(code, value ? 1 : 0, 6);
}

void QvDbAsciiDxfFilerImpl::writeInt8(int code, std::int8_t value)
{
  writeNumberLine(code, value, 6);
}

void QvDbAsciiDxfFilerImpl::writeUInt8(int code, std::uint8_t value)
{
  writeNumberLine(code, value, 6);
}

void QvDbAsciiDxfFilerImpl::writeInt16(int code, std::int16_t value)
{
  writeNumberLine(code, value, 6);
}

void QvDbAsciiDxfFilerImpl::writeUInt16(int code, std::uint16_t value)
{
  writeNumberLine(code, value, 6);
}

void QvDbAsciiDxfFilerImpl::writeInt32(int code, std::int32_t value)
{
  writeNumberLine(code, value, 9);
}

void QvDbAsciiDxfFilerImpl::writeUInt32(int code, std::uint32_t value)
{
  writeNumberLine(code, std::int32_t(value), 9);
}

void QvDbAsciiDxfFilerImpl::writeHandle(int code, const QvDbHandleValue& value)
{
  writeValueLine(code, std::string(value.toText().narrowText()));
}

void QvDbAsciiDxfFilerImpl::writeObjectId(int code, const QvDbObjectId& id)
{
  writeHandle(code, id.handleOf());
  noteReferenceWritten(code, id);
}

void QvDbAsciiDxfFilerImpl::writeAngle(int code, double radians, int precision)
{
  writeValueLine(code, formatDouble(radians * kGeDegreesPerRadian, precision));
}

void QvDbAsciiDxfFilerImpl::writeDouble(int code, double value, int precision)
{
  if (groupCodeValueType(code) == kDxfAngle)
    value *= kGeDegreesPerRadian;
  writeValueLine(code, formatDouble(value, precision));
}

void QvDbAsciiDxfFilerImpl::writePoint2d(int code, const QvGePoint2d& value, int precision)
{
  writeValueLine(code, formatDouble(value.x, precision));
  writeValueLine(code + 10, formatDouble(value.y, precision));
}

void QvDbAsciiDxfFilerImpl::writePoint3d(int code, const QvGePoint3d& value, int precision)
{
  writeValueLine(code, formatDouble(value.x, precision));
  const int repeats = code > 1000 && dwgVersion() <= kDwgR12 ? 2 : 1;
  for (int i = 0; i < repeats; ++i) {
    writeValueLine(code + 10, formatDouble(value.y, precision));
    writeValueLine(code + 20, formatDouble(value.z, precision));
  }
}

void QvDbAsciiDxfFilerImpl::writeVector2d(int code, const QvGeVector2d& value, int)
{
  writeValueLine(code, formatVectorComponent(value.x));
  writeValueLine(code + 10, formatVectorComponent(value.y));
}

void QvDbAsciiDxfFilerImpl::writeVector3d(int code, const QvGeVector3d& value, int)
{
  writeValueLine(code, formatVectorComponent(value.x));
  writeValueLine(code + 10, formatVectorComponent(value.y));
  writeValueLine(code + 20, formatVectorComponent(value.z));
}

void QvDbAsciiDxfFilerImpl::writeScale3d(int code, const QvGeScaleFactors& value, int precision)
{
  writeValueLine(code, formatDouble(value.sx, precision));
  writeValueLine(code + 10, formatDouble(value.sy, precision));
  writeValueLine(code + 20, formatDouble(value.sz, precision));
}

void QvDbAsciiDxfFilerImpl::writeBinaryChunk(int code, const std::uint8_t* data, std::uint32_t length)
{
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::uint32_t done = 0;
  do {
    const std::uint32_t chunk = std::min(kDxfBinaryChunkBytes, length - done);
    std::string text;
    text.reserve(2 * chunk);
    for (std::uint32_t i = 0; i < chunk; ++i) {
      text += kHexDigits[data[done + i] >> 4];
      text += kHexDigits[data[done + i] & 0xF];
    }
    writeValueLine(code, text);
    done += chunk;
  } while (done < length);
}
