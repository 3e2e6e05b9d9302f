#include "fileio/dwg/QvDbRecover.h"

#include "database/core/QvDbEntity.h"
#include "database/core/QvDbObjectIterator.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbBlockTable.h"
#include "fileio/dwg/QvDwgRecoverParts.h"
#include "runtime/QvError.h"
#include "runtime/QvStreamBuf.h"

#include <algorithm>
#include <unordered_map>

using namespace QvRecoverParts;

void QvDbRecover::keepRecoverAudit(QvDbAuditInfo* audit)
{
  if (!audit)
    throw QvError(eNullObjectPointer);
  m_audit = audit;
}

void QvDbRecover::beginRecover(QvDbDatabase* database)
{
  m_recovered = database;
  if (m_audit) {
    m_audit->setRepairsErrors(true);
    reportInfo(message(kRecoverStart));
  }
}

void QvDbRecover::reportFinding(const QvString& finding, const QvString& validation, const QvString& action)
{
  ++m_errorCount;
  if (!m_audit)
    return;
  countFinding(action);
  m_audit->printError(message(kRecoverDwgFile), finding, validation, action);
}

void QvDbRecover::reportObjectFinding(const QvDbObject* object, const QvString& finding, const QvString& validation,
                                      const QvString& action)
{
  ++m_errorCount;
  if (!m_audit)
    return;
  countFinding(action);
  m_audit->printError(object, finding, validation, action);
}

// A finding the recovery acted on (removed, made, skipped, resized...) is fixed, so that
// the audit's totals agree with its lines; one only reported, or that failed, is not.
void QvDbRecover::countFinding(const QvString& action)
{
  m_audit->addErrorsFound(1);
  if (!action.isEmpty() && action != message(kRecoverFailed))
    m_audit->addErrorsFixed(1);
}

void QvDbRecover::reportInfo(const QvString& text)
{
  if (m_audit)
    m_audit->printInfo(text);
}

std::uint32_t QvDbRecover::recordSizeWithin(std::uint32_t size, std::uint64_t room, const QvString& finding)
{
  constexpr std::uint64_t kCheckSize = 2;
  if (size + kCheckSize <= room)
    return size;
  reportFinding(finding, QvString(), message(kRecoverResize));
  if (room <= kCheckSize)
    throw QvError(eDwgNeedsRecovery);
  return std::uint32_t(room - kCheckSize);
}

const std::vector<std::uint8_t>& QvDbRecover::fileBytes(QvStreamBuf* stream)
{
  if (m_fileRead)
    return m_fileBytes;
  const std::uint32_t size = stream->size();
  if (size == 0) {
    reportFinding(message(kRecoverFileTooShort), QvString(), message(kRecoverFailed));
    throw QvError(eRecoveryFailed);
  }
  const std::uint32_t position = stream->position();
  m_fileBytes.resize(size);
  stream->moveTo(0, kSeekFromStart);
  stream->readBlock(m_fileBytes.data(), size);
  stream->moveTo(std::int32_t(position < size ? position : 0), kSeekFromStart);
  m_fileRead = true;
  return m_fileBytes;
}

std::uint32_t QvDbRecover::findSentinel(QvStreamBuf* stream, const std::uint8_t* pattern, std::uint32_t length)
{
  const std::vector<std::uint8_t>& bytes = fileBytes(stream);
  const auto found = std::search(bytes.begin(), bytes.end(), pattern, pattern + length);
  return found == bytes.end() ? 0 : std::uint32_t(found - bytes.begin());
}

bool QvDbRecover::checkAddress(QvStreamBuf* stream, std::uint32_t address, const QvString& name)
{
  if (address != 0 && address < fileBytes(stream).size())
    return true;
  reportFinding(message(kRecoverAddress, name.text(), address), QvString(), message(kRecoverSkip));
  return false;
}

void QvDbRecover::ensureSpaceBlocks(QvDbBlockTable* blocks, bool hasLayouts)
{
  QvDbObjectId& drawingModelSpace = m_recovered->databaseImpl()->modelSpaceId;
  QvDbBlockTableImpl* table = blocks->blockTableImpl();
  for (const bool paper : {true, false}) {
    QvDbObjectId& tableSpace = paper ? table->paperSpaceId : table->modelSpaceId;
    // Model space is the drawing's own (the header's) record; the table takes it.
    if (!paper && opensAs(drawingModelSpace, u"AcDbBlockTableRecord"))
      tableSpace = drawingModelSpace;
    const QvDbObjectId space = paper ? tableSpace : drawingModelSpace;
    if (opens(space)) {
      const QvSmartPtr<QvDbBlockTableRecord> block(kQvNoCheck, space.fetchObject(kForRead).get());
      if (hasLayouts && block && !opensAs(block->linkedLayoutId(), u"AcDbLayout"))
        reportFinding(message(paper ? kRecoverPaperSpaceLayout : kRecoverModelSpaceLayout), QvString(),
                      message(kRecoverCreated));
      continue;
    }
    reportFinding(message(paper ? kRecoverPaperSpace : kRecoverModelSpace), QvString(), message(kRecoverCreated));
    // The drawing's model space id lost, the table's record stands in for it.
    if (!paper && opensAs(tableSpace, u"AcDbBlockTableRecord")) {
      drawingModelSpace = tableSpace;
      continue;
    }
    QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
    block->setName(paper ? u"*Paper_Space" : u"*Model_Space");
    // Under the id the entities name as their owner, when there is one.
    const QvDbObjectId& owned = paper ? tableSpace : (drawingModelSpace.isNullId() ? tableSpace : drawingModelSpace);
    if (owned.isNullId() || (paper && !blocks->hasId(owned))) {
      blocks->add(block.get());
      continue;
    }
    const QvDbObjectId id = owned;
    m_recovered->bindLoadedObject(block.get(), id);
    block->objectImpl()->setOwnerId(blocks->objectImpl()->objectId());
    tableSpace = id;
    if (!paper)
      drawingModelSpace = id;
  }
}

void QvDbRecover::appendStrayEntities(const std::vector<QvDwgFileLoader::MapEntry>& map)
{
  if (errorCount() == 0)
    return;
  std::unordered_map<QvIdStub*, std::vector<QvIdStub*>> listed;
  for (const QvDwgFileLoader::MapEntry& entry : map) {
    if (entry.invalid || entry.id.wasErased())
      continue;
    try {
      const QvSmartPtr<QvDbEntity> entity = QvDbEntity::cast(entry.id.fetchObject(kForRead).get());
      if (!entity)
        continue;
      const QvDbObjectId ownerId = entity->objectImpl()->ownerId();
      auto found = listed.find(ownerId.stub());
      if (found == listed.end()) {
        const QvSmartPtr<QvDbBlockTableRecord> block(kQvNoCheck, ownerId.fetchObject(kForRead).get());
        if (!block || block->classOf() != QvDbBlockTableRecord::classDescriptor())
          continue;
        std::vector<QvIdStub*> members;
        for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(true, false); !it->done(); it->step())
          members.push_back(it->objectId().stub());
        std::sort(members.begin(), members.end());
        found = listed.emplace(ownerId.stub(), std::move(members)).first;
      }
      if (std::binary_search(found->second.begin(), found->second.end(), entry.id.stub()))
        continue;
      QvSmartPtr<QvDbBlockTableRecord> block(kQvNoCheck, ownerId.fetchObject(kForWrite).get());
      // Block begin and end, vertices and attributes belong to it outside its list.
      if (!block || !block->blockImpl()->acceptsEntityClass(entity->classOf()))
        continue;
      QvSmartPtr<QvDbEntity> member(kQvNoCheck, entry.id.fetchObject(kForWrite).get());
      if (member)
        block->appendEntity(member.get());
    } catch (const QvError&) {
      reportFinding(message(kRecoverRemainsEntry), QvString(), message(kRecoverSkip));
    }
  }
}
