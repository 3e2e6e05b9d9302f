#pragma once
#include "database/tables/QvDbSymbolTableRecord.h"
#include "database/variables/QvDimensionInfo.h"

class QvDbDimStyleTableRecordImpl : public QvDbSymbolTableRecordImpl, public QvDimensionInfo
{
public:
  // Clearing the modified status also lowers idsChanged.
  void setModifiedFlag(bool modified) override;
  // The record's part, the variables (QvDimensionInfo::auditVariables) and DIMLFAC,
  // which must not be 0.
  void audit(QvDbAuditInfo* info) override;

  // Raised by every DWG read and every read of current-form DXF, and by the public
  // setters of DIMBLK, DIMLDRBLK and DIMTXSTY: the dimensions that watch the style
  // look at their referenced blocks and text style again.
  bool idsChanged = false;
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
  // Each after the write check; each raises idsChanged, the same id stored again too.
  void setDimblk(const QvDbObjectId& id);
  void setDimldrblk(const QvDbObjectId& id);
  void setDimtxsty(const QvDbObjectId& id);

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // Arrowhead blocks named while the block table is not read yet, and a missing text
  // style group (340), are settled when the whole file is read: the text style becomes
  // the "Standard" one. R12 records always take the drawing's TEXTSTYLE.
  int readDxfR12Data(QvDbDxfFiler* filer) override;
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
  void readOwnDxfFields(QvDbDxfFiler* filer) override;

private:
  QvDbDimStyleTableRecordImpl* styleImpl() const { return static_cast<QvDbDimStyleTableRecordImpl*>(recordImpl()); }
};

// Whether the object is a dimension style whose referenced ids changed since its
// modified status was last cleared; false for any other object and for null.
bool dimStyleIdsChanged(const QvDbObject* object);
