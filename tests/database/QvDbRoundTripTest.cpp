#include "database/dictionaries/QvDbDictionary.h"
#include "database/host/QvDbHostAppServices.h"
#include "FilingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Logs the warnings the database hands to its host.
class WarningHost : public QvStaticRxObject<QvDbHostAppServices>
{
public:
  void warningText(const QvString& text) const override { g_eventLog.push_back(text.toUtf8()); }
};

class RoundTripTest : public FilingTest
{
protected:
  void SetUp() override
  {
    FilingTest::SetUp();
    database = makeFilingDatabase();
    database->databaseImpl()->setHostServices(&host);
  }
  void TearDown() override
  {
    database = nullptr;
    FilingTest::TearDown();
  }

  static Texts acadData(const QvDbEntity* entity) { return describe(entity->getXData(u"ACAD").get()); }
  static void setAcadData(QvDbEntity* entity, std::initializer_list<QvSmartPtr<QvResBuf>> items)
  {
    entity->setXData(buildResBufChain(items).get());
  }
  static QvSmartPtr<QvResBuf> handleItem(const QvDbObjectId& id)
  {
    QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(1005);
    item->setHandle(id.handleOf());
    return item;
  }
  static void write(QvDbEntity* entity, int version, int mode = 0)
  {
    entity->entityImpl()->writeRoundTripData(entity, mode, version);
  }
  static void read(QvDbEntity* entity, int version)
  {
    entity->entityImpl()->readRoundTripData(entity, 0, version);
  }

  WarningHost host;
  QvSmartPtr<QvDbDatabase> database;
};

TEST_F(RoundTripTest, ALineweightTravelsAsItsIndexForVersionsBeforeR2000)
{
  const struct
  {
    std::int16_t lineweight;
    int version;
    int mode;
    bool saveRoundTrip;
    Texts written;
  } cases[] = {
      {35, kDwgR14, 0, true, {"1001:ACAD", "1000:RTLwPs", "1070:137"}},
      {-3, kDwgR14, 0, true, {"1001:ACAD", "1000:RTLwPs", "1070:159"}},
      {35, kDwgAC1500, 0, true, {}},
      {-1, kDwgR14, 0, true, {}},
      {35, kDwgR12, 0, true, {}},
      {35, kDwgR14, 1, true, {}},
      {35, kDwgR14, 0, false, {}},
  };
  for (const auto& c : cases) {
    host.setSAVEROUNDTRIP(c.saveRoundTrip);
    QvSmartPtr<TestEntity> entity = addEntity(database.get());
    entity->setLineWeight(c.lineweight);
    write(entity.get(), c.version, c.mode);
    EXPECT_EQ(acadData(entity.get()), c.written) << c.lineweight << " " << c.version;
    entity->setLineWeight(0);
    read(entity.get(), c.version);
    EXPECT_TRUE(acadData(entity.get()).empty());
    EXPECT_EQ(entity->lineWeight(), c.written.empty() ? 0 : c.lineweight);
  }
}

TEST_F(RoundTripTest, RecordsStandBeforeTheEntitysOwnDataAndComeBackOut)
{
  QvSmartPtr<TestEntity> entity = addEntity(database.get());
  const QvDbObjectId material = addMarker(database.get(), "material")->selfId();
  QvCmColor red;
  red.setRGB(255, 0, 0);
  entity->setColor(red);
  entity->setLineWeight(35);
  entity->setMaterialId(material);
  entity->setCastsShadows(false);
  setAcadData(entity.get(), {newResBufString(1001, u"ACAD"), newResBufString(1000, u"own")});
  write(entity.get(), kDwgR14);
  // Red is index 1 of the colour table; the flags tell a colour without colour object.
  EXPECT_EQ(acadData(entity.get()),
            (Texts{"1001:ACAD", "1000:RTShadowFlags", "1070:2", "1000:RTMaterial",
                   "1005:" + material.handleOf().toText().toUtf8(), "1000:RTTcAl",
                   "1070:" + std::to_string(std::int16_t(0x9201)), "1071:" + std::to_string(std::int32_t(0xC2FF0000)),
                   "1000:$$NoName$$", "1000:RTLwPs", "1070:137", "1000:own"}));
  EXPECT_FALSE(entity->graphicsChanged());

  entity->setColorIndex(5);
  entity->setLineWeight(-1);
  entity->setMaterialId(QvDbObjectId());
  entity->setCastsShadows(true);
  read(entity.get(), kDwgR14);
  EXPECT_EQ(acadData(entity.get()), (Texts{"1001:ACAD", "1000:own"}));
  EXPECT_EQ(entity->fullColor().colorWord(), 0xC2FF0000u);
  EXPECT_EQ(entity->lineWeight(), 35);
  EXPECT_EQ(entity->getMaterialId(), material);
  EXPECT_FALSE(entity->castsShadows());

  // Nothing to take back leaves the data as they are.
  read(entity.get(), kDwgR14);
  EXPECT_EQ(acadData(entity.get()), (Texts{"1001:ACAD", "1000:own"}));
}

TEST_F(RoundTripTest, ANamedColourComesBackAsItsColourObject)
{
  QvSmartPtr<TestEntity> entity = addEntity(database.get());
  QvCmColor ocean;
  ocean.setRGB(0, 80, 160);
  ocean.setNames(u"Ocean", u"Sea");
  entity->setColor(ocean);
  const QvDbObjectId colorObject = entity->entityImpl()->colorObjectId;
  ASSERT_FALSE(colorObject.isNullId());
  write(entity.get(), kDwgR2000);
  const Texts written = acadData(entity.get());
  ASSERT_EQ(written.size(), 5u);
  EXPECT_EQ(std::uint16_t(std::stoi(written[2].substr(5))) & 0xFF00, 0xD200);
  EXPECT_EQ(written[4], "1000:Sea$Ocean");

  entity->setColorIndex(1);
  read(entity.get(), kDwgR2000);
  EXPECT_EQ(entity->entityImpl()->colorObjectId, colorObject);
  EXPECT_TRUE(acadData(entity.get()).empty());
}

TEST_F(RoundTripTest, HatchBoundsBecomeReactorsAndDamagedRecordsStay)
{
  QvSmartPtr<TestEntity> entity = addEntity(database.get());
  const QvDbObjectId hatch = addEntity(database.get())->selfId();
  setAcadData(entity.get(), {newResBufString(1001, u"ACAD"), newResBufString(1000, u"ASC_BOUNDS"),
                             newResBufString(1000, u"HATCH"), handleItem(hatch), newResBufString(1002, u"}"),
                             newResBufString(1000, u"RTLwPs"), newResBufString(1000, u"not a value")});
  read(entity.get(), kDwgR14);
  EXPECT_TRUE(entity->hasPersistentReactor(hatch));
  EXPECT_EQ(acadData(entity.get()), (Texts{"1001:ACAD", "1000:RTLwPs", "1000:not a value"}));
  ASSERT_EQ(g_eventLog.size(), 1u);
  EXPECT_NE(g_eventLog[0].find("Invalid ResBuf"), std::string::npos);

  // Bounds of anything but a hatch are not ours to take.
  const Texts other{"1001:ACAD", "1000:ASC_BOUNDS", "1000:REGION"};
  setAcadData(entity.get(), {newResBufString(1001, u"ACAD"), newResBufString(1000, u"ASC_BOUNDS"),
                             newResBufString(1000, u"REGION")});
  read(entity.get(), kDwgR14);
  EXPECT_EQ(acadData(entity.get()), other);
  EXPECT_TRUE(entity->objectImpl()->hasXDataText(u"acad", u"REGION"));
  EXPECT_FALSE(entity->objectImpl()->hasXDataText(u"ACAD", u"region"));
}

}

namespace {

TEST_F(RoundTripTest, FieldsAreDroppedForOldVersionsWhenRoundTripDataAreNotKept)
{
  for (const bool keep : {true, false}) {
    host.setSAVEROUNDTRIP(keep);
    QvSmartPtr<TestEntity> entity = addEntity(database.get());
    entity->ensureExtensionDictionary();
    open<QvDbDictionary>(entity->extensionDictionaryId(), kForWrite)
        ->setAt(u"ACAD_FIELD", QvDbDictionary::makeObject().get());
    write(entity.get(), kDwgR2004);
    EXPECT_TRUE(entity->hasFieldDictionary());
    write(entity.get(), kDwgR2000);
    EXPECT_EQ(entity->hasFieldDictionary(), keep);
  }
}

}

namespace {

TEST_F(RoundTripTest, ARingOfExtensionDictionariesIsWalkedOnce)
{
  // A damaged file may make two dictionaries each other's extension dictionary.
  QvSmartPtr<QvDbDictionary> holder = QvDbDictionary::makeObject();
  database->addObject(holder.get());
  holder->ensureExtensionDictionary();
  const QvDbObjectId first = holder->extensionDictionaryId();
  QvSmartPtr<QvDbDictionary> firstDictionary = open<QvDbDictionary>(first, kForWrite);
  firstDictionary->ensureExtensionDictionary();
  const QvDbObjectId second = firstDictionary->extensionDictionaryId();
  QvSmartPtr<QvDbDictionary> secondDictionary = open<QvDbDictionary>(second, kForWrite);
  throughCopyFiler(holder.get(), secondDictionary.get(), kDwgR2007);
  ASSERT_EQ(secondDictionary->extensionDictionaryId(), first);
  secondDictionary = nullptr;

  firstDictionary->objectImpl()->readRoundTripData(firstDictionary.get(), 0, kDwgR14);
  EXPECT_EQ(firstDictionary->extensionDictionaryId(), second);
}

}
