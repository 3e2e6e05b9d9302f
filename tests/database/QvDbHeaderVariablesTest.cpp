#include "database/core/QvResBuf.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/filers/QvDbUndoFiler.h"
#include "database/variables/QvSysvarErrors.h"
#include "DbTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace {

using Log = std::vector<std::string>;

class HeaderVariablesTest : public DatabaseTest
{
protected:
  void SetUp() override
  {
    DatabaseTest::SetUp();
    m_registersResBuf = !QvResBuf::classDescriptor();
    if (m_registersResBuf)
      QvResBuf::registerClass();
  }
  void TearDown() override
  {
    if (m_registersResBuf)
      QvResBuf::unregisterClass();
    DatabaseTest::TearDown();
  }

  bool m_registersResBuf = false;
};

std::string narrow(const QvString& text)
{
  return std::string(text.text(), text.text() + text.length());
}

// Every variable whose setter refuses values, with the bounds its setter accepts.
struct RangedVariable
{
  const char* name;
  double minimum;
  double maximum;
  bool real;
  void (*set)(QvDbDatabase* database, double value);
  double (*get)(const QvDbDatabase* database);
};

#define RANGED(Name, Text, minimum, maximum)                                                      \
  {Text, minimum, maximum, std::is_floating_point_v<decltype(std::declval<QvDbDatabase>().current##Name())>, \
   [](QvDbDatabase* database, double value) {                                                     \
     using Type = decltype(database->current##Name());                                            \
     /* A bound beyond the type wraps as integers do. */                                          \
     if constexpr (std::is_integral_v<Type>)                                                      \
       database->update##Name(Type(std::int64_t(value)));                                         \
     else                                                                                         \
       database->update##Name(Type(value));                                                       \
   },                                                                                             \
   [](const QvDbDatabase* database) { return double(database->current##Name()); }}

const RangedVariable kRanged[] = {
    RANGED(ATTMODE, "ATTMODE", 0, 2),
    RANGED(LUNITS, "LUNITS", 1, 5),
    RANGED(LUPREC, "LUPREC", 0, 8),
    RANGED(AUNITS, "AUNITS", 0, 4),
    RANGED(AUPREC, "AUPREC", 0, 8),
    RANGED(PDMODE, "PDMODE", 0, 100),
    RANGED(SPLINETYPE, "SPLINETYPE", 5, 6),
    RANGED(SURFTYPE, "SURFTYPE", 5, 8),
    RANGED(SHADEDGE, "SHADEDGE", 0, 3),
    RANGED(SHADEDIF, "SHADEDIF", 0, 100),
    RANGED(MAXACTVP, "MAXACTVP", 2, 64),
    RANGED(UNITMODE, "UNITMODE", 0, 1),
    RANGED(CMLJUST, "CMLJUST", 0, 2),
    RANGED(PROXYGRAPHICS, "PROXYGRAPHICS", 0, 1),
    RANGED(MEASUREMENT, "MEASUREMENT", 0, 1),
    RANGED(CELWEIGHT, "CELWEIGHT", -3, 211),
    RANGED(ENDCAPS, "ENDCAPS", 0, 3),
    RANGED(JOINSTYLE, "JOINSTYLE", 0, 3),
    RANGED(INSUNITS, "INSUNITS", 0, 20),
    RANGED(TSTACKALIGN, "TSTACKALIGN", 0, 2),
    RANGED(TSTACKSIZE, "TSTACKSIZE", 25, 125),
    RANGED(ISOLINES, "ISOLINES", 0, 2047),
    RANGED(TEXTQLTY, "TEXTQLTY", 0, 100),
    RANGED(FACETRES, "FACETRES", 0.01, 10.0),
    RANGED(PUCSORTHOVIEW, "PUCSORTHOVIEW", 0, 6),
    RANGED(UCSORTHOVIEW, "UCSORTHOVIEW", 0, 6),
    RANGED(DBCSTATE, "DBCSTATE", 0, 1),
    RANGED(INTERSECTIONCOLOR, "INTERSECTIONCOLOR", 0, 257),
    RANGED(OBSCUREDCOLOR, "OBSCUREDCOLOR", 0, 257),
    RANGED(OBSCUREDLTYPE, "OBSCUREDLTYPE", 0, 11),
    RANGED(INDEXCTL, "INDEXCTL", 0, 3),
    RANGED(SORTENTS, "SORTENTS", 0, 127),
    RANGED(DIMASSOC, "DIMASSOC", 0, 2),
    RANGED(DRAWORDERCTL, "DRAWORDERCTL", 0, 3),
    RANGED(SOLIDHIST, "SOLIDHIST", 0, 1),
    RANGED(SHOWHIST, "SHOWHIST", 0, 2),
    RANGED(PSOLWIDTH, "PSOLWIDTH", std::numeric_limits<double>::min(), std::numeric_limits<double>::max()),
    RANGED(LOFTPARAM, "LOFTPARAM", 0, 7),
    RANGED(LOFTNORMALS, "LOFTNORMALS", 0, 6),
    RANGED(LOFTANG1, "LOFTANG1", 0, 6.283185307179586),
    RANGED(LOFTANG2, "LOFTANG2", 0, 6.283185307179586),
    RANGED(LOFTMAG1, "LOFTMAG1", 0, 1e100),
    RANGED(LOFTMAG2, "LOFTMAG2", 0, 1e100),
    RANGED(LATITUDE, "LATITUDE", -90, 90),
    RANGED(LONGITUDE, "LONGITUDE", -180, 180),
    RANGED(LIGHTGLYPHDISPLAY, "LIGHTGLYPHDISPLAY", 0, 1),
    RANGED(TILEMODELIGHTSYNCH, "TILEMODELIGHTSYNCH", 0, 1),
    RANGED(CSHADOW, "CSHADOW", 0, 3),
    RANGED(STEPSPERSEC, "STEPSPERSEC", 1, 30),
    RANGED(STEPSIZE, "STEPSIZE", 1e-06, 1e+06),
    RANGED(3DDWFPREC, "3DDWFPREC", 1, 6),
    RANGED(DWFFRAME, "DWFFRAME", 0, 2),
    RANGED(DGNFRAME, "DGNFRAME", 0, 2),
    RANGED(DIMADEC, "dimadec", -1, 8),
    RANGED(DIMALTTD, "dimalttd", 0, 8),
    RANGED(DIMALTTZ, "dimalttz", 0, 15),
    RANGED(DIMALTU, "dimaltu", 1, 8),
    RANGED(DIMALTZ, "dimaltz", 0, 15),
    RANGED(DIMATFIT, "dimatfit", 0, 3),
    RANGED(DIMAUNIT, "dimaunit", 0, 4),
    RANGED(DIMAZIN, "dimazin", 0, 3),
    RANGED(DIMDEC, "dimdec", 0, 8),
    RANGED(DIMFRAC, "dimfrac", 0, 2),
    RANGED(DIMJUST, "dimjust", 0, 4),
    RANGED(DIMLUNIT, "dimlunit", 1, 6),
    // Lineweights are kept to what their 16-bit undo and dictionary forms hold.
    RANGED(DIMLWD, "dimlwd", -32768, 32767),
    RANGED(DIMLWE, "dimlwe", -32768, 32767),
    RANGED(DIMTAD, "dimtad", 0, 3),
    RANGED(DIMTDEC, "dimtdec", 0, 8),
    RANGED(DIMTMOVE, "dimtmove", 0, 2),
    RANGED(DIMTOLJ, "dimtolj", 0, 2),
    RANGED(DIMTZIN, "dimtzin", 0, 15),
    RANGED(DIMZIN, "dimzin", 0, 15),
    RANGED(DIMJOGANG, "dimjogang", 0.08726646259971647, 1.5707963267948966),
    RANGED(DIMTFILL, "dimtfill", 0, 2),
    RANGED(DIMARCSYM, "dimarcsym", 0, 2),
};

// The error of a refused value: its name and bounds, integers or reals.
void expectRangeError(const RangedVariable& variable, QvDbDatabase* database, double value)
{
  const double before = variable.get(database);
  try {
    variable.set(database, value);
    ADD_FAILURE() << variable.name << " took " << value;
  }
  catch (const QvError_InvalidSysvarValue& error) {
    EXPECT_EQ(error.resultCode(), eInvalidInput);
    EXPECT_EQ(narrow(error.name()), variable.name);
    const int restype = variable.real ? 5001 : 5010;
    EXPECT_EQ(error.lowerBound()->restype(), restype) << variable.name;
    if (variable.real) {
      EXPECT_EQ(error.lowerBound()->getDouble(), variable.minimum) << variable.name;
      EXPECT_EQ(error.upperBound()->getDouble(), variable.maximum) << variable.name;
    }
    else {
      EXPECT_EQ(error.lowerBound()->getInt32(), variable.minimum) << variable.name;
      EXPECT_EQ(error.upperBound()->getInt32(), variable.maximum) << variable.name;
    }
  }
  EXPECT_EQ(variable.get(database), before) << variable.name;
}

TEST_F(HeaderVariablesTest, EveryRangeTakesItsBoundsAndRefusesWhatLiesBeyond)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase(true);
  std::set<std::string> tested;
  for (const RangedVariable& variable : kRanged) {
    tested.insert(variable.name);
    for (const double bound : {variable.minimum, variable.maximum}) {
      variable.set(database.get(), bound);
      EXPECT_EQ(variable.get(database.get()), bound) << variable.name;
    }
    if (variable.real) {
      const double infinity = std::numeric_limits<double>::infinity();
      expectRangeError(variable, database.get(), std::nextafter(variable.minimum, -infinity));
      expectRangeError(variable, database.get(), std::nextafter(variable.maximum, infinity));
      expectRangeError(variable, database.get(), std::nan(""));
    }
    else {
      expectRangeError(variable, database.get(), variable.minimum - 1);
      expectRangeError(variable, database.get(), variable.maximum + 1);
    }
  }
  // The table covers every variable of the catalogue that has a range.
  for (int index = 0; index < kSysVarIndexedCount; ++index) {
    if (sysVarDescription(index).range.limited)
      EXPECT_EQ(tested.count(narrow(headerVariableNameTable[index])), 1u) << narrow(headerVariableNameTable[index]);
  }
}

TEST_F(HeaderVariablesTest, ARangeIsTestedBeforeTheValueIsComparedAndDescribesItself)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  // The stored value is already out of range, as a file may bring it.
  database->databaseImpl()->header().LUNITS = 9;
  EXPECT_EQ(errorCodeOf([&] { database->updateLUNITS(9); }), eInvalidInput);
  try {
    database->updateSPLINETYPE(4);
  }
  catch (const QvError& error) {
    EXPECT_EQ(narrow(error.messageText()), "Requires 5 or 6 only.");
  }
}

// Logs the variable events of a few variables.
class VariableReactor : public RecordingDatabaseReactor
{
public:
  void sysVarWillChange(const QvDbDatabase* database, const QvString& name) override
  {
    g_eventLog.push_back("will:" + narrow(name));
    if (detachOnWillChange)
      const_cast<QvDbDatabase*>(database)->removeReactor(this);
  }
  void sysVarChanged(const QvDbDatabase*, const QvString& name) override { g_eventLog.push_back("changed:" + narrow(name)); }
  void willChangeLUNITS(const QvDbDatabase*) override { g_eventLog.push_back("willChangeLUNITS"); }
  void changedLUNITS(const QvDbDatabase*) override { g_eventLog.push_back("changedLUNITS"); }
  void willChangeEXTMIN(const QvDbDatabase*) override { g_eventLog.push_back("willChangeEXTMIN"); }
  void changedEXTMIN(const QvDbDatabase*) override { g_eventLog.push_back("changedEXTMIN"); }
  void willChangeDIMBLK1(const QvDbDatabase*) override { g_eventLog.push_back("willChangeDIMBLK1"); }
  void changedDIMBLK1(const QvDbDatabase*) override { g_eventLog.push_back("changedDIMBLK1"); }
  void willChangePINSBASE(const QvDbDatabase*) override { g_eventLog.push_back("willChangePINSBASE"); }
  void changedPUCSORGBACK(const QvDbDatabase*) override { g_eventLog.push_back("changedPUCSORGBACK"); }

  bool detachOnWillChange = false;
};

TEST_F(HeaderVariablesTest, ReactorsHearNamedUnnamedAndDimensionVariablesInProtocolOrder)
{
  // Declared first: the database tells its reactors goodbye.
  VariableReactor first;
  VariableReactor second;
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  database->addReactor(&first);
  database->addReactor(&second);

  database->updateLUNITS(4);
  EXPECT_EQ(g_eventLog, (Log{"will:LUNITS", "will:LUNITS", "willChangeLUNITS", "willChangeLUNITS", "changed:LUNITS",
                             "changed:LUNITS", "changedLUNITS", "changedLUNITS"}));
  EXPECT_EQ(database->currentLUNITS(), 4);

  // An unnamed variable is told only through its own operations; a point within the
  // tolerance is no change.
  g_eventLog.clear();
  database->updateEXTMIN(QvGePoint3d(1, 2, 3));
  database->updateEXTMIN(QvGePoint3d(1, 2, 3 + 1e-11));
  database->updateLUNITS(4);
  EXPECT_EQ(g_eventLog, (Log{"willChangeEXTMIN", "willChangeEXTMIN", "changedEXTMIN", "changedEXTMIN"}));
  EXPECT_EQ(database->currentEXTMIN().z, 3.0);

  // A dimension variable is told by its lower-case name, even when it keeps its value.
  database->removeReactor(&second);
  g_eventLog.clear();
  database->updateDIMBLK1(QvDbObjectId());
  EXPECT_EQ(g_eventLog, (Log{"will:dimblk1", "willChangeDIMBLK1", "changed:dimblk1", "changedDIMBLK1"}));

  // A reactor that leaves while told is not told the rest.
  first.detachOnWillChange = true;
  g_eventLog.clear();
  database->updateLUNITS(2);
  EXPECT_EQ(g_eventLog, (Log{"will:LUNITS"}));
  EXPECT_EQ(database->currentLUNITS(), 2);
}

// The notifier pairs tell only their variable's own operation; the raw stores tell
// nothing and record nothing.
TEST_F(HeaderVariablesTest, NotifierPairsTellTheirVariableAndRawStoresTellNothing)
{
  VariableReactor reactor;
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  database->addReactor(&reactor);
  g_eventLog.clear();
  QvDbDatabase::notifyWillChangePINSBASE(database.get());
  QvDbDatabase::notifyChangedPUCSORGBACK(database.get());
  QvDbDatabase::notifyChangedPINSBASE(database.get());
  EXPECT_EQ(g_eventLog, (Log{"willChangePINSBASE", "changedPUCSORGBACK"}));

  g_eventLog.clear();
  QvDbDatabaseImpl* d = database->databaseImpl();
  d->storePINSBASE(QvGePoint3d(1, 2, 3));
  d->storePLIMMAX(QvGePoint2d(4, 5));
  d->storePUCSORGBACK(QvGePoint3d(6, 7, 8));
  d->storeVERSIONGUID(u"{GUID}");
  EXPECT_TRUE(g_eventLog.empty());
  EXPECT_EQ(database->currentPINSBASE().z, 3.0);
  EXPECT_EQ(database->currentPLIMMAX().y, 5.0);
  EXPECT_EQ(database->currentPUCSORGBACK().x, 6.0);
  EXPECT_EQ(database->currentVERSIONGUID(), QvString(u"{GUID}"));
  database->removeReactor(&reactor);
}

TEST_F(HeaderVariablesTest, AbortingRestoresEveryKindOfOldValue)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase(true);
  QvDbDatabase* db = database.get();
  const QvDbObjectId markerId = addMarker(db, "m")->selfId();
  QvDbHeaderVariables& header = db->databaseImpl()->header();
  header.CELWEIGHT = 211;
  header.INSUNITS = 20;
  QvCmColor named;
  named.setColorIndex(3);
  named.setNames(u"Sea", u"Book");
  db->databaseImpl()->DIMADEC = -1;
  const QvDbHeaderVariables headerBefore = header;
  const QvDimensionInfo dimensionsBefore = *db->databaseImpl();

  db->startTransaction();
  db->updateANGDIR(true);
  db->updateDRAWORDERCTL(0);
  db->updateLUNITS(4);
  db->updateCELWEIGHT(25);
  db->updateTIMEZONE(0);
  db->updateINSUNITS(4);
  db->updateCEPSNTYPE(100000);
  db->updateLTSCALE(2.5);
  db->updateLIMMAX(QvGePoint2d(1, 1));
  db->updateINSBASE(QvGePoint3d(1, 2, 3));
  db->updateCLAYER(markerId);
  db->updateHYPERLINKBASE(u"http://x");
  db->updateINTERFERECOLOR(named);
  db->updateDIMADEC(3);
  db->updateDIMCLRD(named);
  db->updateDIMAPOST(u"mm");
  db->updateDIMTXSTY(markerId);
  db->updateDIMLWD(-3);
  db->updateDIMTOLJ(2);
  db->updateUCS(QvGePoint3d(5, 5, 5), QvGeVector3d::yAxisVector, QvGeVector3d::xAxisVector, markerId, 3);
  db->abortTransaction();

  EXPECT_FALSE(header.ANGDIR);
  EXPECT_EQ(header.DRAWORDERCTL, headerBefore.DRAWORDERCTL);
  EXPECT_EQ(header.LUNITS, 2);
  EXPECT_EQ(header.CELWEIGHT, 211);
  EXPECT_EQ(header.TIMEZONE, -8000);
  EXPECT_EQ(header.INSUNITS, 20);
  EXPECT_EQ(header.CEPSNTYPE, 0);
  EXPECT_EQ(header.LTSCALE, 1.0);
  EXPECT_TRUE(header.LIMMAX.coincides(headerBefore.LIMMAX));
  EXPECT_TRUE(header.INSBASE.coincides(QvGePoint3d::originPoint));
  EXPECT_TRUE(header.CLAYER.isNullId());
  EXPECT_TRUE(header.HYPERLINKBASE.isEmpty());
  EXPECT_TRUE(header.INTERFERECOLOR == headerBefore.INTERFERECOLOR);
  const QvDimensionInfo& dimensions = *db->databaseImpl();
  EXPECT_EQ(dimensions.DIMADEC, -1);
  EXPECT_TRUE(dimensions.DIMCLRD == dimensionsBefore.DIMCLRD);
  EXPECT_TRUE(dimensions.DIMAPOST.isEmpty());
  EXPECT_TRUE(dimensions.DIMTXSTY.isNullId());
  EXPECT_EQ(dimensions.DIMLWD, dimensionsBefore.DIMLWD);
  EXPECT_EQ(dimensions.DIMTOLJ, dimensionsBefore.DIMTOLJ);
  EXPECT_TRUE(header.UCSORG.coincides(QvGePoint3d::originPoint));
  EXPECT_TRUE(header.UCSXDIR == QvGeVector3d::xAxisVector);
  EXPECT_TRUE(header.UCSNAME.isNullId());
  EXPECT_EQ(header.UCSORTHOVIEW, 0);

  // The database can take part in the next rollback as well.
  db->startTransaction();
  db->updateLUNITS(5);
  db->abortTransaction();
  EXPECT_EQ(header.LUNITS, 2);
}

TEST_F(HeaderVariablesTest, AnUnchangedValueRecordsNothingWhileADimensionVariableAlwaysRecords)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase(true);
  database->startTransaction();
  database->endTransaction();
  const QvDbUndoFiler* undo = database->databaseImpl()->undoFiler();
  ASSERT_NE(undo, nullptr);
  const std::uint32_t records = undo->recordCount();
  const std::int32_t size = undo->tellBits();
  database->updateLUNITS(2);
  database->updateHYPERLINKBASE(QvString());
  database->updateUCS(QvGePoint3d::originPoint, QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector,
                      QvDbObjectId(), 0);
  EXPECT_EQ(undo->recordCount(), records);
  EXPECT_EQ(undo->tellBits(), size);
  database->updateDIMDEC(database->currentDIMDEC());
  EXPECT_GT(undo->tellBits(), size);
}

TEST_F(HeaderVariablesTest, TheUcsChangesAsAWholeAndIsToldByName)
{
  VariableReactor reactor;
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  database->addReactor(&reactor);
  const QvGePoint3d origin = QvGePoint3d::originPoint;
  EXPECT_FALSE(database->updateUCS(origin, QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector, QvDbObjectId(), 0));
  EXPECT_TRUE(database->updateUCS(origin, QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector, QvDbObjectId(), 2));
  EXPECT_EQ(database->currentUCSORTHOVIEW(), 2);
  EXPECT_EQ(database->currentPUCSORTHOVIEW(), 0);
  // The paper-space UCS compares with its own values.
  EXPECT_TRUE(database->updatePUCS(origin, QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector, QvDbObjectId(), 2));
  EXPECT_EQ(g_eventLog, (Log{"will:UCS", "changed:UCS", "will:PUCS", "changed:PUCS"}));
}

TEST_F(HeaderVariablesTest, LegacyDimfitAndDimunitSetTwoVariablesSilently)
{
  VariableReactor reactor;
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  database->addReactor(&reactor);
  const struct
  {
    int value;
    int first;
    int second;
  } fits[] = {{0, 0, 0}, {3, 3, 0}, {4, 3, 1}, {5, 3, 2}, {6, 3, 0}, {-1, 3, 0}},
    units[] = {{1, 1, 0}, {5, 5, 0}, {6, 4, 2}, {7, 5, 2}, {8, 6, 0}, {0, 2, 2}, {9, 2, 2}};
  for (const auto& fit : fits) {
    database->setDimfit(fit.value);
    EXPECT_EQ(database->currentDIMATFIT(), fit.first) << fit.value;
    EXPECT_EQ(database->currentDIMTMOVE(), fit.second) << fit.value;
  }
  for (const auto& unit : units) {
    database->setDimunit(unit.value);
    EXPECT_EQ(database->currentDIMLUNIT(), unit.first) << unit.value;
    EXPECT_EQ(database->currentDIMFRAC(), unit.second) << unit.value;
  }
  EXPECT_TRUE(g_eventLog.empty());
}

}
