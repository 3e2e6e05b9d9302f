#pragma once
#include "database/core/QvDbObject.h"
#include "runtime/QvError.h"

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

class QvDbDwgFiler;
class QvDbDxfFiler;
class QvDbEntity;

// A list in pages of a fixed capacity: pages are appended as the last one fills and are
// never compacted. Positions are (page, index) pairs that step across pages.
template <class T>
class QvLinkedArray
{
public:
  struct Page
  {
    Page* next = nullptr;
    Page* previous = nullptr;
    std::uint32_t used = 0;
    T* entries() { return reinterpret_cast<T*>(this + 1); }
  };
  struct Position
  {
    Page* page = nullptr;
    std::uint32_t index = 0;
  };

  explicit QvLinkedArray(std::uint32_t pageCapacity)
      : m_pageCapacity(pageCapacity)
  {
  }
  QvLinkedArray(const QvLinkedArray&) = delete;
  QvLinkedArray& operator=(const QvLinkedArray&) = delete;
  ~QvLinkedArray() { clear(); }

  std::uint32_t length() const { return m_length; }
  std::uint32_t pageCount() const { return m_pageCount; }
  std::uint32_t pageCapacity() const { return m_pageCapacity; }
  bool isEmpty() const { return m_length == 0; }

  void append(const T& value)
  {
    if (!m_last || m_last->used == m_pageCapacity)
      appendPage();
    new (m_last->entries() + m_last->used) T(value);
    ++m_last->used;
    ++m_length;
  }
  // Frees every page.
  void clear()
  {
    for (Page* page = m_first; page;) {
      Page* next = page->next;
      for (std::uint32_t i = 0; i < page->used; ++i)
        page->entries()[i].~T();
      page->~Page();
      freeMemory(page);
      page = next;
    }
    m_first = m_last = nullptr;
    m_pageCount = m_length = 0;
  }

  Position first() const { return Position{m_first, 0}; }
  Position last() const { return m_last && m_last->used ? Position{m_last, m_last->used - 1} : Position{}; }
  static bool isValid(const Position& at) { return at.page && at.index < at.page->used; }
  static void stepForward(Position& at)
  {
    if (++at.index >= at.page->used && at.page->next)
      at = Position{at.page->next, 0};
  }
  static void stepBack(Position& at)
  {
    if (at.index > 0)
      --at.index;
    else if (at.page->previous)
      at = Position{at.page->previous, at.page->previous->used - 1};
    else
      at = Position{};
  }
  // A position beyond its page's entries throws QvError_InvalidIndex.
  static T& at(const Position& position)
  {
    if (!isValid(position))
      throw QvError_InvalidIndex();
    return position.page->entries()[position.index];
  }

  template <class F>
  void forEach(F f) const
  {
    for (Page* page = m_first; page; page = page->next) {
      for (std::uint32_t i = 0; i < page->used; ++i)
        f(page->entries()[i]);
    }
  }

private:
  void appendPage()
  {
    void* block = allocateMemory(sizeof(Page) + sizeof(T) * m_pageCapacity);
    Page* page = new (block) Page;
    page->previous = m_last;
    (m_last ? m_last->next : m_first) = page;
    m_last = page;
    ++m_pageCount;
  }

  Page* m_first = nullptr;
  Page* m_last = nullptr;
  std::uint32_t m_pageCount = 0;
  std::uint32_t m_pageCapacity;
  std::uint32_t m_length = 0;
};

// Walks the entities of a container as they were when it was made, from the start or
// from the end, passing over erased ones when asked (null ids, erased objects and
// objects that cannot be had).
class QvDbObjectIterator : public QvRxObject
{
public:
  struct Entry
  {
    QvDbObjectId id;
    // The entity itself, held, for an owner outside a database.
    QvSmartPtr<QvDbEntity> object;
  };

  explicit QvDbObjectIterator(std::vector<Entry> entries);

  void start(bool atBeginning = true, bool skipErased = true);
  bool done() const;
  QvDbObjectId objectId() const;
  // The current entity opened in the mode; null when it cannot be opened.
  QvSmartPtr<QvDbEntity> entity(int mode, bool openErased = false) const;
  void step(bool forward = true, bool skipErased = true);
  // Moves to the entity; false when the walk holds none such.
  bool seek(const QvDbObjectId& id);

private:
  bool isSkipped(std::size_t position) const;

  std::vector<Entry> m_entries;
  std::int64_t m_position = 0;
};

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
  void readLinkedListIds(QvDbDwgFiler* filer);
  void writeLinkedListIds(QvDbDwgFiler* filer) const;
  void writeListForUndo(QvDbDwgFiler* filer) const;
  void readListForUndo(QvDbDwgFiler* filer);

  // Replaces the members by clones of the other container's.
  void copyEntitiesFrom(const QvEntityContainer* other);
  // Turns the linked form into the array by following the entities' list links; a chain
  // that ends before the stored last id is reported to the host.
  void convertLinkedList() const;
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
  // Reads a count and as many hard-owned ids into the array, overwriting from the start.
  void readCountedIds(QvDbDwgFiler* filer);

  mutable QvLinkedArray<std::uintptr_t> m_entries;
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
