#include "graphics/gi/QvGiXform.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeVector3d.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/RecordingGeometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

void expectPoint(const QvGePoint3d& actual, const QvGePoint3d& expected)
{
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
  EXPECT_NEAR(actual.z, expected.z, 1e-9);
}

void expectVector(const QvGeVector3d& actual, const QvGeVector3d& expected)
{
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
  EXPECT_NEAR(actual.z, expected.z, 1e-9);
}

QvGeMatrix4x4 scaling(double x, double y, double z)
{
  return QvGeMatrix4x4::scalingOf(QvGeVector3d(x, y, z), QvGePoint3d());
}

// The bits of every coordinate, so that NaNs and the signs of zeros compare too.
std::vector<std::uint64_t> bitsOf(const std::vector<QvGePoint3d>& points)
{
  std::vector<std::uint64_t> bits;
  for (const QvGePoint3d& p : points)
    for (const double value : {p.x, p.y, p.z})
      bits.push_back(std::bit_cast<std::uint64_t>(value));
  return bits;
}

// A transform stage between an entry point and a recording sink.
struct XformChain
{
  XformChain()
  {
    stage.inputSide().attachSource(entry);
    stage.outputSide().setTarget(sink);
  }
  QvGiConveyorGeometry& in() { return entry.geometry(); }

  QvGiConveyorEntryPoint entry;
  QvStaticRxObject<QvGiXform> stage;
  RecordingGeometry sink;
};

TEST(QvGiXformTest, MatricesAreClassifiedAndTheIdentityStepsOutOfTheChain)
{
  const struct
  {
    QvGeMatrix4x4 matrix;
    XformKind kind;
  } cases[] = {
      {QvGeMatrix4x4(), XformKind::Identity},
      {QvGeMatrix4x4::translationOf(QvGeVector3d(5e-11, 0, 0)), XformKind::Identity},
      {QvGeMatrix4x4::translationOf(QvGeVector3d(2e-10, 0, 0)), XformKind::Conformal},
      {QvGeMatrix4x4::rotationOf(kGePi / 2, QvGeVector3d(0, 0, 1), QvGePoint3d()) * scaling(2, 2, 2),
       XformKind::Conformal},
      {scaling(-1, 1, 1), XformKind::Conformal},
      {scaling(2, 1, 1), XformKind::General},
      {scaling(1, 1, 0), XformKind::General},
  };
  for (const auto& c : cases) {
    QvStaticRxObject<QvGiXform> stage;
    stage.setTransform(c.matrix);
    EXPECT_EQ(stage.kind(), c.kind);
  }

  XformChain chain;
  EXPECT_EQ(chain.entry.target(), &chain.sink);
  chain.stage.setTransform(QvGeMatrix4x4::translationOf(QvGeVector3d(1, 0, 0)));
  EXPECT_EQ(chain.entry.target(), static_cast<QvGiConveyorGeometry*>(&chain.stage));
  chain.stage.setTransform(QvGeMatrix4x4());
  EXPECT_EQ(chain.entry.target(), &chain.sink);
  chain.stage.setTransform(QvGeMatrix4x4::translationOf(QvGeVector3d(1, 0, 0)));
  // A change among active kinds rewires nothing; a new target reaches the sources of an
  // identity stage only.
  chain.stage.setTransform(scaling(2, 1, 1));
  EXPECT_EQ(chain.entry.target(), static_cast<QvGiConveyorGeometry*>(&chain.stage));
  const QvGePoint3d points[] = {{1, 2, 3}, {4, 5, 6}};
  chain.in().emitPolyline(2, points, nullptr, nullptr, 9);
  ASSERT_EQ(chain.sink.kinds(), "polyline");
  expectPoint(chain.sink[0].points[1], QvGePoint3d(8, 5, 6));
  EXPECT_EQ(chain.sink[0].marker, 9);
}

TEST(QvGiXformTest, ConformalMatricesKeepCirclesAndArcs)
{
  XformChain chain;
  const QvGeMatrix4x4 matrix = QvGeMatrix4x4::translationOf(QvGeVector3d(10, 0, 0)) *
                               QvGeMatrix4x4::rotationOf(kGePi / 2, QvGeVector3d(0, 0, 1), QvGePoint3d()) *
                               scaling(2, 2, 2);
  chain.stage.setTransform(matrix);
  const QvGeVector3d thickness(0, 0, 3);
  chain.in().emitCircle(QvGePoint3d(1, 0, 0), 1.5, QvGeVector3d(0, 0, 5), &thickness);
  chain.in().emitArc(QvGePoint3d(), 1, QvGeVector3d(0, 0, 1), QvGeVector3d(1, 0, 0), kGePi / 2, kGiArcChord, nullptr);
  chain.in().emitArc3Points(QvGePoint3d(1, 0, 0), QvGePoint3d(0, 1, 0), QvGePoint3d(-1, 0, 0), kGiArcSector, nullptr);
  ASSERT_EQ(chain.sink.kinds(), "circle,arc,arc3");
  const RecordedPrimitive& circle = chain.sink[0];
  expectPoint(circle.points[0], QvGePoint3d(10, 2, 0));
  EXPECT_DOUBLE_EQ(circle.radius, 3.0);
  expectVector(*circle.normal, QvGeVector3d(0, 0, 1));
  expectVector(*circle.extrusion, QvGeVector3d(0, 0, 6));
  const RecordedPrimitive& arc = chain.sink[1];
  EXPECT_DOUBLE_EQ(arc.radius, 2.0);
  expectVector(arc.startVector, QvGeVector3d(0, 2, 0));
  expectVector(arc.normal->unitCopy(), QvGeVector3d(0, 0, 1));
  EXPECT_DOUBLE_EQ(arc.sweep, kGePi / 2);
  EXPECT_EQ(arc.arcKind, kGiArcChord);
  EXPECT_EQ(chain.sink[2].arcKind, kGiArcSector);
  expectPoint(chain.sink[2].points[1], QvGePoint3d(8, 0, 0));

  // Mirrored, the rebuilt normal flips so the sweep still runs the right way.
  chain.sink.clear();
  chain.stage.setTransform(scaling(-1, 1, 1));
  chain.in().emitArc(QvGePoint3d(), 1, QvGeVector3d(0, 0, 1), QvGeVector3d(1, 0, 0), kGePi / 2, kGiArcSimple, nullptr);
  const RecordedPrimitive& mirrored = chain.sink[0];
  expectVector(mirrored.startVector, QvGeVector3d(-1, 0, 0));
  expectVector(mirrored.normal->unitCopy(), QvGeVector3d(0, 0, -1));
  // The end of the mirrored arc is the mirror of the original end, (0, 1).
  QvGeVector3d end = mirrored.startVector;
  end.rotateAbout(mirrored.sweep, *mirrored.normal);
  expectVector(end, QvGeVector3d(0, 1, 0));
}

TEST(QvGiXformTest, ArcsThatFailTheFitWithoutBeingCollinearBecomeTheirPolyline)
{
  XformChain chain;
  chain.stage.setTransform(scaling(2, 1, 1));
  // Bent by more than the collinearity test allows, too little for the bisectors to meet.
  const QvGePoint3d p1(0, 0, 0), p2(1000, 0, 0), p3(2000, 1e-9, 0);
  chain.in().emitCircle3Points(p1, p2, p3, nullptr);
  chain.in().emitArc3Points(p1, p2, p3, kGiArcSimple, nullptr);
  chain.in().emitArc3Points(p1, p2, p3, kGiArcChord, nullptr);
  ASSERT_EQ(chain.sink.kinds(), "polyline,polyline,polyline");
  // A circle keeps only its first point; an arc its three, closed when it is not simple.
  const std::size_t sizes[] = {1, 3, 4};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(chain.sink[i].points.size(), sizes[i]);
    expectPoint(chain.sink[i].points[0], QvGePoint3d(0, 0, 0));
    EXPECT_EQ(chain.sink[i].normal, std::nullopt);
  }
  expectPoint(chain.sink[1].points[2], QvGePoint3d(4000, 1e-9, 0));
  expectPoint(chain.sink[2].points[3], QvGePoint3d(0, 0, 0));
}

TEST(QvGiXformTest, GeneralMatricesTurnCirclesAndArcsIntoEllipsesOrPoints)
{
  XformChain chain;
  chain.stage.setTransform(scaling(2, 1, 1));
  chain.in().emitCircle(QvGePoint3d(1, 0, 0), 1.5, QvGeVector3d(0, 0, 1), nullptr);
  chain.in().emitCircle(QvGePoint3d(1, 1, 0), 0.0, QvGeVector3d(0, 0, 1), nullptr);
  chain.in().emitCircle3Points(QvGePoint3d(0, 0, 0), QvGePoint3d(1, 1, 0), QvGePoint3d(2, 2, 0), nullptr);
  chain.in().emitCircle3Points(QvGePoint3d(1, 1, 1), QvGePoint3d(1, 1, 1), QvGePoint3d(1, 1, 1), nullptr);
  chain.in().emitArc3Points(QvGePoint3d(0, 0, 0), QvGePoint3d(1, 0, 0), QvGePoint3d(3, 0, 0), kGiArcChord, nullptr);
  chain.in().emitArc3Points(QvGePoint3d(1, 0, 0), QvGePoint3d(0, 1, 0), QvGePoint3d(-1, 0, 0), kGiArcSimple, nullptr);
  chain.in().emitArc(QvGePoint3d(), 1, QvGeVector3d(0, 0, 1), QvGeVector3d(1, 0, 0), kGePi, kGiArcSector, nullptr);
  ASSERT_EQ(chain.sink.kinds(), "ellipticarc,polyline,polyline,polyline,polyline,ellipticarc,ellipticarc");

  const RecordedPrimitive& circle = chain.sink[0];
  EXPECT_NEAR(circle.ellipse->majorRadius(), 3.0, 1e-9);
  EXPECT_NEAR(circle.ellipse->minorRadius(), 1.5, 1e-9);
  expectPoint(circle.ellipse->centerPoint(), QvGePoint3d(2, 0, 0));
  ASSERT_EQ(circle.endPoints.size(), 2u);
  expectPoint(circle.endPoints[0], circle.endPoints[1]);
  EXPECT_EQ(circle.arcKind, kGiArcSimple);

  EXPECT_EQ(chain.sink[1].points.size(), 1u);
  expectPoint(chain.sink[1].points[0], QvGePoint3d(2, 1, 0));
  ASSERT_EQ(chain.sink[2].points.size(), 3u);
  expectPoint(chain.sink[2].points[2], QvGePoint3d(4, 2, 0));
  EXPECT_EQ(chain.sink[3].points.size(), 3u);
  // A chord-closed arc that cannot be fitted closes its polyline.
  ASSERT_EQ(chain.sink[4].points.size(), 4u);
  expectPoint(chain.sink[4].points[3], chain.sink[4].points[0]);

  const RecordedPrimitive& arc3 = chain.sink[5];
  ASSERT_EQ(arc3.endPoints.size(), 2u);
  expectPoint(arc3.endPoints[0], QvGePoint3d(2, 0, 0));
  expectPoint(arc3.endPoints[1], QvGePoint3d(-2, 0, 0));
  expectPoint(arc3.ellipse->evaluate((arc3.ellipse->startAngle() + arc3.ellipse->endAngle()) / 2),
              QvGePoint3d(0, 1, 0));
  EXPECT_TRUE(chain.sink[6].endPoints.empty());
  EXPECT_EQ(chain.sink[6].arcKind, kGiArcSector);
}

TEST(QvGiXformTest, NormalsAndExtrusions)
{
  XformChain chain;
  chain.stage.setTransform(scaling(1, 1, 0));
  const QvGePoint3d points[] = {{0, 0, 0}, {1, 0, 0}};
  const QvGeVector3d normal(0, 0, 1), tall(0, 0, 3), sideways(0, 3, 0);
  chain.in().emitPolyline(2, points, &normal, &tall, -1);
  chain.stage.setTransform(scaling(2, 2, 2));
  chain.in().emitPolyline(2, points, &normal, &tall, -1);
  chain.in().emitPolygon(2, points, &normal, &sideways);
  // Each normal is mapped afresh when it changes, and when the matrix does.
  const QvGeVector3d side(0, 1, 0);
  chain.in().emitPolyline(2, points, &side, nullptr, -1);
  chain.in().emitPolyline(2, points, &normal, nullptr, -1);
  chain.stage.setTransform(scaling(1, 1, 0));
  chain.in().emitPolyline(2, points, &normal, nullptr, -1);
  ASSERT_EQ(chain.sink.size(), 6u);
  EXPECT_FALSE(chain.sink[0].normal);
  EXPECT_FALSE(chain.sink[0].extrusion);
  expectVector(*chain.sink[1].normal, QvGeVector3d(0, 0, 1));
  expectVector(*chain.sink[1].extrusion, QvGeVector3d(0, 0, 6));
  expectVector(*chain.sink[2].extrusion, QvGeVector3d(0, 6, 0));
  ASSERT_TRUE(chain.sink[3].normal && chain.sink[4].normal);
  expectVector(*chain.sink[3].normal, QvGeVector3d(0, 1, 0));
  expectVector(*chain.sink[4].normal, QvGeVector3d(0, 0, 1));
  EXPECT_FALSE(chain.sink[5].normal);
}

TEST(QvGiXformTest, MirroringReversesShellLoopsAndTheirEdges)
{
  XformChain chain;
  chain.stage.setTransform(scaling(-1, 1, 1));
  const QvGePoint3d vertices[7] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}};
  const std::int32_t faces[] = {4, 0, 1, 2, 3, -3, 4, 5, 6};
  const std::uint16_t colors[] = {1, 2, 3, 4, 5, 6, 7};
  const std::int32_t markers[] = {10, 20, 30, 40, 50, 60, 70};
  EdgeAttributes edges;
  edges.colorIndices = colors;
  const QvGeVector3d faceNormal(0, 0, 1);
  FaceAttributes faceData;
  faceData.normals = &faceNormal;
  chain.in().emitShell(7, vertices, 9, faces, &edges, &faceData, nullptr);
  const RecordedPrimitive& shell = chain.sink.last();
  EXPECT_EQ(shell.faceList, (std::vector<std::int32_t>{4, 0, 3, 2, 1, -3, 4, 6, 5}));
  EXPECT_EQ(shell.edgeColors, (std::vector<std::uint16_t>{4, 3, 2, 1, 7, 6, 5}));
  ASSERT_EQ(shell.faceNormals.size(), 1u);
  expectVector(shell.faceNormals[0], QvGeVector3d(0, 0, 1));
  expectPoint(shell.points[1], QvGePoint3d(-4, 0, 0));

  // Not mirrored, the list passes as it is; a loop running past the list is refused.
  chain.stage.setTransform(scaling(2, 2, 2));
  edges.selectionMarkers = markers;
  chain.in().emitShell(7, vertices, 9, faces, &edges, nullptr, nullptr);
  EXPECT_EQ(chain.sink.last().faceList, (std::vector<std::int32_t>(std::begin(faces), std::end(faces))));
  chain.stage.setTransform(scaling(-2, 2, 2));
  const std::int32_t overrun[] = {4, 0, 1, 2};
  EXPECT_THROW(chain.in().emitShell(7, vertices, 4, overrun, nullptr, nullptr, nullptr), QvError);
}

TEST(QvGiXformTest, StackedStagesComposeTheirMatricesOnLightweightPolylines)
{
  QvGiConveyorEntryPoint entry;
  QvStaticRxObject<QvGiXform> first, second;
  RecordingGeometry sink;
  first.inputSide().attachSource(entry);
  second.inputSide().attachSource(first.outputSide());
  second.outputSide().setTarget(sink);
  const QvGeMatrix4x4 a = QvGeMatrix4x4::translationOf(QvGeVector3d(1, 2, 3));
  const QvGeMatrix4x4 b = scaling(2, 3, 4);
  const QvGeMatrix4x4 own = QvGeMatrix4x4::rotationOf(0.3, QvGeVector3d(0, 0, 1), QvGePoint3d());
  first.setTransform(a);
  second.setTransform(b);
  const QvGiPolyline* polyline = reinterpret_cast<const QvGiPolyline*>(&own);
  entry.geometry().emitLwPolyline(*polyline, &own, 1, 3);
  ASSERT_EQ(sink.kinds(), "lwpolyline");
  EXPECT_TRUE(sink[0].transform->equalWithin(b * a * own));
  EXPECT_EQ(sink[0].polyline, polyline);
  EXPECT_EQ(sink[0].firstSegment, 1u);
  EXPECT_EQ(sink[0].endSegment, 3u);

  // Text keeps its characters and style; u and v are mapped without normalising.
  sink.clear();
  QvGiTextStyle style;
  style.putTextSize(7);
  entry.geometry().emitText(QvGePoint3d(1, 1, 1), QvGeVector3d(1, 0, 0), QvGeVector3d(0, 1, 0), u"abc", 3, true, style,
                            nullptr);
  ASSERT_EQ(sink.kinds(), "text");
  expectPoint(sink[0].points[0], QvGePoint3d(4, 9, 16));
  expectVector(sink[0].u, QvGeVector3d(2, 0, 0));
  expectVector(sink[0].v, QvGeVector3d(0, 3, 0));
  EXPECT_EQ(sink[0].text, u"abc");
  EXPECT_EQ(sink[0].style->textSize, 7);
}

} // namespace

TEST(QvGiXformTest, StackedStagesMapEachPointAsTheyDoOneAfterTheOther)
{
  // Two stages in a row take both matrices in one pass; a stage that only passes on, put
  // between them, leaves each map to its own stage. Either way every coordinate has the
  // bits the two matrices' mapPoint give in turn, for points that are not finite or that
  // overflow too, with affine and projective matrices; arcs come out with the same bits.
  constexpr double inf = std::numeric_limits<double>::infinity();
  const std::vector<QvGePoint3d> points = {{1.25, -3.5, 0.0},    {-0.0, 0.0, -0.0}, {0.1, 0.2, 0.3},
                                           {1e308, -1e308, 0.0}, {inf, 0.0, 0.0},   {std::nan(""), 1.0, 2.0}};
  const QvGeMatrix4x4 turned = QvGeMatrix4x4::translationOf(QvGeVector3d(-7.5, 3.25, 0.0)) *
                               QvGeMatrix4x4::rotationOf(0.3, QvGeVector3d(0, 0, 1), QvGePoint3d());
  const QvGeMatrix4x4 device = QvGeMatrix4x4::translationOf(QvGeVector3d(640.5, 400.25, 0.0)) * scaling(3.7, -3.7, 3.7);
  QvGeMatrix4x4 projective = device;
  projective(3, 2) = -0.01;
  const struct
  {
    QvGeMatrix4x4 first;
    QvGeMatrix4x4 second;
  } cases[] = {{turned, device}, {turned, projective}, {projective, turned}};
  const QvGeVector3d normal(0.0, 0.6, 0.8), extrusion(0.0, 0.0, 2.0);
  for (const auto& c : cases) {
    QvGiConveyorEntryPoint entry, apartEntry;
    QvStaticRxObject<QvGiXform> first, second, apartFirst, apartSecond;
    QvStaticRxObject<QvGiConveyorStage> between;
    RecordingGeometry sink, apartSink;
    first.inputSide().attachSource(entry);
    second.inputSide().attachSource(first.outputSide());
    second.outputSide().setTarget(sink);
    apartFirst.inputSide().attachSource(apartEntry);
    between.inputSide().attachSource(apartFirst.outputSide());
    apartSecond.inputSide().attachSource(between.outputSide());
    apartSecond.outputSide().setTarget(apartSink);
    for (QvGiXform* stage : {&first, &apartFirst})
      stage->setTransform(c.first);
    for (QvGiXform* stage : {&second, &apartSecond})
      stage->setTransform(c.second);
    for (QvGiConveyorEntryPoint* in : {&entry, &apartEntry}) {
      in->geometry().emitPolyline(std::int32_t(points.size()), points.data(), &normal, &extrusion, 4);
      in->geometry().emitPolygon(std::int32_t(points.size()), points.data(), &normal, nullptr);
      in->geometry().emitArc(QvGePoint3d(2.5, -1.25, 0.0), 0.75, QvGeVector3d(0, 0, 1), QvGeVector3d(0.6, 0.8, 0.0),
                             1.5, kGiArcSimple, &extrusion);
    }
    std::vector<QvGePoint3d> expected;
    for (const QvGePoint3d& p : points)
      expected.push_back(c.second.mapPoint(c.first.mapPoint(p)));
    ASSERT_EQ(sink.kinds(), apartSink.kinds());
    ASSERT_EQ(sink.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(bitsOf(sink[i].points), bitsOf(expected));
      EXPECT_EQ(bitsOf(apartSink[i].points), bitsOf(expected));
      ASSERT_TRUE(sink[i].normal && apartSink[i].normal);
      EXPECT_EQ(bitsOf({QvGePoint3d() + *sink[i].normal}), bitsOf({QvGePoint3d() + *apartSink[i].normal}));
    }
    ASSERT_TRUE(sink[0].extrusion && apartSink[0].extrusion);
    EXPECT_EQ(bitsOf({QvGePoint3d() + *sink[0].extrusion}), bitsOf({QvGePoint3d() + *apartSink[0].extrusion}));
    EXPECT_EQ(sink[0].marker, 4);
    EXPECT_FALSE(sink[1].extrusion);
    // The arc: as an arc through conformal stages, else as an ellipse.
    const RecordedPrimitive &arc = sink[2], &apartArc = apartSink[2];
    const auto arcBits = [](const RecordedPrimitive& a) {
      std::vector<QvGePoint3d> values = a.points;
      values.push_back(QvGePoint3d(a.radius, a.sweep, 0.0) + a.startVector);
      values.push_back(QvGePoint3d() + a.normal.value_or(QvGeVector3d()));
      values.push_back(QvGePoint3d() + a.extrusion.value_or(QvGeVector3d()));
      if (a.ellipse)
        values.insert(values.end(), {a.ellipse->centerPoint(), QvGePoint3d() + a.ellipse->majorAxis(),
                                     QvGePoint3d() + a.ellipse->minorAxis()});
      return bitsOf(values);
    };
    EXPECT_EQ(arcBits(arc), arcBits(apartArc));
  }
}

TEST(QvGiXformTest, AStageFollowsItsTargetWhenTheNextStageStepsOutOrIsDetached)
{
  QvGiConveyorEntryPoint entry;
  QvStaticRxObject<QvGiXform> first, second;
  RecordingGeometry sink, other;
  first.inputSide().attachSource(entry);
  second.inputSide().attachSource(first.outputSide());
  second.outputSide().setTarget(sink);
  first.setTransform(QvGeMatrix4x4::translationOf(QvGeVector3d(1, 2, 3)));
  second.setTransform(scaling(2, 2, 2));
  const QvGePoint3d point(1, 1, 1);
  const auto draw = [&] { entry.geometry().emitPolyline(1, &point, nullptr, nullptr, -1); };
  draw();
  // The identity steps out of the chain: the first stage alone maps.
  second.setTransform(QvGeMatrix4x4());
  draw();
  second.setTransform(scaling(3, 3, 3));
  draw();
  // Detached and pointed elsewhere, the first stage no longer feeds the second.
  second.inputSide().detachSource(first.outputSide());
  first.outputSide().setTarget(other);
  draw();
  ASSERT_EQ(sink.size(), 3u);
  expectPoint(sink[0].points[0], QvGePoint3d(4, 6, 8));
  expectPoint(sink[1].points[0], QvGePoint3d(2, 3, 4));
  expectPoint(sink[2].points[0], QvGePoint3d(6, 9, 12));
  ASSERT_EQ(other.size(), 1u);
  expectPoint(other[0].points[0], QvGePoint3d(2, 3, 4));
}
