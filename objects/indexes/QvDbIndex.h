#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbDate.h"
#include "database/core/QvDbObject.h"

class QvDbFilter;

// Walks the entities of a block.
class QvDbBlockIterator : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbBlockIterator);
};

// Walks the ids of a block's entities that pass a filter, through an index: it opens no
// entity and gives what the index holds.
class QvDbFilteredBlockIterator : public QvDbBlockIterator
{
  QV_DECLARE_MEMBERS(QvDbFilteredBlockIterator);

  virtual void start() = 0;
  // The following id; the null id past the last one.
  virtual QvDbObjectId next() = 0;
  // The current id; the null id past the last one.
  virtual QvDbObjectId id() const = 0;
  virtual bool seek(const QvDbObjectId& id) = 0;
  virtual double hitRatio() const = 0;
  virtual bool acceptsId(const QvDbObjectId& id) const = 0;
  virtual bool wantsIdBuffer() const { return false; }
  virtual void bufferId(const QvDbObjectId&) {}
};

class QvDbIndexImpl : public QvDbObjectImpl
{
public:
  QvDbDate lastUpdated;
};

// The root of the indexes a block keeps for the filters of its references ("INDEX").
// Indexes come only from files; the system never builds or updates one.
class QvDbIndex : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbIndex);
  QV_DECLARE_DB_FACTORY(QvDbIndex);

  JulianTimeStamp lastUpdatedAt() const;
  // Whether the index is no older than the database's TDUPDATE; never outside a database.
  bool isUpToDate() const;

  // The walk over the block's entities that pass the filter; eNotApplicable here.
  virtual QvSmartPtr<QvDbFilteredBlockIterator> makeIterator(const QvDbFilter* filter) const;
  // Bring the index up to date with its block, whole or for the changed entities. No
  // index here keeps itself up to date: both leave what it files as it is.
  virtual void rebuildAllEntries(const QvDbObject*) {}
  virtual void rebuildChangedEntries(const QvDbObject*) {}

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbIndexImpl* indexImpl() const { return static_cast<QvDbIndexImpl*>(objectImpl()); }

protected:
  // Takes the index read from a file out of its owner dictionary and erases it; the
  // loaders take an object erased by its own read for a record read whole.
  void leaveDrawing();

  explicit QvDbIndex(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};
