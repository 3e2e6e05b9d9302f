#include "graphics/gi/QvGiGeometryRecorder.h"

#include "graphics/gi/QvGiGeometryMetafile.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeKnotSequence.h"
#include "graphics/gi/QvGiMetafile.h"
#include "graphics/gi/QvGiModule.h"
#include "graphics/gi/QvGiRasterImage.h"
#include "graphics/gi/RecordingGeometry.h"
#include "graphics/gi/SimplifierProbe.h"
#include "runtime/QvError.h"
#include "runtime/QvRuntimeFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace {

class TinyImage : public QvGiRasterImage
{
public:
  std::uint32_t pixelWidth() const override { return 4; }
  std::uint32_t pixelHeight() const override { return 2; }
  std::uint32_t colorDepth() const override { return 8; }
  std::uint32_t scanLinesAlignment() const override { return 4; }
};

// One call of every kind with every optional argument and attribute array filled,
// and a shell whose face list has a hole: recorded, it must replay exactly.
struct AllCalls
{
  QvGiTextStyle style;
  QvStaticRxObject<TinyImage> image;
  QvStaticRxObject<QvGiMetafile> metafile;
  QvGeVector3d normal{0, 0, 1};
  QvGeVector3d extrusion{0, 0, 2};
  std::vector<QvGePoint3d> grid;
  std::uint16_t colors[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::uint32_t trueColors[16] = {};
  std::int32_t markers[16] = {};
  std::uint8_t visible[16] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
  QvGeVector3d normals[16];
  EdgeAttributes edges;
  FaceAttributes faces;
  VertexAttributes vertexData;
  std::int32_t faceList[9] = {4, 0, 1, 2, 3, -3, 4, 5, 6};
  // What the image and metafile calls pass.
  const QvGiRasterImage* imageRef = &image;
  const QvGiMetafile* metafileRef = &metafile;

  AllCalls()
  {
    for (int i = 0; i < 16; ++i) {
      trueColors[i] = 0xC3000000u + std::uint32_t(i);
      markers[i] = 100 + i;
      normals[i] = QvGeVector3d(0, i, 1);
    }
    for (int i = 0; i < 7; ++i)
      grid.emplace_back(i, i * i, 0.5);
    edges.colorIndices = colors;
    edges.trueColors = trueColors;
    edges.selectionMarkers = markers;
    edges.visibility = visible;
    faces.colorIndices = colors;
    faces.normals = normals;
    faces.visibility = visible;
    faces.selectionMarkers = markers;
    vertexData.normals = normals;
    vertexData.orientation = 1;
    vertexData.trueColors = trueColors;
  }

  void emit(QvGiConveyorGeometry& g, std::int32_t polylinePoints = 3, bool withReferences = true)
  {
    emitGeometry(g, polylinePoints);
    g.emitText({1, 1, 0}, {1, 0, 0}, {0, 1, 0}, u"Quovel %%d", 10, true, style, &extrusion);
    g.emitShape({2, 2, 0}, {1, 0, 0}, {0, 1, 0}, 135, style, nullptr);
    if (!withReferences)
      return;
    const QvGePoint2d boundary[3] = {{0, 0}, {4, 0}, {2, 2}};
    g.emitRasterImage({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, *imageRef, boundary, 3, 1, 50, 60, 10);
    g.emitMetafile({5, 5, 0}, {1, 0, 0}, {0, 1, 0}, *metafileRef, true, false);
  }

  // The calls that refer to no object.
  void emitGeometry(QvGiConveyorGeometry& g, std::int32_t polylinePoints = 3)
  {
    std::vector<QvGePoint3d> line;
    for (std::int32_t i = 0; i < polylinePoints; ++i)
      line.emplace_back(i, -i, 0);
    g.emitPolyline(std::int32_t(line.size()), line.data(), &normal, &extrusion, 7);
    g.emitPolygon(3, grid.data(), &normal, nullptr);
    g.emitXline({0, 0, 0}, {1, 1, 0});
    g.emitRay({0, 0, 0}, {1, 0, 0});
    g.emitMesh(2, 3, grid.data(), &edges, &faces, &vertexData);
    g.emitShell(7, grid.data(), 9, faceList, &edges, &faces, &vertexData);
    g.emitCircle3Points({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, &extrusion);
    g.emitCircle({1, 2, 3}, 4.5, normal, nullptr);
    g.emitArc3Points({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, 2, nullptr);
    g.emitArc({0, 0, 0}, 2, normal, {1, 0, 0}, 1.5, 1, &extrusion);
    const QvGePoint3d ends[2] = {{3, 0, 0}, {0, 1, 0}};
    g.emitEllipticArc(QvGeEllipArc3d({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3, 1, 0.0, 1.5), ends, 1, &extrusion);
    QvGeDoubleArray knots;
    for (double k : {0.0, 0.0, 0.0, 1.0, 2.0, 2.0, 2.0})
      knots.append(k);
    QvGePoint3dArray controls;
    for (int i = 0; i < 4; ++i)
      controls.append(grid[std::size_t(i)]);
    QvGeDoubleArray weights;
    for (double w : {1.0, 0.5, 2.0, 1.0})
      weights.append(w);
    g.emitNurbs(QvGeNurbCurve3d(2, QvGeKnotSequence(knots), controls, weights));
  }
};

// Where the bytes hold the object's address.
std::vector<std::size_t> offsetsOfAddress(const std::vector<std::uint8_t>& bytes, const void* object)
{
  std::vector<std::size_t> offsets;
  for (std::size_t at = 0; at + sizeof object <= bytes.size(); ++at)
    if (std::memcmp(bytes.data() + at, &object, sizeof object) == 0)
      offsets.push_back(at);
  return offsets;
}

int resultOf(QvGiGeometryRecorder& recorder, QvGiConveyorGeometry& destination)
{
  try {
    recorder.rewind();
    recorder.replay(destination);
  } catch (const QvError& error) {
    return error.resultCode();
  }
  return 0;
}

TEST(QvGiGeometryRecorderTest, EveryCallReplaysWithItsArgumentsAcrossPages)
{
  AllCalls calls;
  QvGiGeometryRecorder recorder;
  // 600 points, 24 bytes each, make the polyline span the 4096-byte pages.
  calls.emit(recorder, 600);
  EXPECT_GT(recorder.byteSize(), 2u * 4096u);
  RecordingGeometry sink;
  EXPECT_EQ(resultOf(recorder, sink), 0);
  EXPECT_EQ(sink.kinds(), "polyline,polygon,xline,ray,mesh,shell,circle3,circle,arc3,arc,ellipticarc,nurbs,text,"
                          "shape,raster,metafile");
  EXPECT_EQ(sink[0].points.size(), 600u);
  EXPECT_EQ(sink[0].points[599], QvGePoint3d(599, -599, 0));
  EXPECT_EQ(sink[0].marker, 7);
  EXPECT_EQ(sink[0].extrusion, calls.extrusion);
  // The mesh and the shell bring their attribute arrays with their own counts.
  EXPECT_EQ(sink[4].edgeColors, std::vector<std::uint16_t>(calls.colors, calls.colors + 7));
  EXPECT_EQ(sink[4].faceNormals.size(), 2u);
  EXPECT_EQ(sink[4].vertexNormals.size(), 6u);
  EXPECT_EQ(sink[5].faceList, std::vector<std::int32_t>(calls.faceList, calls.faceList + 9));
  EXPECT_EQ(sink[5].edgeColors.size(), 7u);
  EXPECT_EQ(sink[5].faceNormals, std::vector<QvGeVector3d>{calls.normals[0]});
  EXPECT_EQ(sink[5].vertexNormals.size(), 7u);
  EXPECT_EQ(sink[7].extrusion, std::nullopt);
  EXPECT_EQ(sink[10].endPoints.size(), 2u);
  EXPECT_NEAR(sink[10].ellipse->majorRadius(), 3.0, 1e-12);
  EXPECT_EQ(sink[11].nurbs->curveDegree(), 2);
  EXPECT_EQ(sink[12].text, u"Quovel %%d");
  EXPECT_TRUE(sink[12].raw);
  EXPECT_EQ(sink[13].shapeNumber, 135);
  EXPECT_EQ(sink[14].image, &calls.image);
  EXPECT_EQ(sink[14].boundary.size(), 3u);
  EXPECT_EQ(sink[15].metafile, &calls.metafile);
  EXPECT_TRUE(sink[15].firstFlag);
  EXPECT_FALSE(sink[15].secondFlag);

  // Replaying into a second recorder gives the same bytes: every array, flag and
  // attribute value came back as it went in.
  QvGiGeometryRecorder copy;
  EXPECT_EQ(resultOf(recorder, copy), 0);
  EXPECT_EQ(copy.bytes(), recorder.bytes());
}

TEST(QvGiGeometryRecorderTest, AbsentOptionalArgumentsComeBackAbsent)
{
  const QvGeVector3d normal(0, 0, 1), tiny(0, 0, 1e-11), extrusion(0, 0, 3);
  const QvGePoint3d points[2] = {{0, 0, 0}, {1, 0, 0}};
  // Each component within the tolerance, though the vector is longer than that.
  const QvGeVector3d nearZero(0.9e-10, -0.9e-10, 0.9e-10);
  QvGiTextStyle style;
  QvGiGeometryRecorder recorder;
  recorder.emitCircle({0, 0, 0}, 1, normal, &tiny);
  recorder.emitPolygon(2, points, nullptr, &extrusion);
  recorder.emitPolygon(2, points, nullptr, nullptr);
  recorder.emitPolyline(2, points, nullptr, nullptr, -1);
  recorder.emitPolyline(0, nullptr, nullptr, nullptr, -1);
  recorder.emitPolyline(2, points, &normal, &extrusion, 42);
  recorder.emitPolygon(2, points, &nearZero, nullptr);
  recorder.emitPolygon(2, points, &nearZero, &nearZero);
  recorder.emitCircle({0, 0, 0}, 1, normal, &nearZero);
  recorder.emitArc({0, 0, 0}, 1, normal, {1, 0, 0}, 1.5, 0, &nearZero);
  recorder.emitText({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, u"a", 1, false, style, &nearZero);
  RecordingGeometry sink;
  ASSERT_EQ(resultOf(recorder, sink), 0);
  ASSERT_EQ(sink.size(), 11u);
  EXPECT_EQ(sink[0].extrusion, std::nullopt);
  // With an extrusion the zero normal of a polygon passes as read.
  EXPECT_EQ(sink[1].normal, QvGeVector3d(0, 0, 0));
  EXPECT_EQ(sink[1].extrusion, extrusion);
  EXPECT_EQ(sink[2].normal, std::nullopt);
  EXPECT_EQ(sink[2].extrusion, std::nullopt);
  EXPECT_EQ(sink[3].marker, -1);
  EXPECT_EQ(sink[3].normal, std::nullopt);
  EXPECT_EQ(sink[3].extrusion, std::nullopt);
  EXPECT_TRUE(sink[4].points.empty());
  EXPECT_EQ(sink[5].normal, normal);
  EXPECT_EQ(sink[5].extrusion, extrusion);
  EXPECT_EQ(sink[5].marker, 42);
  for (std::size_t i = 6; i < 11; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sink[i].extrusion, std::nullopt);
    if (sink[i].kind == RecordedPrimitive::Polygon) {
      EXPECT_EQ(sink[i].normal, std::nullopt);
    }
  }
}

// The bytes a record should hold, built field by field from its layout.
class Fields
{
public:
  template <class T> Fields& operator<<(const T& value)
  {
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    m_bytes.insert(m_bytes.end(), bytes, bytes + sizeof value);
    return *this;
  }
  Fields& operator<<(const void* address) { return *this << std::uintptr_t(address); }
  operator std::vector<std::uint8_t>() const { return m_bytes; }

private:
  std::vector<std::uint8_t> m_bytes;
};

TEST(QvGiGeometryRecorderTest, RecordsHoldEveryFieldInTheirOrder)
{
  AllCalls calls;
  const QvGePoint3d centre(1, 2, 3), points[2] = {{1, 2, 0}, {4, 5, 6}};
  const QvGeVector3d zero(0, 0, 0), up(0, 0, 1), tilted(0, 0.6, 0.8), start(1, 0, 0), extrusion(0, 0, 2);
  const QvGePoint2d corner(0.5, 0.25);
  QvIdStub layer(nullptr, 0x1F);
  const QvDbObjectId edgeLayers[1] = {QvDbObjectId(&layer)}, edgeLinetypes[1] = {QvDbObjectId()};
  EdgeAttributes edges;
  edges.layerIds = edgeLayers;
  edges.linetypeIds = edgeLinetypes;
  QvGeDoubleArray knots;
  for (double k : {0.0, 0.0, 1.0, 1.0})
    knots.append(k);
  QvGePoint3dArray controls;
  for (const QvGePoint3d& p : points)
    controls.append(p);
  const QvGeNurbCurve3d periodicLine(1, QvGeKnotSequence(knots), controls, QvGeDoubleArray(), true);
  // Never read: a lightweight polyline is not recorded.
  const QvGiPolyline& polyline = *reinterpret_cast<const QvGiPolyline*>(&calls.normal);
  using Call = std::function<void(QvGiConveyorGeometry&)>;
  struct Case
  {
    const char* name;
    Call call;
    std::vector<std::uint8_t> bytes;
  };
  const std::int32_t all = 1 | 2 | 4;
  const Case cases[] = {
      {"arc", [&](auto& g) { g.emitArc(centre, 4.5, tilted, start, 1.25, 2, &extrusion); },
       Fields() << 3 << centre << 4.5 << tilted << start << 1.25 << std::int16_t(2) << extrusion},
      {"arc without extrusion", [&](auto& g) { g.emitArc(centre, 4.5, up, start, 1.25, -1, nullptr); },
       Fields() << 3 << centre << 4.5 << up << start << 1.25 << std::int16_t(-1) << zero},
      {"polyline, flags 7", [&](auto& g) { g.emitPolyline(2, points, &up, &extrusion, 42); },
       Fields() << 5 << 2 << points[0] << points[1] << all << up << extrusion << 42},
      {"polyline, flags 0", [&](auto& g) { g.emitPolyline(2, points, nullptr, nullptr, -1); },
       Fields() << 5 << 2 << points[0] << points[1] << 0},
      {"polyline, extrusion only", [&](auto& g) { g.emitPolyline(1, points, nullptr, &extrusion, -1); },
       Fields() << 5 << 1 << points[0] << 2 << extrusion},
      {"polygon with normal and extrusion", [&](auto& g) { g.emitPolygon(2, points, &tilted, &extrusion); },
       Fields() << 7 << 2 << points[0] << points[1] << tilted << extrusion},
      {"polygon without either", [&](auto& g) { g.emitPolygon(2, points, nullptr, nullptr); },
       Fields() << 7 << 2 << points[0] << points[1] << zero << zero},
      {"text", [&](auto& g) { g.emitText(centre, start, up, u"ab", 2, false, calls.style, nullptr); },
       Fields() << 11 << centre << start << up << 2 << u'a' << u'b' << std::uint8_t(0)
                << static_cast<const void*>(&calls.style) << zero},
      {"shape", [&](auto& g) { g.emitShape(centre, start, up, 135, calls.style, &extrusion); },
       Fields() << 12 << centre << start << up << 135 << static_cast<const void*>(&calls.style) << extrusion},
      {"raster image", [&](auto& g) { g.emitRasterImage(centre, start, up, calls.image, &corner, 1, 1, 50, 60, 10); },
       Fields() << 15 << centre << start << up << static_cast<const void*>(calls.imageRef) << 1 << corner
                << std::uint8_t(1) << 50.0 << 60.0 << 10.0},
      {"metafile", [&](auto& g) { g.emitMetafile(centre, start, up, calls.metafile, false, true); },
       Fields() << 16 << centre << start << up << static_cast<const void*>(calls.metafileRef) << std::uint8_t(0)
                << std::uint8_t(1)},
      // One edge, whose layer id is its stub's address and whose null linetype id is null.
      {"mesh with edge ids", [&](auto& g) { g.emitMesh(1, 2, points, &edges, nullptr, nullptr); },
       Fields() << 8 << 1u << 2u << points[0] << points[1] << std::uint8_t(1) << std::uint8_t(0) << std::uint8_t(0)
                << std::uint8_t(1) << static_cast<const void*>(&layer) << std::uint8_t(1)
                << static_cast<const void*>(nullptr) << std::uint8_t(0) << std::uint8_t(0) << std::uint8_t(0)
                << std::uint8_t(0)},
      {"periodic NURBS", [&](auto& g) { g.emitNurbs(periodicLine); },
       Fields() << 13 << 1 << 4 << 0.0 << 0.0 << 1.0 << 1.0 << 2 << points[0] << points[1] << 0},
      {"lightweight polyline", [&](auto& g) { g.emitLwPolyline(polyline, nullptr, 0, 1); }, Fields()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QvGiGeometryRecorder recorder;
    c.call(recorder);
    EXPECT_EQ(recorder.bytes(), c.bytes);
    // Replayed, the record makes the same call (the same addresses, a NURBS curve
    // non-periodic), which records the same bytes again.
    QvGiGeometryRecorder again;
    ASSERT_EQ(resultOf(recorder, again), 0);
    EXPECT_EQ(again.bytes(), c.bytes);
  }
}

TEST(QvGiGeometryRecorderTest, RecordBytesAreStable)
{
  QvGiGeometryRecorder recorder;
  recorder.emitCircle({1, 2, 3}, 4, {0, 0, 1}, nullptr);
  std::vector<std::uint8_t> bytes = recorder.bytes();
  // Opcode, centre, radius, normal, zero extrusion.
  ASSERT_EQ(bytes.size(), 4u + 24 + 8 + 24 + 24);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<std::uint8_t>{1, 0, 0, 0}));
  double radius = 0;
  std::memcpy(&radius, bytes.data() + 28, 8);
  EXPECT_EQ(radius, 4.0);
  // Each character of a text takes two bytes.
  QvGiTextStyle style;
  QvGiGeometryRecorder one, three;
  one.emitText({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, u"a", 1, false, style, nullptr);
  three.emitText({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, u"abc", 3, false, style, nullptr);
  EXPECT_EQ(three.byteSize() - one.byteSize(), 4u);
}

// Whether two values have the same bits: -0.0 is not +0.0.
bool sameBits(const double* a, const double* b, std::size_t count)
{
  return std::memcmp(a, b, count * sizeof(double)) == 0;
}

// Calls encoded in the compact layout, for their size.
class CompactSink : public QvGiByteSink
{
public:
  CompactSink()
      : QvGiByteSink(QvGiCallLayout::Compact)
  {
  }
  void put(const void* bytes, std::uint32_t count) override { size += count; }
  void putReference(QvGiReferenceKind, const void*) override { ADD_FAILURE() << "a reference where none was passed"; }
  std::uint32_t size = 0;
};

// The compact layout spares bytes for planar geometry; both layouts replay every value
// bit for bit.
TEST(QvGiGeometryRecorderTest, PlanarGeometryTakesFewerBytesAndReplaysBitForBit)
{
  const double negativeZero = -0.0;
  struct Case
  {
    const char* name;
    std::vector<QvGePoint3d> points;
    QvGeVector3d normal;
    // Opcode, count and flags; the points, a shared z and the normal as they take bytes.
    std::uint32_t bytes;
  };
  const QvGeVector3d up(0, 0, 1), leaning(0, negativeZero, 1);
  const Case cases[] = {
      {"flat at zero, +Z", {{1.5, 2, 0}, {3, 4.25, 0}}, up, 12 + 2 * 16},
      {"flat at five, +Z", {{1.5, 2, 5}, {3, 4.25, 5}, {0, 0, 5}}, up, 12 + 8 + 3 * 16},
      {"zs differ", {{1.5, 2, 0}, {3, 4.25, 1}}, up, 12 + 2 * 24},
      {"+0.0 and -0.0", {{1.5, 2, 0}, {3, 4.25, negativeZero}}, up, 12 + 2 * 24},
      {"all -0.0, a normal of -0.0", {{1.5, 2, negativeZero}, {3, 4, negativeZero}}, leaning, 12 + 8 + 2 * 16 + 24},
  };
  QvSmartPtr<QvGiMetafiler> metafiler = QvGiMetafiler::createObject();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto n = std::int32_t(c.points.size());
    CompactSink polyline, polygon;
    QvGiCallEncoder(polyline).emitPolyline(n, c.points.data(), &c.normal, nullptr, -1);
    QvGiCallEncoder(polygon).emitPolygon(n, c.points.data(), &c.normal, nullptr);
    EXPECT_EQ(polyline.size, c.bytes);
    EXPECT_EQ(polygon.size, c.bytes);
    QvSmartPtr<QvGiGeometryMetafile> metafile = QvGiGeometryMetafile::createObject();
    metafiler->setMetafile(metafile.get());
    QvGiGeometryRecorder recorder;
    RecordingGeometry played, replayed;
    for (QvGiConveyorGeometry* g : std::initializer_list<QvGiConveyorGeometry*>{metafiler.get(), &recorder}) {
      g->emitPolyline(n, c.points.data(), &c.normal, nullptr, -1);
      g->emitPolygon(n, c.points.data(), &c.normal, nullptr);
    }
    metafile->play(played, nullptr);
    ASSERT_EQ(resultOf(recorder, replayed), 0);
    for (const RecordingGeometry* sink : {&played, &replayed}) {
      ASSERT_EQ(sink->kinds(), "polyline,polygon");
      for (const RecordedPrimitive& primitive : sink->primitives()) {
        ASSERT_EQ(primitive.points.size(), c.points.size());
        EXPECT_TRUE(sameBits(&primitive.points[0].x, &c.points[0].x, 3 * c.points.size()));
        ASSERT_TRUE(primitive.normal.has_value());
        EXPECT_TRUE(sameBits(&primitive.normal->x, &c.normal.x, 3));
      }
    }
  }

  // An arc in the plane z = 0 about +Z keeps neither z nor its normal; one off the plane
  // or about another normal keeps them, and every value replays as it went in.
  const QvGeVector3d tilted(0, 0.6, 0.8), extrusion(0, 0, 2);
  struct ArcCase
  {
    QvGePoint3d centre;
    QvGeVector3d normal, start;
    const QvGeVector3d* extrusion;
    // Opcode, kind and flags; the centre, radius, normal, start vector, sweep and extrusion.
    std::uint32_t bytes;
  };
  const ArcCase arcs[] = {
      {{1, 2, 0}, up, {0.5, 0.25, 0}, nullptr, 8 + 16 + 8 + 16 + 8},
      {{1, 2, 3}, up, {0.5, 0.25, 0}, &extrusion, 8 + 24 + 8 + 24 + 8 + 24},
      {{1, 2, 0}, tilted, {1, 0, 0}, nullptr, 8 + 16 + 8 + 24 + 16 + 8},
      {{1, 2, negativeZero}, up, {1, 0, 0}, nullptr, 8 + 24 + 8 + 24 + 8},
  };
  for (const ArcCase& arc : arcs) {
    CompactSink compact;
    QvGiCallEncoder(compact).emitArc(arc.centre, 4.75, arc.normal, arc.start, 1.25, 2, arc.extrusion);
    EXPECT_EQ(compact.size, arc.bytes);
    QvSmartPtr<QvGiGeometryMetafile> metafile = QvGiGeometryMetafile::createObject();
    metafiler->setMetafile(metafile.get());
    QvGiGeometryRecorder recorder;
    for (QvGiConveyorGeometry* g : std::initializer_list<QvGiConveyorGeometry*>{metafiler.get(), &recorder})
      g->emitArc(arc.centre, 4.75, arc.normal, arc.start, 1.25, 2, arc.extrusion);
    RecordingGeometry played, replayed;
    metafile->play(played, nullptr);
    ASSERT_EQ(resultOf(recorder, replayed), 0);
    for (const RecordingGeometry* sink : {&played, &replayed}) {
      ASSERT_EQ(sink->kinds(), "arc");
      const RecordedPrimitive& replayedArc = (*sink)[0];
      EXPECT_TRUE(sameBits(&replayedArc.points[0].x, &arc.centre.x, 3));
      EXPECT_TRUE(sameBits(&replayedArc.normal->x, &arc.normal.x, 3));
      EXPECT_TRUE(sameBits(&replayedArc.startVector.x, &arc.start.x, 3));
      EXPECT_EQ(replayedArc.radius, 4.75);
      EXPECT_EQ(replayedArc.sweep, 1.25);
      EXPECT_EQ(replayedArc.arcKind, 2);
      EXPECT_EQ(replayedArc.extrusion.has_value(), arc.extrusion != nullptr);
    }
  }
}

TEST(QvGiGeometryRecorderTest, DamagedBytesFailWithTheirCodeAfterTheWholeRecords)
{
  AllCalls calls;
  QvGiGeometryRecorder recorder;
  calls.emit(recorder);
  const std::vector<std::uint8_t> bytes = recorder.bytes();
  // Every cut: the records before the cut replay; a cut inside a record fails with
  // end of file, a cut between records replays them all.
  std::size_t wholeRecords = 0, boundaries = 0;
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    QvGiGeometryRecorder damaged;
    damaged.assignBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)));
    RecordingGeometry sink;
    const int result = resultOf(damaged, sink);
    ASSERT_TRUE(result == eEndOfFile || result == 0) << "cut at " << cut;
    boundaries += result == 0 ? 1 : 0;
    ASSERT_GE(sink.size(), wholeRecords);
    wholeRecords = sink.size();
  }
  EXPECT_EQ(boundaries, 15u);
  EXPECT_EQ(wholeRecords, 15u);

  // A bad opcode, a huge count and a null reference.
  const auto replayWith = [&](std::size_t at, std::vector<std::uint8_t> patch) {
    std::vector<std::uint8_t> changed = bytes;
    std::copy(patch.begin(), patch.end(), changed.begin() + std::ptrdiff_t(at));
    QvGiGeometryRecorder damaged;
    damaged.assignBytes(changed);
    RecordingGeometry sink;
    return resultOf(damaged, sink);
  };
  EXPECT_EQ(replayWith(0, {6, 0, 0, 0}), eInvalidInput);
  EXPECT_EQ(replayWith(4, {0xFF, 0xFF, 0xFF, 0x7F}), eEndOfFile);
  EXPECT_EQ(replayWith(4, {0xFF, 0xFF, 0xFF, 0xFF}), eInvalidInput);
  QvGiGeometryRecorder text;
  text.emitShape({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, calls.style, nullptr);
  std::vector<std::uint8_t> shape = text.bytes();
  std::fill_n(shape.begin() + 4 + 72 + 4, sizeof(void*), 0);
  text.assignBytes(shape);
  RecordingGeometry sink;
  EXPECT_EQ(resultOf(text, sink), eInvalidInput);
  EXPECT_EQ(sink.size(), 0u);
}

TEST(QvGiGeometryRecorderTest, ReplayRunsFromThePositionToTheEnd)
{
  QvGiGeometryRecorder recorder;
  recorder.emitXline({0, 0, 0}, {1, 0, 0});
  RecordingGeometry sink;
  // Recording leaves the position at the end: nothing to replay until rewound.
  recorder.replay(sink);
  EXPECT_EQ(sink.size(), 0u);
  recorder.rewind();
  recorder.replay(sink);
  recorder.replay(sink);
  EXPECT_EQ(sink.kinds(), "xline");
  // Calls recorded after a replay append, and a rewind replays them all.
  recorder.emitRay({0, 0, 0}, {0, 1, 0});
  recorder.rewind();
  sink.clear();
  recorder.replay(sink);
  EXPECT_EQ(sink.kinds(), "xline,ray");
}

// The recorder keeps a curve's definition alone, so that a periodic curve replays as
// non-periodic; the metafile keeps the flag. Either draws the same closed curve.
TEST(QvGiGeometryRecorderTest, NurbsReplaysFromItsDefinition)
{
  // A closed uniform cubic: six points with the first three repeated at the end.
  QvGeDoubleArray knots;
  for (int k = 0; k <= 12; ++k)
    knots.append(k);
  QvGePoint3dArray controls;
  for (int i = 0; i < 9; ++i) {
    const double angle = kGeTwoPi * (i % 6) / 6;
    controls.append(QvGePoint3d(std::cos(angle), std::sin(angle), 0));
  }
  QvSmartPtr<QvGiMetafiler> metafiler = QvGiMetafiler::createObject();
  for (const bool periodic : {true, false}) {
    SCOPED_TRACE(periodic);
    const QvGeNurbCurve3d curve(3, QvGeKnotSequence(knots), controls, QvGeDoubleArray(), periodic);
    QvGiGeometryRecorder recorder;
    recorder.emitNurbs(curve);
    QvSmartPtr<QvGiGeometryMetafile> metafile = QvGiGeometryMetafile::createObject();
    metafiler->setMetafile(metafile.get());
    metafiler->emitNurbs(curve);
    RecordingGeometry replayed, played;
    ASSERT_EQ(resultOf(recorder, replayed), 0);
    metafile->play(played, nullptr);
    for (const RecordingGeometry* sink : {&replayed, &played}) {
      ASSERT_EQ(sink->kinds(), "nurbs");
      const QvGeNurbCurve3d& copy = *(*sink)[0].nurbs;
      std::int32_t degree = 0;
      bool rational = true, replayedPeriodic = !periodic;
      QvGeKnotSequence replayedKnots;
      QvGePoint3dArray replayedControls;
      QvGeDoubleArray weights;
      copy.getNurbsData(degree, rational, replayedPeriodic, replayedKnots, replayedControls, weights);
      EXPECT_EQ(degree, 3);
      EXPECT_EQ(replayedPeriodic, sink == &played && periodic);
      EXPECT_EQ(replayedKnots.length(), 13u);
      EXPECT_EQ(replayedControls.length(), 9u);
      EXPECT_EQ(replayedControls[4], controls[4]);
      // Drawn, the curve closes on itself.
      QvGePoint3dArray samples;
      copy.samplePointsBetween(copy.startParameter(), copy.endParameter(), 1e-3, samples, nullptr);
      ASSERT_GT(samples.length(), 8u);
      EXPECT_LT(samples.first().distance(samples.last()), 1e-9);
    }
  }
}

TEST(QvGiGeometryRecorderTest, EveryDamagedByteEndsInARecordOrAResultCode)
{
  // References are addresses that only the recorder's own bytes may hold: damage is
  // tried on the calls that refer to nothing.
  AllCalls calls;
  QvGiGeometryRecorder recorder;
  calls.emitGeometry(recorder);
  const std::vector<std::uint8_t> bytes = recorder.bytes();
  // Each byte flipped in turn, under the sanitizers: no crash, only results.
  for (std::uint8_t damage : {std::uint8_t(0xFF), std::uint8_t(0x80)}) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      std::vector<std::uint8_t> changed = bytes;
      changed[at] ^= damage;
      QvGiGeometryRecorder damaged;
      damaged.assignBytes(changed);
      RecordingGeometry sink;
      const int result = resultOf(damaged, sink);
      // A damaged NURBS may also be refused by the curve itself (out-of-order knots).
      ASSERT_TRUE(result == 0 || result == eEndOfFile || result == eInvalidInput || result == eGeneralModelingFailure)
          << "byte " << at << " gave " << result;
    }
  }
}

// An attribute array the call gave is present even without elements, as the edges of a
// single vertex, and replays null since it has none.
TEST(QvGiGeometryRecorderTest, GivenArraysWithoutElementsArePresent)
{
  struct MeshArrays : RecordingGeometry
  {
    void emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices, const EdgeAttributes* e,
                  const FaceAttributes* f, const VertexAttributes* v) override
    {
      RecordingGeometry::emitMesh(rows, columns, vertices, e, f, v);
      edges = e ? *e : EdgeAttributes();
      faces = f ? *f : FaceAttributes();
    }
    EdgeAttributes edges;
    FaceAttributes faces;
  };
  const QvGePoint3d vertex(1, 2, 3);
  const std::uint16_t colors[1] = {5};
  const QvDbObjectId layers[1];
  const QvGeVector3d normals[1] = {{0, 0, 1}};
  EdgeAttributes edges;
  edges.colorIndices = colors;
  edges.layerIds = layers;
  FaceAttributes faces;
  faces.normals = normals;
  QvGiGeometryRecorder recorder;
  recorder.emitMesh(1, 1, &vertex, &edges, &faces, nullptr);
  const std::uint8_t no = 0, yes = 1;
  // Edges: colours, true colours, layers, linetypes, markers, visibilities; faces: colours,
  // true colours, layers, markers, normals, visibilities; no vertex block.
  const std::vector<std::uint8_t> expected = Fields() << 8 << 1u << 1u << vertex << yes << yes << no << yes << no
                                                      << no << no << yes << no << no << no << no << yes << no << no;
  EXPECT_EQ(recorder.bytes(), expected);
  MeshArrays sink;
  ASSERT_EQ(resultOf(recorder, sink), 0);
  ASSERT_EQ(sink.kinds(), "mesh");
  EXPECT_TRUE(sink[0].hasEdges);
  EXPECT_TRUE(sink[0].hasFaces);
  EXPECT_FALSE(sink[0].hasVertexData);
  EXPECT_EQ(sink.edges.colorIndices, nullptr);
  EXPECT_EQ(sink.edges.layerIds, nullptr);
  EXPECT_EQ(sink.faces.normals, nullptr);
}

TEST(QvGiGeometryRecorderTest, EmptyRecorderReplaysNothing)
{
  QvGiGeometryRecorder recorder;
  RecordingGeometry sink;
  EXPECT_EQ(resultOf(recorder, sink), 0);
  EXPECT_EQ(sink.size(), 0u);
}

TEST(QvGiMetafileTest, RecordedCallsPlayBackIdenticallyAndRepeatably)
{
  AllCalls calls;
  QvSmartPtr<QvGiGeometryMetafile> metafile = QvGiGeometryMetafile::createObject();
  QvSmartPtr<QvGiMetafiler> metafiler = QvGiMetafiler::createObject();
  metafiler->setMetafile(metafile.get());
  calls.emit(*metafiler, 3, false);
  // Nothing recorded for empty point lists.
  metafiler->emitPolyline(0, nullptr, nullptr, nullptr, -1);
  metafiler->emitPolygon(-2, calls.grid.data(), nullptr, nullptr);
  EXPECT_EQ(metafile->recordCount(), 14u);

  QvGiGeometryRecorder direct, played;
  calls.emit(direct, 3, false);
  metafile->play(played, nullptr);
  // The bytes match but for the text's and the shape's style, which is the metafile's copy.
  std::vector<std::uint8_t> expected = direct.bytes();
  const std::vector<std::uint8_t> actual = played.bytes();
  ASSERT_EQ(actual.size(), expected.size());
  const std::vector<std::size_t> styles = offsetsOfAddress(expected, &calls.style);
  EXPECT_EQ(styles.size(), 2u);
  EXPECT_TRUE(offsetsOfAddress(actual, &calls.style).empty());
  for (std::size_t at : styles)
    std::copy_n(actual.begin() + std::ptrdiff_t(at), sizeof(void*), expected.begin() + std::ptrdiff_t(at));
  EXPECT_EQ(actual, expected);
  // Runs longer than a replay keeps at hand, and points of differing z, play back alike.
  std::vector<QvGePoint3d> climb;
  for (int i = 0; i < 12; ++i)
    climb.emplace_back(i, 2 * i, 0.25 * i);
  QvSmartPtr<QvGiGeometryMetafile> runs = QvGiGeometryMetafile::createObject();
  metafiler->setMetafile(runs.get());
  QvGiGeometryRecorder directRuns, playedRuns;
  for (QvGiConveyorGeometry* g : std::initializer_list<QvGiConveyorGeometry*>{metafiler.get(), &directRuns}) {
    g->emitPolyline(12, climb.data(), nullptr, nullptr, -1);
    g->emitPolygon(9, climb.data(), nullptr, nullptr);
  }
  metafiler->setMetafile(metafile.get());
  runs->play(playedRuns, nullptr);
  EXPECT_EQ(playedRuns.bytes(), directRuns.bytes());
  // The text replays from the metafile's own copy of the style.
  RecordingGeometry sink;
  metafile->play(sink, nullptr);
  metafile->play(sink, nullptr);
  ASSERT_EQ(sink.size(), 28u);
  EXPECT_EQ(sink[12].text, u"Quovel %%d");
  EXPECT_NE(sink[12].style->textSize, 0.0);
  EXPECT_EQ(sink[5].faceNormals.size(), 1u);

  // An image that cannot be cloned is refused and leaves no record.
  const QvGePoint2d corner[1] = {{0, 0}};
  try {
    metafiler->emitRasterImage({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, calls.image, corner, 1, 0, 50, 50, 0);
    ADD_FAILURE() << "an image of an unregistered class was cloned";
  } catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eNotThatKindOfClass);
  }
  EXPECT_EQ(metafile->recordCount(), 14u);
  metafile->clear();
  metafiler->emitCircle({0, 0, 0}, 1, {0, 0, 1}, nullptr);
  sink.clear();
  metafile->play(sink, nullptr);
  EXPECT_EQ(sink.kinds(), "circle");
}

TEST(QvGiMetafileTest, AttributesWithoutElementsPlayBackNullAndXlinesStay)
{
  AllCalls calls;
  QvSmartPtr<QvGiGeometryMetafile> metafile = QvGiGeometryMetafile::createObject();
  QvSmartPtr<QvGiMetafiler> metafiler = QvGiMetafiler::createObject();
  metafiler->setMetafile(metafile.get());
  // rows, columns: a single vertex has neither edges nor faces, a single row no faces.
  const std::uint32_t meshes[][2] = {{1, 1}, {1, 3}, {2, 3}};
  for (const auto& mesh : meshes)
    metafiler->emitMesh(mesh[0], mesh[1], calls.grid.data(), &calls.edges, &calls.faces, &calls.vertexData);
  // A shell of one hole loop only has edges but no face.
  const std::int32_t holeOnly[] = {-3, 0, 1, 2};
  metafiler->emitShell(3, calls.grid.data(), 4, holeOnly, &calls.edges, &calls.faces, &calls.vertexData);
  metafiler->emitXline({0, 0, 0}, {1, 1, 0});
  metafiler->emitRay({0, 0, 0}, {1, 0, 0});
  RecordingGeometry sink;
  metafile->play(sink, nullptr);
  EXPECT_EQ(sink.kinds(), "mesh,mesh,mesh,shell,xline,ray");
  ASSERT_EQ(sink.size(), 6u);
  const bool expected[][3] = {{false, false, true}, {true, false, true}, {true, true, true}, {true, false, true}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sink[i].hasEdges, expected[i][0]) << i;
    EXPECT_EQ(sink[i].hasFaces, expected[i][1]) << i;
    EXPECT_EQ(sink[i].hasVertexData, expected[i][2]) << i;
  }
}

// The metafile's flags say whether a polygon had a normal: it plays back null when the call
// gave none, whether or not an extrusion came with it.
TEST(QvGiMetafileTest, PolygonNormalPlaysBackAsGiven)
{
  const QvGePoint3d points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const QvGeVector3d tilted(0, 0.6, 0.8), extrusion(0, 0, 2);
  const std::pair<const QvGeVector3d*, const QvGeVector3d*> cases[] = {
      {nullptr, &extrusion}, {&tilted, &extrusion}, {&tilted, nullptr}, {nullptr, nullptr}};
  QvSmartPtr<QvGiGeometryMetafile> metafile = QvGiGeometryMetafile::createObject();
  QvSmartPtr<QvGiMetafiler> metafiler = QvGiMetafiler::createObject();
  metafiler->setMetafile(metafile.get());
  for (const auto& [normal, extruded] : cases)
    metafiler->emitPolygon(3, points, normal, extruded);
  RecordingGeometry sink;
  metafile->play(sink, nullptr);
  ASSERT_EQ(sink.kinds(), "polygon,polygon,polygon,polygon");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sink[i].normal.has_value(), cases[i].first != nullptr);
    if (cases[i].first && sink[i].normal) {
      EXPECT_TRUE(sameBits(&sink[i].normal->x, &tilted.x, 3));
    }
    EXPECT_EQ(sink[i].extrusion.has_value(), cases[i].second != nullptr);
  }
}

// Copies of images and metafiles are made through the graphics interface module's classes.
using QvGiMetafileWithModuleTest = RuntimeTest;

// A circle through a transformation that squashes its plane keeps a zero or a parallel
// axis; recorded, played and cloned it must come back as it went in, axes and all.
TEST_F(QvGiMetafileWithModuleTest, FlattenedEllipticArcsReplayAsRecorded)
{
  const QvGeEllipArc3d circle({1, 2, 3}, {1, 0, 0}, {0, 1, 0}, 2, 2, 0.25, 2.0);
  // Seen edge on, the minor axis is (0, 0, 0); mapped onto a line, the axes are parallel.
  QvGeMatrix4x4 ontoLine;
  ontoLine.assignAxes({0, 0, 0}, {1, 1, 0}, {0.5, 0.5, 0}, {0, 0, 1});
  const QvGeMatrix4x4 transforms[] = {QvGeMatrix4x4::scalingOf({1, 0, 1}, {0, 0, 0}), ontoLine};
  const QvGeVector3d minorAxes[] = {{0, 0, 0}, {1, 1, 0}};
  for (std::size_t i = 0; i < std::size(transforms); ++i) {
    SCOPED_TRACE(i);
    QvGeEllipArc3d flattened(circle);
    flattened.applyMatrix(transforms[i]);
    ASSERT_TRUE(sameBits(&flattened.minorAxis().x, &minorAxes[i].x, 3));
    QvGiGeometryRecorder recorder;
    QvSmartPtr<QvGiGeometryMetafile> metafile = QvGiGeometryMetafile::createObject();
    QvSmartPtr<QvGiMetafiler> metafiler = QvGiMetafiler::createObject();
    metafiler->setMetafile(metafile.get());
    for (QvGiConveyorGeometry* g : std::initializer_list<QvGiConveyorGeometry*>{metafiler.get(), &recorder})
      g->emitEllipticArc(flattened, nullptr, 1, nullptr);
    metafiler->setMetafile(nullptr);
    QvSmartPtr<QvGiGeometryMetafile> copy = QvGiGeometryMetafile::createObject();
    ASSERT_NO_THROW(copy->copyContentsFrom(metafile.get()));
    RecordingGeometry replayed, played, copied;
    ASSERT_EQ(resultOf(recorder, replayed), 0);
    ASSERT_NO_THROW(metafile->play(played, nullptr));
    ASSERT_NO_THROW(copy->play(copied, nullptr));
    for (const RecordingGeometry* sink : {&replayed, &played, &copied}) {
      ASSERT_EQ(sink->kinds(), "ellipticarc");
      const QvGeEllipArc3d& arc = *(*sink)[0].ellipse;
      EXPECT_TRUE(sameBits(&arc.centerPoint().x, &flattened.centerPoint().x, 3));
      EXPECT_TRUE(sameBits(&arc.majorAxis().x, &flattened.majorAxis().x, 3));
      EXPECT_TRUE(sameBits(&arc.minorAxis().x, &flattened.minorAxis().x, 3));
      EXPECT_EQ(arc.startAngle(), 0.25);
      EXPECT_EQ(arc.endAngle(), 2.0);
    }
  }
}

TEST_F(QvGiMetafileWithModuleTest, AllSeventeenKindsPlayBackWithCopiesOfTheirImagesAndMetafiles)
{
  AllCalls calls;
  QvSmartPtr<QvGiRasterImage> image = QvGiRasterImageDesc::createObject(64, 32, 0, 1.0, 1.0);
  QvSmartPtr<QvGiGeometryMetafile> nested = QvGiGeometryMetafile::createObject();
  calls.imageRef = image.get();
  calls.metafileRef = nested.get();
  QvSmartPtr<QvGiGeometryMetafile> metafile = QvGiGeometryMetafile::createObject();
  QvSmartPtr<QvGiMetafiler> metafiler = QvGiMetafiler::createObject();
  metafiler->setMetafile(metafile.get());
  calls.emit(*metafiler);
  // A lightweight polyline arrives as the pieces it is broken into.
  EXPECT_EQ(metafile->recordCount(), 16u);
  RecordingGeometry sink;
  metafile->play(sink, nullptr);
  EXPECT_EQ(sink.kinds(), "polyline,polygon,xline,ray,mesh,shell,circle3,circle,arc3,arc,ellipticarc,nurbs,text,"
                          "shape,raster,metafile");
  // The image and the metafile played are the record's own copies.
  ASSERT_NE(sink[14].image, nullptr);
  EXPECT_NE(sink[14].image, image.get());
  EXPECT_EQ(sink[14].image->pixelWidth(), 64u);
  EXPECT_EQ(sink[14].boundary.size(), 3u);
  EXPECT_NE(sink[15].metafile, nested.get());
  EXPECT_EQ(sink[15].metafile->classOf(), QvGiGeometryMetafile::classDescriptor());
}

TEST(QvGiMetafileTest, TraitsRecordsSetTheTraitsInOrderAndApplyThemOnce)
{
  // Traits whose setters log their order.
  class OrderedTraits : public RecordTraits
  {
  public:
    void setPackedColor(std::uint32_t c) override { log += "color,", RecordTraits::setPackedColor(c); }
    void setFillKind(int k) override { log += "fill,", RecordTraits::setFillKind(k); }
    void setLayerId(const QvDbObjectId& id) override { log += "layer,", RecordTraits::setLayerId(id); }
    void setLinetypeId(const QvDbObjectId& id) override { log += "linetype,", RecordTraits::setLinetypeId(id); }
    void setDashScale(double s) override { log += "scale,", RecordTraits::setDashScale(s); }
    void setLwValue(std::int32_t w) override { log += "weight,", RecordTraits::setLwValue(w); }
    void setPlotStyleRef(int t, const QvDbObjectId& id) override
    {
      log += "plot,", RecordTraits::setPlotStyleRef(t, id);
    }
    void setMaterialId(const QvDbObjectId& id) override { log += "material", RecordTraits::setMaterialId(id); }
    std::string log;
  };
  class OrderedContext : public ProbeContext
  {
  public:
    QvGiSubEntityTraits& traitsInterface() const override
    {
      return const_cast<QvStaticRxObject<OrderedTraits>&>(ordered);
    }
    void applyEffectiveTraits() override
    {
      ++applied;
      effective = ordered.record;
    }
    QvStaticRxObject<OrderedTraits> ordered;
    int applied = 0;
  } context;
  QvSmartPtr<QvGiGeometryMetafile> metafile = QvGiGeometryMetafile::createObject();
  QvSmartPtr<QvGiMetafiler> metafiler = QvGiMetafiler::createObject();
  metafiler->setMetafile(metafile.get());
  SubEntityTraitsRecord red;
  red.color = 0xC2000001u;
  red.lineweight = 35;
  red.linetypeScale = 2.5;
  metafile->addTraits(red);
  metafiler->emitCircle({0, 0, 0}, 1, {0, 0, 1}, nullptr);
  RecordingGeometry sink;
  sink.setContext(&context);
  metafile->play(sink, &context);
  EXPECT_EQ(context.ordered.log, "color,fill,layer,linetype,scale,weight,plot,material");
  EXPECT_EQ(context.applied, 1);
  ASSERT_EQ(sink.size(), 1u);
  EXPECT_EQ(sink[0].traits->color, 0xC2000001u);
  EXPECT_EQ(sink[0].traits->lineweight, 35);
  EXPECT_EQ(sink[0].traits->linetypeScale, 2.5);
}

// Traits, calls and the text style a call keeps share the metafile; a copy plays the
// same sequence from copies of its own.
TEST_F(QvGiMetafileWithModuleTest, ACopyPlaysTraitsAndCallsInTheirOrder)
{
  AllCalls calls;
  QvSmartPtr<QvGiGeometryMetafile> metafile = QvGiGeometryMetafile::createObject();
  QvSmartPtr<QvGiMetafiler> metafiler = QvGiMetafiler::createObject();
  metafiler->setMetafile(metafile.get());
  SubEntityTraitsRecord red, blue;
  red.color = 0xC2000001u;
  blue.color = 0xC2000005u;
  metafile->addTraits(red);
  metafiler->emitCircle({0, 0, 0}, 1, {0, 0, 1}, nullptr);
  metafile->addTraits(blue);
  calls.emit(*metafiler, 3, false);
  metafiler->setMetafile(nullptr);

  QvSmartPtr<QvGiGeometryMetafile> copy = QvGiGeometryMetafile::createObject();
  copy->copyContentsFrom(metafile.get());
  EXPECT_EQ(copy->recordCount(), metafile->recordCount());
  ProbeContext context;
  RecordingGeometry original, copied;
  original.setContext(&context);
  copied.setContext(&context);
  metafile->play(original, &context);
  metafile = nullptr;
  copy->play(copied, &context);
  ASSERT_EQ(copied.size(), 15u);
  EXPECT_EQ(copied.kinds(), original.kinds());
  EXPECT_EQ(copied[0].traits->color, red.color);
  for (std::size_t i = 1; i < copied.size(); ++i)
    EXPECT_EQ(copied[i].traits->color, blue.color) << i;
  EXPECT_EQ(copied[13].text, u"Quovel %%d");
  EXPECT_NE(copied[13].style->textSize, 0.0);
}

// Traits set through the metafiler are held once by every metafile that sets the same
// ones; each metafile plays them for as long as it lives, whatever becomes of the others.
TEST(QvGiMetafileTest, EqualTraitsAreSharedAcrossMetafiles)
{
  SubEntityTraitsRecord red, blue;
  red.color = 0xC2000001u;
  blue.color = 0xC2000005u;
  const SubEntityTraitsRecord sequence[] = {red, blue, red, blue, red};
  QvSmartPtr<QvGiMetafiler> metafiler = QvGiMetafiler::createObject();
  std::vector<QvSmartPtr<QvGiGeometryMetafile>> metafiles;
  for (const SubEntityTraitsRecord& traits : sequence) {
    metafiles.push_back(QvGiGeometryMetafile::createObject());
    metafiler->setMetafile(metafiles.back().get());
    metafiler->addTraits(traits);
    metafiler->emitCircle({0, 0, 0}, 1, {0, 0, 1}, nullptr);
  }
  metafiler = nullptr;
  metafiles[0]->clear();
  metafiles[1] = nullptr;
  ProbeContext context;
  for (std::size_t i = 2; i < metafiles.size(); ++i) {
    RecordingGeometry sink;
    sink.setContext(&context);
    metafiles[i]->play(sink, &context);
    ASSERT_EQ(sink.size(), 1u);
    EXPECT_EQ(sink[0].traits->color, sequence[i].color) << i;
  }
}

} // namespace
