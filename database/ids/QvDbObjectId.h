#pragma once
#include "database/ids/QvDbHandle.h"
#include "runtime/QvRxObject.h"

#include <cstdint>

class QvDbDatabase;
class QvDbObject;
struct QvIdStub;

// How an object is opened through its id; kNotOpen is the mode of a closed object.
enum QvDbOpenMode : int
{
  kNotOpen = -1,
  kForRead = 0,
  kForWrite = 1,
  kForNotify = 2,
};

// Flags of an id stub.
enum QvIdStubFlag : std::uint32_t
{
  // Closed after a change: its data differs from what was read.
  kStubChanged = 0x1,
  kStubErased = 0x2,
  // Met once already in the entity list being checked; cleared when the check ends.
  kStubSeenInList = 0x4,
  // The id stands for the stub kept in item kStubItemRedirect.
  kStubRedirected = 0x100,
  // Optional items, one bit each, counted upward from the first.
  kStubFirstItem = 0x10000,
  kStubItemRedirect = 0x20000,
  kStubItemPager = 0x40000,
  kStubItemBits = 0x7F0000,
  kStubOfDatabase = 0x80000,
  // The item link holds the only item's value itself.
  kStubInlineItem = 0x800000,
  // Failed to load or erased for good: the object cannot be had any more.
  kStubLost = 0x10000000,
  // Still in the file: the object field holds a load resolver.
  kStubInFile = 0x20000000,
  kStubCleanSinceLoad = 0x40000000,
  kStubKeepAttached = 0x80000000,
};

// Names an object within its database: one pointer to the object's id stub, which
// the database's handle tree owns for the life of the database. The null id has no
// stub.
class QvDbObjectId
{
public:
  constexpr QvDbObjectId() = default;
  constexpr explicit QvDbObjectId(QvIdStub* stub)
      : m_stub(stub)
  {
  }

  static const QvDbObjectId kNull;

  QvIdStub* stub() const { return m_stub; }
  bool isNullId() const { return m_stub == nullptr; }

  // Ids of one database compare by stub; ids of different databases compare by the
  // stubs they are redirected to. Inline for the same stub and the null id, which need
  // no look at the databases: drawing compares ids at every entity.
  bool equals(const QvDbObjectId& other) const
  {
    if (m_stub == other.m_stub)
      return true;
    if (!m_stub || !other.m_stub)
      return false;
    return equalsOtherStub(other);
  }
  bool differs(const QvDbObjectId& other) const { return !equals(other); }
  bool lessThan(const QvDbObjectId& other) const;
  friend bool operator==(const QvDbObjectId& a, const QvDbObjectId& b) { return a.equals(b); }
  friend bool operator!=(const QvDbObjectId& a, const QvDbObjectId& b) { return !a.equals(b); }
  friend bool operator<(const QvDbObjectId& a, const QvDbObjectId& b) { return a.lessThan(b); }

  // One level: a redirected stub becomes its target, or the null id without one.
  QvDbObjectId& resolveRedirect();

  // A zero handle for the null id and for a redirection without target.
  const QvDbHandleValue& handleOf() const;
  QvDbDatabase* databaseOf() const;
  // True for the null id, an erased object and an object that cannot be had.
  bool wasErased() const;
  // A load resolver still waiting in the file counts as present.
  bool hasObjectInMemory() const;

  // The object opened in the mode with a reference for the caller, or null when it
  // cannot be had (or is erased and openErased is false). Raising an open object to
  // write or notify while it notifies throws 54, while it replays undo outside the
  // current transactions 53.
  QvSmartPtr<QvDbObject> fetchObject(int mode, bool openErased = false) const;
  // As fetchObject, but a null id throws 14 and a missing object 49, or 50 when
  // openErased was asked for.
  QvSmartPtr<QvDbObject> openObjectOrThrow(int mode, bool openErased = false) const;
  // Asks the processor to bring the object in memory into its cache: a walk opening one
  // object after another asks for those a few steps ahead, whose memory a large drawing
  // seldom has in the cache.
  void prefetchObject() const;

  // Lets the stub drop its object when somebody else still holds it; an object whose
  // id this is then leaves the database.
  void unloadObject() const;
  void markLostAndUnload() const;

private:
  // equals for two different stubs, neither null.
  bool equalsOtherStub(const QvDbObjectId& other) const;

  QvIdStub* m_stub = nullptr;
};

// The permanent record of one object in its database.
struct QvIdStub
{
  QvIdStub(QvDbDatabase* owningDatabase, QvDbHandleValue stubHandle)
      : handle(stubHandle), database(owningDatabase)
  {
  }
  QvIdStub(const QvIdStub&) = delete;
  QvIdStub& operator=(const QvIdStub&) = delete;
  // Frees the item nodes; what the items point at belongs to others.
  ~QvIdStub() { freeItems(); }

  static void* operator new(std::size_t size) { return allocateMemory(size); }
  static void operator delete(void* block) { freeMemory(block); }

  bool hasItem(std::uint32_t bit) const { return (flags & bit) != 0; }
  // The item's value, null when it is not set.
  void* item(std::uint32_t bit) const;
  void setItem(std::uint32_t bit, void* value);
  // Removes the item and returns its value, null when it was not set.
  void* removeItem(std::uint32_t bit);

  std::uint32_t flags = 0;
  // Inline value (kStubInlineItem) or the first of the item nodes.
  void* items = nullptr;
  QvDbHandleValue handle;
  // The object, its load resolver, or null.
  QvRxObjectPtr object;
  QvDbObjectId ownerId;
  QvDbDatabase* database;

private:
  struct ItemNode;
  ItemNode* nodeOf(std::uint32_t bit, ItemNode** previous) const;
  void freeItems();
};
