#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvIdFiler.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "views/QvDbLayout.h"

#include <deque>
#include <map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kMessageObjectsAudited = 146;
constexpr int kMessageAuditTotals = 147;
constexpr int kMessageSetToText = 195;
constexpr int kMessageOwnerId = 228;
constexpr int kMessageAuditFailed = 466;
constexpr int kMessageCyclicReference = 467;

// The progress meter of one pass, given back to the host services however the pass ends.
class AuditMeter
{
public:
  AuditMeter(QvDbHostAppServices* services, std::uint32_t limit)
      : m_services(services), m_meter(services ? services->acquireProgressMeter() : nullptr)
  {
    if (m_meter) {
      m_meter->start(u"Auditing...");
      m_meter->setLimit(int(std::min<std::uint32_t>(limit, INT32_MAX)));
    }
  }
  ~AuditMeter()
  {
    if (m_meter) {
      m_meter->stop();
      m_services->returnProgressMeter(m_meter);
    }
  }
  AuditMeter(const AuditMeter&) = delete;
  AuditMeter& operator=(const AuditMeter&) = delete;

  void step()
  {
    if (m_meter)
      m_meter->step();
  }

private:
  QvDbHostAppServices* m_services;
  QvDbHostAppProgressMeter* m_meter;
};

// The controller of one audit: the database, the audit info and the owned objects still
// to be visited, taken from the front as they were named. Each object is queued once in
// a pass, so that owners that name each other in a circle cannot keep the walk going.
class QvDbAuditController : public QvDbFilerController
{
public:
  QvDbAuditController(QvDbDatabase* database, QvDbAuditInfo* info)
      : m_info(info), m_meter(database->hostServices(), database->approximateObjectCount())
  {
    setDatabase(database);
  }

  QvDbAuditInfo* auditInfo() const { return m_info; }
  AuditMeter& meter() { return m_meter; }

  void queue(const QvDbObjectId& id)
  {
    if (m_seen.insert(id.stub()).second)
      m_pending.push_back(id);
  }
  // Marks an object visited without queueing it (the roots).
  void markVisited(const QvDbObjectId& id) { m_seen.insert(id.stub()); }
  bool takeNext(QvDbObjectId& id)
  {
    if (m_pending.empty())
      return false;
    id = m_pending.front();
    m_pending.pop_front();
    return true;
  }
  // Forgets what was queued: those objects were not visited.
  void discardPending()
  {
    for (const QvDbObjectId& id : m_pending)
      m_seen.erase(id.stub());
    m_pending.clear();
  }

private:
  QvDbAuditInfo* m_info;
  AuditMeter m_meter;
  std::deque<QvDbObjectId> m_pending;
  std::unordered_set<QvIdStub*> m_seen;
};

// The filer that objects write their fields into during the audit: the ids they own are
// queued, and each owned object must name the writing object as its owner.
class QvDbAuditFiler : public QvStaticRxObject<QvIdFiler>
{
public:
  explicit QvDbAuditFiler(QvDbAuditController* controller)
      : m_auditController(controller)
  {
    setController(controller);
  }

  void setCurrentObject(const QvDbObject* object) { m_current = object; }

  void addReference(const QvDbObjectId& id, int referenceType) override
  {
    if ((referenceType & kSoftOwnershipRef) && !id.wasErased())
      m_auditController->queue(id);
  }
  void writeSoftOwnerId(const QvDbObjectId& id) override { checkOwnedId(id); }
  void writeHardOwnerId(const QvDbObjectId& id) override { checkOwnedId(id); }
  void writeSoftPointerId(const QvDbObjectId&) override {}
  void writeHardPointerId(const QvDbObjectId&) override {}

private:
  void checkOwnedId(const QvDbObjectId& id);

  QvDbAuditController* m_auditController;
  const QvDbObject* m_current = nullptr;
};

void QvDbAuditFiler::checkOwnedId(const QvDbObjectId& id)
{
  if (id.isNullId() || id.wasErased())
    return;
  addReference(id, kSoftOwnershipRef);
  if (!m_current)
    return;
  const QvDbObjectId currentId = m_current->objectImpl()->objectId();
  if (currentId.isNullId() || id.databaseOf() != currentId.databaseOf())
    return;
  const QvSmartPtr<QvDbObject> owned = id.fetchObject(kForRead);
  if (!owned)
    return;
  const QvDbObjectId namedOwner = owned->objectImpl()->ownerId();
  if (namedOwner == currentId)
    return;
  QvDbAuditInfo* info = m_auditController->auditInfo();
  const QvDbDatabase* database = currentId.databaseOf();
  info->addErrorsFound(1);
  info->printError(owned.get(), auditMessage(database, kMessageOwnerId, auditIdText(namedOwner).text()),
                   auditMessage(database, kMessageInvalid),
                   auditMessage(database, kMessageSetToText, auditObjectText(m_current).text()));
  if (info->repairsErrors()) {
    id.openObjectOrThrow(kForWrite)->assignOwner(currentId);
    info->addErrorsFixed(1);
  }
}

// Visits an opened object: its own audit, then its owned objects through the filer. A
// failure of either is a finding of its own, and the object is erased when repairing.
void auditOpenedObject(QvDbObject* object, QvDbAuditFiler& filer, QvDbAuditController& controller)
{
  QvDbAuditInfo* info = controller.auditInfo();
  const auto reportFailure = [&] {
    const QvDbDatabase* database = controller.database();
    info->addErrorsFound(1);
    info->printError(object, auditMessage(database, kMessageAuditFailed), auditMessage(database, kMessageInvalid),
                     auditMessage(database, kMessageRemoved));
    if (info->repairsErrors()) {
      object->setErased(true);
      info->addErrorsFixed(1);
    }
  };
  try {
    object->auditObject(info);
  }
  catch (const QvError&) {
    reportFailure();
  }
  if (object->isDatabaseResident() && !object->isErased()) {
    filer.setCurrentObject(object);
    try {
      object->writeDwgData(&filer);
    }
    catch (const QvError&) {
      // Fields that cannot even be written (damage the audit was not asked to repair)
      // leave the objects they own unvisited.
      reportFailure();
    }
    filer.setCurrentObject(nullptr);
  }
  info->addObjectsAudited(1);
  controller.meter().step();
}

// The root and everything it owns, breadth first.
void auditOwnershipTree(const QvDbObjectId& rootId, QvDbAuditFiler& filer, QvDbAuditController& controller)
{
  const int mode = controller.auditInfo()->repairsErrors() ? kForWrite : kForRead;
  const QvSmartPtr<QvDbObject> root = rootId.fetchObject(mode);
  if (!root)
    return;
  controller.markVisited(rootId);
  root->auditObject(controller.auditInfo());
  filer.setCurrentObject(root.get());
  root->writeDwgData(&filer);
  filer.setCurrentObject(nullptr);
  controller.auditInfo()->addObjectsAudited(1);
  controller.meter().step();

  QvDbObjectId id;
  while (controller.takeNext(id)) {
    if (const QvSmartPtr<QvDbObject> object = id.fetchObject(mode))
      auditOpenedObject(object.get(), filer, controller);
  }
}

// ---- Block references that show their own block through a chain of blocks ----

// Block records and the references that show them: a record's edges lead to the
// references it contains, a reference's single edge to the record it shows. A node that
// has been removed takes its edges with it.
class BlockReferenceAuditGraph
{
public:
  explicit BlockReferenceAuditGraph(const QvDbDatabase* database);

  // Walks from the layout blocks, then from every node left, and reports each reference
  // that leads back to a block being entered.
  void findCycles(QvDbAuditInfo* info);

private:
  struct Node
  {
    QvDbObjectId id;
    bool isRecord = false;
    bool entered = false;
    bool removed = false;
    std::vector<std::size_t> edges;
  };

  // The node of a block record, made when missing; npos for an id that does not open as
  // a block record.
  std::size_t recordNode(const QvDbObjectId& recordId);
  // Links in the references that show the record of a node.
  void linkReferences(std::size_t record);
  std::size_t addNode(const QvDbObjectId& id, bool isRecord);
  // The single live edge of a reference node, or npos.
  std::size_t shownRecord(std::size_t reference) const;
  // Enters a record node and visits what it contains, with an explicit stack so that
  // deep nesting cannot exhaust the call stack.
  void enter(std::size_t record, QvDbAuditInfo* info);
  void reportCycle(std::size_t reference, std::size_t record, QvDbAuditInfo* info) const;

  const QvDbDatabase* m_database;
  std::vector<Node> m_nodes;
  std::map<QvIdStub*, std::size_t> m_nodeOfId;
  static constexpr std::size_t npos = std::size_t(-1);
};

BlockReferenceAuditGraph::BlockReferenceAuditGraph(const QvDbDatabase* database)
    : m_database(database)
{
  const QvSmartPtr<QvDbSymbolTable> blocks(database->databaseImpl()->blockTableId.openObjectOrThrow(kForRead));
  for (const QvSmartPtr<QvDbSymbolTableIterator> it = blocks->makeIterator(); !it->done(); it->step())
    recordNode(it->getRecordId());
  // Owners found while linking join the end of the list and are linked in turn.
  for (std::size_t node = 0; node < m_nodes.size(); ++node) {
    if (m_nodes[node].isRecord)
      linkReferences(node);
  }
}

std::size_t BlockReferenceAuditGraph::addNode(const QvDbObjectId& id, bool isRecord)
{
  Node node;
  node.id = id;
  node.isRecord = isRecord;
  m_nodes.push_back(std::move(node));
  m_nodeOfId[id.stub()] = m_nodes.size() - 1;
  return m_nodes.size() - 1;
}

std::size_t BlockReferenceAuditGraph::recordNode(const QvDbObjectId& recordId)
{
  if (const auto found = m_nodeOfId.find(recordId.stub()); found != m_nodeOfId.end())
    return m_nodes[found->second].isRecord ? found->second : npos;
  if (!QvDbBlockTableRecord::cast(recordId.fetchObject(kForRead).get()))
    return npos;
  return addNode(recordId, true);
}

void BlockReferenceAuditGraph::linkReferences(std::size_t record)
{
  const QvSmartPtr<QvDbBlockTableRecord> block(m_nodes[record].id.openObjectOrThrow(kForRead));
  QvArray<QvDbObjectId> references;
  block->blockReferenceIds(references);
  for (const QvDbObjectId& referenceId : references) {
    if (m_nodeOfId.count(referenceId.stub()))
      continue;
    const QvSmartPtr<QvDbObject> reference = referenceId.fetchObject(kForRead);
    if (!reference)
      continue;
    const std::size_t node = addNode(referenceId, false);
    m_nodes[node].edges.push_back(record);
    const std::size_t owner = recordNode(reference->objectImpl()->ownerId());
    if (owner != npos)
      m_nodes[owner].edges.push_back(node);
  }
}

std::size_t BlockReferenceAuditGraph::shownRecord(std::size_t reference) const
{
  const std::vector<std::size_t>& edges = m_nodes[reference].edges;
  return edges.size() == 1 && !m_nodes[edges.front()].removed ? edges.front() : npos;
}

void BlockReferenceAuditGraph::findCycles(QvDbAuditInfo* info)
{
  const QvSmartPtr<QvDbDictionary> layouts =
      QvDbDictionary::cast(m_database->layoutDictionaryId(false).fetchObject(kForRead).get());
  if (layouts) {
    for (const QvDbDictItem& entry : layouts->entries()) {
      const QvSmartPtr<QvDbLayout> layout = QvDbLayout::cast(entry.id.fetchObject(kForRead).get());
      if (!layout)
        continue;
      const auto found = m_nodeOfId.find(layout->ownedBlockId().stub());
      if (found != m_nodeOfId.end() && m_nodes[found->second].isRecord && !m_nodes[found->second].removed)
        enter(found->second, info);
    }
  }
  for (std::size_t node = 0; node < m_nodes.size(); ++node) {
    if (m_nodes[node].removed)
      continue;
    if (m_nodes[node].isRecord) {
      enter(node, info);
    }
    else {
      // A reference whose block was not entered yet: its block is entered, and the
      // reference, left without edge, goes.
      if (const std::size_t shown = shownRecord(node); shown != npos)
        enter(shown, info);
      m_nodes[node].removed = true;
    }
  }
}

void BlockReferenceAuditGraph::enter(std::size_t record, QvDbAuditInfo* info)
{
  // Each frame is a record node being entered and the number of its edges still to visit,
  // taken from the last to the first.
  struct Frame
  {
    std::size_t record;
    std::size_t edgesLeft;
  };
  m_nodes[record].entered = true;
  std::vector<Frame> path{{record, m_nodes[record].edges.size()}};
  while (!path.empty()) {
    Frame& frame = path.back();
    if (frame.edgesLeft == 0) {
      m_nodes[frame.record].removed = true;
      path.pop_back();
      continue;
    }
    const std::size_t reference = m_nodes[frame.record].edges[--frame.edgesLeft];
    if (m_nodes[reference].removed)
      continue;
    const std::size_t shown = shownRecord(reference);
    m_nodes[reference].removed = true;
    if (shown == npos)
      continue;
    if (m_nodes[shown].entered) {
      reportCycle(reference, shown, info);
      continue;
    }
    m_nodes[shown].entered = true;
    path.push_back(Frame{shown, m_nodes[shown].edges.size()});
  }
}

void BlockReferenceAuditGraph::reportCycle(std::size_t reference, std::size_t record, QvDbAuditInfo* info) const
{
  const int mode = info->repairsErrors() ? kForWrite : kForRead;
  const QvSmartPtr<QvDbObject> object = m_nodes[reference].id.openObjectOrThrow(mode);
  const QvString name = symbolTableRecordName(m_nodes[record].id);
  info->addErrorsFound(1);
  info->printError(object.get(), auditMessage(m_database, kMessageCyclicReference, name.text()),
                   auditMessage(m_database, kMessageInvalid), auditMessage(m_database, kMessageRemoved));
  if (info->repairsErrors()) {
    object->setErased(true);
    info->addErrorsFixed(1);
  }
}

}

void QvDbDatabase::audit(QvDbAuditInfo* info)
{
  if (!info)
    throw QvError(eNullObjectPointer);
  {
    QvStaticRxObject<QvDbAuditController> controller(this, info);
    QvDbAuditFiler filer(&controller);

    m_data->audit(info);

    writeDwgData(&filer);
    info->addObjectsAudited(1);
    controller.discardPending();

    const QvDbDatabaseImpl* data = m_data;
    for (const QvDbObjectId* rootId :
         {&data->regAppTableId, &data->textStyleTableId, &data->ucsTableId, &data->viewportTableId,
          &data->viewTableId, &data->linetypeTableId, &data->layerTableId, &data->dimStyleTableId,
          &data->blockTableId, &data->namedObjectsDictionaryId}) {
      auditOwnershipTree(*rootId, filer, controller);
    }

    BlockReferenceAuditGraph(this).findCycles(info);
  }
  info->printInfo(auditMessage(this, kMessageObjectsAudited, info->objectsAudited()));
  info->printInfo(auditMessage(this, kMessageAuditTotals, info->errorsFound(), info->errorsFixed()));
}
