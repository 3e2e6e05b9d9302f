#pragma once
#include "database/tables/QvDbSymbolTable.h"

// A font the drawing names; the record's name is the font's.
class QvDbFontTableRecord : public QvDbSymbolTableRecord
{
  QV_DECLARE_MEMBERS(QvDbFontTableRecord);
  QV_DECLARE_DB_FACTORY(QvDbFontTableRecord);

protected:
  explicit QvDbFontTableRecord(QvDbObjectImpl* impl)
      : QvDbSymbolTableRecord(impl)
  {
  }
};

class QvDbFontTableImpl : public QvDbSymbolTableImpl
{
public:
  QvRxClass* recordClass() const override { return QvDbFontTableRecord::classDescriptor(); }
};

class QvDbFontTable : public QvDbSymbolTable
{
  QV_DECLARE_MEMBERS(QvDbFontTable);
  QV_DECLARE_DB_FACTORY(QvDbFontTable);

  // Adds a record named by the host's default font when that setting is not empty and
  // the table has no such record yet.
  void addDefaultFontRecord();

protected:
  using QvDbSymbolTable::QvDbSymbolTable;
};
