#pragma once
#include "geometry/QvGeAngle.h"
#include "runtime/QvString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A W2D angle counts 65536ths of a turn.
inline constexpr double kW2dAngleUnit = kGeTwoPi / 65536.0;

// The W2D stream reader: single-byte opcodes with points delta-coded from the last point
// (16- and 32-bit binary forms, absolute ASCII forms), ASCII extended opcodes "(Name ...)"
// and binary extended opcodes "{" size opcode ... "}", compressed runs and "(EndOfDWF)".
// The reader keeps the current rendition (the attribute opcodes update it before their
// action is told) and tells its actions one object at a time.
//
// Single-byte opcodes, ASCII / 32-bit / 16-bit forms. A binary count is one byte, or 0
// and a 16-bit count less 256; binary points are steps from the last point, ASCII ones
// "x,y" pairs.
//   line "L" / "l" / 0x0C (two points, told as a polyline); polyline "P" / "p" / 0x10;
//   polygon "Y" / "y" / 0x19; triangle strip "T" / "t" / 0x14; markers "M" / "m" / 0x8D;
//   contour set "K" / "k" / 0x0B (contour count, each contour's count, the points);
//   shaded polyline "Q" / "q" / 0x11 and shaded triangles "G" / "g" / 0x07 (a colour
//   after each point); circle "R" / "r" / 0x12 (centre, radius, start and end);
//   ellipse "E" / "e" (centre, radii, start and end, tilt), filled while fill is on;
//   colour "C" (index or r,g,b,a) / "c" (index byte) / 0x03 (r, g, b, a bytes);
//   fill "F" on, "f" off; visibility "V" on, "v" off; line weight 0x17 (32 bits);
//   object node "n" (the next number) and 0x0E (a 16-bit step); origin "O" / "o".
// ASCII extended opcodes acted on: Layer, Node, URL, Background, ColorMap, LineWeight,
// LinePattern, DashPattern, LineStyle (PatternScale), FillPattern, Font, Text, View,
// NamedView, Viewport, Units, PlotInfo, BlockRef (its format word), the thirteen summary
// opcodes and EndOfDWF; every other one is passed over whole.
//   (Font (Name "face") (Charset n) (Pitch n) (Family n) (Style bold italic underline)
//    (Height n) (Rotation a) (WidthScale n) (Spacing n) (Oblique a) (Flags n)): the
//    options given change the current font, the others keep their values;
//   (Text x,y "string" (Bounds x,y x,y x,y x,y)): the bounds are optional;
//   (View x,y x,y); (NamedView x,y x,y "name");
//   (Viewport "name" (Contour n count... x,y...)): the contour is optional.
// Binary extended opcodes acted on: the compressed run, and the images, whose opcode is
// their format (W2dImage::Format): columns and rows (16 bits each), the minimum and
// maximum corners (32-bit x and y), the identifier (32 bits), for the mapped formats a
// colour map (a 16-bit count up to 256, then blue, green, red, alpha bytes per entry),
// the data size (32 bits) and the data. Every other one is passed over whole.

struct W2dPoint
{
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const W2dPoint&) const = default;
};
using W2dPoints = std::vector<W2dPoint>;

// Logical bounds, both corners included.
struct W2dBounds
{
  std::int32_t minX = 0;
  std::int32_t minY = 0;
  std::int32_t maxX = 0;
  std::int32_t maxY = 0;
};
W2dBounds boundsOf(const W2dPoints& points);

// Angles count a full turn in 65536 steps.
struct W2dEllipse
{
  W2dPoint centre;
  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::uint16_t start = 0;
  std::uint16_t end = 0;
  std::uint16_t tilt = 0;
  W2dBounds bounds() const;
};

// Contours with their point counts over one list of points.
struct W2dContourSet
{
  std::vector<std::int32_t> counts;
  W2dPoints points;
};

struct W2dUrl
{
  QvString address;
  QvString friendlyName;
};

// Relative dash and gap lengths of a user line pattern; number -1 is the null pattern.
struct W2dDashPattern
{
  std::int32_t number = -1;
  std::vector<std::int16_t> values;
  bool isNull() const { return number < 0; }
};

// The transform of logical points into application coordinates, row-major, points as
// row vectors (x, y, 0, 1) times the matrix.
struct W2dUnits
{
  std::array<double, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  QvString name;
  void apply(double x, double y, double& outX, double& outY, double& outZ) const;
};

struct W2dPlotInfo
{
  bool inches = false;
  double width = 0.0;
  double height = 0.0;
};

struct W2dLayer
{
  std::int32_t number = 0;
  QvString name;
};

struct W2dObjectNode
{
  std::int32_t number = -1;
  QvString name;
};

// The thirteen descriptive opcodes, in the order of w2dSummaryNames.
enum class W2dSummary
{
  Title,
  Subject,
  Author,
  Keywords,
  Comments,
  Creator,
  Description,
  Copyright,
  CreationTime,
  ModificationTime,
  SourceFilename,
  SourceCreationTime,
  SourceModificationTime,
};

// The current font. Angles count a full turn in 65536 steps; width scale and spacing
// count 1.0 as 1024.
struct W2dFont
{
  // Bits of the flags word.
  static constexpr std::uint32_t kVertical = 0x1;
  static constexpr std::uint32_t kBackward = 0x2;
  static constexpr std::uint32_t kUpsideDown = 0x4;
  static constexpr std::uint32_t kUnderline = 0x8;
  static constexpr std::uint32_t kOverline = 0x10;
  // Text fitted to the bounds it carries, as single-line text.
  static constexpr std::uint32_t kFitted = 0x2000;

  QvString name = u"Arial";
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::uint8_t charset = 0;
  std::uint8_t pitch = 0;
  std::uint8_t family = 0;
  std::int32_t height = 0;
  std::uint16_t rotation = 0;
  std::uint16_t widthScale = 1024;
  std::uint16_t spacing = 1024;
  std::uint16_t oblique = 0;
  std::uint32_t flags = 0;
};

struct W2dText
{
  W2dPoint position;
  QvString string;
  // The baseline from the first to the second, the left side from the first to the
  // fourth; none when the opcode gives no bounds.
  std::vector<W2dPoint> bounds;
};

struct W2dImage
{
  // The formats, each its binary opcode.
  enum Format : std::uint8_t
  {
    Bitonal = 2,
    Group3X = 3,
    Indexed = 4,
    Mapped = 5,
    Rgb = 6,
    Rgba = 7,
    Jpeg = 8,
    Group4 = 9,
    Png = 12,
    Group4X = 13,
  };
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
  std::uint8_t format = 0;
  std::int32_t identifier = 0;
  W2dPoint minCorner;
  W2dPoint maxCorner;
  // Entries as blue, green, red, alpha bytes in one word, blue in the low byte.
  std::vector<std::uint32_t> colorMap;
  std::vector<std::uint8_t> data;
  bool hasColorMap() const { return format == Bitonal || format == Indexed || format == Mapped || format == Group4X; }
};

struct W2dNamedView
{
  QvString name;
  W2dBounds box;
};

struct W2dViewport
{
  QvString name;
  // No counts when the opcode has no contour.
  W2dContourSet contour;
};

// The state the attribute opcodes set for the geometry that follows. Colours are
// 0xAARRGGBB.
struct W2dRendition
{
  W2dRendition();

  // Entry 7 of the map until the stream sets a colour: the foreground, which draws
  // dark on light paper and light on a dark screen.
  std::uint32_t color = 0xFFFFFFFF;
  // The colour map index the colour came from, -1 for a colour given as RGBA.
  std::int32_t colorIndex = 7;
  std::array<std::uint32_t, 256> colorMap{};
  bool visible = true;
  bool fill = false;
  std::vector<W2dUrl> urls;
  std::int32_t layer = 0;
  std::int32_t objectNode = -1;
  std::int32_t lineWeight = 0;
  std::int32_t linePattern = 1;
  W2dDashPattern dashPattern;
  double patternScale = 1.0;
  std::int32_t fillPattern = 0;
  double fillPatternScale = 1.0;
  W2dFont font;
  // The current block reference is of the thumbnail format: what it holds is the
  // sheet's thumbnail, which is not drawn on the sheet.
  bool thumbnailBlock = false;
};

class W2dReader;

// What a reader tells; each does nothing unless overridden. The reader's rendition is
// already updated when an attribute's action is told.
class W2dActions
{
public:
  virtual ~W2dActions() = default;
  virtual void polyline(W2dReader&, const W2dPoints&) {}
  virtual void polygon(W2dReader&, const W2dPoints&) {}
  virtual void polytriangle(W2dReader&, const W2dPoints&) {}
  virtual void contourSet(W2dReader&, const W2dContourSet&) {}
  virtual void gouraudPolyline(W2dReader&, const W2dPoints&) {}
  virtual void gouraudPolytriangle(W2dReader&, const W2dPoints&) {}
  virtual void polymarker(W2dReader&, const W2dPoints&) {}
  virtual void outlineEllipse(W2dReader&, const W2dEllipse&) {}
  virtual void filledEllipse(W2dReader&, const W2dEllipse&) {}
  virtual void layer(W2dReader&, const W2dLayer&) {}
  virtual void objectNode(W2dReader&, const W2dObjectNode&) {}
  virtual void background(W2dReader&, std::uint32_t) {}
  virtual void units(W2dReader&, const W2dUnits&) {}
  virtual void plotInfo(W2dReader&, const W2dPlotInfo&) {}
  virtual void summary(W2dReader&, W2dSummary, const QvString&) {}
  virtual void font(W2dReader&, const W2dFont&) {}
  virtual void text(W2dReader&, const W2dText&) {}
  virtual void image(W2dReader&, const W2dImage&) {}
  virtual void view(W2dReader&, const W2dBounds&) {}
  virtual void namedView(W2dReader&, const W2dNamedView&) {}
  virtual void viewport(W2dReader&, const W2dViewport&) {}
};

// Why reading stopped.
enum class W2dStatus
{
  End, // the end of the data or "(EndOfDWF)"
  Cut, // the data ends inside an opcode
  UnknownOpcode, // a single-byte opcode the format does not have
  BadData, // a value out of its range, a malformed ASCII field
  TooDeep, // extended opcodes nested beyond the cap
  TooLarge, // a compressed run beyond the cap
};

class W2dReader
{
public:
  // Nesting of extended opcodes, and of compressed runs within each other.
  static constexpr int kMaxNesting = 64;
  static constexpr int kMaxCompressedNesting = 4;
  // Bytes one compressed run may expand to, and all runs of a stream together.
  static constexpr std::size_t kMaxExpandedRun = std::size_t(64) << 20;
  static constexpr std::size_t kMaxExpandedTotal = std::size_t(256) << 20;
  // The binary extended opcode of a zlib-compressed run of opcodes.
  static constexpr std::uint16_t kCompressedRunOpcode = 0x0010;

  W2dReader(const std::uint8_t* data, std::size_t size, W2dActions& actions);

  // Reads opcodes until the end or the first one that cannot be read; every object read
  // before it has been told.
  W2dStatus readAll();

  const W2dRendition& rendition() const { return m_rendition; }
  // Opcodes read so far, whitespace not counted.
  std::uint64_t opcodeCount() const { return m_opcodes; }

private:
  class Cursor;
  struct Token;

  void readRun(const std::uint8_t* begin, const std::uint8_t* end, int compressedDepth);
  void readSingleByte(Cursor& cursor, std::uint8_t opcode);
  void readAsciiExtended(Cursor& cursor);
  void readBinaryExtended(Cursor& cursor, int compressedDepth);
  void applyAsciiExtended(const std::vector<Token>& tokens);
  void applyFont(const std::vector<Token>& tokens);
  void readImage(std::uint8_t format, const std::uint8_t* payload, std::size_t size);

  W2dPoint relative16(Cursor& cursor);
  W2dPoint relative32(Cursor& cursor);
  W2dPoints relativePoints(Cursor& cursor, std::size_t count, bool wide);
  W2dPoints asciiPoints(Cursor& cursor, std::size_t count);
  void setColorIndex(std::int32_t index);

  const std::uint8_t* m_data;
  std::size_t m_size;
  W2dActions& m_actions;
  W2dRendition m_rendition;
  W2dPoint m_last;
  std::uint64_t m_opcodes = 0;
  std::size_t m_expanded = 0;
  bool m_ended = false;
  // Layer names by number: a layer opcode that gives only its number takes the name
  // given before.
  std::vector<W2dLayer> m_layers;
};

// The names of the line patterns 1 to 31, index 0 unused.
extern const std::array<const char16_t*, 32> w2dLinePatternNames;
