#include "import/dwf/W2dReader.h"

#include "runtime/QvBackgroundPalette.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

const std::array<const char16_t*, 32> w2dLinePatternNames = {
    u"",
    u"CONTINUOUS",
    u"Dashed",
    u"Dotted",
    u"Dash_Dot",
    u"Short_Dash",
    u"Medium_Dash",
    u"Long_Dash",
    u"Short_Dash_X2",
    u"Medium_Dash_X2",
    u"Long_Dash_X2",
    u"Medium_Long_Dash",
    u"Medium_Dash_Short_Dash_Short_Dash",
    u"Long_Dash_Short_Dash",
    u"Long_Dash_Dot_Dot",
    u"Long_Dash_Dot",
    u"Medium_Dash_Dot_Short_Dash_Dot",
    u"Sparse_Dot",
    u"ISO_Dash",
    u"ISO_Dash_Space",
    u"ISO_Long_Dash_Dot",
    u"ISO_Long_Dash_Double_Dot",
    u"ISO_Long_Dash_Triple_Dot",
    u"ISO_Dot",
    u"ISO_Long_Dash_Short_Dash",
    u"ISO_Long_Dash_Double_Short_Dash",
    u"ISO_Dash_Dot",
    u"ISO_Double_Dash_Dot",
    u"ISO_Dash_Double_Dot",
    u"ISO_Double_Dash_Double_Dot",
    u"ISO_Dash_Triple_Dot",
    u"ISO_Double_Dash_Triple_Dot",
};

namespace {

// Thrown inside the reader to stop it; readAll turns it into its status.
struct W2dStop
{
  W2dStatus status;
};

[[noreturn]] void stop(W2dStatus status)
{
  throw W2dStop{status};
}

std::int32_t wrapAdd(std::int32_t a, std::int32_t b)
{
  return std::int32_t(std::uint32_t(a) + std::uint32_t(b));
}

// The ASCII names of the summary opcodes, in W2dSummary order.
constexpr std::array<std::string_view, 13> kSummaryNames = {
    "Title",     "Subject", "Author",   "Keywords",       "Comments",      "Creator",        "Description",
    "Copyright", "Created", "Modified", "SourceFilename", "SourceCreated", "SourceModified",
};

} // namespace

W2dBounds boundsOf(const W2dPoints& points)
{
  W2dBounds bounds{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
                   std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
  for (const W2dPoint& point : points) {
    bounds.minX = std::min(bounds.minX, point.x);
    bounds.minY = std::min(bounds.minY, point.y);
    bounds.maxX = std::max(bounds.maxX, point.x);
    bounds.maxY = std::max(bounds.maxY, point.y);
  }
  return bounds;
}

W2dBounds W2dEllipse::bounds() const
{
  // The box of the larger radius around the centre, clamped to the logical range.
  const std::int64_t radius = std::max(std::abs(std::int64_t(major)), std::abs(std::int64_t(minor)));
  const auto clamp = [](std::int64_t value) {
    return std::int32_t(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
  };
  return {clamp(centre.x - radius), clamp(centre.y - radius), clamp(centre.x + radius), clamp(centre.y + radius)};
}

void W2dUnits::apply(double x, double y, double& outX, double& outY, double& outZ) const
{
  const double w = x * matrix[3] + y * matrix[7] + matrix[15];
  const double divisor = w == 0.0 ? 1.0 : w;
  outX = (x * matrix[0] + y * matrix[4] + matrix[12]) / divisor;
  outY = (x * matrix[1] + y * matrix[5] + matrix[13]) / divisor;
  outZ = (x * matrix[2] + y * matrix[6] + matrix[14]) / divisor;
}

W2dRendition::W2dRendition()
{
  // The default map is the standard index palette, entry 7 white; the palette keeps
  // red in the low byte.
  const std::uint32_t* palette = paletteForBackground(0);
  for (std::size_t i = 0; i < colorMap.size(); ++i) {
    const std::uint32_t entry = palette[i];
    colorMap[i] = 0xFF000000u | ((entry & 0xFF) << 16) | (entry & 0xFF00) | ((entry >> 16) & 0xFF);
  }
}

// The bytes of one run, read forward; a read past the end stops the reader as cut.
class W2dReader::Cursor
{
public:
  Cursor(const std::uint8_t* begin, const std::uint8_t* end)
      : m_at(begin)
      , m_end(end)
  {
  }
  bool atEnd() const { return m_at >= m_end; }
  std::size_t remaining() const { return std::size_t(m_end - m_at); }
  const std::uint8_t* at() const { return m_at; }
  void need(std::size_t count) const
  {
    if (remaining() < count)
      stop(W2dStatus::Cut);
  }
  std::uint8_t byte()
  {
    need(1);
    return *m_at++;
  }
  std::uint8_t peek() const
  {
    need(1);
    return *m_at;
  }
  template <class T> T little()
  {
    need(sizeof(T));
    std::make_unsigned_t<T> value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      value = std::make_unsigned_t<T>(value | (std::make_unsigned_t<T>(m_at[i]) << (8 * i)));
    m_at += sizeof(T);
    return T(value);
  }
  void skip(std::size_t count)
  {
    need(count);
    m_at += count;
  }
  // A binary count: one byte, or 0 followed by a 16-bit count above 255.
  std::size_t count()
  {
    const std::uint8_t small = byte();
    return small != 0 ? small : std::size_t(little<std::uint16_t>()) + 256;
  }

  // ASCII fields: spaces, then a signed decimal integer.
  void skipSpaces()
  {
    while (m_at < m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\r' || *m_at == '\n'))
      ++m_at;
  }
  std::int64_t asciiInteger()
  {
    skipSpaces();
    need(1);
    std::int64_t value = 0;
    const auto [next, error] =
        std::from_chars(reinterpret_cast<const char*>(m_at), reinterpret_cast<const char*>(m_end), value);
    if (error == std::errc::result_out_of_range)
      stop(W2dStatus::BadData);
    if (error != std::errc())
      stop(next == reinterpret_cast<const char*>(m_end) ? W2dStatus::Cut : W2dStatus::BadData);
    m_at = reinterpret_cast<const std::uint8_t*>(next);
    return value;
  }
  std::int32_t asciiInt32()
  {
    const std::int64_t value = asciiInteger();
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
      stop(W2dStatus::BadData);
    return std::int32_t(value);
  }
  void expect(char separator)
  {
    skipSpaces();
    if (byte() != std::uint8_t(separator))
      stop(W2dStatus::BadData);
  }

private:
  const std::uint8_t* m_at;
  const std::uint8_t* m_end;
};

struct W2dReader::Token
{
  enum Kind
  {
    Word,
    Number,
    String,
    Open,
    Close,
  };
  Kind kind;
  std::string text;
  double number = 0.0;
};

W2dReader::W2dReader(const std::uint8_t* data, std::size_t size, W2dActions& actions)
    : m_data(data)
    , m_size(size)
    , m_actions(actions)
{
}

W2dStatus W2dReader::readAll()
{
  try {
    readRun(m_data, m_data + m_size, 0);
  } catch (const W2dStop& stopped) {
    return stopped.status;
  }
  return W2dStatus::End;
}

void W2dReader::readRun(const std::uint8_t* begin, const std::uint8_t* end, int compressedDepth)
{
  Cursor cursor(begin, end);
  while (!m_ended && !cursor.atEnd()) {
    const std::uint8_t opcode = cursor.byte();
    switch (opcode) {
    case ' ':
    case '\t':
    case '\r':
    case '\n':
    case 0:
      continue;
    case '(':
      ++m_opcodes;
      readAsciiExtended(cursor);
      break;
    case '{':
      ++m_opcodes;
      readBinaryExtended(cursor, compressedDepth);
      break;
    default:
      ++m_opcodes;
      readSingleByte(cursor, opcode);
      break;
    }
  }
}

W2dPoint W2dReader::relative16(Cursor& cursor)
{
  const std::int16_t dx = cursor.little<std::int16_t>();
  const std::int16_t dy = cursor.little<std::int16_t>();
  m_last = {wrapAdd(m_last.x, dx), wrapAdd(m_last.y, dy)};
  return m_last;
}

W2dPoint W2dReader::relative32(Cursor& cursor)
{
  const std::int32_t dx = cursor.little<std::int32_t>();
  const std::int32_t dy = cursor.little<std::int32_t>();
  m_last = {wrapAdd(m_last.x, dx), wrapAdd(m_last.y, dy)};
  return m_last;
}

W2dPoints W2dReader::relativePoints(Cursor& cursor, std::size_t count, bool wide)
{
  cursor.need(count * (wide ? 8 : 4));
  W2dPoints points;
  points.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    points.push_back(wide ? relative32(cursor) : relative16(cursor));
  return points;
}

W2dPoints W2dReader::asciiPoints(Cursor& cursor, std::size_t count)
{
  // Each point takes at least three characters.
  if (count > cursor.remaining() / 3 + 1)
    stop(W2dStatus::Cut);
  W2dPoints points;
  points.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    W2dPoint point;
    point.x = cursor.asciiInt32();
    cursor.expect(',');
    point.y = cursor.asciiInt32();
    points.push_back(point);
  }
  if (!points.empty())
    m_last = points.back();
  return points;
}

void W2dReader::setColorIndex(std::int32_t index)
{
  if (index < 0 || index > 255)
    stop(W2dStatus::BadData);
  m_rendition.colorIndex = index;
  m_rendition.color = m_rendition.colorMap[std::size_t(index)];
}

void W2dReader::readSingleByte(Cursor& cursor, std::uint8_t opcode)
{
  // A point-set opcode: the binary forms count and delta-code their points, the ASCII
  // form counts and lists them absolutely.
  const auto pointSet = [&](int form) {
    if (form == 2) {
      const std::int64_t count = cursor.asciiInteger();
      if (count < 0)
        stop(W2dStatus::BadData);
      return asciiPoints(cursor, std::size_t(count));
    }
    const std::size_t count = cursor.count();
    return relativePoints(cursor, count, form == 1);
  };
  // Gouraud point sets carry a colour after each point, which the import does not use.
  const auto gouraudSet = [&](int form) {
    W2dPoints points;
    if (form == 2) {
      const std::int64_t count = cursor.asciiInteger();
      if (count < 0 || std::uint64_t(count) > cursor.remaining())
        stop(count < 0 ? W2dStatus::BadData : W2dStatus::Cut);
      for (std::int64_t i = 0; i < count; ++i) {
        points.push_back(asciiPoints(cursor, 1).front());
        cursor.asciiInteger();
      }
      return points;
    }
    const std::size_t count = cursor.count();
    cursor.need(count * ((form == 1 ? 8 : 4) + 4));
    for (std::size_t i = 0; i < count; ++i) {
      points.push_back(form == 1 ? relative32(cursor) : relative16(cursor));
      cursor.little<std::uint32_t>();
    }
    return points;
  };
  const auto ellipse = [&](int form, bool circle) {
    W2dEllipse shape;
    if (form == 2) {
      shape.centre = asciiPoints(cursor, 1).front();
      shape.major = cursor.asciiInt32();
      shape.minor = shape.major;
      if (!circle) {
        cursor.expect(',');
        shape.minor = cursor.asciiInt32();
      }
      cursor.skipSpaces();
      if (!cursor.atEnd() && std::isdigit(cursor.peek())) {
        shape.start = std::uint16_t(cursor.asciiInteger());
        cursor.expect(',');
        shape.end = std::uint16_t(cursor.asciiInteger());
        if (!circle)
          shape.tilt = std::uint16_t(cursor.asciiInteger());
      }
    } else if (form == 1) {
      shape.centre = relative32(cursor);
      shape.major = std::int32_t(cursor.little<std::uint32_t>() & 0x7FFFFFFF);
      shape.minor = circle ? shape.major : std::int32_t(cursor.little<std::uint32_t>() & 0x7FFFFFFF);
      shape.start = cursor.little<std::uint16_t>();
      shape.end = cursor.little<std::uint16_t>();
      if (!circle)
        shape.tilt = cursor.little<std::uint16_t>();
    } else {
      shape.centre = relative16(cursor);
      shape.major = cursor.little<std::uint16_t>();
      shape.minor = shape.major;
    }
    if (m_rendition.fill)
      m_actions.filledEllipse(*this, shape);
    else
      m_actions.outlineEllipse(*this, shape);
  };
  const auto contours = [&](int form) {
    W2dContourSet set;
    std::size_t contourCount = 0;
    if (form == 2) {
      const std::int64_t count = cursor.asciiInteger();
      if (count < 0 || std::uint64_t(count) > cursor.remaining())
        stop(count < 0 ? W2dStatus::BadData : W2dStatus::Cut);
      contourCount = std::size_t(count);
    } else {
      contourCount = cursor.count();
    }
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < contourCount; ++i) {
      const std::int64_t count = form == 2 ? cursor.asciiInteger() : std::int64_t(cursor.count());
      if (count < 0 || count > std::numeric_limits<std::int32_t>::max())
        stop(W2dStatus::BadData);
      set.counts.push_back(std::int32_t(count));
      total += std::uint64_t(count);
    }
    if (total > cursor.remaining())
      stop(W2dStatus::Cut);
    set.points =
        form == 2 ? asciiPoints(cursor, std::size_t(total)) : relativePoints(cursor, std::size_t(total), form == 1);
    m_actions.contourSet(*this, set);
  };

  switch (opcode) {
  // Lines are two-point polylines.
  case 0x0C:
    m_actions.polyline(*this, relativePoints(cursor, 2, false));
    break;
  case 'l':
    m_actions.polyline(*this, relativePoints(cursor, 2, true));
    break;
  case 'L':
    m_actions.polyline(*this, asciiPoints(cursor, 2));
    break;
  case 0x10:
    m_actions.polyline(*this, pointSet(0));
    break;
  case 'p':
    m_actions.polyline(*this, pointSet(1));
    break;
  case 'P':
    m_actions.polyline(*this, pointSet(2));
    break;
  case 0x19:
    m_actions.polygon(*this, pointSet(0));
    break;
  case 'y':
    m_actions.polygon(*this, pointSet(1));
    break;
  case 'Y':
    m_actions.polygon(*this, pointSet(2));
    break;
  case 0x14:
    m_actions.polytriangle(*this, pointSet(0));
    break;
  case 't':
    m_actions.polytriangle(*this, pointSet(1));
    break;
  case 'T':
    m_actions.polytriangle(*this, pointSet(2));
    break;
  case 0x8D:
    m_actions.polymarker(*this, pointSet(0));
    break;
  case 'm':
    m_actions.polymarker(*this, pointSet(1));
    break;
  case 'M':
    m_actions.polymarker(*this, pointSet(2));
    break;
  case 0x11:
    m_actions.gouraudPolyline(*this, gouraudSet(0));
    break;
  case 'q':
    m_actions.gouraudPolyline(*this, gouraudSet(1));
    break;
  case 'Q':
    m_actions.gouraudPolyline(*this, gouraudSet(2));
    break;
  case 0x07:
    m_actions.gouraudPolytriangle(*this, gouraudSet(0));
    break;
  case 'g':
    m_actions.gouraudPolytriangle(*this, gouraudSet(1));
    break;
  case 'G':
    m_actions.gouraudPolytriangle(*this, gouraudSet(2));
    break;
  case 0x0B:
    contours(0);
    break;
  case 'k':
    contours(1);
    break;
  case 'K':
    contours(2);
    break;
  case 0x12:
    ellipse(0, true);
    break;
  case 'r':
    ellipse(1, true);
    break;
  case 'R':
    ellipse(2, true);
    break;
  case 'e':
    ellipse(1, false);
    break;
  case 'E':
    ellipse(2, false);
    break;
  case 0x03: {
    std::uint32_t rgba = 0;
    for (int shift : {16, 8, 0, 24})
      rgba |= std::uint32_t(cursor.byte()) << shift;
    m_rendition.color = rgba;
    m_rendition.colorIndex = -1;
    break;
  }
  case 'c':
    setColorIndex(cursor.byte());
    break;
  case 'C': {
    const std::int32_t first = cursor.asciiInt32();
    cursor.skipSpaces();
    if (cursor.atEnd() || cursor.peek() != ',') {
      setColorIndex(first);
      break;
    }
    std::int32_t channels[4] = {first, 0, 0, 0};
    for (int i = 1; i < 4; ++i) {
      cursor.expect(',');
      channels[i] = cursor.asciiInt32();
    }
    for (const std::int32_t channel : channels)
      if (channel < 0 || channel > 255)
        stop(W2dStatus::BadData);
    m_rendition.color = std::uint32_t(channels[3]) << 24 | std::uint32_t(channels[0]) << 16 |
                        std::uint32_t(channels[1]) << 8 | std::uint32_t(channels[2]);
    m_rendition.colorIndex = -1;
    break;
  }
  case 'F':
    m_rendition.fill = true;
    break;
  case 'f':
    m_rendition.fill = false;
    break;
  case 'V':
    m_rendition.visible = true;
    break;
  case 'v':
    m_rendition.visible = false;
    break;
  case 0x17:
    m_rendition.lineWeight = std::max(0, cursor.little<std::int32_t>());
    break;
  case 'n':
    m_rendition.objectNode = wrapAdd(m_rendition.objectNode, 1);
    m_actions.objectNode(*this, {m_rendition.objectNode, QvString()});
    break;
  case 0x0E:
    m_rendition.objectNode = wrapAdd(m_rendition.objectNode, cursor.little<std::int16_t>());
    m_actions.objectNode(*this, {m_rendition.objectNode, QvString()});
    break;
  case 'o':
    m_last = {cursor.little<std::int32_t>(), cursor.little<std::int32_t>()};
    break;
  case 'O':
    m_last = asciiPoints(cursor, 1).front();
    break;
  default:
    stop(W2dStatus::UnknownOpcode);
  }
}

void W2dReader::readBinaryExtended(Cursor& cursor, int compressedDepth)
{
  // The size counts the opcode, the payload and the closing brace.
  const std::uint32_t size = cursor.little<std::uint32_t>();
  if (size < 3)
    stop(W2dStatus::BadData);
  cursor.need(size);
  const std::uint16_t opcode = cursor.little<std::uint16_t>();
  const std::uint8_t* payload = cursor.at();
  const std::size_t payloadSize = size - 3;
  cursor.skip(payloadSize);
  if (cursor.byte() != '}')
    stop(W2dStatus::BadData);
  if (opcode >= W2dImage::Bitonal && opcode <= W2dImage::Group4X && opcode != 10 && opcode != 11) {
    readImage(std::uint8_t(opcode), payload, payloadSize);
    return;
  }
  if (opcode != kCompressedRunOpcode)
    return;
  if (compressedDepth >= kMaxCompressedNesting)
    stop(W2dStatus::TooDeep);

  std::vector<std::uint8_t> expanded;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK)
    stop(W2dStatus::BadData);
  stream.next_in = const_cast<Bytef*>(payload);
  stream.avail_in = uInt(payloadSize);
  int result = Z_OK;
  std::uint8_t block[16384];
  while (result == Z_OK) {
    stream.next_out = block;
    stream.avail_out = sizeof block;
    result = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = sizeof block - stream.avail_out;
    if (expanded.size() + produced > kMaxExpandedRun || m_expanded + expanded.size() + produced > kMaxExpandedTotal) {
      inflateEnd(&stream);
      stop(W2dStatus::TooLarge);
    }
    expanded.insert(expanded.end(), block, block + produced);
    if (result == Z_BUF_ERROR && stream.avail_in == 0)
      break;
  }
  inflateEnd(&stream);
  if (result != Z_STREAM_END && result != Z_BUF_ERROR)
    stop(W2dStatus::BadData);
  m_expanded += expanded.size();
  // What a cut run held is read; the cut then stops the stream.
  readRun(expanded.data(), expanded.data() + expanded.size(), compressedDepth + 1);
  if (result != Z_STREAM_END)
    stop(W2dStatus::Cut);
}

void W2dReader::readAsciiExtended(Cursor& cursor)
{
  // Tokens up to the matching parenthesis; quoted strings may hold parentheses.
  std::vector<Token> tokens;
  int depth = 1;
  while (depth > 0) {
    cursor.skipSpaces();
    const std::uint8_t c = cursor.byte();
    if (c == '(') {
      if (++depth > kMaxNesting)
        stop(W2dStatus::TooDeep);
      tokens.push_back({Token::Open, {}});
    } else if (c == ')') {
      --depth;
      if (depth > 0)
        tokens.push_back({Token::Close, {}});
    } else if (c == ',') {
      continue;
    } else if (c == '"' || c == '\'') {
      std::string text;
      for (std::uint8_t d = cursor.byte(); d != c; d = cursor.byte()) {
        if (d == '\\')
          d = cursor.byte();
        text.push_back(char(d));
      }
      tokens.push_back({Token::String, std::move(text)});
    } else {
      std::string text(1, char(c));
      while (!cursor.atEnd()) {
        const std::uint8_t d = cursor.peek();
        if (d == ' ' || d == '\t' || d == '\r' || d == '\n' || d == '(' || d == ')' || d == '"' || d == ',')
          break;
        text.push_back(char(cursor.byte()));
      }
      Token token{Token::Word, text};
      double number = 0.0;
      const auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), number);
      if (error == std::errc() && next == text.data() + text.size() && std::isfinite(number)) {
        token.kind = Token::Number;
        token.number = number;
      }
      tokens.push_back(std::move(token));
    }
  }
  applyAsciiExtended(tokens);
}

void W2dReader::applyAsciiExtended(const std::vector<Token>& tokens)
{
  if (tokens.empty() || tokens.front().kind != Token::Word)
    return;
  const std::string& name = tokens.front().text;
  // The values after the name, nested groups included in order.
  std::vector<double> numbers;
  std::vector<QvString> strings;
  std::vector<std::string> words;
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    if (tokens[i].kind == Token::Number)
      numbers.push_back(tokens[i].number);
    else if (tokens[i].kind == Token::String)
      strings.push_back(QvString::fromUtf8(tokens[i].text));
    else if (tokens[i].kind == Token::Word)
      words.push_back(tokens[i].text);
  }
  const auto integer = [&](std::size_t index) {
    if (index >= numbers.size() || !(numbers[index] >= std::numeric_limits<std::int32_t>::min() &&
                                     numbers[index] <= std::numeric_limits<std::int32_t>::max()))
      stop(W2dStatus::BadData);
    return std::int32_t(numbers[index]);
  };
  const auto rgba = [&](std::size_t first) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::int32_t channel = integer(first + i);
      if (channel < 0 || channel > 255)
        stop(W2dStatus::BadData);
      value |= std::uint32_t(channel) << (i == 3 ? 24 : 16 - 8 * i);
    }
    return value;
  };

  if (name == "EndOfDWF") {
    m_ended = true;
  } else if (name == "Layer") {
    W2dLayer layer{integer(0), strings.empty() ? QvString() : strings.front()};
    auto known = std::find_if(m_layers.begin(), m_layers.end(),
                              [&](const W2dLayer& each) { return each.number == layer.number; });
    if (strings.empty() && known != m_layers.end())
      layer.name = known->name;
    else if (known != m_layers.end())
      known->name = layer.name;
    else
      m_layers.push_back(layer);
    m_rendition.layer = layer.number;
    m_actions.layer(*this, layer);
  } else if (name == "Node") {
    m_rendition.objectNode = integer(0);
    m_actions.objectNode(*this, {m_rendition.objectNode, strings.empty() ? QvString() : strings.front()});
  } else if (name == "URL") {
    // Items (index "address" "friendly name"); an empty list clears the URLs.
    m_rendition.urls.clear();
    for (std::size_t i = 0; i + 1 < strings.size(); i += 2)
      m_rendition.urls.push_back({strings[i], strings[i + 1]});
  } else if (name == "Background") {
    m_actions.background(*this, rgba(0));
  } else if (name == "BlockRef") {
    m_rendition.thumbnailBlock = !words.empty() && words.front() == "Thumbnail";
  } else if (name == "ColorMap") {
    const std::int32_t count = integer(0);
    if (count < 1 || count > 256 || numbers.size() < 1 + 4 * std::size_t(count))
      stop(W2dStatus::BadData);
    for (std::int32_t i = 0; i < count; ++i)
      m_rendition.colorMap[std::size_t(i)] = rgba(1 + 4 * std::size_t(i));
  } else if (name == "LineWeight") {
    m_rendition.lineWeight = std::max(0, integer(0));
  } else if (name == "LinePattern") {
    std::int32_t pattern = 0;
    if (!words.empty()) {
      const QvString wanted = QvString::fromUtf8(words.front());
      for (std::size_t i = 1; i < w2dLinePatternNames.size(); ++i)
        if (wanted.compareNoCase(w2dLinePatternNames[i]) == 0)
          pattern = std::int32_t(i);
    } else {
      pattern = integer(0);
    }
    if (pattern < 1 || pattern > 31)
      stop(W2dStatus::BadData);
    m_rendition.linePattern = pattern;
  } else if (name == "DashPattern") {
    W2dDashPattern dashes;
    dashes.number = integer(0);
    if (dashes.number >= 0) {
      if (numbers.size() > 1 + 1024)
        stop(W2dStatus::BadData);
      for (std::size_t i = 1; i < numbers.size(); ++i) {
        const std::int32_t value = integer(i);
        if (value < 0 || value > std::numeric_limits<std::int16_t>::max())
          stop(W2dStatus::BadData);
        dashes.values.push_back(std::int16_t(value));
      }
    }
    m_rendition.dashPattern = std::move(dashes);
  } else if (name == "LineStyle") {
    // (LineStyle (PatternScale s)): the only option the import uses.
    for (std::size_t i = 1; i + 1 < tokens.size(); ++i)
      if (tokens[i].kind == Token::Word && tokens[i].text == "PatternScale" && tokens[i + 1].kind == Token::Number)
        m_rendition.patternScale = tokens[i + 1].number;
  } else if (name == "FillPattern") {
    m_rendition.fillPattern = integer(0);
    m_rendition.fillPatternScale = numbers.size() > 1 ? numbers[1] : 1.0;
  } else if (name == "Font") {
    applyFont(tokens);
  } else if (name == "Text") {
    // The position, the string, then the bounds when given.
    if (numbers.size() < 2 || strings.empty() || (numbers.size() != 2 && numbers.size() != 10))
      stop(W2dStatus::BadData);
    W2dText text{{integer(0), integer(1)}, strings.front(), {}};
    for (std::size_t i = 2; i + 1 < numbers.size(); i += 2)
      text.bounds.push_back({integer(i), integer(i + 1)});
    m_actions.text(*this, text);
  } else if (name == "View" || name == "NamedView") {
    if (numbers.size() != 4)
      stop(W2dStatus::BadData);
    const W2dBounds box{std::min(integer(0), integer(2)), std::min(integer(1), integer(3)),
                        std::max(integer(0), integer(2)), std::max(integer(1), integer(3))};
    if (name == "View")
      m_actions.view(*this, box);
    else
      m_actions.namedView(*this, {strings.empty() ? QvString() : strings.front(), box});
  } else if (name == "Viewport") {
    // The contour: its count of contours, their point counts, then the points, which
    // the counts must add up to.
    W2dViewport viewport{strings.empty() ? QvString() : strings.front(), {}};
    if (!numbers.empty()) {
      const std::int32_t contours = integer(0);
      if (contours < 1 || std::size_t(contours) >= numbers.size())
        stop(W2dStatus::BadData);
      std::size_t total = 0;
      for (std::int32_t i = 1; i <= contours; ++i) {
        const std::int32_t count = integer(std::size_t(i));
        if (count < 1)
          stop(W2dStatus::BadData);
        total += std::size_t(count);
        viewport.contour.counts.push_back(count);
      }
      const std::size_t first = 1 + std::size_t(contours);
      if (numbers.size() - first != 2 * total)
        stop(W2dStatus::BadData);
      for (std::size_t i = first; i < numbers.size(); i += 2)
        viewport.contour.points.push_back({integer(i), integer(i + 1)});
    }
    m_actions.viewport(*this, viewport);
  } else if (name == "Units") {
    if (numbers.size() < 16)
      stop(W2dStatus::BadData);
    W2dUnits units;
    std::copy_n(numbers.begin(), 16, units.matrix.begin());
    units.name = strings.empty() ? QvString() : strings.front();
    m_actions.units(*this, units);
  } else if (name == "PlotInfo") {
    // (PlotInfo mm|in width height)
    if (words.empty() || numbers.size() < 2)
      stop(W2dStatus::BadData);
    m_actions.plotInfo(*this, {words.front() == "in", numbers[0], numbers[1]});
  } else {
    const auto summary = std::find(kSummaryNames.begin(), kSummaryNames.end(), name);
    if (summary != kSummaryNames.end())
      m_actions.summary(*this, W2dSummary(summary - kSummaryNames.begin()),
                        strings.empty() ? QvString() : strings.front());
    // Headers and every other opcode are passed over.
  }
}

void W2dReader::applyFont(const std::vector<Token>& tokens)
{
  // Options "(Option value...)": each given one changes the current font.
  W2dFont& font = m_rendition.font;
  for (std::size_t i = 1; i + 1 < tokens.size(); ++i) {
    if (tokens[i].kind != Token::Open || tokens[i + 1].kind != Token::Word)
      continue;
    const std::string& option = tokens[i + 1].text;
    std::size_t end = i + 2;
    while (end < tokens.size() && tokens[end].kind != Token::Close)
      ++end;
    const Token* value = i + 2 < end ? &tokens[i + 2] : nullptr;
    if (option == "Style") {
      font.bold = font.italic = font.underline = false;
      for (std::size_t j = i + 2; j < end; ++j) {
        font.bold = font.bold || tokens[j].text == "bold";
        font.italic = font.italic || tokens[j].text == "italic";
        font.underline = font.underline || tokens[j].text == "underline";
      }
    } else if (option == "Name") {
      if (!value || value->kind != Token::String)
        stop(W2dStatus::BadData);
      font.name = QvString::fromUtf8(value->text);
    } else if (value) {
      // Every other option is one number in the range of its field.
      const auto number = [&](double low, double high) {
        if (value->kind != Token::Number || !(value->number >= low && value->number <= high))
          stop(W2dStatus::BadData);
        return value->number;
      };
      if (option == "Charset")
        font.charset = std::uint8_t(number(0, 255));
      else if (option == "Pitch")
        font.pitch = std::uint8_t(number(0, 255));
      else if (option == "Family")
        font.family = std::uint8_t(number(0, 255));
      else if (option == "Height")
        font.height = std::int32_t(number(0, std::numeric_limits<std::int32_t>::max()));
      else if (option == "Rotation")
        font.rotation = std::uint16_t(number(0, 65535));
      else if (option == "WidthScale")
        font.widthScale = std::uint16_t(number(0, 65535));
      else if (option == "Spacing")
        font.spacing = std::uint16_t(number(0, 65535));
      else if (option == "Oblique")
        font.oblique = std::uint16_t(number(0, 65535));
      else if (option == "Flags")
        font.flags = std::uint32_t(number(0, 4294967295.0));
    }
    i = end;
  }
  m_actions.font(*this, font);
}

void W2dReader::readImage(std::uint8_t format, const std::uint8_t* payload, std::size_t size)
{
  // The payload was checked to lie within the run; an image whose fields run past it
  // is bad data.
  Cursor cursor(payload, payload + size);
  const auto field = [&]<class T>(T) {
    if (cursor.remaining() < sizeof(T))
      stop(W2dStatus::BadData);
    return cursor.little<T>();
  };
  W2dImage image;
  image.format = format;
  image.columns = field(std::uint16_t());
  image.rows = field(std::uint16_t());
  image.minCorner = {field(std::int32_t()), field(std::int32_t())};
  image.maxCorner = {field(std::int32_t()), field(std::int32_t())};
  image.identifier = field(std::int32_t());
  if (image.hasColorMap()) {
    const std::uint16_t count = field(std::uint16_t());
    if (count > 256 || cursor.remaining() < 4 * std::size_t(count))
      stop(W2dStatus::BadData);
    for (std::uint16_t i = 0; i < count; ++i)
      image.colorMap.push_back(field(std::uint32_t()));
  }
  const std::int32_t dataSize = field(std::int32_t());
  if (dataSize < 0 || std::size_t(dataSize) != cursor.remaining())
    stop(W2dStatus::BadData);
  image.data.assign(cursor.at(), cursor.at() + dataSize);
  m_actions.image(*this, image);
}
