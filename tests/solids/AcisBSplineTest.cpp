// B-spline curves, surfaces and summaries of the model: records at each version
// boundary, knot lists, and hostile data.
#include "AcisSamples.h"
#include "QvTestSupport.h"

#include "solids/acis/AcisBSplines.h"
#include "solids/acis/AcisError.h"

#include <gtest/gtest.h>

using namespace ACIS;

namespace {

// Reads a record from text or from its SAB form, and writes it back as text.
template <class Record> struct RoundTrip
{
  Record record;
  int code = 0;
  std::string text;
};

template <class Record> RoundTrip<Record> readText(const std::string& text, std::int32_t version)
{
  RoundTrip<Record> trip;
  const std::vector<std::uint8_t> bytes = bytesOf(text + " #");
  ByteSource source(bytes);
  AUXStreamInTextOD in(source, version);
  trip.code = errorCodeOf([&] { trip.record.read(in); });
  if (trip.code == 0) {
    AUXStreamOutTextOD out(trip.text, version, 1e-7);
    trip.record.write(out);
  }
  return trip;
}

template <class Record> std::string binaryRoundTrip(const Record& record, std::int32_t version)
{
  std::string binary;
  AUXStreamOutBinaryOD out(binary, version, 1e-7);
  record.write(out);
  out.writeRecordEnd();
  const std::vector<std::uint8_t> bytes = bytesOf(binary);
  ByteSource source(bytes);
  AUXStreamInBinaryOD in(source, version);
  Record again;
  again.read(in);
  std::string text;
  AUXStreamOutTextOD textOut(text, version, 1e-7);
  again.write(textOut);
  return text;
}

struct RecordCase
{
  const char* what;
  const char* text;
};

// Every record at each version boundary of its fields: forms as names below 200 and
// as enumerations from 200 on.
constexpr RecordCase kCurveRecords[] = {
    {"null", "nullbs"},
    {"cubic", "nubs 3 open 2 0 3 1 3 0 0 0 1 1 0 2 1 0 3 0 0"},
    {"rational", "nurbs 2 closed 3 0 2 1 1 2 2 1 0 0 1 1 1 0 0.5 0 1 0 1 -1 0 1 1"},
    {"periodic kept", "nubs 1 periodic 3 0 1 1 1 2 1 0 0 0 1 0 0 1 1 0"},
};
constexpr RecordCase kSurfaceRecords[] = {
    {"null", "nullbs"},
    {"bilinear", "nubs 1 1 open open none none 2 2 0 1 1 1 0 1 1 1 0 0 0 1 0 0 0 1 0 1 1 0"},
    {"rational in v", "nurbs 1 2 v open closed none low 2 2 0 1 1 1 0 2 2 2 "
                      "0 0 0 1 1 0 0 1 0 1 0 2 1 1 0 2 0 2 0 1 1 2 0 1"},
    {"rational nowhere, written as u",
     "nurbs 1 1 u open open both high 2 2 0 1 1 1 0 1 1 1 0 0 0 1 1 0 0 1 0 1 0 1 1 1 0 1"},
};
constexpr std::int32_t kVersions[] = {105, 199, 200, 700, 21200};

} // namespace

TEST(AcisBSplineTest, RecordsRoundTripAtEachVersionBoundary)
{
  for (std::int32_t version : kVersions) {
    for (const RecordCase& c : kCurveRecords) {
      const RoundTrip<BS3_Curve> trip = readText<BS3_Curve>(c.text, version);
      ASSERT_EQ(trip.code, 0) << c.what << " " << version;
      EXPECT_EQ(tokensOf(trip.text), tokensOf(c.text)) << c.what << " " << version;
      EXPECT_EQ(tokensOf(binaryRoundTrip(trip.record, version)), tokensOf(c.text)) << c.what << " " << version;
    }
    for (const RecordCase& c : kSurfaceRecords) {
      const RoundTrip<BS3_Surface> trip = readText<BS3_Surface>(c.text, version);
      ASSERT_EQ(trip.code, 0) << c.what << " " << version;
      EXPECT_EQ(tokensOf(trip.text), tokensOf(c.text)) << c.what << " " << version;
      EXPECT_EQ(tokensOf(binaryRoundTrip(trip.record, version)), tokensOf(c.text)) << c.what << " " << version;
    }
    const char* summaries = "3 0 0.5 1 2 -1 1";
    const RoundTrip<Summary_BS3_Surface> trip = readText<Summary_BS3_Surface>(summaries, version);
    ASSERT_EQ(trip.code, 0) << version;
    EXPECT_EQ(tokensOf(trip.text), tokensOf(summaries)) << version;
    EXPECT_EQ(trip.record.u().count(), 3);
    EXPECT_EQ(trip.record.v().knotAt(1), 1.0);
    EXPECT_EQ(trip.record.v().knotAt(2), 0.0);
  }
  // Below 103 neither kind is written.
  BS3_Curve curve;
  std::string text;
  AUXStreamOutTextOD old(text, 102, 1e-7);
  EXPECT_EQ(errorCodeOf([&] { curve.write(old); }), kAcisInconsistent);
  EXPECT_EQ(errorCodeOf([&] { BS3_Surface().write(old); }), kAcisUnsupported);
}

TEST(AcisBSplineTest, RecordsGiveTheirGeometry)
{
  const RoundTrip<BS3_Curve> cubic = readText<BS3_Curve>(kCurveRecords[1].text, 700);
  ASSERT_EQ(cubic.code, 0);
  const QvGeNurbCurve3d& curve = cubic.record.curve();
  EXPECT_EQ(curve.curveDegree(), 3);
  EXPECT_EQ(curve.knotCount(), 8);
  EXPECT_EQ(curve.knotValue(3), 0.0);
  EXPECT_EQ(curve.knotValue(4), 1.0);
  EXPECT_EQ(curve.controlPointCount(), 4);
  EXPECT_NEAR(curve.evaluate(0.5).x, 1.5, 1e-12);
  EXPECT_EQ(cubic.record.knotSpan(), 1.0);

  const RoundTrip<BS3_Curve> periodic = readText<BS3_Curve>(kCurveRecords[3].text, 700);
  EXPECT_EQ(periodic.record.form(), kBsPeriodic);

  // The rational surface by evaluation against the bilinear-by-quadratic sums: at
  // v = 1 the middle row alone carries weight 1 of 2.
  const RoundTrip<BS3_Surface> surface = readText<BS3_Surface>(kSurfaceRecords[2].text, 700);
  ASSERT_EQ(surface.code, 0);
  const BS3_Surface& net = surface.record;
  EXPECT_EQ(net.numControlPointsU(), 2);
  EXPECT_EQ(net.numControlPointsV(), 3);
  EXPECT_TRUE(net.isRationalInV());
  EXPECT_FALSE(net.isRationalInU());
  EXPECT_EQ(net.formV(), kBsClosed);
  EXPECT_EQ(net.singularityV(), kBsSingLow);
  EXPECT_EQ(net.knotV(2), 0.0);
  EXPECT_EQ(net.knotV(3), 2.0);
  EXPECT_EQ(net.knotV(6), 0.0);
  // Points (u 0, v j) are (0, j, 0); (u 1, v j) are (1, j, 0); weights 1, 2, 1.
  for (double u : {0.0, 0.25, 1.0})
    for (double v : {0.0, 0.5, 1.0, 2.0}) {
      const double b0 = (1 - v / 2) * (1 - v / 2), b1 = 2 * (v / 2) * (1 - v / 2), b2 = (v / 2) * (v / 2);
      const double y = (b0 * 0 + 2 * b1 * 1 + b2 * 2) / (b0 + 2 * b1 + b2);
      const QvGePoint3d point = net.evaluate(QvGePoint2d(u, v));
      EXPECT_NEAR(point.x, u, 1e-12) << u << " " << v;
      EXPECT_NEAR(point.y, y, 1e-12) << u << " " << v;
    }
}

TEST(AcisBSplineTest, ControlNetsOffsetAlongTheirQuadrantNormals)
{
  // Three rows in u (quadratic) of two points each in v (linear).
  const auto netOfPoints = [](const QvGePoint3dArray& points) {
    QvGeDoubleArray knotsU, knotsV;
    for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0})
      knotsU.append(k);
    for (double k : {0.0, 0.0, 1.0, 1.0})
      knotsV.append(k);
    QvGeNurbSurface surface;
    surface.set(2, 1, 17, 17, 3, 2, points, QvGeDoubleArray(), QvGeKnotSequence(knotsU), QvGeKnotSequence(knotsV));
    BS3_Surface net;
    net.assignSurface(surface);
    return net;
  };
  // Rows given by their x and z, each with its points at y 0 and 1.
  const auto netOf = [&](const std::vector<QvGePoint3d>& rows) {
    QvGePoint3dArray points;
    for (const QvGePoint3d& row : rows)
      for (double y : {0.0, 1.0})
        points.append(QvGePoint3d(row.x, y, row.z));
    return netOfPoints(points);
  };
  BS3_Surface net = netOf({{0, 0, 0}, {1, 0, 1}, {2, 0, 3}});
  ASSERT_TRUE(net.offsetControlNet(2.0));
  QvGePoint3dArray moved;
  net.getControlPoints(moved);
  ASSERT_EQ(moved.length(), 6u);
  // Edge rows have one quadrant on each side in v; the middle row two, whose normals
  // (from the rows towards 3 and towards 0) are averaged.
  const QvGeVector3d toHigh = QvGeVector3d(-2, 0, 1).unitCopy();
  const QvGeVector3d toLow = QvGeVector3d(-1, 0, 1).unitCopy();
  const QvGePoint3d expected[3] = {QvGePoint3d(0, 0, 0) + toLow * 2.0,
                                   QvGePoint3d(1, 0, 1) + (toHigh + toLow).unitCopy() * 2.0,
                                   QvGePoint3d(2, 0, 3) + toHigh * 2.0};
  for (std::uint32_t i = 0; i < 3; ++i)
    for (std::uint32_t j = 0; j < 2; ++j)
      EXPECT_LT(moved[i * 2 + j].distance(expected[i] + QvGeVector3d(0, double(j), 0)), 1e-12) << i << " " << j;

  // A point that repeats its neighbour looks past it.
  BS3_Surface repeated = netOf({{0, 0, 0}, {0, 0, 0}, {2, 0, 2}});
  ASSERT_TRUE(repeated.offsetControlNet(1.0));
  repeated.getControlPoints(moved);
  EXPECT_LT(moved[0].distance(QvGePoint3d(0, 0, 0) + QvGeVector3d(-1, 0, 1).unitCopy()), 1e-12);

  // A folded net: from (1, 0, 1) the next row runs the way the next column does, so
  // that quadrant gives no normal and the one towards the previous row stands alone.
  QvGePoint3dArray folded;
  for (const QvGePoint3d& p : {QvGePoint3d(0, 0, 0), QvGePoint3d(0, 1, 0), QvGePoint3d(1, 0, 1), QvGePoint3d(1, 1, 1),
                               QvGePoint3d(1, 2, 1), QvGePoint3d(2, 1, 3)})
    folded.append(p);
  BS3_Surface fold = netOfPoints(folded);
  ASSERT_TRUE(fold.offsetControlNet(1.0));
  fold.getControlPoints(moved);
  EXPECT_LT(moved[2].distance(QvGePoint3d(1, 0, 1) + QvGeVector3d(-1, 0, 1).unitCopy()), 1e-12);

  // A net that has collapsed to a point gives no normal and stays as it was.
  BS3_Surface collapsed = netOf({{1, 0, 1}, {1, 0, 1}, {1, 0, 1}});
  QvGePoint3dArray before;
  collapsed.getControlPoints(before);
  EXPECT_FALSE(collapsed.offsetControlNet(1.0));
  collapsed.getControlPoints(moved);
  for (std::uint32_t k = 0; k < before.length(); ++k)
    EXPECT_EQ(moved[k].distance(before[k]), 0.0) << k;
}

TEST(AcisBSplineTest, KnotListsWrittenAndReadBack)
{
  struct Case
  {
    std::vector<double> flat;
    std::int32_t degree;
    KnotPairs pairs;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 1, 1, 1, 1}, 3, {{0, 3}, {1, 3}}},
      {{0, 0, 1, 2, 2}, 1, {{0, 1}, {1, 1}, {2, 1}}},
      // Runs longer than the degree split; at the end the remainder comes first.
      {{0, 0, 0, 0, 5, 5, 5, 5}, 1, {{0, 1}, {0, 1}, {0, 1}, {5, 1}, {5, 1}, {5, 1}}},
      {{0, 0, 0, 1, 1, 1, 1, 1}, 2, {{0, 2}, {1, 2}, {1, 2}}},
  };
  for (const Case& c : cases) {
    const KnotPairs pairs = compressKnots(c.flat, c.degree);
    EXPECT_EQ(pairs, c.pairs);
    std::string text;
    AUXStreamOutTextOD out(text, 700, 1e-7);
    writeKnotList(out, pairs);
    // Expanding gives the flat vector back.
    const std::vector<std::uint8_t> bytes = bytesOf(text + " " + std::string(64, ' '));
    ByteSource source(bytes);
    AUXStreamInTextOD in(source, 700);
    QvGeDoubleArray back;
    readKnotList(in, c.degree, back);
    EXPECT_EQ(std::vector<double>(back.begin(), back.end()), c.flat);
  }
  // Five pairs end with one line break; six with breaks after the fifth and sixth.
  for (const auto& [count, breaks] : {std::pair{5, 2}, std::pair{6, 3}}) {
    KnotPairs pairs;
    for (int i = 0; i < count; ++i)
      pairs.emplace_back(double(i), 1);
    std::string text;
    AUXStreamOutTextOD out(text, 700, 1e-7);
    writeKnotList(out, pairs);
    std::size_t lines = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
      ++lines;
    EXPECT_EQ(lines, std::size_t(breaks)) << count;
    EXPECT_EQ(text.back(), '\n');
  }
}

TEST(AcisBSplineTest, HostileRecordsAreMalformed)
{
  const RecordCase curves[] = {
      {"degree 0", "nubs 0 open 2 0 1 1 1 0 0 0"},
      {"degree 1000", "nubs 1000 open 2 0 1000 1 1000 0 0 0"},
      {"negative degree", "nubs -3 open 2 0 1 1 1 0 0 0"},
      {"more pairs than input", "nubs 1 open 2000000000 0 1 1 1"},
      {"negative pair count", "nubs 1 open -2 0 1 1 1"},
      {"no pairs", "nubs 1 open 0 0 0 0"},
      {"multiplicity beyond degree + 1", "nubs 1 open 2 0 5 1 1 0 0 0 1 0 0"},
      {"multiplicity 0", "nubs 1 open 2 0 0 1 1 0 0 0 1 0 0"},
      {"huge multiplicity", "nubs 1 open 2 0 2000000000 1 1 0 0 0"},
      {"decreasing knots", "nubs 1 open 3 0 1 2 1 1 1 0 0 0 1 0 0 2 0 0"},
      {"too few control points", "nubs 3 open 2 0 1 1 1 0 0 0 1 0 0"},
      {"points missing", "nubs 1 open 2 0 1 1 1 0 0 0"},
      {"negative weight", "nurbs 1 open 2 0 1 1 1 0 0 0 1 1 0 0 -1"},
      {"zero weight", "nurbs 1 open 2 0 1 1 1 0 0 0 0 1 0 0 1"},
      {"unknown type", "bspline 1 open 2 0 1 1 1 0 0 0 1 1 0 0"},
      {"unknown form", "nubs 1 ajar 2 0 1 1 1 0 0 0 1 1 0 0"},
  };
  for (const RecordCase& c : curves)
    EXPECT_EQ(readText<BS3_Curve>(c.text, 700).code, kAcisMalformed) << c.what;
  const RecordCase surfaces[] = {
      {"degree 0 in v", "nubs 1 0 open open none none 1 1 0 1 0 1 0 0 0 1 0 0 0 1 0 1 1 1"},
      {"degree 1000 in u", "nubs 1000 1 open open none none 1 1 0 1 0 1 0 0 0 1 0 0 0 1 0 1 1 1"},
      {"u count beyond input", "nubs 1 1 open open none none 99999999 1 0 1 0 1"},
      {"a knot count that gives too few points", "nubs 1 1 open open none none 1 2 0 1 0 1 1 1 2 1 0 0 0 1 0 0"},
      {"fewer pairs than counted", "nubs 1 1 open open none none 2 3 0 1 1 1 0 1 1 1 0 0 0 1 0 0 0 1 0 1 1 0"},
      {"points missing", "nubs 1 1 open open none none 2 2 0 1 1 1 0 1 1 1 0 0 0 1 0 0"},
      {"negative weight", "nurbs 1 1 both open open none none 2 2 0 1 1 1 0 1 1 1 "
                          "0 0 0 -1 1 0 0 1 0 1 0 1 1 1 0 1"},
  };
  for (const RecordCase& c : surfaces)
    EXPECT_EQ(readText<BS3_Surface>(c.text, 700).code, kAcisMalformed) << c.what;
  EXPECT_EQ(readText<BS3_Surface>("nurbs 1 1 w open open none none 1 1 0 1 0 1", 700).code, kAcisInconsistent);
  EXPECT_EQ(readText<Summary_BS3_Curve>("2000000000 1 2", 700).code, kAcisMalformed);
  EXPECT_EQ(readText<Summary_BS3_Curve>("-1", 700).code, kAcisMalformed);
}
