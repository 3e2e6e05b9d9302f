#pragma once
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvArray.h"
#include "runtime/QvRxClass.h"

#include <cstdint>
#include <map>

class QvDbDatabase;

// Walks the members of a selection set in the set's order.
class QvDbSelectionSetIterator : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbSelectionSetIterator);

  // The current member's id and its selection method (null when it has none); at the
  // end both throw eInvalidIndex.
  virtual QvDbObjectId memberId() const = 0;
  virtual QvSmartPtr<QvRxObject> memberMethod() const = 0;
  virtual bool atEnd() const = 0;
  // Moves to the next member; false when that is the end, where the iterator stays.
  virtual bool advance() = 0;
};

// Picked objects of one database: each id once, with the method object that tells how
// it was picked (any runtime object, or none), in the object-id order.
class QvDbSelectionSet : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbSelectionSet);

  virtual QvDbDatabase* selectionDatabase() const = 0;
  // On the first member, or at the end of an empty set.
  virtual QvSmartPtr<QvDbSelectionSetIterator> newIterator() const = 0;
  virtual QvArray<QvDbObjectId> memberIds() const = 0;
  virtual std::uint32_t memberCount() const = 0;
  virtual void appendSet(const QvDbSelectionSet* other) = 0;
  virtual void appendIds(const QvArray<QvDbObjectId>& ids, QvRxObject* method) = 0;
  // A member keeps the method it was first added with.
  virtual void appendId(const QvDbObjectId& id, QvRxObject* method) = 0;
  // Removing the set from itself empties it; iterators stand on ids, so members may be
  // removed while one walks, the one it stands on among them.
  virtual void removeSet(const QvDbSelectionSet* other) = 0;
  virtual void removeIds(const QvArray<QvDbObjectId>& ids) = 0;
  // An id that is not a member is ignored.
  virtual void removeId(const QvDbObjectId& id) = 0;
  virtual bool hasMember(const QvDbObjectId& id) const = 0;
  // Null for an id that is not a member or has no method.
  virtual QvSmartPtr<QvRxObject> methodOf(const QvDbObjectId& id) const = 0;
  virtual void clearMembers() = 0;
};

// The set over an ordered tree of its members. The database is not counted: it must
// outlive the set.
class QvDbSelectionSetImpl : public QvDbSelectionSet
{
public:
  // A null database throws eNoDatabase.
  static QvSmartPtr<QvDbSelectionSet> createObject(QvDbDatabase* database);

  QvDbDatabase* selectionDatabase() const override { return m_database; }
  QvSmartPtr<QvDbSelectionSetIterator> newIterator() const override;
  QvArray<QvDbObjectId> memberIds() const override;
  std::uint32_t memberCount() const override { return std::uint32_t(m_members.size()); }
  void appendSet(const QvDbSelectionSet* other) override;
  void appendIds(const QvArray<QvDbObjectId>& ids, QvRxObject* method) override;
  void appendId(const QvDbObjectId& id, QvRxObject* method) override;
  void removeSet(const QvDbSelectionSet* other) override;
  void removeIds(const QvArray<QvDbObjectId>& ids) override;
  void removeId(const QvDbObjectId& id) override;
  bool hasMember(const QvDbObjectId& id) const override { return m_members.count(id) != 0; }
  QvSmartPtr<QvRxObject> methodOf(const QvDbObjectId& id) const override;
  void clearMembers() override { m_members.clear(); }

  using Members = std::map<QvDbObjectId, QvSmartPtr<QvRxObject>>;
  const Members& members() const { return m_members; }

protected:
  explicit QvDbSelectionSetImpl(QvDbDatabase* database)
      : m_database(database)
  {
  }

private:
  QvDbDatabase* m_database;
  Members m_members;
};
