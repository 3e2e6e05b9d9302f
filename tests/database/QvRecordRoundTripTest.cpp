#include "database/core/QvDbXrecord.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbViewTableRecord.h"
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
