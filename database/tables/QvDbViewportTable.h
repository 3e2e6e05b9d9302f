#pragma once
#include "database/tables/QvDbAbstractViewTableRecord.h"
#include "database/tables/QvDbViewportTableRecord.h"

class QvDbViewportTableImpl : public QvDbSymbolTableImpl
{
public:
  QvString dxfTableName() const override { return u"VPORT"; }
  QvRxClass* recordClass() const override { return QvDbViewportTableRecord::classDescriptor(); }
};

// The VPORT table: unlike other tables it holds records of equal names (the "*Active"
// configuration is several records).
class QvDbViewportTable : public QvDbAbstractViewTable
{
  QV_DECLARE_MEMBERS(QvDbViewportTable);
  QV_DECLARE_DB_FACTORY(QvDbViewportTable);

  // No check for a taken name: a record comes before the records of an equal name.
  QvDbObjectId add(QvDbSymbolTableRecord* record) override;
  // The first record in table order named "*Active" (letter case ignored); null when none.
  QvDbObjectId findActiveRecordId() const;
  // A table changed while open hands the "*Active" viewport's UCS to the database while
  // model space is the current layout (not while undoing or saving).
  void closeHook() override;

protected:
  using QvDbAbstractViewTable::QvDbAbstractViewTable;
};
