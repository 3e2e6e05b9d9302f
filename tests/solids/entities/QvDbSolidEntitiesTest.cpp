#include "SolidTestSupport.h"
#include "database/core/QvCmColor.h"
#include "entities/QvDbCurve.h"
#include "entities/QvDbLine.h"
#include "geometry/QvGePlane.h"
#include "runtime/QvMemoryStream.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisTopology.h"
#include "solids/entities/QvModelerDataFiling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace {

using SolidEntitiesTest = EntityTest;

// How many entities of each kind a model holds, by record name.
std::map<std::string, int> topologyCounts(const ACIS::File& model)
{
  std::map<std::string, int> counts;
  for (int i = 0; i < model.entityCount(); ++i)
    if (const ACIS::ENTITY* entity = model.entityAt(i))
      ++counts[entity->typeName(model.version())];
  return counts;
}

std::map<std::string, int> classCounts(QvDbDatabase* drawing)
{
  std::map<std::string, int> counts;
  for (const QvSmartPtr<QvDbModelerGeometryEntity>& entity : modelerEntities(drawing))
    ++counts[entity->classOf()->className().toUtf8()];
  return counts;
}

void expectNear(const QvGePoint3d& actual, const QvGePoint3d& expected, double tolerance)
{
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The SAB with the kept longs of its unknown history attributes as one text run each,
// as a writer that does not know the record puts them.
std::string keptLongsAsText(std::string sab)
{
  const std::string name = "\x0e\x09persubent\x0e\x10"
                           "acadSolidHistory\r\x06"
                           "attrib";
  // The entity part and the attribute's three references.
  constexpr std::size_t kKnownFields = 5 * 5;
  for (std::size_t at = sab.find(name); at != std::string::npos; at = sab.find(name, at + 1)) {
    const std::size_t first = at + name.size() + kKnownFields;
    std::size_t end = first;
    std::string text;
    for (; end + 5 <= sab.size() && sab[end] == 4; end += 5) {
      std::uint32_t value = 0;
      for (int i = 3; i >= 0; --i)
        value = value << 8 | std::uint8_t(sab[end + 1 + std::size_t(i)]);
      text += std::to_string(std::int32_t(value)) + " ";
    }
    EXPECT_EQ(sab[end], 0x11) << "only longs are kept";
    std::string run = "\x12";
    for (int i = 0; i < 4; ++i)
      run += char(text.size() >> (8 * i) & 0xff);
    sab.replace(first, end - first, run + text);
  }
  return sab;
}

} // namespace

TEST_F(SolidEntitiesTest, SamplesLoadOneSolidAndTwoRegionsWithTheirModels)
{
  std::vector<std::string> samples = {"2000/Cone.dwg"};
  for (const auto& [dwg, dxf] : kSampleTwins) {
    samples.push_back(dwg);
    samples.push_back(dxf);
  }
  for (const std::string& sample : samples) {
    SCOPED_TRACE(sample);
    QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(sample);
    const std::map<std::string, int> expected = sample == "2000/Cone.dwg"
                                                    ? std::map<std::string, int>{{"AcDb3dSolid", 1}}
                                                    : std::map<std::string, int>{{"AcDb3dSolid", 1}, {"AcDbRegion", 2}};
    EXPECT_EQ(classCounts(drawing.get()), expected);
    for (const QvSmartPtr<QvDbModelerGeometryEntity>& entity : modelerEntities(drawing.get())) {
      const ACIS::File* model = modelOf(entity.get());
      ASSERT_NE(model, nullptr);
      EXPECT_NE(model->firstBody(), nullptr);
    }
  }
}

TEST_F(SolidEntitiesTest, DwgAndDxfTwinsGiveTheSameModels)
{
  for (const auto& [dwg, dxf] : kSampleTwins) {
    SCOPED_TRACE(dwg);
    QvSmartPtr<QvDbDatabase> fromDwg = readSampleDrawing(dwg);
    QvSmartPtr<QvDbDatabase> fromDxf = readSampleDrawing(dxf);
    const auto models = [](QvDbDatabase* drawing) {
      std::map<std::string, const ACIS::File*> byHandle;
      for (const QvSmartPtr<QvDbModelerGeometryEntity>& entity : modelerEntities(drawing))
        byHandle[entity->objectImpl()->objectId().handleOf().toText().toUtf8()] = modelOf(entity.get());
      return byHandle;
    };
    const auto dwgModels = models(fromDwg.get());
    const auto dxfModels = models(fromDxf.get());
    ASSERT_EQ(dwgModels.size(), 3u);
    ASSERT_EQ(dxfModels.size(), dwgModels.size());
    for (const auto& [handle, dwgModel] : dwgModels) {
      SCOPED_TRACE(handle);
      const ACIS::File* dxfModel = dxfModels.at(handle);
      ASSERT_TRUE(dwgModel && dxfModel);
      EXPECT_EQ(topologyCounts(*dwgModel), topologyCounts(*dxfModel));
      const std::vector<QvGePoint3d> dwgPoints = worldVertices(*dwgModel);
      const std::vector<QvGePoint3d> dxfPoints = worldVertices(*dxfModel);
      ASSERT_EQ(dwgPoints.size(), dxfPoints.size());
      EXPECT_FALSE(dwgPoints.empty());
      for (std::size_t i = 0; i < dwgPoints.size(); ++i)
        expectNear(dxfPoints[i], dwgPoints[i], 1e-9);
    }
  }
}

// Kept tokens of records the model does not know go back as text.
TEST_F(SolidEntitiesTest, SabOfTheDrawingsWritesBackIdenticalButForTheHeaderStrings)
{
  for (const char* sample : {"example_2004.dwg", "example_2007.dwg"}) {
    SCOPED_TRACE(sample);
    QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(sample);
    for (const QvSmartPtr<QvDbModelerGeometryEntity>& entity : modelerEntities(drawing.get())) {
      // Still the bytes as read: nothing has asked for the model.
      QvSmartPtr<QvMemoryStream> kept = QvMemoryStream::makeStream();
      entity->writeAcisData(kept.get(), 0);
      std::string original(kept->size(), '\0');
      kept->toStart();
      kept->readBlock(original.data(), std::uint32_t(original.size()));
      ASSERT_EQ(original.compare(0, 15, "ACIS BinaryFile"), 0);

      ACIS::File model;
      ASSERT_EQ(model.readBytes({reinterpret_cast<const std::uint8_t*>(original.data()), original.size()}), eOk);
      std::string readStrings[3];
      for (int i = 0; i < 3; ++i)
        readStrings[i] = model.headerString(i);
      std::string written;
      ASSERT_EQ(model.writeBytes(written, ACIS::kTypeBinary | std::uint32_t(model.version())), eOk);
      // The header strings name the writer and the date: those of the copy replace the
      // ones read, each after its length byte.
      std::size_t at = 0;
      for (int i = 0; i < 3; ++i) {
        at = original.find(readStrings[i], at);
        ASSERT_NE(at, std::string::npos);
        original[at - 1] = char(model.headerString(i).size());
        original.replace(at, readStrings[i].size(), model.headerString(i));
        at += model.headerString(i).size();
      }
      original = keptLongsAsText(original);
      const auto differs = std::mismatch(written.begin(), written.end(), original.begin(), original.end());
      EXPECT_EQ(written.size(), original.size());
      EXPECT_TRUE(differs.first == written.end())
          << "first difference at byte " << (differs.first - written.begin()) << ": " << [&] {
               std::ostringstream hex;
               const std::size_t at = std::size_t(differs.first - written.begin());
               for (std::size_t i = at - 24; i < at + 8; ++i)
                 hex << std::hex << int(std::uint8_t(original[i])) << "/" << int(std::uint8_t(written[i])) << " ";
               return hex.str();
             }();
    }
  }
}

// In SAB a transform and an RGB colour go out as SAT text in a tag-18 run that the
// record end closes, and read back as they were.
TEST_F(SolidEntitiesTest, SabWritesTransformsAndRgbColoursAsNestedText)
{
  QvSmartPtr<QvDb3dSolid> box = QvDb3dSolid::makeObject();
  box->createBox(2, 2, 2);
  ASSERT_EQ(box->transformInPlace(QvGeMatrix4x4::translationOf({5, 0, 0})), eOk);
  ACIS::File* model = modelOf(box.get());
  ASSERT_TRUE(model);
  model->applyColor(0xFF0000, 1, ACIS::kColorRgb, false);
  std::string sab;
  ASSERT_EQ(model->writeBytes(sab, ACIS::kTypeBinary | 700), eOk);
  const auto run = [](const std::string& text) {
    std::string bytes = "\x12";
    for (int i = 0; i < 4; ++i)
      bytes += char(text.size() >> (8 * i) & 0xff);
    return bytes + text + "\x11";
  };
  struct Case
  {
    const char* what;
    std::string record;
    std::string nested;
  };
  const Case cases[] = {
      {"transform", "\r\x09transform", run("1 0 0 0 1 0 0 0 1 5 0 0 1 no_rotate no_reflect no_shear ")},
      {"colour",
       "\x0e\x09rgb_color\x0e\x02st\r\x06"
       "attrib",
       run("1 0 0 ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t at = sab.find(c.record);
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = sab.find('\x11', sab.find('\x12', at));
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(sab.substr(sab.find('\x12', at), end + 1 - sab.find('\x12', at)), c.nested);
  }
  ACIS::File back;
  ASSERT_EQ(back.readBytes({reinterpret_cast<const std::uint8_t*>(sab.data()), sab.size()}), eOk);
  QvGeMatrix4x4 placed;
  ASSERT_TRUE(back.firstBody() && back.firstBody()->transformMatrix(placed));
  EXPECT_EQ(placed.translationColumn(), QvGeVector3d(5, 0, 0));
  int red = 0;
  for (int i = 0; i < back.entityCount(); ++i)
    if (const auto* colored = dynamic_cast<const ACIS::ColoredEntity*>(back.entityAt(i))) {
      double channels[3] = {};
      red += colored->getRgbColor(channels) && channels[0] == 1.0 && channels[1] == 0.0 && channels[2] == 0.0;
    }
  EXPECT_EQ(red, 6 + 12);
}

TEST_F(SolidEntitiesTest, ConeIsOneBodyWithItsTransformAConeFaceAndAPlaneFace)
{
  QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("2000/Cone.dwg");
  const auto entities = modelerEntities(drawing.get());
  ASSERT_EQ(entities.size(), 1u);
  const ACIS::File* model = modelOf(entities[0].get());
  ASSERT_NE(model, nullptr);
  EXPECT_FALSE(model->hasSeveralBodies());
  QvGeMatrix4x4 transform;
  ASSERT_TRUE(model->firstBody()->transformMatrix(transform));
  expectNear(QvGePoint3d() + transform.translationColumn(), QvGePoint3d(10, 10, 7.5), 1e-9);
  int cones = 0;
  int planes = 0;
  for (int i = 0; i < model->entityCount(); ++i)
    if (const auto* face = dynamic_cast<const ACIS::Face*>(model->entityAt(i))) {
      cones += dynamic_cast<const ACIS::Cone*>(face->surface()) != nullptr;
      planes += dynamic_cast<const ACIS::Plane*>(face->surface()) != nullptr;
    }
  EXPECT_EQ(cones, 1);
  EXPECT_EQ(planes, 1);
}

TEST_F(SolidEntitiesTest, TransformsApplyAfterTheStoredTransformation)
{
  QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("2000/Cone.dwg");
  QvSmartPtr<QvDbModelerGeometryEntity> cone = modelerEntities(drawing.get()).at(0);
  const std::vector<QvGePoint3d> before = worldVertices(*modelOf(cone.get()));
  const wrWiresCache wiresBefore = cone->wiresCache();
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(wiresBefore.wires.empty());

  // A rotation about the z axis and a move along x do not commute.
  const QvGeMatrix4x4 a = QvGeMatrix4x4::rotationOf(M_PI / 2, QvGeVector3d::zAxisVector, QvGePoint3d());
  const QvGeMatrix4x4 b = QvGeMatrix4x4::translationOf(QvGeVector3d(5, 0, 0));
  ASSERT_FALSE((a * b).equalWithin(b * a));
  EXPECT_EQ(cone->transformInPlace(a), eOk);
  EXPECT_EQ(cone->transformInPlace(b), eOk);

  const std::vector<QvGePoint3d> after = worldVertices(*modelOf(cone.get()));
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    QvGePoint3d expected = before[i];
    expectNear(after[i], expected.applyMatrix(a).applyMatrix(b), 1e-9);
  }
  // The cached wires keep their points and are drawn through B x A.
  const wrWiresCache& wiresAfter = cone->wiresCache();
  EXPECT_TRUE(wiresAfter.matrix.equalWithin(b * a));
  EXPECT_EQ(wiresAfter.wires.size(), wiresBefore.wires.size());
  expectNear(wiresAfter.wires[0].points[0], wiresBefore.wires[0].points[0], 0.0);
}

TEST_F(SolidEntitiesTest, ScalesUniformlyOnlyAndRefusesTheRestUnchanged)
{
  QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("2000/Cone.dwg");
  QvSmartPtr<QvDbModelerGeometryEntity> cone = modelerEntities(drawing.get()).at(0);
  const std::vector<QvGePoint3d> before = worldVertices(*modelOf(cone.get()));

  struct Case
  {
    const char* name;
    QvGeMatrix4x4 matrix;
    int result;
  };
  const Case refused[] = {
      {"non-uniform", QvGeMatrix4x4::scalingOf(QvGeVector3d(1, 2, 1), QvGePoint3d()), eCannotScaleNonUniformly},
      {"flattening", QvGeMatrix4x4::scalingOf(QvGeVector3d(1, 1, 0), QvGePoint3d()), eDegenerateGeometry},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cone->transformInPlace(c.matrix), c.result);
    EXPECT_TRUE(cone->wiresCache().matrix.equalWithin(QvGeMatrix4x4()));
    const std::vector<QvGePoint3d> unchanged = worldVertices(*modelOf(cone.get()));
    for (std::size_t i = 0; i < before.size(); ++i)
      expectNear(unchanged[i], before[i], 1e-12);
  }

  const QvGeMatrix4x4 doubled = QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d());
  const wrWiresCache wires = cone->wiresCache();
  EXPECT_EQ(cone->transformInPlace(doubled), eOk);
  EXPECT_TRUE(cone->wiresCache().matrix.equalWithin(doubled));
  EXPECT_EQ(cone->wiresCache().wires.size(), wires.wires.size());
  const std::vector<QvGePoint3d> after = worldVertices(*modelOf(cone.get()));
  for (std::size_t i = 0; i < before.size(); ++i)
    expectNear(after[i], QvGePoint3d() + 2.0 * (before[i] - QvGePoint3d()), 1e-9);
}

TEST_F(SolidEntitiesTest, CopiesKeepTrueColoursOfWiresWhereFilesKeepTheirIndexes)
{
  QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("2000/Cone.dwg");
  QvSmartPtr<QvDbModelerGeometryEntity> cone = modelerEntities(drawing.get()).at(0);
  ASSERT_FALSE(cone->wiresCache().wires.empty());
  QvCmColor orange;
  orange.setRGB(255, 128, 0);
  ASSERT_EQ(cone->setColor(orange), eOk);
  const EntityColor trueColor = cone->wiresCache().wires[0].color;
  EXPECT_EQ(trueColor.colorMethod(), kColorByColor);

  QvSmartPtr<QvDb3dSolid> copy = QvDb3dSolid::makeObject();
  copy->copyContentsFrom(cone.get());
  ASSERT_EQ(copy->wiresCache().wires.size(), cone->wiresCache().wires.size());
  EXPECT_EQ(copy->wiresCache().wires[0].color, trueColor);

  QvSmartPtr<QvDb3dSolid> filed = throughDwg(QvDb3dSolid::cast(cone.get()).get(), kDwgR2000);
  ASSERT_FALSE(filed->wiresCache().wires.empty());
  EXPECT_EQ(filed->wiresCache().wires[0].color.colorMethod(), kColorByACI);
  EXPECT_EQ(filed->wiresCache().wires[0].color.toIndexed(), trueColor.toIndexed());
}

TEST_F(SolidEntitiesTest, DxfGroupsOfTheModelComeOutAsRead)
{
  struct Case
  {
    const char* file;
    const char* handle;
    int version;
    // Data of a version the model does not read is kept and written back all the same.
    bool modelReads;
  };
  const Case cases[] = {
      {"example_2000.dxf", "2E1", kDwgR2000, true},
      {"example_2000.dxf", "176", kDwgR2000, true},
      {"example_2000.dxf", "37D", kDwgR2000, true},
      {"example_2010.dxf", "2E1", kDwgR2007, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.handle);
    // Without the extended data, whose applications the test's drawing lacks.
    std::string text = sampleEntityText(c.file, c.handle);
    ASSERT_FALSE(text.empty());
    if (const std::size_t xdata = text.find("\n1001\n"); xdata != std::string::npos)
      text.resize(xdata + 1);
    QvSmartPtr<QvDbModelerGeometryEntity> entity;
    const int thrown = errorCodeOf([&] {
      entity = std::string(c.handle) == "2E1"
                   ? QvSmartPtr<QvDbModelerGeometryEntity>(fromDxfText<QvDb3dSolid>(text, c.version))
                   : QvSmartPtr<QvDbModelerGeometryEntity>(fromDxfText<QvDbRegion>(text, c.version));
    });
    ASSERT_EQ(thrown, eOk);
    EXPECT_EQ(lastResult(), eOk);
    const auto modelGroups = [](const std::string& dxf) {
      std::vector<std::pair<std::string, std::string>> groups;
      std::istringstream lines(dxf);
      std::string code;
      std::string value;
      bool inModel = false;
      while (std::getline(lines, code) && std::getline(lines, value)) {
        while (!value.empty() && value.back() == '\r')
          value.pop_back();
        const int number = std::atoi(code.c_str());
        if (number == 100)
          inModel = value == "AcDbModelerGeometry";
        else if (inModel && (number == 70 || number == 1 || number == 3))
          groups.emplace_back(std::to_string(number), number == 70 ? std::to_string(std::stoi(value)) : value);
      }
      return groups;
    };
    const auto read = modelGroups(text);
    EXPECT_GT(read.size(), 10u);
    std::string written;
    ASSERT_EQ(errorCodeOf([&] { written = dxfOf(entity.get(), DxfForm::text, c.version); }), eOk);
    EXPECT_EQ(modelGroups(written), read);
    EXPECT_EQ(modelOf(entity.get()) != nullptr, c.modelReads);
  }
}

// R12 DXF has no body or region: their records carry no groups there, later releases
// their entity part and model.
TEST_F(SolidEntitiesTest, BodiesAndRegionsWriteNoGroupsToR12Dxf)
{
  QvSmartPtr<QvDb3dSolid> box = QvDb3dSolid::makeObject();
  box->createBox(1, 1, 1);
  const QvSmartPtr<QvDbModelerGeometryEntity> entities[] = {QvDbBody::makeObject(), QvDbRegion::makeObject()};
  for (const QvSmartPtr<QvDbModelerGeometryEntity>& entity : entities) {
    SCOPED_TRACE(entity->classOf()->dxfClassName().toUtf8());
    addToModelSpace(entity.get());
    entity->setModelerGeometry(box->modelerGeometry().get());
    const std::string name = "  0\r\n" + entity->classOf()->dxfClassName().toUtf8() + "\r\n";
    EXPECT_EQ(dxfOf(entity.get(), DxfForm::r12), name + "  0\r\nEOF\r\n");
    EXPECT_NE(dxfOf(entity.get(), DxfForm::text, kDwgR14).find("AcDbModelerGeometry"), std::string::npos);
  }
}

TEST_F(SolidEntitiesTest, ExplodeSplitsSolidsIntoFacesAndRegionsIntoTheirEdges)
{
  QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("example_2000.dwg");
  const auto classNames = [](const QvArray<QvRxObjectPtr>& pieces) {
    std::map<std::string, int> counts;
    for (std::uint32_t i = 0; i < pieces.length(); ++i)
      ++counts[pieces[i]->classOf()->className().toUtf8()];
    return counts;
  };

  QvSmartPtr<QvDb3dSolid> solid = entityOfHandle<QvDb3dSolid>(drawing.get(), "2E1");
  ASSERT_TRUE(solid);
  QvArray<QvRxObjectPtr> faces;
  ASSERT_EQ(solid->explode(faces), eOk);
  EXPECT_EQ(classNames(faces), (std::map<std::string, int>{{"AcDbRegion", 8}}));
  for (std::uint32_t i = 0; i < faces.length(); ++i)
    EXPECT_EQ(QvDbEntity::cast(faces[i].get())->getLayerId(), solid->getLayerId());

  // Region 176 is a rectangle: its sides lie on the corners' coordinates.
  QvSmartPtr<QvDbRegion> region = entityOfHandle<QvDbRegion>(drawing.get(), "176");
  ASSERT_TRUE(region);
  QvArray<QvRxObjectPtr> sides;
  ASSERT_EQ(region->explode(sides), eOk);
  ASSERT_EQ(classNames(sides), (std::map<std::string, int>{{"AcDbLine", 4}}));
  const auto onCorner = [](double value, double a, double b) {
    return std::fabs(value - a) < 0.01 || std::fabs(value - b) < 0.01;
  };
  for (std::uint32_t i = 0; i < sides.length(); ++i) {
    const QvSmartPtr<QvDbLine> line = QvDbLine::cast(sides[i].get());
    for (const QvGePoint3d& end : {line->startPoint(), line->endPoint()}) {
      EXPECT_TRUE(onCorner(end.x, -6836.33, -3632.04)) << end.x;
      EXPECT_TRUE(onCorner(end.y, -45.81, 3983.34)) << end.y;
    }
  }

  QvSmartPtr<QvDb3dSolid> cylinder = QvDb3dSolid::makeObject();
  addToModelSpace(cylinder.get());
  cylinder->createFrustum(10.0, 5.0, 5.0, 5.0);
  QvArray<QvRxObjectPtr> parts;
  ASSERT_EQ(cylinder->explode(parts), eOk);
  EXPECT_EQ(classNames(parts), (std::map<std::string, int>{{"AcDbRegion", 2}, {"AcDbBody", 1}}));
}

// A region answers the plane of its face through the entity; a solid keeps the base's
// answer, and a region without a model fails as the modeler does.
TEST_F(SolidEntitiesTest, RegionsAnswerTheirPlaneAndSolidsNone)
{
  QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("example_2000.dwg");
  const QvSmartPtr<QvDbEntity> region(entityOfHandle<QvDbRegion>(drawing.get(), "176").get());
  ASSERT_TRUE(region);
  QvGePlane plane;
  QvDbPlanarity planarity = kNonPlanar;
  ASSERT_EQ(region->containingPlane(plane, planarity), eOk);
  EXPECT_EQ(planarity, kPlanar);
  EXPECT_TRUE(plane.normal().parallelWithin(QvGeVector3d::zAxisVector));
  const QvSmartPtr<QvDbEntity> solid(entityOfHandle<QvDb3dSolid>(drawing.get(), "2E1").get());
  ASSERT_TRUE(solid);
  EXPECT_EQ(solid->containingPlane(plane, planarity), eNotApplicable);

  QvSmartPtr<QvDbRegion> empty = QvDbRegion::makeObject();
  addToModelSpace(empty.get());
  QvGeVector3d normal;
  EXPECT_NE(empty->getNormal(normal), eOk);
  EXPECT_EQ(normal, QvGeVector3d::zAxisVector);
}

TEST_F(SolidEntitiesTest, ExplodeWithoutAModelToSplit)
{
  QvSmartPtr<QvDb3dSolid> solid = QvDb3dSolid::makeObject();
  addToModelSpace(solid.get());
  QvSmartPtr<QvDbRegion> region = QvDbRegion::makeObject();
  addToModelSpace(region.get());
  QvArray<QvRxObjectPtr> pieces;
  // No model at all: nothing to explode.
  EXPECT_EQ(region->explode(pieces), eCannotExplodeEntity);
  // A solid that cannot be split becomes one body sharing its model.
  ASSERT_EQ(solid->explode(pieces), eOk);
  ASSERT_EQ(pieces.length(), 1u);
  const QvSmartPtr<QvDbBody> body = QvDbBody::cast(pieces[0].get());
  ASSERT_TRUE(body);
  EXPECT_EQ(body->modelerGeometry().get(), solid->modelerGeometry().get());
}

TEST_F(SolidEntitiesTest, DwgOfEveryReleaseCarriesTheModelAndTheWires)
{
  QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("2000/Cone.dwg");
  QvSmartPtr<QvDb3dSolid> cone = QvDb3dSolid::cast(modelerEntities(drawing.get()).at(0).get());
  const std::map<std::string, int> counts = topologyCounts(*modelOf(cone.get()));
  const std::vector<QvGePoint3d> vertices = worldVertices(*modelOf(cone.get()));
  for (int version : kDwgBranches) {
    SCOPED_TRACE(version);
    // Every bit written is read back (the fixture checks it).
    QvSmartPtr<QvDb3dSolid> copy = throughDwg(cone.get(), version);
    const ACIS::File* model = modelOf(copy.get());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(topologyCounts(*model), counts);
    const std::vector<QvGePoint3d> copied = worldVertices(*model);
    ASSERT_EQ(copied.size(), vertices.size());
    for (std::size_t i = 0; i < copied.size(); ++i)
      expectNear(copied[i], vertices[i], 1e-9);
    EXPECT_EQ(copy->wiresCache().wires.size(), cone->wiresCache().wires.size());
    EXPECT_EQ(copy->wiresCache().isolineCount, cone->wiresCache().isolineCount);
  }
}
