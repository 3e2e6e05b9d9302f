#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbEllipse.h"
#include "entities/QvDbSpline.h"
#include "EntityTestSupport.h"
#include "fileio/dwg/DwgLoadingTestSupport.h"
#include "fileio/dwg/QvDwgFileLoader.h"

#include <map>

// The ellipses, splines and lightweight polylines of the 2000 sample drawings, read
// through the DWG loader, against the property dumps saved beside them.

namespace {

class SampleDrawingEntitiesTest : public DwgLoadingTest
{
protected:
  // The entity of the handle in the sample, of the class T; it fails the test when the
  // drawing or the entity is missing, or the loader read it improperly.
  template <class T>
  QvSmartPtr<T> loadedEntity(const std::string& sample, const std::string& handleText)
  {
    m_drawing = readSample(sample);
    const auto* loader = dynamic_cast<QvDwgFileLoader*>(m_drawing->databaseImpl()->filerController());
    if (loader)
      EXPECT_TRUE(loader->improperlyReadIds().empty()) << sample;
    const QvDbObjectId id = m_drawing->idFromHandle(QvDbHandleValue(std::stoull(handleText, nullptr, 16)));
    QvSmartPtr<T> entity(T::cast(id.openObjectOrThrow(kForRead).get()));
    EXPECT_TRUE(entity) << sample << " " << handleText;
    return entity;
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
  auto dump = sampleDump("2000/Ellipse.txt");
  QvSmartPtr<QvDbEllipse> ellipse = loadedEntity<QvDbEllipse>("2000/Ellipse.dwg", dumpHandle(dump));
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
  auto dump = sampleDump("2000/Spline.txt");
  QvSmartPtr<QvDbSpline> spline = loadedEntity<QvDbSpline>("2000/Spline.dwg", dumpHandle(dump));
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
