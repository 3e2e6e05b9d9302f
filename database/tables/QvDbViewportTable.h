#pragma once
#include "database/tables/QvDbAbstractViewTableRecord.h"
#include "database/tables/QvDbViewportTableRecord.h"

class QvDbViewportTableImpl : public QvDbSymbolTableImpl
{
public:
  QvString dxfTableName() const override { return u"VPORT"; }
  QvRxClass* recordClass() const override { return QvDbViewportTableRecord::classDescriptor(); }

  // R14 to 2004 files keep the 2007 settings of the records in the table's round-trip
  // xrecord: pairs of 102 "VTR_" + the record's corners ("%04.3f_" each) + the entry
  // name, then the value: VISUALSTYLE 340, GRIDDISPLAY 70, GRIDMAJOR 70, DEFAULTLIGHTING
  // 280, DEFAULTLIGHTINGTYPE 70, BRIGHTNESS 141, CONTRAST 142 (written only with a
  // visual style), SUNID 360. Records of equal corners share one set, the first one's.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  // Each record takes the pairs of its key; a pair of another value type loses its key
  // only. What is left stays in the xrecord.
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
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
