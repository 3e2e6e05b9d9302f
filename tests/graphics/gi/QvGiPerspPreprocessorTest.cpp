#include "graphics/gi/QvGiPerspPreprocessor.h"

#include "geometry/QvGeKnotSequence.h"
#include "graphics/gi/QvGiMetafile.h"
#include "graphics/gi/SimplifierProbe.h"

#include <gtest/gtest.h>

namespace {

struct PerspFixture
{
  PerspFixture()
  {
    stage->attachContext(&context);
    stage->inputSide().attachSource(source);
    stage->outputSide().setTarget(target);
  }
  QvGiConveyorGeometry& g() { return source.geometry(); }

  QvSmartPtr<QvGiPerspectivePreprocessor> stage = QvGiPerspectivePreprocessor::createObject();
  ProbeContext context;
  QvGiConveyorEntryPoint source;
  RecordingGeometry target;
};

TEST(QvGiPerspectivePreprocessorTest, DisabledStageStepsAside)
{
  PerspFixture f;
  EXPECT_TRUE(f.stage->isEnabled());
  EXPECT_EQ(f.source.target(), f.stage.get());
  f.stage->enable(false);
  EXPECT_EQ(f.source.target(), &f.target);
  f.g().emitCircle({0, 0, 0}, 1, {0, 0, 1}, nullptr);
  EXPECT_EQ(f.target.kinds(), "circle");
  f.stage->enable(true);
  EXPECT_EQ(f.source.target(), f.stage.get());
}

TEST(QvGiPerspectivePreprocessorTest, EnabledStageTessellatesCurvesAndPassesStraightEdges)
{
  PerspFixture f;
  f.g().emitCircle({0, 0, 0}, 1, {0, 0, 1}, nullptr);
  ASSERT_GE(f.target.size(), 1u);
  for (const RecordedPrimitive& piece : f.target.primitives()) {
    EXPECT_EQ(piece.kind, RecordedPrimitive::Polyline);
    EXPECT_EQ(piece.normal, std::nullopt);
    EXPECT_EQ(piece.marker, -1);
    EXPECT_GT(piece.points.size(), 8u);
  }
  f.target.clear();
  const QvGePoint3d points[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  const QvGeVector3d normal(0, 0, 1);
  f.g().emitPolyline(3, points, &normal, nullptr, 42);
  f.g().emitPolygon(3, points, &normal, nullptr);
  QvGeDoubleArray knots;
  for (double k : {0.0, 0.0, 1.0, 1.0})
    knots.append(k);
  QvGePoint3dArray controls;
  controls.append(points[0]);
  controls.append(points[1]);
  f.g().emitNurbs(QvGeNurbCurve3d(1, QvGeKnotSequence(knots), controls, QvGeDoubleArray()));
  QvStaticRxObject<QvGiMetafile> metafile;
  f.g().emitMetafile({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, metafile, true, true);
  EXPECT_EQ(f.target.kinds(), "polyline,polygon,nurbs");
  EXPECT_EQ(f.target[0].points.size(), 3u);
  EXPECT_EQ(f.target[0].marker, 42);
  EXPECT_EQ(f.target[0].normal, std::nullopt);
  EXPECT_EQ(f.target[1].normal, std::nullopt);
}

TEST(QvGiPerspectivePreprocessorTest, ExtrudedPolylinesBecomeWallsWithoutExtrusions)
{
  PerspFixture f;
  const QvGePoint3d points[2] = {{0, 0, 0}, {1, 0, 0}};
  const QvGeVector3d extrusion(0, 0, 2);
  f.g().emitPolyline(2, points, nullptr, &extrusion, -1);
  ASSERT_GE(f.target.size(), 1u);
  for (const RecordedPrimitive& piece : f.target.primitives())
    EXPECT_EQ(piece.extrusion, std::nullopt) << RecordingGeometry::kindName(piece.kind);
  // The walls reach up to the extrusion.
  double top = 0;
  for (const RecordedPrimitive& piece : f.target.primitives())
    for (const QvGePoint3d& p : piece.points)
      top = std::max(top, p.z);
  EXPECT_EQ(top, 2.0);
}

} // namespace
