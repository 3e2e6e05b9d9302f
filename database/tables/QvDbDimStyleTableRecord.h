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
  // After a file of an older release (QvDimStyleRoundTrip.cpp): the variables R14 kept in
  // the round-trip xrecord's "ACADR14ROUNDTRIP" group, DIMLDRBLK from DIMBLK for R14 and
  // older files without that xrecord, and the "ACAD_DSTYLE_" items of files up to 2004.
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
  // Before a save for an older release while round-trip data is kept: for R14 and older
  // the variables R14 cannot hold that are away from their defaults go into that group,
  // for 2000 and 2004 those 2004 cannot hold into their "ACAD_DSTYLE_" items.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;

  // Raised by every DWG read and every read of current-form DXF, and by the public
  // setters of DIMBLK, DIMLDRBLK and DIMTXSTY: the dimensions that watch the style
  // look at their referenced blocks and text style again.
  bool idsChanged = false;
};

// The variables the record reads out one by one (getDimadec for DIMADEC, ...); the
// others are read through the set's access by group code.
#define QV_DIMSTYLE_READ_ACCESSORS(A) \
  A(Dimadec, DIMADEC) A(Dimalt, DIMALT) A(Dimaltd, DIMALTD) A(Dimaltf, DIMALTF) \
  A(Dimaltrnd, DIMALTRND) A(Dimalttd, DIMALTTD) A(Dimaltu, DIMALTU) A(Dimaltz, DIMALTZ) \
  A(Dimapost, DIMAPOST) A(Dimasz, DIMASZ) A(Dimatfit, DIMATFIT) A(Dimaunit, DIMAUNIT) \
  A(Dimazin, DIMAZIN) A(Dimblk, DIMBLK) A(Dimblk1, DIMBLK1) A(Dimblk2, DIMBLK2) \
  A(Dimclrd, DIMCLRD) A(Dimclre, DIMCLRE) A(Dimclrt, DIMCLRT) A(Dimdec, DIMDEC) \
  A(Dimdle, DIMDLE) A(Dimdli, DIMDLI) A(Dimdsep, DIMDSEP) A(Dimfrac, DIMFRAC) \
  A(Dimjust, DIMJUST) A(Dimldrblk, DIMLDRBLK) A(Dimlim, DIMLIM) A(Dimlunit, DIMLUNIT) \
  A(Dimlwd, DIMLWD) A(Dimlwe, DIMLWE) A(Dimpost, DIMPOST) A(Dimsah, DIMSAH) \
  A(Dimscale, DIMSCALE) A(Dimsd1, DIMSD1) A(Dimsd2, DIMSD2) A(Dimse1, DIMSE1) \
  A(Dimse2, DIMSE2) A(Dimsoxd, DIMSOXD) A(Dimtad, DIMTAD) A(Dimtdec, DIMTDEC) \
  A(Dimtih, DIMTIH) A(Dimtix, DIMTIX) A(Dimtm, DIMTM) A(Dimtmove, DIMTMOVE) \
  A(Dimtofl, DIMTOFL) A(Dimtoh, DIMTOH) A(Dimtol, DIMTOL) A(Dimtolj, DIMTOLJ) \
  A(Dimtp, DIMTP) A(Dimtsz, DIMTSZ) A(Dimtvp, DIMTVP) A(Dimtxsty, DIMTXSTY) \
  A(Dimtxt, DIMTXT) A(Dimtzin, DIMTZIN) A(Dimupt, DIMUPT) A(Dimzin, DIMZIN) \
  A(Dimfxlon, DIMFXLON) A(Dimjogang, DIMJOGANG) A(Dimtfill, DIMTFILL) A(Dimtfillclr, DIMTFILLCLR) \
  A(Dimarcsym, DIMARCSYM) A(Dimltype, DIMLTYPE) A(Dimltex1, DIMLTEX1) A(Dimltex2, DIMLTEX2)

// A dimension style: a named record holding one whole set of the dimension variables.
class QvDbDimStyleTableRecord : public QvDbSymbolTableRecord
{
  QV_DECLARE_MEMBERS(QvDbDimStyleTableRecord);
  QV_DECLARE_DB_FACTORY(QvDbDimStyleTableRecord);

  // The style's variables, after the read check.
  const QvDimensionInfo& dimensionVariables() const;
  // One variable each, after the read check; strings and colours as copies.
#define QV_DECLARE_READ_ACCESSOR(Name, FIELD) decltype(QvDimensionInfo::FIELD) get##Name() const;
  QV_DIMSTYLE_READ_ACCESSORS(QV_DECLARE_READ_ACCESSOR)
#undef QV_DECLARE_READ_ACCESSOR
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
