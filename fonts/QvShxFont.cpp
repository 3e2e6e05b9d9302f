#include "fonts/QvShxFont.h"

#include "fonts/QvFontFlags.h"
#include "fonts/QvShxBigFont.h"
#include "fonts/QvShxShapeRun.h"
#include "geometry/QvGeAngle.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiConveyorGeometry.h"
#include "graphics/gi/QvGiGeometry.h"
#include "runtime/QvStreamBuf.h"

#include <cmath>
#include <cstring>
#include <mutex>

QV_DEFINE_MEMBERS(QvShxFont, QvFont, u"QvShxFont")

namespace {

constexpr std::uint16_t kQuestionMark = 63;
constexpr std::uint16_t kFontInformation = 0;
// Bounds on what a shape may ask, so that a self-referring or hostile file ends.
constexpr int kMaxSubshapeDepth = 32;
constexpr std::size_t kMaxPositionStack = 64;
constexpr std::size_t kMaxHeader = 41;
constexpr std::size_t kFirstHeaderRead = 23;
constexpr std::uint8_t kHeaderEnd = 0x1A;
// Shape names are narrow text in the system's code page.
constexpr int kSystemCodePage = 45;

// The direction of a vector byte's low four bits.
constexpr double kVectorDirections[16][2] = {
    {1, 0},  {1, 0.5},  {1, 1},   {0.5, 1},   {0, 1},  {-0.5, 1}, {-1, 1}, {-1, 0.5},
    {-1, 0}, {-1, -0.5}, {-1, -1}, {-0.5, -1}, {0, -1}, {0.5, -1}, {1, -1}, {1, -0.5},
};

// Header substrings, first match wins.
constexpr struct
{
  const char* text;
  int flags;
} kHeaderKinds[] = {
    {"bigfont", kFontBigFont},
    {"unifont 1.0", kFontUnifont},
    {"shapes 1.1", kFontShapes11 | kFontShapesFile11},
    {"1.0", kFontShapes10},
    {"1.1", kFontShapes11},
};

std::vector<std::uint8_t> readWholeStream(QvStreamBuf* stream)
{
  stream->toStart();
  std::vector<std::uint8_t> bytes(stream->size());
  if (!bytes.empty())
    stream->readBlock(bytes.data(), std::uint32_t(bytes.size()));
  return bytes;
}

} // namespace

int detectShxKind(QvStreamBuf* stream)
{
  stream->toStart();
  char header[kMaxHeader + 1] = {};
  std::size_t length = 0;
  while (length < kFirstHeaderRead)
    header[length++] = char(stream->readByte());
  while (std::uint8_t(header[length - 1]) != kHeaderEnd && length < kMaxHeader)
    header[length++] = char(stream->readByte());
  header[std::min(length, kMaxHeader - 1)] = 0;
  for (const auto& kind : kHeaderKinds) {
    if (std::strstr(header, kind.text))
      return kind.flags;
  }
  return 0;
}

QvSmartPtr<QvShxFont> loadShxFont(QvStreamBuf* stream)
{
  int kind = 0;
  try {
    kind = detectShxKind(stream);
  } catch (const QvError&) {
    return {};
  }
  if (kind == 0)
    return {};
  QvSmartPtr<QvShxFont> font = (kind & kFontBigFont) != 0 ? QvSmartPtr<QvShxFont>(QvRxObjectImpl<QvShxBigFont>::createObject())
                                                          : QvRxObjectImpl<QvShxFont>::createObject();
  if (font->initialize(stream) != eOk)
    return {};
  return font;
}

int QvShxFont::initialize(QvStreamBuf* stream)
{
  const int kind = detectShxKind(stream);
  setFlags(kind);
  if (kind == 0)
    return eFileInternalError;
  const std::uint32_t dataStart = stream->position();
  m_data = readWholeStream(stream);
  readIndex(dataStart);
  return eOk;
}

void QvShxFont::readIndex(std::uint32_t position)
{
  QvShxByteCursor cursor(m_data, position);
  std::int64_t fontInformation = -1;
  if ((flags() & kFontUnifont) != 0) {
    const std::uint16_t count = cursor.word();
    cursor.require(std::uint64_t(count) * 4);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint16_t code = cursor.word();
      const std::uint16_t length = cursor.word();
      const std::uint32_t offset = cursor.position();
      cursor.skip(length);
      if (code == kFontInformation) {
        if (i != 0)
          continue;
        fontInformation = offset;
      }
      m_index.try_emplace(code).first->second.offset = offset;
    }
  } else {
    cursor.skip(4);
    const std::uint16_t count = cursor.word();
    cursor.require(std::uint64_t(count) * 4);
    std::uint64_t offset = cursor.position() + std::uint64_t(count) * 4;
    int symbolShapes = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint16_t code = cursor.word();
      const std::uint16_t length = cursor.word();
      if (code == 127 || code == 248)
        ++symbolShapes;
      // A definition outside the file leaves its character missing.
      if (offset < m_data.size() && m_index.try_emplace(code).second) {
        m_index[code].offset = std::uint32_t(offset);
        if (code == kFontInformation)
          fontInformation = std::int64_t(offset);
      }
      offset += length;
    }
    if (symbolShapes == 2 && (flags() & kFontShapesFile11) == 0)
      setFlags(flags() | kFontSymbolShapes);
  }
  if (fontInformation >= 0)
    readFontInformation(std::uint32_t(fontInformation), false);
}

void QvShxFont::readFontInformation(std::uint32_t offset, bool bigFont)
{
  QvShxByteCursor cursor(m_data, offset);
  cursor.skipName();
  const std::uint8_t first = cursor.byte();
  const std::uint8_t second = cursor.byte();
  m_modes = cursor.byte();
  if (bigFont) {
    m_above = first != 0 ? first : 8;
    m_below = 0.0;
    return;
  }
  m_above = first != 0 ? first : 1.0;
  m_below = first != 0 ? second : 0.0;
}

int QvShxFont::availableChars(std::vector<std::uint16_t>& codes) const
{
  std::lock_guard<QvMutex> guard(m_lock);
  for (const auto& entry : m_index)
    codes.push_back(entry.first);
  return int(m_index.size());
}

bool QvShxFont::hasCharacter(std::uint16_t code) const
{
  std::lock_guard<QvMutex> guard(m_lock);
  return m_index.count(code) != 0;
}

QvString QvShxFont::shapeName(std::uint16_t code) const
{
  std::uint32_t offset;
  {
    std::lock_guard<QvMutex> guard(m_lock);
    const auto found = m_index.find(code);
    if (found == m_index.end())
      return QvString();
    offset = found->second.offset;
  }
  std::string name;
  for (std::uint32_t i = offset; i < m_data.size() && m_data[i] != 0; ++i)
    name.push_back(char(m_data[i]));
  return QvString(name.c_str(), kSystemCodePage);
}

std::uint16_t QvShxFont::shapeNumber(const QvString& name) const
{
  const std::string wanted(name.narrowText(), std::size_t(name.narrowLength()));
  std::lock_guard<QvMutex> guard(m_lock);
  for (const auto& [code, record] : m_index) {
    std::size_t i = 0;
    while (i < wanted.size() && record.offset + i < m_data.size() && m_data[record.offset + i] == std::uint8_t(wanted[i]))
      ++i;
    if (i == wanted.size() && record.offset + i < m_data.size() && m_data[record.offset + i] == 0)
      return code;
  }
  return 0;
}

int QvShxFont::runShape(std::uint16_t code, ShapeRun& run)
{
  std::uint32_t offset;
  {
    std::lock_guard<QvMutex> guard(m_lock);
    const auto found = m_index.find(code);
    if (found == m_index.end())
      return eKeyNotFound;
    offset = found->second.offset;
  }
  const std::uint32_t resume = run.cursor.position();
  const std::vector<std::uint8_t>& resumeData = run.cursor.data();
  run.cursor.setData(m_data);
  run.cursor.moveTo(offset);
  run.penDown = true;
  run.cursor.skipName();
  int error = eOk;
  for (std::uint8_t command; error == eOk && (command = run.cursor.byte()) != 0;)
    error = runCommand(command, run);
  run.cursor.setData(resumeData);
  run.cursor.moveTo(resume);
  return error;
}

int QvShxFont::runCommand(std::uint8_t command, ShapeRun& run)
{
  if (!run.spendCommand())
    return eKeyNotFound;
  QvShxByteCursor& cursor = run.cursor;
  switch (command) {
  case 1: run.penDown = true; break;
  case 2: run.penDown = false; break;
  case 3: {
    // A factor of 0 would make the scale infinite; such a command is ignored.
    const std::uint8_t factor = cursor.byte();
    if (factor != 0) {
      run.scaleX /= factor;
      run.scaleY /= factor;
    }
    break;
  }
  case 4: {
    const std::uint8_t factor = cursor.byte();
    run.scaleX *= factor;
    run.scaleY *= factor;
    break;
  }
  case 5:
    if (run.positionStack.size() >= kMaxPositionStack)
      return eKeyNotFound;
    run.positionStack.push_back(run.position);
    break;
  case 6:
    if (!run.positionStack.empty()) {
      run.position = run.positionStack.back();
      run.positionStack.pop_back();
    }
    break;
  case 7: return runSubshape(run);
  case 8: {
    const std::int8_t dx = cursor.signedByte();
    const std::int8_t dy = cursor.signedByte();
    run.beginPolyline();
    run.moveBy(dx * run.scaleX, dy * run.scaleY);
    break;
  }
  case 9:
    run.beginPolyline();
    for (;;) {
      const std::int8_t dx = cursor.signedByte();
      const std::int8_t dy = cursor.signedByte();
      if (dx == 0 && dy == 0)
        break;
      run.moveBy(dx * run.scaleX, dy * run.scaleY);
    }
    break;
  case 10: {
    const std::uint8_t radius = cursor.byte();
    octantArc(run, 0, 0, radius, cursor.signedByte());
    break;
  }
  case 11: {
    const std::uint8_t startOffset = cursor.byte();
    const std::uint8_t endOffset = cursor.byte();
    const std::uint8_t high = cursor.byte();
    const std::uint8_t low = cursor.byte();
    octantArc(run, startOffset, endOffset, high * 256 + low, cursor.signedByte());
    break;
  }
  case 12: {
    const std::int8_t dx = cursor.signedByte();
    const std::int8_t dy = cursor.signedByte();
    const std::int8_t bulge = cursor.signedByte();
    if (dx != 0 || dy != 0)
      bulgeArc(run, dx, dy, bulge);
    break;
  }
  case 13:
    for (;;) {
      const std::int8_t dx = cursor.signedByte();
      const std::int8_t dy = cursor.signedByte();
      if (dx == 0 && dy == 0)
        break;
      bulgeArc(run, dx, dy, cursor.signedByte());
    }
    break;
  case 14:
    if (!run.vertical || run.skipVertical)
      skipCommand(run);
    break;
  default: {
    const double length = command >> 4;
    const double* direction = kVectorDirections[command & 0x0F];
    run.beginPolyline();
    run.moveBy(length * direction[0] * run.scaleX, length * direction[1] * run.scaleY);
    break;
  }
  }
  return eOk;
}

void QvShxFont::skipCommand(ShapeRun& run)
{
  QvShxByteCursor& cursor = run.cursor;
  std::uint8_t command;
  // A skipped code 14 takes the command after it along.
  while ((command = cursor.byte()) == 14) {
  }
  switch (command) {
  case 3:
  case 4: cursor.skip(1); break;
  case 7: skipSubshapeOperands(run); break;
  case 8:
  case 10: cursor.skip(2); break;
  case 11: cursor.skip(5); break;
  case 12: cursor.skip(3); break;
  case 9:
  case 13:
    for (;;) {
      const std::uint8_t dx = cursor.byte();
      const std::uint8_t dy = cursor.byte();
      if (dx == 0 && dy == 0)
        break;
      if (command == 13)
        cursor.skip(1);
    }
    break;
  default: break;
  }
}

int QvShxFont::runSubshape(ShapeRun& run)
{
  std::uint16_t number = run.cursor.byte();
  if ((flags() & kFontUnifont) != 0)
    number = std::uint16_t(number << 8 | run.cursor.byte());
  return runNestedShape(number, run, true);
}

void QvShxFont::skipSubshapeOperands(ShapeRun& run)
{
  run.cursor.skip((flags() & kFontUnifont) != 0 ? 2 : 1);
}

int QvShxFont::runNestedShape(std::uint16_t code, ShapeRun& run, bool skipVertical)
{
  if (run.depth >= kMaxSubshapeDepth)
    return eKeyNotFound;
  const bool outerSkip = run.skipVertical;
  run.skipVertical = skipVertical;
  ++run.depth;
  const int error = runShape(code, run);
  --run.depth;
  run.skipVertical = outerSkip;
  return error;
}

int QvShxFont::runInOtherFont(QvShxFont& font, std::uint16_t code, ShapeRun& run, double ratio)
{
  QvCharacterDrawParams params;
  params.flags = std::uint8_t((run.vertical ? kCharVertical : 0) | (run.extentsMode() ? kCharExtentsOnly : 0));
  ShapeRun other(run.variant(), params, font.m_data, false);
  other.scaleX = run.scaleX * ratio;
  other.scaleY = run.scaleY * ratio;
  other.position = run.position;
  other.depth = run.depth;
  other.shareBudget(run);
  const int error = font.runNestedShape(code, other, false);
  other.storePolyline();
  run.shareBudget(other);
  run.position = other.position;
  return error;
}

void QvShxFont::octantArc(ShapeRun& run, std::uint8_t startOffset, std::uint8_t endOffset, int radius,
                          std::int8_t arcCode)
{
  const bool clockwise = arcCode < 0;
  const int bits = std::uint8_t(arcCode) & 0x7F;
  const int startOctant = bits >> 4 & 7;
  int octants = bits & 0x0F;
  if (octants == 0)
    octants = 8;
  if (endOffset != 0)
    --octants;
  double start;
  double end;
  if (!clockwise) {
    const int endOctant = (startOctant + octants) % 8;
    start = (startOffset / 256.0 + startOctant) * kGePi / 4.0;
    end = (endOffset / 256.0 + endOctant) * kGePi / 4.0;
  } else {
    const int endOctant = ((startOctant - octants) % 8 + 8) % 8;
    start = (startOctant - startOffset / 256.0) * kGePi / 4.0;
    end = (endOctant - endOffset / 256.0) * kGePi / 4.0;
  }
  const double rx = radius * run.scaleX;
  const double ry = radius * run.scaleY;
  const QvGePoint2d centre(run.position.x - std::cos(start) * rx, run.position.y - std::sin(start) * ry);
  double a = clockwise ? end : start;
  double b = clockwise ? start : end;
  if (b <= a)
    b += kGeTwoPi;
  run.recordArc(centre, rx, ry, a, b);
  run.position = QvGePoint2d(centre.x + std::cos(end) * rx, centre.y + std::sin(end) * ry);
  run.beginPolyline();
}

void QvShxFont::bulgeArc(ShapeRun& run, std::int8_t dx, std::int8_t dy, std::int8_t bulge)
{
  const QvGePoint2d start = run.position;
  const QvGePoint2d end(start.x + dx * run.scaleX, start.y + dy * run.scaleY);
  const double chord = start.distance(end);
  if (bulge == 0 || chord == 0.0) {
    run.beginPolyline();
    run.moveBy(end.x - start.x, end.y - start.y);
    return;
  }
  // The arc passes through the point h to the right of the chord's middle.
  const double h = bulge * chord / 254.0;
  const QvGePoint2d middle((start.x + end.x) / 2.0 + h * (end.y - start.y) / chord,
                           (start.y + end.y) / 2.0 - h * (end.x - start.x) / chord);
  // The centre of the circle through the three points.
  const auto flush = [](double value) { return std::fabs(value) < 1e-13 ? 0.0 : value; };
  const double ax = flush(middle.x - start.x), ay = flush(middle.y - start.y);
  const double bx = flush(end.x - start.x), by = flush(end.y - start.y);
  const double d = 2.0 * (ax * by - ay * bx);
  if (d == 0.0) {
    run.beginPolyline();
    run.moveBy(end.x - start.x, end.y - start.y);
    return;
  }
  const double a2 = ax * ax + ay * ay;
  const double b2 = bx * bx + by * by;
  const QvGePoint2d centre(start.x + (by * a2 - ay * b2) / d, start.y + (ax * b2 - bx * a2) / d);
  const double radius = centre.distance(start);
  const QvGePoint2d& from = bulge > 0 ? start : end;
  const QvGePoint2d& to = bulge > 0 ? end : start;
  const double a = std::atan2(from.y - centre.y, from.x - centre.x);
  double b = std::atan2(to.y - centre.y, to.x - centre.x);
  if (b <= a)
    b += kGeTwoPi;
  run.recordArc(centre, radius, radius, a, b);
  run.position = end;
  run.beginPolyline();
}

QvShxFont::GlyphVariant* QvShxFont::glyphVariant(std::uint16_t code, const QvCharacterDrawParams& params,
                                                 bool extentsOnlyCaller)
{
  ShapeRecord* record = nullptr;
  {
    std::lock_guard<QvMutex> guard(m_lock);
    auto found = m_index.find(code);
    if (found == m_index.end()) {
      found = m_index.find(kQuestionMark);
      if (found == m_index.end())
        return nullptr;
      code = kQuestionMark;
    }
    record = &found->second;
  }
  const bool extentsMode = (params.flags & kCharExtentsOnly) != 0;
  GlyphVariant& variant = record->variants[((params.flags & kCharVertical) != 0 ? 2 : 0) + (extentsMode ? 1 : 0)];
  if (variant.valid && (!extentsMode || extentsOnlyCaller))
    return &variant;
  variant.valid = false;
  variant.outline.clear();
  variant.arcs.clear();
  variant.circles.clear();
  ShapeRun run(variant, params, m_data, true);
  const int error = runNestedShape(code, run, false);
  run.storePolyline();
  if (error != eOk)
    return &variant;
  variant.valid = true;
  variant.advance = run.position;
  if (run.hasBox()) {
    variant.minimum = run.boxMinimum();
    variant.maximum = run.boxMaximum();
  } else {
    variant.minimum = QvGePoint2d();
    variant.maximum = extentsMode ? variant.advance : QvGePoint2d();
  }
  return &variant;
}

void QvShxFont::scoreLine(const GlyphVariant& variant, double y, QvGePoint3d line[2])
{
  const double advance = variant.advance.x;
  const double right = variant.maximum.coincides(QvGePoint2d::originPoint) ? advance : variant.maximum.x;
  const double x0 = variant.minimum.x - (advance / 2.0 - (right - variant.minimum.x) / 2.0);
  line[0] = QvGePoint3d(x0, y, 0.0);
  line[1] = QvGePoint3d(x0 + advance, y, 0.0);
}

template <class Sink>
int QvShxFont::drawGlyph(std::uint16_t code, QvGePoint2d& advance, const QvCharacterDrawParams& params,
                         bool extentsOnlyCaller, Sink&& sink)
{
  const GlyphVariant* variant = glyphVariant(code, params, extentsOnlyCaller);
  if (!variant)
    return eCharacterNotFound;
  const QvPolyPolygon3d& outline = variant->outline;
  const QvGePoint3d* points = outline.points.data();
  for (const int size : outline.contourSizes) {
    sink.polyline(size, points);
    points += size;
  }
  for (const Arc& arc : variant->arcs)
    sink.arc(point3(arc.start), point3(arc.middle), point3(arc.end));
  for (const Circle& circle : variant->circles)
    sink.circle(point3(circle.centre), circle.radius);
  if (extentsOnlyCaller && outline.contourSizes.empty() && variant->arcs.empty() && variant->circles.empty() &&
      (variant->maximum.x != 0.0 || variant->maximum.y != 0.0)) {
    const QvGePoint3d box[2] = {point3(variant->minimum), point3(variant->maximum)};
    sink.polyline(2, box);
  }
  advance = variant->advance;
  QvGePoint3d line[2];
  if ((params.flags & kCharUnderline) != 0) {
    scoreLine(*variant, -0.2 * m_above, line);
    sink.polyline(2, line);
  }
  if ((params.flags & kCharOverline) != 0) {
    scoreLine(*variant, 1.2 * m_above, line);
    sink.polyline(2, line);
  }
  advance.x *= params.tracking;
  return eOk;
}

int QvShxFont::drawCharacter(std::uint16_t code, QvGePoint2d& advance, QvGiConveyorGeometry& geometry,
                             const QvCharacterDrawParams& params)
{
  struct
  {
    QvGiConveyorGeometry& geometry;
    const QvGeVector3d normal = QvGeVector3d::zAxisVector;
    void polyline(int count, const QvGePoint3d* points) { geometry.emitPolyline(count, points, &normal, nullptr, -1); }
    void arc(const QvGePoint3d& s, const QvGePoint3d& m, const QvGePoint3d& e)
    {
      geometry.emitArc3Points(s, m, e, kGiArcSimple, nullptr);
    }
    void circle(const QvGePoint3d& centre, double radius) { geometry.emitCircle(centre, radius, normal, nullptr); }
  } sink{geometry};
  return drawGlyph(code, advance, params, false, sink);
}

int QvShxFont::drawCharacterToDraw(std::uint16_t code, QvGePoint2d& advance, QvGiCommonDraw& draw,
                                   const QvCharacterDrawParams& params)
{
  struct
  {
    QvGiGeometry& geometry;
    void polyline(int count, const QvGePoint3d* points)
    {
      geometry.drawPolyline(count, points, &QvGeVector3d::zAxisVector);
    }
    void arc(const QvGePoint3d& s, const QvGePoint3d& m, const QvGePoint3d& e)
    {
      geometry.drawArc3Points(s, m, e, kGiArcSimple);
    }
    void circle(const QvGePoint3d& centre, double radius) { geometry.drawCircle(centre, radius, QvGeVector3d::zAxisVector); }
  } sink{draw.geometryInterface()};
  return drawGlyph(code, advance, params, draw.regenKind() == kGiForExtents, sink);
}

void QvShxFont::scoreLines(std::uint16_t code, QvGePoint2d& advance, QvGePoint3d* overline, QvGePoint3d* underline,
                           const QvCharacterDrawParams& params)
{
  const GlyphVariant* variant = glyphVariant(code, params, false);
  if (variant) {
    advance = variant->advance;
    if (underline && (params.flags & kCharUnderline) != 0)
      scoreLine(*variant, -0.2 * m_above, underline);
    if (overline && (params.flags & kCharOverline) != 0)
      scoreLine(*variant, 1.2 * m_above, overline);
  }
  advance.x *= params.tracking;
}
