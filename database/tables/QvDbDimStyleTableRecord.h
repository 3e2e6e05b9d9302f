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

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // DXF gives every variable under its group code: R12 and R14 files all of them (the
  // arrowhead blocks by name), later ones those that differ from the imperial defaults.
  void writeDxfData(QvDbDxfFiler* filer) const override;
  void writeDxfR12Data(QvDbDxfFiler* filer) const override;
  // Group 5 names an arrowhead block: the handle goes out as 105.
  int dxfHandleCode() const override { return 105; }

protected:
  explicit QvDbDimStyleTableRecord(QvDbObjectImpl* impl)
      : QvDbSymbolTableRecord(impl)
  {
  }
  bool readOwnDxfGroup(int code, QvDbDxfFiler* filer, QvDxfForm form) override;

private:
  QvDbDimStyleTableRecordImpl* styleImpl() const { return static_cast<QvDbDimStyleTableRecordImpl*>(recordImpl()); }
};
