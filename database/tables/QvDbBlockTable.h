#pragma once
#include "database/tables/QvDbBlockTableRecord.h"

class QvDbBlockTableImpl : public QvDbSymbolTableImpl
{
public:
  QvString dxfTableName() const override { return u"BLOCK_RECORD"; }
  QvRxClass* recordClass() const override { return QvDbBlockTableRecord::classDescriptor(); }

  // Kept outside the name index: they never get a generated number.
  QvDbObjectId modelSpaceId;
  QvDbObjectId paperSpaceId;
};

// The block table. "*Model_Space" and "*Paper_Space" (or the R12 "$" names) are kept
// apart; a second paper-space block and every anonymous block take the number of their
// position in the table.
class QvDbBlockTable : public QvDbSymbolTable
{
  QV_DECLARE_MEMBERS(QvDbBlockTable);
  QV_DECLARE_DB_FACTORY(QvDbBlockTable);

  QvDbObjectId getAt(const QvString& name, bool includeErased = false) const override;
  bool hasId(const QvDbObjectId& id) const override;
  QvDbObjectId add(QvDbSymbolTableRecord* record) override;
  QvArray<QvDbObjectId> recordIds() const override;
  QvDbObjectId modelSpaceId() const;
  QvDbObjectId paperSpaceId() const;

  // Gives every anonymous block the number of its position.
  void numberAnonymousBlocks();
  // The block becomes the paper-space block, and the former paper-space block takes the
  // block's place and a name numbered by it. eInvalidDrawing for a block the table does
  // not list or a table without paper space.
  void makePaperSpaceBlock(const QvDbObjectId& blockId);

  // The records, then model and paper space as hard-owned ids.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;

  QvDbBlockTableImpl* blockTableImpl() const { return static_cast<QvDbBlockTableImpl*>(tableImpl()); }

protected:
  using QvDbSymbolTable::QvDbSymbolTable;
};
