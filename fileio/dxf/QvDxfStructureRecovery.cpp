#include "fileio/dxf/QvDbDxfLoader.h"

#include "database/classes/QvProxyClass.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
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

#include <algorithm>
#include <cstring>
#include <optional>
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
    if (m_inSection) {
      // The rest of a section that is not read, or not read to its end (the header after
      // its last variable, a thumbnail, a section of another kind), runs to its ENDSEC;
      // a SECTION or the end of the file ends it too.
      if (code != 0)
        continue;
      const QvString value = m_filer->readString();
      if (value.compareNoCase(u"ENDSEC") == 0) {
        m_inSection = false;
        m_endedEarly = QvString();
      }
      else if (isSectionMarker(value)) {
        m_inSection = false;
        m_endedEarly = m_section;
        inferStructure(m_section, lastGroupPlace(), u"ENDSEC missing", recordText(value), u"ENDSEC");
        m_filer->pushBackItem();
      }
      continue;
    }
    const std::optional<QvString> name = sectionAtTopLevel(code);
    if (!name)
      return QvString();
    if (name->isEmpty())
      continue;
    m_section = *name;
    m_inSection = true;
    m_endedEarly = QvString();
    return *name;
  }
}

std::optional<QvString> QvDbDxfLoader::sectionAtTopLevel(int code)
{
  // Between sections only a SECTION, or the EOF that ends the file, may stand. Anything
  // else is damage, which a plain read refuses naming its place and a recovery reads by
  // what it is: a section whose SECTION is lost or damaged, a stray marker, an early EOF.
  const QvString file = auditMessage(database(), kMessageDxfFile);
  const QvString expected = u"SECTION or EOF";
  if (code != 0) {
    if (code == kNameCode) {
      const QvString name = m_filer->readString();
      if (isSectionName(name)) {
        inferStructure(name, lastGroupPlace(), u"SECTION missing", groupCodeText(code), u"SECTION");
        return name;
      }
    }
    m_filer->pushBackItem();
    passOverStrayGroups(file, expected);
    return QvString();
  }
  m_filer->pushBackItem();
  const std::int32_t recordAt = m_filer->tell();
  m_filer->nextCode();
  const QvString value = m_filer->readString();
  const QvString place = lastGroupPlace();
  if (value.compareNoCase(u"SECTION") == 0)
    return readSectionName();
  if (value.compareNoCase(u"EOF") == 0) {
    if (endsFile())
      return std::nullopt;
    inferEarlyEof(place);
    return QvString();
  }
  if (value.compareNoCase(u"ENDSEC") == 0) {
    passOverStrayRecord(file, value, expected);
    return QvString();
  }
  // A record right before a section's name stands in place of its SECTION, whose keyword
  // is damaged, emptied or swapped with a marker of another section.
  if (const QvString named = sectionNamedNext(); !named.isEmpty()) {
    inferSectionKeyword(place, value, named);
    return readSectionName();
  }
  if (!auditInfo())
    throwMisplacedAt(place, eBadDxfSequence, recordText(value), expected);
  // Records of a section whose SECTION and name are lost: those of the section that an
  // early SECTION or EOF ended, or of the section their kind says.
  m_filer->seek(recordAt, kSeekFromStart);
  const QvString inferred = m_endedEarly.isEmpty() ? sectionOfContent() : m_endedEarly;
  if (!inferred.isEmpty()) {
    report(inferred, place, u"SECTION missing", u"Recovered");
    return inferred;
  }
  m_filer->nextCode();
  m_filer->readString();
  passOverStrayRecord(file, value, expected);
  return QvString();
}

void QvDbDxfLoader::inferEarlyEof(const QvString& place)
{
  // Groups after an EOF are read on: an EOF put before a section must not drop it.
  if (!auditInfo())
    throwMisplacedAt(place, eBadDxfSequence, u"groups after record \"EOF\"", u"the end of the file");
  report(auditMessage(database(), kMessageDxfFile), place, u"EOF out of place", u"Ignored");
}

void QvDbDxfLoader::inferSectionKeyword(const QvString& place, const QvString& found, const QvString& section)
{
  if (!auditInfo())
    throwMisplacedAt(place, eBadDxfSequence, recordText(found), u"SECTION");
  report(section, place, recordText(found) + u" in place of SECTION", u"Recovered");
}

bool QvDbDxfLoader::endsFile()
{
  // Only blanks, and the end-of-text mark of old editors, may follow the EOF.
  QvStreamBuf* input = stream();
  const std::int32_t at = m_filer->tell();
  input->moveTo(at, kSeekFromStart);
  char block[1024];
  bool blank = true;
  const std::uint32_t size = input->size();
  for (std::uint32_t done = std::min<std::uint32_t>(size, std::uint32_t(at)); blank && done < size;) {
    const std::uint32_t length = std::min<std::uint32_t>(size - done, sizeof block);
    input->readBlock(block, length);
    done += length;
    blank = std::all_of(block, block + length, [](char ch) { return std::strchr(" \t\r\n\x1a", ch) != nullptr; });
  }
  m_filer->seek(at, kSeekFromStart);
  return blank;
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
    passOverUnnamedSection(inferred, name);
    return inferred;
  }
  m_filer->pushBackItem();
  const RecordStart next = nextRecordStart();
  m_filer->pushBackItem();
  const QvString found = next.code == 0 ? recordText(next.name) : groupCodeText(next.code);
  // A SECTION with no name and nothing in it, such as a copy before another SECTION, is
  // dropped, with the ENDSEC that closes it; one inside a section that it ended goes on
  // with that section; else what it holds names it.
  if (next.code == 0 && (isSectionMarker(next.name) || next.name == u"ENDSEC")) {
    inferSectionName(marker, found, QvString(), false, QvString());
    if (next.name == u"ENDSEC") {
      m_filer->nextCode();
      m_filer->readString();
    }
    return QvString();
  }
  const QvString inferred = m_endedEarly.isEmpty() ? sectionOfContent() : m_endedEarly;
  inferSectionName(marker, found, QvString(), false, inferred);
  passOverUnnamedSection(inferred, u"SECTION");
  return inferred;
}

void QvDbDxfLoader::passOverUnnamedSection(const QvString& inferred, const QvString& name)
{
  if (!inferred.isEmpty())
    return;
  m_section = name;
  m_inSection = true;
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
  if (passOverStrayEndsec(section))
    return false;
  m_inSection = false;
  return true;
}

bool QvDbDxfLoader::passOverStrayEndsec(const QvString& section)
{
  if (!auditInfo())
    return false;
  const QvString place = lastGroupPlace();
  const int code = m_filer->nextCode();
  const QvString next = code == 0 || code == kNameCode ? m_filer->readString() : QvString();
  m_filer->pushBackItem();
  // The name of a section whose SECTION is lost may follow.
  const bool ends = code == 0 ? isSectionMarker(next) || next.compareNoCase(u"ENDSEC") == 0 ||
                                    startsOtherSection(section)
                              : code == kNameCode && isSectionName(next);
  if (ends)
    return false;
  // Groups right after it are those of the record whose place it took.
  report(section, place, u"ENDSEC out of place", u"Ignored");
  skipToNextRecord();
  return true;
}

QvString QvDbDxfLoader::sectionNamedNext()
{
  const std::int32_t after = m_filer->tell();
  QvString name;
  if (m_filer->nextCode() == kNameCode)
    name = m_filer->readString();
  m_filer->seek(after, kSeekFromStart);
  return isSectionName(name) ? name : QvString();
}

bool QvDbDxfLoader::startsOtherSection(const QvString& section)
{
  const std::int32_t start = m_filer->tell();
  m_filer->nextCode();
  m_filer->readString();
  const bool keyword = !sectionNamedNext().isEmpty();
  m_filer->seek(start, kSeekFromStart);
  if (keyword)
    return true;
  // The blocks hold entities of their own.
  const QvString kind = sectionOfContent();
  return !kind.isEmpty() && kind != section && !(section == u"BLOCKS" && kind == u"ENTITIES");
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
  if (entity)
    appendToBlock(record.get(), entity.get());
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
