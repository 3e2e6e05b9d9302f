#pragma once
#include "database/core/QvCmColor.h"
#include "database/core/QvDbObject.h"
#include "database/classes/QvObjectWithImpl.h"

// The least form of the colour object: a named colour kept in the dictionary
// "ACAD_COLOR" under its names text, that entities refer to.
struct QvDbColorImpl : QvDbObjectImpl
{
  QvCmColor color;

  // Files of 2000 and older keep the colour in the "ACAD" extended data, marked
  // "DBColXD": index, colour word, names text. A DWG conversion to such a release puts
  // the group first in that data; the group is taken out into the colour again, and one
  // cut short or of other types is warning 42 and stays as read.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
};

class QvDbColor : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbColor);
  QV_DECLARE_DB_FACTORY(QvDbColor);

  QvCmColor color() const;
  void setColor(const QvCmColor& color);
  // The colour's 32-bit value: method byte, then red, green and blue.
  std::uint32_t entityColor() const;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // Under the marker "AcDbColor": the colour's groups (62, 420, 430), written for 2004
  // and later only; a record without them reads as ByLayer.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbColor(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }

private:
  QvDbColorImpl* colorImpl() const { return static_cast<QvDbColorImpl*>(objectImpl()); }
};
