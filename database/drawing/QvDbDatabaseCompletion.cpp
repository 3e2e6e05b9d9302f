#include "database/drawing/QvDbDatabaseImpl.h"

#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/drawing/QvDbStandardRecords.h"
#include "database/tables/QvDbDimStyleTable.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbRegAppTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/tables/QvDbViewportTable.h"
#include "objects/styles/QvDbMlineStyle.h"

namespace {

// Audit messages of the completion.
enum CompletionMessage : int
{
  kMessageDatabase = 144,
  kMessageLinetypeMissing = 152,
  kMessageRegAppTableMissing = 154,
  kMessageRegAppAcadMissing = 155,
  kMessageTextStyleMissing = 157,
  kMessageDimStyleMissing = 158,
  kMessageMlineStyleMissing = 159,
  kMessageViewportMissing = 160,
  kMessageNamedObjectsMissing = 165,
  kMessageDictionaryMissing = 166,
};

// Counts and prints the findings when there is an audit info, whose fix flag then
// decides the repairs.
class Findings
{
public:
  Findings(const QvDbDatabase* database, QvDbAuditInfo* audit, bool fix)
      : m_database(database), m_audit(audit), m_fix(audit ? audit->repairsErrors() : fix)
  {
  }

  bool fixing() const { return m_fix; }

  // About a table or dictionary.
  void report(const QvDbObject* object, const QvString& finding) const
  {
    if (!m_audit)
      return;
    m_audit->addErrorsFound(1);
    m_audit->printError(object, finding, QvString(), created());
  }
  // About the database.
  void report(const QvString& finding) const
  {
    if (!m_audit)
      return;
    m_audit->addErrorsFound(1);
    m_audit->printError(auditMessage(m_database, kMessageDatabase), finding, QvString(), created());
  }
  void repaired() const
  {
    if (m_audit)
      m_audit->addErrorsFixed(1);
  }
  QvString message(int code) const { return auditMessage(m_database, code); }
  QvString message(int code, const char16_t* argument) const { return auditMessage(m_database, code, argument); }

private:
  QvString created() const { return auditMessage(m_database, kMessageCreated); }

  const QvDbDatabase* m_database;
  QvDbAuditInfo* m_audit;
  bool m_fix;
};

// The first record of the table, in table order, that the test accepts.
template <class Accept>
QvDbObjectId firstRecordWhere(const QvDbSymbolTable* table, Accept accept)
{
  for (QvSmartPtr<QvDbSymbolTableIterator> records = table->makeIterator(); !records->done(); records->step()) {
    if (accept(records->getRecordId()))
      return records->getRecordId();
  }
  return QvDbObjectId();
}

bool isTextStyleOfText(const QvDbObjectId& id)
{
  const QvSmartPtr<QvDbTextStyleTableRecord> style(id.openObjectOrThrow(kForRead));
  return !style->holdsShapeFile();
}

}

QvDbObjectId addStandardTextStyle(QvDbSymbolTable* table, std::int32_t measurement)
{
  QvSmartPtr<QvDbTextStyleTableRecord> style = QvDbTextStyleTableRecord::makeObject();
  style->setName(kStandardName);
  style->setDefaults(measurement);
  const QvDbObjectId id = table->add(style.get());
  style->assignFontFile(u"txt");
  return id;
}

QvDbObjectId addStandardDimStyle(QvDbSymbolTable* table, std::int32_t measurement, const QvDbObjectId& textStyleId)
{
  QvSmartPtr<QvDbDimStyleTableRecord> style = QvDbDimStyleTableRecord::makeObject();
  style->setName(dimStyleStandardName(measurement));
  QvDimensionInfo values;
  values.setDefaults(measurement != 0);
  values.DIMTXSTY = textStyleId;
  style->setDimensionVariables(values);
  return table->add(style.get());
}

QvDbObjectId addActiveViewport(QvDbSymbolTable* table, std::int32_t measurement)
{
  QvSmartPtr<QvDbViewportTableRecord> active = QvDbViewportTableRecord::makeObject();
  active->setName(kActiveViewportName);
  active->setDefaults(measurement);
  return table->add(active.get());
}

QvDbObjectId QvDbDatabaseImpl::addMissingLinetype(QvDbAuditInfo* audit, bool fix, QvDbLinetypeTable* table,
                                                  const QvString& name, const QvString& description)
{
  const Findings findings(database(), audit, fix);
  findings.report(table, findings.message(kMessageLinetypeMissing, name.text()));
  if (!findings.fixing())
    return QvDbObjectId();
  QvSmartPtr<QvDbLinetypeTableRecord> linetype = QvDbLinetypeTableRecord::makeObject();
  linetype->setName(name);
  linetype->setDescriptionText(description);
  const QvDbObjectId id = table->add(linetype.get());
  findings.repaired();
  return id;
}

void QvDbDatabaseImpl::ensureDefaultRecords(QvDbAuditInfo* audit, bool fix)
{
  QvDbDatabase* db = database();
  const Findings findings(db, audit, fix);
  QvDbHeaderVariables& variables = header();
  const std::int32_t measurement = variables.MEASUREMENT;

  {
    QvSmartPtr<QvDbLinetypeTable> linetypes(linetypeTableId.openObjectOrThrow(kForWrite));
    if (linetypes->byBlockId().isNullId())
      addMissingLinetype(audit, fix, linetypes.get(), kLinetypeByBlockName, QvString());
    if (linetypes->byLayerId().isNullId())
      addMissingLinetype(audit, fix, linetypes.get(), kLinetypeByLayerName, QvString());
    linetypeByBlockId = linetypes->byBlockId();
    linetypeByLayerId = linetypes->byLayerId();
    // Whatever its name, the first other linetype serves as Continuous.
    linetypeContinuousId = firstRecordWhere(linetypes.get(), [this](const QvDbObjectId& id) {
      return id != linetypeByLayerId && id != linetypeByBlockId;
    });
    if (linetypeContinuousId.isNullId())
      linetypeContinuousId =
          addMissingLinetype(audit, fix, linetypes.get(), kLinetypeContinuousName, u"Solid line");
  }

  {
    QvSmartPtr<QvDbTextStyleTable> styles(textStyleTableId.openObjectOrThrow(kForWrite));
    QvDbObjectId standard = styles->getAt(kStandardName);
    // A DXF file that lacks "Standard" gets it; a DWG file's first text style serves.
    if (standard.isNullId() && sourceKind != 1)
      standard = firstRecordWhere(styles.get(), &isTextStyleOfText);
    if (standard.isNullId()) {
      findings.report(findings.message(kMessageTextStyleMissing));
      if (findings.fixing()) {
        standard = addStandardTextStyle(styles.get(), measurement);
        findings.repaired();
      }
    }
    standardTextStyleId = standard;
    if (!standard.isNullId()) {
      if (variables.TEXTSTYLE.wasErased())
        variables.TEXTSTYLE = standard;
      if (DIMTXSTY.wasErased())
        DIMTXSTY = standard;
    }
  }

  {
    QvSmartPtr<QvDbDimStyleTable> styles(dimStyleTableId.openObjectOrThrow(kForWrite));
    QvDbObjectId standard = styles->getAt(dimStyleStandardName(measurement));
    if (standard.isNullId())
      standard = firstRecordWhere(styles.get(), [](const QvDbObjectId&) { return true; });
    if (standard.isNullId()) {
      findings.report(styles.get(), findings.message(kMessageDimStyleMissing));
      if (findings.fixing()) {
        standard = addStandardDimStyle(styles.get(), measurement, standardTextStyleId);
        findings.repaired();
      }
    }
    standardDimStyleId = standard;
    if (!standard.isNullId() && variables.DIMSTYLE.wasErased())
      variables.DIMSTYLE = standard;
  }

  {
    QvSmartPtr<QvDbViewportTable> viewports(viewportTableId.openObjectOrThrow(kForWrite));
    if (viewports->findActiveRecordId().isNullId()) {
      findings.report(viewports.get(), findings.message(kMessageViewportMissing));
      if (findings.fixing()) {
        addActiveViewport(viewports.get(), measurement);
        findings.repaired();
      }
    }
  }

  if (layerZeroId.isNullId())
    layerZeroId = QvSmartPtr<QvDbLayerTable>(layerTableId.openObjectOrThrow(kForRead))->getAt(kLayerZeroName);

  // One lost to damage is made again under its id, which the dictionaries it held name
  // as their owner, and holds again those of them the database still knows.
  if (namedObjectsDictionaryId.wasErased()) {
    findings.report(findings.message(kMessageNamedObjectsMissing));
    if (findings.fixing()) {
      QvSmartPtr<QvDbDictionary> named = QvDbDictionary::makeObject();
      if (namedObjectsDictionaryId.isNullId()) {
        namedObjectsDictionaryId = db->addObject(named.get());
      }
      else {
        db->bindLoadedObject(named.get(), namedObjectsDictionaryId);
        enterStandardDictionaries(*this, named.get());
      }
      findings.repaired();
    }
  }
  // Without the named-objects dictionary there is nowhere to enter the others.
  if (!namedObjectsDictionaryId.isNullId()) {
    db->groupDictionaryId(true);
    const QvSmartPtr<QvDbDictionary> mlineStyles =
        QvDbDictionary::cast(db->mlineStyleDictionaryId(true).fetchObject(kForRead).get());
    if (!mlineStyles) {
      findings.report(findings.message(kMessageDictionaryMissing, kMlineStyleDictionaryKey));
      if (findings.fixing()) {
        QvSmartPtr<QvDbDictionary> named(namedObjectsDictionaryId.openObjectOrThrow(kForWrite));
        named->dropEntryByName(kMlineStyleDictionaryKey);
        QvSmartPtr<QvDbDictionary> replacement = QvDbDictionary::makeObject();
        mlineStyleDictionaryId = named->putEntry(kMlineStyleDictionaryKey, replacement.get());
        findings.repaired();
      }
    }
    const QvSmartPtr<QvDbDictionary> styles =
        QvDbDictionary::cast(mlineStyleDictionaryId.fetchObject(kForRead).get());
    if (styles && !styles->hasEntryNamed(kStandardName)) {
      findings.report(styles.get(), findings.message(kMessageMlineStyleMissing));
      if (findings.fixing()) {
        styles->upgradeFromNotifyForWrite();
        QvSmartPtr<QvDbMlineStyle> standard = makeStandardMlineStyle(linetypeByLayerId);
        styles->putEntry(kStandardName, standard.get());
        findings.repaired();
      }
    }
  }

  if (regAppTableId.isNullId()) {
    findings.report(findings.message(kMessageRegAppTableMissing));
    if (findings.fixing()) {
      QvSmartPtr<QvDbRegAppTable> applications = QvDbRegAppTable::makeObject();
      regAppTableId = db->addObject(applications.get());
      applications->ensureRecord(kAcadApplicationName);
      findings.repaired();
    }
  }
  else {
    QvSmartPtr<QvDbRegAppTable> applications(regAppTableId.openObjectOrThrow(findings.fixing() ? kForWrite : kForRead));
    if (!applications->has(kAcadApplicationName)) {
      findings.report(applications.get(), findings.message(kMessageRegAppAcadMissing));
      if (findings.fixing()) {
        applications->ensureRecord(kAcadApplicationName);
        findings.repaired();
      }
    }
  }
}
