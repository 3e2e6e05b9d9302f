#include "database/dictionaries/QvDbDictionary.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "FilingTestSupport.h"

#include <gtest/gtest.h>

namespace {

class QvDbLayerTableRecordTest : public FilingDatabaseTest
{
protected:
  QvSmartPtr<QvDbLayerTableRecord> layer(const char16_t* name)
  {
    return addRecord<QvDbLayerTableRecord>(database->databaseImpl()->layerTableId, name);
  }
  QvDbObjectId linetype(const char16_t* name) const
  {
    return open<QvDbSymbolTable>(database->databaseImpl()->linetypeTableId, kForRead)->getAt(name);
  }
};

}

TEST_F(QvDbLayerTableRecordTest, NewLayersHoldTheDefaults)
{
  QvSmartPtr<QvDbLayerTableRecord> record = QvDbLayerTableRecord::makeObject();
  EXPECT_EQ(record->colorIndex(), 7);
  EXPECT_EQ(record->lineWeight(), -3);
  EXPECT_TRUE(record->isPlottable());
  EXPECT_TRUE(record->isInUse());
  EXPECT_FALSE(record->isOff() || record->isFrozen() || record->isLocked() || record->VPDFLT());
  EXPECT_EQ(record->recordImpl()->flagsByte(), kRecordReferenced);
}

TEST_F(QvDbLayerTableRecordTest, TheDwgFlagWordCarriesStatesPlotAndLineweight)
{
  QvSmartPtr<QvDbLayerTableRecord> walls = layer(u"Doors");
  walls->setIsFrozen(true);
  walls->setIsOff(true);
  walls->setIsLocked(true);
  walls->setLineWeight(25);
  walls->setLinetypeObjectId(linetype(u"Dashed"));
  for (const int version : {int(kDwgR14), int(kDwgR2007)}) {
    QvSmartPtr<QvDbLayerTableRecord> copy = copyThroughFiler(walls.get(), version);
    EXPECT_TRUE(copy->isFrozen() && copy->isOff() && copy->isLocked() && !copy->VPDFLT()) << version;
    EXPECT_EQ(copy->lineWeight(), version > kDwgR14 ? 25 : -3) << version;
    EXPECT_EQ(copy->linetypeObjectId(), linetype(u"Dashed")) << version;
  }
  // A lineweight outside the table is written as Default, leaving the other bits alone.
  walls->layerImpl()->lineWeight = 12;
  const QvSmartPtr<QvDbLayerTableRecord> unlisted = copyThroughFiler(walls.get(), kDwgR2007);
  EXPECT_EQ(unlisted->lineWeight(), -3);
  EXPECT_TRUE(unlisted->isFrozen() && unlisted->isOff() && unlisted->isLocked() && !unlisted->VPDFLT());
  // "Defpoints" is written as not plotting; an unset linetype as "Continuous".
  QvSmartPtr<QvDbLayerTableRecord> defpoints = layer(u"DEFPOINTS");
  EXPECT_FALSE(defpoints->isPlottable());
  defpoints->setName(u"Points");
  EXPECT_TRUE(defpoints->isPlottable());
  defpoints->setName(u"Defpoints");
  QvSmartPtr<QvDbLayerTableRecord> copy = copyThroughFiler(defpoints.get());
  copy->setName(u"Plain");
  EXPECT_FALSE(copy->isPlottable());
  EXPECT_EQ(copy->linetypeObjectId(), linetype(u"Continuous"));
}

TEST_F(QvDbLayerTableRecordTest, PlotStyleNamesFollowTheColourInColourDependentMode)
{
  QvSmartPtr<QvDbLayerTableRecord> record = layer(u"Styled");
  // Named plot styles: the plot-style-name dictionary is made when missing, with its
  // "Normal" default, and a new name gets a placeholder entry that the layer takes.
  database->databaseImpl()->header().PSTYLEMODE = false;
  EXPECT_EQ(record->plotStyleName(), QvString(u"Normal"));
  EXPECT_EQ(record->setPlotStyleName(u"Thick"), eKeyNotFound);
  EXPECT_EQ(record->plotStyleName(), QvString(u"Thick"));
  const QvSmartPtr<QvDbDictionary> styles = open<QvDbDictionary>(database->plotStyleNameDictionaryId(false), kForRead);
  EXPECT_EQ(record->plotStyleNameId(), styles->getAt(u"Thick"));
  EXPECT_FALSE(styles->getAt(u"Normal").isNullId());
  EXPECT_EQ(layer(u"Also")->setPlotStyleName(u"Thick"), eOk);
  EXPECT_EQ(styles->numEntries(), 2u);
  database->databaseImpl()->header().PSTYLEMODE = true;
  struct Case
  {
    std::int16_t index;
    const char16_t* name;
  } const cases[] = {{1, u"Color_1"}, {256, u"ByLayer"}, {0, u"ByBlock"}, {255, u"Color_255"}};
  for (const Case& c : cases) {
    QvCmColor color;
    color.setColorIndex(c.index);
    record->setColor(color);
    EXPECT_EQ(record->plotStyleName(), QvString(c.name)) << c.index;
  }
  EXPECT_EQ(record->setPlotStyleName(u"Thick"), ePlotStyleInColorDependentMode);
  QvSmartPtr<QvDbLayerTableRecord> loose = QvDbLayerTableRecord::makeObject();
  EXPECT_EQ(loose->setPlotStyleName(u"Thick"), eNoDatabase);
}

TEST_F(QvDbLayerTableRecordTest, TheDescriptionLivesInExtendedData)
{
  QvSmartPtr<QvDbLayerTableRecord> record = layer(u"Described");
  EXPECT_TRUE(record->description().isEmpty());
  record->setDescription(u"Load-bearing walls");
  EXPECT_EQ(record->description(), QvString(u"Load-bearing walls"));
  EXPECT_EQ(describe(record->getXData(u"AcAecLayerStandard").get()),
            (std::vector<std::string>{"1001:AcAecLayerStandard", "1000:", "1000:Load-bearing walls"}));
  EXPECT_TRUE(open<QvDbSymbolTable>(database->databaseImpl()->regAppTableId, kForRead)->has(u"AcAecLayerStandard"));
  EXPECT_EQ(copyThroughFiler(record.get())->description(), QvString(u"Load-bearing walls"));
}

TEST_F(QvDbLayerTableRecordTest, LinetypesByLayerAndByBlockAreKeptApart)
{
  QvSmartPtr<QvDbLinetypeTable> table = open<QvDbLinetypeTable>(database->databaseImpl()->linetypeTableId, kForRead);
  EXPECT_EQ(table->getAt(u"BYLAYER"), table->byLayerId());
  EXPECT_EQ(table->getAt(u"byblock"), table->byBlockId());
  EXPECT_EQ(database->databaseImpl()->linetypeByLayerId, table->byLayerId());
  EXPECT_EQ(byBlockLinetypeId(database.get()), table->byBlockId());
  EXPECT_TRUE(table->hasId(table->byLayerId()));
  EXPECT_EQ(table->recordIds().length(), 4u);
  EXPECT_EQ(table->recordIds()[0], table->byBlockId());
  // The record list by position holds only the named linetypes.
  EXPECT_EQ(recordNameFromId(table->recordIdAt(0)), QvString(u"Continuous"));
  QvSmartPtr<QvDbLinetypeTable> copy = copyThroughFiler(table.get());
  EXPECT_EQ(copy->byLayerId(), table->byLayerId());
  EXPECT_EQ(copy->getAt(u"dashed"), table->getAt(u"Dashed"));
}
