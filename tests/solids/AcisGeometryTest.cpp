// Curve and surface records as definitions: fields at each version boundary, the
// samples' geometry, surface kinds and closest points, and hostile records.
#include "AcisSamples.h"
#include "AcisSubtypeFixtures.h"
#include "QvTestSupport.h"

#include "geometry/QvGeAngle.h"
#include "solids/acis/AcisError.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisSubtypeBases.h"
#include "solids/acis/AcisTopology.h"

#include "geometry/QvGeSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace ACIS;

namespace {

template <class T> T* firstOf(const File& model)
{
  for (int i = 0; i < model.entityCount(); ++i)
    if (auto* entity = dynamic_cast<T*>(model.entityAt(i)))
      return entity;
  return nullptr;
}

struct GeometryRecordCase
{
  std::int32_t version;
  const char* record;
};

// Each kind at the versions where its fields change.
constexpr GeometryRecordCase kRecords[] = {
    {105, "plane-surface $-1 1 2 3 0 0 1 0 1 0 1 #"},
    {105, "ellipse-curve $-1 0 0 0 0 0 1 2 0 0 0.5 #"},
    {105, "intcurve-curve $-1 0 { exactcur nullbs 0 null_surface null_surface nullbs nullbs } #"},
    {106, "plane-surface $-1 1 2 3 0 0 1 0 1 0 1 0 0 0 0 #"},
    {106, "straight-curve $-1 0 0 0 1 0 0 1 -2 1 3 #"},
    {106, "cone-surface $-1 0 0 0 0 0 1 2 0 0 0.5 0 0 -0.6 0.8 0 0 0 0 0 #"},
    {399, "cone-surface $-1 0 0 0 0 0 1 2 0 0 0.5 I I -0.6 0.8 forward I I I I #"},
    {400, "cone-surface $-1 0 0 0 0 0 1 2 0 0 0.5 I I -0.6 0.8 3 reversed I I F 0 F 2 #"},
    {400, "sphere-surface $-1 1 2 3 -4 1 0 0 0 0 1 reverse_v I I I I #"},
    {400, "torus-surface $-1 0 0 0 0 0 1 5 1 1 0 0 forward_v I I I I #"},
    {700, "ellipse-curve $-1 -1 $-1 1 1 1 0 0 1 0 3 0 0.25 F 0 F 1.5 #"},
    {700, "spline-surface $-1 -1 $-1 forward { kept_sur 1 { nested 2 } } I I I I #"},
    {700, "intcurve-curve $-1 -1 $-1 reversed { exactcur full nullbs 0 null_surface null_surface nullbs nullbs I I 0 0 0 "
          "F 0 F 1 } F 0 F 1 #"},
    {20800, "asmheader $-1 -1 @5 223.0 #\nplane-surface $-1 -1 $-1 0 0 0 0 0 1 1 0 0 forward_v I I I I #"},
};

} // namespace

TEST(AcisGeometryTest, RecordsRoundTripAtEachVersionBoundary)
{
  for (const GeometryRecordCase& c : kRecords) {
    const std::string sat = satOf(c.version, std::string(c.record) + "\n");
    File model;
    ASSERT_EQ(readInto(model, sat), 0) << c.record;
    const auto* entity = dynamic_cast<const GeometryEntity*>(model.entityAt(model.entityCount() - 1));
    ASSERT_NE(entity, nullptr) << c.record;
    EXPECT_EQ(entity->unknownPart(), nullptr) << c.record;
    std::string difference;
    const std::string text = written(model, std::uint32_t(c.version) | kTypeText);
    EXPECT_TRUE(sameTokens(recordsOf(text), recordsOf(sat), &difference)) << c.record << " " << difference;
    // The binary form reads back to the same text.
    const std::string binary = written(model, std::uint32_t(c.version) | kTypeBinary);
    File again;
    ASSERT_EQ(readInto(again, binary), 0) << c.record;
    EXPECT_TRUE(
        sameTokens(recordsOf(written(again, std::uint32_t(c.version) | kTypeText)), recordsOf(sat), &difference))
        << c.record << " binary " << difference;
  }
  // Below the model's versions, the definitions alone: no axes, flags or reversal.
  File model;
  for (const char* fields :
       {"plane 1 2 3 0 0 1", "sphere 1 2 3 4", "torus 0 0 0 0 0 1 5 1", "cone 0 0 0 0 0 1 2 0 0 0.5 0 1"}) {
    const std::vector<std::uint8_t> bytes = bytesOf(std::string(fields) + " #");
    ByteSource source(bytes);
    AUXStreamInTextOD in(source, 102);
    std::unique_ptr<SurfaceDef> definition = readSurfaceDef(model, in);
    std::string text;
    AUXStreamOutTextOD out(text, 102, 1e-7);
    writeSurfaceDef(*definition, out);
    std::string difference;
    EXPECT_TRUE(
        sameTokens(recordTokens("102 0 1 0\n" + text), recordTokens(std::string("102 0 1 0\n") + fields), &difference))
        << fields << " " << difference;
  }
  // Intersection curves need version 103.
  const std::vector<std::uint8_t> bytes = bytesOf("intcurve 0 { exact_int_cur 1 2 } #");
  ByteSource source(bytes);
  AUXStreamInTextOD in(source, 102);
  EXPECT_EQ(errorCodeOf([&] { readCurveDef(model, in); }), kAcisInconsistent);
}

TEST(AcisGeometryTest, FieldsOfTheKinds)
{
  File model;
  ASSERT_EQ(readInto(model, satOf(399, "cone-surface $-1 0 0 0 0 0 1 2 0 0 0.5 I I -0.6 0.8 forward I I I I #\n")), 0);
  const auto* cone = firstOf<Cone>(model);
  ASSERT_NE(cone, nullptr);
  // Before 400 the u scale is the base ellipse's major radius.
  EXPECT_EQ(cone->definition().uScale(), 2.0);
  EXPECT_EQ(cone->definition().geKind(), kSurfaceEllipCone);
  File ellipseModel;
  ASSERT_EQ(readInto(ellipseModel, satOf(700, "ellipse-curve $-1 -1 $-1 1 1 1 0 0 1 0 3 0 0.25 F 0 F 1.5 #\n")), 0);
  const auto* ellipse = firstOf<Ellipse>(ellipseModel);
  ASSERT_NE(ellipse, nullptr);
  const EllipseDef& arc = ellipse->definition();
  // A read ellipse is whole; the range carries the bounds.
  EXPECT_EQ(arc.arc().startAngle(), 0.0);
  EXPECT_NEAR(arc.arc().sweep(), 2 * kGePi, 1e-15);
  EXPECT_TRUE(arc.range().isBounded());
  EXPECT_EQ(arc.range().upper, 1.5);
  EXPECT_NEAR(arc.arc().minorRadius(), 0.75, 1e-15);
  const QvGePoint3d quarter = arc.evaluate(kGePi / 2);
  // The minor axis is normal x major: (-0.75, 0, 0).
  EXPECT_NEAR(quarter.x, 0.25, 1e-12);
  EXPECT_NEAR(quarter.y, 1.0, 1e-12);
  EXPECT_NEAR(arc.paramOf(quarter), kGePi / 2, 1e-12);
  EXPECT_TRUE(arc.isPeriodic());

  // Cone kinds by sine, cosine and the base's roundness.
  struct KindCase
  {
    const char* ratio;
    const char* sine;
    const char* cosine;
    int kind;
  };
  const KindCase kinds[] = {
      {"1", "0", "1", kSurfaceCylinder}, {"0.5", "0", "-1", kSurfaceEllipCylinder},
      {"1", "0.6", "0.8", kSurfaceCone}, {"0.5", "0.6", "0.8", kSurfaceEllipCone},
      {"1", "1", "0", kSurfacePlane},
  };
  for (const KindCase& c : kinds) {
    File cones;
    const std::string record = std::string("cone-surface $-1 -1 $-1 0 0 0 0 0 1 1 0 0 ") + c.ratio + " I I " + c.sine +
                               " " + c.cosine + " 1 forward I I I I #\n";
    ASSERT_EQ(readInto(cones, satOf(700, record)), 0) << record;
    EXPECT_EQ(firstOf<Cone>(cones)->definition().geKind(), c.kind) << record;
  }

  // The tube range of spindle tori.
  struct TorusCase
  {
    double major, minor, lower, upper;
  };
  const double t = std::acos(2.0 / 3.0);
  const TorusCase tori[] = {{2, 3, t - kGePi, kGePi - t}, {-2, 3, -t, t}, {5, 1, -kGePi, kGePi}};
  for (const TorusCase& c : tori) {
    File torusModel;
    const std::string record = "torus-surface $-1 -1 $-1 0 0 0 0 0 1 " + std::to_string(c.major) + " " +
                               std::to_string(c.minor) + " 1 0 0 forward_v I I I I #\n";
    ASSERT_EQ(readInto(torusModel, satOf(700, record)), 0);
    double lower = 0.0, upper = 0.0;
    firstOf<Torus>(torusModel)->definition().tubeRange(lower, upper);
    EXPECT_NEAR(lower, c.lower, 1e-15) << c.major;
    EXPECT_NEAR(upper, c.upper, 1e-15) << c.major;
  }
}

TEST(AcisGeometryTest, SurfacesGiveGeometryAndClosestPoints)
{
  File model;
  ASSERT_EQ(readInto(model, satOf(700, "plane-surface $-1 -1 $-1 1 2 3 0 0 2 0 1 0 forward_v I I I I #\n"
                                       "sphere-surface $-1 -1 $-1 1 2 3 -4 1 0 0 0 0 1 forward_v I I I I #\n"
                                       "torus-surface $-1 -1 $-1 0 0 0 0 0 1 5 1 1 0 0 forward_v I I I I #\n")),
            0);
  const PlaneDef& plane = firstOf<Plane>(model)->definition();
  const std::unique_ptr<QvGeSurface> planeGeometry(plane.makeGeSurface());
  ASSERT_NE(planeGeometry, nullptr);
  // u along the stored u direction, v along normal x u.
  const QvGePoint3d at = planeGeometry->evaluate(QvGePoint2d(2, 3));
  EXPECT_NEAR(at.x, 1 - 3, 1e-12);
  EXPECT_NEAR(at.y, 2 + 2, 1e-12);
  EXPECT_NEAR(at.z, 3, 1e-12);
  QvGePoint3d closest;
  ASSERT_TRUE(plane.closestPoint(QvGePoint3d(7, 8, 9), closest));
  EXPECT_NEAR(closest.z, 3, 1e-12);
  EXPECT_NEAR(closest.x, 7, 1e-12);

  // The plane's patch over bounded ranges; an unbounded range gives none.
  BS3_Surface patch;
  EXPECT_FALSE(plane.makeApproximation(patch, unboundedRange(), QvGeParamRange(0, 1)));
  ASSERT_TRUE(plane.makeApproximation(patch, QvGeParamRange(-1, 2), QvGeParamRange(0, 4)));
  for (double u : {-1.0, 0.5, 2.0})
    for (double v : {0.0, 1.0, 4.0}) {
      const QvGePoint3d expected = planeGeometry->evaluate(QvGePoint2d(u, v));
      const QvGePoint3d actual = patch.evaluate(QvGePoint2d(u, v));
      EXPECT_NEAR(actual.x, expected.x, 1e-12);
      EXPECT_NEAR(actual.y, expected.y, 1e-12);
      EXPECT_NEAR(actual.z, expected.z, 1e-12);
    }

  const SphereDef& sphere = firstOf<Sphere>(model)->definition();
  EXPECT_EQ(sphere.geKind(), kSurfaceSphere);
  ASSERT_TRUE(sphere.closestPoint(QvGePoint3d(1, 2, 13), closest));
  EXPECT_NEAR(closest.z, 7, 1e-12);
  EXPECT_FALSE(sphere.closestPoint(QvGePoint3d(1, 2, 3), closest));
  const std::unique_ptr<QvGeSurface> sphereGeometry(sphere.makeGeSurface());
  ASSERT_NE(sphereGeometry, nullptr);
  const QvGePoint3d onSphere = sphereGeometry->evaluate(QvGePoint2d(0.3, 1.1));
  EXPECT_NEAR((onSphere - QvGePoint3d(1, 2, 3)).norm(), 4.0, 1e-12);

  const TorusDef& torus = firstOf<Torus>(model)->definition();
  ASSERT_TRUE(torus.closestPoint(QvGePoint3d(0, 10, 0), closest));
  EXPECT_NEAR(closest.y, 6, 1e-12);
  EXPECT_FALSE(torus.closestPoint(QvGePoint3d(0, 0, 4), closest));
  EXPECT_FALSE(torus.closestPoint(QvGePoint3d(5, 0, 0), closest));
}

TEST(AcisGeometryTest, SpheresAndToriApproximateAsRevolutions)
{
  // Each approximation's points, over its whole envelope, lie on the surface: at the
  // radius from a sphere's centre, at the minor radius from a torus's tube circle.
  struct Case
  {
    const char* record;
    std::function<double(const QvGePoint3d&)> distanceOff;
  };
  const auto offTorus = [](double major, double minor) {
    return [=](const QvGePoint3d& p) {
      const double across = std::hypot(p.x, p.y);
      return std::min(std::abs(std::hypot(across - std::abs(major), p.z) - minor),
                      std::abs(std::hypot(across + std::abs(major), p.z) - minor));
    };
  };
  const Case cases[] = {
      {"sphere-surface $-1 -1 $-1 1 2 3 -4 1 0 0 0 0 1 forward_v I I I I #",
       [](const QvGePoint3d& p) { return std::abs((p - QvGePoint3d(1, 2, 3)).norm() - 4); }},
      {"sphere-surface $-1 -1 $-1 0 0 0 2 0 1 0 1 0 0 forward_v I I I I #",
       [](const QvGePoint3d& p) { return std::abs((p - QvGePoint3d()).norm() - 2); }},
      {"torus-surface $-1 -1 $-1 0 0 0 0 0 1 5 1 1 0 0 forward_v I I I I #", offTorus(5, 1)},
      {"torus-surface $-1 -1 $-1 0 0 0 0 0 1 2 3 1 0 0 forward_v I I I I #", offTorus(2, 3)},
      {"torus-surface $-1 -1 $-1 0 0 0 0 0 1 -2 3 1 0 0 forward_v I I I I #", offTorus(-2, 3)},
      {"torus-surface $-1 -1 $-1 0 0 0 0 0 1 5 -1 1 0 0 forward_v I I I I #", offTorus(5, 1)},
  };
  for (const Case& c : cases) {
    File model;
    ASSERT_EQ(readInto(model, satOf(700, std::string(c.record) + "\n")), 0) << c.record;
    const SurfaceDef& definition = allOf<Surface>(model).front()->definition();
    BS3_Surface surface;
    ASSERT_TRUE(definition.makeApproximation(surface, unboundedRange(), unboundedRange())) << c.record;
    EXPECT_EQ(surface.typeName(), "nurbs");
    QvGeParamRange u, v;
    surface.getParamRanges(u, v);
    for (int i = 0; i <= 10; ++i)
      for (int j = 0; j <= 10; ++j) {
        const QvGePoint3d p = surface.evaluate(
            QvGePoint2d(u.lower + (u.upper - u.lower) * i / 10, v.lower + (v.upper - v.lower) * j / 10));
        EXPECT_NEAR(c.distanceOff(p), 0.0, 1e-9) << c.record << " " << i << " " << j;
      }
    // Written as a B-spline record and read back, the surface is the same.
    std::string text;
    AUXStreamOutTextOD out(text, 700, 1e-7);
    surface.write(out);
    const std::vector<std::uint8_t> bytes = bytesOf(text + " #");
    ByteSource source(bytes);
    AUXStreamInTextOD in(source, 700);
    BS3_Surface back;
    back.read(in);
    const QvGePoint3d middle = surface.evaluate(QvGePoint2d((u.lower + u.upper) / 2, (v.lower + v.upper) / 3));
    EXPECT_NEAR((back.evaluate(QvGePoint2d((u.lower + u.upper) / 2, (v.lower + v.upper) / 3)) - middle).norm(), 0.0,
                1e-12);
  }
}

TEST(AcisGeometryTest, ConesApproximateAsRowsOfSections)
{
  // Over u from 0 to an end: radius against height, and whether a row collapsed into
  // the apex.
  struct Case
  {
    const char* record;
    double uEnd;
    double (*radiusAt)(double z);
    bool apexRow;
  };
  const Case cases[] = {
      {"cone-surface $-1 -1 $-1 0 0 0 0 0 1 2 0 0 1 I I 0 1 2 forward I I I I #", 3, [](double) { return 2.0; }, false},
      {"cone-surface $-1 -1 $-1 0 0 0 0 0 1 1 0 0 1 I I -0.6 0.8 1 forward I I I I #", 1,
       [](double z) { return 1 - 0.75 * z; }, false},
      {"cone-surface $-1 -1 $-1 0 0 0 0 0 1 1 0 0 1 I I -0.6 0.8 1 forward I I I I #", 1 / 0.6,
       [](double z) { return 1 - 0.75 * z; }, true},
  };
  for (const Case& c : cases) {
    File model;
    ASSERT_EQ(readInto(model, satOf(700, std::string(c.record) + "\n")), 0) << c.record;
    const ConeDef& cone = allOf<Cone>(model).front()->definition();
    BS3_Surface surface;
    EXPECT_FALSE(cone.makeApproximation(surface, unboundedRange(), QvGeParamRange(0, 1)));
    ASSERT_TRUE(cone.makeApproximation(surface, QvGeParamRange(0, c.uEnd), unboundedRange())) << c.record;
    EXPECT_EQ(surface.numControlPointsU(), 2);
    EXPECT_EQ(surface.degreeV(), 2);
    QvGeParamRange u, v;
    surface.getParamRanges(u, v);
    for (int i = 0; i <= 8; ++i)
      for (int j = 0; j <= 8; ++j) {
        const QvGePoint3d p =
            surface.evaluate(QvGePoint2d(u.lower + (u.upper - u.lower) * i / 8, v.lower + (v.upper - v.lower) * j / 8));
        EXPECT_NEAR(std::hypot(p.x, p.y), c.radiusAt(p.z), 1e-9) << c.record << " " << i << " " << j;
      }
    QvGePoint3dArray points;
    surface.getControlPoints(points);
    const QvGePoint3d apex(0, 0, 0.8 / 0.6);
    EXPECT_EQ((points[0] - apex).norm() < 1e-12, c.apexRow) << c.record;
  }
  // A planar cone approximates as a patch only over bounded ranges.
  File model;
  ASSERT_EQ(readInto(model, satOf(700, "cone-surface $-1 -1 $-1 0 0 0 0 0 1 1 0 0 1 I I 1 0 1 forward I I I I #\n")),
            0);
  BS3_Surface patch;
  const ConeDef& planar = allOf<Cone>(model).front()->definition();
  EXPECT_FALSE(planar.makeApproximation(patch, QvGeParamRange(0, 1), unboundedRange()));
  ASSERT_TRUE(planar.makeApproximation(patch, QvGeParamRange(0, 1), QvGeParamRange(0, 2)));
  EXPECT_NEAR((patch.evaluate(QvGePoint2d(1, 2)) - QvGePoint3d(1, 2, 0)).norm(), 0.0, 1e-12);
}

TEST(AcisGeometryTest, SamplesReadTheirPlanesAndLinesAsDefinitions)
{
  for (const AcisSample& sample : readableAcisSamples()) {
    File model;
    ASSERT_EQ(readInto(model, sample.sat), 0) << sample.name;
    const bool solid = sample.name.find("3DSOLID") != std::string::npos;
    EXPECT_EQ(countOf<Plane>(model), solid ? 8 : 1) << sample.name;
    EXPECT_EQ(countOf<Straight>(model), solid ? 18 : 4) << sample.name;
    for (int i = 0; i < model.entityCount(); ++i) {
      const auto* entity = dynamic_cast<const GeometryEntity*>(model.entityAt(i));
      if (entity)
        EXPECT_EQ(entity->unknownPart(), nullptr) << sample.name;
    }
    // Every straight edge's vertices lie on its line.
    for (int i = 0; i < model.entityCount(); ++i)
      if (const auto* edge = dynamic_cast<const Edge*>(model.entityAt(i))) {
        const auto* line = dynamic_cast<const Straight*>(edge->curve());
        ASSERT_NE(line, nullptr) << sample.name;
        for (const Vertex* vertex : {edge->start(), edge->end()}) {
          const QvGePoint3d position = vertex->position();
          const QvGePoint3d onLine = line->definition().evaluate(line->definition().paramOf(position));
          EXPECT_NEAR((onLine - position).norm(), 0.0, 1e-6) << sample.name;
        }
      }
  }
}

TEST(AcisGeometryTest, DefinitionsByNameAndHostileRecords)
{
  File model;
  const std::vector<std::uint8_t> bytes = bytesOf("PLANE 0 0 0 0 0 1 1 0 0 forward_v I I I I Null_Curve planar 1 #");
  ByteSource source(bytes);
  AUXStreamInTextOD in(source, 700);
  std::unique_ptr<SurfaceDef> plane = readSurfaceDef(model, in);
  EXPECT_EQ(plane->geKind(), kSurfacePlane);
  std::unique_ptr<CurveDef> nullCurve = readCurveDef(model, in);
  EXPECT_EQ(std::strcmp(nullCurve->name(), "null_curve"), 0);
  EXPECT_EQ(nullCurve->endParam(), 1.0);
  EXPECT_EQ(errorCodeOf([&] { readSurfaceDef(model, in); }), kAcisInconsistent);
  EXPECT_EQ(errorCodeOf([&] { Degenerate_curveDef(&model).startParam(); }), 120);

  const char* hostile[] = {
      // A subtype "ref" to nothing read before.
      "spline-surface $-1 -1 $-1 forward { ref 4 } I I I I #",
      "intcurve-curve $-1 -1 $-1 forward { ref 0 } I I #",
      // A sphere without usable axes.
      "sphere-surface $-1 -1 $-1 0 0 0 1 0 0 0 0 0 1 forward_v I I I I #",
      "sphere-surface $-1 -1 $-1 0 0 0 1 0 0 1 0 0 2 forward_v I I I I #",
      "torus-surface $-1 -1 $-1 0 0 0 0 0 0 5 1 1 0 0 forward_v I I I I #",
      "plane-surface $-1 -1 $-1 0 0 0 0 0 1 1 0 0 sideways I I I I #",
  };
  for (const char* record : hostile) {
    File bad;
    EXPECT_EQ(readInto(bad, satOf(700, std::string(record) + "\n")), kAcisMalformed) << record;
  }
}

TEST(AcisGeometryTest, NurbsCurvesOfTheKinds)
{
  File model;
  const QvGeEllipArc3d whole(QvGePoint3d(1, 0, 0), QvGeVector3d(1, 0, 0), QvGeVector3d(0, 1, 0), 2.0, 1.0, 0.0,
                             2 * kGePi);
  EllipseDef unbounded(&model, whole);
  // Its own curve runs -pi..pi; one asked for with no range runs 0..2 pi.
  const QvGeNurbCurve3d* own = unbounded.nurbsCurve();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(unbounded.nurbsCurve(), own);
  EXPECT_LT(own->evaluate(own->startParameter()).distance(QvGePoint3d(-1, 0, 0)), 1e-7);
  EXPECT_LT(own->evaluate(own->endParameter()).distance(QvGePoint3d(-1, 0, 0)), 1e-7);
  QvGeNurbCurve3d asked;
  ASSERT_TRUE(unbounded.getNurbs(asked, unboundedRange()));
  EXPECT_LT(asked.evaluate(asked.startParameter()).distance(QvGePoint3d(3, 0, 0)), 1e-7);
  // A bounded range bounds it.
  EllipseDef bounded(&model, whole);
  QvGeParamRange range = unboundedRange();
  range.setBounded(0.5, 1.5);
  bounded.setRange(range);
  const QvGeNurbCurve3d* part = bounded.nurbsCurve();
  ASSERT_NE(part, nullptr);
  EXPECT_LT(part->evaluate(part->startParameter()).distance(bounded.evaluate(0.5)), 1e-7);
  EXPECT_LT(part->evaluate(part->endParameter()).distance(bounded.evaluate(1.5)), 1e-7);

  // A line has none to give; the degenerate and null curves have none.
  StraightDef line(&model, QvGePoint3d(), QvGeVector3d(1, 0, 0));
  EXPECT_EQ(errorCodeOf([&] { line.nurbsCurve(); }), kAcisNoOperation);
  EXPECT_EQ(Degenerate_curveDef(&model).nurbsCurve(), nullptr);
  EXPECT_EQ(Null_curveDef(&model).nurbsCurve(), nullptr);
  const CurveDef& general = unbounded;
  EXPECT_EQ(general.nurbsCurve(), own);
}

TEST(AcisGeometryTest, IntersectionCurvesGiveTheirParameterCurves)
{
  File empty;
  IntcurveDef none(&empty);
  EXPECT_EQ(errorCodeOf([&] { none.checkSubtype(); }), kAcisInconsistent);
  const BS2_Curve* curves[2] = {nullptr, nullptr};
  const SurfaceDef* surfaces[2] = {nullptr, nullptr};
  EXPECT_FALSE(none.parameterCurves(curves, surfaces));

  File model;
  ASSERT_EQ(readInto(model, satOf(700, std::string(kRecords[12].record) + "\n")), 0);
  const IntcurveDef& exact = firstOf<Intcurve>(model)->definition();
  EXPECT_EQ(errorCodeOf([&] { exact.checkSubtype(); }), 0);
  ASSERT_TRUE(exact.parameterCurves(curves, surfaces));
  const auto& intCur = dynamic_cast<const Int_cur&>(*exact.subtype());
  for (int which : {0, 1}) {
    EXPECT_EQ(curves[which], &intCur.parameterCurve(which));
    EXPECT_EQ(surfaces[which], intCur.surface(which));
    EXPECT_EQ(surfaces[which]->geKind(), kSurfaceNull);
  }
}

TEST(AcisGeometryTest, CopiesAndEditsForTheBuilders)
{
  File source;
  ASSERT_EQ(readInto(source, satOf(700, "plane-surface $-1 -1 $-1 1 2 3 0 0 2 3 0 0 reverse_v F 0 F 1 F -1 F 1 #\n"
                                        "straight-curve $-1 -1 $-1 1 1 1 0 2 0 F 0 F 4 #\n"
                                        "ellipse-curve $-1 -1 $-1 1 1 1 0 0 1 0 3 0 0.25 F 0 F 1.5 #\n")),
            0);
  File target;
  // The plane keeps its fields as they are, the normal's length too.
  const Plane& plane = *firstOf<Plane>(source);
  const Plane* copy = plane.cloneInto(target);
  EXPECT_EQ(&copy->model(), &target);
  EXPECT_EQ(target.entityAt(copy->index()), copy);
  const PlaneDef& fields = copy->definition();
  EXPECT_EQ(fields.model(), &target);
  EXPECT_EQ(fields.root().distance(QvGePoint3d(1, 2, 3)), 0.0);
  EXPECT_EQ(fields.normal(), QvGeVector3d(0, 0, 2));
  EXPECT_EQ(fields.uDirection(), QvGeVector3d(3, 0, 0));
  EXPECT_TRUE(fields.reverseV());
  EXPECT_EQ(fields.uRange().upper, 1.0);
  EXPECT_EQ(fields.vRange().lower, -1.0);

  // The straight keeps its line but not its range.
  const std::unique_ptr<StraightDef> line = firstOf<Straight>(source)->definition().cloneInto(target);
  EXPECT_EQ(line->model(), &target);
  EXPECT_EQ(line->root().distance(QvGePoint3d(1, 1, 1)), 0.0);
  EXPECT_EQ(line->direction(), QvGeVector3d(0, 2, 0));
  EXPECT_FALSE(line->range().boundedBelow || line->range().boundedAbove);

  // The ellipse keeps its arc and its range, and writes the same fields.
  const EllipseDef& ellipse = firstOf<Ellipse>(source)->definition();
  const std::unique_ptr<EllipseDef> arc = ellipse.cloneInto(target);
  EXPECT_EQ(arc->model(), &target);
  EXPECT_EQ(arc->range().upper, 1.5);
  EXPECT_NEAR(arc->arc().minorRadius(), 0.75, 1e-15);
  std::string original, copied;
  AUXStreamOutTextOD first(original, 700, 1e-7);
  const_cast<EllipseDef&>(ellipse).write(first);
  AUXStreamOutTextOD second(copied, 700, 1e-7);
  arc->write(second);
  EXPECT_EQ(copied, original);

  // A transform moves the root as a point, the axes as vectors, and makes none unit.
  const std::vector<std::uint8_t> bytes = bytesOf("1 2 3 0 0 2 3 0 0 forward_v #");
  ByteSource fieldSource(bytes);
  AUXStreamInTextOD in(fieldSource, 103);
  PlaneDef moved(&target);
  moved.read(in);
  moved.transformBy(QvGeMatrix4x4::translationOf(QvGeVector3d(10, 0, 0)) *
                    QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d()));
  EXPECT_EQ(moved.root().distance(QvGePoint3d(12, 4, 6)), 0.0);
  EXPECT_EQ(moved.normal(), QvGeVector3d(0, 0, 4));
  EXPECT_EQ(moved.uDirection(), QvGeVector3d(6, 0, 0));
}

TEST(AcisGeometryTest, ConesThroughTwoCircles)
{
  struct Case
  {
    QvGePoint3d first;
    double firstRadius;
    QvGePoint3d second;
    double secondRadius;
    QvGePoint3d baseCentre;
    QvGeVector3d axis;
    double sine, cosine, uScale;
    int kind;
  };
  const Case cases[] = {
      // Wider first or second: the base is the wider, the axis towards the other.
      {{0, 0, 0}, 4, {0, 0, 3}, 1, {0, 0, 0}, {0, 0, 1}, -0.707106781186548, 0.707106781186548, 4, kSurfaceCone},
      {{0, 0, 3}, 1, {0, 0, 0}, 4, {0, 0, 0}, {0, 0, 1}, -0.707106781186548, 0.707106781186548, 4, kSurfaceCone},
      // Equal radii make a cylinder; a circle of radius 0 is the apex.
      {{1, 0, 0}, 2, {1, 5, 0}, 2, {1, 0, 0}, {0, 1, 0}, 0.0, 1.0, 2, kSurfaceCylinder},
      {{0, 0, 0}, 3, {0, 0, -4}, 0, {0, 0, 0}, {0, 0, -1}, -0.6, 0.8, 3, kSurfaceCone},
  };
  File model;
  for (const Case& c : cases) {
    const ConeDef cone(&model, c.first, c.firstRadius, c.second, c.secondRadius);
    EXPECT_EQ(cone.base().arc().centerPoint().distance(c.baseCentre), 0.0) << c.firstRadius;
    EXPECT_LT((cone.axis() - c.axis).norm(), 1e-12) << c.firstRadius;
    EXPECT_NEAR(cone.sine(), c.sine, 1e-12) << c.firstRadius;
    EXPECT_NEAR(cone.cosine(), c.cosine, 1e-12) << c.firstRadius;
    EXPECT_EQ(cone.uScale(), c.uScale) << c.firstRadius;
    EXPECT_EQ(cone.geKind(), c.kind) << c.firstRadius;
    // The other circle lies on the surface.
    QvGePoint3d onOther = c.firstRadius >= c.secondRadius ? c.second : c.first;
    onOther += cone.base().arc().majorAxisDirection() * std::min(c.firstRadius, c.secondRadius);
    QvGePoint3d closest;
    ASSERT_TRUE(cone.closestPoint(onOther, closest)) << c.firstRadius;
    EXPECT_LT(closest.distance(onOther), 1e-9) << c.firstRadius;
  }
  // From circular curves: the wider curve's major axis stays the base's.
  const QvGeEllipArc3d narrow(QvGePoint3d(0, 0, 2), QvGeVector3d(1, 0, 0), QvGeVector3d(0, 1, 0), 1.0, 1.0, 0.0,
                              kGeTwoPi);
  const QvGeEllipArc3d wide(QvGePoint3d(), QvGeVector3d(0, 1, 0), QvGeVector3d(-1, 0, 0), 3.0, 3.0, 0.0, kGeTwoPi);
  const ConeDef fromCurves(&model, narrow, wide);
  EXPECT_LT((fromCurves.base().majorAxisDirection() - QvGeVector3d(0, 1, 0)).norm(), 1e-12);
  EXPECT_EQ(fromCurves.uScale(), 3.0);
  EXPECT_NEAR(fromCurves.sine(), -2.0 / std::sqrt(8.0), 1e-12);
  // Over one ellipse: the cylinder, scaled by its major radius.
  const ConeDef cylinder(&model, wide);
  EXPECT_EQ(cylinder.sine(), 0.0);
  EXPECT_EQ(cylinder.cosine(), 1.0);
  EXPECT_EQ(cylinder.uScale(), 3.0);
  EXPECT_EQ(cylinder.geKind(), kSurfaceCylinder);
  // One circle twice makes no cone.
  EXPECT_EQ(errorCodeOf([&] { ConeDef(&model, QvGePoint3d(), 1.0, QvGePoint3d(), 1.0); }), kAcisInconsistent);
}
