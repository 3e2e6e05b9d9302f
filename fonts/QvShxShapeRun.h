#pragma once
#include "fonts/QvShxFont.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

// What one glyph may spend, so that a shape tree that refers to itself many times ends.
inline constexpr long kMaxCommandsPerGlyph = 100000;

inline QvGePoint3d point3(const QvGePoint2d& p)
{
  return {p.x, p.y, 0.0};
}

// Reads little-endian values from the file data; a read past its end throws
// eInvalidIndex.
class QvShxByteCursor
{
public:
  QvShxByteCursor(const std::vector<std::uint8_t>& data, std::uint32_t position)
      : m_data(&data)
      , m_position(position)
  {
  }
  std::uint8_t byte()
  {
    if (m_position >= m_data->size())
      throw QvError(eInvalidIndex);
    return (*m_data)[m_position++];
  }
  std::int8_t signedByte() { return std::int8_t(byte()); }
  std::uint16_t word()
  {
    const std::uint16_t low = byte();
    return std::uint16_t(low | byte() << 8);
  }
  // Throws unless count more bytes lie ahead.
  void require(std::uint64_t count) const
  {
    if (count > m_data->size() - std::min<std::uint64_t>(m_position, m_data->size()))
      throw QvError(eInvalidIndex);
  }
  void skip(std::uint32_t count)
  {
    require(count);
    m_position += count;
  }
  // Moves past the next 0 byte.
  void skipName()
  {
    while (byte() != 0) {
    }
  }
  std::uint32_t position() const { return m_position; }
  void moveTo(std::uint32_t position) { m_position = position; }
  const std::vector<std::uint8_t>& data() const { return *m_data; }
  void setData(const std::vector<std::uint8_t>& data) { m_data = &data; }

private:
  const std::vector<std::uint8_t>* m_data;
  std::uint32_t m_position;
};

// The state of one glyph computation: the pen, the scale, the stacks and what has been
// recorded. Subshapes of the same font share it.
class QvShxFont::ShapeRun
{
public:
  ShapeRun(GlyphVariant& variant, const QvCharacterDrawParams& params, const std::vector<std::uint8_t>& data,
           bool keepsExtents)
      : cursor(data, 0)
      , m_variant(variant)
      , m_extentsMode((params.flags & kCharExtentsOnly) != 0)
      , m_keepsExtents(keepsExtents)
      , vertical((params.flags & kCharVertical) != 0)
  {
  }

  // Ends the current polyline and starts one at the position.
  // Each stroke command draws a polyline of its own, even where it goes on from the end
  // of the one before.
  void beginPolyline()
  {
    storePolyline();
    m_polyline.push_back(position);
  }
  void moveBy(double dx, double dy)
  {
    const QvGePoint2d start = position;
    position = QvGePoint2d(position.x + dx, position.y + dy);
    if (penDown || m_extentsMode) {
      extend(start);
      extend(position);
      m_polyline.push_back(position);
    }
  }
  // The arc about the centre with radii rx and ry, counter-clockwise from a to b.
  void recordArc(const QvGePoint2d& centre, double rx, double ry, double a, double b)
  {
    if (!penDown && !m_extentsMode)
      return;
    storePolyline();
    const auto at = [&](double angle) {
      return QvGePoint2d(centre.x + std::cos(angle) * rx, centre.y + std::sin(angle) * ry);
    };
    for (int step = 0; step <= 8; ++step)
      extend(at(a + (b - a) * step / 8.0));
    m_produced = true;
    if (m_extentsMode)
      return;
    if (std::fabs(b - a - 2.0 * std::numbers::pi) < 1e-10)
      m_variant.circles.push_back({centre, rx});
    else
      m_variant.arcs.push_back({at(a), at((a + b) / 2.0), at(b)});
  }
  void storePolyline()
  {
    if (m_polyline.size() >= 2) {
      m_produced = true;
      if (!m_extentsMode) {
        QvPolyPolygon3d& outline = m_variant.outline;
        for (const QvGePoint2d& p : m_polyline)
          outline.points.push_back(point3(p));
        outline.contourSizes.push_back(int(m_polyline.size()));
      }
    }
    m_polyline.clear();
  }
  // Counts one command against the glyph's budget; false once it is spent.
  bool spendCommand() { return ++m_commands <= kMaxCommandsPerGlyph; }
  void shareBudget(ShapeRun& other) { m_commands = other.m_commands; }

  bool produced() const { return m_produced; }
  bool hasBox() const { return m_hasBox; }
  const QvGePoint2d& boxMinimum() const { return m_minimum; }
  const QvGePoint2d& boxMaximum() const { return m_maximum; }
  bool extentsMode() const { return m_extentsMode; }
  GlyphVariant& variant() const { return m_variant; }

  QvShxByteCursor cursor;
  double scaleX = 1.0;
  double scaleY = 1.0;
  QvGePoint2d position;
  bool penDown = true;
  std::vector<QvGePoint2d> positionStack;
  int depth = 0;
  bool skipVertical = false;

private:
  void extend(const QvGePoint2d& p)
  {
    if (!m_keepsExtents)
      return;
    if (!m_hasBox) {
      m_minimum = m_maximum = p;
      m_hasBox = true;
      return;
    }
    m_minimum = QvGePoint2d(std::min(m_minimum.x, p.x), std::min(m_minimum.y, p.y));
    m_maximum = QvGePoint2d(std::max(m_maximum.x, p.x), std::max(m_maximum.y, p.y));
  }

  GlyphVariant& m_variant;
  bool m_extentsMode;
  bool m_keepsExtents;
  std::vector<QvGePoint2d> m_polyline;
  bool m_hasBox = false;
  QvGePoint2d m_minimum, m_maximum;
  bool m_produced = false;
  long m_commands = 0;

public:
  const bool vertical;
};

