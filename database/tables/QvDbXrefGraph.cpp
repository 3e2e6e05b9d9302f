#include "database/tables/QvDbXrefGraph.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvFileSearch.h"
#include "database/tables/QvDbBlockTableRecord.h"

#include <algorithm>

QV_DEFINE_MEMBERS(QvDbGraphNode, QvRxObject, u"QvDbGraphNode")
QV_DEFINE_MEMBERS(QvDbXrefGraphNode, QvDbGraphNode, u"QvDbXrefGraphNode")

namespace {

using NodeList = std::vector<QvDbGraphNode*>;

void removeFirst(NodeList& list, const QvDbGraphNode* node)
{
  const auto at = std::find(list.begin(), list.end(), node);
  if (at != list.end())
    list.erase(at);
}

}

// ---- Nodes ----

void QvDbGraphNode::linkTo(QvDbGraphNode* other)
{
  if (!m_owner)
    throw QvError(eInvalidOwnerObject);
  m_owner->linkNodes(this, other);
}

void QvDbGraphNode::unlinkAll()
{
  if (!m_owner)
    throw QvError(eInvalidOwnerObject);
  if (isOnCycle())
    m_owner->m_dirty = true;
  for (auto at = m_incoming.rbegin(); at != m_incoming.rend(); ++at)
    removeFirst((*at)->m_outgoing, this);
  for (auto at = m_outgoing.rbegin(); at != m_outgoing.rend(); ++at)
    removeFirst((*at)->m_incoming, this);
  m_incoming.clear();
  m_outgoing.clear();
}

// ---- Graph ----

QvDbGraph::~QvDbGraph()
{
  clearNodes();
}

void QvDbGraph::clearNodes()
{
  // Nodes that outlive the graph keep no pointers into it.
  for (const QvSmartPtr<QvDbGraphNode>& node : m_nodes) {
    node->m_outgoing.clear();
    node->m_incoming.clear();
    node->m_cycleOutgoing.clear();
    node->m_cycleIncoming.clear();
    node->m_owner = nullptr;
  }
  m_nodes.clear();
}

void QvDbGraph::insertNode(QvDbGraphNode* node)
{
  if (!node)
    throw QvError(eNullObjectPointer);
  if (node->m_owner)
    throw QvError(eInvalidOwnerObject);
  node->m_owner = this;
  m_nodes.emplace_back(node);
  ++m_acyclicCount;
}

std::size_t QvDbGraph::linkNodes(QvDbGraphNode* from, QvDbGraphNode* to)
{
  if (!from || !to)
    throw QvError(eNullObjectPointer);
  if (from->m_owner != this || to->m_owner != this)
    throw QvError(eInvalidOwnerObject);
  const auto present = std::find(from->m_outgoing.begin(), from->m_outgoing.end(), to);
  if (present != from->m_outgoing.end())
    return std::size_t(present - from->m_outgoing.begin());
  from->m_outgoing.push_back(to);
  if (from == firstNode())
    to->m_flags |= QvDbGraphNode::kFromFirstNode;
  to->m_incoming.push_back(from);
  m_dirty = true;
  return from->m_outgoing.size() - 1;
}

void QvDbGraph::removeNode(QvDbGraphNode* node)
{
  if (!node)
    throw QvError(eNullObjectPointer);
  const auto at = std::find_if(m_nodes.begin(), m_nodes.end(), [&](const auto& held) { return held.get() == node; });
  if (at == m_nodes.end())
    throw QvError(eInvalidOwnerObject);
  const QvSmartPtr<QvDbGraphNode> held = *at;
  m_nodes.erase(at);
  node->unlinkAll();
  node->m_owner = nullptr;
  if (!m_dirty && m_acyclicCount > 0)
    --m_acyclicCount;
}

bool QvDbGraph::detectCycles(QvDbGraphNode* start)
{
  if (!m_dirty)
    return m_acyclicCount < m_nodes.size();
  NodeList work;
  work.reserve(m_nodes.size());
  const auto queueWhenFree = [&](QvDbGraphNode* node) {
    if (!(node->m_flags & QvDbGraphNode::kQueued) &&
        (node->m_cycleIncoming.empty() || node->m_cycleOutgoing.empty())) {
      node->m_flags |= QvDbGraphNode::kQueued;
      work.push_back(node);
    }
  };
  if (start) {
    if (start->m_owner != this)
      throw QvError(eInvalidOwnerObject);
    work.push_back(start);
  }
  else {
    m_acyclicCount = 0;
    for (const QvSmartPtr<QvDbGraphNode>& node : m_nodes) {
      node->m_cycleOutgoing = node->m_outgoing;
      node->m_cycleIncoming = node->m_incoming;
    }
    for (const QvSmartPtr<QvDbGraphNode>& node : m_nodes)
      queueWhenFree(node.get());
  }
  // A node without incoming or without outgoing edges lies on no cycle; peeling it off
  // may free its neighbours.
  while (!work.empty()) {
    ++m_acyclicCount;
    QvDbGraphNode* node = work.back();
    work.pop_back();
    node->m_flags &= ~QvDbGraphNode::kQueued;
    for (auto at = node->m_cycleIncoming.rbegin(); at != node->m_cycleIncoming.rend(); ++at) {
      removeFirst((*at)->m_cycleOutgoing, node);
      queueWhenFree(*at);
    }
    for (auto at = node->m_cycleOutgoing.rbegin(); at != node->m_cycleOutgoing.rend(); ++at) {
      removeFirst((*at)->m_cycleIncoming, node);
      queueWhenFree(*at);
    }
    node->m_cycleIncoming.clear();
    node->m_cycleOutgoing.clear();
  }
  m_dirty = false;
  return m_acyclicCount < m_nodes.size();
}

// ---- External-reference graph ----

QvDbXrefGraphNode* QvDbXrefGraph::findNode(const QvDbObjectId& blockRecordId) const
{
  for (std::size_t i = nodeCount(); i-- > 0;) {
    auto* node = static_cast<QvDbXrefGraphNode*>(nodeAt(i));
    if (node->m_blockRecordId == blockRecordId)
      return node;
  }
  return nullptr;
}

void QvDbXrefGraph::buildXrefGraph(QvDbDatabase* database, QvDbXrefGraph& graph)
{
  graph.clearNodes();
  const auto makeNode = [&](QvDbDatabase* drawing, const QvString& name, const QvDbObjectId& id, int status) {
    QvSmartPtr<QvDbXrefGraphNode> node = QvDbXrefGraphNode::makeThroughClass();
    if (!node)
      throw QvError(eNotInitializedYet);
    node->m_database = drawing;
    node->m_name = name;
    node->m_blockRecordId = id;
    node->m_status = status;
    graph.insertNode(node.get());
    return node.get();
  };
  QvString title = bareFileName(database->drawingFilePath());
  if (const int dot = title.findLastChar(u'.'); dot > 0)
    title = title.firstChars(dot);
  QvDbXrefGraphNode* first = makeNode(database, title, QvDbObjectId(), 0);

  // The node of a block, made with its state when missing; the block counts as
  // referenced from then on.
  const auto nodeOfBlock = [&](const QvDbBlockTableRecord* block) {
    const QvDbObjectId id = block->blockImpl()->objectId();
    if (QvDbXrefGraphNode* node = graph.findNode(id))
      return node;
    QvDbXrefGraphNode* node = makeNode(block->attachedXrefDatabase(), block->getName(), id, block->xrefState());
    return node;
  };
  const QvSmartPtr<QvDbSymbolTable> table(database->blockTableId().openObjectOrThrow(kForRead));
  for (const QvDbObjectId& id : table->recordIds()) {
    if (id.wasErased())
      continue;
    const QvSmartPtr<QvDbBlockTableRecord> block(id.openObjectOrThrow(kForRead));
    if (!block->isFromExternalReference())
      continue;
    QvDbXrefGraphNode* node = nodeOfBlock(block.get());
    if (!block->blockImpl()->blockReferences.isEmpty()) {
      block->blockImpl()->setFlag(kRecordReferenced, true);
      graph.linkNodes(first, node);
    }
    for (const QvDbObjectId& nestedId : block->nestedXrefIds()) {
      const QvSmartPtr<QvDbBlockTableRecord> nested = QvDbBlockTableRecord::cast(nestedId.fetchObject(kForRead).get());
      if (!nested)
        continue;
      nested->blockImpl()->setFlag(kRecordReferenced, true);
      graph.linkNodes(node, nodeOfBlock(nested.get()));
    }
  }
}
