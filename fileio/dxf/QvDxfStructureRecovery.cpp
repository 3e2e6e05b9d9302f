#include "fileio/dxf/QvDbDxfLoader.h"

#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbEntity.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/host/QvDwgVersion.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "fileio/dxf/QvDxfLoaderParts.h"
#include "runtime/QvRuntime.h"
#include "views/QvDbLayout.h"

// The DXF loader's inference of lost or misplaced structure: sections, tables and blocks
// whose markers are missing, damaged or out of place, and the tables and dictionaries a
// file left out. A recovery infers each and reports it; a plain read refuses the file,
// naming the place.

using namespace QvDxfLoaderParts;

void QvDbDxfLoader::inferStructure(const QvString& item, const QvString& value, const QvString& validation,
                                   const QvString& found, const QvString& expected)
{
  if (!auditInfo())
    throwMisplaced(eBadDxfSequence, found, expected);
  report(item, value, validation, u"Recovered");
}

void QvDbDxfLoader::makeMissingTables()
{
  QvDbDatabase* drawing = database();
  QvDbDatabaseImpl* data = drawing->databaseImpl();
  for (const TableKind& kind : kTableKinds) {
    if (!(data->*kind.id).isNullId())
      continue;
    QvRxClass* tableClass = registeredClass(kind.className);
    const QvSmartPtr<QvDbObject> table(kQvNoCheck, tableClass ? tableClass->instantiate().get() : nullptr);
    if (!table)
      throw QvError(eNotInitializedYet);
    data->*kind.id = drawing->addObject(table.get());
    report(u"Database", kind.name, u"Missing table", u"Created");
  }
  if (drawing->modelSpaceRecordId().isNullId() || drawing->paperSpaceRecordId().isNullId())
    makeSpaces();
  if (data->namedObjectsDictionaryId.isNullId()) {
    const QvSmartPtr<QvDbDictionary> root = QvDbDictionary::makeObject();
    data->namedObjectsDictionaryId = drawing->addObject(root.get());
    report(u"Database", u"Named objects dictionary", u"Missing", u"Created");
  }
}

void QvDbDxfLoader::restoreLayoutDictionary()
{
  QvDbDatabase* drawing = database();
  const QvSmartPtr<QvDbDictionary> root(drawing->namedObjectsDictionaryId().openObjectOrThrow(kForWrite));
  const QvDbObjectId lost = root->findEntryId(kLayoutDictionaryName);
  if (lost.isNullId() || lost.fetchObject(kForRead))
    return;
  report(u"Database", kLayoutDictionaryName, u"Missing", u"Created");
  root->dropEntryByName(kLayoutDictionaryName);
  const QvSmartPtr<QvDbDictionary> layouts = QvDbDictionary::makeObject();
  root->setAt(kLayoutDictionaryName, layouts.get());
  // The layouts that the lost dictionary owned are those of the block records.
  const QvSmartPtr<QvDbBlockTable> blocks(drawing->databaseImpl()->blockTableId.openObjectOrThrow(kForRead));
  for (const QvDbObjectId& blockId : blocks->recordIds()) {
    const QvSmartPtr<QvDbBlockTableRecord> block(kQvNoCheck, blockId.fetchObject(kForRead).get());
    const QvSmartPtr<QvDbLayout> layout(
        kQvNoCheck, block ? block->linkedLayoutId().fetchObject(kForWrite).get() : nullptr);
    if (layout && layout->objectImpl()->ownerId() == lost)
      layouts->setAt(layout->getLayoutName(), layout.get());
  }
}

QvString QvDbDxfLoader::nextSection()
{
  for (;;) {
    const int code = m_filer->nextCode();
    const bool closed = m_sectionClosed;
    m_sectionClosed = false;
    QvString name;
    if (code == kNameCode && closed) {
      name = m_filer->readString();
      inferStructure(name, lastGroupPlace(), u"SECTION missing", groupCodeText(code), u"SECTION");
    }
    else {
      if (code != 0)
        continue;
      const QvString value = m_filer->readString();
      if (isSectionMarker(value) && m_inSection) {
        m_inSection = false;
        inferStructure(m_section, lastGroupPlace(), u"ENDSEC missing", recordText(value), u"ENDSEC");
      }
      if (value.compareNoCase(u"EOF") == 0)
        return QvString();
      if (value.compareNoCase(u"ENDSEC") == 0) {
        m_inSection = false;
        m_sectionClosed = true;
        continue;
      }
      if (value.compareNoCase(u"SECTION") != 0)
        continue;
      const int nameCode = m_filer->nextCode();
      if (nameCode != kNameCode)
        throwMisplaced(eBadDxfSequence, groupCodeText(nameCode), u"the section's name (group code 2)");
      name = m_filer->readString();
    }
    m_section = name;
    m_inSection = true;
    return name;
  }
}

void QvDbDxfLoader::passOverStrayGroups(const QvString& section, const QvString& expected)
{
  reportStrayGroup(section, m_filer->nextCode(), expected);
  skipToNextRecord();
}

void QvDbDxfLoader::reportStrayGroup(const QvString& section, int code, const QvString& expected)
{
  if (!auditInfo())
    throwMisplaced(eInvalidGroupCode, groupCodeText(code), expected);
  report(section, lastGroupPlace(), QvString::format(u"Group code %d out of place", code), u"Skip");
}

void QvDbDxfLoader::passOverStrayRecord(const QvString& section, const QvString& name, const QvString& expected)
{
  if (!auditInfo())
    throwMisplaced(eBadDxfSequence, recordText(name), expected);
  report(section, lastGroupPlace(), recordText(name) + u" out of place", u"Skip");
  skipToNextRecord();
}

bool QvDbDxfLoader::endsSection(const QvString& section)
{
  if (auditInfo()) {
    const QvString place = lastGroupPlace();
    const int code = m_filer->nextCode();
    const QvString next = code == 0 ? m_filer->readString() : QvString();
    m_filer->pushBackItem();
    if (code == 0 && !isSectionMarker(next) && next.compareNoCase(u"ENDSEC") != 0) {
      report(section, place, u"ENDSEC out of place", u"Ignored");
      return false;
    }
  }
  m_inSection = false;
  m_sectionClosed = true;
  return true;
}

bool QvDbDxfLoader::endsSectionEarly(const QvString& start, const QvString& section)
{
  if (start != u"SECTION" && start != u"EOF")
    return false;
  m_filer->pushBackItem();
  inferStructure(section, start, u"ENDSEC missing", recordText(start), u"ENDSEC");
  m_inSection = false;
  return true;
}

bool QvDbDxfLoader::adoptOrphanBlockRecord(const QvString& name)
{
  if (!auditInfo() || dwgVersion() <= kDwgVersionAC1009)
    return false;
  m_filer->pushBackItem();
  const std::int32_t start = m_filer->tell();
  m_filer->nextCode();
  m_filer->readString();
  const QvDbHandleValue owner = peekOwnerHandle();
  const QvSmartPtr<QvDbBlockTableRecord> record(
      kQvNoCheck, owner.isNull() ? nullptr : database()->idFromHandle(owner).fetchObject(kForWrite).get());
  if (!record || record->objectImpl()->ownerId() != database()->databaseImpl()->blockTableId) {
    m_filer->seek(start, kSeekFromStart);
    m_filer->nextCode();
    m_filer->readString();
    return false;
  }
  const QvDbObjectId recordId = record->objectImpl()->objectId();
  if (recordId != m_orphansOwner)
    report(record->getName(), placeOf(start), u"BLOCK missing", u"Recovered");
  m_orphansOwner = recordId;
  if (name == u"ENDBLK") {
    readBlockEnd(record.get());
    return true;
  }
  m_filer->seek(start, kSeekFromStart);
  const QvSmartPtr<QvDbEntity> entity(kQvNoCheck, loadObjectAt(0).get());
  skipToNextRecord();
  if (entity) {
    entity->assignOwner(QvDbObjectId());
    record->appendEntity(entity.get());
  }
  return true;
}
