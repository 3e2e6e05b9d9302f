#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"
#include "database/ids/QvDbHandle.h"

#include <map>
#include <vector>

class QvDbAuditInfo;

// The name a block's extension dictionary keeps its draw-order table under.
inline constexpr const char16_t* kSortentsEntryName = u"ACAD_SORTENTS";

// One entity of a block in draw order: its sort handle and its id.
struct QvDbSortEntry
{
  QvDbHandleValue sortHandle;
  QvDbObjectId id;
};

// Orders ids by their own handles (a null id has handle 0).
struct QvDbEntityHandleLess
{
  bool operator()(const QvDbObjectId& a, const QvDbObjectId& b) const
  {
    return a.handleOf().value() < b.handleOf().value();
  }
};

// Draw order: by sort handle; among equal sort handles the entity that owns the handle
// first, the others by their own handles. Entries of the draw order always have an
// entity, so the order is strict and weak.
bool drawOrderLess(const QvDbSortEntry& a, const QvDbSortEntry& b);

class QvDbSortentsTableImpl : public QvDbObjectImpl
{
public:
  // The entities whose sort handle differs from their own handle. While not empty it is
  // what the table holds and the draw order mirrors it; while empty a built draw order
  // is. A pair read without its entity is kept here and written back, never drawn.
  std::map<QvDbObjectId, QvDbHandleValue, QvDbEntityHandleLess> sortHandles;
  // Every entity of the block in draw order; empty while not built.
  std::vector<QvDbSortEntry> drawOrder;
  QvDbObjectId blockId;

  QvDbObjectId ownerBlockId();
  // Builds the draw order from the block's entities when it is not built.
  void buildDrawOrder();
  // Moves the draw order's moved entities into an empty map.
  void flushDrawOrder();
  // The entity's sort handle: its value in the map, or its own handle.
  QvDbHandleValue sortHandleOf(const QvDbObjectId& id) const;
  // Sort handles strictly rising: each run of equal ones keeps its first entry, the
  // others and any that fall behind are numbered upward.
  void audit(QvDbAuditInfo* info) override;
};

// The draw order of one block ("SORTENTSTABLE", in the block's extension dictionary
// under "ACAD_SORTENTS"): entities draw by ascending sort handle, which is the entity's
// own handle unless the table moves it.
class QvDbSortentsTable : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbSortentsTable);
  QV_DECLARE_DB_FACTORY(QvDbSortentsTable);

  // The remembered block, else the block that owns the table's owner dictionary
  // (remembered then); a table without owner, or whose owner is not a dictionary, throws.
  QvDbObjectId ownerBlockId() const;
  // The moved entities and their sort handles, in the order of the entities' handles.
  std::vector<std::pair<QvDbObjectId, QvDbHandleValue>> sortHandles() const;
  // The block's entities in draw order, the order built first.
  const std::vector<QvDbSortEntry>& drawOrder() const;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbSortentsTableImpl* sortentsImpl() const { return static_cast<QvDbSortentsTableImpl*>(objectImpl()); }

  // The table the block's extension dictionary holds under "ACAD_SORTENTS", opened in
  // the mode; null when there is none.
  static QvSmartPtr<QvDbSortentsTable> ofBlock(const QvDbObject* block, int mode);

protected:
  explicit QvDbSortentsTable(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};
