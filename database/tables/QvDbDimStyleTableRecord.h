#pragma once
#include "database/tables/QvDbSymbolTableRecord.h"
#include "database/variables/QvDimensionInfo.h"

class QvDbDimStyleTableRecordImpl : public QvDbSymbolTableRecordImpl, public QvDimensionInfo
{
};

// A dimension style: a named record holding one whole set of the dimension variables.
class QvDbDimStyleTableRecord : public QvDbSymbolTableRecord
{
  QV_DECLARE_MEMBERS(QvDbDimStyleTableRecord);
  QV_DECLARE_DB_FACTORY(QvDbDimStyleTableRecord);

  // The style's variables, after the read check.
  const QvDimensionInfo& dimensionVariables() const;
  // Takes over every value, after the write check with a full undo copy.
  void setDimensionVariables(const QvDimensionInfo& values);

  // The record's part, then the variables in the form of the file's release
  // (QvDbDimStyleTableRecordFiling.cpp).
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;

protected:
  explicit QvDbDimStyleTableRecord(QvDbObjectImpl* impl)
      : QvDbSymbolTableRecord(impl)
  {
  }

private:
  QvDbDimStyleTableRecordImpl* styleImpl() const { return static_cast<QvDbDimStyleTableRecordImpl*>(recordImpl()); }
};
