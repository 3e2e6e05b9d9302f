#include "database/conversion/QvDbConversionMeter.h"
#include "database/conversion/QvDbHeaderRoundTrip.h"
#include "database/conversion/QvDbVersionConversion.h"
#include "database/core/QvDbColor.h"
#include "database/core/QvDbXrecord.h"
#include "database/core/QvResBuf.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabaseReactor.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDwgVersion.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbRegAppTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/tables/QvDbUCSTable.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "database/tables/QvDbVXTable.h"
#include "database/tables/QvDbViewportTableRecord.h"
#include "database/text/QvCodePageNames.h"
#include "DrawingTestSupport.h"
#include "entities/QvDbViewport.h"
#include "objects/aux/QvDbDictionaryVar.h"
#include "objects/aux/QvDbSummaryInfo.h"
#include "runtime/QvColorTable.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kRoundTripWarning = "Invalid RoundTripR14 data";
constexpr const char* kDimStyleWarning = "Invalid ResBuf with DimStyle data";

class CountingMeter : public QvDbHostAppProgressMeter
{
public:
  void start(const QvString& text) override
  {
    ++starts;
    lastText = text.toUtf8();
  }
  void stop() override { ++stops; }
  void step() override { ++steps; }
  void setLimit(int count) override { limit = count; }

  int starts = 0;
  int stops = 0;
  int steps = 0;
  int limit = 0;
  std::string lastText;
};

// Hands out one counting meter (or none) and keeps the warnings.
class ConversionHost : public QvDbHostAppServices
{
public:
  QvDbHostAppProgressMeter* acquireProgressMeter() override
  {
    ++acquired;
    return givesMeter ? &meter : nullptr;
  }
  void returnProgressMeter(QvDbHostAppProgressMeter*) override { ++returned; }
  void warningText(const QvString& text) const override { warnings.push_back(text.toUtf8()); }

  CountingMeter meter;
  bool givesMeter = true;
  int acquired = 0;
  int returned = 0;
  mutable std::vector<std::string> warnings;
};

// Notes whether the database said it was being converted as each variable changed and
// as each labelled object was first changed in an open.
class ConvertingWitness : public QvDbDatabaseReactor
{
public:
  void sysVarWillChange(const QvDbDatabase* database, const QvString& name) override { note(database, name.toUtf8()); }
  void noteObjectOpenedForChange(const QvDbDatabase* database, const QvDbObject* object) override
  {
    for (const auto& [id, label] : labels)
      if (id == object->selfId())
        note(database, label);
  }
  void note(const QvDbDatabase* database, const std::string& what)
  {
    seen.push_back(what + (databaseStateFlag(database) ? ":converting" : ":idle"));
  }
  std::vector<std::pair<QvDbObjectId, std::string>> labels;
  std::vector<std::string> seen;
};

// The nine tables in the order conversions take them.
const std::vector<std::string> kTableNames = {
    "AcDbBlockTable", "AcDbLayerTable",    "AcDbTextStyleTable", "AcDbLinetypeTable", "AcDbViewTable",
    "AcDbUCSTable",   "AcDbViewportTable", "AcDbRegAppTable",    "AcDbDimStyleTable",
};

class QvDbVersionConversionTest : public DrawingTest
{
protected:
  void SetUp() override
  {
    DrawingTest::SetUp();
    m_host = m_recording;
    m_drawing = newDrawing();
  }
  void TearDown() override
  {
    m_drawing = nullptr;
    DrawingTest::TearDown();
  }

public:
  QvSmartPtr<QvDbDictionary> named() const
  {
    return QvSmartPtr<QvDbDictionary>(m_drawing->namedObjectsDictionaryId().openObjectOrThrow(kForWrite).get());
  }
  // The named objects' dictionary of the name, made when missing.
  QvSmartPtr<QvDbDictionary> namedDictionary(const char16_t* name) const
  {
    const QvSmartPtr<QvDbDictionary> objects = named();
    if (const QvSmartPtr<QvDbObject> found = objects->openEntry(name, kForWrite))
      return QvSmartPtr<QvDbDictionary>(found.get());
    const QvSmartPtr<QvDbDictionary> made = QvDbDictionary::makeObject();
    objects->putEntry(name, made.get());
    return made;
  }
  void addXrecord(QvDbDictionary* owner, const char16_t* name, const QvSmartPtr<QvResBuf>& data) const
  {
    const QvSmartPtr<QvDbXrecord> xrecord = QvDbXrecord::makeObject();
    owner->putEntry(name, xrecord.get());
    xrecord->setDataChain(data.get());
  }
  void addStoreEntry(const char16_t* name, const QvSmartPtr<QvResBuf>& data) const
  {
    addXrecord(namedDictionary(u"ACDBHEADERROUNDTRIPXREC").get(), name, data);
  }
  void addVariable(const char16_t* name, const char16_t* value) const
  {
    const QvSmartPtr<QvDbDictionaryVar> variable = QvDbDictionaryVar::makeObject();
    namedDictionary(u"AcDbVariableDictionary")->putEntry(name, variable.get());
    variable->setValue(value);
  }
  std::string variableText(const char16_t* name) const
  {
    const QvSmartPtr<QvDbObject> entry = namedDictionary(u"AcDbVariableDictionary")->openEntry(name, kForRead);
    const QvSmartPtr<QvDbDictionaryVar> variable(kQvNoCheck, entry.get());
    return variable ? variable->value().toUtf8() : std::string();
  }
  bool hasVariable(const char16_t* name) const
  {
    return namedDictionary(u"AcDbVariableDictionary")->hasEntryNamed(name);
  }
  int warningsOf(const char* text) const
  {
    int count = 0;
    for (const std::string& warning : m_recording->warnings)
      count += warning.find(text) != std::string::npos;
    return count;
  }
  // A record of the name in each of the nine tables, in the order conversions take them.
  std::vector<QvDbObjectId> addRecordToEachTable(const char16_t* name) const
  {
    return {
        addRecord<QvDbBlockTableRecord>(m_drawing->blockTableId(), name)->selfId(),
        addRecord<QvDbLayerTableRecord>(m_drawing->layerTableId(), name)->selfId(),
        addRecord<QvDbTextStyleTableRecord>(m_drawing->textStyleTableId(), name)->selfId(),
        addRecord<QvDbLinetypeTableRecord>(m_drawing->linetypeTableId(), name)->selfId(),
        addRecord<QvDbViewTableRecord>(m_drawing->viewTableId(), name)->selfId(),
        addRecord<QvDbUCSTableRecord>(m_drawing->ucsTableId(), name)->selfId(),
        addRecord<QvDbViewportTableRecord>(m_drawing->viewportTableId(), name)->selfId(),
        addRecord<QvDbRegAppTableRecord>(m_drawing->regAppTableId(), name)->selfId(),
        addRecord<QvDbDimStyleTableRecord>(m_drawing->dimStyleTableId(), name)->selfId(),
    };
  }
  // Gives the object a round-trip xrecord with long names that the object's hook takes
  // out; the witness sees the xrecord change under the label.
  void addLongNames(const QvDbObjectId& id, const QvSmartPtr<QvResBuf>& names, const std::string& label,
                    ConvertingWitness& witness) const
  {
    const QvSmartPtr<QvDbXrecord> xrecord =
        id.openObjectOrThrow(kForWrite)->extensionXrecord(u"ACAD_XREC_ROUNDTRIP", 1);
    xrecord->setDataChain(names.get());
    witness.labels.emplace_back(xrecord->selfId(), label);
  }
  static QvSmartPtr<QvResBuf> longNames(bool complete)
  {
    QvSmartPtr<QvResBuf> chain = buildResBufChain({newResBufString(102, u"EXTNAMES"), newResBufString(1, u"short")});
    if (complete)
      QvResBuf::last(chain.get())->setNext(newResBufString(2, u"long name").get());
    return chain;
  }
  QvSmartPtr<QvResBuf> handleItem(int code, const QvDbObjectId& id) const
  {
    QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(code);
    item->setHandle(id.handleOf());
    return item;
  }

  QvSmartPtr<ConversionHost> m_recording = QvRxObjectImpl<ConversionHost>::createObject();
  QvSmartPtr<QvDbDatabase> m_drawing;
};

} // namespace

TEST_F(QvDbVersionConversionTest, TheMeterGivesEachPassTwoThirdsOfWhatIsLeft)
{
  while (m_drawing->databaseImpl()->handleTree().stubCount() < 200)
    m_drawing->addObject(QvDbXrecord::makeObject().get());
  ASSERT_EQ(m_drawing->databaseImpl()->handleTree().stubCount(), 200u);
  QvDbDatabaseImpl* data = m_drawing->databaseImpl();
  data->startConversionMeter();
  EXPECT_TRUE(data->isConverting());
  EXPECT_EQ(m_recording->meter.limit, 100);
  EXPECT_EQ(m_recording->meter.lastText, "Database conversion : ");
  for (int i = 0; i < 200; ++i)
    data->stepConversionMeter();
  EXPECT_EQ(m_recording->meter.steps, 66);
  data->stepConversionMeter();
  EXPECT_EQ(m_recording->meter.steps, 66 + 22);
  data->stepConversionMeter();
  EXPECT_EQ(m_recording->meter.steps, 66 + 22 + 7);
  data->stopConversionMeter();
  EXPECT_FALSE(data->isConverting());
  EXPECT_EQ(m_recording->meter.stops, 1);
  EXPECT_EQ(m_recording->returned, 1);

  // Without a host meter the mark still comes and goes.
  m_recording->givesMeter = false;
  data->startConversionMeter();
  EXPECT_TRUE(databaseStateFlag(m_drawing.get()));
  data->stepConversionMeter();
  data->stopConversionMeter();
  EXPECT_FALSE(databaseStateFlag(m_drawing.get()));
  EXPECT_EQ(m_recording->meter.steps, 95);
  EXPECT_EQ(m_recording->returned, 1);
}

TEST_F(QvDbVersionConversionTest, AnOlderDrawingIsConvertedOnceWithTheMeterRunning)
{
  // The current version is left exactly as it is.
  convertDatabaseVersion(m_drawing.get(), 1);
  EXPECT_EQ(m_recording->acquired, 0);

  QvSmartPtr<ConvertingWitness> witness = QvRxObjectImpl<ConvertingWitness>::createObject();
  m_drawing->addReactor(witness.get());
  m_drawing->setFileVersion(kDwgVersionAC1014);
  addStoreEntry(u"INSUNITS", newResBufInt32(90, 6));
  addVariable(u"DBCSTATE", u"1");
  convertDatabaseVersion(m_drawing.get(), 1);
  int maintenance = 0;
  EXPECT_EQ(m_drawing->fileVersion(&maintenance), kDwgVersionAC1021);
  EXPECT_EQ(maintenance, 1);
  EXPECT_EQ(m_recording->acquired, 1);
  EXPECT_EQ(m_recording->returned, 1);
  // Each object that took its data back moved the meter on.
  EXPECT_GT(m_recording->meter.steps, 0);
  EXPECT_FALSE(databaseStateFlag(m_drawing.get()));
  // The R14 store first, then the variables, both while converting.
  EXPECT_EQ(witness->seen, (std::vector<std::string>{"INSUNITS:converting", "DBCSTATE:converting"}));
  EXPECT_EQ(m_drawing->currentINSUNITS(), 6);
  EXPECT_FALSE(named()->hasEntryNamed(u"ACDBHEADERROUNDTRIPXREC"));
  m_drawing->removeReactor(witness.get());
}

TEST_F(QvDbVersionConversionTest, AConversionThatFailsStopsTheMeterAndGivesItBack)
{
  m_drawing->setFileVersion(kDwgVersionAC1015);
  // Out of the variable's range: its setter refuses it.
  addVariable(u"DBCSTATE", u"7");
  EXPECT_THROW(convertDatabaseVersion(m_drawing.get(), 1), QvError);
  EXPECT_FALSE(databaseStateFlag(m_drawing.get()));
  EXPECT_EQ(m_recording->meter.stops, 1);
  EXPECT_EQ(m_recording->acquired, m_recording->returned);
}

TEST_F(QvDbVersionConversionTest, AnR14DrawingTakesBackItsDataPassByPassWhileConverting)
{
  QvSmartPtr<ConvertingWitness> witness = QvRxObjectImpl<ConvertingWitness>::createObject();
  m_drawing->setFileVersion(kDwgVersionAC1014);
  addStoreEntry(u"INSUNITS", newResBufInt32(90, 6));
  addVariable(u"DBCSTATE", u"1");
  // A stray entry of the layouts' dictionary, which putting the layouts in order drops.
  {
    const QvSmartPtr<QvDbDictionary> layouts(m_drawing->layoutDictionaryId().openObjectOrThrow(kForWrite).get());
    addXrecord(layouts.get(), u"stray", newResBufString(1, u"x"));
    witness->labels.emplace_back(layouts->selfId(), "layouts");
  }
  addLongNames(m_drawing->namedObjectsDictionaryId(), longNames(true), "dictionary", *witness);
  const std::vector<QvDbObjectId> records = addRecordToEachTable(u"R");
  for (std::size_t i = 0; i < records.size(); ++i)
    addLongNames(records[i], longNames(true), kTableNames[i], *witness);

  m_drawing->addReactor(witness.get());
  convertDatabaseVersion(m_drawing.get(), 1);
  m_drawing->removeReactor(witness.get());
  std::vector<std::string> expected = {"INSUNITS", "DBCSTATE", "layouts", "dictionary"};
  expected.insert(expected.end(), kTableNames.begin(), kTableNames.end());
  for (std::string& pass : expected)
    pass += ":converting";
  EXPECT_EQ(witness->seen, expected);
  int maintenance = 0;
  EXPECT_EQ(m_drawing->fileVersion(&maintenance), kDwgVersionAC1021);
  EXPECT_EQ(maintenance, 1);
  EXPECT_FALSE(databaseStateFlag(m_drawing.get()));
  EXPECT_EQ(m_recording->meter.starts, 1);
  EXPECT_EQ(m_recording->meter.stops, 1);
}

TEST_F(QvDbVersionConversionTest, AHookThatThrowsEndsTheConversionWithTheMeterStopped)
{
  QvSmartPtr<ConvertingWitness> witness = QvRxObjectImpl<ConvertingWitness>::createObject();
  m_drawing->setFileVersion(kDwgVersionAC1015);
  const std::vector<QvDbObjectId> records = addRecordToEachTable(u"R");
  addLongNames(records[0], longNames(true), kTableNames[0], *witness);
  // A short name without its full name: the layer table's hook throws.
  addLongNames(records[1], longNames(false), kTableNames[1], *witness);
  addLongNames(records[2], longNames(true), kTableNames[2], *witness);

  m_drawing->addReactor(witness.get());
  EXPECT_THROW(convertDatabaseVersion(m_drawing.get(), 1), QvError);
  m_drawing->removeReactor(witness.get());
  EXPECT_EQ(witness->seen, std::vector<std::string>{"AcDbBlockTable:converting"});
  EXPECT_FALSE(databaseStateFlag(m_drawing.get()));
  EXPECT_EQ(m_recording->meter.starts, 1);
  EXPECT_EQ(m_recording->meter.stops, 1);
  EXPECT_EQ(m_recording->acquired, 1);
  EXPECT_EQ(m_recording->returned, 1);
  EXPECT_EQ(m_drawing->fileVersion(), kDwgVersionAC1015);
}

TEST_F(QvDbVersionConversionTest, NamesReadInTheSystemCodePageAreRecodedTableByTable)
{
  // Byte 0xC0 is "À" in code page 1252 and "А" (U+0410) in 1251. A character that the
  // system's code page lacks keeps its name.
  const std::vector<QvDbObjectId> records = addRecordToEachTable(u"\u00C0b");
  const QvDbObjectId kept = addRecord<QvDbLayerTableRecord>(m_drawing->layerTableId(), u"\u0416")->selfId();
  QvSmartPtr<ConvertingWitness> witness = QvRxObjectImpl<ConvertingWitness>::createObject();
  for (std::size_t i = 0; i < records.size(); ++i)
    witness->labels.emplace_back(records[i], kTableNames[i]);
  witness->labels.emplace_back(kept, "kept");
  m_drawing->addReactor(witness.get());

  ASSERT_EQ(databaseSystemServices()->systemCodePage(), codePageFromName(u"ANSI_1252"));
  m_drawing->databaseImpl()->header().DWGCODEPAGE = codePageFromName(u"ANSI_1252");
  m_drawing->databaseImpl()->recodeSymbolTables();
  EXPECT_TRUE(witness->seen.empty());
  EXPECT_EQ(symbolTableRecordName(records[0]), QvString(u"\u00C0b"));

  m_drawing->databaseImpl()->header().DWGCODEPAGE = codePageFromName(u"ANSI_1251");
  m_drawing->databaseImpl()->recodeSymbolTables();
  m_drawing->removeReactor(witness.get());
  std::vector<std::string> expected = kTableNames;
  for (std::string& table : expected)
    table += ":idle";
  EXPECT_EQ(witness->seen, expected);
  const QvDbObjectId tables[] = {
      m_drawing->blockTableId(),    m_drawing->layerTableId(),  m_drawing->textStyleTableId(),
      m_drawing->linetypeTableId(), m_drawing->viewTableId(),   m_drawing->ucsTableId(),
      m_drawing->viewportTableId(), m_drawing->regAppTableId(), m_drawing->dimStyleTableId(),
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(kTableNames[i]);
    EXPECT_EQ(symbolTableRecordName(records[i]), QvString(u"\u0410b"));
    EXPECT_EQ(symbolTableRecordId(tables[i], u"\u0410b"), records[i]);
  }
  EXPECT_EQ(symbolTableRecordName(kept), QvString(u"\u0416"));
}

TEST_F(QvDbVersionConversionTest, TheR14StoreTakesWhatItCanAndWarnsOnceWhenBroken)
{
  struct Case
  {
    const char* name;
    std::function<void(QvDbVersionConversionTest&)> fill;
    std::function<void(QvDbVersionConversionTest&)> check;
    int roundTripWarnings;
    int dimStyleWarnings;
  };
  const Case cases[] = {
      {"no PSVPSCALE entry",
       [](QvDbVersionConversionTest& t) {
         t.m_drawing->updatePSVPSCALE(2.5);
         t.addStoreEntry(u"TSTACKSIZE", newResBufInt32(90, 80));
         t.addStoreEntry(u"INSUNITS", newResBufInt32(90, 4));
       },
       [](QvDbVersionConversionTest& t) {
         EXPECT_EQ(t.m_drawing->currentPSVPSCALE(), 2.5);
         EXPECT_EQ(t.m_drawing->currentTSTACKSIZE(), 80);
         EXPECT_EQ(t.m_drawing->currentINSUNITS(), 4);
       },
       0, 0},
      {"TSTACKSIZE under group 70",
       [](QvDbVersionConversionTest& t) {
         t.addStoreEntry(u"TSTACKALIGN", newResBufInt32(90, 2));
         t.addStoreEntry(u"TSTACKSIZE", newResBufInt16(70, 80));
         t.addStoreEntry(u"HYPERLINKBASE", newResBufString(1, u"http://x"));
       },
       [](QvDbVersionConversionTest& t) {
         EXPECT_EQ(t.m_drawing->currentTSTACKALIGN(), 2);
         EXPECT_EQ(t.m_drawing->currentTSTACKSIZE(), 70);
         EXPECT_TRUE(t.m_drawing->currentHYPERLINKBASE().isEmpty());
         const auto store = t.namedDictionary(u"ACDBHEADERROUNDTRIPXREC");
         EXPECT_FALSE(store->hasEntryNamed(u"TSTACKSIZE"));
         EXPECT_TRUE(store->hasEntryNamed(u"HYPERLINKBASE"));
       },
       1, 0},
      {"LWETCUNION 0",
       [](QvDbVersionConversionTest& t) {
         t.m_drawing->updateLWDISPLAY(false);
         t.m_drawing->updateEXTNAMES(true);
         t.addStoreEntry(u"LWETCUNION", newResBufInt32(90, 0));
       },
       [](QvDbVersionConversionTest& t) {
         EXPECT_EQ(t.m_drawing->currentCELWEIGHT(), 0);
         EXPECT_EQ(t.m_drawing->currentENDCAPS(), 0);
         EXPECT_EQ(t.m_drawing->currentJOINSTYLE(), 0);
         EXPECT_TRUE(t.m_drawing->currentLWDISPLAY());
         EXPECT_TRUE(t.m_drawing->currentXEDIT());
         EXPECT_FALSE(t.m_drawing->currentEXTNAMES());
         EXPECT_EQ(t.m_drawing->databaseImpl()->header().PSTYLEMODE, 0);
         EXPECT_FALSE(t.m_drawing->currentOLESTARTUP());
       },
       0, 0},
      {"LAYOUTDICT naming a layer",
       [](QvDbVersionConversionTest& t) {
         t.addStoreEntry(u"LAYOUTDICT", t.handleItem(340, t.m_drawing->layerZeroId()));
       },
       [](QvDbVersionConversionTest& t) {
         const QvSmartPtr<QvDbObject> layouts =
             t.m_drawing->databaseImpl()->layoutDictionaryId.openObjectOrThrow(kForRead);
         EXPECT_TRUE(QvDbDictionary::cast(layouts.get()));
       },
       0, 0},
      {"DIMSTYLEDATA without DSTYLE",
       [](QvDbVersionConversionTest& t) {
         t.addStoreEntry(u"DIMSTYLEDATA", buildResBufChain({newResBufString(1000, u"OTHER"),
                                                            newResBufString(1002, u"{"), newResBufString(1002, u"}")}));
       },
       [](QvDbVersionConversionTest&) {}, 1, 0},
      {"DIMSTYLEDATA cut after a 1070",
       [](QvDbVersionConversionTest& t) {
         t.addStoreEntry(u"DIMSTYLEDATA", buildResBufChain({newResBufString(1000, u"DSTYLE"),
                                                            newResBufString(1002, u"{"), newResBufInt16(1070, 40)}));
       },
       [](QvDbVersionConversionTest&) {}, 1, 0},
      {"DIMSTYLEDATA with a refused value",
       [](QvDbVersionConversionTest& t) {
         t.addStoreEntry(
             u"DIMSTYLEDATA",
             buildResBufChain({newResBufString(1000, u"DSTYLE"), newResBufString(1002, u"{"), newResBufInt16(1070, 77),
                               newResBufString(1000, u"not a number"), newResBufInt16(1070, 40),
                               newResBufDouble(1040, 2.5), newResBufString(1002, u"}")}));
       },
       [](QvDbVersionConversionTest& t) { EXPECT_EQ(t.m_drawing->currentDIMSCALE(), 2.5); }, 0, 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    m_drawing = newDrawing();
    m_recording->warnings.clear();
    test.fill(*this);
    upgradeHeaderFromR14Data(m_drawing.get());
    test.check(*this);
    EXPECT_EQ(warningsOf(kRoundTripWarning), test.roundTripWarnings);
    EXPECT_EQ(warningsOf(kDimStyleWarning), test.dimStyleWarnings);
  }
}

TEST_F(QvDbVersionConversionTest, The2000StoresGiveVariablesColoursAndProperties)
{
  addVariable(u"DBCSTATE", u"1");
  addVariable(u"XCLIPFRAME", u"1");
  addVariable(u"DIMASSOC", u"1");
  addVariable(u"INDEXCTL", u"7");
  addVariable(u"HPORIGIN", u"3");
  // A colour dictionary that the drawing lacks comes back under its old handle, which
  // only a reference named; one whose handle another object holds does not.
  const QvDbObjectId referenced = m_drawing->idFromHandle(m_drawing->handseed(), true);
  const QvDbHandleValue freeHandle = referenced.handleOf();
  addStoreEntry(u"COLORDICT", handleItem(340, referenced));
  addStoreEntry(u"MATERIALDICT", handleItem(340, m_drawing->layerZeroId()));
  named()->dropEntryByName(u"ACAD_MATERIAL");
  addXrecord(named().get(), u"DWGPROPS",
             buildResBufChain({newResBufString(1, u"DWGPROPS COOKIE"), newResBufString(2, u"Plan"),
                               newResBufString(8, u"someone"), newResBufString(300, u"a=b=c"),
                               newResBufString(301, u"flag"), newResBufString(302, u"=k="),
                               newResBufString(303, u"=v"), newResBufString(304, u"=")}));
  upgradeHeaderFromR15Data(m_drawing.get());

  EXPECT_EQ(m_drawing->currentDBCSTATE(), 1);
  EXPECT_TRUE(m_drawing->currentXCLIPFRAME());
  EXPECT_EQ(m_drawing->currentDIMASSOC(), 1);
  EXPECT_EQ(m_drawing->currentINDEXCTL(), 3);
  // One number is no point in a 2000 drawing.
  EXPECT_TRUE(m_drawing->currentHPORIGIN().coincides(QvGePoint2d::originPoint));
  EXPECT_FALSE(hasVariable(u"DBCSTATE"));
  EXPECT_FALSE(hasVariable(u"XCLIPFRAME"));
  EXPECT_TRUE(hasVariable(u"DIMASSOC"));
  EXPECT_TRUE(hasVariable(u"HPORIGIN"));

  const QvSmartPtr<QvDbDictionary> objects = named();
  EXPECT_EQ(objects->findEntryId(u"ACAD_COLOR").handleOf(), freeHandle);
  EXPECT_FALSE(objects->hasEntryNamed(u"ACAD_MATERIAL"));
  EXPECT_EQ(warningsOf(kRoundTripWarning), 1);
  EXPECT_FALSE(objects->hasEntryNamed(u"ACDBHEADERROUNDTRIPXREC"));

  EXPECT_FALSE(objects->hasEntryNamed(u"DWGPROPS"));
  const QvSmartPtr<QvDbDatabaseSummaryInfo> info = getDatabaseSummaryInfo(m_drawing.get());
  EXPECT_EQ(info->title(), QvString(u"Plan"));
  EXPECT_EQ(info->lastSavedBy(), QvString(u"someone"));
  // "=" alone carries no property; a text without "=" is a key without value; an empty
  // key or value stays.
  const std::vector<std::pair<const char16_t*, const char16_t*>> customs = {
      {u"a", u"b=c"}, {u"flag", u""}, {u"", u"k="}, {u"", u"v"}};
  ASSERT_EQ(info->customCount(), int(customs.size()));
  for (std::size_t i = 0; i < customs.size(); ++i) {
    QvString key, value;
    info->customAt(int(i), key, value);
    EXPECT_EQ(key, QvString(customs[i].first)) << i;
    EXPECT_EQ(value, QvString(customs[i].second)) << i;
  }

  // Newer drawings read a lone number as the point's x.
  takeVariableDictionaryHeaderValues(m_drawing.get());
  EXPECT_TRUE(m_drawing->currentHPORIGIN().coincides(QvGePoint2d(3, 0)));
  EXPECT_TRUE(hasVariable(u"HPORIGIN"));
}

TEST_F(QvDbVersionConversionTest, AnExistingColourDictionaryLeavesTheStoredOneUnused)
{
  const QvDbObjectId colors = namedDictionary(u"ACAD_COLOR")->selfId();
  addStoreEntry(u"COLORDICT", handleItem(340, m_drawing->idFromHandle(m_drawing->handseed(), true)));
  upgradeHeaderFromR15Data(m_drawing.get());
  EXPECT_EQ(named()->findEntryId(u"ACAD_COLOR"), colors);
  EXPECT_EQ(m_recording->warnings.size(), 0u);
}

TEST_F(QvDbVersionConversionTest, VariablesReadNumbersInTheCLocale)
{
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.utf8"), nullptr);
  struct Case
  {
    const char16_t* text;
    bool intRead;
    std::int32_t integer;
    bool pointRead;
    QvGePoint2d point;
  };
  const Case cases[] = {
      {u"", false, 0, false, QvGePoint2d()},
      {u"12abc", true, 12, false, QvGePoint2d(12, 0)},
      {u"3", true, 3, false, QvGePoint2d(3, 0)},
      {u" -7", true, -7, false, QvGePoint2d(-7, 0)},
      {u"1.5;2.25", true, 1, true, QvGePoint2d(1.5, 2.25)},
      {u"1e2,-3", true, 1, true, QvGePoint2d(100, -3)},
  };
  const QvSmartPtr<QvDbDictionaryVar> variable = QvDbDictionaryVar::makeObject();
  for (const Case& test : cases) {
    SCOPED_TRACE(QvString(test.text).toUtf8());
    variable->setValue(test.text);
    std::int32_t integer = -1;
    EXPECT_EQ(variable->getValueAsInt(integer), test.intRead);
    if (test.intRead)
      EXPECT_EQ(integer, test.integer);
    bool flag = true;
    EXPECT_EQ(variable->getValueAsBool(flag), test.intRead);
    EXPECT_EQ(flag, test.intRead && test.integer != 0);
    QvGePoint2d point;
    EXPECT_EQ(variable->getValueAsPoint(point), test.pointRead);
    EXPECT_TRUE(point.coincides(test.point));
  }
  variable->setValuePoint(QvGePoint2d(1.5, -2));
  EXPECT_EQ(variable->value(), QvString(u"1.500000;-2.000000"));
  variable->setValueInt(-42);
  EXPECT_EQ(variable->value(), QvString(u"-42"));
  variable->setValueBool(true);
  EXPECT_EQ(variable->value(), QvString(u"1"));
  std::setlocale(LC_ALL, previous.c_str());
}

// A point's text holds every digit of its numbers in fixed notation, however large
// (the texts are those of a C printf with "%.6f").
TEST_F(QvDbVersionConversionTest, PointsOfAnyMagnitudeAreWrittenWhole)
{
  const std::string largest = "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368.000000";
  struct Case
  {
    QvGePoint2d point;
    std::string text;
  };
  const Case cases[] = {
      {QvGePoint2d(1e26, -0.5), "100000000000000004764729344.000000;-0.500000"},
      {QvGePoint2d(-1e30, 0.25), "-1000000000000000019884624838656.000000;0.250000"},
      {QvGePoint2d(std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()), largest + ";-" + largest},
  };
  const QvSmartPtr<QvDbDictionaryVar> variable = QvDbDictionaryVar::makeObject();
  for (const Case& test : cases) {
    variable->setValuePoint(test.point);
    EXPECT_EQ(variable->value().toUtf8(), test.text);
    QvGePoint2d read;
    EXPECT_TRUE(variable->getValueAsPoint(read));
    EXPECT_EQ(read.x, test.point.x);
    EXPECT_EQ(read.y, test.point.y);
  }
}

TEST_F(QvDbVersionConversionTest, NamedColoursComeBackFromTheirExtendedData)
{
  const auto acadData = [](std::initializer_list<QvSmartPtr<QvResBuf>> record, bool after) {
    QvSmartPtr<QvResBuf> chain =
        buildResBufChain({newResBufString(kXDataAppNameCode, u"ACAD"), newResBufString(1000, u"before")});
    QvResBuf::last(chain.get())->setNext(buildResBufChain(record).get());
    if (after)
      QvResBuf::last(chain.get())->setNext(newResBufString(1000, u"after").get());
    return chain;
  };
  const auto texts = [](const QvResBuf* chain) {
    std::vector<std::string> found;
    for (; chain; chain = chain->nextInChain())
      found.push_back(chain->restype() >= 1070 ? std::to_string(chain->restype()) : chain->getString().toUtf8());
    return found;
  };
  const QvSmartPtr<QvDbColor> color = QvDbColor::makeObject();
  m_drawing->addObject(color.get());
  color->setXData(acadData({newResBufString(1000, u"DBColXD"), newResBufInt16(1070, 1),
                            newResBufInt32(1071, std::int32_t(0xC2FF0000)), newResBufString(1000, u"UNNAMED$RED")},
                           true)
                      .get());
  color->objectImpl()->readRoundTripData(color.get(), 0, kDwgVersionAC1015);
  EXPECT_EQ(color->color().colorMethod(), kColorByColor);
  EXPECT_EQ(color->color().red(), 255);
  EXPECT_EQ(color->color().colorName(), QvString(u"RED"));
  EXPECT_TRUE(color->color().bookName().isEmpty());
  EXPECT_EQ(texts(color->getXData(u"ACAD").get()), (std::vector<std::string>{"ACAD", "before", "after"}));

  // Two items after the marker, at the end of the data: warned with 42, colour and data
  // as read.
  const QvSmartPtr<QvDbColor> cut = QvDbColor::makeObject();
  m_drawing->addObject(cut.get());
  cut->setXData(acadData({newResBufString(1000, u"DBColXD"), newResBufInt16(1070, 1),
                          newResBufInt32(1071, std::int32_t(0xC2FF0000))},
                         false)
                    .get());
  cut->objectImpl()->readRoundTripData(cut.get(), 0, kDwgVersionAC1015);
  EXPECT_TRUE(cut->color().isByLayer());
  EXPECT_EQ(texts(cut->getXData(u"ACAD").get()).size(), 5u);
  EXPECT_EQ(warningsOf("Invalid ResBuf"), 1);
}

TEST_F(QvDbVersionConversionTest, NamedColoursGoIntoTheirExtendedDataForDwgOfTwoThousandAndOlder)
{
  const auto texts = [](const QvResBuf* chain) {
    std::vector<std::string> found;
    for (; chain; chain = chain->nextInChain())
      found.push_back(chain->restype() == 1070   ? "1070:" + std::to_string(chain->getInt16())
                      : chain->restype() == 1071 ? "1071:" + std::to_string(std::uint32_t(chain->getInt32()))
                                                 : chain->getString().toUtf8());
    return found;
  };
  QvCmColor named;
  named.setRGB(250, 2, 3);
  named.setNames(u"RED", QvString());
  const QvSmartPtr<QvDbColor> color = QvDbColor::makeObject();
  m_drawing->addObject(color.get());
  color->setColor(named);
  color->setXData(buildResBufChain({newResBufString(kXDataAppNameCode, u"ACAD"), newResBufString(1000, u"other")}).get());
  // A DXF conversion and one to 2004 keep nothing aside.
  color->objectImpl()->writeRoundTripData(color.get(), 1, kDwgVersionAC1015);
  color->objectImpl()->writeRoundTripData(color.get(), 0, kDwgVersionAC1018);
  EXPECT_EQ(texts(color->getXData(u"ACAD").get()), (std::vector<std::string>{"ACAD", "other"}));
  // The group goes first: the nearest index of 250,2,3 is 1 (red).
  color->objectImpl()->writeRoundTripData(color.get(), 0, kDwgVersionAC1015);
  EXPECT_EQ(texts(color->getXData(u"ACAD").get()),
            (std::vector<std::string>{"ACAD", "DBColXD", "1070:1", "1071:" + std::to_string(0xC2FA0203u),
                                      "UNNAMED$RED", "other"}));
  // The file of that release holds only an index; the group gives the colour back.
  color->setColor(QvCmColor());
  color->objectImpl()->readRoundTripData(color.get(), 0, kDwgVersionAC1015);
  EXPECT_EQ(color->color(), named);
  EXPECT_TRUE(color->color().bookName().isEmpty());
  EXPECT_EQ(texts(color->getXData(u"ACAD").get()), (std::vector<std::string>{"ACAD", "other"}));

  // A colour without extended data starts the application's data; a colour without a
  // name writes an empty names text.
  const QvSmartPtr<QvDbColor> plain = QvDbColor::makeObject();
  m_drawing->addObject(plain.get());
  plain->objectImpl()->writeRoundTripData(plain.get(), 0, kDwgVersionAC1014);
  EXPECT_EQ(texts(plain->getXData(u"ACAD").get()),
            (std::vector<std::string>{"ACAD", "DBColXD", "1070:" + std::to_string(nearestColorIndex(0, 0, 0)),
                                      "1071:" + std::to_string(0xC0000000u), ""}));
}

TEST_F(QvDbVersionConversionTest, ANamedColourFilesOnlyItsColourInDwg)
{
  QvCmColor named;
  named.setRGB(10, 20, 30);
  named.setNames(u"Sky", u"Book");
  const QvSmartPtr<QvDbColor> color = QvDbColor::makeObject();
  m_drawing->addObject(color.get());
  color->setColor(named);
  for (const int version : {int(kDwgVersionAC1015), int(kDwgVersionAC1021)}) {
    SCOPED_TRACE(version);
    QvDbDwgCopyFiler whole(m_drawing.get());
    whole.setDwgVersion(version, 0);
    color->writeDwgData(&whole);
    QvDbDwgCopyFiler parts(m_drawing.get());
    parts.setDwgVersion(version, 0);
    color->QvDbObject::writeDwgData(&parts);
    named.writeDwgColor(&parts);
    EXPECT_EQ(whole.tellBits(), parts.tellBits());
    whole.rewind();
    const QvSmartPtr<QvDbColor> copy = QvDbColor::makeObject();
    m_drawing->addObject(copy.get());
    EXPECT_EQ(copy->readDwgData(&whole), int(eOk));
    EXPECT_EQ(copy->color().colorName().isEmpty(), version == kDwgVersionAC1015);
  }
}

TEST_F(QvDbVersionConversionTest, DrawingPropertiesGoIntoTheFilesOwnLayout)
{
  // A drawing without properties gets no record.
  writeDwgPropsXrecord(m_drawing.get());
  EXPECT_FALSE(named()->hasEntryNamed(u"DWGPROPS"));
  // An entry of another kind under the name fails the write and stays.
  {
    const QvSmartPtr<QvDbDatabaseSummaryInfo> info = getDatabaseSummaryInfo(m_drawing.get());
    storeDatabaseSummaryInfo(info.get());
    const QvSmartPtr<QvDbDictionary> foreign = QvDbDictionary::makeObject();
    const QvDbObjectId id = named()->setAt(u"DWGPROPS", foreign.get());
    EXPECT_EQ(errorCodeOf([&] { writeDwgPropsXrecord(m_drawing.get()); }), eNotThatKindOfClass);
    EXPECT_EQ(named()->findEntryId(u"DWGPROPS"), id);
    named()->dropEntryByName(u"DWGPROPS");
  }

  struct Case
  {
    int customs;
    int written;
  };
  for (const Case c : {Case{2, 2}, Case{12, 10}}) {
    SCOPED_TRACE(c.customs);
    const QvSmartPtr<QvDbDatabaseSummaryInfo> info = getDatabaseSummaryInfo(m_drawing.get());
    info->setTitle(u"Plan");
    info->setRevisionNumber(u"B");
    info->setHyperlinkBase(u"http://example.org/");
    while (info->customCount() > 0)
      info->removeCustomAt(0);
    for (int i = 0; i < c.customs; ++i)
      info->addCustomSummaryInfo(QvString::format(u"k%d", i), QvString::format(u"v=%d", i));
    storeDatabaseSummaryInfo(info.get());
    writeDwgPropsXrecord(m_drawing.get());

    const QvSmartPtr<QvDbXrecord> record(named()->openEntry(u"DWGPROPS", kForRead).get());
    std::vector<QvSmartPtr<QvResBuf>> items;
    const QvSmartPtr<QvResBuf> chain = record->dataChain();
    for (QvResBuf* item = chain.get(); item; item = item->nextInChain())
      items.emplace_back(item);
    std::vector<int> codes;
    for (const QvSmartPtr<QvResBuf>& item : items)
      codes.push_back(item->restype());
    EXPECT_EQ(codes, (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9, 300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 40,
                                       41, 42, 1, 90}));
    ASSERT_EQ(items.size(), 23u);
    EXPECT_EQ(items[0]->getString(), QvString(u"DWGPROPS COOKIE"));
    EXPECT_EQ(items[1]->getString(), QvString(u"Plan"));
    EXPECT_EQ(items[7]->getString(), QvString(u"B"));
    EXPECT_EQ(items[9]->getString(), QvString(u"k1=v=1"));
    EXPECT_EQ(items[17]->getString(), QvString(c.customs > 9 ? u"k9=v=9" : u"="));
    EXPECT_EQ(items[18]->getDouble(), 0.0);
    EXPECT_EQ(items[19]->getDouble(), m_drawing->databaseImpl()->header().TDUCREATE.asJulianDate());
    EXPECT_EQ(items[20]->getDouble(), m_drawing->databaseImpl()->header().TDUUPDATE.asJulianDate());
    EXPECT_GT(items[20]->getDouble(), 2440588.0);
    EXPECT_EQ(items[21]->getString(), QvString(u"http://example.org/"));
    EXPECT_EQ(items[22]->getInt32(), c.written);

    // Read back: the padding carries nothing.
    const QvSmartPtr<QvDbDatabaseSummaryInfo> empty = getDatabaseSummaryInfo(m_drawing.get());
    empty->setTitle(QvString());
    empty->setHyperlinkBase(QvString());
    while (empty->customCount() > 0)
      empty->removeCustomAt(0);
    storeDatabaseSummaryInfo(empty.get());
    readDwgPropsXrecord(m_drawing.get());
    const QvSmartPtr<QvDbDatabaseSummaryInfo> back = getDatabaseSummaryInfo(m_drawing.get());
    EXPECT_EQ(back->title(), QvString(u"Plan"));
    EXPECT_EQ(back->hyperlinkBase(), QvString(u"http://example.org/"));
    ASSERT_EQ(back->customCount(), c.written);
    QvString key, value;
    back->customAt(c.written - 1, key, value);
    EXPECT_EQ(key, QvString::format(u"k%d", c.written - 1));
    EXPECT_EQ(value, QvString::format(u"v=%d", c.written - 1));
    EXPECT_FALSE(named()->hasEntryNamed(u"DWGPROPS"));
  }
}

// ---- Conversion to older releases ----

namespace {

struct DownCase
{
  int target;
  bool keep;
  int maintenance;
  bool newDictionariesErased;
  bool layoutsErased;
  bool r14Store;
};

// example_2007.dxf (flag 1) to each older release, keeping round-trip data or not.
const DownCase kDownCases[] = {
    {kDwgVersionAC1018, true, 0, false, false, false},  {kDwgVersionAC1018, false, 0, false, false, false},
    {kDwgVersionAC1015, true, 6, false, false, false},  {kDwgVersionAC1015, false, 6, true, false, false},
    {kDwgVersionAC1014, true, 9, false, false, true},   {kDwgVersionAC1014, false, 9, true, true, false},
    {kDwgVersionAC1012, true, 0, false, false, false},  {kDwgVersionAC1012, false, 0, true, true, false},
    {kDwgVersionAC1009, true, 0, false, false, false},  {kDwgVersionAC1009, false, 0, true, false, false},
};

bool opens(const QvDbObjectId& id)
{
  return id.fetchObject(kForRead) != nullptr;
}

} // namespace

TEST_F(QvDbVersionConversionTest, ASampleConvertedDownKeepsOrDropsWhatEachReleaseCannotHold)
{
  for (const DownCase& c : kDownCases) {
    SCOPED_TRACE(std::to_string(c.target) + (c.keep ? " keeping" : " dropping"));
    m_recording->setSAVEROUNDTRIP(c.keep);
    QvSmartPtr<QvDbDatabase> drawing = m_recording->readFile(
        QvString::fromUtf8(sampleFile("example_2007.dxf").string()), kShareDenyWrite, false, QvString());
    m_drawing = drawing;
    const QvDbObjectId colors = namedDictionary(u"ACAD_COLOR")->selfId();
    const QvDbObjectId materials = namedDictionary(u"ACAD_MATERIAL")->selfId();
    const QvDbObjectId tableStyles = drawing->tableStyleDictionaryId();
    const QvDbObjectId layouts = drawing->layoutDictionaryId();
    ASSERT_TRUE(opens(tableStyles));
    drawing->updateCELWEIGHT(-1);
    drawing->updateDIMASSOC(1);
    drawing->updateHPORIGIN(QvGePoint2d(1, 2));
    const int startsBefore = m_recording->meter.starts;
    const int stepsBefore = m_recording->meter.steps;

    convertDatabaseVersion(drawing.get(), c.target, 1);
    int maintenance = -1;
    EXPECT_EQ(drawing->fileVersion(&maintenance), c.target);
    EXPECT_EQ(maintenance, c.maintenance);
    EXPECT_EQ(m_recording->meter.starts, startsBefore + 1);
    EXPECT_EQ(m_recording->meter.stops, m_recording->meter.starts);
    // The hooks move the meter through its first pass.
    EXPECT_GT(m_recording->meter.steps, stepsBefore);
    EXPECT_EQ(opens(colors), !c.newDictionariesErased);
    EXPECT_EQ(opens(materials), !c.newDictionariesErased);
    EXPECT_EQ(opens(tableStyles), !c.newDictionariesErased);
    EXPECT_EQ(opens(layouts), !c.layoutsErased);
    // A DXF drawing for R13 and R14 keeps its layout objects but not their dictionary's entries.
    if (c.keep && (c.target == kDwgVersionAC1014 || c.target == kDwgVersionAC1012)) {
      const QvSmartPtr<QvDbDictionary> emptied(layouts.openObjectOrThrow(kForRead).get());
      EXPECT_EQ(emptied->numEntries(), 0u);
    }

    const QvSmartPtr<QvDbDictionary> objects = named();
    const QvSmartPtr<QvDbDictionary> store(kQvNoCheck, objects->openEntry(u"ACDBHEADERROUNDTRIPXREC", kForRead).get());
    const bool r15Store = c.keep && c.target <= kDwgVersionAC1018;
    ASSERT_EQ(store != nullptr, r15Store || c.r14Store);
    if (store) {
      EXPECT_TRUE(store->hasEntryNamed(u"COLORDICT"));
      EXPECT_TRUE(store->hasEntryNamed(u"MATERIALDICT"));
      EXPECT_EQ(store->hasEntryNamed(u"LWETCUNION"), c.r14Store);
    }
    if (c.r14Store) {
      const QvSmartPtr<QvDbXrecord> bits(store->openEntry(u"LWETCUNION", kForRead).get());
      EXPECT_EQ(bits->dataChain()->getInt32() & 0x1F, 29);
      // The text style is always there; variables at their defaults are not.
      const QvSmartPtr<QvDbXrecord> styles(store->openEntry(u"DIMSTYLEDATA", kForRead).get());
      const QvSmartPtr<QvResBuf> chain = styles->dataChain();
      bool textStyle = false;
      int pairs = 0;
      for (const QvResBuf* item = chain->nextInChain()->nextInChain(); item && item->restype() == 1070;
           item = item->nextInChain()->nextInChain()) {
        textStyle |= item->getInt16() == 340;
        EXPECT_NE(item->getInt16(), 278);
        ++pairs;
      }
      EXPECT_LT(pairs, 20);
      EXPECT_TRUE(textStyle);
    }
    // The sample's own variables hold the defaults.
    EXPECT_EQ(variableText(u"DIMASSOC") == "1", r15Store);
    EXPECT_EQ(variableText(u"HPORIGIN") == "1.000000;2.000000", r15Store);
    EXPECT_EQ(objects->hasEntryNamed(u"DWGPROPS"), c.target >= kDwgVersionAC1010 && c.target <= kDwgVersionAC1015);

    // Read back up: what the stores kept comes back, the stores go.
    drawing->updateCELWEIGHT(0);
    drawing->updateDIMASSOC(2);
    convertDatabaseVersion(drawing.get(), kDwgVersionAC1021, 1);
    EXPECT_EQ(drawing->fileVersion(), kDwgVersionAC1021);
    EXPECT_EQ(drawing->currentCELWEIGHT(), c.r14Store ? -1 : 0);
    EXPECT_EQ(drawing->currentDIMASSOC(), r15Store && c.target <= kDwgVersionAC1015 ? 1 : 2);
    // Newer drawings keep the store: their reader takes only three variables back.
    EXPECT_EQ(named()->hasEntryNamed(u"ACDBHEADERROUNDTRIPXREC"), r15Store && c.target > kDwgVersionAC1015);
    EXPECT_FALSE(databaseStateFlag(drawing.get()));
    m_drawing = nullptr;
  }
}

namespace {

// What a drawing keeps of its named colour, drawing properties, layers, views and
// viewports, as read through their accessors and fields.
struct KeptSettings
{
  QvCmColor color;
  std::vector<std::string> properties;
  std::vector<std::string> layers;
  std::vector<std::string> views;
  std::vector<std::string> viewports;

  bool operator==(const KeptSettings&) const = default;
};

std::string handleText(const QvDbObjectId& id)
{
  return id.isNullId() ? std::string("null") : id.handleOf().toText().toUtf8();
}

template <class Record>
std::vector<QvSmartPtr<Record>> recordsOf(const QvDbObjectId& tableId, QvDbOpenMode mode)
{
  std::vector<QvSmartPtr<Record>> records;
  const QvSmartPtr<QvDbSymbolTable> table(tableId.openObjectOrThrow(kForRead).get());
  for (const QvSmartPtr<QvDbSymbolTableIterator> it = table->makeIterator(); !it->done(); it->step())
    records.emplace_back(it->getRecord(mode).get());
  return records;
}

KeptSettings keptSettings(QvDbDatabase* drawing, const QvDbObjectId& colorId)
{
  KeptSettings kept;
  kept.color = QvSmartPtr<QvDbColor>(colorId.openObjectOrThrow(kForRead).get())->color();
  const QvSmartPtr<QvDbDatabaseSummaryInfo> info = getDatabaseSummaryInfo(drawing);
  kept.properties = {info->title().toUtf8(), info->author().toUtf8(), info->lastSavedBy().toUtf8(),
                     info->hyperlinkBase().toUtf8()};
  for (int i = 0; i < info->customCount(); ++i) {
    QvString key, value;
    info->customAt(i, key, value);
    kept.properties.push_back(key.toUtf8() + "=" + value.toUtf8());
  }
  for (const auto& layer : recordsOf<QvDbLayerTableRecord>(drawing->layerTableId(), kForRead)) {
    const QvDbLayerTableRecordImpl* d = layer->layerImpl();
    kept.layers.push_back(layer->getName().toUtf8() + " " + std::to_string(d->lineWeight) + " " +
                          std::to_string(d->plotFlag) + " " + std::to_string(d->layerColor.colorWord()) + " " +
                          d->layerColor.colorName().toUtf8() + " " + handleText(d->materialId) + " " +
                          std::to_string(layer->isFrozen()) + std::to_string(layer->isLocked()) + " " +
                          layer->description().toUtf8());
  }
  for (const auto& view : recordsOf<QvDbViewTableRecord>(drawing->viewTableId(), kForRead)) {
    const QvDbViewTableRecordImpl* d = view->viewRecordImpl();
    kept.views.push_back(view->getName().toUtf8() + " " + std::to_string(d->ucsSaved) + " " +
                         std::to_string(d->ucsOrigin.x) + " " + std::to_string(d->ucsXAxis.y) + " " +
                         std::to_string(d->ucsYAxis.x) + " " + std::to_string(d->ucsElevation) + " " +
                         std::to_string(d->orthographicType) + " " + std::to_string(d->renderMode));
  }
  for (const auto& viewport : recordsOf<QvDbViewportTableRecord>(drawing->viewportTableId(), kForRead)) {
    const QvDbViewportTableRecordImpl* d = viewport->vportImpl();
    kept.viewports.push_back(handleText(d->visualStyleId) + " " + std::to_string(d->gridFlags) + " " +
                             std::to_string(d->gridMajor) + " " + std::to_string(d->defaultLightingOn) + " " +
                             std::to_string(d->defaultLightingType) + " " + std::to_string(d->brightness) + " " +
                             std::to_string(d->contrast) + " " + handleText(d->sunId));
  }
  return kept;
}

} // namespace

TEST_F(QvDbVersionConversionTest, ASampleConvertedToEachOlderReleaseAndReadBackKeepsItsSettings)
{
  struct Case
  {
    const char* sample;
    int target;
  };
  // R12 has no place for any of it.
  const Case cases[] = {
      {"example_2007.dxf", kDwgVersionAC1018}, {"example_2007.dxf", kDwgVersionAC1015},
      {"example_2007.dxf", kDwgVersionAC1014}, {"example_2007.dxf", kDwgVersionAC1012},
      {"example_2007.dwg", kDwgVersionAC1014},
  };
  m_recording->setSAVEROUNDTRIP(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sample) + " to " + std::to_string(c.target));
    QvSmartPtr<QvDbDatabase> drawing =
        m_recording->readFile(QvString::fromUtf8(sampleFile(c.sample).string()), kShareDenyWrite, false, QvString());
    m_drawing = drawing;
    // The sample's viewport has a visual style, lighting and a sun, its light layer a
    // star; it has no named colour and no view, and its layers use defaults: those are
    // added.
    QvCmColor teal;
    teal.setRGB(0, 128, 128);
    teal.setNames(u"Teal", u"Sea");
    const QvSmartPtr<QvDbColor> color = QvDbColor::makeObject();
    namedDictionary(u"ACAD_COLOR")->putEntry(u"SEA$TEAL", color.get());
    color->setColor(teal);
    const QvDbObjectId colorId = color->selfId();
    color->close();
    const QvSmartPtr<QvDbDatabaseSummaryInfo> info = getDatabaseSummaryInfo(drawing.get());
    info->setTitle(u"Plan");
    info->setHyperlinkBase(u"http://example.org/");
    info->addCustomSummaryInfo(u"client", u"Rossi");
    storeDatabaseSummaryInfo(info.get());
    for (const auto& layer : recordsOf<QvDbLayerTableRecord>(drawing->layerTableId(), kForWrite))
      if (layer->getName() == u"0") {
        layer->setLineWeight(25);
        layer->setColor(teal);
      }
    const QvSmartPtr<QvDbViewTableRecord> view = QvDbViewTableRecord::makeObject();
    view->setName(u"SIDE");
    QvSmartPtr<QvDbSymbolTable>(drawing->viewTableId().openObjectOrThrow(kForWrite).get())->add(view.get());
    view->setUcs({1.0, 2.0, 3.0}, {0.0, 1.0, 0.0}, {-1.0, 0.0, 0.0});
    view->setUcsElevation(2.5);
    view->setShadeMode(4);
    view->close();
    const KeptSettings before = keptSettings(drawing.get(), colorId);
    ASSERT_FALSE(before.viewports.empty());
    EXPECT_NE(before.viewports.front().find(" 3 5 1 1 "), std::string::npos) << before.viewports.front();

    convertDatabaseVersion(drawing.get(), c.target, 0);
    // The file of the release holds what the objects' forms of that release hold, and no
    // drawing properties outside "DWGPROPS" before 2004.
    for (const auto& layer : recordsOf<QvDbLayerTableRecord>(drawing->layerTableId(), kForWrite))
      keepWhatVersionHolds(layer.get(), c.target);
    for (const auto& record : recordsOf<QvDbViewTableRecord>(drawing->viewTableId(), kForWrite))
      keepWhatVersionHolds(record.get(), c.target);
    for (const auto& record : recordsOf<QvDbViewportTableRecord>(drawing->viewportTableId(), kForWrite))
      keepWhatVersionHolds(record.get(), c.target);
    keepWhatVersionHolds(QvSmartPtr<QvDbColor>(colorId.openObjectOrThrow(kForWrite).get()).get(), c.target);
    if (c.target <= kDwgVersionAC1015) {
      const QvSmartPtr<QvDbDatabaseSummaryInfo> none = getDatabaseSummaryInfo(drawing.get());
      none->copyContentsFrom(getDatabaseSummaryInfo(newDrawing().get()).get());
      storeDatabaseSummaryInfo(none.get());
    }

    convertDatabaseVersion(drawing.get(), kDwgVersionAC1021, 0);
    const KeptSettings after = keptSettings(drawing.get(), colorId);
    EXPECT_EQ(after.color, before.color);
    EXPECT_EQ(after.properties, before.properties);
    EXPECT_EQ(after.layers, before.layers);
    EXPECT_EQ(after.views, before.views);
    // R13 files keep no viewport settings aside.
    if (c.target != kDwgVersionAC1012)
      EXPECT_EQ(after.viewports, before.viewports);
    m_drawing = nullptr;
  }
}

TEST_F(QvDbVersionConversionTest, EachOlderReleaseGetsTheClassesItExpects)
{
  struct ClassCase
  {
    int target;
    bool keep;
    std::vector<const char16_t*> entered;
  };
  const ClassCase cases[] = {
      {kDwgVersionAC1012, true, {u"AcDbXrecord", u"AcDbPolyline", u"AcDbHatch", u"AcDbPlaceHolder", u"AcDbLayout"}},
      {kDwgVersionAC1012, false, {u"AcDbXrecord"}},
      {kDwgVersionAC1014, true, {u"AcDbXrecord", u"AcDbPolyline", u"AcDbHatch", u"AcDbPlaceHolder", u"AcDbLayout"}},
      {kDwgVersionAC1014, false, {u"AcDbXrecord", u"AcDbPolyline", u"AcDbHatch"}},
      {kDwgVersionAC1015, false, {u"AcDbPlaceHolder", u"AcDbLayout"}},
      {kDwgVersionAC1018, true, {}},
      {kDwgVersionAC1009, true, {}},
  };
  const char16_t* const all[] = {u"AcDbXrecord", u"AcDbPolyline", u"AcDbHatch", u"AcDbPlaceHolder", u"AcDbLayout"};
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.target) + (c.keep ? " keeping" : " dropping"));
    m_recording->setSAVEROUNDTRIP(c.keep);
    m_drawing = newDrawing();
    for (const char16_t* name : all)
      m_drawing->databaseImpl()->classes().removeByName(name);
    convertDatabaseVersion(m_drawing.get(), c.target, 0);
    for (const char16_t* name : all) {
      const bool expected = std::find_if(c.entered.begin(), c.entered.end(), [&](const char16_t* entered) {
                              return QvString(entered) == QvString(name);
                            }) != c.entered.end();
      EXPECT_EQ(m_drawing->databaseImpl()->classes().hasName(name), expected) << QvString(name).toUtf8();
    }
  }
}

TEST_F(QvDbVersionConversionTest, TheR14StorePacksLineweightsAndDimensionVariablesOffTheirDefaults)
{
  struct StoreCase
  {
    int measurement;
    std::int32_t celweight;
    std::int32_t lineweightIndex;
    bool separatorPair;
  };
  // -1 is index 29; 17 is no table value and gives 0. DIMDSEP 44 is the metric default.
  const StoreCase cases[] = {{0, -1, 29, true}, {0, 17, 0, true}, {1, 25, 7, false}};
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.celweight);
    m_drawing = newDrawing(c.measurement);
    QvDbDatabaseImpl* data = m_drawing->databaseImpl();
    data->header().CELWEIGHT = c.celweight;
    data->DIMDSEP = 44;
    convertDatabaseVersion(m_drawing.get(), kDwgVersionAC1014, 0);
    const QvSmartPtr<QvDbDictionary> store(named()->openEntry(u"ACDBHEADERROUNDTRIPXREC", kForRead).get());
    const QvSmartPtr<QvDbXrecord> bits(store->openEntry(u"LWETCUNION", kForRead).get());
    // A new drawing has LWDISPLAY off (bit 9), EXTNAMES on (bit 11) and PSTYLEMODE 1 (bit 13).
    EXPECT_EQ(bits->dataChain()->getInt32(), c.lineweightIndex | 1 << 9 | 1 << 11 | 1 << 13);
    const QvSmartPtr<QvDbXrecord> styles(store->openEntry(u"DIMSTYLEDATA", kForRead).get());
    std::vector<std::pair<int, int>> pairs;
    const QvSmartPtr<QvResBuf> chain = styles->dataChain();
    for (const QvResBuf* item = chain->nextInChain()->nextInChain(); item->restype() == 1070;
         item = item->nextInChain()->nextInChain())
      pairs.emplace_back(item->getInt16(), item->nextInChain()->restype());
    std::vector<std::pair<int, int>> expected;
    if (c.separatorPair)
      expected.emplace_back(278, 70);
    expected.emplace_back(340, 340);
    EXPECT_EQ(pairs, expected);
    EXPECT_EQ(QvResBuf::last(chain.get())->getString(), QvString(u"}"));

    // Read back into defaults, the values return.
    data->header().CELWEIGHT = 0;
    data->DIMDSEP = 0;
    convertDatabaseVersion(m_drawing.get(), kDwgVersionAC1021, 0);
    EXPECT_EQ(data->header().CELWEIGHT, c.lineweightIndex ? c.celweight : 0);
    EXPECT_EQ(data->DIMDSEP, c.separatorPair ? 44 : 0);
  }
}

TEST_F(QvDbVersionConversionTest, LongNamesMarkTheirExternalReferenceOnlyWhileTheConversionRuns)
{
  const QvSmartPtr<QvDbBlockTableRecord> xref = addRecord<QvDbBlockTableRecord>(m_drawing->blockTableId(), u"X");
  xref->setXrefPathName(u"other.dwg");
  const QvString longName(u"a-layer-name-of-thirty-one-char");
  for (const QvString& name : {longName + u"1", longName + u"2"})
    addRecord<QvDbLayerTableRecord>(m_drawing->layerTableId(), name)->setXrefBlockId(xref->selfId());
  const QvDbObjectId xrefId = xref->selfId();

  // A witness sees the mark while the tables' hooks run.
  struct MarkWitness : QvDbDatabaseReactor
  {
    void noteObjectOpenedForChange(const QvDbDatabase*, const QvDbObject*) override
    {
      marked |= (id.stub()->flags & kStubLongXrefName) != 0;
    }
    QvDbObjectId id;
    bool marked = false;
  };
  QvSmartPtr<MarkWitness> witness = QvRxObjectImpl<MarkWitness>::createObject();
  witness->id = xrefId;
  m_drawing->addReactor(witness.get());
  convertDatabaseVersion(m_drawing.get(), kDwgVersionAC1014, 0);
  m_drawing->removeReactor(witness.get());
  EXPECT_TRUE(witness->marked);
  EXPECT_EQ(xrefId.stub()->flags & kStubLongXrefName, 0u);

  // A conversion that fails after marking leaves no mark and a stopped meter: here the
  // round-trip entry that the 2000 store adds to is no dictionary.
  m_drawing = newDrawing();
  const QvSmartPtr<QvDbBlockTableRecord> other = addRecord<QvDbBlockTableRecord>(m_drawing->blockTableId(), u"X");
  other->setXrefPathName(u"other.dwg");
  addRecord<QvDbLayerTableRecord>(m_drawing->layerTableId(), longName + u"1")->setXrefBlockId(other->selfId());
  addXrecord(named().get(), u"ACDBHEADERROUNDTRIPXREC", newResBufString(1, u"x"));
  namedDictionary(u"ACAD_COLOR");
  const int stops = m_recording->meter.stops;
  EXPECT_THROW(convertDatabaseVersion(m_drawing.get(), kDwgVersionAC1012, 1), QvError);
  EXPECT_EQ(other->selfId().stub()->flags & kStubLongXrefName, 0u);
  EXPECT_FALSE(databaseStateFlag(m_drawing.get()));
  EXPECT_EQ(m_recording->meter.stops, stops + 1);
  EXPECT_EQ(m_drawing->fileVersion(), kDwgVersionAC1021);
}

// Entry names for R14 and older: long ones cut to 26 characters, upper case, underscores
// for spaces, unique; a DWG conversion that keeps round-trip data keeps the full names,
// which the conversion up gives back.
TEST_F(QvDbVersionConversionTest, EntryNamesShortenForR14AndOlder)
{
  const QvString stem(u"entry name of twenty-six c");
  const QvString first = stem + u"haracters, first";
  const QvString second = stem + u"haracters, second";
  const QvString cut(u"ENTRY_NAME_OF_TWENTY-SIX_C");
  const QvString cutAgain(u"ENTRY_NAME_OF_TWENTY-SIX_0");
  struct Case
  {
    int target;
    int flag;
    bool keep;
    std::vector<std::pair<QvString, QvString>> names; // full name, name after the conversion
    bool keptNames;
  };
  const std::vector<Case> cases = {
      {kDwgVersionAC1014,
       0,
       true,
       {{first, cut}, {second, cutAgain}, {u"small one", u"SMALL_ONE"}, {u"UPPER", u"UPPER"}},
       true},
      {kDwgVersionAC1012, 1, true, {{first, cut}, {second, cutAgain}, {u"small one", u"SMALL_ONE"}}, false},
      {kDwgVersionAC1014, 0, false, {{first, cut}, {u"small one", u"SMALL_ONE"}}, false},
      {kDwgVersionAC1015, 0, true, {{first, first}, {u"small one", u"small one"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.target) + " flag " + std::to_string(c.flag) + (c.keep ? " keeping" : ""));
    m_drawing = newDrawing();
    m_recording->setSAVEROUNDTRIP(c.keep);
    std::vector<QvDbObjectId> ids;
    const QvDbObjectId owner = namedDictionary(u"NAMES")->selfId();
    {
      const QvSmartPtr<QvDbDictionary> names(owner.openObjectOrThrow(kForWrite).get());
      for (const auto& [full, after] : c.names)
        ids.push_back(names->putEntry(full, QvDbXrecord::makeObject().get()));
    }
    convertDatabaseVersion(m_drawing.get(), c.target, c.flag);
    {
      const QvSmartPtr<QvDbDictionary> names(owner.openObjectOrThrow(kForRead).get());
      for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(names->getAt(c.names[i].second), ids[i]) << c.names[i].second.toUtf8();
      EXPECT_EQ(names->extensionDictionaryId().isNullId(), !c.keptNames);
    }
    if (!c.keptNames)
      continue;
    convertDatabaseVersion(m_drawing.get(), kDwgVersionAC1021, c.flag);
    const QvSmartPtr<QvDbDictionary> names(owner.openObjectOrThrow(kForRead).get());
    for (std::size_t i = 0; i < ids.size(); ++i)
      EXPECT_EQ(names->getAt(c.names[i].first), ids[i]) << c.names[i].first.toUtf8();
  }
}

// Record names longer than R14 and older hold are cut to 31 characters, unique in their
// table, a dependent one through the mark of its external-reference block; a DWG
// conversion that keeps round-trip data keeps the full names, which come back up.
// R13 keeps a dictionary's hard-owner flag in its extended data; the way back takes the
// flag and the items out again.
TEST_F(QvDbVersionConversionTest, R13DictionariesCarryTheirHardOwnerFlagInExtendedData)
{
  for (const bool hard : {true, false}) {
    SCOPED_TRACE(hard ? "hard" : "soft");
    m_drawing = newDrawing();
    const QvDbObjectId owner = namedDictionary(u"OWNER")->selfId();
    QvSmartPtr<QvDbDictionary>(owner.openObjectOrThrow(kForWrite).get())->setTreatElementsAsHard(hard);
    const auto items = [&] {
      std::vector<std::string> texts;
      const QvSmartPtr<QvDbDictionary> dictionary(owner.openObjectOrThrow(kForRead).get());
      const QvSmartPtr<QvResBuf> chain = dictionary->getXData(u"ACAD");
      for (const QvResBuf* item = chain.get(); item; item = item->nextInChain())
        texts.push_back(std::to_string(item->restype()) + ":" +
                        (item->restype() == 1070 ? std::to_string(item->getInt16()) : item->getString().toUtf8()));
      return texts;
    };
    convertDatabaseVersion(m_drawing.get(), kDwgVersionAC1014, 0);
    EXPECT_TRUE(items().empty());
    convertDatabaseVersion(m_drawing.get(), kDwgVersionAC1012, 0);
    const std::vector<std::string> carried{"1001:ACAD", "1000:TREAT_AS_HARD", hard ? "1070:1" : "1070:0"};
    EXPECT_EQ(items(), carried);
    QvSmartPtr<QvDbDictionary>(owner.openObjectOrThrow(kForWrite).get())->setTreatElementsAsHard(!hard);
    convertDatabaseVersion(m_drawing.get(), kDwgVersionAC1021, 0);
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(QvSmartPtr<QvDbDictionary>(owner.openObjectOrThrow(kForRead).get())->isTreatElementsAsHard(), hard);
  }
}

TEST_F(QvDbVersionConversionTest, LongRecordNamesShortenForR14AndOlder)
{
  const QvString thirtyOne(u"a-layer-name-of-thirty-one-char");
  const QvString escaped(u"a-layer-name-of-thirty-one-ch\\U+00E9r");
  struct Case
  {
    int target;
    int flag;
    bool keep;
    bool shortened;
    bool comesBack;
  };
  const Case cases[] = {
      {kDwgVersionAC1014, 0, true, true, true},
      {kDwgVersionAC1009, 0, true, true, true},
      {kDwgVersionAC1012, 1, true, true, false},
      {kDwgVersionAC1015, 0, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.target) + " flag " + std::to_string(c.flag));
    m_drawing = newDrawing();
    m_recording->setSAVEROUNDTRIP(c.keep);
    QvDbObjectId xrefId;
    {
      const QvSmartPtr<QvDbBlockTableRecord> xref = addRecord<QvDbBlockTableRecord>(m_drawing->blockTableId(), u"X");
      xref->setXrefPathName(u"other.dwg");
      xrefId = xref->selfId();
    }
    // Full name, name after the conversion down; an escape counts as one character.
    const std::vector<std::pair<QvString, QvString>> names = {
        {thirtyOne + u"-one", thirtyOne},
        {thirtyOne + u"-two", u"a-layer-name-of-thirty-one-cha0"},
        {escaped, escaped},
        {escaped + u"s", u"a-layer-name-of-thirty-one-ch\\U+00E90"},
        {u"X|" + thirtyOne, u"X|a-layer-name-of-thirty-one-ch"},
    };
    std::vector<QvDbObjectId> ids;
    for (const auto& [full, after] : names) {
      const QvSmartPtr<QvDbLayerTableRecord> layer = addRecord<QvDbLayerTableRecord>(m_drawing->layerTableId(), full);
      ids.push_back(layer->selfId());
      if (full[0] == u'X')
        layer->setXrefBlockId(xrefId);
    }
    convertDatabaseVersion(m_drawing.get(), c.target, c.flag);
    for (std::size_t i = 0; i < ids.size(); ++i)
      EXPECT_EQ(QvSmartPtr<QvDbSymbolTableRecord>(ids[i].openObjectOrThrow(kForRead).get())->getName().toUtf8(),
                (c.shortened ? names[i].second : names[i].first).toUtf8());
    EXPECT_EQ(xrefId.stub()->flags & kStubLongXrefName, 0u);
    if (!c.comesBack)
      continue;
    convertDatabaseVersion(m_drawing.get(), kDwgVersionAC1021, c.flag);
    for (std::size_t i = 0; i < ids.size(); ++i)
      EXPECT_EQ(QvSmartPtr<QvDbSymbolTableRecord>(ids[i].openObjectOrThrow(kForRead).get())->getName(), names[i].first);
  }
}

// What block records keep for older releases: R13 to 2004 keep a named block's edit
// flags and insert units aside when round-trip data is kept, and the conversion up takes
// them back; R14 and older mark an unloaded external reference by "ACAD_UNLOAD"; R12 from
// DXF has no space records.
TEST_F(QvDbVersionConversionTest, BlockRecordsKeepWhatOlderReleasesLack)
{
  struct Case
  {
    int target;
    int flag;
    bool keep;
    bool editKept;
    std::int16_t unitsBack;
    bool unloadMark;
    bool spacesErased;
  };
  const Case cases[] = {
      {kDwgVersionAC1015, 0, true, true, 4, false, false}, {kDwgVersionAC1018, 1, true, true, 4, false, false},
      {kDwgVersionAC1014, 0, true, true, 4, true, false},  {kDwgVersionAC1015, 0, false, false, 0, false, false},
      {kDwgVersionAC1009, 0, true, false, 0, true, false}, {kDwgVersionAC1009, 1, false, false, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.target) + " flag " + std::to_string(c.flag) + (c.keep ? " keeping" : ""));
    m_drawing = newDrawing();
    m_recording->setSAVEROUNDTRIP(c.keep);
    QvDbObjectId blockId, plainId, xrefId;
    {
      const QvSmartPtr<QvDbBlockTableRecord> block = addRecord<QvDbBlockTableRecord>(m_drawing->blockTableId(), u"B");
      block->setInsertUnits(4);
      block->setExplodable(false);
      block->setScalingMode(1);
      blockId = block->selfId();
      plainId = addRecord<QvDbBlockTableRecord>(m_drawing->blockTableId(), u"D")->selfId();
      const QvSmartPtr<QvDbBlockTableRecord> xref = addRecord<QvDbBlockTableRecord>(m_drawing->blockTableId(), u"X");
      xref->setXrefPathName(u"other.dwg");
      xref->blockImpl()->setFlag(kBlockExternalReference, true);
      xref->blockImpl()->blockFlags |= kBlockUnloaded;
      xrefId = xref->selfId();
    }
    const auto entryOf = [](const QvDbObjectId& id, const char16_t* key) {
      const QvSmartPtr<QvDbObject> object = id.openObjectOrThrow(kForRead);
      const QvSmartPtr<QvDbDictionary> extension(kQvNoCheck,
                                                 object->extensionDictionaryId().fetchObject(kForRead).get());
      return extension && extension->has(key);
    };
    const QvDbObjectId modelSpace = m_drawing->modelSpaceRecordId();
    const QvDbObjectId paperSpace = m_drawing->paperSpaceRecordId();
    convertDatabaseVersion(m_drawing.get(), c.target, c.flag);
    EXPECT_EQ(entryOf(blockId, u"AcDbBlockTableRecordData"), c.editKept);
    EXPECT_FALSE(entryOf(plainId, u"AcDbBlockTableRecordData"));
    EXPECT_EQ(entryOf(xrefId, u"ACAD_UNLOAD"), c.unloadMark);
    EXPECT_EQ(modelSpace.wasErased(), c.spacesErased);
    EXPECT_EQ(paperSpace.wasErased(), c.spacesErased);
    if (c.target == kDwgVersionAC1009)
      continue;
    convertDatabaseVersion(m_drawing.get(), kDwgVersionAC1021, c.flag);
    const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForRead).get());
    EXPECT_EQ(block->insertUnits(), c.unitsBack);
    EXPECT_FALSE(block->isExplodable());
    EXPECT_EQ(block->scalingMode(), 1);
    EXPECT_FALSE(entryOf(xrefId, u"ACAD_UNLOAD"));
  }
}

// DWG conversions to 2000 and older give each paper-space viewport a header record linked
// to the one before it and erase records of no viewport; DXF conversions and newer
// releases leave the table alone.
TEST_F(QvDbVersionConversionTest, ViewportHeaderRecordsFollowPaperSpaceViewports)
{
  struct Case
  {
    int target;
    int flag;
    bool updated;
  };
  for (const Case& c : {Case{kDwgVersionAC1015, 0, true}, Case{kDwgVersionAC1009, 0, true},
                        Case{kDwgVersionAC1015, 1, false}, Case{kDwgVersionAC1018, 0, false}}) {
    SCOPED_TRACE(std::to_string(c.target) + " flag " + std::to_string(c.flag));
    m_drawing = newDrawing();
    const QvDbObjectId tableId = m_drawing->databaseImpl()->vxTableId;
    const QvDbObjectId stale = addRecord<QvDbVXTableRecord>(tableId, u"STALE")->selfId();
    std::vector<QvDbObjectId> viewports;
    {
      const QvSmartPtr<QvDbBlockTableRecord> paper(m_drawing->paperSpaceRecordId().openObjectOrThrow(kForWrite).get());
      for (int i = 0; i < 2; ++i)
        viewports.push_back(paper->appendEntity(QvDbViewport::makeObject().get()));
    }
    convertDatabaseVersion(m_drawing.get(), c.target, c.flag);
    EXPECT_EQ(stale.wasErased(), c.updated);
    std::vector<QvSmartPtr<QvDbVXTableRecord>> records;
    const QvSmartPtr<QvDbSymbolTable> table(tableId.openObjectOrThrow(kForRead).get());
    for (const QvSmartPtr<QvDbSymbolTableIterator> it = table->makeIterator(); !it->done(); it->step())
      records.push_back(QvSmartPtr<QvDbVXTableRecord>(it->getRecord(kForRead).get()));
    const auto recordOf = [&](const QvDbObjectId& viewport) {
      const auto found = std::find_if(records.begin(), records.end(),
                                      [&](const auto& record) { return record->viewportId() == viewport; });
      return found == records.end() ? QvDbObjectId() : (*found)->selfId();
    };
    if (!c.updated) {
      EXPECT_TRUE(recordOf(viewports[0]).isNullId());
      continue;
    }
    ASSERT_FALSE(recordOf(viewports[0]).isNullId());
    ASSERT_FALSE(recordOf(viewports[1]).isNullId());
    const QvSmartPtr<QvDbVXTableRecord> second(recordOf(viewports[1]).openObjectOrThrow(kForRead).get());
    EXPECT_EQ(second->previousVxId(), recordOf(viewports[0]));
  }
}
