#pragma once
#include "database/core/QvLinkedArray.h"
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

class QvDbEntity;
class QvDbObject;

// The paged list of an entity container: object ids (stub addresses) of a container in
// a database, or the entities themselves, each held, of one that is not.
using QvDbEntityList = QvLinkedArray<std::uintptr_t>;

// Walks the entities of a container forward or backward, passing over erased ones when
// asked (null ids, erased objects and objects that cannot be had). The iterators over a
// container's list read its pages in place: they must not outlive the container.
class QvDbObjectIterator : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbObjectIterator);

  // At the first entry or at the last one.
  virtual void start(bool atBeginning = true, bool skipErased = true) = 0;
  virtual bool done() const = 0;
  // The null id when done.
  virtual QvDbObjectId objectId() const = 0;
  // The current entity opened in the mode; null when done or when it cannot be opened;
  // an object that is no entity throws QvError_NotThatKindOfClass.
  virtual QvSmartPtr<QvDbEntity> entity(int mode, bool openErased = false) const = 0;
  // One entry on; nothing when done.
  virtual void step(bool forward = true, bool skipErased = true) = 0;
  // Moves to the object's entry; false, and done, when the walk holds none such.
  virtual bool seekObject(const QvDbObject* object) = 0;
  virtual bool seek(const QvDbObjectId& id) = 0;
};

// The walk over a list of ids.
class QvDbObjectIteratorImpl : public QvDbObjectIterator
{
public:
  // A null list throws eNullObjectPointer.
  explicit QvDbObjectIteratorImpl(const QvDbEntityList* list);

  void start(bool atBeginning = true, bool skipErased = true) override;
  bool done() const override { return !isValid(); }
  QvDbObjectId objectId() const override;
  QvSmartPtr<QvDbEntity> entity(int mode, bool openErased = false) const override;
  void step(bool forward = true, bool skipErased = true) override;
  bool seekObject(const QvDbObject* object) override;
  bool seek(const QvDbObjectId& id) override;
  // Moves past entries that are erased, in the direction; the pointer form has none.
  virtual void skipErasedEntries(bool forward);
  // Asks the object of the entry into the processor's cache.
  virtual void prefetchEntry(std::uintptr_t entry) const;

protected:
  bool isValid() const { return m_page && m_index < m_page->used; }
  std::uintptr_t currentEntry() const;
  void moveOne(bool forward);
  // Stops at the first entry that matches, or done at the end.
  template <class Match>
  bool seekMatching(Match match);

private:
  const QvDbEntityList* m_list;
  const QvDbEntityList::Page* m_page = nullptr;
  std::uint32_t m_index = 0;
};

// The walk over the entities themselves, of a container outside any database: they have
// no ids (objectId and seek throw eNotApplicable).
class QvDbNonDBROObjectIteratorImpl : public QvDbObjectIteratorImpl
{
public:
  using QvDbObjectIteratorImpl::QvDbObjectIteratorImpl;

  QvDbObjectId objectId() const override;
  // The entry itself, with a new reference.
  QvSmartPtr<QvDbEntity> entity(int mode, bool openErased = false) const override;
  bool seekObject(const QvDbObject* object) override;
  bool seek(const QvDbObjectId& id) override;
  void skipErasedEntries(bool forward) override {}
  void prefetchEntry(std::uintptr_t entry) const override;
};

// The walk of a list an older file gave only as its first and last entity: from entity
// to entity through their previous and next links. A chain longer than the database
// has objects runs in a circle and ends there.
class QvDbAc15ListObjectIteratorImpl : public QvDbObjectIterator
{
public:
  QvDbAc15ListObjectIteratorImpl(const QvDbObjectId& firstId, const QvDbObjectId& lastId);

  void start(bool atBeginning = true, bool skipErased = true) override;
  bool done() const override { return m_current.isNullId(); }
  QvDbObjectId objectId() const override { return m_current; }
  QvSmartPtr<QvDbEntity> entity(int mode, bool openErased = false) const override;
  // Opening an id that cannot be had throws, as does an object that is no entity.
  void step(bool forward = true, bool skipErased = true) override;
  bool seekObject(const QvDbObject* object) override;
  bool seek(const QvDbObjectId& id) override;

private:
  void moveOne(bool forward);
  void skipErased(bool forward);

  QvDbObjectId m_current;
  QvDbObjectId m_firstId;
  QvDbObjectId m_lastId;
  // Links followed since the start, and how many the database allows.
  std::uint64_t m_steps = 0;
  std::uint64_t m_stepLimit = 0;
};
