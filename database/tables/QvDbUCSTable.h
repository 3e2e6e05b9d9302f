#pragma once
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvViInfo.h"

// The origin a UCS record keeps for one orthographic type.
struct QvDbUcsOrthoOrigin
{
  std::int16_t type;
  QvGePoint3d origin;
};

class QvDbUCSTableRecordImpl : public QvDbSymbolTableRecordImpl, public QvUCSInfo
{
public:
  QvArray<QvDbUcsOrthoOrigin> orthoOrigins;
};

// A named user coordinate system.
class QvDbUCSTableRecord : public QvDbSymbolTableRecord
{
  QV_DECLARE_MEMBERS(QvDbUCSTableRecord);
  QV_DECLARE_DB_FACTORY(QvDbUCSTableRecord);

  QvGePoint3d origin() const;
  void setOrigin(const QvGePoint3d& origin);
  QvGeVector3d xAxis() const;
  void setXAxis(const QvGeVector3d& axis);
  QvGeVector3d yAxis() const;
  void setYAxis(const QvGeVector3d& axis);
  // The origin kept for an orthographic type; the UCS origin when none is kept.
  QvGePoint3d ucsBaseOrigin(std::int32_t orthographicType) const;
  void setUcsBaseOrigin(const QvGePoint3d& origin, std::int32_t orthographicType);

  QV_DECLARE_RECORD_FIELDS_FILING()

  QvDbUCSTableRecordImpl* ucsImpl() const { return static_cast<QvDbUCSTableRecordImpl*>(recordImpl()); }

protected:
  explicit QvDbUCSTableRecord(QvDbObjectImpl* impl)
      : QvDbSymbolTableRecord(impl)
  {
  }
};

class QvDbUCSTableImpl : public QvDbSymbolTableImpl
{
public:
  QvString dxfTableName() const override { return u"UCS"; }
  QvRxClass* recordClass() const override { return QvDbUCSTableRecord::classDescriptor(); }
};

class QvDbUCSTable : public QvDbSymbolTable
{
  QV_DECLARE_MEMBERS(QvDbUCSTable);
  QV_DECLARE_DB_FACTORY(QvDbUCSTable);

protected:
  using QvDbSymbolTable::QvDbSymbolTable;
};
