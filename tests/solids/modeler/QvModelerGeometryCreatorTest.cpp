#include "EntityTestSupport.h"
#include "solids/entities/SolidTestSupport.h"
#include "entities/QvDbLine.h"
#include "runtime/QvMemoryStream.h"
#include "solids/acis/AcisFile.h"
#include "solids/acis/AcisTopology.h"
#include "solids/entities/QvDb3dSolid.h"
#include "solids/modeler/QvModelerGeometryImpl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using ModelerGeometryCreatorTest = EntityTest;

int bodyCount(const ACIS::File& model)
{
  int bodies = 0;
  for (int i = 0; i < model.entityCount(); ++i)
    bodies += dynamic_cast<const ACIS::Body*>(model.entityAt(i)) != nullptr;
  return bodies;
}

// SAT text of three boxes of different sizes, as three bodies of one model.
std::string threeBodies()
{
  ACIS::File boxes[3];
  ACIS::File joined;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(boxes[i].makeBox(1.0 + i, 2.0, 3.0), eOk);
  ACIS::File* others[] = {&boxes[0], &boxes[1], &boxes[2]};
  EXPECT_TRUE(joined.merge(others, false));
  std::string sat;
  EXPECT_EQ(joined.writeBytes(sat, ACIS::kTypeText | 700), eOk);
  return sat;
}

std::unique_ptr<ACIS::File> readBack(QvMemoryStream* stream)
{
  auto model = std::make_unique<ACIS::File>();
  stream->toStart();
  EXPECT_EQ(model->readStream(stream), eOk);
  return model;
}

} // namespace

TEST_F(ModelerGeometryCreatorTest, MakesOneGeometryPerBodyAndJoinsThemBack)
{
  QvSmartPtr<QvModelerGeometryCreator> creator = makeModelerCreator();
  ASSERT_TRUE(creator);
  QvArray<QvSmartPtr<QvModelerGeometry>> geometries;
  EXPECT_EQ(creator->createFromStream(geometries, streamOf("not a model at all, but long enough").get(), true),
            eInvalidInput);
  EXPECT_EQ(geometries.length(), 0u);

  ASSERT_EQ(creator->createFromStream(geometries, streamOf(threeBodies()).get(), true), eOk);
  ASSERT_EQ(geometries.length(), 3u);
  QvArray<QvModelerGeometry*> sources;
  for (const QvSmartPtr<QvModelerGeometry>& geometry : geometries) {
    const auto* impl = dynamic_cast<const QvModelerGeometryImpl*>(geometry.get());
    ASSERT_TRUE(impl && impl->model());
    EXPECT_EQ(bodyCount(*impl->model()), 1);
    sources.append(geometry.get());
  }

  QvSmartPtr<QvMemoryStream> joined = QvMemoryStream::makeStream();
  ASSERT_EQ(creator->writeGeometries(sources, joined.get(), ACIS::kTypeBinary | 700, true), eOk);
  EXPECT_EQ(bodyCount(*readBack(joined.get())), 3);
}

TEST_F(ModelerGeometryCreatorTest, WritesTheSolidsAmongEntitiesInTheDrawingsUnits)
{
  QvSmartPtr<QvModelerGeometryCreator> creator = makeModelerCreator();
  ASSERT_TRUE(creator);
  QvSmartPtr<QvDb3dSolid> box = QvDb3dSolid::makeObject();
  addToModelSpace(box.get());
  box->createBox(1, 2, 3);
  QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
  addToModelSpace(line.get());
  const QvArray<const QvDbEntity*> entities({line.get(), box.get()});
  for (const auto& [measurement, units] : {std::pair{0, 1.0}, std::pair{1, 25.4}}) {
    m_database->updateMEASUREMENT(measurement);
    QvSmartPtr<QvMemoryStream> written = QvMemoryStream::makeStream();
    ASSERT_EQ(creator->writeEntities(entities, written.get(), ACIS::kTypeText | 700, true), eOk);
    const std::unique_ptr<ACIS::File> model = readBack(written.get());
    EXPECT_EQ(bodyCount(*model), 1);
    EXPECT_EQ(model->units(), units);
  }
}
