#include "database/core/QvDbFilerController.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "DbTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Log = std::vector<std::string>;
using DatabaseObjectTest = DatabaseTest;

// Removes itself when told goodbye; checks that the database is still whole then.
class LeavingDatabaseReactor : public RecordingDatabaseReactor
{
public:
  void goodbye(const QvDbDatabase* database) override
  {
    RecordingDatabaseReactor::goodbye(database);
    handseedAtGoodbye = database->handseed().value();
    const_cast<QvDbDatabase*>(database)->removeReactor(this);
  }
  std::uint64_t handseedAtGoodbye = 0;
};

TEST_F(DatabaseObjectTest, TheLastReleaseTellsEveryReactorGoodbyeOnce)
{
  LeavingDatabaseReactor leaving;
  RecordingDatabaseReactor staying;
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  EXPECT_EQ(database->referenceCount(), 2);
  EXPECT_EQ(database->classOf(), QvDbDatabase::classDescriptor());
  EXPECT_TRUE(database->objectImpl()->objectId().stub()->flags & kStubOfDatabase);
  database->addReactor(&leaving);
  database->addReactor(&staying);
  database->addReactor(&staying);
  database->removeReactor(&staying);
  database->idFromHandle(0x55, true);

  // Taking and dropping a reference does not end it.
  QvSmartPtr<QvDbDatabase> copy = database;
  copy = nullptr;
  EXPECT_TRUE(g_eventLog.empty());
  database = nullptr;
  EXPECT_EQ(g_eventLog, (Log{"db.goodbye", "db.goodbye"}));
  EXPECT_EQ(leaving.handseedAtGoodbye, 0x56u);
}

TEST_F(DatabaseObjectTest, ObjectsHeldByClientsOutliveTheirDatabase)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  const QvDbObjectId id = addMarker(database.get(), "kept", 7)->selfId();
  addMarker(database.get(), "dropped");
  QvSmartPtr<TestMarker> kept = open<TestMarker>(id, kForRead);
  database = nullptr;
  EXPECT_EQ(TestMarkerImpl::destroyed, 1);
  EXPECT_FALSE(kept->isDatabaseResident());
  EXPECT_EQ(kept->owningDatabase(), nullptr);
  EXPECT_EQ(kept->value(), 7);
}

TEST_F(DatabaseObjectTest, AddingAnObjectGivesItTheNextHandle)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  EXPECT_EQ(database->handseed().value(), 1u);
  database->databaseImpl()->setHandseedFloor(0x20);
  database->idFromHandle(0x10, true);
  EXPECT_EQ(database->handseed().value(), 0x20u);

  QvSmartPtr<TestMarker> marker = TestMarker::makeObject();
  const QvDbObjectId ownerId = database->idFromHandle(0x11, true);
  const QvDbObjectId id = database->addObject(marker.get(), ownerId);
  EXPECT_EQ(id.handleOf().value(), 0x20u);
  EXPECT_EQ(marker->ownerIdChecked(), ownerId);
  EXPECT_EQ(marker->owningDatabase(), database.get());
  EXPECT_EQ(marker->referenceCount(), 2);
  EXPECT_TRUE(database->addObject(marker.get()).isNullId());
  EXPECT_EQ(database->handseed().value(), 0x21u);

  // A handle in use is refused and the object stays outside.
  QvSmartPtr<TestMarker> other = TestMarker::makeObject();
  EXPECT_EQ(errorCodeOf([&] { database->addObject(other.get(), QvDbObjectId(), 0x10); }), eHandleExists);
  EXPECT_FALSE(other->isDatabaseResident());
  EXPECT_EQ(other->owningDatabase(), nullptr);
}

TEST_F(DatabaseObjectTest, ClassesOfResidentObjectsArePlacedByNumber)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  QvRxClassesDictionaryImpl& classes = database->databaseImpl()->classes();
  addMarker(database.get(), "m");
  ASSERT_EQ(classes.count(), 1u);
  EXPECT_EQ(classes.itemByName(QvString(u"TestMarker")).get(), TestMarker::classDescriptor());

  // Class number 503 with one entry: two fillers, the class at index 3.
  database->placeClassAtNumber(503, QvDbDatabase::classDescriptor());
  EXPECT_EQ(classes.count(), 4u);
  EXPECT_EQ(classes.indexOf(QvString(u"QvDbDatabase")), 3);
  EXPECT_EQ(classes.itemAt(1).get(), TestMarker::classDescriptor());
  EXPECT_EQ(classes.indexOf(QvString(u"TestMarker")), 0);

  // Present without move: nothing; with move: the next number.
  database->registerDrawingClass(TestMarker::classDescriptor(), false);
  EXPECT_EQ(classes.count(), 4u);
  database->registerDrawingClass(TestMarker::classDescriptor(), true);
  EXPECT_EQ(classes.indexOf(QvString(u"TestMarker")), 4);
  EXPECT_EQ(errorCodeOf([&] { database->placeClassAtNumber(1 << 30, TestMarker::classDescriptor()); }),
            eInvalidInput);
}

TEST_F(DatabaseObjectTest, AnAttachedControllerThatHasNotFinishedMeansSaving)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  EXPECT_FALSE(database->isSaving());
  QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  database->databaseImpl()->setFilerController(controller.get());
  EXPECT_TRUE(database->isSaving());
  controller->setDone(true);
  EXPECT_FALSE(database->isSaving());
  int maintenance = 0;
  EXPECT_EQ(database->fileVersionAsRead(&maintenance), 27);
  EXPECT_EQ(maintenance, 1);
  database->databaseImpl()->setFilerController(nullptr);
}

TEST_F(DatabaseObjectTest, AFreshRecordHasTheImperialDefaultsWithoutCodePage)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  QvDbDatabaseImpl* data = database->databaseImpl();
  const QvDbHeaderVariables& header = data->header();
  EXPECT_EQ(header.DWGCODEPAGE, 0);
  EXPECT_TRUE(data->undoSuspended());
  EXPECT_EQ(header.EXTMIN.x, 1e20);
  EXPECT_EQ(header.PEXTMAX.z, -1e20);
  EXPECT_EQ(header.FINGERPRINTGUID.length(), 38);
  EXPECT_TRUE(header.MENUNAME == u".");
  EXPECT_EQ(header.CECOLOR.colorMethod(), kColorByLayer);
  data->setDefaults(false);
  EXPECT_EQ(header.DWGCODEPAGE, 30);
}

TEST_F(DatabaseObjectTest, MetricDefaultsDifferOnlyWhereTheMeasurementSaysSo)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  QvDbDatabaseImpl* data = database->databaseImpl();
  data->setDefaults(false);
  const QvDbHeaderVariables imperial = data->header();
  EXPECT_EQ(data->DIMASZ, 0.18);
  EXPECT_EQ(data->DIMDSEP, '.');
  data->setDefaults(true);
  const QvDbHeaderVariables& metric = data->header();
  EXPECT_EQ(data->DIMASZ, 2.5);
  EXPECT_EQ(data->DIMDSEP, ',');

  using Header = QvDbHeaderVariables;
  const struct
  {
    const char* name;
    double (*value)(const Header&);
    double imperial;
    double metric;
  } cases[] = {
      {"LIMMAX.x", [](const Header& h) { return h.LIMMAX.x; }, 12.0, 420.0},
      {"PLIMMAX.y", [](const Header& h) { return h.PLIMMAX.y; }, 9.0, 297.0},
      {"TEXTSIZE", [](const Header& h) { return h.TEXTSIZE; }, 0.2, 2.5},
      {"MEASUREMENT", [](const Header& h) { return double(h.MEASUREMENT); }, 0.0, 1.0},
      {"INSUNITS", [](const Header& h) { return double(h.INSUNITS); }, 1.0, 4.0},
      {"CHAMFERC", [](const Header& h) { return h.CHAMFERC; }, 1.0, 20.0},
      {"PSOLHEIGHT", [](const Header& h) { return h.PSOLHEIGHT; }, 4.0, 80.0},
      // Outside the metric column the two agree.
      {"DWGCODEPAGE", [](const Header& h) { return double(h.DWGCODEPAGE); }, 30.0, 30.0},
      {"LTSCALE", [](const Header& h) { return h.LTSCALE; }, 1.0, 1.0},
      {"TREEDEPTH", [](const Header& h) { return double(h.TREEDEPTH); }, 3020.0, 3020.0},
      {"TIMEZONE", [](const Header& h) { return double(h.TIMEZONE); }, -8000.0, -8000.0},
      {"LOFTANG1", [](const Header& h) { return h.LOFTANG1; }, 1.5707963267948966, 1.5707963267948966},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value(imperial), c.imperial) << c.name;
    EXPECT_EQ(c.value(metric), c.metric) << c.name;
  }
  EXPECT_TRUE(metric.VERSIONGUID == u"{FAEB1C32-E019-11D5-929B-00C0DF256EC4}");
}

}
