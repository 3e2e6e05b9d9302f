// The modeler's sweeps of region entities: the region's data read anew and swept into a
// solid, refusals answered as invalid input and failures of the model as modeling
// failures instead of exceptions.
#include "EntityTestSupport.h"
#include "solids/AcisSamples.h"
#include "solids/entities/SolidTestSupport.h"

#include "entities/QvDbLine.h"
#include "geometry/QvGeLineSeg3d.h"
#include "solids/acis/AcisFile.h"
#include "solids/acis/AcisTopology.h"
#include "solids/modeler/QvModelerGeometryImpl.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numbers>
#include <string>

namespace {

using ModelerSweepTest = EntityTest;

// SAT text of the square of side 2 in the XY plane as a region.
std::string squareSat()
{
  const QvGePoint3d corners[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  std::vector<std::unique_ptr<QvGeCurve3d>> owned;
  std::vector<const QvGeCurve3d*> curves;
  for (int i = 0; i < 4; ++i) {
    owned.push_back(std::make_unique<QvGeLineSeg3d>(corners[i], corners[(i + 1) % 4]));
    curves.push_back(owned.back().get());
  }
  ACIS::File square;
  EXPECT_TRUE(square.makePlanarRegion(curves));
  std::string sat;
  EXPECT_EQ(square.writeBytes(sat, ACIS::kTypeText | 700), eOk);
  return sat;
}

QvSmartPtr<QvModelerGeometry> geometryOf(const std::string& sat)
{
  QvArray<QvSmartPtr<QvModelerGeometry>> geometries;
  EXPECT_EQ(makeModelerCreator()->createFromStream(geometries, streamOf(sat).get(), true), eOk);
  return geometries.length() == 1 ? geometries[0] : nullptr;
}

QvSmartPtr<QvDbRegion> regionOf(const std::string& sat)
{
  QvSmartPtr<QvDbRegion> region = QvDbRegion::makeObject();
  region->setModelerGeometry(geometryOf(sat).get());
  return region;
}

const ACIS::File* modelIn(QvModelerGeometry* geometry)
{
  return dynamic_cast<QvModelerGeometryImpl&>(*geometry).model();
}

} // namespace

TEST_F(ModelerSweepTest, SweepsRegionsIntoSolidsAndAnswersCodes)
{
  const std::string sat = squareSat();
  const QvSmartPtr<QvDbRegion> region = regionOf(sat);
  const QvSmartPtr<QvModelerGeometry> solid = geometryOf(sat);
  ASSERT_TRUE(region && solid);
  constexpr double kPi = std::numbers::pi;
  const QvGePoint3d axisPoint(-1, 0, 0);
  const QvGeVector3d axis(0, 1, 0);

  struct Case
  {
    const char* what;
    std::function<int()> sweep;
    int result, faces;
  };
  const QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
  const Case cases[] = {
      {"extruded", [&] { return solid->extrudeRegion(region.get(), 2, 0); }, eOk, 6},
      {"turned", [&] { return solid->revolveRegion(region.get(), axisPoint, axis, kPi / 2); }, eOk, 6},
      {"turned fully", [&] { return solid->revolveRegion(region.get(), axisPoint, axis, 2 * kPi); }, eOk, 4},
      {"tapered", [&] { return solid->extrudeRegion(region.get(), 2, 0.1); }, eInvalidInput, 0},
      {"turned by nothing", [&] { return solid->revolveRegion(region.get(), axisPoint, axis, 0); }, eInvalidInput, 0},
      {"no region", [&] { return solid->extrudeRegion(line.get(), 2, 0); }, eInvalidInput, 0},
      {"no entity", [&] { return solid->revolveRegion(nullptr, axisPoint, axis, kPi); }, eInvalidInput, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.sweep(), c.result);
    const ACIS::File* model = modelIn(solid.get());
    if (c.result != eOk) {
      EXPECT_EQ(model, nullptr) << "the old model is dropped";
      continue;
    }
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(countOf<ACIS::Face>(*model), c.faces);
    EXPECT_EQ(solid->geometryKind(), kModelerSolid);
  }
  // The region keeps its own model.
  EXPECT_EQ(region->modelerGeometry()->geometryKind(), kModelerRegion);
}

TEST_F(ModelerSweepTest, ModelFailuresBecomeModelingFailures)
{
  // A vertex without its point: the model reads, and the sweeps fail on it.
  std::string sat = squareSat();
  const std::size_t vertex = sat.find("\nvertex ");
  ASSERT_NE(vertex, std::string::npos);
  const std::size_t end = sat.find(" #", vertex);
  const std::size_t point = sat.rfind('$', end);
  sat.replace(point, end - point, "$-1");
  const QvSmartPtr<QvDbRegion> region = regionOf(sat);
  const QvSmartPtr<QvModelerGeometry> solid = geometryOf(squareSat());
  ASSERT_TRUE(region && solid);
  EXPECT_EQ(solid->extrudeRegion(region.get(), 2, 0), eGeneralModelingFailure);
  EXPECT_EQ(solid->revolveRegion(region.get(), {-1, 0, 0}, {0, 1, 0}, 1.0), eGeneralModelingFailure);
  EXPECT_EQ(modelIn(solid.get()), nullptr);
}

// The solid's own sweeps check the region and the height before the modeler is asked,
// and answer every refusal of the modeler as a modeling failure.
TEST_F(ModelerSweepTest, SolidsSweepRegionEntities)
{
  const QvSmartPtr<QvDbRegion> region = regionOf(squareSat());
  const QvSmartPtr<QvDbRegion> empty = QvDbRegion::makeObject();
  const QvGePoint3d axisPoint(-1, 0, 0);
  const QvGeVector3d axis(0, 1, 0);
  struct Case
  {
    const char* what;
    std::function<int(QvDb3dSolid&)> sweep;
    int result;
  };
  const Case cases[] = {
      {"extruded", [&](QvDb3dSolid& solid) { return solid.extrude(region.get(), -2, 0); }, eOk},
      {"extruded by nothing", [&](QvDb3dSolid& solid) { return solid.extrude(region.get(), 1e-7, 0); }, eOutOfRange},
      {"extruded tapered", [&](QvDb3dSolid& solid) { return solid.extrude(region.get(), 2, 0.1); },
       eGeneralModelingFailure},
      {"extruded from no region", [&](QvDb3dSolid& solid) { return solid.extrude(nullptr, 2, 0); }, eInvalidInput},
      {"extruded from an empty region", [&](QvDb3dSolid& solid) { return solid.extrude(empty.get(), 1e-7, 0); },
       eInvalidInput},
      {"turned", [&](QvDb3dSolid& solid) { return solid.revolve(region.get(), axisPoint, axis, 1.0); }, eOk},
      {"turned by nothing", [&](QvDb3dSolid& solid) { return solid.revolve(region.get(), axisPoint, axis, 0); },
       eGeneralModelingFailure},
      {"turned from no region", [&](QvDb3dSolid& solid) { return solid.revolve(nullptr, axisPoint, axis, 1.0); },
       eInvalidInput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QvSmartPtr<QvDb3dSolid> solid = QvDb3dSolid::makeObject();
    EXPECT_EQ(c.sweep(*solid), c.result);
    if (c.result == eOk)
      EXPECT_EQ(solid->modelerGeometry()->geometryKind(), kModelerSolid);
  }
  EXPECT_TRUE(empty->isNull()) << "an empty region gets no model from being swept";
}
