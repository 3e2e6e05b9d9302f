#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvViInfo.h"

class QvDbDatabase;

class QvDbAbstractViewTableRecordImpl : public QvDbSymbolTableRecordImpl, public QvViInfo
{
public:
  // Set when the UCS block holds a UCS saved with the view.
  bool ucsSaved = false;
  double viewWidth = 1.0;

  // The object's checks, then a view width above 0 (1.0 when repaired).
  void audit(QvDbAuditInfo* info) override;
  // The record's part, then the sun's own round trip.
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
};

// The common base of VIEW and VPORT records: a stored view of the drawing with its
// camera, clipping, render mode, lighting and the UCS current with it. Getters check
// read access, setters write access; values are stored as given unless said otherwise.
class QvDbAbstractViewTableRecord : public QvDbSymbolTableRecord
{
  QV_DECLARE_MEMBERS(QvDbAbstractViewTableRecord);

  QvGePoint2d viewCenter() const;
  void setViewCenter(const QvGePoint2d& center);
  double viewHeight() const;
  void setViewHeight(double height);
  double viewWidth() const;
  void setViewWidth(double width);
  QvGePoint3d viewTarget() const;
  void setViewTarget(const QvGePoint3d& target);
  QvGeVector3d viewDirection() const;
  void setViewDirectionVector(const QvGeVector3d& direction);
  double twistAngle() const;
  void setTwistAngle(double angle);
  double cameraLens() const;
  void setCameraLens(double lensLength);
  double frontClipOffset() const;
  void setFrontClipOffset(double offset);
  double backClipOffset() const;
  void setBackClipOffset(double offset);
  bool isPerspective() const;
  void setPerspective(bool on);
  bool frontClipOn() const;
  void setFrontClipOn(bool on);
  bool backClipOn() const;
  void setBackClipOn(bool on);
  bool frontClipAtEye() const;
  void setFrontClipAtEye(bool atEye);
  std::uint8_t shadeMode() const;
  // A render mode above 6 is stored as 0.
  void setShadeMode(std::uint8_t mode);

  void ucsAxes(QvGePoint3d& origin, QvGeVector3d& xAxis, QvGeVector3d& yAxis) const;
  // The UCS record the UCS was taken from.
  QvDbObjectId ucsName() const;
  double ucsElevation() const;
  void setUcsElevation(double elevation);
  bool ucsSaved() const;
  void setUcsSaved(bool saved);
  // Reports the stored orthographic type; true when it is 1 to 6 and relative to the
  // database's UCSBASE (PUCSBASE for a paper-space record). The record's own database
  // counts before the one given.
  bool isUcsOrthographic(std::int32_t& type, QvDbDatabase* database) const;
  // Unit copies of the axes, which must be perpendicular (else eInvalidAxis, before
  // anything changes); clears the named and base UCS and the orthographic type and
  // marks the UCS saved.
  void setUcs(const QvGePoint3d& origin, const QvGeVector3d& xAxis, const QvGeVector3d& yAxis);
  // The orthographic UCS of the type relative to the base UCS of the record's space
  // (eInvalidInput outside 1 to 6, eNoDatabase without a database).
  void setUcsOrthographic(std::int32_t type, QvDbDatabase* database);
  // The UCS of a UCS record, which becomes the named UCS.
  void setUcsFromRecord(const QvDbObjectId& ucsRecordId);

  // The record base, view height and width, then the view block; the view values are
  // checked (checkViewFromFile) as each read ends.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  int readDxfR12Data(QvDbDxfFiler* filer) override;

  QvDbAbstractViewTableRecordImpl* viewImpl() const
  {
    return static_cast<QvDbAbstractViewTableRecordImpl*>(recordImpl());
  }

protected:
  explicit QvDbAbstractViewTableRecord(QvDbObjectImpl* impl)
      : QvDbSymbolTableRecord(impl)
  {
  }

private:
  template <class T>
  T readField(T QvDbAbstractViewTableRecordImpl::*field) const;
  template <class T>
  void writeField(T QvDbAbstractViewTableRecordImpl::*field, const T& value);
  bool viewModeBit(std::uint8_t bit) const;
  void setViewModeBit(std::uint8_t bit, bool on);
  QvDbDatabase* databaseOr(QvDbDatabase* fallback) const;
};

// The table base of the VIEW and VPORT tables: a symbol table and nothing more.
class QvDbAbstractViewTableImpl : public QvDbSymbolTableImpl
{
};

class QvDbAbstractViewTable : public QvDbSymbolTable
{
  QV_DECLARE_MEMBERS(QvDbAbstractViewTable);
  QV_DECLARE_DB_FACTORY(QvDbAbstractViewTable);

protected:
  using QvDbSymbolTable::QvDbSymbolTable;
};

// Origin and axes of an orthographic UCS relative to the database's base UCS of model
// space (UCSBASE) or paper space (PUCSBASE): the base UCS record's axes and its origin
// for the type, or the database's origin for the type with the world axes.
// eInvalidInput for a type outside 1 to 6, eNoDatabase without a database.
void orthographicUcsAxes(QvDbDatabase* database, bool paperSpace, std::int32_t type, QvGePoint3d& origin,
                         QvGeVector3d& xAxis, QvGeVector3d& yAxis);
