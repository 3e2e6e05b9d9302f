#pragma once
#include "database/conversion/QvDbIdMapping.h"
#include "database/filers/QvDbDwgCopyFiler.h"

#include <vector>

// The in-memory filer of one object's deep clone: besides copying the object's data it
// queues the objects the object owns, recording them in the mapping, so that they are
// cloned after it. It reports the mapping's source database. Made by
// createDeepCloneFiler, counted, for one object's clone step.
class QvDbDeepCloneFiler : public QvDbDwgCopyFiler
{
  QV_DECLARE_MEMBERS(QvDbDeepCloneFiler);

  explicit QvDbDeepCloneFiler(QvDbIdMapping& mapping);

  int filerKind() const override { return kDeepCloneFiler; }
  QvDbIdMapping& idMapping() const { return *m_mapping; }

  void writeSoftOwnerId(const QvDbObjectId& id) override;
  void writeHardOwnerId(const QvDbObjectId& id) override;
  // Owned references (soft and hard) are queued; the others are not followed.
  void addReference(const QvDbObjectId& id, int referenceType) override;

  // The queue of ids still to clone, read from its start.
  void rewindQueue() { m_queue.toStart(); }
  // The next queued id; false at the end of the queue.
  bool nextQueuedId(QvDbObjectId& id);

  // Clones the queued objects in their order, each through its own filer, depth first
  // through ownership. Nested clones go at most 64 deep: a filer deeper down hands its
  // queue to the walk of the operation, which the first filer works off once its own
  // queue is done, so a chain of owners of any length clones without deepening the
  // stack. An object that cannot be opened throws and ends the clone.
  void cloneQueuedObjects();

protected:
  // Writes the id; an owned object that is not cloned yet is queued and its pair marked
  // owner-translated, since its owner's clone will name it.
  void followOwned(const QvDbObjectId& id);
  // Queues a live id that has no clone yet and records it as found.
  void queueReference(const QvDbObjectId& id);

private:
  void enqueue(const QvDbObjectId& id);
  // Puts the queue on the walk so that its first id comes next.
  void handQueueTo(QvDbIdMapping::CloneWalk& walk);

  QvSmartPtr<QvDbIdMapping> m_mapping;
  // One 64-bit id per entry, in queue order.
  QvMemoryStreamImpl<QvMemoryStreamDummyBase> m_queue;
};

// The filer of one object's wblock clone into another database: hard owners and hard
// pointers are followed (the referenced objects come along), soft owners are only
// recorded.
class QvDbWblockCloneFiler : public QvDbDeepCloneFiler
{
  QV_DECLARE_MEMBERS(QvDbWblockCloneFiler);

  using QvDbDeepCloneFiler::QvDbDeepCloneFiler;

  int filerKind() const override { return kWblockCloneFiler; }

  void writeSoftOwnerId(const QvDbObjectId& id) override;
  void writeHardPointerId(const QvDbObjectId& id) override;
  void addReference(const QvDbObjectId& id, int referenceType) override;
};

// The clone filers of one object's clone step, keeping a reference to the mapping and
// reporting its source database.
QvSmartPtr<QvDbDeepCloneFiler> createDeepCloneFiler(QvDbIdMapping& mapping);
QvSmartPtr<QvDbWblockCloneFiler> createWblockCloneFiler(QvDbIdMapping& mapping);

// The pass that rewrites the references inside every clone of a mapping: each clone
// writes itself into this filer and reads itself back with every id translated to its
// counterpart. An id without counterpart stays when it belongs to the destination
// database and becomes null otherwise. Clones lose their clone mark afterwards.
// Registered as "QvDbXlateFilerImpl"; made on its user's stack, not counted.
class QvDbXlateFiler : public QvDbDwgCopyFiler
{
  QV_DECLARE_MEMBERS(QvDbXlateFiler);

  explicit QvDbXlateFiler(QvDbIdMapping& mapping);

  int filerKind() const override { return kIdXlateFiler; }

  QvDbObjectId readSoftOwnerId() override { return translated(readId()); }
  QvDbObjectId readHardOwnerId() override { return translated(readId()); }
  QvDbObjectId readHardPointerId() override { return translated(readId()); }
  QvDbObjectId readSoftPointerId() override { return translated(readId()); }

  static void processIdMap(QvDbIdMapping& mapping);
  // One clone's step: it writes itself into this filer and reads itself back, then loses
  // its clone mark; its graphics-changed bit stays as it was. An object without the clone
  // mark is left alone.
  void translateObject(QvDbObject* object);

private:
  QvDbObjectId translated(const QvDbObjectId& id) const;

  QvDbIdMapping& m_mapping;
};
