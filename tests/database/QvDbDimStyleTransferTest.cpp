#include "database/core/QvResBuf.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/variables/QvSysVarDictionary.h"
#include "SymbolTableTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The dimension-style record comes with the database module.
class DimStyleTransferTest : public SymbolTableTest
{
protected:
  // A style of the database whose values are the defaults but for those the caller sets.
  static QvDbObjectId addStyle(QvDbDatabase* database, void (*change)(QvDimensionInfo&))
  {
    QvSmartPtr<QvDbDimStyleTableRecord> style = QvDbDimStyleTableRecord::makeObject();
    QvDimensionInfo values = *database->databaseImpl();
    change(values);
    style->setDimensionVariables(values);
    return database->addObject(style.get());
  }
};

class NameReactor : public RecordingDatabaseReactor
{
public:
  void sysVarWillChange(const QvDbDatabase*, const QvString& name) override { log("will:", name); }
  void sysVarChanged(const QvDbDatabase*, const QvString& name) override { log("changed:", name); }
  void changedDIMASZ(const QvDbDatabase*) override { g_eventLog.push_back("changedDIMASZ"); }

private:
  static void log(const char* event, const QvString& name)
  {
    g_eventLog.push_back(event + std::string(name.text(), name.text() + name.length()));
  }
};

TEST_F(DimStyleTransferTest, TheStyleBringsItsVariablesAndUndoBringsBackThoseItChanged)
{
  NameReactor reactor;
  QvSmartPtr<QvDbDatabase> database = makeDatabase(true);
  QvDimensionInfo& current = *database->databaseImpl();
  QvCmColor trueColour;
  trueColour.setRGB(255, 0, 0);
  current.DIMCLRT = trueColour;
  current.DIMLWD = -3;
  const QvDimensionInfo before = current;
  const QvDbObjectId styleId = addStyle(database.get(), [](QvDimensionInfo& values) {
    values.DIMASZ = std::nextafter(values.DIMASZ, 1.0);
    values.DIMAPOST = u"MM";
    values.DIMCLRT = QvCmColor(kColorByLayer);
    values.DIMLWD = 13;
    values.DIMTOLJ = 2;
    values.DIMSE1 = true;
  });
  database->addReactor(&reactor);

  database->startTransaction();
  database->updateDIMSTYLE(styleId);
  EXPECT_TRUE(database->currentDIMSTYLE() == styleId);
  EXPECT_TRUE(current.DIMAPOST == u"MM");
  EXPECT_EQ(current.DIMLWD, 13);
  // Told by name only, and only of DIMSTYLE.
  EXPECT_EQ(g_eventLog, (std::vector<std::string>{"will:DIMSTYLE", "changed:DIMSTYLE"}));
  database->abortTransaction();

  EXPECT_TRUE(database->currentDIMSTYLE().isNullId());
  EXPECT_EQ(current.DIMASZ, before.DIMASZ);
  EXPECT_TRUE(current.DIMAPOST.isEmpty());
  EXPECT_EQ(current.DIMLWD, -3);
  EXPECT_EQ(current.DIMTOLJ, before.DIMTOLJ);
  EXPECT_FALSE(current.DIMSE1);
  // The undo record keeps a colour as its index: the true colour comes back as the
  // nearest index colour.
  EXPECT_EQ(current.DIMCLRT.colorMethod(), kColorByACI);
  EXPECT_EQ(current.DIMCLRT.colorIndex(), 1);
}

TEST_F(DimStyleTransferTest, OnlyADimensionStyleCanBecomeTheCurrentOne)
{
  NameReactor reactor;
  QvSmartPtr<QvDbDatabase> database = makeDatabase(true);
  const QvDbObjectId markerId = addMarker(database.get(), "m")->selfId();
  EXPECT_EQ(errorCodeOf([&] { database->updateDIMSTYLE(markerId); }), eNotThatKindOfClass);
  EXPECT_EQ(errorCodeOf([&] { database->updateDIMSTYLE(QvDbObjectId()); }), eOk);
  EXPECT_EQ(errorCodeOf([&] { database->setDimVarsFromStyle(nullptr); }), eNullObjectPointer);

  const QvDbObjectId styleId = addStyle(database.get(), [](QvDimensionInfo& values) { values.DIMSCALE = 4.0; });
  database->updateDIMSTYLE(styleId);
  database->addReactor(&reactor);
  database->updateDIMSTYLE(styleId);
  EXPECT_TRUE(g_eventLog.empty());

  // A style filled from the database takes its values; the database keeps them.
  database->updateDIMASZ(7.0);
  QvSmartPtr<QvDbDimStyleTableRecord> style = open<QvDbDimStyleTableRecord>(styleId, kForWrite);
  database->copyDimVarsToStyle(style.get());
  EXPECT_EQ(style->dimensionVariables().DIMASZ, 7.0);
  EXPECT_EQ(style->dimensionVariables().DIMSCALE, 4.0);
}

}
