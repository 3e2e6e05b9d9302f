#include "EntityTestSupport.h"
#include "solids/entities/SolidTestSupport.h"
#include "entities/QvDbLine.h"
#include "database/core/QvCmColor.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "runtime/QvColorTable.h"
#include "runtime/QvMemoryStream.h"
#include "solids/acis/AcisFile.h"
#include "solids/acis/AcisTopology.h"
#include "solids/entities/QvDb3dSolid.h"
#include "solids/modeler/QvDummyModelerGeometry.h"
#include "solids/modeler/QvModelerGeometryImpl.h"

#include <gtest/gtest.h>

#include <functional>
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

namespace {

// Data the writer refuses to give.
class UnwritableGeometry : public QvDummyModelerGeometry
{
public:
  int writeToStream(QvStreamBuf*, std::uint32_t, bool) override { return eGeneralModelingFailure; }
};

} // namespace

// Every face and edge takes the entity's colour as an index, a true colour as well, and
// its RGB form, ByLayer the colour of the entity's layer; an entity whose data cannot be
// written is left out.
TEST_F(ModelerGeometryCreatorTest, WrittenEntitiesCarryTheirColoursInRgbToo)
{
  QvSmartPtr<QvModelerGeometryCreator> creator = makeModelerCreator();
  ASSERT_TRUE(creator);
  QvSmartPtr<QvDbLayerTableRecord> red = QvDbLayerTableRecord::makeObject();
  red->setName(u"Red");
  QvCmColor redIndex;
  redIndex.setColorIndex(1);
  red->setColor(redIndex);
  const QvSmartPtr<QvDbSymbolTable> layers(m_database->layerTableId().openObjectOrThrow(kForWrite));
  const QvDbObjectId redId = layers->add(red.get());
  red->close();

  QvSmartPtr<QvDb3dSolid> box = QvDb3dSolid::makeObject();
  box->createBox(1, 2, 3);
  struct Case
  {
    const char* what;
    std::function<void(QvDbEntity&)> color;
    std::uint16_t index;
    std::uint32_t rgb; // 0x00RRGGBB
    bool trueColor;
  };
  const Case cases[] = {
      {"by layer", [&](QvDbEntity& entity) { entity.setLayerId(redId); }, 256, 0xFF0000, false},
      {"indexed", [](QvDbEntity& entity) { entity.setColorIndex(3); }, 3, 0x00FF00, false},
      {"true colour",
       [](QvDbEntity& entity) {
         QvCmColor color;
         color.setRGB(10, 20, 30);
         entity.setColor(color);
       },
       std::uint16_t(nearestColorIndex(10, 20, 30)), 0x0A141E, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QvSmartPtr<QvDbRegion> region = QvDbRegion::makeObject();
    addToModelSpace(region.get());
    region->setModelerGeometry(box->modelerGeometry().get());
    c.color(*region);
    QvSmartPtr<QvDbBody> refused = QvDbBody::makeObject();
    refused->setModelerGeometry(QvRxObjectImpl<UnwritableGeometry>::createObject().get());
    const QvArray<const QvDbEntity*> entities({refused.get(), region.get()});
    QvSmartPtr<QvMemoryStream> written = QvMemoryStream::makeStream();
    ASSERT_EQ(creator->writeEntities(entities, written.get(), ACIS::kTypeText | 700, true), eOk);
    const std::unique_ptr<ACIS::File> model = readBack(written.get());
    EXPECT_EQ(bodyCount(*model), 1);
    int colored = 0;
    for (int i = 0; i < model->entityCount(); ++i) {
      const auto* entity = dynamic_cast<const ACIS::ColoredEntity*>(model->entityAt(i));
      if (!entity)
        continue;
      ++colored;
      std::uint16_t index = 0;
      EXPECT_TRUE(entity->getColorIndex(index));
      EXPECT_EQ(index, c.index);
      std::uint32_t trueColor = 0;
      EXPECT_EQ(entity->getTrueColor(trueColor), c.trueColor);
      double channels[3] = {};
      ASSERT_TRUE(entity->getRgbColor(channels));
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(channels[k] * 255.0, double((c.rgb >> (16 - 8 * k)) & 0xFF), 1e-6);
    }
    EXPECT_EQ(colored, 6 + 12) << "the box's faces and edges";
  }
}
