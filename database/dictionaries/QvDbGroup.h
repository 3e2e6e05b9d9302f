#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"
#include "runtime/QvRxIterator.h"

class QvDbGroupIterator;

class QvDbGroupImpl : public QvDbObjectImpl
{
public:
  QvString description;
  // An unnamed group carries a "*A" name in the group dictionary.
  bool anonymous = false;
  bool selectable = true;
  QvArray<QvDbObjectId> entityIds;
};

// A named set of entities, kept in the group dictionary of its database. It watches
// its entities as their persistent reactor.
class QvDbGroup : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbGroup);
  QV_DECLARE_DB_FACTORY(QvDbGroup);

  // The name of the group's entry in its dictionary; empty outside a dictionary.
  QvString name() const;
  // Renames the entry of the group in its dictionary, or puts the group into the
  // database's group dictionary under the name when it is in none.
  void setName(const QvString& name);
  QvString description() const;
  void setDescription(const QvString& description);
  bool isSelectable() const;
  void setSelectable(bool selectable);
  bool isAnonymous() const;
  void setAnonymous(bool anonymous);

  std::uint32_t numEntities() const;
  bool has(const QvDbObjectId& id) const;
  // Appends the entity and becomes its persistent reactor.
  void append(const QvDbObjectId& id);
  // Removes the first occurrence; false when the group has none.
  bool remove(const QvDbObjectId& id);
  void clear();
  QvArray<QvDbObjectId> allEntityIds() const;
  QvSmartPtr<QvDbGroupIterator> makeIterator() const;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbGroupImpl* groupImpl() const { return static_cast<QvDbGroupImpl*>(objectImpl()); }

protected:
  explicit QvDbGroup(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};

// Walks the entities of a group in their order; it keeps the group alive.
class QvDbGroupIterator : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbGroupIterator);

  explicit QvDbGroupIterator(const QvDbGroup* group);

  bool done() const;
  bool next();
  QvDbObjectId objectId() const;
  QvSmartPtr<QvDbObject> getObject(int mode) const;

private:
  QvSmartPtr<QvDbGroup> m_group;
  std::uint32_t m_position = 0;
};
