#pragma once
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvRxClass.h"
#include "runtime/QvString.h"

#include <cstdint>
#include <vector>

class QvDbDatabase;
class QvDbGraph;

// A node of a directed graph: its edges both ways and the working lists of the cycle
// search.
class QvDbGraphNode : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbGraphNode);

  // Flag bits of a node.
  static constexpr std::uint8_t kQueued = 0x4;
  // The graph's first node has an edge to this node.
  static constexpr std::uint8_t kFromFirstNode = 0x10;

  QvDbGraphNode() = default;

  // An edge from this node to the other, through the owning graph (eInvalidOwnerObject
  // without one).
  void linkTo(QvDbGraphNode* other);
  // Removes every edge from and to the node (eInvalidOwnerObject without a graph).
  void unlinkAll();

  QvDbGraph* owner() const { return m_owner; }
  std::uint8_t flags() const { return m_flags; }
  const std::vector<QvDbGraphNode*>& outgoing() const { return m_outgoing; }
  const std::vector<QvDbGraphNode*>& incoming() const { return m_incoming; }
  // After detectCycles: whether the node lies on a cycle or between cycles.
  bool isOnCycle() const { return !m_cycleOutgoing.empty() || !m_cycleIncoming.empty(); }

private:
  friend class QvDbGraph;

  std::uint8_t m_flags = 0;
  std::vector<QvDbGraphNode*> m_outgoing;
  std::vector<QvDbGraphNode*> m_incoming;
  QvDbGraph* m_owner = nullptr;
  std::vector<QvDbGraphNode*> m_cycleOutgoing;
  std::vector<QvDbGraphNode*> m_cycleIncoming;
};

// A directed graph that owns its nodes and finds its cycles by peeling off the nodes
// that lack incoming or outgoing edges.
class QvDbGraph
{
public:
  QvDbGraph() = default;
  QvDbGraph(const QvDbGraph&) = delete;
  QvDbGraph& operator=(const QvDbGraph&) = delete;
  virtual ~QvDbGraph();

  // Whether some node lies on a cycle; recomputed only after edges changed. With a start
  // node (of this graph, else eInvalidOwnerObject) only the peeling from it goes on.
  virtual bool detectCycles(QvDbGraphNode* start = nullptr);

  // Releases every node; they lose their edges and their graph.
  void clearNodes();
  // Takes a reference to the node; eInvalidOwnerObject when it belongs to a graph.
  void insertNode(QvDbGraphNode* node);
  // The edge from one node to the other, once; answers its position in the outgoing
  // list. eNullObjectPointer for a missing node, eInvalidOwnerObject for a node of
  // another graph.
  std::size_t linkNodes(QvDbGraphNode* from, QvDbGraphNode* to);
  // Unlinks the node and releases it; eInvalidOwnerObject when it is not in the graph.
  void removeNode(QvDbGraphNode* node);

  std::size_t nodeCount() const { return m_nodes.size(); }
  QvDbGraphNode* nodeAt(std::size_t index) const { return m_nodes.at(index).get(); }
  QvDbGraphNode* firstNode() const { return m_nodes.empty() ? nullptr : m_nodes.front().get(); }
  // The number of nodes the last search found on no cycle.
  std::uint32_t acyclicCount() const { return m_acyclicCount; }

private:
  friend class QvDbGraphNode;

  std::vector<QvSmartPtr<QvDbGraphNode>> m_nodes;
  bool m_dirty = false;
  std::uint32_t m_acyclicCount = 0;
};

// A node of the external-reference graph: the host drawing (first node) or one
// external-reference block with its state. It holds the drawing it stands for, so that
// the graph stays valid when a reference is unloaded.
class QvDbXrefGraphNode : public QvDbGraphNode
{
  QV_DECLARE_MEMBERS(QvDbXrefGraphNode);

  QvDbXrefGraphNode() = default;

  const QvString& nodeName() const { return m_name; }
  const QvDbObjectId& blockRecordId() const { return m_blockRecordId; }
  // The block's xrefState; 0 for the host.
  int status() const { return m_status; }
  // The drawing: the host's, or the loaded drawing of the reference (null when none).
  QvDbDatabase* database() const { return m_database.get(); }

private:
  friend class QvDbXrefGraph;

  QvString m_name;
  QvDbObjectId m_blockRecordId;
  int m_status = 0;
  QvSmartPtr<QvDbDatabase> m_database;
};

// The graph of one drawing's external references: the drawing, its external-reference
// blocks, an edge from the drawing to each block something references, and an edge
// from each block to the references its loaded drawing holds.
class QvDbXrefGraph : public QvDbGraph
{
public:
  // The last node of the block, null when none.
  QvDbXrefGraphNode* findNode(const QvDbObjectId& blockRecordId) const;
  // Fills the graph anew from the drawing; eNotInitializedYet while the node class is
  // not registered.
  static void buildXrefGraph(QvDbDatabase* database, QvDbXrefGraph& graph);
};
