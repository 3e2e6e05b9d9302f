#include "solids/acis/AcisStreams.h"

#include "runtime/QvError.h"
#include "runtime/QvResult.h"
#include "solids/acis/AcisError.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace ACIS {
namespace {

// Open subtype brackets a record may hold; deeper data is malformed.
constexpr int kMaxSubtypeDepth = 64;

bool isBlank(std::uint8_t c)
{
  return c <= ' ';
}

void replaceDollars(std::string& text)
{
  std::replace(text.begin(), text.end(), '$', '_');
}

std::int32_t textLong(ByteSource& source)
{
  std::int32_t value = 0;
  if (!parseLong(source.token(), value))
    fail(kAcisMalformed);
  return value;
}

double textDouble(ByteSource& source)
{
  return parseDouble(source.token());
}

// "@" (optional), the length, one separator, that many bytes.
std::string textString(ByteSource& source)
{
  source.skipBlanks();
  if (source.peek() == '@')
    source.get();
  const std::int32_t length = textLong(source);
  source.get();
  if (length < 0)
    fail(kAcisMalformed);
  return std::string(source.take(std::size_t(length)));
}

bool textLogical(ByteSource& source, const LogicalWords& words)
{
  const std::string_view word = source.token();
  if (equalsNoCase(word, words.trueWord) || word == "1" ||
      (words.otherTrueWord && equalsNoCase(word, words.otherTrueWord)))
    return true;
  if (equalsNoCase(word, words.falseWord) || word == "0" ||
      (words.otherFalseWord && equalsNoCase(word, words.otherFalseWord)))
    return false;
  fail(kAcisMalformed);
}

QvGePoint3d textPosition(ByteSource& source)
{
  QvGePoint3d point;
  point.x = textDouble(source);
  point.y = textDouble(source);
  point.z = textDouble(source);
  return point;
}

// "$" and a record number, as one token.
std::int32_t textPointer(ByteSource& source)
{
  const std::string_view token = source.token();
  std::int32_t index = 0;
  if (token.empty() || token[0] != '$' || !parseLong(token.substr(1), index))
    fail(kAcisMalformed);
  return index;
}

std::string threeNumbers(const QvGePoint3d& point)
{
  return formatDouble(point.x) + ' ' + formatDouble(point.y) + ' ' + formatDouble(point.z);
}

QvGePoint3d parseThreeNumbers(std::string_view text)
{
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  ByteSource source(bytes);
  return textPosition(source);
}

std::int32_t rawLong(ByteSource& source)
{
  const std::string_view bytes = source.take(4);
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = value << 8 | std::uint8_t(bytes[std::size_t(i)]);
  return std::int32_t(value);
}

// Zero, subnormal, infinite and NaN values read as 0.0.
double rawDouble(ByteSource& source)
{
  const std::string_view bytes = source.take(8);
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i)
    value = value << 8 | std::uint8_t(bytes[std::size_t(i)]);
  const std::uint64_t exponent = (value >> 52) & 0x7ff;
  // Denormals become a zero of their sign, so that a negative zero writes back as read.
  if (exponent == 0)
    return std::bit_cast<double>(value & 0x8000000000000000u);
  if (exponent == 0x7ff)
    return 0.0;
  return std::bit_cast<double>(value);
}

// One binary type name: parts of tag 14 joined by "-", ended by a tag-13 part.
std::string binaryName(ByteSource& source)
{
  std::string name;
  for (;;) {
    const std::uint8_t tag = source.get();
    if (tag != kTagNameLast && tag != kTagNamePart)
      fail(kAcisMalformed);
    name += source.take(source.get());
    if (tag == kTagNameLast)
      return name;
    name += '-';
  }
}

int stringKind(std::size_t length)
{
  return length < 256 ? kTagString8 : length < 65536 ? kTagString16 : kTagString32;
}

// Kept brackets: depth counted, capped; returns true at the bracket that closes the
// subtype being read.
bool keepBracket(TokenList& tokens, int kind, int& depth, bool insideSubtype)
{
  if (kind == kTagSubtypeStart) {
    if (++depth > kMaxSubtypeDepth)
      fail(kAcisMalformed);
  } else if (depth == 0) {
    if (insideSubtype)
      return true;
  } else {
    --depth;
  }
  tokens.push_back({kind == kTagSubtypeStart ? "{" : "}", kind});
  return false;
}

} // namespace

bool isAcceptedVersion(std::int32_t version)
{
  return (version >= 105 && version <= 1100) || version == 20800 || version == 21200;
}

const char* enumName(EnumTable table, std::int32_t value)
{
  const auto row =
      std::lower_bound(table.begin(), table.end(), value, [](const EnumRow& r, std::int32_t v) { return r.value < v; });
  return row != table.end() && row->value == value ? row->name : nullptr;
}

std::int32_t parseEnumWord(EnumTable table, std::string_view word)
{
  for (const EnumRow& row : table)
    if (equalsNoCase(word, row.name))
      return row.value;
  std::int32_t value = 0;
  if (parseLong(word, value) && value >= 0 && std::size_t(value) < table.size() && std::to_string(value) == word &&
      enumName(table, value))
    return value;
  fail(kAcisMalformed);
}

std::string formatDouble(double value)
{
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  return std::string(buffer, result.ptr);
}

bool parseLong(std::string_view token, std::int32_t& value)
{
  const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
  return result.ec == std::errc() && result.ptr == token.data() + token.size() && !token.empty();
}

double parseDouble(std::string_view token)
{
  double value = 0.0;
  const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
  if (result.ec != std::errc() || !std::isfinite(value))
    return 0.0;
  return value;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(std::uint8_t(x)) == std::tolower(std::uint8_t(y));
         });
}

// --- ByteSource ---

std::uint8_t ByteSource::peek() const
{
  if (atEnd())
    throw QvError(eEndOfFile);
  return m_bytes[m_position];
}

std::uint8_t ByteSource::get()
{
  const std::uint8_t byte = peek();
  ++m_position;
  return byte;
}

std::string_view ByteSource::take(std::size_t count)
{
  if (count > left())
    fail(kAcisMalformed);
  const std::string_view bytes(reinterpret_cast<const char*>(m_bytes.data()) + m_position, count);
  m_position += count;
  return bytes;
}

void ByteSource::skipBlanks()
{
  while (!atEnd() && isBlank(m_bytes[m_position]))
    ++m_position;
}

std::string_view ByteSource::token()
{
  skipBlanks();
  if (atEnd())
    throw QvError(eEndOfFile);
  const std::size_t start = m_position;
  while (!atEnd() && !isBlank(m_bytes[m_position]))
    ++m_position;
  return std::string_view(reinterpret_cast<const char*>(m_bytes.data()) + start, m_position - start);
}

// --- AUXStreamIn ---

QvGeVector3d AUXStreamIn::readVector()
{
  const QvGePoint3d point = readPosition();
  return {point.x, point.y, point.z};
}

void AUXStreamIn::readInterval(QvGeParamRange& range)
{
  if (m_version < kVersionEnumWords) {
    range.lower = readDouble();
    range.upper = readDouble();
    range.boundedBelow = range.boundedAbove = true;
    return;
  }
  if ((range.boundedBelow = readLogical(kFiniteIntervalLogical)))
    range.lower = readDouble();
  if ((range.boundedAbove = readLogical(kFiniteIntervalLogical)))
    range.upper = readDouble();
}

QvGeMatrix4x4 AUXStreamIn::readMatrix()
{
  const QvGeVector3d xAxis = readVector();
  const QvGeVector3d yAxis = readVector();
  const QvGeVector3d zAxis = readVector();
  const QvGePoint3d origin = readPosition();
  QvGeMatrix4x4 matrix;
  matrix.assignAxes(origin, xAxis, yAxis, zAxis);
  return matrix;
}

TransformValue AUXStreamIn::readTransform()
{
  TransformValue transform;
  transform.matrix = readMatrix();
  transform.scale = readDouble();
  transform.rotate = readLogical(kRotateLogical);
  transform.reflect = readLogical(kReflectLogical);
  transform.shear = readLogical(kShearLogical);
  return transform;
}

// --- AUXStreamInTextOD ---

std::int32_t AUXStreamInTextOD::readLong()
{
  return textLong(m_source);
}
double AUXStreamInTextOD::readDouble()
{
  return textDouble(m_source);
}
std::string AUXStreamInTextOD::readString()
{
  return textString(m_source);
}
bool AUXStreamInTextOD::readLogical(const LogicalWords& words)
{
  return textLogical(m_source, words);
}

std::int32_t AUXStreamInTextOD::readEnum(EnumTable table)
{
  if (m_version < kVersionEnumWords) {
    const std::int32_t value = readLong();
    if (!enumName(table, value))
      fail(kAcisMalformed);
    return value;
  }
  return parseEnumWord(table, m_source.token());
}

std::int32_t AUXStreamInTextOD::readPointer()
{
  return textPointer(m_source);
}

QvGePoint3d AUXStreamInTextOD::readPosition()
{
  return textPosition(m_source);
}

std::string AUXStreamInTextOD::readTypeName()
{
  m_typeName = m_source.token();
  return m_typeName;
}

bool AUXStreamInTextOD::readRecordNumber(std::int32_t& index)
{
  const std::size_t start = m_source.position();
  std::int32_t value = 0;
  if (!parseLong(m_source.token(), value) || value == INT32_MIN) {
    m_source.setPosition(start);
    return false;
  }
  index = -value;
  return true;
}

void AUXStreamInTextOD::readRecordEnd()
{
  while (!m_source.atEnd())
    if (m_source.get() == '#')
      return;
  fail(kAcisMalformed);
}

void AUXStreamInTextOD::readSubtypeStart()
{
  while (!m_source.atEnd())
    if (m_source.get() == '{')
      return;
  fail(kAcisMalformed);
}

void AUXStreamInTextOD::readSubtypeEnd()
{
  while (!m_source.atEnd())
    if (m_source.get() == '}')
      return;
  fail(kAcisMalformed);
}

void AUXStreamInTextOD::readUnknownData(TokenList& tokens, bool insideSubtype)
{
  int depth = 0;
  for (;;) {
    m_source.skipBlanks();
    if (m_source.atEnd() || m_source.peek() == '#') {
      if (insideSubtype)
        fail(kAcisMalformed);
      return;
    }
    if (m_source.peek() == '@') {
      std::string text = textString(m_source);
      const int kind = stringKind(text.size());
      tokens.push_back({std::move(text), kind});
      continue;
    }
    const std::string_view word = m_source.token();
    std::int32_t index = 0;
    if (word[0] == '$' && parseLong(word.substr(1), index)) {
      tokens.push_back({std::to_string(index), kTagPointer});
    } else if (word == "{" || word == "}") {
      const int kind = word == "{" ? kTagSubtypeStart : kTagSubtypeEnd;
      if (keepBracket(tokens, kind, depth, insideSubtype))
        return;
      if (kind == kTagSubtypeStart)
        tokens.push_back({std::string(m_source.token()), kTagNameLast});
    } else {
      std::string text(word);
      if (m_version < kVersionStringMarker)
        replaceDollars(text);
      tokens.push_back({std::move(text), kTagWord});
    }
  }
}

void AUXStreamInTextOD::readHeaderNumbers(std::int32_t numbers[4])
{
  for (int i = 0; i < 4; ++i)
    numbers[i] = readLong();
}

// --- AUXStreamInBinaryOD ---

void AUXStreamInBinaryOD::openRun()
{
  const std::int32_t count = rawLong(m_source);
  if (count < 0 || std::size_t(count) > m_source.left())
    fail(kAcisMalformed);
  m_runLeft = count;
}

bool AUXStreamInBinaryOD::inRun()
{
  // Blanks a run ends with are its own, not tags of the bytes after it.
  while (m_runLeft > 0 && !m_source.atEnd() && isBlank(m_source.peek())) {
    m_source.get();
    --m_runLeft;
  }
  return m_runLeft > 0;
}

std::uint8_t AUXStreamInBinaryOD::valueTag()
{
  for (;;) {
    if (inRun())
      return kTagWord;
    const std::uint8_t tag = m_source.get();
    if (tag != kTagWord)
      return tag;
    openRun();
  }
}

template <class Read> auto AUXStreamInBinaryOD::runValue(Read read)
{
  const std::size_t start = m_source.position();
  auto value = read(m_source);
  if (!m_source.atEnd() && isBlank(m_source.peek()))
    m_source.get();
  m_runLeft -= std::int64_t(m_source.position() - start);
  return value;
}

template <class Read> std::int32_t AUXStreamInBinaryOD::tagOrRunLong(std::uint8_t binaryTag, Read read)
{
  const std::uint8_t tag = valueTag();
  if (tag == binaryTag)
    return rawLong(m_source);
  if (tag != kTagWord)
    fail(kAcisMalformed);
  return runValue(read);
}

std::int32_t AUXStreamInBinaryOD::readLong()
{
  return tagOrRunLong(kTagLong, textLong);
}

double AUXStreamInBinaryOD::readDouble()
{
  switch (valueTag()) {
  case kTagDouble:
    return rawDouble(m_source);
  case kTagWord:
    return runValue(textDouble);
  default:
    fail(kAcisMalformed);
  }
}

std::string AUXStreamInBinaryOD::readString()
{
  switch (valueTag()) {
  case kTagString8:
    return std::string(m_source.take(m_source.get()));
  case kTagString16: {
    const std::uint8_t low = m_source.get();
    return std::string(m_source.take(std::size_t(m_source.get()) << 8 | low));
  }
  case kTagString32: {
    const std::int32_t length = rawLong(m_source);
    if (length < 0)
      fail(kAcisMalformed);
    return std::string(m_source.take(std::size_t(length)));
  }
  case kTagWord:
    return runValue(textString);
  default:
    fail(kAcisMalformed);
  }
}

bool AUXStreamInBinaryOD::readLogical(const LogicalWords& words)
{
  switch (valueTag()) {
  case kTagTrue:
    return true;
  case kTagFalse:
    return false;
  case kTagWord:
    return runValue([&words](ByteSource& source) { return textLogical(source, words); });
  default:
    fail(kAcisMalformed);
  }
}

std::int32_t AUXStreamInBinaryOD::readEnum(EnumTable table)
{
  switch (valueTag()) {
  case kTagEnum: {
    const std::int32_t value = rawLong(m_source);
    if (!enumName(table, value))
      fail(kAcisMalformed);
    return value;
  }
  case kTagWord:
    return runValue([table](ByteSource& source) { return parseEnumWord(table, source.token()); });
  default:
    fail(kAcisMalformed);
  }
}

std::int32_t AUXStreamInBinaryOD::readPointer()
{
  return tagOrRunLong(kTagPointer, textPointer);
}

QvGePoint3d AUXStreamInBinaryOD::readPosition()
{
  switch (valueTag()) {
  case kTagPosition:
  case kTagVector: {
    QvGePoint3d point;
    point.x = rawDouble(m_source);
    point.y = rawDouble(m_source);
    point.z = rawDouble(m_source);
    return point;
  }
  case kTagWord:
    return runValue(textPosition);
  default:
    fail(kAcisMalformed);
  }
}

std::string AUXStreamInBinaryOD::readTypeName()
{
  m_runLeft = 0;
  while (m_source.peek() != kTagNameLast && m_source.peek() != kTagNamePart)
    m_source.get();
  m_typeName = binaryName(m_source);
  return m_typeName;
}

bool AUXStreamInBinaryOD::readRecordNumber(std::int32_t&)
{
  return false;
}

void AUXStreamInBinaryOD::readRecordEnd()
{
  m_runLeft = 0;
  while (!m_source.atEnd())
    if (m_source.get() == kTagRecordEnd)
      return;
  fail(kAcisMalformed);
}

void AUXStreamInBinaryOD::readSubtypeStart()
{
  if (m_source.get() != kTagSubtypeStart)
    fail(kAcisMalformed);
}

void AUXStreamInBinaryOD::readSubtypeEnd()
{
  if (m_source.get() != kTagSubtypeEnd)
    fail(kAcisMalformed);
}

void AUXStreamInBinaryOD::readUnknownData(TokenList& tokens, bool insideSubtype)
{
  int depth = 0;
  for (;;) {
    if (inRun()) {
      readRunToken(tokens);
      continue;
    }
    if (m_source.atEnd() || m_source.peek() == kTagRecordEnd ||
        (depth == 0 && !insideSubtype && (m_source.peek() == kTagNameLast || m_source.peek() == kTagNamePart))) {
      if (insideSubtype)
        fail(kAcisMalformed);
      return;
    }
    const std::uint8_t tag = m_source.peek();
    switch (tag) {
    case kTagLong:
      tokens.push_back({std::to_string(readLong()), kTagLong});
      break;
    case kTagDouble:
      tokens.push_back({formatDouble(readDouble()), kTagDouble});
      break;
    case kTagString8:
    case kTagString16:
    case kTagString32:
      tokens.push_back({readString(), tag});
      break;
    case kTagTrue:
    case kTagFalse:
      m_source.get();
      tokens.push_back({tag == kTagTrue ? "True" : "False", tag});
      break;
    case kTagPointer:
      tokens.push_back({std::to_string(readPointer()), kTagPointer});
      break;
    case kTagNameLast:
    case kTagNamePart:
      tokens.push_back({binaryName(m_source), kTagNameLast});
      break;
    case kTagSubtypeStart:
    case kTagSubtypeEnd:
      m_source.get();
      if (keepBracket(tokens, tag, depth, insideSubtype))
        return;
      break;
    case kTagWord:
      m_source.get();
      openRun();
      break;
    case kTagPosition:
    case kTagVector:
      tokens.push_back({threeNumbers(readPosition()), tag});
      break;
    case kTagEnum:
      m_source.get();
      tokens.push_back({std::to_string(rawLong(m_source)), kTagEnum});
      break;
    default:
      fail(kAcisMalformed);
    }
  }
}

void AUXStreamInBinaryOD::readRunToken(TokenList& tokens)
{
  if (m_source.peek() == '@') {
    std::string text = runValue(textString);
    const int kind = stringKind(text.size());
    tokens.push_back({std::move(text), kind});
    return;
  }
  std::string word = runValue([](ByteSource& source) { return std::string(source.token()); });
  std::int32_t index = 0;
  if (word[0] == '$' && parseLong(std::string_view(word).substr(1), index)) {
    tokens.push_back({std::to_string(index), kTagPointer});
    return;
  }
  if (m_version < kVersionStringMarker)
    replaceDollars(word);
  tokens.push_back({std::move(word), kTagWord});
}

void AUXStreamInBinaryOD::readHeaderNumbers(std::int32_t numbers[4])
{
  for (int i = 0; i < 4; ++i)
    numbers[i] = rawLong(m_source);
}

// --- AUXStreamOut ---

void AUXStreamOut::writeEnum(std::int32_t value, EnumTable table)
{
  const char* name = enumName(table, value);
  if (!name)
    fail(kAcisMalformed);
  writeEnumValue(value, name);
}

void AUXStreamOut::writeTokenList(const TokenList& tokens)
{
  for (const Token& token : tokens) {
    std::int32_t number = 0;
    switch (token.kind) {
    case kTagLong:
    case kTagPointer:
    case kTagEnum:
      if (!parseLong(token.text, number))
        fail(kAcisMalformed);
      if (token.kind == kTagLong)
        writeLong(number);
      else if (token.kind == kTagPointer)
        writeEntityRef(number);
      else
        writeEnumValue(number, token.text);
      break;
    case kTagDouble:
      writeDouble(parseDouble(token.text));
      break;
    case kTagString8:
    case kTagString16:
    case kTagString32:
    case kTagWord: {
      std::string text = token.text;
      if (isTextForm() && m_version < kVersionStringMarker)
        replaceDollars(text);
      if (token.kind == kTagWord)
        writeWord(text);
      else
        writeString(text);
      break;
    }
    case kTagTrue:
    case kTagFalse:
      writeLogical(token.kind == kTagTrue, kPlainLogical);
      break;
    case kTagNameLast:
      writeTypeName(token.text);
      break;
    case kTagSubtypeStart:
      writeSubtypeStart();
      break;
    case kTagSubtypeEnd:
      writeSubtypeEnd();
      break;
    case kTagPosition:
      writePosition(parseThreeNumbers(token.text));
      break;
    case kTagVector: {
      const QvGePoint3d point = parseThreeNumbers(token.text);
      writeVector({point.x, point.y, point.z});
      break;
    }
    default:
      fail(kAcisMalformed);
    }
  }
}

void AUXStreamOut::writeInterval(const QvGeParamRange& range)
{
  if (m_version < kVersionEnumWords) {
    writeDouble(range.lower);
    writeDouble(range.upper);
    return;
  }
  writeLogical(range.boundedBelow, kFiniteIntervalLogical);
  if (range.boundedBelow)
    writeDouble(range.lower);
  writeLogical(range.boundedAbove, kFiniteIntervalLogical);
  if (range.boundedAbove)
    writeDouble(range.upper);
}

void AUXStreamOut::writeMatrix(const QvGeMatrix4x4& matrix)
{
  writeVector(matrix.xColumn());
  writeVector(matrix.yColumn());
  writeVector(matrix.zColumn());
  writeVector(matrix.translationColumn());
}

void AUXStreamOut::writeTransform(const TransformValue& transform)
{
  writeMatrix(transform.matrix);
  writeDouble(transform.scale);
  writeLogical(transform.rotate, kRotateLogical);
  writeLogical(transform.reflect, kReflectLogical);
  writeLogical(transform.shear, kShearLogical);
}

void AUXStreamOut::writeHeaderStrings(const std::string strings[3], const double values[3])
{
  for (int i = 0; i < 3; ++i)
    writeString(strings[i]);
  newLine();
  for (int i = 0; i < 3; ++i)
    writeDouble(values[i]);
  newLine();
}

void AUXStreamOut::writeEndMarker()
{
  writeTypeName("End-of-ACIS-data");
  newLine();
}

// --- AUXStreamOutTextOD ---

void AUXStreamOutTextOD::writeText(std::string_view text)
{
  m_bytes += text;
  m_bytes += ' ';
}

void AUXStreamOutTextOD::writeLong(std::int32_t value)
{
  writeText(std::to_string(value));
}

void AUXStreamOutTextOD::writeDouble(double value)
{
  // Whole values within the resolution's reach (and 32 bits) are written as integers.
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) * m_resolution < 1.0 &&
      std::fabs(value) < 2147483647.0)
    writeLong(std::int32_t(value));
  else
    writeText(formatDouble(value));
}

void AUXStreamOutTextOD::writeString(std::string_view text)
{
  if (m_version >= kVersionStringMarker)
    m_bytes += '@';
  writeLong(std::int32_t(text.size()));
  writeText(text);
}

void AUXStreamOutTextOD::writeWord(std::string_view word)
{
  writeText(word);
}

void AUXStreamOutTextOD::writeLogical(bool value, const LogicalWords& words)
{
  if (m_version < kVersionHeaderStrings)
    writeLong(value ? 1 : 0);
  else
    writeText(value ? words.trueWord : words.falseWord);
}

void AUXStreamOutTextOD::writeEnumValue(std::int32_t value, std::string_view word)
{
  if (m_version < kVersionEnumWords)
    writeLong(value);
  else
    writeText(word);
}

void AUXStreamOutTextOD::writeEntityRef(std::int32_t index)
{
  writeText("$" + std::to_string(index));
}

void AUXStreamOutTextOD::writePosition(const QvGePoint3d& point)
{
  writeDouble(point.x);
  writeDouble(point.y);
  writeDouble(point.z);
}

void AUXStreamOutTextOD::writeVector(const QvGeVector3d& vector)
{
  writePosition({vector.x, vector.y, vector.z});
}

void AUXStreamOutTextOD::writeTypeName(std::string_view name)
{
  writeText(name);
}

void AUXStreamOutTextOD::writeRecordNumber(std::int32_t index)
{
  writeText("-" + std::to_string(index));
}

void AUXStreamOutTextOD::writeRecordEnd()
{
  m_bytes += "#\r\n";
}

void AUXStreamOutTextOD::writeSubtypeStart()
{
  writeText("{");
  ++m_depth;
}

void AUXStreamOutTextOD::writeSubtypeEnd()
{
  writeText("}");
  m_depth = std::max(0, m_depth - 1);
}

void AUXStreamOutTextOD::newLine()
{
  m_bytes += "\r\n";
  m_bytes.append(std::size_t(m_depth), '\t');
}

void AUXStreamOutTextOD::writeHeaderNumbers(const std::int32_t numbers[4])
{
  for (int i = 0; i < 4; ++i)
    writeLong(numbers[i]);
  newLine();
}

// --- AUXStreamOutBinaryOD ---

void AUXStreamOutBinaryOD::endTextRun()
{
  if (m_run.empty())
    return;
  m_bytes += char(kTagWord);
  raw32(std::int32_t(m_run.size()));
  m_bytes += m_run;
  m_run.clear();
}

void AUXStreamOutBinaryOD::tag(std::uint8_t value)
{
  endTextRun();
  m_bytes += char(value);
}

void AUXStreamOutBinaryOD::raw32(std::int32_t value)
{
  const std::uint32_t bits = std::uint32_t(value);
  for (int i = 0; i < 4; ++i)
    m_bytes += char(bits >> (8 * i) & 0xff);
}

void AUXStreamOutBinaryOD::rawDouble(double value)
{
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i)
    m_bytes += char(bits >> (8 * i) & 0xff);
}

void AUXStreamOutBinaryOD::endNestedText()
{
  endTextRun();
  m_nestedText = false;
}

void AUXStreamOutBinaryOD::writeLong(std::int32_t value)
{
  if (m_nestedText)
    return m_text.writeLong(value);
  tag(kTagLong);
  raw32(value);
}

void AUXStreamOutBinaryOD::writeDouble(double value)
{
  if (m_nestedText)
    return m_text.writeDouble(value);
  tag(kTagDouble);
  rawDouble(value);
}

void AUXStreamOutBinaryOD::writeString(std::string_view text)
{
  if (m_nestedText)
    return m_text.writeString(text);
  const int kind = stringKind(text.size());
  tag(std::uint8_t(kind));
  if (kind == kTagString8) {
    m_bytes += char(text.size());
  } else if (kind == kTagString16) {
    m_bytes += char(text.size() & 0xff);
    m_bytes += char(text.size() >> 8);
  } else {
    raw32(std::int32_t(text.size()));
  }
  m_bytes += text;
}

void AUXStreamOutBinaryOD::writeWord(std::string_view word)
{
  m_text.writeWord(word);
}

void AUXStreamOutBinaryOD::writeLogical(bool value, const LogicalWords& words)
{
  if (m_nestedText)
    return m_text.writeLogical(value, words);
  tag(value ? kTagTrue : kTagFalse);
}

void AUXStreamOutBinaryOD::writeEnumValue(std::int32_t value, std::string_view word)
{
  if (m_nestedText)
    return m_text.writeEnumValue(value, word);
  tag(kTagEnum);
  raw32(value);
}

void AUXStreamOutBinaryOD::writeEntityRef(std::int32_t index)
{
  if (m_nestedText)
    return m_text.writeEntityRef(index);
  tag(kTagPointer);
  raw32(index);
}

void AUXStreamOutBinaryOD::writePosition(const QvGePoint3d& point)
{
  if (m_nestedText)
    return m_text.writePosition(point);
  tag(kTagPosition);
  rawDouble(point.x);
  rawDouble(point.y);
  rawDouble(point.z);
}

void AUXStreamOutBinaryOD::writeVector(const QvGeVector3d& vector)
{
  if (m_nestedText)
    return m_text.writeVector(vector);
  tag(kTagVector);
  rawDouble(vector.x);
  rawDouble(vector.y);
  rawDouble(vector.z);
}

void AUXStreamOutBinaryOD::writeTypeName(std::string_view name)
{
  endTextRun();
  for (;;) {
    const std::size_t dash = name.find('-');
    const std::string_view part = name.substr(0, dash);
    if (part.size() > 255)
      fail(kAcisMalformed);
    m_bytes += char(dash == std::string_view::npos ? kTagNameLast : kTagNamePart);
    m_bytes += char(part.size());
    m_bytes += part;
    if (dash == std::string_view::npos)
      return;
    name.remove_prefix(dash + 1);
  }
}

void AUXStreamOutBinaryOD::writeRecordNumber(std::int32_t) {}

void AUXStreamOutBinaryOD::writeRecordEnd()
{
  endNestedText();
  tag(kTagRecordEnd);
}

void AUXStreamOutBinaryOD::writeSubtypeStart()
{
  tag(kTagSubtypeStart);
}

void AUXStreamOutBinaryOD::writeSubtypeEnd()
{
  tag(kTagSubtypeEnd);
}

void AUXStreamOutBinaryOD::newLine()
{
  if (m_nestedText)
    m_text.newLine();
}

void AUXStreamOutBinaryOD::writeHeaderNumbers(const std::int32_t numbers[4])
{
  endTextRun();
  for (int i = 0; i < 4; ++i)
    raw32(numbers[i]);
}

} // namespace ACIS
