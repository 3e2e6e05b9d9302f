#pragma once
#include "database/tables/QvDbSymbolTable.h"

class QvDbVXTableRecordImpl : public QvDbSymbolTableRecordImpl
{
public:
  bool isOn = true;
  // The viewport entity the record stands for (DXF 338) and the record before it in
  // the chain (DXF 348).
  QvDbObjectId viewportId;
  QvDbObjectId previousVxId;
};

// The header of a paper-space viewport entity in drawings of R2000 and older.
class QvDbVXTableRecord : public QvDbSymbolTableRecord
{
  QV_DECLARE_MEMBERS(QvDbVXTableRecord);
  QV_DECLARE_DB_FACTORY(QvDbVXTableRecord);

  bool isOn() const;
  void setIsOn(bool on);
  QvDbObjectId viewportId() const;
  void setViewportId(const QvDbObjectId& id);
  QvDbObjectId previousVxId() const;
  void setPreviousVxId(const QvDbObjectId& id);

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;

  QvDbVXTableRecordImpl* vxImpl() const { return static_cast<QvDbVXTableRecordImpl*>(recordImpl()); }

protected:
  explicit QvDbVXTableRecord(QvDbObjectImpl* impl)
      : QvDbSymbolTableRecord(impl)
  {
  }
};

class QvDbVXTableImpl : public QvDbSymbolTableImpl
{
public:
  QvRxClass* recordClass() const override { return QvDbVXTableRecord::classDescriptor(); }
};

class QvDbVXTable : public QvDbSymbolTable
{
  QV_DECLARE_MEMBERS(QvDbVXTable);
  QV_DECLARE_DB_FACTORY(QvDbVXTable);

protected:
  using QvDbSymbolTable::QvDbSymbolTable;
};
