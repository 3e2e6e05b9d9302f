#include "DrawingTestSupport.h"
#include "QvTestSupport.h"

#include "database/core/QvDbAuditInfo.h"
#include "database/dictionaries/QvDbPlaceHolder.h"
#include "database/tables/QvDbDimStyleTable.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbRegAppTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/tables/QvDbViewportTable.h"
#include "objects/styles/QvDbMlineStyle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Keeps every finding as "name|value|validation|default".
class CompletionAuditInfo : public QvDbAuditInfo
{
public:
  explicit CompletionAuditInfo(bool repairs) { setRepairsErrors(repairs); }

  void printError(const QvString& name, const QvString& value, const QvString& validation,
                  const QvString& defaultValue) override
  {
    findings.push_back(name.toUtf8() + "|" + value.toUtf8() + "|" + validation.toUtf8() + "|" +
                       defaultValue.toUtf8());
  }
  using QvDbAuditInfo::printError;

  std::vector<std::string> findings;
};

class DatabaseCompletionTest : public DrawingTest
{
protected:
  // A drawing as a foreign file may leave it: every table empty, the named-objects
  // dictionary holding only the group dictionary.
  QvSmartPtr<QvDbDatabase> bareDrawing(int measurement = 0)
  {
    QvSmartPtr<QvDbDatabase> database = makeDatabaseWithTables();
    QvDbDatabaseImpl* data = database->databaseImpl();
    data->setHostServices(m_host.get());
    data->header().MEASUREMENT = measurement;
    data->sourceKind = 0;
    QvSmartPtr<QvDbDimStyleTable> dimStyles = QvDbDimStyleTable::makeObject();
    data->dimStyleTableId = database->addObject(dimStyles.get());
    return database;
  }

  template <class Record>
  static QvDbObjectId addNamed(const QvDbObjectId& tableId, const char16_t* name)
  {
    return addRecord<Record>(tableId, name)->objectImpl()->objectId();
  }
  template <class T>
  static QvSmartPtr<T> openAs(const QvDbObjectId& id)
  {
    return QvSmartPtr<T>(id.openObjectOrThrow(kForRead));
  }
};

TEST_F(DatabaseCompletionTest, ABareDrawingGetsEveryStandardRecordWithOneFindingEach)
{
  QvSmartPtr<QvDbDatabase> database = bareDrawing();
  QvDbDatabaseImpl* data = database->databaseImpl();
  CompletionAuditInfo audit(true);
  data->ensureDefaultRecords(&audit, false);

  const std::string linetypes = "AcDbLinetypeTable" + data->linetypeTableId.handleOf().auditText().toUtf8();
  const std::vector<std::string> expected = {
      linetypes + "|Linetype ByBlock missing||Created",
      linetypes + "|Linetype ByLayer missing||Created",
      linetypes + "|Linetype Continuous missing||Created",
      "Database|TextStyle Standard missing||Created",
      "AcDbDimStyleTable" + data->dimStyleTableId.handleOf().auditText().toUtf8() + "|DimStyle Standard missing||Created",
      "AcDbViewportTable" + data->viewportTableId.handleOf().auditText().toUtf8() + "|Viewport *Active missing||Created",
      "AcDbRegAppTable" + data->regAppTableId.handleOf().auditText().toUtf8() + "|RegApp ACAD missing||Created",
  };
  EXPECT_EQ(audit.findings, expected);
  EXPECT_EQ(audit.errorsFound(), 7);
  EXPECT_EQ(audit.errorsFixed(), 7);

  const QvSmartPtr<QvDbLinetypeTable> table = openAs<QvDbLinetypeTable>(data->linetypeTableId);
  EXPECT_EQ(data->linetypeByBlockId, table->byBlockId());
  EXPECT_EQ(data->linetypeByLayerId, table->byLayerId());
  EXPECT_EQ(data->linetypeContinuousId, table->getAt(u"Continuous"));
  EXPECT_EQ(openAs<QvDbLinetypeTableRecord>(data->linetypeContinuousId)->description(), QvString(u"Solid line"));
  const QvSmartPtr<QvDbTextStyleTableRecord> style = openAs<QvDbTextStyleTableRecord>(data->standardTextStyleId);
  EXPECT_EQ(style->getName(), QvString(u"Standard"));
  EXPECT_EQ(style->fontFileName(), QvString(u"txt"));
  EXPECT_EQ(database->currentTEXTSTYLE(), data->standardTextStyleId);
  EXPECT_EQ(database->currentDIMTXSTY(), data->standardTextStyleId);
  const QvSmartPtr<QvDbDimStyleTableRecord> dimStyle = openAs<QvDbDimStyleTableRecord>(data->standardDimStyleId);
  EXPECT_EQ(dimStyle->getName(), QvString(u"Standard"));
  EXPECT_EQ(dimStyle->dimensionVariables().DIMTXSTY, data->standardTextStyleId);
  EXPECT_EQ(database->currentDIMSTYLE(), data->standardDimStyleId);
  EXPECT_FALSE(openAs<QvDbViewportTable>(data->viewportTableId)->findActiveRecordId().isNullId());
  EXPECT_FALSE(database->regAppAcadId().isNullId());
  const QvSmartPtr<QvDbDictionary> mlineStyles = openAs<QvDbDictionary>(database->mlineStyleDictionaryId(false));
  EXPECT_TRUE(mlineStyles->hasEntryNamed(u"Standard"));

  // A complete drawing comes out unchanged and without findings.
  const std::uint32_t objects = database->approximateObjectCount();
  CompletionAuditInfo again(true);
  data->ensureDefaultRecords(&again, true);
  EXPECT_TRUE(again.findings.empty());
  EXPECT_EQ(database->approximateObjectCount(), objects);
}

TEST_F(DatabaseCompletionTest, TheAuditInfosFixFlagDecidesAndWithoutOneNothingIsReported)
{
  QvSmartPtr<QvDbDatabase> reported = bareDrawing();
  CompletionAuditInfo audit(false);
  reported->databaseImpl()->ensureDefaultRecords(&audit, true);
  EXPECT_EQ(audit.errorsFound(), 7);
  EXPECT_EQ(audit.errorsFixed(), 0);
  EXPECT_TRUE(reported->databaseImpl()->linetypeContinuousId.isNullId());
  EXPECT_TRUE(reported->databaseImpl()->standardTextStyleId.isNullId());
  EXPECT_TRUE(reported->regAppAcadId().isNullId());

  QvSmartPtr<QvDbDatabase> silent = bareDrawing();
  silent->databaseImpl()->ensureDefaultRecords(nullptr, true);
  EXPECT_FALSE(silent->databaseImpl()->linetypeContinuousId.isNullId());
  EXPECT_FALSE(silent->databaseImpl()->standardDimStyleId.isNullId());
  EXPECT_FALSE(silent->regAppAcadId().isNullId());
}

TEST_F(DatabaseCompletionTest, TheFirstOtherLinetypeServesAsContinuous)
{
  QvSmartPtr<QvDbDatabase> database = bareDrawing();
  const QvDbObjectId linetypes = database->linetypeTableId();
  addNamed<QvDbLinetypeTableRecord>(linetypes, u"ByBlock");
  addNamed<QvDbLinetypeTableRecord>(linetypes, u"ByLayer");
  const QvDbObjectId dashed = addNamed<QvDbLinetypeTableRecord>(linetypes, u"DASHED");
  addNamed<QvDbLinetypeTableRecord>(linetypes, u"Continuous");
  CompletionAuditInfo audit(true);
  database->databaseImpl()->ensureDefaultRecords(&audit, true);
  EXPECT_EQ(database->databaseImpl()->linetypeContinuousId, dashed);
  EXPECT_EQ(audit.errorsFound(), 4);
}

TEST_F(DatabaseCompletionTest, AStyleOfAnotherNameServesADwgDrawingButNotADxfOne)
{
  for (const int sourceKind : {0, 1}) {
    SCOPED_TRACE(sourceKind);
    QvSmartPtr<QvDbDatabase> database = bareDrawing();
    QvDbDatabaseImpl* data = database->databaseImpl();
    data->sourceKind = sourceKind;
    const QvDbObjectId styles = database->textStyleTableId();
    addRecord<QvDbTextStyleTableRecord>(styles, u"Shapes")->setIsShapeFile(true);
    const QvDbObjectId notes = addNamed<QvDbTextStyleTableRecord>(styles, u"Notes");
    CompletionAuditInfo audit(true);
    data->ensureDefaultRecords(&audit, true);
    const bool textStyleFinding =
        std::find(audit.findings.begin(), audit.findings.end(), "Database|TextStyle Standard missing||Created") !=
        audit.findings.end();
    EXPECT_EQ(textStyleFinding, sourceKind == 1);
    if (sourceKind == 0)
      EXPECT_EQ(data->standardTextStyleId, notes);
    else
      EXPECT_EQ(openAs<QvDbTextStyleTableRecord>(data->standardTextStyleId)->getName(), QvString(u"Standard"));
  }
}

TEST_F(DatabaseCompletionTest, TheStandardDimensionStyleFollowsTheMeasurementSystem)
{
  const struct
  {
    int measurement;
    const char16_t* name;
    double textHeight;
  } systems[] = {{0, u"Standard", 0.18}, {1, u"ISO-25", 2.5}};
  for (const auto& system : systems) {
    QvSmartPtr<QvDbDatabase> database = bareDrawing(system.measurement);
    database->databaseImpl()->ensureDefaultRecords(nullptr, true);
    const QvSmartPtr<QvDbDimStyleTableRecord> style =
        openAs<QvDbDimStyleTableRecord>(database->databaseImpl()->standardDimStyleId);
    EXPECT_EQ(style->getName(), QvString(system.name));
    EXPECT_EQ(style->dimensionVariables().DIMTXT, system.textHeight);
    EXPECT_EQ(openAs<QvDbViewportTableRecord>(
                  openAs<QvDbViewportTable>(database->viewportTableId())->findActiveRecordId())
                  ->viewHeight(),
              system.measurement ? 297.0 : 9.0);
  }
}

TEST_F(DatabaseCompletionTest, OnlyErasedHeaderReferencesAreReplaced)
{
  QvSmartPtr<QvDbDatabase> database = newDrawing();
  QvDbDatabaseImpl* data = database->databaseImpl();
  const QvDbObjectId standard = database->currentTEXTSTYLE();
  const QvDbObjectId other = addNamed<QvDbTextStyleTableRecord>(database->textStyleTableId(), u"Other");
  data->header().TEXTSTYLE = other;
  data->ensureDefaultRecords(nullptr, true);
  EXPECT_EQ(database->currentTEXTSTYLE(), other);
  EXPECT_EQ(data->standardTextStyleId, standard);

  QvSmartPtr<QvDbObject>(other.openObjectOrThrow(kForWrite))->setErased(true);
  const QvDbObjectId dimStyle = database->currentDIMSTYLE();
  const QvDbObjectId extraDimStyle = addNamed<QvDbDimStyleTableRecord>(database->dimStyleTableId(), u"Extra");
  data->header().DIMSTYLE = extraDimStyle;
  QvSmartPtr<QvDbObject>(extraDimStyle.openObjectOrThrow(kForWrite))->setErased(true);
  data->ensureDefaultRecords(nullptr, true);
  EXPECT_EQ(database->currentTEXTSTYLE(), standard);
  EXPECT_EQ(database->currentDIMSTYLE(), dimStyle);
}

TEST_F(DatabaseCompletionTest, MissingDictionariesAndTablesAreMadeAndReported)
{
  QvSmartPtr<QvDbDatabase> database = newDrawing();
  QvDbDatabaseImpl* data = database->databaseImpl();
  // A multiline-style entry that is no dictionary, then no named-objects dictionary and
  // no registered-application table at all.
  {
    QvSmartPtr<QvDbDictionary> named(data->namedObjectsDictionaryId.openObjectOrThrow(kForWrite));
    named->dropEntryByName(u"ACAD_MLINESTYLE");
    QvSmartPtr<QvDbPlaceHolder> stranger = QvDbPlaceHolder::makeObject();
    data->mlineStyleDictionaryId = named->putEntry(u"ACAD_MLINESTYLE", stranger.get());
  }
  CompletionAuditInfo audit(true);
  data->ensureDefaultRecords(&audit, true);
  const QvDbObjectId styles = database->mlineStyleDictionaryId(false);
  const std::vector<std::string> expected = {
      "Database|ACAD_MLINESTYLE dictionary missing||Created",
      "AcDbDictionary" + styles.handleOf().auditText().toUtf8() + "|MlineStyle Standard missing||Created",
  };
  EXPECT_EQ(audit.findings, expected);
  EXPECT_TRUE(openAs<QvDbDictionary>(styles)->hasEntryNamed(u"Standard"));

  data->namedObjectsDictionaryId = QvDbObjectId();
  data->groupDictionaryId = QvDbObjectId();
  data->mlineStyleDictionaryId = QvDbObjectId();
  data->regAppTableId = QvDbObjectId();
  data->acadRegAppId = QvDbObjectId();
  CompletionAuditInfo missing(true);
  data->ensureDefaultRecords(&missing, true);
  const std::vector<std::string> expectedMissing = {
      "Database|Named objects dictionary missing||Created",
      "Database|RegApp Table missing||Created",
  };
  EXPECT_EQ(missing.findings, expectedMissing);
  EXPECT_EQ(missing.errorsFixed(), 2);
  const QvSmartPtr<QvDbDictionary> named = openAs<QvDbDictionary>(data->namedObjectsDictionaryId);
  EXPECT_FALSE(named->findEntryId(u"ACAD_GROUP").isNullId());
  EXPECT_FALSE(named->findEntryId(u"ACAD_MLINESTYLE").isNullId());
  EXPECT_FALSE(database->regAppAcadId().isNullId());

  // Reported but not repaired, the missing named-objects dictionary leaves the
  // dictionaries that belong in it alone.
  data->namedObjectsDictionaryId = QvDbObjectId();
  CompletionAuditInfo reportOnly(false);
  EXPECT_EQ(errorCodeOf([&] { data->ensureDefaultRecords(&reportOnly, true); }), eOk);
  EXPECT_EQ(reportOnly.errorsFound(), 1);
}

}
