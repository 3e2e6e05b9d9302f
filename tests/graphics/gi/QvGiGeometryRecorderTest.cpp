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
#include <cstring>
#include <initializer_list>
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
    g.emitText({1, 1, 0}, {1, 0, 0}, {0, 1, 0}, u"Quovel %%d", 10, true, style, &extrusion);
    g.emitShape({2, 2, 0}, {1, 0, 0}, {0, 1, 0}, 135, style, nullptr);
    if (!withReferences)
      return;
    const QvGePoint2d boundary[3] = {{0, 0}, {4, 0}, {2, 2}};
    g.emitRasterImage({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, *imageRef, boundary, 3, 1, 50, 60, 10);
    g.emitMetafile({5, 5, 0}, {1, 0, 0}, {0, 1, 0}, *metafileRef, true, false);
  }
};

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
  // 600 points in a plane, 16 bytes each, make the polyline span the 4096-byte pages.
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
  QvGiGeometryRecorder recorder;
  recorder.emitCircle({0, 0, 0}, 1, normal, &tiny);
  recorder.emitPolygon(2, points, nullptr, &extrusion);
  recorder.emitPolygon(2, points, nullptr, nullptr);
  recorder.emitPolyline(2, points, nullptr, nullptr, -1);
  recorder.emitPolyline(0, nullptr, nullptr, nullptr, -1);
  RecordingGeometry sink;
  ASSERT_EQ(resultOf(recorder, sink), 0);
  ASSERT_EQ(sink.size(), 5u);
  EXPECT_EQ(sink[0].extrusion, std::nullopt);
  // With an extrusion the zero normal of a polygon passes as read.
  EXPECT_EQ(sink[1].normal, QvGeVector3d(0, 0, 0));
  EXPECT_EQ(sink[1].extrusion, extrusion);
  EXPECT_EQ(sink[2].normal, std::nullopt);
  EXPECT_EQ(sink[2].extrusion, std::nullopt);
  EXPECT_EQ(sink[3].marker, -1);
  EXPECT_EQ(sink[3].normal, std::nullopt);
  EXPECT_TRUE(sink[4].points.empty());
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto n = std::int32_t(c.points.size());
    QvGiGeometryRecorder polyline, polygon;
    polyline.emitPolyline(n, c.points.data(), &c.normal, nullptr, -1);
    polygon.emitPolygon(n, c.points.data(), &c.normal, nullptr);
    EXPECT_EQ(polyline.byteSize(), c.bytes);
    EXPECT_EQ(polygon.byteSize(), c.bytes);
    for (QvGiGeometryRecorder* recorder : {&polyline, &polygon}) {
      RecordingGeometry sink;
      ASSERT_EQ(resultOf(*recorder, sink), 0);
      ASSERT_EQ(sink.size(), 1u);
      ASSERT_EQ(sink[0].points.size(), c.points.size());
      EXPECT_TRUE(sameBits(&sink[0].points[0].x, &c.points[0].x, 3 * c.points.size()));
      ASSERT_TRUE(sink[0].normal.has_value());
      EXPECT_TRUE(sameBits(&sink[0].normal->x, &c.normal.x, 3));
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
    QvGiGeometryRecorder recorder;
    recorder.emitArc(arc.centre, 4.75, arc.normal, arc.start, 1.25, 2, arc.extrusion);
    EXPECT_EQ(recorder.byteSize(), arc.bytes);
    RecordingGeometry sink;
    ASSERT_EQ(resultOf(recorder, sink), 0);
    ASSERT_EQ(sink.kinds(), "arc");
    EXPECT_TRUE(sameBits(&sink[0].points[0].x, &arc.centre.x, 3));
    EXPECT_TRUE(sameBits(&sink[0].normal->x, &arc.normal.x, 3));
    EXPECT_TRUE(sameBits(&sink[0].startVector.x, &arc.start.x, 3));
    EXPECT_EQ(sink[0].radius, 4.75);
    EXPECT_EQ(sink[0].sweep, 1.25);
    EXPECT_EQ(sink[0].arcKind, 2);
    EXPECT_EQ(sink[0].extrusion.has_value(), arc.extrusion != nullptr);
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
    calls.emit(damaged);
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

  // A bad opcode, a huge count and a reference that is not there.
  const auto replayWith = [&](std::size_t at, std::vector<std::uint8_t> patch) {
    std::vector<std::uint8_t> changed = bytes;
    std::copy(patch.begin(), patch.end(), changed.begin() + std::ptrdiff_t(at));
    QvGiGeometryRecorder damaged;
    calls.emit(damaged);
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
  shape[4 + 72 + 4] = 9;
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

TEST(QvGiGeometryRecorderTest, NurbsReplaysWithItsPeriodicFlag)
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
  for (const bool periodic : {true, false}) {
    SCOPED_TRACE(periodic);
    QvGiGeometryRecorder recorder;
    recorder.emitNurbs(QvGeNurbCurve3d(3, QvGeKnotSequence(knots), controls, QvGeDoubleArray(), periodic));
    RecordingGeometry sink;
    ASSERT_EQ(resultOf(recorder, sink), 0);
    ASSERT_EQ(sink.kinds(), "nurbs");
    std::int32_t degree = 0;
    bool rational = true, replayedPeriodic = !periodic;
    QvGeKnotSequence replayedKnots;
    QvGePoint3dArray replayedControls;
    QvGeDoubleArray weights;
    sink[0].nurbs->getNurbsData(degree, rational, replayedPeriodic, replayedKnots, replayedControls, weights);
    EXPECT_EQ(replayedPeriodic, periodic);
    EXPECT_EQ(replayedControls.length(), 9u);
    // Drawn, the curve closes on itself.
    QvGePoint3dArray samples;
    sink[0].nurbs->samplePointsBetween(sink[0].nurbs->startParameter(), sink[0].nurbs->endParameter(), 1e-3, samples,
                                       nullptr);
    ASSERT_GT(samples.length(), 8u);
    EXPECT_LT(samples.first().distance(samples.last()), 1e-9);
  }
}

TEST(QvGiGeometryRecorderTest, EveryDamagedByteEndsInARecordOrAResultCode)
{
  AllCalls calls;
  QvGiGeometryRecorder recorder;
  calls.emit(recorder);
  const std::vector<std::uint8_t> bytes = recorder.bytes();
  // Each byte flipped in turn, under the sanitizers: no crash, only results.
  for (std::uint8_t damage : {std::uint8_t(0xFF), std::uint8_t(0x80)}) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      std::vector<std::uint8_t> changed = bytes;
      changed[at] ^= damage;
      QvGiGeometryRecorder damaged;
      calls.emit(damaged);
      damaged.assignBytes(changed);
      RecordingGeometry sink;
      const int result = resultOf(damaged, sink);
      // A damaged NURBS may also be refused by the curve itself (out-of-order knots).
      ASSERT_TRUE(result == 0 || result == eEndOfFile || result == eInvalidInput || result == eGeneralModelingFailure)
          << "byte " << at << " gave " << result;
    }
  }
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
  EXPECT_EQ(played.bytes(), direct.bytes());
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

using QvGiMetafileWithModuleTest = RuntimeTest;

TEST_F(QvGiMetafileWithModuleTest, AllSeventeenKindsPlayBackWithCopiesOfTheirImagesAndMetafiles)
{
  giModuleInstance();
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
  releaseGiModule();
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
  giModuleInstance();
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
  releaseGiModule();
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
