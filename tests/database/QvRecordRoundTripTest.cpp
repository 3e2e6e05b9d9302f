#include "database/core/QvDbXrecord.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "database/tables/QvDbViewportTable.h"
#include "SymbolTableTestSupport.h"

#include <gtest/gtest.h>

// What records of files of older releases keep for newer ones comes back after loading:
// the VIEW record's UCS run, the layer's groups and the block's edit flags and insert
// units; the data they came in goes, and an extension dictionary left empty with it.

namespace {

class QvRecordRoundTripTest : public SymbolTableTest
{
protected:
  void SetUp() override
  {
    SymbolTableTest::SetUp();
    database = makeDatabaseWithTables();
    database->registerApplicationName(u"ACAD");
  }
  void TearDown() override
  {
    database = nullptr;
    SymbolTableTest::TearDown();
  }

  static void keep(QvDbObject* object, std::initializer_list<QvSmartPtr<QvResBuf>> items)
  {
    object->extensionXrecord(u"ACAD_XREC_ROUNDTRIP", 1)->setDataChain(buildResBufChain(items).get());
  }
  // The texts of the 102 items of the object's round-trip xrecord.
  static std::vector<std::string> keptKeys(QvDbObject* object)
  {
    std::vector<std::string> keys;
    const QvRoundTripXrecord xrecord(object);
    for (const QvSmartPtr<QvResBuf>& item : xrecord.items())
      if (item->restype() == 102)
        keys.push_back(item->getString().toUtf8());
    return keys;
  }
  static std::vector<int> keptCodes(QvDbObject* object)
  {
    std::vector<int> codes;
    const QvRoundTripXrecord xrecord(object);
    for (const QvSmartPtr<QvResBuf>& item : xrecord.items())
      codes.push_back(item->restype());
    return codes;
  }

  QvSmartPtr<QvDbDatabase> database;
};

TEST_F(QvRecordRoundTripTest, AViewTakesBackItsUcsAndRenderMode)
{
  const auto view = addRecord<QvDbViewTableRecord>(database->databaseImpl()->viewTableId, u"FRONT");
  keep(view.get(), {newResBufString(102, u"UCS"), newResBufInt16(72, 1), newResBufPoint(10, {1.0, 2.0, 3.0}),
                    newResBufPoint(10, {0.0, 1.0, 0.0}), newResBufPoint(10, {-1.0, 0.0, 0.0}),
                    newResBufDouble(146, 4.5), newResBufInt16(79, 3), newResBufString(102, u"VIEW"),
                    newResBufInt8(281, 5)});
  QvDbViewTableRecordImpl* d = view->viewRecordImpl();
  d->readRoundTripData(view.get(), 0, kDwgR14);
  EXPECT_TRUE(d->ucsSaved);
  EXPECT_EQ(d->ucsOrigin - QvGePoint3d(1.0, 2.0, 3.0), QvGeVector3d(0.0, 0.0, 0.0));
  EXPECT_EQ(d->ucsXAxis, QvGeVector3d(0.0, 1.0, 0.0));
  EXPECT_EQ(d->ucsYAxis, QvGeVector3d(-1.0, 0.0, 0.0));
  EXPECT_EQ(d->ucsElevation, 4.5);
  EXPECT_EQ(d->orthographicType, 3);
  EXPECT_EQ(d->renderMode, 5);
  EXPECT_TRUE(view->extensionDictionaryId().isNullId());

  // A run cut short before "VIEW" keeps the values read and drops the rest of the data.
  keep(view.get(), {newResBufInt16(70, 9), newResBufString(102, u"UCS"), newResBufInt16(72, 0),
                    newResBufPoint(10, {7.0, 0.0, 0.0}), newResBufInt8(281, 1)});
  d->readRoundTripData(view.get(), 0, kDwgR14);
  EXPECT_FALSE(d->ucsSaved);
  EXPECT_EQ(d->ucsOrigin.x, 7.0);
  EXPECT_EQ(d->renderMode, 5);
  EXPECT_EQ(keptCodes(view.get()), std::vector<int>{70});
}

TEST_F(QvRecordRoundTripTest, ALayerTakesBackItsGroups)
{
  const auto layer = addRecord<QvDbLayerTableRecord>(database->databaseImpl()->layerTableId, u"WALLS");
  QvDbLayerTableRecordImpl* d = layer->layerImpl();
  keep(layer.get(), {newResBufString(102, u"PLOTBIT"), newResBufInt8(280, 0), newResBufString(102, u"LINEWEIGHT"),
                     newResBufInt8(280, 7), newResBufString(102, u"COLORACI"), newResBufInt16(70, 3),
                     newResBufString(102, u"OTHER"), newResBufInt16(70, 1)});
  d->readRoundTripData(layer.get(), 0, kDwgR14);
  EXPECT_FALSE(d->plotFlag);
  EXPECT_EQ(d->lineWeight, 25);
  EXPECT_EQ(d->layerColor.colorIndex(), 3);
  EXPECT_EQ(keptCodes(layer.get()), (std::vector<int>{102, 70}));

  // A malformed lineweight drops the rest; a colour value of another type is damage.
  keep(layer.get(), {newResBufString(102, u"LINEWEIGHT"), newResBufString(1, u"x"), newResBufString(102, u"PLOTBIT"),
                     newResBufInt8(280, 1)});
  d->readRoundTripData(layer.get(), 0, kDwgR14);
  EXPECT_FALSE(d->plotFlag);
  EXPECT_TRUE(layer->extensionDictionaryId().isNullId());
  keep(layer.get(), {newResBufString(102, u"COLORACI"), newResBufString(1, u"red")});
  EXPECT_EQ(errorCodeOf([&] { d->readRoundTripData(layer.get(), 0, kDwgR14); }), eInvalidResBuf);
}

TEST_F(QvRecordRoundTripTest, AViewKeepsItsUcsAndRenderModeForRFourteenAndOlder)
{
  const auto view = addRecord<QvDbViewTableRecord>(database->databaseImpl()->viewTableId, u"SIDE");
  view->setUcs({1.0, 2.0, 3.0}, {0.0, 1.0, 0.0}, {-1.0, 0.0, 0.0});
  view->setUcsElevation(2.5);
  view->setShadeMode(4);
  QvDbViewTableRecordImpl* d = view->viewRecordImpl();
  d->orthographicType = kFrontView;
  // A DXF conversion and one to AC1500 keep nothing aside.
  d->writeRoundTripData(view.get(), 1, kDwgR14);
  d->writeRoundTripData(view.get(), 0, kDwgAC1500);
  EXPECT_TRUE(view->extensionDictionaryId().isNullId());
  d->writeRoundTripData(view.get(), 0, kDwgR14);
  EXPECT_EQ(keptCodes(view.get()), (std::vector<int>{102, 72, 10, 10, 10, 146, 79, 102, 281}));

  // What the R14 file keeps of the view, and the run, give the view back.
  const auto ucsOf = [](const QvDbViewTableRecordImpl* v) {
    return std::vector<double>{double(v->ucsSaved), v->ucsOrigin.x, v->ucsOrigin.y,    v->ucsOrigin.z,
                               v->ucsXAxis.x,       v->ucsXAxis.y,  v->ucsYAxis.x,     v->ucsYAxis.y,
                               v->ucsElevation,     double(v->orthographicType),      double(v->renderMode)};
  };
  const std::vector<double> saved = ucsOf(d);
  keepWhatVersionHolds(view.get(), kDwgR14);
  EXPECT_FALSE(d->ucsSaved);
  EXPECT_EQ(d->renderMode, 0);
  d->readRoundTripData(view.get(), 0, kDwgR14);
  EXPECT_EQ(ucsOf(d), saved);
  EXPECT_EQ(saved, (std::vector<double>{1, 1, 2, 3, 0, 1, -1, 0, 2.5, kFrontView, 4}));
  EXPECT_TRUE(view->extensionDictionaryId().isNullId());
}

TEST_F(QvRecordRoundTripTest, ALayerKeepsAsideWhatEachOlderReleaseCannotHold)
{
  database->databaseImpl()->header().PSTYLEMODE = 0;
  const QvDbObjectId material = database->databaseImpl()->layerTableId;
  QvCmColor teal;
  teal.setRGB(0, 128, 128);
  teal.setNames(u"Teal", QvString());
  struct Case
  {
    int version;
    int mode;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {kDwgR14, 0, {"LINEWEIGHT", "PLOTBIT", "COLORACI", "COLORTRUE", "COLORNAME", "MATERIAL"}},
      {kDwgR2000, 0, {"COLORACI", "COLORTRUE", "COLORNAME", "MATERIAL"}},
      {kDwgR2004, 0, {"MATERIAL"}},
      {kDwgR2007, 0, {}},
      {kDwgR14, 1, {}},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " mode " + std::to_string(c.mode));
    const auto layer = addRecord<QvDbLayerTableRecord>(database->databaseImpl()->layerTableId,
                                                       QvString::format(u"L%d", ++number));
    QvDbLayerTableRecordImpl* d = layer->layerImpl();
    d->lineWeight = 25;
    d->plotFlag = false;
    d->layerColor = teal;
    d->materialId = material;
    d->writeRoundTripData(layer.get(), c.mode, c.version);
    EXPECT_EQ(keptKeys(layer.get()), c.keys);
    if (c.mode != 0 || c.version > kDwgR2004)
      continue;
    // The file of the release keeps what its form holds; the groups give back the rest.
    keepWhatVersionHolds(layer.get(), c.version);
    EXPECT_EQ(d->layerColor == teal, c.version > kDwgR2000);
    d->readRoundTripData(layer.get(), 0, c.version);
    EXPECT_EQ(d->lineWeight, 25);
    EXPECT_FALSE(d->plotFlag);
    EXPECT_EQ(d->layerColor, teal);
    EXPECT_EQ(d->materialId, material);
    EXPECT_TRUE(layer->extensionDictionaryId().isNullId());
  }
}

TEST_F(QvRecordRoundTripTest, StarredLayersLoseTheirStarForTwoThousandFourAndOlder)
{
  const QvDbObjectId tableId = database->databaseImpl()->layerTableId;
  const auto starred = [&](const char16_t* name) {
    QvSmartPtr<QvDbLayerTableRecord> layer = addRecord<QvDbLayerTableRecord>(tableId, u"placeholder");
    layer->layerImpl()->takeFullName(name);
    return layer;
  };
  addRecord<QvDbLayerTableRecord>(tableId, u"Foo");
  const auto foo = starred(u"*Foo");
  const auto bar = starred(u"*Bar");
  const auto star = starred(u"*");
  const auto lights = starred(u"*ADSK_SYSTEM_LIGHTS");
  // The current release keeps the names.
  foo->layerImpl()->writeRoundTripData(foo.get(), 1, kDwgR2007);
  EXPECT_EQ(foo->getName(), QvString(u"*Foo"));
  for (const auto& layer : {foo, bar, star, lights})
    layer->layerImpl()->writeRoundTripData(layer.get(), 1, kDwgR2004);
  EXPECT_EQ(foo->getName(), QvString(u"Foo1"));
  EXPECT_EQ(bar->getName(), QvString(u"Bar"));
  EXPECT_TRUE(star->isErased());
  EXPECT_EQ(lights->getName(), QvString(u"ADSK_SYSTEM_LIGHTS"));
  EXPECT_TRUE(lights->isFrozen());
  EXPECT_TRUE(lights->isLocked());
  EXPECT_EQ(lights->description(), QvString(u"Special layer for Autodesk lights, do not use"));

  // Read back from such a file the light layer is the current one again.
  lights->layerImpl()->readRoundTripData(lights.get(), 0, kDwgR2004);
  EXPECT_EQ(lights->getName(), QvString(u"*ADSK_SYSTEM_LIGHTS"));
  EXPECT_FALSE(lights->isFrozen());
  EXPECT_FALSE(lights->isLocked());
  EXPECT_TRUE(lights->description().isEmpty());
}

TEST_F(QvRecordRoundTripTest, ViewportsKeepTheirNewerSettingsInTheirTable)
{
  const QvDbObjectId tableId = database->databaseImpl()->viewportTableId;
  const QvDbObjectId style = database->databaseImpl()->layerTableId;
  const QvDbObjectId sun = database->databaseImpl()->viewTableId;
  const auto first = addRecord<QvDbViewportTableRecord>(tableId, u"*Active");
  const auto twin = addRecord<QvDbViewportTableRecord>(tableId, u"*Active");
  const auto right = addRecord<QvDbViewportTableRecord>(tableId, u"*Active");
  right->setScreenLowerLeft({0.5, 0.0});
  const auto settle = [&](QvDbViewportTableRecord* record, std::uint16_t major, double brightness) {
    QvDbViewportTableRecordImpl* d = record->vportImpl();
    d->visualStyleId = style;
    d->gridFlags = 3;
    d->gridMajor = major;
    d->defaultLightingOn = false;
    d->defaultLightingType = 2;
    d->brightness = brightness;
    d->contrast = -brightness;
  };
  settle(first.get(), 7, 12.0);
  settle(twin.get(), 9, 30.0);
  right->vportImpl()->sunId = sun;
  const QvSmartPtr<QvDbSymbolTable> table = open<QvDbSymbolTable>(tableId, kForWrite);
  for (const int version : {int(kDwgAC1013), int(kDwgR2007)})
    table->objectImpl()->writeRoundTripData(table.get(), 0, version);
  EXPECT_TRUE(table->extensionDictionaryId().isNullId());
  table->objectImpl()->writeRoundTripData(table.get(), 0, kDwgR14);
  const std::string whole = "VTR_0.000_0.000_1.000_1.000_";
  EXPECT_EQ(keptKeys(table.get()),
            (std::vector<std::string>{whole + "VISUALSTYLE", whole + "GRIDDISPLAY", whole + "GRIDMAJOR",
                                      whole + "DEFAULTLIGHTING", whole + "DEFAULTLIGHTINGTYPE", whole + "BRIGHTNESS",
                                      whole + "CONTRAST", "VTR_0.500_0.000_1.000_1.000_SUNID"}));

  // Files of R14 hold none of them: the first record of the corners takes the set back,
  // its twin keeps its own.
  for (const auto& record : {first, twin, right}) {
    QvDbViewportTableRecordImpl* d = record->vportImpl();
    d->visualStyleId = d->sunId = QvDbObjectId();
    d->gridFlags = 0;
    d->gridMajor = 5;
    d->defaultLightingOn = true;
    d->defaultLightingType = 1;
    d->brightness = d->contrast = 0.0;
  }
  twin->vportImpl()->gridMajor = 4;
  for (const auto& record : {first, twin, right})
    record->close();
  table->objectImpl()->readRoundTripData(table.get(), 0, kDwgR14);
  const QvSmartPtr<QvDbViewportTableRecord> taken = open<QvDbViewportTableRecord>(first->selfId(), kForRead);
  EXPECT_EQ(taken->vportImpl()->visualStyleId, style);
  EXPECT_EQ(taken->vportImpl()->gridFlags, 3);
  EXPECT_EQ(taken->vportImpl()->gridMajor, 7);
  EXPECT_FALSE(taken->vportImpl()->defaultLightingOn);
  EXPECT_EQ(taken->vportImpl()->defaultLightingType, 2);
  EXPECT_EQ(taken->vportImpl()->brightness, 12.0);
  EXPECT_EQ(taken->vportImpl()->contrast, -12.0);
  EXPECT_EQ(open<QvDbViewportTableRecord>(twin->selfId(), kForRead)->vportImpl()->gridMajor, 4);
  EXPECT_EQ(open<QvDbViewportTableRecord>(right->selfId(), kForRead)->vportImpl()->sunId, sun);
  EXPECT_TRUE(table->extensionDictionaryId().isNullId());

  // A value of another type loses its key only and stays in the xrecord.
  keep(table.get(), {newResBufString(102, QvString::fromUtf8(whole + "GRIDMAJOR")), newResBufString(1, u"x")});
  table->objectImpl()->readRoundTripData(table.get(), 0, kDwgR14);
  EXPECT_EQ(keptCodes(table.get()), std::vector<int>{1});
}

TEST_F(QvRecordRoundTripTest, RecordsAndBlocksTakeBackFullNamesEditFlagsAndInsertUnits)
{
  const auto layer = addRecord<QvDbLayerTableRecord>(database->databaseImpl()->layerTableId, u"TAVOLO_2");
  keep(layer.get(), {newResBufString(102, u"EXTNAMES"), newResBufString(1, u"TAVOLO_2"),
                     newResBufString(2, u"Tavolo 2")});
  layer->layerImpl()->readRoundTripData(layer.get(), 0, kDwgR14);
  EXPECT_EQ(layer->getName(), QvString(u"Tavolo 2"));
  EXPECT_EQ(open<QvDbSymbolTable>(database->databaseImpl()->layerTableId, kForRead)->getAt(u"tavolo 2"),
            layer->objectImpl()->objectId());
  // The table's own round trip runs its records'.
  const auto other = addRecord<QvDbLayerTableRecord>(database->databaseImpl()->layerTableId, u"TAVOLO_3");
  keep(other.get(), {newResBufString(102, u"EXTNAMES"), newResBufString(1, u"TAVOLO_3"),
                     newResBufString(2, u"Tavolo 3")});
  const auto layers = open<QvDbSymbolTable>(database->databaseImpl()->layerTableId, kForWrite);
  layers->objectImpl()->readRoundTripData(layers.get(), 0, kDwgR14);
  EXPECT_EQ(other->getName(), QvString(u"Tavolo 3"));
  keep(layer.get(), {newResBufString(102, u"EXTNAMES"), newResBufString(1, u"TAVOLO 2"), newResBufString(2, u""),
                     newResBufString(1, u"OTHER"), newResBufString(2, u"Other")});
  layer->layerImpl()->readRoundTripData(layer.get(), 0, kDwgR14);
  EXPECT_EQ(layer->getName(), QvString(u"Tavolo 2"));
  EXPECT_TRUE(layer->extensionDictionaryId().isNullId());

  const auto block = addRecord<QvDbBlockTableRecord>(database->databaseImpl()->blockTableId, u"BLOKO");
  const QvSmartPtr<QvDbDictionary> data = QvDbDictionary::makeObject();
  const QvSmartPtr<QvDbXrecord> edit = QvDbXrecord::makeObject();
  edit->setDataChain(
      buildResBufChain({newResBufInt16(1070, 0), newResBufInt16(1070, 1), newResBufInt16(1070, 0)}).get());
  block->ensureExtensionDictionary();
  open<QvDbDictionary>(block->extensionDictionaryId(), kForWrite)->putEntry(u"AcDbBlockTableRecordData", data.get());
  data->putEntry(u"Edit", edit.get());
  block->setXData(buildResBufChain({newResBufString(1001, u"ACAD"), newResBufString(1000, u"DesignCenter Data"),
                                    newResBufString(1002, u"{"), newResBufInt16(1070, 1), newResBufInt16(1070, 4),
                                    newResBufString(1002, u"}")})
                      .get());
  QvDbBlockTableRecordImpl* b = static_cast<QvDbBlockTableRecordImpl*>(block->recordImpl());
  b->readRoundTripData(block.get(), 0, kDwgR2000);
  EXPECT_EQ(b->blockScaling, 1);
  EXPECT_FALSE(b->explodable);
  EXPECT_EQ(b->insertUnits, 4);
  EXPECT_TRUE(edit->isErased());
}


// R14 and older files mark an unloaded external reference and keep an old reference list
// in the block's extension dictionary; both go, and the dictionary with them.
TEST_F(QvRecordRoundTripTest, AnExternalReferenceTakesBackItsUnloadedState)
{
  const auto block = addRecord<QvDbBlockTableRecord>(database->databaseImpl()->blockTableId, u"PLAN");
  QvDbBlockTableRecordImpl* b = static_cast<QvDbBlockTableRecordImpl*>(block->recordImpl());
  b->flags |= kBlockExternalReference;
  block->ensureExtensionDictionary();
  const QvSmartPtr<QvDbDictionary> extension = open<QvDbDictionary>(block->extensionDictionaryId(), kForWrite);
  for (const char16_t* key : {u"ACAD_UNLOAD", u"ACAD_BLKREFS"})
    extension->putEntry(key, QvDbXrecord::makeObject().get());
  extension->close();
  b->readRoundTripData(block.get(), 0, kDwgR14);
  EXPECT_TRUE(b->blockFlags & kBlockUnloaded);
  EXPECT_TRUE(block->extensionDictionaryId().isNullId());
}
}
