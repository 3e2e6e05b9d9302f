#include "database/core/QvDbPropertyUtils.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/graphics/QvGrDataDrawer.h"
#include "database/graphics/QvGrDataSaver.h"
#include "entities/QvDbGiPolyline.h"
#include "entities/QvDbPolyline.h"
#include "fileio/dwg/QvDwgFileStream.h"
#include "FilingTestSupport.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "graphics/gi/QvGiClipBoundary.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "runtime/QvMemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

std::string text(double value)
{
  std::ostringstream out;
  out << (std::abs(value) < 1e-9 ? 0.0 : value);
  return out.str();
}

std::string text(const QvGePoint3d& p)
{
  return "(" + text(p.x) + "," + text(p.y) + "," + text(p.z) + ")";
}

std::string text(const QvGeVector3d& v)
{
  return text(QvGePoint3d(v.x, v.y, v.z));
}

// Logs every call it receives, points taken to world coordinates through the model
// transforms pushed.
class LoggingVectorizer : public QvStaticRxObject<QvGiBaseVectorizer>
{
public:
  explicit LoggingVectorizer(QvDbDatabase* database)
  {
    m_context.bindDatabase(database);
    setDrawContext(&m_context);
  }
  ~LoggingVectorizer() override { setDrawContext(nullptr); }

  void setColorIndex(std::int16_t index) override { log("color " + std::to_string(index)); }
  void setPackedColor(std::uint32_t color) override { log("truecolor " + std::to_string(color)); }
  void setLayerId(const QvDbObjectId& id) override { log("layer " + symbolTableRecordName(id).toUtf8()); }
  void setLinetypeId(const QvDbObjectId& id) override
  {
    log("linetype " + (id.isNullId() ? std::string("null") : symbolTableRecordName(id).toUtf8()));
  }
  void setSubentMarker(std::int32_t marker) override { log("marker " + std::to_string(marker)); }
  void setFillKind(int kind) override { log("fill " + std::to_string(kind)); }
  void setLwValue(std::int32_t value) override { log("lineweight " + std::to_string(value)); }
  void setDashScale(double scale) override { log("ltscale " + text(scale)); }
  void setExtrusionDepth(double depth) override { log("thickness " + text(depth)); }
  void setPlotStyleRef(int type, const QvDbObjectId&) override { log("plotstyle " + std::to_string(type)); }
  void setMaterialId(const QvDbObjectId& id) override
  {
    log(std::string("material ") + (id.isNullId() ? "null" : "id"));
  }
  void setMaterialMapping(const QvGiMapper* mapping) override
  {
    log(mapping ? "mapping " + std::to_string(mapping->projection) + std::to_string(mapping->tiling) +
                      std::to_string(mapping->autoTransform) + " " + text(QvGePoint3d().applyMatrix(mapping->transform))
                : std::string("mapping none"));
  }
  void pushModelMatrix(const QvGeMatrix4x4& matrix) override
  {
    QvGiBaseVectorizer::pushModelMatrix(matrix);
    log("push");
  }
  void pushModelNormal(const QvGeVector3d& normal) override
  {
    QvGiBaseVectorizer::pushModelNormal(normal);
    log("push normal");
  }
  void popModelMatrix() override
  {
    QvGiBaseVectorizer::popModelMatrix();
    log("pop");
  }
  void reportExtents(const QvGePoint3d& low, const QvGePoint3d& high) override
  {
    log("extents " + world(low) + world(high));
  }
  void drawCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal) override
  {
    log("circle " + world(centre) + " " + text(radius * modelToWorldMatrix().axisScale()) + " " + worldDirection(normal));
  }
  void drawCircle3Points(const QvGePoint3d& a, const QvGePoint3d& b, const QvGePoint3d& c) override
  {
    log("circle3 " + world(a) + world(b) + world(c));
  }
  void drawArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal, const QvGeVector3d& start,
               double sweep, int kind) override
  {
    log("arc " + world(centre) + " " + text(radius * modelToWorldMatrix().axisScale()) + " " + worldDirection(normal) +
        worldDirection(start) + " " + text(sweep) + " " + std::to_string(kind));
  }
  void drawArc3Points(const QvGePoint3d& a, const QvGePoint3d& b, const QvGePoint3d& c, int kind) override
  {
    log("arc3 " + world(a) + world(b) + world(c) + " " + std::to_string(kind));
  }
  void drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    std::int32_t) override
  {
    std::string line = "polyline";
    for (std::int32_t i = 0; i < count; ++i)
      line += " " + world(points[i]);
    log(line + (normal ? " n" + worldDirection(*normal) : ""));
  }
  void drawPolygon(std::int32_t count, const QvGePoint3d* points) override
  {
    std::string line = "polygon";
    for (std::int32_t i = 0; i < count; ++i)
      line += " " + world(points[i]);
    log(line);
  }
  void drawMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices, const EdgeAttributes* edges,
                const FaceAttributes* faces, const VertexAttributes* vertexData) override
  {
    std::string line = "mesh " + std::to_string(rows) + "x" + std::to_string(columns);
    for (std::uint32_t i = 0; i < rows * columns; ++i)
      line += " " + world(vertices[i]);
    if (edges && edges->colorIndices)
      line += " edgecolor" + std::to_string(edges->colorIndices[0]);
    if (faces && faces->visibility)
      line += " facevisible" + std::to_string(faces->visibility[0]);
    if (vertexData && vertexData->normals)
      line += " vertexnormal" + text(vertexData->normals[0]);
    log(line);
  }
  void drawShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t listSize,
                 const std::int32_t* faceList, const EdgeAttributes*, const FaceAttributes* faces,
                 const VertexAttributes*) override
  {
    std::string line = "shell";
    for (std::int32_t i = 0; i < vertexCount; ++i)
      line += " " + world(vertices[i]);
    for (std::int32_t i = 0; i < listSize; ++i)
      line += " " + std::to_string(faceList[i]);
    if (faces && faces->colorIndices)
      line += " facecolor" + std::to_string(faces->colorIndices[0]);
    log(line);
  }
  void drawTextScaled(const QvGePoint3d& position, const QvGeVector3d& normal, const QvGeVector3d& direction,
                      double height, double width, double oblique, const QvString& value) override
  {
    log("text " + world(position) + worldDirection(normal) + worldDirection(direction) + " " +
        text(height * modelToWorldMatrix().axisScale()) + " " + text(width) + " " + text(oblique) + " " +
        value.toUtf8());
  }
  void drawTextStyled(const QvGePoint3d& position, const QvGeVector3d&, const QvGeVector3d& direction,
                      const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style) override
  {
    const QvString value = length < 0 ? QvString(characters) : QvString(characters, length);
    log("styled " + world(position) + worldDirection(direction) + " " + value.toUtf8() + " " + std::to_string(raw) + " " +
        text(style.textSize * modelToWorldMatrix().axisScale()) + " " + text(style.xScale) + " " +
        std::to_string(style.flags & 0x9E) + " " + style.fontFileName().toUtf8());
  }
  void drawXline(const QvGePoint3d& a, const QvGePoint3d& b) override { log("xline " + world(a) + world(b)); }
  void drawRay(const QvGePoint3d& a, const QvGePoint3d& b) override { log("ray " + world(a) + world(b)); }
  void beginClipBoundary(const QvGiClipBoundary& boundary) override
  {
    const QvGePoint3d corner = QvGePoint3d(boundary.points[0].x, boundary.points[0].y, 0)
                                   .applyMatrix(boundary.toClipSpace.inverseCopy());
    log("clip " + std::to_string(boundary.points.length()) + " " + world(corner) + " " +
        std::to_string(boundary.frontClip) + std::to_string(boundary.drawBoundary) + " " + text(boundary.frontZ) +
        " plane " + world(boundary.origin) + " " + worldDirection(boundary.normal));
    ++m_clips;
  }
  void endClipBoundary() override
  {
    log("endclip");
    if (--m_clips < 0)
      throw QvError(eNotApplicable);
  }

  Log calls;

private:
  void log(std::string call) { calls.push_back(std::move(call)); }
  std::string world(const QvGePoint3d& point) const { return text(QvGePoint3d(point).applyMatrix(modelToWorldMatrix())); }
  // A direction in world coordinates, made unit.
  std::string worldDirection(const QvGeVector3d& vector) const
  {
    const QvGeVector3d moved = QvGeVector3d(vector).applyMatrix(modelToWorldMatrix());
    return text(moved.isZeroLength() ? moved : moved.unitCopy());
  }

  QvStaticRxObject<QvGiContextForDbDatabase> m_context;
  int m_clips = 0;
};

// Builds stored graphics byte by byte: records with their size and opcode, payloads
// little-endian.
class Stream
{
public:
  Stream() { bytes.assign(8, 0); }

  Stream& record(std::int32_t opcode, const std::vector<std::uint8_t>& payload)
  {
    return recordSized(opcode, std::int32_t(8 + payload.size()), payload);
  }
  Stream& recordSized(std::int32_t opcode, std::int32_t size, const std::vector<std::uint8_t>& payload)
  {
    put(bytes, size);
    put(bytes, opcode);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return *this;
  }
  std::vector<std::uint8_t> bytes;

  static void put(std::vector<std::uint8_t>& out, std::int32_t value)
  {
    for (int i = 0; i < 4; ++i)
      out.push_back(std::uint8_t(std::uint32_t(value) >> (8 * i)));
  }
};

// Payload pieces.
struct Payload
{
  std::vector<std::uint8_t> bytes;
  Payload& i32(std::int32_t value)
  {
    Stream::put(bytes, value);
    return *this;
  }
  Payload& i16(std::int16_t value)
  {
    bytes.push_back(std::uint8_t(value));
    bytes.push_back(std::uint8_t(std::uint16_t(value) >> 8));
    return *this;
  }
  Payload& f64(double value)
  {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i)
      bytes.push_back(std::uint8_t(bits >> (8 * i)));
    return *this;
  }
  Payload& xyz(double x, double y, double z) { return f64(x).f64(y).f64(z); }
  Payload& narrow(const std::string& value)
  {
    bytes.insert(bytes.end(), value.begin(), value.end());
    bytes.resize(bytes.size() + 4 - value.size() % 4, 0);
    return *this;
  }
  Payload& wide(const std::u16string& value)
  {
    for (char16_t c : value)
      i16(std::int16_t(c));
    const std::size_t size = value.size() * 2;
    bytes.resize(bytes.size() + 4 - size % 4, 0);
    return *this;
  }
  Payload& matrix(const QvGeMatrix4x4& m)
  {
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 4; ++column)
        f64(m(row, column));
    return *this;
  }
  Payload& raw(std::initializer_list<std::uint8_t> values)
  {
    bytes.insert(bytes.end(), values);
    return *this;
  }
};

Payload pay()
{
  return Payload();
}

// An open polyline (0, 0), (3, 0), (3, 4) at elevation 1, its own fields in DWG form as
// the lightweight-polyline record holds them: byte count, bytes, three zero bytes.
QvSmartPtr<QvDbPolyline> samplePolyline()
{
  QvSmartPtr<QvDbPolyline> polyline = QvDbPolyline::makeObject();
  polyline->insertVertexAt(0, QvGePoint2d(0, 0));
  polyline->insertVertexAt(1, QvGePoint2d(3, 0));
  polyline->insertVertexAt(2, QvGePoint2d(3, 4));
  polyline->setElevation(1);
  return polyline;
}

Payload polylinePayload(const QvDbPolyline& polyline)
{
  QvSmartPtr<QvDwgFileStream> filer = QvRxObjectImpl<QvDwgFileStream>::createObject();
  filer->openOnBuffer(nullptr, 0, nullptr);
  polyline.writeOwnDwgFields(filer.get());
  std::vector<std::uint8_t> fields = filer->bits().buffer();
  fields.resize(std::size_t((filer->bits().bitLength() + 7) / 8));
  Payload payload;
  payload.i32(std::int32_t(fields.size()));
  payload.bytes.insert(payload.bytes.end(), fields.begin(), fields.end());
  return payload.raw({0, 0, 0});
}

QvBinaryData binary(const std::vector<std::uint8_t>& bytes)
{
  QvBinaryData data;
  for (std::uint8_t byte : bytes)
    data.append(byte);
  return data;
}

struct OpcodeCase;

class GrDataDrawerTest : public FilingDatabaseTest
{
protected:
  std::vector<OpcodeCase> opcodeCases() const;

  Log draw(const std::vector<std::uint8_t>& bytes)
  {
    LoggingVectorizer logger(database.get());
    QvGrDataDrawer(bytes.data(), std::uint32_t(bytes.size()), database.get()).interpret(&logger);
    return logger.calls;
  }
  Log draw(const Stream& stream) { return draw(stream.bytes); }

  // The stream a recorder makes of the drawing calls.
  template <class Calls>
  std::vector<std::uint8_t> record(Calls calls, int version = kDwgR2007)
  {
    const QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream(2048);
    QvStaticRxObject<QvGrDataSaver> saver;
    saver.setup(stream.get(), database.get(), version);
    const std::uint8_t header[8] = {};
    stream->writeBlock(header, 8);
    calls(static_cast<QvGiBaseVectorizer&>(saver));
    std::vector<std::uint8_t> bytes(stream->size());
    stream->toStart();
    stream->readBlock(bytes.data(), std::uint32_t(bytes.size()));
    return bytes;
  }
};

QvGiTextStyle styleOf(double size, const char* font)
{
  QvGiTextStyle style;
  style.putTextSize(size);
  style.putXScale(0.8);
  style.putUnderlined(true);
  if (*font)
    style.putFontFileName(QvString(font, kDefaultNarrowCodePage));
  return style;
}

// A record of every opcode by its payload, and what the drawer makes of it.
struct OpcodeCase
{
  std::int32_t opcode;
  Payload payload;
  Log expected;
};

std::vector<OpcodeCase> GrDataDrawerTest::opcodeCases() const
{
  const QvGeMatrix4x4 shift = QvGeMatrix4x4::translationOf(QvGeVector3d(10, 0, 0));
  const QvDbObjectId dashed = symbolTableRecordId(database->databaseImpl()->linetypeTableId, u"Dashed");
  return {
      {0, pay().i32(7), {}},
      {1, pay().xyz(0, 0, 0).xyz(1, 2, 3), {"extents (0,0,0)(1,2,3)"}},
      {2, pay().xyz(1, 2, 0).f64(5).xyz(0, 0, 1), {"circle (1,2,0) 5 (0,0,1)"}},
      {3, pay().xyz(0, 0, 0).xyz(1, 0, 0).xyz(0, 1, 0), {"circle3 (0,0,0)(1,0,0)(0,1,0)"}},
      {4, pay().xyz(0, 0, 0).f64(2).xyz(0, 0, 1).xyz(1, 0, 0).f64(1.5).i32(2), {"arc (0,0,0) 2 (0,0,1)(1,0,0) 1.5 2"}},
      {5, pay().xyz(0, 0, 0).xyz(1, 1, 0).xyz(2, 0, 0).i32(1), {"arc3 (0,0,0)(1,1,0)(2,0,0) 1"}},
      {6, pay().i32(2).xyz(0, 0, 0).xyz(3, 4, 0), {"polyline (0,0,0) (3,4,0)"}},
      {7, pay().i32(3).xyz(0, 0, 0).xyz(1, 0, 0).xyz(0, 1, 0), {"polygon (0,0,0) (1,0,0) (0,1,0)"}},
      // A 2 x 2 mesh with edge colours (4 edges), face visibilities (1 face) and vertex normals.
      {8,
       pay().i32(2).i32(2).xyz(0, 0, 0).xyz(1, 0, 0).xyz(0, 1, 0).xyz(1, 1, 0).i32(1).i16(3).i16(3).i16(3).i16(3)
           .i32(0x40).i32(1).i32(0x80).xyz(0, 0, 1).xyz(0, 0, 1).xyz(0, 0, 1).xyz(0, 0, 1),
       {"mesh 2x2 (0,0,0) (1,0,0) (0,1,0) (1,1,0) edgecolor3 facevisible1 vertexnormal(0,0,1)"}},
      // A triangle with one face colour, padded to four bytes.
      {9, pay().i32(3).xyz(0, 0, 0).xyz(1, 0, 0).xyz(0, 1, 0).i32(4).i32(3).i32(0).i32(1).i32(2).i32(0).i32(1).i16(5)
              .i16(0).i32(0),
       {"shell (0,0,0) (1,0,0) (0,1,0) 3 0 1 2 facecolor5"}},
      {10, pay().xyz(1, 1, 0).xyz(0, 0, 2).xyz(3, 0, 0).f64(2.5).f64(0.5).f64(0).narrow("abc"),
       {"text (1,1,0)(0,0,1)(1,0,0) 2.5 0.5 0 abc"}},
      {11,
       pay().xyz(0, 0, 0).xyz(0, 0, 1).xyz(1, 0, 0).narrow("abcd").i32(99).i32(1).f64(2).f64(0.8).f64(0).f64(1)
           .i32(0).i32(0).i32(0).i32(1).i32(0).narrow("").narrow(""),
       {"styled (0,0,0)(1,0,0) abcd 1 2 0.8 8 "}},
      {12, pay().xyz(0, 0, 0).xyz(1, 0, 0), {"xline (0,0,0)(1,0,0)"}},
      {13, pay().xyz(0, 0, 0).xyz(0, 1, 0), {"ray (0,0,0)(0,1,0)"}},
      {14, pay().i32(0x10003), {"color 3"}},
      {15, pay().i32(1), {}},
      {16, pay().i32(1), {"layer Walls"}},
      {16, pay().i32(99), {}},
      {17, pay().i32(1), {}},
      {18, pay().i32(0x8000 | linetypeIndexOf(database.get(), dashed)), {"linetype Dashed"}},
      {18, pay().i32(99), {"linetype null"}},
      {18, pay().i32(0x7FFF), {"linetype ByLayer"}},
      {18, pay().i32(0xFFFE), {"linetype ByBlock"}},
      {19, pay().i32(42), {"marker 42"}},
      {20, pay().i32(1), {"fill 1"}},
      {21, pay().i32(1), {}},
      {22, pay().raw({1, 2, 3, 0xC2}), {"truecolor " + std::to_string(0xC2030201u)}},
      {22, pay().raw({1, 2, 3, 0x77}), {}},
      {23, pay().i32(35), {"lineweight 35"}},
      {24, pay().f64(2.5), {"ltscale 2.5"}},
      {25, pay().f64(4), {"thickness 4"}},
      {26, pay().i32(2).i32(0), {"plotstyle 2"}},
      {27,
       pay().xyz(0, 0, 1).xyz(4, 5, 6).i32(2).f64(1).f64(1).f64(5).f64(5).matrix(QvGeMatrix4x4()).matrix(QvGeMatrix4x4())
           .i32(1).i32(0).f64(3).f64(0).i32(1),
       {"clip 2 (1,1,0) 11 3 plane (4,5,6) (0,0,1)", "endclip"}},
      {28, pay(), {}},
      {29, pay().matrix(shift), {"push", "pop"}},
      {30, pay().xyz(0, 0, 1), {"push normal", "pop"}},
      {31, pay(), {}},
      {32, pay().i32(2).xyz(0, 0, 0).xyz(1, 0, 0).xyz(0, 0, 1), {"polyline (0,0,0) (1,0,0) n(0,0,1)"}},
      {34, pay().i32(0x7FFF).i32(0), {"material null"}},
      {33, polylinePayload(*samplePolyline()), {"polyline (0,0,1) (3,0,1) (3,4,1) n(0,0,1)"}},
      {35, pay().i32(0).i32(0).i32(2).i32(3).i32(0).i32(0).matrix(shift), {"mapping 230 (10,0,0)"}},
      {36,
       pay().xyz(0, 0, 0).xyz(0, 0, 1).xyz(1, 0, 0).f64(1).f64(1).f64(0).wide(u"xyz"),
       {"text (0,0,0)(0,0,1)(1,0,0) 1 1 0 xyz"}},
      {38,
       pay().xyz(0, 0, 0).xyz(0, 0, 1).xyz(1, 0, 0).wide(u"hello").i32(3).i32(0).f64(1).f64(1).f64(0).f64(1).i32(0)
           .i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).wide(u"").wide(u""),
       {"styled (0,0,0)(1,0,0) hel 0 1 1 0 "}},
      {37, pay().xyz(0, 0, 0), {}},
      {39, pay().xyz(0, 0, 0), {}},
      {-5, pay().xyz(0, 0, 0), {}},
  };
}

TEST_F(GrDataDrawerTest, EveryOpcodeDrawsItsCall)
{
  for (const OpcodeCase& c : opcodeCases()) {
    SCOPED_TRACE(c.opcode);
    EXPECT_EQ(draw(Stream().record(c.opcode, c.payload.bytes)), c.expected);
  }
}

// Every opcode with a size that lies (none, short, one byte short, past the stream,
// backwards) or a stream cut inside it: what can be drawn is, and nothing is read
// outside the stream (the sanitizers watch the reads).
TEST_F(GrDataDrawerTest, LyingSizesOfEveryOpcodeDrawWhatTheyCan)
{
  const std::vector<std::uint8_t> colour = pay().i32(5).bytes;
  for (const OpcodeCase& c : opcodeCases()) {
    SCOPED_TRACE(c.opcode);
    const auto payload = std::int32_t(c.payload.bytes.size());
    for (const std::int32_t size : {8, 9, 8 + payload / 2, 7 + payload, 9 + payload})
      draw(Stream().recordSized(c.opcode, size, c.payload.bytes).record(14, colour));
    // A record ending past the stream draws, then ends the replay; one going backwards
    // ends it at once.
    EXPECT_EQ(draw(Stream().recordSized(c.opcode, 1 << 30, c.payload.bytes).record(14, colour)), c.expected);
    EXPECT_TRUE(draw(Stream().recordSized(c.opcode, -8, c.payload.bytes).record(14, colour)).empty());
    const Stream whole = Stream().record(c.opcode, c.payload.bytes);
    for (std::size_t cut = 9; cut < whole.bytes.size(); cut += 1 + whole.bytes.size() / 16)
      draw(std::vector<std::uint8_t>(whole.bytes.begin(), whole.bytes.begin() + std::ptrdiff_t(cut)));
  }
}

TEST_F(GrDataDrawerTest, ShortAndMalformedRecordsEndOrSkipWithoutHarm)
{
  const std::vector<std::uint8_t> circle = pay().xyz(1, 1, 0).f64(2).xyz(0, 0, 1).bytes;
  const std::vector<std::uint8_t> colour = pay().i32(5).bytes;
  // Empty, header-only and four-byte streams draw nothing.
  EXPECT_TRUE(draw(std::vector<std::uint8_t>{}).empty());
  EXPECT_TRUE(draw(std::vector<std::uint8_t>{4, 0, 0, 0}).empty());
  EXPECT_TRUE(draw(std::vector<std::uint8_t>{8, 0, 0, 0, 0, 0, 0, 0}).empty());
  // A circle followed by a colour.
  EXPECT_EQ(draw(Stream().record(2, circle).record(14, colour)), (Log{"circle (1,1,0) 2 (0,0,1)", "color 5"}));
  // A declared size larger than the payload: the bytes between are never read.
  Stream padded;
  padded.recordSized(14, 8 + 4 + 64, colour);
  padded.bytes.resize(padded.bytes.size() + 64, 0xEE);
  padded.record(14, pay().i32(6).bytes);
  EXPECT_EQ(draw(padded), (Log{"color 5", "color 6"}));
  // A polyline asking for more points than the stream holds draws nothing; the next
  // record still draws when the size reaches it.
  Stream greedy;
  greedy.recordSized(6, 12 + 24, pay().i32(1000).xyz(0, 0, 0).bytes).record(14, colour);
  EXPECT_EQ(draw(greedy), Log{"color 5"});
  // A count whose byte size overflows 32 bits runs past the end.
  EXPECT_TRUE(draw(Stream().recordSized(6, 12, pay().i32(0x0AAAAAAB).bytes).record(14, colour)) == Log{"color 5"});
  // A size below 8, or one that goes backwards, ends the replay instead of looping.
  EXPECT_EQ(draw(Stream().record(14, colour).recordSized(14, 4, colour).record(14, colour)), Log{"color 5"});
  EXPECT_EQ(draw(Stream().record(14, colour).recordSized(14, -24, colour).record(14, colour)), Log{"color 5"});
  // A record ending past the stream is drawn, then the replay ends.
  EXPECT_EQ(draw(Stream().recordSized(2, 1000, circle)), Log{"circle (1,1,0) 2 (0,0,1)"});
  // A zero text direction abandons the text record alone.
  EXPECT_EQ(draw(Stream()
                     .record(10, pay().xyz(0, 0, 0).xyz(0, 0, 1).xyz(0, 0, 0).f64(1).f64(1).f64(0).narrow("a").bytes)
                     .record(14, colour)),
            Log{"color 5"});
}

TEST_F(GrDataDrawerTest, ShellIndicesAndMeshSizesAreCheckedBeforeDrawing)
{
  const std::vector<std::uint8_t> colour = pay().i32(5).bytes;
  // A face-list index past the vertices.
  EXPECT_EQ(draw(Stream()
                     .record(9, pay().i32(3).xyz(0, 0, 0).xyz(1, 0, 0).xyz(0, 1, 0).i32(4).i32(3).i32(0).i32(1).i32(7)
                                    .i32(0).i32(0).i32(0).bytes)
                     .record(14, colour)),
            Log{"color 5"});
  // A loop running past the list.
  EXPECT_EQ(draw(Stream()
                     .record(9, pay().i32(1).xyz(0, 0, 0).i32(2).i32(9).i32(0).i32(0).i32(0).i32(0).bytes)
                     .record(14, colour)),
            Log{"color 5"});
  // Rows times columns overflowing 32 bits, and negative rows.
  EXPECT_EQ(draw(Stream().record(8, pay().i32(0x10000).i32(0x10001).bytes).record(14, colour)), Log{"color 5"});
  EXPECT_EQ(draw(Stream().record(8, pay().i32(-2).i32(2).bytes).record(14, colour)), Log{"color 5"});
}

TEST_F(GrDataDrawerTest, UnusualDoublesDrawAsZeroAndAMendableStreamHoldsZeroThere)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const double subnormal = std::numeric_limits<double>::denorm_min();
  const Stream stream = Stream().record(6, pay().i32(2).xyz(nan, 1, infinity).xyz(subnormal, 2, -0.0).bytes);
  const std::vector<std::uint8_t> before = stream.bytes;
  EXPECT_EQ(draw(stream), Log{"polyline (0,1,0) (0,2,0)"});
  // Bytes lent to be read stay as they were.
  EXPECT_EQ(stream.bytes, before);
  // A stream given to be mended, shared with a copy that keeps the old bytes.
  QvBinaryData mendable = binary(stream.bytes);
  const QvBinaryData kept = mendable;
  LoggingVectorizer logger(database.get());
  QvGrDataDrawer(mendable, database.get()).interpret(&logger);
  EXPECT_EQ(logger.calls, Log{"polyline (0,1,0) (0,2,0)"});
  const Stream mended = Stream().record(6, pay().i32(2).xyz(0, 1, 0).xyz(0, 2, 0).bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(mendable.begin(), mendable.end()), mended.bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(kept.begin(), kept.end()), before);
}

TEST_F(GrDataDrawerTest, OpenTransformsAndClipsAreClosedAndStrayClosesIgnored)
{
  const QvGeMatrix4x4 shift = QvGeMatrix4x4::translationOf(QvGeVector3d(10, 0, 0));
  const std::vector<std::uint8_t> clip = pay().xyz(0, 0, 1).xyz(0, 0, 0).i32(2).f64(0).f64(0).f64(1).f64(1)
                                             .matrix(QvGeMatrix4x4()).matrix(QvGeMatrix4x4()).i32(0).i32(0).f64(0)
                                             .f64(0).i32(0).bytes;
  EXPECT_EQ(draw(Stream()
                     .record(31, {})
                     .record(28, {})
                     .record(29, pay().matrix(shift).bytes)
                     .record(27, clip)
                     .record(6, pay().i32(1).xyz(1, 0, 0).bytes)),
            (Log{"push", "clip 2 (10,0,0) 00 0 plane (10,0,0) (0,0,1)", "polyline (11,0,0)", "endclip", "pop"}));
  // A pop of the transform while a clip opened inside it stays open pops the transform.
  EXPECT_EQ(draw(Stream().record(29, pay().matrix(shift).bytes).record(27, clip).record(31, {})),
            (Log{"push", "clip 2 (10,0,0) 00 0 plane (10,0,0) (0,0,1)", "pop", "endclip"}));
}

// The calls a drawing makes, straight and through a recording replayed.
void drawSample(QvGiBaseVectorizer& target)
{
  const QvGePoint3d points[3] = {{0, 0, 0}, {4, 0, 0}, {4, 3, 1}};
  const QvGeVector3d normal(0, 0, 1);
  target.setColorIndex(3);
  target.setPackedColor(0xC2102030);
  target.setLwValue(50);
  target.setDashScale(2);
  target.setExtrusionDepth(1.5);
  target.setSubentMarker(7);
  target.setFillKind(1);
  target.reportExtents(QvGePoint3d(0, 0, 0), QvGePoint3d(4, 3, 1));
  target.drawCircle(QvGePoint3d(1, 1, 0), 2, normal);
  target.drawCircle3Points(points[0], points[1], points[2]);
  target.drawArc(QvGePoint3d(0, 0, 0), 3, normal, QvGeVector3d(1, 0, 0), 1.25, 1);
  target.drawArc3Points(points[0], points[1], points[2], 2);
  target.pushModelMatrix(QvGeMatrix4x4::translationOf(QvGeVector3d(5, 5, 0)));
  target.drawPolyline(3, points, nullptr, -1);
  target.drawPolyline(2, points, &normal, -1);
  target.popModelMatrix();
  target.pushModelNormal(QvGeVector3d(0, 1, 1));
  target.drawPolygon(3, points);
  target.popModelMatrix();
  const std::int32_t faces[] = {3, 0, 1, 2};
  const std::uint16_t colours[] = {6};
  FaceAttributes faceData;
  faceData.colorIndices = colours;
  target.drawShell(3, points, 4, faces, nullptr, &faceData, nullptr);
  const QvGePoint3d grid[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  const std::uint16_t edgeColours[] = {1, 2, 3, 4};
  EdgeAttributes edgeData;
  edgeData.colorIndices = edgeColours;
  target.drawMesh(2, 2, grid, &edgeData, nullptr, nullptr);
  target.drawTextScaled(QvGePoint3d(1, 2, 0), normal, QvGeVector3d(1, 0, 0), 2.5, 0.75, 0, QvString(u"label"));
  target.drawTextStyled(QvGePoint3d(0, 0, 0), normal, QvGeVector3d(0, 1, 0), u"styled", -1, false,
                        styleOf(1.5, "txt.shx"));
  target.drawXline(points[0], points[1]);
  target.drawRay(points[1], points[2]);
  QvGiClipBoundary boundary;
  boundary.normal = QvGeVector3d(0, 1, 0);
  boundary.origin = QvGePoint3d(5, 6, 7);
  boundary.points.append(QvGePoint2d(0, 0));
  boundary.points.append(QvGePoint2d(2, 2));
  boundary.frontClip = true;
  boundary.frontZ = 4;
  target.beginClipBoundary(boundary);
  target.drawCircle(QvGePoint3d(1, 1, 0), 0.5, normal);
  target.endClipBoundary();
}

TEST_F(GrDataDrawerTest, WhatTheRecorderWritesTheDrawerDrawsAgain)
{
  for (const int version : {kDwgR2004, kDwgR2007}) {
    SCOPED_TRACE(version);
    LoggingVectorizer direct(database.get());
    drawSample(direct);
    EXPECT_EQ(draw(record(drawSample, version)), direct.calls);
  }
}

TEST_F(GrDataDrawerTest, AMovedRecordingDrawsEverythingMoved)
{
  const QvGeMatrix4x4 move = QvGeMatrix4x4::rotationOf(0.5, QvGeVector3d(0, 0, 1), QvGePoint3d(1, 2, 0)) *
                             QvGeMatrix4x4::scalingUniformOf(2, QvGePoint3d(0, 0, 0)) *
                             QvGeMatrix4x4::translationOf(QvGeVector3d(3, -1, 2));
  // What the drawing gives moved as a whole, against the recording moved.
  LoggingVectorizer direct(database.get());
  direct.pushModelMatrix(move);
  drawSample(direct);
  direct.popModelMatrix();
  Log expected(direct.calls.begin() + 1, direct.calls.end() - 1);
  const QvBinaryData moved = transformGraphics(binary(record(drawSample)), database.get(), move);
  const Log calls = draw(std::vector<std::uint8_t>(moved.begin(), moved.end()));
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // Extents of a rotated box are its box; the rest lies where the moved drawing lies.
    if (calls[i].rfind("extents", 0) == 0 || calls[i].rfind("push normal", 0) == 0 || calls[i] == "push")
      continue;
    EXPECT_EQ(calls[i], expected[i]) << i;
  }
  // The header counts the stream's bytes and records.
  EXPECT_EQ(moved[0] | moved[1] << 8, int(moved.length()));
}

// From 2004 on a lightweight polyline goes whole (15 bytes and its fields), before as its
// segments; either draws as the polyline did, and a moved recording draws it moved.
TEST_F(GrDataDrawerTest, LightweightPolylinesGoWholeFrom2004)
{
  const QvSmartPtr<QvDbPolyline> polyline = samplePolyline();
  const QvStaticRxObject<QvDbGiPolyline> shape(polyline.get());
  const auto drawShape = [&](QvGiBaseVectorizer& saver) { saver.drawLwPolyline(shape, 0, 0); };
  LoggingVectorizer direct(database.get());
  polyline->drawInWorld(&direct);
  const std::vector<std::uint8_t> fields = polylinePayload(*polyline).bytes;
  for (const int version : {kDwgR2000, kDwgR2004, kDwgR2007}) {
    SCOPED_TRACE(version);
    const std::vector<std::uint8_t> bytes = record(drawShape, version);
    if (version == kDwgR2000) {
      EXPECT_EQ(draw(bytes), (Log{"polyline (0,0,1) (3,0,1)", "polyline (3,0,1) (3,4,1)"}));
      continue;
    }
    EXPECT_EQ(bytes, Stream().record(kGrOpLwPolyline, fields).bytes);
    EXPECT_EQ(bytes.size(), 8 + 15 + fields.size() - 7);
    EXPECT_EQ(draw(bytes), direct.calls);
  }
  const QvGeMatrix4x4 move = QvGeMatrix4x4::rotationOf(0.5, QvGeVector3d(0, 0, 1), QvGePoint3d(1, 2, 0)) *
                             QvGeMatrix4x4::translationOf(QvGeVector3d(3, -1, 2));
  LoggingVectorizer moved(database.get());
  moved.pushModelMatrix(move);
  polyline->drawInWorld(&moved);
  moved.popModelMatrix();
  const QvBinaryData transformed = transformGraphics(binary(record(drawShape)), database.get(), move);
  EXPECT_EQ(draw(std::vector<std::uint8_t>(transformed.begin(), transformed.end())),
            Log(moved.calls.begin() + 1, moved.calls.end() - 1));
}

// Collects the points of the polylines and polygons drawn.
class PointsVectorizer : public QvStaticRxObject<QvGiBaseVectorizer>
{
public:
  void drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d*, std::int32_t) override
  {
    shapes.push_back({false, std::vector<QvGePoint3d>(points, points + count)});
  }
  void drawPolygon(std::int32_t count, const QvGePoint3d* points) override
  {
    shapes.push_back({true, std::vector<QvGePoint3d>(points, points + count)});
  }
  struct Shape
  {
    bool polygon;
    std::vector<QvGePoint3d> points;
  };
  std::vector<Shape> shapes;
};

// Elliptic arcs and NURBS curves have no record of their own: they go as the polylines
// they are tessellated into (a sector and a chord as polygons), their points on the
// curve and its ends kept, so a moved recording keeps them, moved.
TEST_F(GrDataDrawerTest, CurvesWithoutARecordGoAsTheirTessellation)
{
  const QvGePoint3d centre(1, 2, 0);
  const QvGeEllipArc3d half(centre, QvGeVector3d(1, 0, 0), QvGeVector3d(0, 1, 0), 4, 2, 0, std::acos(-1.0));
  const QvGeNurbCurve3d spline(QvGeEllipArc3d(centre, QvGeVector3d(1, 0, 0), QvGeVector3d(0, 1, 0), 4, 2, 0.5, 4), 2);
  const auto drawCurves = [&](QvGiBaseVectorizer& saver) {
    for (int kind = 0; kind < 3; ++kind)
      saver.drawEllipticArc(half, nullptr, kind);
    saver.drawNurbs(spline);
  };
  const QvGeTolerance kNear(1e-7, 1e-7);
  const auto onEllipse = [&](const QvGePoint3d& p) {
    return std::fabs(std::pow((p.x - centre.x) / 4, 2) + std::pow((p.y - centre.y) / 2, 2) - 1) < 1e-9;
  };
  const std::vector<std::uint8_t> bytes = record(drawCurves);
  PointsVectorizer replay;
  QvGrDataDrawer(bytes.data(), std::uint32_t(bytes.size()), database.get()).interpret(&replay);
  ASSERT_EQ(replay.shapes.size(), 4u);
  for (std::size_t i = 0; i < replay.shapes.size(); ++i) {
    SCOPED_TRACE(i);
    const PointsVectorizer::Shape& shape = replay.shapes[i];
    EXPECT_EQ(shape.polygon, i == 1 || i == 2);
    ASSERT_GT(shape.points.size(), 8u);
    // The sector closes through the centre.
    const std::size_t onCurve = i == 1 ? shape.points.size() - 1 : shape.points.size();
    for (std::size_t j = 0; j < onCurve; ++j)
      EXPECT_TRUE(onEllipse(shape.points[j])) << j;
    if (i == 1)
      EXPECT_TRUE(shape.points.back().coincides(centre));
  }
  for (const auto& [shape, curve] : {std::pair<std::size_t, const QvGeCurve3d*>{0, &half}, {3, &spline}}) {
    QvGePoint3d start;
    QvGePoint3d end;
    ASSERT_TRUE(curve->getStartPoint(start) && curve->getEndPoint(end));
    EXPECT_TRUE(replay.shapes[shape].points.front().coincides(start, kNear));
    EXPECT_TRUE(replay.shapes[shape].points.back().coincides(end, kNear));
  }

  const QvGeMatrix4x4 move = QvGeMatrix4x4::rotationOf(0.5, QvGeVector3d(0, 0, 1), QvGePoint3d(1, 2, 0)) *
                             QvGeMatrix4x4::scalingUniformOf(2, QvGePoint3d(0, 0, 0));
  const QvBinaryData transformed = transformGraphics(binary(bytes), database.get(), move);
  PointsVectorizer movedReplay;
  QvGrDataDrawer(transformed.dataOrNull(), transformed.length(), database.get()).interpret(&movedReplay);
  ASSERT_EQ(movedReplay.shapes.size(), replay.shapes.size());
  for (std::size_t i = 0; i < replay.shapes.size(); ++i) {
    ASSERT_EQ(movedReplay.shapes[i].points.size(), replay.shapes[i].points.size());
    for (std::size_t j = 0; j < replay.shapes[i].points.size(); ++j)
      EXPECT_TRUE(movedReplay.shapes[i].points[j].coincides(QvGePoint3d(replay.shapes[i].points[j]).applyMatrix(move)));
  }
}

// A drawing of every record: the sample, a material mapping, a lightweight polyline and
// the curves recorded as their tessellation.
void drawEveryRecord(QvGiBaseVectorizer& target)
{
  drawSample(target);
  QvGiMapper mapping;
  mapping.projection = 2;
  target.setMaterialMapping(&mapping);
  target.setMaterialId(QvDbObjectId());
  target.setPlotStyleRef(kGiPlotStyleById, QvDbObjectId());
  const QvSmartPtr<QvDbPolyline> polyline = samplePolyline();
  polyline->setConstantWidth(0.5);
  polyline->setBulgeAt(1, 0.5);
  const QvStaticRxObject<QvDbGiPolyline> shape(polyline.get());
  target.drawLwPolyline(shape, 0, 0);
  const QvGeEllipArc3d arc(QvGePoint3d(1, 2, 0), QvGeVector3d(1, 0, 0), QvGeVector3d(0, 1, 0), 4, 2, 0, 2);
  target.drawEllipticArc(arc, nullptr, 1);
  target.drawNurbs(QvGeNurbCurve3d(arc, 2));
}

// Random damage to a recording, at a fixed seed and count, never crashes or hangs the
// drawer (the sanitizers watch the reads).
TEST_F(GrDataDrawerTest, DamagedRecordingsDrawWhatTheyCan)
{
  const std::vector<std::uint8_t> original = record(drawEveryRecord);
  std::mt19937 random(20261215);
  std::uniform_int_distribution<std::size_t> position(0, original.size() - 1);
  std::uniform_int_distribution<int> value(0, 255);
  std::uniform_int_distribution<int> damage(1, 8);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> bytes = original;
    for (int i = damage(random); i > 0; --i)
      bytes[position(random)] = std::uint8_t(value(random));
    if (round % 7 == 0)
      bytes.resize(position(random));
    LoggingVectorizer logger(database.get());
    QvGrDataDrawer(bytes.data(), std::uint32_t(bytes.size()), database.get()).interpret(&logger);
  }
}

} // namespace
