#include "fileio/dxf/QvDbDxfLoader.h"

#include "database/classes/QvProxyClass.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbEntity.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/host/QvDwgVersion.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "fileio/dxf/QvDxfLoaderShared.h"
#include "runtime/QvRuntime.h"
#include "views/QvDbLayout.h"

#include <vector>

// The DXF loader's inference of lost or misplaced structure: sections, tables and blocks
// whose markers are missing, damaged or out of place, and the tables and dictionaries a
// file left out. A recovery infers each and reports it; a plain read refuses the file,
// naming the place.

using namespace QvDxfLoaderShared;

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
  QvDbObjectId lost = root->findEntryId(kLayoutDictionaryName);
  if (!lost.isNullId() && lost.fetchObject(kForRead))
    return;
  // The layouts that the lost dictionary owned are those of the block records.
  const QvSmartPtr<QvDbBlockTable> blocks(drawing->databaseImpl()->blockTableId.openObjectOrThrow(kForRead));
  std::vector<QvSmartPtr<QvDbLayout>> owned;
  for (const QvDbObjectId& blockId : blocks->recordIds()) {
    const QvSmartPtr<QvDbBlockTableRecord> block(kQvNoCheck, blockId.fetchObject(kForRead).get());
    QvSmartPtr<QvDbLayout> layout(kQvNoCheck, block ? block->linkedLayoutId().fetchObject(kForWrite).get() : nullptr);
    if (!layout)
      continue;
    // A root that lost only its entry names none: the dictionary of the first layout is
    // the one lost.
    if (lost.isNullId())
      lost = layout->objectImpl()->ownerId();
    if (layout->objectImpl()->ownerId() == lost)
      owned.push_back(layout);
  }
  if (lost.isNullId())
    return;
  if (const QvSmartPtr<QvDbDictionary> kept(kQvNoCheck, lost.fetchObject(kForWrite).get()); kept) {
    report(u"Database", kLayoutDictionaryName, u"Entry missing", u"Recovered");
    root->setAt(kLayoutDictionaryName, kept.get());
    return;
  }
  report(u"Database", kLayoutDictionaryName, u"Missing", u"Created");
  root->dropEntryByName(kLayoutDictionaryName);
  const QvSmartPtr<QvDbDictionary> layouts = QvDbDictionary::makeObject();
  root->setAt(kLayoutDictionaryName, layouts.get());
  for (const QvSmartPtr<QvDbLayout>& layout : owned)
    layouts->setAt(layout->getLayoutName(), layout.get());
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
      if (!isSectionName(name)) {
        m_filer->pushBackItem();
        continue;
      }
      inferStructure(name, lastGroupPlace(), u"SECTION missing", groupCodeText(code), u"SECTION");
    }
    else {
      if (code != 0)
        continue;
      const QvString value = m_filer->readString();
      if (isSectionMarker(value) && m_inSection) {
        m_inSection = false;
        m_endedEarly = m_section;
        inferStructure(m_section, lastGroupPlace(), u"ENDSEC missing", recordText(value), u"ENDSEC");
      }
      if (value.compareNoCase(u"EOF") == 0)
        return QvString();
      if (value.compareNoCase(u"ENDSEC") == 0) {
        m_inSection = false;
        m_sectionClosed = true;
        m_endedEarly = QvString();
        continue;
      }
      if (value.compareNoCase(u"SECTION") != 0) {
        // Records between sections: a section whose SECTION and name are lost, when they
        // say which one.
        if (!closed)
          continue;
        m_filer->pushBackItem();
        name = sectionOfContent();
        if (name.isEmpty()) {
          skipToNextRecord();
          m_filer->nextCode();
          m_filer->readString();
          continue;
        }
        inferStructure(name, lastGroupPlace(), u"SECTION missing", recordText(value), u"SECTION");
      }
      else {
        name = readSectionName();
        if (name.isEmpty())
          continue;
      }
    }
    m_section = name;
    m_inSection = true;
    m_endedEarly = QvString();
    return name;
  }
}

QvString QvDbDxfLoader::readSectionName()
{
  const QvString marker = lastGroupPlace();
  // A stray ENDTAB or ENDBLK right before the name is dropped.
  const std::int32_t start = m_filer->tell();
  int code = m_filer->nextCode();
  if (code == 0) {
    const QvString value = m_filer->readString();
    const QvString place = lastGroupPlace();
    if ((value.compareNoCase(u"ENDTAB") == 0 || value.compareNoCase(u"ENDBLK") == 0) &&
        m_filer->nextCode() == kNameCode) {
      if (!auditInfo())
        throwMisplacedAt(place, eBadDxfSequence, recordText(value), u"the section's name (group code 2)");
      report(u"SECTION", place, recordText(value) + u" out of place", u"Skip");
      code = kNameCode;
    }
    else {
      m_filer->seek(start, kSeekFromStart);
      code = m_filer->nextCode();
    }
  }
  if (code == kNameCode) {
    const QvString name = m_filer->readString();
    if (isSectionName(name))
      return name;
    const QvString place = lastGroupPlace();
    const QvString inferred = sectionOfContent();
    inferSectionName(place, u"section name \"" + name + u"\"", name, true, inferred);
    return inferred;
  }
  m_filer->pushBackItem();
  const RecordStart next = nextRecordStart();
  m_filer->pushBackItem();
  const QvString found = next.code == 0 ? recordText(next.name) : groupCodeText(next.code);
  // A SECTION with no name and nothing in it, such as a copy before another SECTION, is
  // dropped; one inside a section that it ended goes on with that section; else what it
  // holds names it.
  if (next.code == 0 && (isSectionMarker(next.name) || next.name == u"ENDSEC")) {
    inferSectionName(marker, found, QvString(), false, QvString());
    return QvString();
  }
  const QvString inferred = m_endedEarly.isEmpty() ? sectionOfContent() : m_endedEarly;
  inferSectionName(marker, found, QvString(), false, inferred);
  return inferred;
}

void QvDbDxfLoader::inferSectionName(const QvString& place, const QvString& found, const QvString& name, bool named,
                                     const QvString& inferred)
{
  const QvString validation = !named         ? QvString(u"Section name missing")
                              : name.isEmpty() ? QvString(u"Section name empty")
                                               : u"Section name " + name + u" unknown";
  if (!auditInfo() && (!named || !inferred.isEmpty()))
    throwMisplacedAt(place, eBadDxfSequence, found, named ? inferred : QvString(u"the section's name (group code 2)"));
  report(inferred.isEmpty() ? QvString(u"SECTION") : inferred, place, validation,
         inferred.isEmpty() ? u"Skip" : u"Recovered");
}

bool QvDbDxfLoader::isSectionName(const QvString& name)
{
  for (const char16_t* known :
       {u"HEADER", u"CLASSES", u"TABLES", u"BLOCKS", u"ENTITIES", u"OBJECTS", u"THUMBNAILIMAGE", u"ACDSDATA"})
    if (name == known)
      return true;
  return false;
}

QvString QvDbDxfLoader::sectionOfContent()
{
  const std::int32_t start = m_filer->tell();
  int code = m_filer->nextCode();
  QvString first;
  if (code == 0) {
    first = m_filer->readString();
  }
  else if (code != kVariableNameCode) {
    // Groups that start no record: those of the first record after them say it.
    skipToNextRecord();
    code = m_filer->nextCode();
    first = m_filer->readString();
  }
  m_filer->seek(start, kSeekFromStart);
  first.toUpperInPlace();
  if (code == kVariableNameCode)
    return u"HEADER";
  if (first == u"CLASS")
    return u"CLASSES";
  if (first == u"TABLE" || tableKindNamed(first))
    return u"TABLES";
  if (first == u"BLOCK")
    return u"BLOCKS";
  const QvRxClass* recordClass = findClassItemByDxfName(first);
  if (!recordClass || first == u"ENDBLK" || first == u"ENDTAB" || first == u"ENDSEC" || isSectionMarker(first))
    return QvString();
  const auto* proxy = dynamic_cast<const QvProxyClass*>(recordClass);
  const bool entity = proxy ? proxy->isEntity() : recordClass->inheritsFrom(QvDbEntity::classDescriptor());
  return entity ? u"ENTITIES" : u"OBJECTS";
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
  m_endedEarly = section;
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

const TableKind* QvDbDxfLoader::tableOfRecords(const QvString& name, const QvString& place)
{
  const std::int32_t start = m_filer->tell();
  skipToNextRecord();
  m_filer->nextCode();
  QvString first = m_filer->readString();
  first.toUpperInPlace();
  m_filer->seek(start, kSeekFromStart);
  const TableKind* kind = tableKindNamed(first);
  if (!kind)
    return nullptr;
  if (!auditInfo())
    throwMisplacedAt(place, eBadDxfSequence, u"table name \"" + name + u"\"", first);
  report(first, place, name.isEmpty() ? QvString(u"Table name empty") : u"Table name " + name + u" unknown",
         u"Recovered");
  return kind;
}

void QvDbDxfLoader::makeLostBlockRecord()
{
  const QvDbHandleValue owner = peekOwnerHandle();
  const QvDbObjectId ownerId = owner.isNull() ? QvDbObjectId() : database()->idFromHandle(owner);
  if (owner.isNull() || (!ownerId.isNullId() && ownerId.stub()->object))
    return;
  QvString name;
  peekGroups(true, [&](int code) {
    if (code == kNameCode)
      name = m_filer->readString();
    return code == kNameCode;
  });
  inferStructure(name, lastGroupPlace(), u"Block record missing", u"a BLOCK of no block record", u"its block record");
  const QvSmartPtr<QvDbBlockTableRecord> record = QvDbBlockTableRecord::makeObject();
  record->blockImpl()->setNameFromFile(name, dwgVersion());
  database()->bindLoadedObject(record.get(), claimId(owner, u"BLOCK_RECORD"));
  database()->noteObjectClass(record.get());
  const QvSmartPtr<QvDbBlockTable> table(database()->databaseImpl()->blockTableId.openObjectOrThrow(kForWrite));
  addRecord(table.get(), record.get(), m_filer->tell());
}
