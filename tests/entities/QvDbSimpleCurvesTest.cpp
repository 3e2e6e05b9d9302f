#include "database/core/QvDbAuditInfo.h"
#include "database/ids/QvDbHandle.h"
#include "entities/QvDbArc.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbCurvePE.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbPoint.h"
#include "entities/QvDbRay.h"
#include "entities/QvDbTrace.h"
#include "entities/text/QvDbMText.h"
#include "EntityTestSupport.h"
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

bool samePoint(const QvGePoint3d& a, const QvGePoint3d& b)
{
  return a.distance(b) <= 1e-12 * std::max(1.0, a.distance(QvGePoint3d::originPoint));
}

bool sameVector(const QvGeVector3d& a, const QvGeVector3d& b)
{
  return (a - b).norm() <= 1e-12;
}

// An audit that repairs and counts.
class CountingAudit : public QvDbAuditInfo
{
public:
  CountingAudit() { setRepairsErrors(true); }
  void printError(const QvDbObject*, const QvString&, const QvString&, const QvString&) override { ++printed; }
  int printed = 0;
};

class QvDbSimpleCurvesTest : public EntityTest
{
protected:
  // Each class with its values away from the defaults: tilted normal, thickness.
  QvSmartPtr<QvDbLine> dressedLine()
  {
    QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
    line->putStartPoint(QvGePoint3d(1.25, -2.5, 0.125));
    line->putEndPoint(QvGePoint3d(1e6 + 0.1, 3.75, -7.0));
    line->putThickness(2.5);
    line->putNormal(QvGeVector3d(0.0, 0.6, 0.8));
    return line;
  }
  QvSmartPtr<QvDbArc> dressedArc()
  {
    QvSmartPtr<QvDbArc> arc = QvDbArc::makeObject();
    arc->putNormal(QvGeVector3d(0.6, 0.0, -0.8));
    arc->putCenter(QvGePoint3d(3.0, 4.0, 5.0));
    arc->putRadius(2.75);
    arc->putStartAngle(5.5);
    arc->putEndAngle(1.25);
    arc->putThickness(-1.5);
    return arc;
  }
};

// Circle, arc, line, point, ray and construction line come back from every DWG version
// branch and every DXF form with their values.
TEST_F(QvDbSimpleCurvesTest, EveryFormGivesTheSameObjectBack)
{
  QvSmartPtr<QvDbLine> line = dressedLine();
  QvSmartPtr<QvDbArc> arc = dressedArc();
  QvSmartPtr<QvDbCircle> circle = QvDbCircle::makeObject();
  circle->putCenter(QvGePoint3d(-1.0, 2.0, 0.0));
  circle->putRadius(0.001);
  QvSmartPtr<QvDbPoint> point = QvDbPoint::makeObject();
  point->putPosition(QvGePoint3d(7.0, 8.0, 9.0));
  point->putNormal(QvGeVector3d(1.0, 1.0, 1.0));
  point->putThickness(0.5);
  point->putXAxisAngle(0.75);
  QvSmartPtr<QvDbRay> ray = QvDbRay::makeObject();
  ray->putBasePoint(QvGePoint3d(1.0, 2.0, 3.0));
  ray->putUnitDir(QvGeVector3d(1.0, 2.0, 2.0));
  QvSmartPtr<QvDbXline> xline = QvDbXline::makeObject();
  xline->putBasePoint(QvGePoint3d(-4.0, 0.5, 0.0));
  xline->putUnitDir(QvGeVector3d(0.0, -1.0, 0.0));
  for (QvDbEntity* entity : std::initializer_list<QvDbEntity*>{line.get(), arc.get(), circle.get(), point.get(), ray.get(), xline.get()})
    addToModelSpace(entity);

  auto check = [&](auto readBack, bool r12) {
    QvSmartPtr<QvDbLine> l = readBack(line.get());
    EXPECT_TRUE(samePoint(l->startPoint(), line->startPoint()));
    EXPECT_TRUE(samePoint(l->endPoint(), line->endPoint()));
    EXPECT_TRUE(sameVector(l->normal(), line->normal()));
    EXPECT_EQ(l->thickness(), 2.5);
    QvSmartPtr<QvDbArc> a = readBack(arc.get());
    EXPECT_TRUE(samePoint(a->center(), arc->center()));
    EXPECT_EQ(a->radius(), 2.75);
    EXPECT_NEAR(a->startAngle(), 5.5, 1e-12);
    EXPECT_NEAR(a->endAngle(), 1.25, 1e-12);
    EXPECT_EQ(a->thickness(), -1.5);
    EXPECT_TRUE(sameVector(a->normal(), arc->normal()));
    QvSmartPtr<QvDbCircle> c = readBack(circle.get());
    EXPECT_TRUE(samePoint(c->center(), circle->center()));
    EXPECT_EQ(c->radius(), 0.001);
    QvSmartPtr<QvDbPoint> p = readBack(point.get());
    EXPECT_TRUE(samePoint(p->position(), point->position()));
    EXPECT_TRUE(sameVector(p->normal(), point->normal()));
    EXPECT_EQ(p->thickness(), 0.5);
    EXPECT_NEAR(p->xAxisAngle(), 0.75, 1e-12);
    // R12 knows neither rays nor construction lines: they come back as new ones.
    QvSmartPtr<QvDbRay> r = readBack(ray.get());
    EXPECT_TRUE(samePoint(r->basePoint(), r12 ? QvGePoint3d::originPoint : ray->basePoint()));
    EXPECT_TRUE(sameVector(r->unitDir(), r12 ? QvGeVector3d::zAxisVector : ray->unitDir()));
    QvSmartPtr<QvDbXline> x = readBack(xline.get());
    EXPECT_TRUE(samePoint(x->basePoint(), r12 ? QvGePoint3d::originPoint : xline->basePoint()));
  };
  for (const int version : kDwgBranches) {
    SCOPED_TRACE(version);
    check([&](const auto* source) { return throughDwg(source, version); }, false);
  }
  for (const DxfForm form : kDxfForms) {
    SCOPED_TRACE(int(form));
    check([&](const auto* source) { return throughDxf(source, form); }, form == DxfForm::r12);
  }
  EXPECT_TRUE(m_warnings.empty());
}

TEST_F(QvDbSimpleCurvesTest, CompactLineFormOfDrawingFiles)
{
  // From AC1500 on a flat line whose end repeats the start's x takes the raw x and y of
  // the start, two unchanged defaulted doubles and one changed one: 1 + 64 + 64 + 2 + 2 +
  // (2 + 32) bits, then the zero thickness and default extrusion bits.
  QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
  line->putStartPoint(QvGePoint3d(2.0, 3.0, 0.0));
  line->putEndPoint(QvGePoint3d(2.0, 3.5, 0.0));
  addToModelSpace(line.get());
  QvSmartPtr<QvDbLine> back = throughDwg(line.get(), kDwgR2000);
  EXPECT_TRUE(samePoint(back->endPoint(), QvGePoint3d(2.0, 3.5, 0.0)));
}

// Lines, circles, arcs, rays and construction lines cut from the 2007 sample DXF files
// equal the property dumps of the same drawings.
TEST_F(QvDbSimpleCurvesTest, SampleEntitiesEqualTheirDumps)
{
  {
    auto dump = sampleDump("2000/Line.txt");
    QvSmartPtr<QvDbLine> line = fromDxfText<QvDbLine>(sampleEntityText("2007/Line.dxf", "1CA"));
    ASSERT_EQ(lastResult(), eOk);
    expectDumpPoint(line->startPoint(), dump["StartPoint"], "StartPoint");
    expectDumpPoint(line->endPoint(), dump["EndPoint"], "EndPoint");
    double length = 0.0;
    line->endParameter(length);
    expectDumpValue(length, dumpNumbers(dump["Length"])[0], "Length");
    expectDumpValue(line->thickness(), dumpNumbers(dump["Thickness"])[0], "Thickness");
  }
  {
    auto dump = sampleDump("2000/circle.txt");
    QvSmartPtr<QvDbCircle> circle = fromDxfText<QvDbCircle>(sampleEntityText("2007/circle.dxf", "1BD"));
    expectDumpPoint(circle->center(), dump["Center"], "Center");
    expectDumpValue(circle->radius(), dumpNumbers(dump["Radius"])[0], "Radius");
    double area = 0.0;
    circle->areaOut(area);
    expectDumpValue(area, dumpNumbers(dump["Area"])[0], "Area");
    double end = 0.0;
    double circumference = 0.0;
    circle->endParameter(end);
    EXPECT_EQ(circle->distanceForParameter(end, circumference), eOk);
    expectDumpValue(circumference, dumpNumbers(dump["Circumference"])[0], "Circumference");
  }
  {
    auto dump = sampleDump("2000/Arc.txt");
    QvSmartPtr<QvDbArc> arc = fromDxfText<QvDbArc>(sampleEntityText("2007/Arc.dxf", "1BD"));
    expectDumpPoint(arc->center(), dump["Center"], "Center");
    expectDumpValue(arc->radius(), dumpNumbers(dump["Radius"])[0], "Radius");
    expectDumpValue(arc->startAngle(), dumpNumbers(dump["StartAngle"])[0], "StartAngle");
    expectDumpValue(arc->endAngle(), dumpNumbers(dump["EndAngle"])[0], "EndAngle");
    QvGePoint3d start;
    QvGePoint3d end;
    arc->startPointOut(start);
    arc->endPointOut(end);
    expectDumpPoint(start, dump["StartPoint"], "StartPoint");
    expectDumpPoint(end, dump["EndPoint"], "EndPoint");
    double area = 0.0;
    arc->areaOut(area);
    expectDumpValue(area, dumpNumbers(dump["Area"])[0], "Area");
    double endParameter = 0.0;
    double length = 0.0;
    arc->endParameter(endParameter);
    arc->distanceForParameter(endParameter, length);
    expectDumpValue(length, dumpNumbers(dump["ArcLength"])[0], "ArcLength");
    expectDumpValue(endParameter - arc->startAngle(), dumpNumbers(dump["TotalAngle"])[0], "TotalAngle");
  }
  for (const char* name : {"RAY", "ConstructionLine"}) {
    SCOPED_TRACE(name);
    auto dump = sampleDump(std::string("2000/") + name + ".txt");
    const std::string handle = dump["Handle"].substr(1, dump["Handle"].size() - 2);
    const std::string text = sampleEntityText(std::string("2007/") + name + ".dxf", handle);
    QvSmartPtr<QvDbRay> ray = name == std::string("RAY") ? fromDxfText<QvDbRay>(text) : QvSmartPtr<QvDbRay>();
    QvSmartPtr<QvDbXline> xline = ray ? QvSmartPtr<QvDbXline>() : fromDxfText<QvDbXline>(text);
    const QvGePoint3d base = ray ? ray->basePoint() : xline->basePoint();
    const QvGeVector3d direction = ray ? ray->unitDir() : xline->unitDir();
    expectDumpPoint(base, dump["BasePoint"], "BasePoint");
    expectDumpPoint(QvGePoint3d::originPoint + direction, dump["DirectionVector"], "DirectionVector");
    expectDumpPoint(base + direction, dump["SecondPoint"], "SecondPoint");
  }
}

// The entities of the 2004 and 2007 sample drawings, loaded from the DWG files, equal
// the property dumps beside them.
TEST_F(QvDbSimpleCurvesTest, EntitiesOf2004And2007DrawingsEqualTheirDumps)
{
  for (const std::string folder : {"2004/", "2007/"}) {
    SCOPED_TRACE(folder);
    const auto entityOf = [&](const std::string& name, std::map<std::string, std::string>& dump,
                              QvSmartPtr<QvDbDatabase>& drawing) {
      dump = sampleDump(folder + name + ".txt");
      drawing = readSampleDrawing(folder + name + ".dwg");
      const std::string handle = dump["Handle"].substr(1, dump["Handle"].size() - 2);
      const QvDbObjectId id = drawing->idFromHandle(QvDbHandleValue(std::stoull(handle, nullptr, 16)));
      return QvSmartPtr<QvDbEntity>(id.openObjectOrThrow(kForRead));
    };
    std::map<std::string, std::string> dump;
    QvSmartPtr<QvDbDatabase> drawing;
    {
      QvSmartPtr<QvDbLine> line(entityOf("Line", dump, drawing));
      ASSERT_TRUE(line);
      expectDumpPoint(line->startPoint(), dump["StartPoint"], "StartPoint");
      expectDumpPoint(line->endPoint(), dump["EndPoint"], "EndPoint");
    }
    {
      QvSmartPtr<QvDbCircle> circle(entityOf("circle", dump, drawing));
      ASSERT_TRUE(circle);
      expectDumpPoint(circle->center(), dump["Center"], "Center");
      expectDumpValue(circle->radius(), dumpNumbers(dump["Radius"])[0], "Radius");
    }
    {
      QvSmartPtr<QvDbArc> arc(entityOf("Arc", dump, drawing));
      ASSERT_TRUE(arc);
      expectDumpPoint(arc->center(), dump["Center"], "Center");
      expectDumpValue(arc->radius(), dumpNumbers(dump["Radius"])[0], "Radius");
      expectDumpValue(arc->startAngle(), dumpNumbers(dump["StartAngle"])[0], "StartAngle");
      expectDumpValue(arc->endAngle(), dumpNumbers(dump["EndAngle"])[0], "EndAngle");
    }
    {
      QvSmartPtr<QvDbPoint> point(entityOf("Point", dump, drawing));
      ASSERT_TRUE(point);
      expectDumpPoint(point->position(), dump["Coordinates"], "Coordinates");
    }
    {
      QvSmartPtr<QvDbRay> ray(entityOf("RAY", dump, drawing));
      ASSERT_TRUE(ray);
      expectDumpPoint(ray->basePoint(), dump["BasePoint"], "BasePoint");
      expectDumpPoint(QvGePoint3d::originPoint + ray->unitDir(), dump["DirectionVector"], "DirectionVector");
    }
    {
      QvSmartPtr<QvDbXline> xline(entityOf("ConstructionLine", dump, drawing));
      ASSERT_TRUE(xline);
      expectDumpPoint(xline->basePoint(), dump["BasePoint"], "BasePoint");
      expectDumpPoint(QvGePoint3d::originPoint + xline->unitDir(), dump["DirectionVector"], "DirectionVector");
    }
  }
}

TEST_F(QvDbSimpleCurvesTest, CirclesAndArcsRefuseNonUniformScaling)
{
  QvSmartPtr<QvDbArc> arc = dressedArc();
  const QvGePoint3d centre = arc->center();
  EXPECT_EQ(arc->transformInPlace(QvGeMatrix4x4::scalingOf(QvGeVector3d(2.0, 1.0, 1.0), QvGePoint3d::originPoint)),
            eCannotScaleNonUniformly);
  EXPECT_TRUE(samePoint(arc->center(), centre));
  EXPECT_EQ(arc->radius(), 2.75);

  // A uniform scale and a mirror keep the arc on the images of its end points.
  struct Case
  {
    const char* name;
    QvGeMatrix4x4 matrix;
  };
  const Case cases[] = {
      {"scale", QvGeMatrix4x4::scalingUniformOf(3.0, QvGePoint3d(1.0, 1.0, 1.0))},
      {"rotation", QvGeMatrix4x4::rotationOf(1.0, QvGeVector3d(1.0, 2.0, 3.0), QvGePoint3d(0.0, 5.0, 0.0))},
      {"mirror", mirroringOf(QvGePlane(QvGePoint3d(0.0, 1.0, 0.0), QvGeVector3d(1.0, 0.0, 0.0), QvGeVector3d(0.0, 0.0, 1.0)))},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    QvSmartPtr<QvDbArc> moved = dressedArc();
    QvGePoint3d start;
    QvGePoint3d end;
    moved->startPointOut(start);
    moved->endPointOut(end);
    const bool mirrored = entry.matrix.det3() < 0.0;
    ASSERT_EQ(moved->transformInPlace(entry.matrix), eOk);
    QvGePoint3d newStart;
    QvGePoint3d newEnd;
    moved->startPointOut(newStart);
    moved->endPointOut(newEnd);
    EXPECT_LT(newStart.distance(multiplyMatrixPoint(entry.matrix, mirrored ? end : start)), 1e-9);
    EXPECT_LT(newEnd.distance(multiplyMatrixPoint(entry.matrix, mirrored ? start : end)), 1e-9);
  }
}

TEST_F(QvDbSimpleCurvesTest, RaysAndConstructionLinesRunWithoutEnd)
{
  QvSmartPtr<QvDbRay> ray = QvDbRay::makeObject();
  EXPECT_TRUE(sameVector(ray->unitDir(), QvGeVector3d::zAxisVector));
  QvGePoint3d point;
  EXPECT_EQ(ray->pointForParameter(-1.0, point), eInvalidInput);
  QvSmartPtr<QvDbXline> xline = QvDbXline::makeObject();
  EXPECT_EQ(xline->pointForParameter(-1.0, point), eOk);
  EXPECT_TRUE(samePoint(point, QvGePoint3d(0.0, 0.0, -1.0)));
  double parameter = 0.0;
  EXPECT_EQ(xline->parameterForPoint(QvGePoint3d(0.0, 0.0, -2.0), parameter), eInvalidInput);
  EXPECT_EQ(parameter, -2.0);
  QvGeExtents3d extents;
  EXPECT_EQ(ray->geometricExtents(extents), eInvalidExtents);
  EXPECT_EQ(xline->endPointOut(point), eNotApplicable);

  ray->putBasePoint(QvGePoint3d(1.0, 0.0, 0.0));
  ray->transformInPlace(QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d::originPoint));
  EXPECT_TRUE(samePoint(ray->basePoint(), QvGePoint3d(2.0, 0.0, 0.0)));
  EXPECT_TRUE(sameVector(ray->unitDir(), QvGeVector3d::zAxisVector));
  EXPECT_EQ(errorCodeOf([&] { ray->putUnitDir(QvGeVector3d::zeroVector); }), eInvalidInput);
}

// An R12 file holds the entities of that release only: the others are left out of it
// without a word, and a later release writes them all.
TEST_F(QvDbSimpleCurvesTest, AnR12FileLeavesOutTheEntitiesItCannotHold)
{
  const struct
  {
    QvSmartPtr<QvDbEntity> entity;
    bool inR12;
  } cases[] = {
      {QvDbLine::makeObject(), true},
      {QvDbPoint::makeObject(), true},
      {QvDbRay::makeObject(), false},
      {QvDbMText::makeObject(), false},
  };
  for (const auto& c : cases) {
    const std::string name = c.entity->classOf()->dxfClassName().toUtf8();
    SCOPED_TRACE(name);
    const QvDbObjectId id = addToModelSpace(c.entity.get());
    c.entity->close();
    const QvSmartPtr<QvDbEntity> entity(id.openObjectOrThrow(kForRead));
    const std::vector<std::string> r12 = groupValues(dxfOf(entity.get(), DxfForm::r12, kDwgR12, true), 0);
    const std::vector<std::string> expected = c.inR12 ? std::vector<std::string>{name, "EOF"} : std::vector<std::string>{"EOF"};
    EXPECT_EQ(r12, expected);
    EXPECT_EQ(groupValues(dxfOf(entity.get(), DxfForm::text, kDwgR14, true), 0).front(), name);
  }
}

// A normal of no length read from a file becomes (0, 0, 1); a repairing load counts the
// repair in its audit.
TEST_F(QvDbSimpleCurvesTest, AFilesZeroNormalIsRepairedAndCountedInTheLoadsAudit)
{
  const struct
  {
    QvSmartPtr<QvDbEntity> entity;
    const char* dxf;
  } cases[] = {
      {QvDbPoint::makeObject(), "0\nPOINT\n100\nAcDbEntity\n8\n0\n100\nAcDbPoint\n10\n1\n20\n2\n30\n0\n"},
      {QvDbTrace::makeObject(), "0\nTRACE\n100\nAcDbEntity\n8\n0\n100\nAcDbTrace\n10\n0\n20\n0\n30\n0\n"
                                "11\n1\n21\n0\n31\n0\n12\n0\n22\n1\n32\n0\n13\n1\n23\n1\n33\n0\n"},
      {QvDbSolid::makeObject(), "0\nSOLID\n100\nAcDbEntity\n8\n0\n100\nAcDbTrace\n10\n0\n20\n0\n30\n0\n"
                                "11\n1\n21\n0\n31\n0\n12\n0\n22\n1\n32\n0\n13\n1\n23\n1\n33\n0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dxf);
    QvDbAuditInfo audit;
    const std::string text = std::string(c.dxf) + "210\n0\n220\n0\n230\n0\n";
    ASSERT_EQ(readDxfTextInto(c.entity.get(), text, kDwgR2007, &audit), eOk);
    EXPECT_EQ(audit.errorsFound(), 1);
    EXPECT_EQ(audit.errorsFixed(), 1);
    QvGePlane plane;
    QvDbPlanarity planarity;
    if (c.entity->containingPlane(plane, planarity) == eOk && planarity == kPlanar)
      EXPECT_TRUE(sameVector(plane.normal(), QvGeVector3d::zAxisVector));
  }
}

// Saved for R12, rays and construction lines give way to what they explode into there:
// a line of no length at the base point.
TEST_F(QvDbSimpleCurvesTest, SavingForR12ExplodesRaysAndConstructionLines)
{
  for (const bool xline : {false, true}) {
    for (const int version : {kDwgR14, kDwgR12}) {
      SCOPED_TRACE(testing::Message() << xline << " " << version);
      QvSmartPtr<QvDbRay> ray = xline ? QvSmartPtr<QvDbRay>(QvDbXline::makeObject()) : QvDbRay::makeObject();
      ray->putBasePoint(QvGePoint3d(1.0, 2.0, 0.0));
      const QvDbObjectId id = addToModelSpace(ray.get());
      const QvRxClass* kind = ray->classOf();
      ray->objectImpl()->writeRoundTripData(ray.get(), 0, version);
      const QvSmartPtr<QvDbObject> now = id.openObjectOrThrow(kForRead);
      EXPECT_EQ(now->classOf() == kind, version > kDwgR12);
      if (const QvSmartPtr<QvDbLine> line = QvDbLine::cast(now.get()))
        EXPECT_TRUE(samePoint(line->startPoint(), QvGePoint3d(1.0, 2.0, 0.0)));
      else
        EXPECT_GT(version, kDwgR12) << now->classOf()->dxfClassName().toUtf8();
    }
  }
}

TEST_F(QvDbSimpleCurvesTest, CurveOperationsOfTheBase)
{
  QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
  line->putEndPoint(QvGePoint3d(3.0, 4.0, 0.0));
  double distance = -1.0;
  // A point off the curve fails in its first step and leaves the distance alone.
  EXPECT_EQ(line->distanceForPoint(QvGePoint3d(1.0, 1.0, 0.0), distance), eInvalidInput);
  EXPECT_EQ(distance, -1.0);
  EXPECT_EQ(line->distanceForPoint(QvGePoint3d(1.5, 2.0, 0.0), distance), eOk);
  EXPECT_DOUBLE_EQ(distance, 2.5);
  QvGePoint3d point;
  EXPECT_EQ(line->pointForDistance(5.0, point), eOk);
  EXPECT_TRUE(samePoint(point, QvGePoint3d(3.0, 4.0, 0.0)));
  EXPECT_FALSE(line->isClosedCurve());

  QvSmartPtr<QvDbCircle> circle = QvDbCircle::makeObject();
  circle->putRadius(2.0);
  EXPECT_TRUE(circle->isClosedCurve());
  QvGeVector3d tangent;
  EXPECT_EQ(circle->firstDerivativeAtPoint(QvGePoint3d(0.0, 2.0, 0.0), tangent), eOk);
  EXPECT_TRUE(sameVector(tangent, QvGeVector3d(-2.0, 0.0, 0.0)));
  EXPECT_EQ(circle->pointForDistance(kGePi, point), eOk);
  EXPECT_LT(point.distance(QvGePoint3d(0.0, 2.0, 0.0)), 1e-9);
  QvArray<QvRxObjectPtr> pieces;
  EXPECT_EQ(circle->splitAtParameters(QvGeDoubleArray(), pieces), eNotImplemented);
}

// A curve extension that splits nothing but tells what it was asked.
class RecordingCurvePE : public QvStaticRxObject<QvDbCurvePE>
{
public:
  int splitAtParameters(const QvDbCurve* curve, const QvGeDoubleArray& parameters,
                        QvArray<QvRxObjectPtr>& pieces) const override
  {
    asked = curve;
    askedParameters = parameters;
    pieces.append(QvRxObjectPtr(const_cast<QvDbCurve*>(curve)));
    return eOk;
  }
  mutable const QvDbCurve* asked = nullptr;
  mutable QvGeDoubleArray askedParameters;
};

TEST_F(QvDbSimpleCurvesTest, ForwardedCurveOperationsReachTheExtensionOfTheirClass)
{
  QvSmartPtr<QvDbCircle> circle = QvDbCircle::makeObject();
  QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
  RecordingCurvePE extension;
  QvDbCircle::classDescriptor()->setProtocolExtension(QvDbCurvePE::classDescriptor(), &extension);
  QvArray<QvRxObjectPtr> pieces;
  const int circleResult = circle->splitAtParameters(QvGeDoubleArray{0.25, 0.5}, pieces);
  // Another class without an extension is not served.
  const int lineResult = line->splitAtParameters(QvGeDoubleArray{0.5}, pieces);
  QvDbCircle::classDescriptor()->removeProtocolExtension(QvDbCurvePE::classDescriptor());
  EXPECT_EQ(circleResult, eOk);
  EXPECT_EQ(extension.asked, circle.get());
  EXPECT_EQ(extension.askedParameters, (QvGeDoubleArray{0.25, 0.5}));
  ASSERT_EQ(pieces.length(), 1u);
  EXPECT_EQ(pieces[0].get(), circle.get());
  EXPECT_EQ(lineResult, eNotImplemented);
  EXPECT_EQ(circle->splitAtParameters(QvGeDoubleArray{0.5}, pieces), eNotImplemented);
  EXPECT_EQ(pieces.length(), 1u);
}

TEST_F(QvDbSimpleCurvesTest, AuditsRepairRadiusAndNormal)
{
  QvSmartPtr<QvDbCircle> circle = QvDbCircle::makeObject();
  addToModelSpace(circle.get());
  EXPECT_EQ(errorCodeOf([&] { circle->putRadius(0.0); }), eInvalidInput);
  // A file may hold what the setters refuse.
  QvSmartPtr<QvDbCircle> loaded =
      fromDxfText<QvDbCircle>("0\nCIRCLE\n5\nAB\n100\nAcDbEntity\n8\n0\n100\nAcDbCircle\n10\n1\n20\n2\n30\n0\n40\n-3\n210\n0\n220\n0\n230\n2\n");
  // The normal is made unit on load, and the host told.
  EXPECT_TRUE(sameVector(loaded->normal(), QvGeVector3d::zAxisVector));
  EXPECT_EQ(m_warnings.size(), 1u);
  EXPECT_EQ(QvDbCircle::radiusValue(loaded.get()), -3.0);
  CountingAudit audit;
  loaded->objectImpl()->audit(&audit);
  EXPECT_EQ(audit.errorsFound(), 1);
  EXPECT_EQ(audit.errorsFixed(), 1);
  EXPECT_EQ(loaded->radius(), 1.0);
}

TEST_F(QvDbSimpleCurvesTest, PointsFollowTheirTransformAndDrawAsADot)
{
  QvSmartPtr<QvDbPoint> point = QvDbPoint::makeObject();
  point->putPosition(QvGePoint3d(1.0, 0.0, 0.0));
  point->putXAxisAngle(0.25);
  ASSERT_EQ(point->transformInPlace(QvGeMatrix4x4::rotationOf(kGePi / 2, QvGeVector3d::zAxisVector, QvGePoint3d::originPoint)), eOk);
  EXPECT_TRUE(samePoint(point->position(), QvGePoint3d(0.0, 1.0, 0.0)) || point->position().distance(QvGePoint3d(0.0, 1.0, 0.0)) < 1e-12);
  EXPECT_NEAR(point->xAxisAngle(), 0.25 + kGePi / 2, 1e-12);
  addToModelSpace(point.get());
  QvGeExtents3d extents;
  ASSERT_EQ(point->geometricExtents(extents), eOk);
  EXPECT_LT(extents.minPoint().distance(point->position()), 1e-12);
  EXPECT_LT(extents.maxPoint().distance(point->position()), 1e-12);
}

TEST_F(QvDbSimpleCurvesTest, InstantiateNeedsTheRegisteredClass)
{
  EXPECT_TRUE(QvDbLine::instantiate());
  QvDbRay::unregisterClass();
  EXPECT_EQ(errorCodeOf([] { QvDbRay::instantiate(); }), eNotInitializedYet);
  QvDbRay::registerClass();
}

}
