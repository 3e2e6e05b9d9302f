#pragma once
#include "database/core/QvDbObject.h"
#include "database/core/QvDbObjectIterator.h"
#include "runtime/QvError.h"

#include <cstdint>
#include <utility>
#include <vector>

class QvDbAuditInfo;
class QvDbDwgFiler;
class QvDbDxfFiler;
class QvDbEntity;

// The ordered list of entity ids an owner keeps of its members. Entries are ids in a
// database (the normal form), or the entities themselves with a reference each while
// the owner has no id; a list read from an R2000 or older DWG file may stay in its
// linked form, only its first and last id, until the array is needed.
class QvEntityContainer
{
public:
  explicit QvEntityContainer(std::uint32_t pageCapacity);
  virtual ~QvEntityContainer();
  QvEntityContainer(const QvEntityContainer&) = delete;
  QvEntityContainer& operator=(const QvEntityContainer&) = delete;

  // The implementation of the owner, whose id and database the list takes.
  virtual QvDbObjectImpl* ownerImpl() const = 0;
  // Called once the owner has joined a database: the entities held in pointer form
  // join it too (eIllegalReplacement for a list of another database).
  virtual void attachToDatabase();
  // Every live member as a whole DXF object, for a file filer only.
  virtual void writeEntitiesDxf(QvDbDxfFiler* filer) const;
  virtual bool acceptsEntityClass(const QvRxClass* entityClass) const = 0;

  // Appends the entity: it joins the owner's database with the owner as owner when it
  // has no id, or takes the owner. Answers its id (null while the owner has none).
  QvDbObjectId addEntityId(QvDbEntity* entity);
  QvSmartPtr<QvDbObjectIterator> makeIterator(bool atBeginning = true, bool skipErased = true) const;
  // The first live member; null when none or while the owner has no id.
  QvDbObjectId firstEntityId() const;
  std::uint32_t entityCount() const;
  std::uint32_t pageCount() const { return m_entries.pageCount(); }
  bool isDatabaseResident() const { return m_databaseResident; }

  // The DWG form by filer kind: R2000 and older files carry the linked form, newer
  // files the member ids followed by their count, copies the count first (and drop
  // the ids read), undo nothing.
  void readDwgList(QvDbDwgFiler* filer);
  void writeDwgList(QvDbDwgFiler* filer) const;
  // The linked form, converted at once: with the audit's repair when the load recovers a
  // damaged drawing, whose audit information comes with the call or the filer's controller.
  void readLinkedListIds(QvDbDwgFiler* filer, QvDbAuditInfo* recovery = nullptr);
  void writeLinkedListIds(QvDbDwgFiler* filer) const;
  void writeListForUndo(QvDbDwgFiler* filer) const;
  void readListForUndo(QvDbDwgFiler* filer);

  // Tells the owner's listeners that a member changed, with the owner open for write;
  // nothing while the owner is changed itself or for an object it does not hold.
  void fireSubEntityModified(QvDbObject* owner, const QvDbObject* member) const;

  // Replaces the members by clones of the other container's.
  void copyEntitiesFrom(const QvEntityContainer* other);
  // Turns the linked form into the array by following the entities' list links; a chain
  // that ends before the stored last id is reported to the host.
  void convertLinkedList() const;
  // The conversion during an audit: a chain that ends before the stored last id is
  // reported and completed by walking back from that id through the previous links.
  void convertLinkedListAudited(QvDbAuditInfo* info) const;
  // The owner's audit of its list: converts a linked list, then reports every repeated
  // member and every member of a class the owner does not accept; a repair puts the null
  // id in their place.
  void checkAndRepairList(QvDbAuditInfo* info);
  // Pointer form: releases every held entity and takes the list as resident.
  void releaseObjectPointers();
  // Frees every page; held entities are released.
  void clearEntities();

protected:
  // Gives the entity its place before it is appended; answers the entry to store.
  virtual std::uintptr_t prepareEntity(QvDbEntity* entity);
  // The live member ids, converting a linked list first.
  std::vector<QvDbObjectId> liveIds() const;

private:
  std::vector<QvDbObjectId> memberIds(bool skipErased) const;
  // Reads a count and as many hard-owned ids into the array, overwriting from the start.
  void readCountedIds(QvDbDwgFiler* filer);
  // Writes the count, then the ids as hard owners: the form readCountedIds reads.
  static void writeCountedIds(QvDbDwgFiler* filer, const std::vector<QvDbObjectId>& ids);
  // Appends the ids of the chain from the stored first id, each entity giving up its
  // links; lastReached follows the walk even when an error ends it.
  void appendForwardChain(QvDbObjectId& lastReached) const;

  mutable QvDbEntityList m_entries;
  mutable QvDbObjectId m_storedFirstId;
  mutable QvDbObjectId m_storedLastId;
  bool m_databaseResident = true;
};

// A container closed by a SEQEND entity that its owner also owns.
class QvEntitySeqEndContainer : public QvEntityContainer
{
public:
  using QvEntityContainer::QvEntityContainer;

  void attachToDatabase() override;
  // Makes the SEQEND when the owner has an id and none exists, with the owner's
  // properties when the owner is an entity.
  virtual void ensureSequenceEnd();

  void readDwgWithSequenceEnd(QvDbDwgFiler* filer);
  void writeDwgWithSequenceEnd(QvDbDwgFiler* filer) const;
  // The members, then the SEQEND, for a file filer only.
  void writeDxfWithSequenceEnd(QvDbDxfFiler* filer) const;

  QvDbObjectId sequenceEndId;
};
