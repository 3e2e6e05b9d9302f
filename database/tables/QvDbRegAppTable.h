#pragma once
#include "database/tables/QvDbSymbolTable.h"

class QvDbRegAppTableRecordImpl : public QvDbSymbolTableRecordImpl
{
public:
  // A byte of the DWG record that carries nothing known.
  std::uint8_t unknownByte = 0;
};

// A registered application: the name that extended data is filed under.
class QvDbRegAppTableRecord : public QvDbSymbolTableRecord
{
  QV_DECLARE_MEMBERS(QvDbRegAppTableRecord);
  QV_DECLARE_DB_FACTORY(QvDbRegAppTableRecord);

  QV_DECLARE_RECORD_FIELDS_FILING()

  QvDbRegAppTableRecordImpl* appImpl() const { return static_cast<QvDbRegAppTableRecordImpl*>(recordImpl()); }

protected:
  explicit QvDbRegAppTableRecord(QvDbObjectImpl* impl)
      : QvDbSymbolTableRecord(impl)
  {
  }
};

class QvDbRegAppTableImpl : public QvDbSymbolTableImpl
{
public:
  QvString dxfTableName() const override { return u"APPID"; }
  QvRxClass* recordClass() const override { return QvDbRegAppTableRecord::classDescriptor(); }
};

class QvDbRegAppTable : public QvDbSymbolTable
{
  QV_DECLARE_MEMBERS(QvDbRegAppTable);
  QV_DECLARE_DB_FACTORY(QvDbRegAppTable);

  // The record of the name, added when the table has none (the table must then be open
  // for write). Answers its id.
  QvDbObjectId ensureRecord(const QvString& name);

protected:
  using QvDbSymbolTable::QvDbSymbolTable;
};
