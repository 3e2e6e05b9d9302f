#pragma once
#include "database/tables/QvDbAbstractViewTableRecord.h"

// Flag bit of a VIEW record: the view belongs to paper space.
inline constexpr std::uint8_t kViewPaperSpace = 0x1;

class QvDbViewTableRecordImpl : public QvDbAbstractViewTableRecordImpl
{
public:
  bool isModelSpaceRecord() const override { return (flags & kViewPaperSpace) == 0; }

  bool cameraPlottable = false;
  QvDbObjectId liveSectionId;

  // The view's checks, then a paper-space view's lens length of exactly 50.
  void audit(QvDbAuditInfo* info) override;
  // The view's part, then the UCS and render mode that R14 and older files keep in the
  // round-trip xrecord (102 "UCS", 72, 10, 10, 10, 146, 79, 102 "VIEW", 281): appended by
  // a DWG conversion keeping round-trip data, taken back after loading. A run cut short
  // keeps the values read and drops the rest of the xrecord's data.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
};

// A named view of the drawing, with the UCS saved with it.
class QvDbViewTableRecord : public QvDbAbstractViewTableRecord
{
  QV_DECLARE_MEMBERS(QvDbViewTableRecord);
  QV_DECLARE_DB_FACTORY(QvDbViewTableRecord);

  bool isPaperspaceView() const;
  void setIsPaperspaceView(bool paperSpace);
  // Clears the UCS-saved flag; the UCS fields stay.
  void disassociateUcs();
  bool isCameraPlottable() const;
  void setIsCameraPlottable(bool plottable);
  QvDbObjectId liveSectionId() const;
  void setLiveSectionId(const QvDbObjectId& id);

  // In DXF a paper-space view goes out with lens length 50 (and a warning to the host)
  // when it has another: other readers fail on such files. The record keeps its own.
  QV_DECLARE_RECORD_FIELDS_FILING()

  QvDbViewTableRecordImpl* viewRecordImpl() const { return static_cast<QvDbViewTableRecordImpl*>(recordImpl()); }

protected:
  explicit QvDbViewTableRecord(QvDbObjectImpl* impl)
      : QvDbAbstractViewTableRecord(impl)
  {
  }
};

class QvDbViewTableImpl : public QvDbSymbolTableImpl
{
public:
  QvString dxfTableName() const override { return u"VIEW"; }
  QvRxClass* recordClass() const override { return QvDbViewTableRecord::classDescriptor(); }
};

class QvDbViewTable : public QvDbAbstractViewTable
{
  QV_DECLARE_MEMBERS(QvDbViewTable);
  QV_DECLARE_DB_FACTORY(QvDbViewTable);

protected:
  using QvDbAbstractViewTable::QvDbAbstractViewTable;
};
