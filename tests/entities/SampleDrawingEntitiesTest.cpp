#include "database/tables/QvDbSymbolTable.h"
#include "DwgFileTestSupport.h"
#include "entities/QvDbEllipse.h"
#include "entities/QvDbPolyline.h"
#include "entities/QvDbSpline.h"
#include "EntityTestSupport.h"
#include "fileio/dwg/DwgLoadingTestSupport.h"
#include "fileio/dwg/QvDwgFileLoader.h"

#include <algorithm>
#include <map>

// The ellipses, splines and lightweight polylines of the 2000 and 2007 sample drawings,
// read through the DWG loader, against the property dumps saved beside them.

namespace {

const char* const kDumpFolders[] = {"2000/", "2007/"};

class SampleDrawingEntitiesTest : public DwgLoadingTest
{
protected:
  // The entity of the handle in the sample, of the class T; it fails the test when the
  // drawing or the entity is missing, or the loader read it improperly.
  template <class T>
  QvSmartPtr<T> loadedEntity(const std::string& sample, const std::string& handleText)
  {
    // Read partially, the loader stays and reads the entity when it is opened.
    m_drawing = readSample(sample, true);
    const QvDbObjectId id = m_drawing->idFromHandle(QvDbHandleValue(std::stoull(handleText, nullptr, 16)));
    QvSmartPtr<T> entity(T::cast(id.openObjectOrThrow(kForRead).get()));
    EXPECT_TRUE(entity) << sample << " " << handleText;
    checkReadProperly(sample, id);
    return entity;
  }
  // The loader read the object's record to its end.
  void checkReadProperly(const std::string& sample, const QvDbObjectId& id)
  {
    const auto* loader = dynamic_cast<QvDwgFileLoader*>(m_drawing->databaseImpl()->filerController());
    ASSERT_NE(loader, nullptr);
    const auto& improper = loader->improperlyReadIds();
    EXPECT_EQ(std::find(improper.begin(), improper.end(), id), improper.end()) << sample;
  }
  // The handle and layer of the dump: the handle the entity was asked by, its layer's name.
  static void expectLayer(const QvDbEntity* entity, std::map<std::string, std::string>& dump)
  {
    EXPECT_EQ("\"" + symbolTableRecordName(entity->getLayerId()).toUtf8() + "\"", dump["Layer"]);
  }
  static std::string dumpHandle(std::map<std::string, std::string>& dump)
  {
    return dump["Handle"].substr(1, dump["Handle"].size() - 2);
  }

  QvSmartPtr<QvDbDatabase> m_drawing;
};

TEST_F(SampleDrawingEntitiesTest, EllipseEqualsItsDump)
{
  for (const std::string folder : kDumpFolders) {
    SCOPED_TRACE(folder);
    auto dump = sampleDump(folder + "Ellipse.txt");
    QvSmartPtr<QvDbEllipse> ellipse = loadedEntity<QvDbEllipse>(folder + "Ellipse.dwg", dumpHandle(dump));
    ASSERT_TRUE(ellipse);
    expectLayer(ellipse.get(), dump);
    expectDumpPoint(ellipse->center(), dump["Center"], "Center");
    expectDumpPoint(QvGePoint3d::originPoint + ellipse->majorAxis(), dump["MajorAxis"], "MajorAxis");
    expectDumpPoint(QvGePoint3d::originPoint + ellipse->minorAxis(), dump["MinorAxis"], "MinorAxis");
    expectDumpPoint(QvGePoint3d::originPoint + ellipse->normal(), dump["Extrusion"], "Extrusion");
    expectDumpValue(ellipse->majorRadius(), dumpNumber(dump["MajorRadius"]), "MajorRadius");
    expectDumpValue(ellipse->minorRadius(), dumpNumber(dump["MinorRadius"]), "MinorRadius");
    expectDumpValue(ellipse->radiusRatio(), dumpNumber(dump["RadiusRatio"]), "RadiusRatio");
    expectDumpValue(ellipse->startParam(), dumpNumber(dump["StartParameter"]), "StartParameter");
    expectDumpValue(ellipse->endParam(), dumpNumber(dump["EndParameter"]), "EndParameter");
    expectDumpValue(ellipse->startAngle(), dumpNumber(dump["StartAngle"]), "StartAngle");
    expectDumpValue(ellipse->endAngle(), dumpNumber(dump["EndAngle"]), "EndAngle");
    QvGePoint3d start;
    QvGePoint3d end;
    ASSERT_EQ(ellipse->startPointOut(start), eOk);
    ASSERT_EQ(ellipse->endPointOut(end), eOk);
    expectDumpPoint(start, dump["StartPoint"], "StartPoint");
    expectDumpPoint(end, dump["EndPoint"], "EndPoint");
    double area = 0.0;
    ASSERT_EQ(ellipse->areaOut(area), eOk);
    expectDumpValue(area, dumpNumber(dump["Area"]), "Area");
  }
}

// The dump lists the first values of an array: each equals the entity's in turn.
void expectLeadingValues(const std::vector<double>& actual, const std::string& dumpText, const std::string& what)
{
  const std::vector<double> expected = dumpNumbers(dumpText);
  ASSERT_FALSE(expected.empty()) << what;
  ASSERT_GE(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i)
    expectDumpValue(actual[i], expected[i], what + "[" + std::to_string(i) + "]");
}

std::vector<double> coordinatesOf(const QvGePoint3dArray& points)
{
  std::vector<double> values;
  for (const QvGePoint3d& point : points)
    values.insert(values.end(), {point.x, point.y, point.z});
  return values;
}

// The sample spline is kept as fit data: its knots and control points are those the
// saving program computed from them.
TEST_F(SampleDrawingEntitiesTest, SplineEqualsItsDump)
{
  for (const std::string folder : kDumpFolders) {
    SCOPED_TRACE(folder);
    auto dump = sampleDump(folder + "Spline.txt");
    QvSmartPtr<QvDbSpline> spline = loadedEntity<QvDbSpline>(folder + "Spline.dwg", dumpHandle(dump));
    ASSERT_TRUE(spline);
    expectLayer(spline.get(), dump);
    const NurbsData data = nurbsOf(spline.get());
    EXPECT_EQ(data.degree, int(dumpNumber(dump["Degree"])));
    EXPECT_EQ(data.rational, dumpNumber(dump["IsRational"]) != 0.0);
    EXPECT_EQ(data.periodic, dumpNumber(dump["IsPeriodic"]) != 0.0);
    EXPECT_EQ(spline->isClosedCurve(), dumpNumber(dump["Closed"]) != 0.0);
    EXPECT_EQ(spline->numControlPoints(), int(dumpNumber(dump["NumberOfControlPoints"])));
    EXPECT_EQ(spline->numFitPoints(), int(dumpNumber(dump["NumberOfFitPoints"])));
    expectLeadingValues(std::vector<double>(data.knots.begin(), data.knots.end()), dump["Knots"], "Knots");
    expectLeadingValues(coordinatesOf(data.points), dump["ControlPoints"], "ControlPoints");
    QvGePoint3dArray fitPoints;
    QvGeVector3d startTangent;
    QvGeVector3d endTangent;
    double fitTolerance = 0.0;
    ASSERT_TRUE(spline->getFitData(fitPoints, startTangent, endTangent, fitTolerance));
    expectLeadingValues(coordinatesOf(fitPoints), dump["FitPoints"], "FitPoints");
    expectDumpPoint(QvGePoint3d::originPoint + startTangent, dump["StartTangent"], "StartTangent");
    expectDumpPoint(QvGePoint3d::originPoint + endTangent, dump["EndTangent"], "EndTangent");
    expectDumpValue(fitTolerance, dumpNumber(dump["FitTolerance"]), "FitTolerance");
    double area = 0.0;
    ASSERT_EQ(spline->areaOut(area), eOk);
    expectDumpValue(area, dumpNumber(dump["Area"]), "Area");
  }
}

// The sample polyline, polygon and donut: coordinates, flags, area and length.
TEST_F(SampleDrawingEntitiesTest, LightweightPolylinesEqualTheirDumps)
{
  for (const std::string folder : kDumpFolders) {
    SCOPED_TRACE(folder);
    for (const char* name : {"Polyline", "Polygon", "Donut"}) {
      SCOPED_TRACE(name);
      auto dump = sampleDump(folder + name + ".txt");
      QvSmartPtr<QvDbPolyline> polyline = loadedEntity<QvDbPolyline>(folder + name + ".dwg", dumpHandle(dump));
      ASSERT_TRUE(polyline);
      expectLayer(polyline.get(), dump);
      std::vector<double> coordinates;
      for (std::uint32_t i = 0; i < polyline->numVerts(); ++i)
        coordinates.insert(coordinates.end(), {polyline->pointAt2d(i).x, polyline->pointAt2d(i).y});
      expectLeadingValues(coordinates, dump["Coordinates"], "Coordinates");
      EXPECT_EQ(polyline->isClosed(), dumpNumber(dump["Closed"]) != 0.0);
      expectDumpValue(polyline->constantWidth(), dumpNumber(dump["ConstantWidth"]), "ConstantWidth");
      expectDumpValue(polyline->elevation(), dumpNumber(dump["Elevation"]), "Elevation");
      expectDumpValue(polyline->thickness(), dumpNumber(dump["Thickness"]), "Thickness");
      EXPECT_EQ(polyline->hasPlinegen(), dumpNumber(dump["LinetypeGeneration"]) != 0.0);
      expectDumpPoint(QvGePoint3d::originPoint + polyline->normal(), dump["Extrusion"], "Extrusion");
      double area = 0.0;
      double end = 0.0;
      double length = 0.0;
      ASSERT_EQ(polyline->areaOut(area), eOk);
      polyline->endParameter(end);
      ASSERT_EQ(polyline->distanceForParameter(end, length), eOk);
      expectDumpValue(area, dumpNumber(dump["Area"]), "Area");
      expectDumpValue(length, dumpNumber(dump["Length"]), "Length");
    }
  }
}

// Every ellipse, spline and lightweight polyline of the R13 to 2000 and 2007 samples
// loads as its class, its record read to the end; example_2000 and example_2007 hold as
// many as their DXF twins list.
TEST_F(SampleDrawingEntitiesTest, EverySampleEntityLoadsAsItsClass)
{
  std::vector<std::string> samples = kR13ToR2000Samples;
  samples.insert(samples.end(), kR2007Samples.begin(), kR2007Samples.end());
  for (const std::string& sample : samples) {
    SCOPED_TRACE(sample);
    m_drawing = readSample(sample, true);
    const auto* loader = dynamic_cast<QvDwgFileLoader*>(m_drawing->databaseImpl()->filerController());
    ASSERT_NE(loader, nullptr);
    std::map<std::string, int> counts;
    for (const QvDwgFileLoader::MapEntry& entry : loader->objectMap()) {
      // Round-trip records that the load took back are gone for good.
      if (entry.id.wasErased() && !entry.id.hasObjectInMemory())
        continue;
      QvSmartPtr<QvDbObject> object = entry.id.openObjectOrThrow(kForRead, true);
      const std::string name = object->classOf()->dxfClassName().toUtf8();
      const bool real = QvDbEllipse::cast(object.get()) || QvDbSpline::cast(object.get()) || QvDbPolyline::cast(object.get());
      if (name != "LWPOLYLINE" && name != "SPLINE" && name != "ELLIPSE")
        continue;
      counts[name] += 1;
      EXPECT_TRUE(real) << name;
      checkReadProperly(name, entry.id);
    }
    if (sample == "example_2000.dwg" || sample == "example_2007.dwg") {
      EXPECT_EQ(counts["LWPOLYLINE"], 11);
      EXPECT_EQ(counts["SPLINE"], 2);
      EXPECT_EQ(counts["ELLIPSE"], 1);
    }
  }
}

}
