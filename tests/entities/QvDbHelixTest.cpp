#include "entities/QvDbHelix.h"
#include "EntityTestSupport.h"
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCurve3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "graphics/gs/SampleDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// How far the rebuilt curve strays from the file's by the curve's distance query,
// relative to the radius, and how far the spline's length from the dump's.
constexpr double kRebuildTolerance = 1e-5;
constexpr double kLengthTolerance = 5e-3;

// The helix of a drawing: its only one.
QvSmartPtr<QvDbHelix> onlyHelix(QvDbDatabase* drawing)
{
  QvSmartPtr<QvDbHelix> found;
  int count = 0;
  for (const QvDbObjectId& id : blockEntityIds(drawing)) {
    if (QvSmartPtr<QvDbHelix> helix = QvDbHelix::cast(id.openObjectOrThrow(kForWrite).get())) {
      found = helix;
      ++count;
    }
  }
  EXPECT_EQ(count, 1);
  return found;
}

std::string number(double value)
{
  if (std::isnan(value))
    return "nan";
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string pointGroups(int code, const QvGePoint3d& p)
{
  return std::to_string(code) + "\n" + number(p.x) + "\n" + std::to_string(code + 10) + "\n" + number(p.y) + "\n" +
         std::to_string(code + 20) + "\n" + number(p.z) + "\n";
}

struct HelixText
{
  QvGePoint3d base{0, 0, 0};
  QvGePoint3d start{1, 0, 0};
  QvGePoint3d axis{0, 0, 1};
  double radius = 1.0;
  double turns = 1.0;
  double height = 1.0;
  bool counterClockwise = true;
};

// A HELIX record whose spline is the segment (0, 0, 0)-(1, 0, 0), then the parameters.
std::string helixDxf(const HelixText& h)
{
  return "0\nHELIX\n5\nAB\n100\nAcDbEntity\n8\n0\n100\nAcDbSpline\n70\n8\n71\n1\n72\n4\n73\n2\n40\n0\n40\n0\n40\n1\n"
         "40\n1\n10\n0\n20\n0\n30\n0\n10\n1\n20\n0\n30\n0\n100\nAcDbHelix\n90\n27\n91\n1\n" +
         pointGroups(10, h.base) + pointGroups(11, h.start) + pointGroups(12, h.axis) + "40\n" + number(h.radius) +
         "\n41\n" + number(h.turns) + "\n42\n" + number(h.height) + "\n290\n" + (h.counterClockwise ? "1" : "0") +
         "\n280\n0\n";
}

double offCurve(const QvGeCurve3d& curve, const QvGePoint3d& point)
{
  return curve.distanceToPoint(point);
}

using QvDbHelixTest = EntityTest;

struct SampleCase
{
  const char* file;
  const char* dump;
};

} // namespace

// Each sample's helix has its dump's parameters and length, and rebuilding its curve
// from them gives the stored spline again.
TEST_F(QvDbHelixTest, SampleHelicesHoldTheirParametersAndRebuildTheirSpline)
{
  const SampleCase cases[] = {{"2000/Helix.dwg", "2000/Helix.txt"},
                              {"2004/Helix.dwg", "2004/Helix.txt"},
                              {"2007/Helix.dwg", "2007/Helix.txt"},
                              {"2007/Helix.dxf", "2007/Helix.txt"}};
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.file);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(c.file);
    ASSERT_TRUE(drawing);
    const QvSmartPtr<QvDbHelix> helix = onlyHelix(drawing.get());
    ASSERT_TRUE(helix);
    auto dump = sampleDump(c.dump);
    expectDumpValue(helix->baseRadius(), dumpNumber(dump["BaseRadius"]), "BaseRadius");
    expectDumpValue(helix->radius(), dumpNumber(dump["TopRadius"]), "TopRadius");
    expectDumpValue(helix->turns(), dumpNumber(dump["Turns"]), "Turns");
    expectDumpValue(helix->turnHeight(), dumpNumber(dump["TurnHeight"]), "TurnHeight");
    expectDumpPoint(helix->axisBasePoint(), dump["Position"], "Position");
    double end = 0.0;
    double length = 0.0;
    ASSERT_EQ(helix->endParameter(end), eOk);
    ASSERT_EQ(helix->distanceForParameter(end, length), eOk);
    // The dump's length is the spiral's, measured by the saving program in its own way.
    EXPECT_NEAR(length, dumpNumber(dump["TotalLength"]), kLengthTolerance * length);

    // The file's curve is cubic pieces through the spiral's points with its derivatives
    // there; rebuilt on the file's angles it comes back along the whole spiral.
    const std::unique_ptr<QvGeCurve3d> stored = helix->worldCurve();
    const NurbsData storedData = nurbsOf(helix.get());
    ASSERT_EQ(helix->transformInPlace(QvGeMatrix4x4()), eOk);
    const std::unique_ptr<QvGeCurve3d> rebuilt = helix->worldCurve();
    // The same pieces with the same control points.
    const NurbsData rebuiltData = nurbsOf(helix.get());
    EXPECT_EQ(rebuiltData.knots, storedData.knots);
    ASSERT_EQ(rebuiltData.points.length(), storedData.points.length());
    for (std::uint32_t i = 0; i < storedData.points.length(); ++i)
      EXPECT_LT(rebuiltData.points[i].distance(storedData.points[i]), 1e-6) << i;
    QvGePoint3dArray samples;
    rebuilt->samplePointsByCount(60, samples);
    double farthest = 0.0;
    for (const QvGePoint3d& point : samples)
      farthest = std::max(farthest, offCurve(*stored, point));
    EXPECT_LT(farthest, kRebuildTolerance * helix->radius());
    QvGePoint3d storedEnd;
    QvGePoint3d rebuiltEnd;
    ASSERT_TRUE(stored->getEndPoint(storedEnd));
    ASSERT_TRUE(rebuilt->getEndPoint(rebuiltEnd));
    EXPECT_LT(storedEnd.distance(rebuiltEnd), 1e-6);
    ASSERT_TRUE(stored->getStartPoint(storedEnd));
    ASSERT_TRUE(rebuilt->getStartPoint(rebuiltEnd));
    EXPECT_LT(storedEnd.distance(rebuiltEnd), 1e-6);
    EXPECT_EQ(helix->splineFlags() & (kSplineHasFitData | kSplineHelixRebuilt), kSplineHelixRebuilt);
  }
}

// The helix goes through DWG of every release that has it and through DXF with its
// parameters and its curve.
TEST_F(QvDbHelixTest, FilesKeepTheParametersAndTheCurve)
{
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("2007/Helix.dwg");
  ASSERT_TRUE(drawing);
  const QvSmartPtr<QvDbHelix> helix = onlyHelix(drawing.get());
  ASSERT_TRUE(helix);
  const NurbsData stored = nurbsOf(helix.get());
  const auto expectSame = [&](const QvDbHelix* copy) {
    EXPECT_LT(copy->axisBasePoint().distance(helix->axisBasePoint()), 1e-12);
    EXPECT_LT(copy->startPoint().distance(helix->startPoint()), 1e-12);
    EXPECT_EQ(copy->axisVector(), helix->axisVector());
    EXPECT_EQ(copy->radius(), helix->radius());
    EXPECT_EQ(copy->turns(), helix->turns());
    EXPECT_EQ(copy->turnHeight(), helix->turnHeight());
    EXPECT_EQ(copy->isCounterClockwise(), helix->isCounterClockwise());
    const NurbsData data = nurbsOf(copy);
    ASSERT_EQ(data.points.length(), stored.points.length());
    for (std::uint32_t i = 0; i < stored.points.length(); ++i)
      EXPECT_NEAR(data.points[i].distance(stored.points[i]), 0.0, 1e-9);
  };
  for (const int version : {kDwgR2000, kDwgR2004, kDwgR2007}) {
    SCOPED_TRACE(version);
    expectSame(throughDwg(helix.get(), version).get());
  }
  for (const DxfForm form : {DxfForm::text, DxfForm::binary}) {
    const QvSmartPtr<QvDbHelix> copy = throughDxf(helix.get(), form);
    expectSame(copy.get());
  }
}

// The curve goes through 8 points a turn and the last, at steps of the turn's eighth,
// widening linearly from the start point's distance to the radius and rising by the
// turn height a turn; a clockwise helix turns the other way from the same start.
TEST_F(QvDbHelixTest, RebuildMakesTheCurveFromTheParameters)
{
  struct Case
  {
    HelixText text;
    int points;
  };
  const Case cases[] = {
      {{}, 9},
      {{.turns = 2.5, .height = 0.5}, 21},
      {{.start = QvGePoint3d(1, 0, 0), .radius = 2.0}, 9},
      {{.base = QvGePoint3d(5, 5, 1),
        .start = QvGePoint3d(5, 8, 4),
        .axis = QvGePoint3d(0, 0, 2),
        .radius = 3.0,
        .turns = 1.5,
        .height = 2.0},
       13},
      {{.radius = 1.5, .counterClockwise = false}, 9},
      {{.base = QvGePoint3d(1, 2, 3),
        .start = QvGePoint3d(1, 2, 5),
        .axis = QvGePoint3d(1, 0, 0),
        .radius = 2.0,
        .turns = 2.0,
        .height = 0.25},
       17},
  };
  for (const Case& c : cases) {
    const HelixText& h = c.text;
    SCOPED_TRACE(c.points);
    const QvSmartPtr<QvDbHelix> helix = fromDxfText<QvDbHelix>(helixDxf(h));
    ASSERT_EQ(lastResult(), eOk);
    ASSERT_EQ(helix->transformInPlace(QvGeMatrix4x4()), eOk);
    const std::unique_ptr<QvGeCurve3d> curve = helix->worldCurve();
    ASSERT_TRUE(curve);
    // A cubic piece between each two points: two control points a piece and the ends.
    EXPECT_EQ(helix->numControlPoints(), 2 * c.points);
    const QvGeVector3d axis = (h.axis - QvGePoint3d()).unitCopy();
    const QvGeVector3d fromAxis = h.start - h.base - axis * (h.start - h.base).dot(axis);
    const double r0 = fromAxis.norm();
    const QvGeVector3d across = axis.cross(fromAxis).unitCopy() * (h.counterClockwise ? 1.0 : -1.0);
    for (int k = 0; k < c.points; ++k) {
      const double angle = k * kGePi / 4.0;
      const double r = r0 + (h.radius - r0) * angle / (2.0 * kGePi * h.turns);
      const QvGePoint3d expected = h.base + fromAxis.unitCopy() * (r * std::cos(angle)) +
                                   across * (r * std::sin(angle)) + axis * (h.height * angle / (2.0 * kGePi));
      EXPECT_LT(offCurve(*curve, expected), 1e-7) << k;
    }
  }
}

// A uniform scale doubles the radius, the turn height and the start's distance from the
// axis; a mirror turns the direction; a non-uniform scale changes nothing; a helix made
// in memory, or read without its parameters, has none to rebuild from and keeps its curve.
TEST_F(QvDbHelixTest, TransformationsMoveTheParameters)
{
  const HelixText text{.start = QvGePoint3d(1.5, 0, 0), .radius = 2.0, .turns = 2.0, .height = 0.5};
  const QvSmartPtr<QvDbHelix> scaled = fromDxfText<QvDbHelix>(helixDxf(text));
  ASSERT_EQ(scaled->transformInPlace(QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d(0, 0, 0))), eOk);
  EXPECT_NEAR(scaled->radius(), 4.0, 1e-12);
  EXPECT_NEAR(scaled->turnHeight(), 1.0, 1e-12);
  EXPECT_NEAR(scaled->baseRadius(), 3.0, 1e-12);
  EXPECT_TRUE(scaled->isCounterClockwise());
  QvGePoint3d end;
  ASSERT_EQ(scaled->endPointOut(end), eOk);
  EXPECT_LT(end.distance(QvGePoint3d(4, 0, 2)), 1e-9);

  const QvSmartPtr<QvDbHelix> mirrored = fromDxfText<QvDbHelix>(helixDxf(text));
  QvGeMatrix4x4 mirror;
  mirror.assignMirroring(QvGePlane::zxPlane);
  ASSERT_EQ(mirrored->transformInPlace(mirror), eOk);
  EXPECT_FALSE(mirrored->isCounterClockwise());
  const std::unique_ptr<QvGeCurve3d> curve = mirrored->worldCurve();
  // The quarter turn of the original lay at +y: the mirror's lies at -y.
  const double r = 1.5 + 0.5 * 0.25 / 2.0;
  EXPECT_LT(offCurve(*curve, QvGePoint3d(0, -r, 0.125)), 1e-7);

  const QvSmartPtr<QvDbHelix> stretched = fromDxfText<QvDbHelix>(helixDxf(text));
  const NurbsData before = nurbsOf(stretched.get());
  EXPECT_EQ(stretched->transformInPlace(QvGeMatrix4x4::scalingOf(QvGeVector3d(1, 2, 1), QvGePoint3d())),
            eCannotScaleNonUniformly);
  EXPECT_EQ(stretched->radius(), 2.0);
  EXPECT_EQ(nurbsOf(stretched.get()).points.length(), before.points.length());

  const QvSmartPtr<QvDbHelix> made = QvDbHelix::makeObject();
  made->putNurbsData(1, false, false, false, {QvGePoint3d(0, 0, 0), QvGePoint3d(1, 0, 0)}, {0, 0, 1, 1}, {});
  ASSERT_EQ(made->transformInPlace(QvGeMatrix4x4::translationOf(QvGeVector3d(0, 0, 5))), eOk);
  EXPECT_TRUE(made->axisBasePoint().coincides(QvGePoint3d(0, 0, 5)));
  EXPECT_TRUE(nurbsOf(made.get()).points[1].coincides(QvGePoint3d(1, 0, 0)));

  // Neither has a HELIX record without its own section: its spline is not replaced by
  // a helix of the default parameters.
  std::string bareText = helixDxf(text);
  bareText.erase(bareText.find("100\nAcDbHelix"));
  const QvSmartPtr<QvDbHelix> bare = fromDxfText<QvDbHelix>(bareText);
  ASSERT_TRUE(bare);
  ASSERT_EQ(bare->transformInPlace(QvGeMatrix4x4::translationOf(QvGeVector3d(0, 0, 5))), eOk);
  const NurbsData kept = nurbsOf(bare.get());
  ASSERT_EQ(kept.points.length(), 2u);
  EXPECT_TRUE(kept.points[1].coincides(QvGePoint3d(1, 0, 0)));
}

// Turns that give no curve or too many points and parameters that are not numbers
// answer eInvalidInput at once and keep the stored spline and parameters.
TEST_F(QvDbHelixTest, HostileParametersKeepTheStoredSpline)
{
  const HelixText cases[] = {{.turns = 0.0}, {.turns = 1e8},  {.turns = -3.0},
                             {.turns = NAN}, {.radius = NAN}, {.axis = QvGePoint3d(0, 0, NAN)}};
  for (const HelixText& h : cases) {
    SCOPED_TRACE(helixDxf(h));
    const QvSmartPtr<QvDbHelix> helix = fromDxfText<QvDbHelix>(helixDxf(h));
    ASSERT_EQ(lastResult(), eOk);
    EXPECT_EQ(helix->transformInPlace(QvGeMatrix4x4::translationOf(QvGeVector3d(1, 0, 0))), eInvalidInput);
    EXPECT_EQ(helix->axisBasePoint().distance(h.base), 0.0);
    const NurbsData data = nurbsOf(helix.get());
    ASSERT_EQ(data.points.length(), 2u);
    EXPECT_TRUE(data.points[1].coincides(QvGePoint3d(1, 0, 0)));
  }
}

// The helix explodes into a plain spline of its curve, which also stands for it in
// releases without helices.
TEST_F(QvDbHelixTest, ExplodesIntoItsSpline)
{
  const QvSmartPtr<QvDbHelix> helix = fromDxfText<QvDbHelix>(helixDxf({.turns = 1.5}));
  ASSERT_EQ(helix->transformInPlace(QvGeMatrix4x4()), eOk);
  QvArray<QvRxObjectPtr> pieces;
  ASSERT_EQ(helix->explode(pieces), eOk);
  ASSERT_EQ(pieces.length(), 1u);
  const QvSmartPtr<QvDbSpline> spline = QvDbSpline::cast(pieces[0].get());
  ASSERT_TRUE(spline);
  EXPECT_FALSE(QvDbHelix::cast(spline.get()));
  const NurbsData from = nurbsOf(helix.get());
  const NurbsData to = nurbsOf(spline.get());
  EXPECT_EQ(to.degree, from.degree);
  ASSERT_EQ(to.points.length(), from.points.length());
  for (std::uint32_t i = 0; i < from.points.length(); ++i)
    EXPECT_EQ(to.points[i].distance(from.points[i]), 0.0);
  ASSERT_EQ(to.knots.length(), from.knots.length());

  for (const auto& [version, replaced] : {std::pair{kDwgR14, true}, {kDwgR12, false}, {kDwgR2000, false}}) {
    QvSmartPtr<QvDbObject> replacement;
    QvDbObjectId existing;
    helix->versionReplacement(version, replacement, existing);
    EXPECT_EQ(bool(QvDbSpline::cast(replacement.get())), replaced) << version;
  }
}

namespace {

using HelixRenderTest = SampleDeviceTest;

} // namespace

// The sample's helix draws as its spline: pixels lie along the curve's samples.
TEST_F(HelixRenderTest, SampleHelixDrawsItsSpiral)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("2007/Helix.dwg");
  ASSERT_TRUE(drawing);
  const QvSmartPtr<QvDbHelix> helix = onlyHelix(drawing.get());
  ASSERT_TRUE(helix);
  const Rendering rendering = renderDrawable(drawing.get(), helix.get(), 300, 300, [](const QvGeExtents3d& extents) {
    const QvGeVector3d size = extents.maxPoint() - extents.minPoint();
    return Placement{extents.minPoint() + size / 2.0, size.x * 1.1, size.y * 1.1};
  });
  const std::unique_ptr<QvGeCurve3d> curve = helix->worldCurve();
  ASSERT_TRUE(curve);
  constexpr int kSamples = 200;
  QvGePoint3dArray samples;
  curve->samplePointsByCount(kSamples, samples);
  ASSERT_EQ(samples.length(), std::uint32_t(kSamples));
  int drawn = 0;
  for (const QvGePoint3d& point : samples) {
    const QvGePoint2d at = rendering.devicePoint(point);
    bool near = false;
    for (int dy = -1; dy <= 1 && !near; ++dy)
      for (int dx = -1; dx <= 1 && !near; ++dx)
        near = rendering.at(int(std::floor(at.x)) + dx, int(std::floor(at.y)) + dy);
    drawn += near ? 1 : 0;
  }
  EXPECT_GE(drawn, kSamples * 95 / 100);
}
