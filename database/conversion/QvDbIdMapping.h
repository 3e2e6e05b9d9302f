#pragma once
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvRxClass.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class QvDbDatabase;
class QvDbIdMappingIter;

// One source id and the id of its counterpart in the destination database.
struct QvDbIdPair
{
  QvDbObjectId key;
  QvDbObjectId value;
  bool isCloned = false;
  // The counterpart sits under its new owner already; the owner pass leaves it alone.
  bool isOwnerXlated = false;
};

// The kinds of clone operation a mapping serves.
enum QvDbCloneContext : std::int32_t
{
  kCloneObjects = 0,
  // Objects owned by the paper-space block record are not carried.
  kCloneWithoutPaperSpace = 3,
  // A referenced drawing's records merged into the host drawing that attaches it.
  kCloneXrefAttach = 4,
  // The clone is the object itself, moved.
  kCloneMove = 6,
  kCloneExplode = 8,
  // A wblock that carries objects of unknown classes whatever their proxy flags.
  kCloneWblockProxies = 9,
  // Objects wblock-cloned into another drawing; the destination keeps its paper space.
  kCloneWblockObjects = 11,
};

// What a cloned symbol-table record does when its table has a live record of its name.
enum QvDbDuplicateRecord : std::int32_t
{
  // The existing record stands for the clone.
  kDuplicateKeepExisting = 1,
  // The existing record takes the clone's contents and keeps its id.
  kDuplicateReplace = 2,
  // The clone is named after the external reference first ("XREF|NAME").
  kDuplicateXrefRename = 3,
};

// The ids of one clone operation: for each source id its counterpart, with two flags,
// walked in the order the keys were first recorded.
class QvDbIdMapping : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbIdMapping);

  // Records the pair, replacing the pair of the same key; a null key throws 14.
  virtual void assign(const QvDbIdPair& pair) = 0;
  // Fills the pair of its key; false when the key is null or not mapped.
  virtual bool lookup(QvDbIdPair& pair) const = 0;
  // Forgets the key's pair; false when it had none.
  virtual bool removeKey(const QvDbObjectId& key) = 0;
  // An iterator on the first pair, walking the pairs in the order their keys were first
  // recorded, removed keys left out. It must not outlive the mapping.
  virtual QvSmartPtr<QvDbIdMappingIter> newIterator() const = 0;

  virtual QvDbDatabase* sourceDatabase() const = 0;
  // The database clones go to: the destination, or the source when none was set.
  virtual QvDbDatabase* destinationDatabase() const = 0;
  virtual void setDestinationDatabase(QvDbDatabase* database) = 0;
  virtual std::int32_t deepCloneContext() const = 0;
  virtual std::int32_t duplicateRecordCloning() const = 0;
  // The external-reference block whose drawing is attached; null otherwise.
  virtual QvDbObjectId xrefBlockId() const = 0;

  // The pairs as the iterator walks them.
  std::vector<QvDbIdPair> pairs() const;
  // The counterpart of the source id, null when the id has no cloned counterpart.
  QvDbObjectId clonedIdOf(const QvDbObjectId& source) const;
  // Places every clone whose owner is not translated yet under the counterpart of its
  // source's owner (or under its owner when that lies in the destination already):
  // eInvalidOwnerObject when that owner has no counterpart in the destination.
  void translateOwners();

  // The walk of the clone operation in progress: how deep clones nest now, and the ids
  // that clones nested too deep left to the walk (each with whether it is wblock-cloned),
  // the next one last. Null when no walk runs.
  struct CloneWalk
  {
    struct Pending
    {
      QvDbObjectId id;
      bool wblock;
    };
    std::vector<Pending> pending;
    int depth = 0;
  };
  CloneWalk* cloneWalk() const { return m_cloneWalk; }
  void setCloneWalk(CloneWalk* walk) { m_cloneWalk = walk; }

protected:
  QvDbIdMapping() = default;

private:
  CloneWalk* m_cloneWalk = nullptr;
};

// Walks the pairs of one mapping: start puts it on the first pair, next moves on (past
// the last pair it is done; once done, next throws eOutOfRange).
class QvDbIdMappingIter : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbIdMappingIter);

  virtual void start() = 0;
  // Fills the current pair; false when the iterator is done.
  virtual bool currentPair(QvDbIdPair& pair) const = 0;
  virtual void next() = 0;
  virtual bool done() const = 0;

protected:
  QvDbIdMappingIter() = default;
};

// The mapping of clones: pairs kept by the source stub in a table of the mapping.
// Made through its class (or built in place, uncounted, by the operation that needs it).
class QvDbIdMappingImpl : public QvDbIdMapping
{
  QV_DECLARE_MEMBERS(QvDbIdMappingImpl);

  QvDbIdMappingImpl() = default;
  QvDbIdMappingImpl(QvDbDatabase* source, QvDbDatabase* destination,
                    std::int32_t deepCloneContext = kCloneObjects,
                    std::int32_t duplicateRecordCloning = kDuplicateKeepExisting)
      : m_source(source), m_destination(destination), m_context(deepCloneContext),
        m_duplicateRecord(duplicateRecordCloning)
  {
  }

  void assign(const QvDbIdPair& pair) override;
  bool lookup(QvDbIdPair& pair) const override;
  bool removeKey(const QvDbObjectId& key) override;
  QvSmartPtr<QvDbIdMappingIter> newIterator() const override;

  QvDbDatabase* sourceDatabase() const override { return m_source; }
  QvDbDatabase* destinationDatabase() const override { return m_destination ? m_destination : m_source; }
  void setDestinationDatabase(QvDbDatabase* database) override { m_destination = database; }
  std::int32_t deepCloneContext() const override { return m_context; }
  std::int32_t duplicateRecordCloning() const override { return m_duplicateRecord; }
  QvDbObjectId xrefBlockId() const override { return m_xrefBlockId; }

  void setSourceDatabase(QvDbDatabase* database) { m_source = database; }
  void setDeepCloneContext(std::int32_t context) { m_context = context; }
  void setDuplicateRecordCloning(std::int32_t handling) { m_duplicateRecord = handling; }
  void setXrefBlockId(const QvDbObjectId& id) { m_xrefBlockId = id; }

private:
  friend class QvDbIdMappingIterImpl;

  QvDbDatabase* m_source = nullptr;
  QvDbDatabase* m_destination = nullptr;
  std::int32_t m_context = kCloneObjects;
  std::int32_t m_duplicateRecord = kDuplicateKeepExisting;
  QvDbObjectId m_xrefBlockId;
  // Pairs in the order of first assignment; a removed key leaves its pair with a null key.
  std::vector<QvDbIdPair> m_pairs;
  std::unordered_map<const QvIdStub*, std::size_t> m_places;
};

// The iterator of QvDbIdMappingImpl: it reads the mapping's own table, so pairs recorded
// while it walks are met too.
class QvDbIdMappingIterImpl : public QvDbIdMappingIter
{
  QV_DECLARE_MEMBERS(QvDbIdMappingIterImpl);

  explicit QvDbIdMappingIterImpl(const QvDbIdMappingImpl& mapping)
      : m_pairs(&mapping.m_pairs)
  {
    start();
  }

  void start() override;
  bool currentPair(QvDbIdPair& pair) const override;
  void next() override;
  bool done() const override { return m_next >= m_pairs->size() && m_current == kNone; }

private:
  static constexpr std::size_t kNone = SIZE_MAX;

  // Reads on to the next live pair; none when the table ends first.
  void advance();

  const std::vector<QvDbIdPair>* m_pairs;
  std::size_t m_next = 0;
  std::size_t m_current = kNone;
};
