#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The W3D stream reader: single-byte opcodes, each followed by its own fields in
// little-endian order (the stream has no record lengths, so an opcode the reader does not
// know ends the stream with eInvalidInput, as does a field that runs past the end).
//   ";" comment up to and including a line feed; "I" file information (32-bit flags);
//   0x04 the end of the stream;
//   "(" open segment and "<" referenced segment: a name (a length byte, 255 followed by a
//   32-bit length, then the bytes); ")" close segment;
//   "~" colour: a mask byte (bit 0x80 adds a second byte for bits 8 to 14), then red,
//   green and blue bytes;
//   "%" modelling matrix: 16 floats, row by row, the translation in the last row;
//   "l" line: two points; "C" circle and "c" arc: three points on them;
//   "E" ellipse: the centre and the ends of the major and minor axes; "e" elliptical arc:
//   those and the start and end as fractions of a turn (two floats);
//   "L" and "G" polypoint: a 32-bit count and the points;
//   "S" shell: a 32-bit point count, the points, a 32-bit face-list length and its 32-bit
//   entries (each face a vertex count and that many zero-based point indices), then a
//   32-bit count of face attributes, each a flags byte (0x1: the face has its colour) and
//   red, green and blue floats from 0 to 1, for the faces in order;
//   "N" NURBS curve: a mask byte (0x1 weights, 0x2 knots), the degree byte, a 32-bit
//   control point count, the points, with 0x1 a weight per point and with 0x2 degree +
//   count + 1 knots (floats);
//   "F" text font: a 32-bit mask, then by its bits 0x1 the font names (a name), 0x2 the
//   size, 0x10 the rotation in degrees, 0x40 the width scale and 0x100 the spacing
//   (floats); the other bits carry no value;
//   "T" text: a point and its characters (a name); "x" text: a point, an encoding byte
//   and the characters (a name; little-endian UTF-16 for the encodings 4 and 5).
//   ">" named camera: a name, then the camera; "}" camera of the active view: the camera.
//   A camera is the position, the target and the up vector, the field width and height
//   (floats) and the projection byte (1 perspective).
// A point is three single-precision floats. Counts are checked against the bytes left
// before anything is allocated, and a negative count ends the stream.

using W3dPoint = std::array<float, 3>;

struct W3dCamera
{
  W3dPoint position{};
  W3dPoint target{};
  W3dPoint up{};
  float fieldWidth = 0.0f;
  float fieldHeight = 0.0f;
  bool perspective = false;
  // Empty for the camera of the active view.
  std::string name;
};

struct W3dFaceAttribute
{
  static constexpr std::uint8_t kColor = 0x1;
  std::uint8_t flags = 0;
  std::array<float, 3> color{};
};

struct W3dShell
{
  std::vector<W3dPoint> points;
  std::vector<std::int32_t> faces;
  // Per face in order; faces beyond the list have none.
  std::vector<W3dFaceAttribute> faceAttributes;
};

struct W3dNurbsCurve
{
  static constexpr std::uint8_t kWeights = 0x1;
  static constexpr std::uint8_t kKnots = 0x2;
  std::uint8_t mask = 0;
  std::uint8_t degree = 0;
  std::vector<W3dPoint> points;
  // Empty without kWeights, or kKnots.
  std::vector<float> weights;
  std::vector<float> knots;
};

struct W3dTextFont
{
  static constexpr std::uint32_t kNames = 0x1;
  static constexpr std::uint32_t kSize = 0x2;
  static constexpr std::uint32_t kRotation = 0x10;
  static constexpr std::uint32_t kWidthScale = 0x40;
  static constexpr std::uint32_t kSpacing = 0x100;
  static constexpr std::uint32_t kOutline = 0x400;
  static constexpr std::uint32_t kUnderline = 0x800;
  static constexpr std::uint32_t kOverline = 0x2000;
  std::uint32_t mask = 0;
  std::string names;
  float size = 0.0f;
  float rotation = 0.0f;
  float widthScale = 1.0f;
  float spacing = 1.0f;
};

struct W3dText
{
  W3dPoint position{};
  std::uint8_t encoding = 0;
  std::string characters;
};

class W3dActions
{
public:
  virtual ~W3dActions() = default;
  virtual void openSegment(const std::string& name) = 0;
  virtual void closeSegment() = 0;
  virtual void referencedSegment(const std::string& name) = 0;
  // Channels from 0 to 1.
  virtual void colorRgb(std::uint32_t mask, const std::array<float, 3>& channels) = 0;
  virtual void matrix(const std::array<float, 16>& values) = 0;
  virtual void line(const W3dPoint& start, const W3dPoint& end) = 0;
  virtual void polypoint(const std::vector<W3dPoint>& points) = 0;
  // kind "C" circle, "c" arc from the first to the third point.
  virtual void circle(char kind, const W3dPoint& start, const W3dPoint& middle, const W3dPoint& end) = 0;
  // kind "E" filled ellipse, "e" elliptical arc from start to end (fractions of a turn).
  virtual void ellipse(char kind, const W3dPoint& centre, const W3dPoint& major, const W3dPoint& minor, float start,
                       float end) = 0;
  virtual void shell(const W3dShell& shell) = 0;
  virtual void nurbsCurve(const W3dNurbsCurve& curve) = 0;
  virtual void textFont(const W3dTextFont& font) = 0;
  virtual void text(const W3dText& text) = 0;
  virtual void camera(const W3dCamera& camera) = 0;
};

class W3dReader
{
public:
  W3dReader(const std::uint8_t* data, std::size_t size, W3dActions& actions)
      : m_data(data)
      , m_size(size)
      , m_actions(actions)
  {
  }

  // Reads to the end mark or the end of the bytes; errors throw QvError.
  void readAll();
  // The byte at which the opcode read last, or being read, begins.
  std::size_t opcodeOffset() const { return m_opcodeOffset; }

private:
  std::uint8_t byte();
  std::int32_t int32();
  float real();
  W3dPoint point();
  // A count of items of the size each that the bytes left can hold.
  std::size_t count(std::size_t itemSize);
  std::string name();
  std::vector<W3dPoint> points();
  std::vector<float> reals(std::size_t count);

  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_position = 0;
  std::size_t m_opcodeOffset = 0;
  W3dActions& m_actions;
};

// Zero, denormal, infinite and not-a-number values become 0; true when one changed.
bool sanitizeFloats(float* values, std::size_t count);
