#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvCmColor.h"
#include "database/core/QvDbObject.h"
#include "geometry/QvGeVector3d.h"
#include "objects/render/QvRenderRecords.h"
#include "runtime/JulianTimeStamp.h"

class QvDbSunImpl : public QvDbObjectImpl
{
public:
  // Erased below R2000-era releases and, in mode 1, up to 2004; marked otherwise up to 2004.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  void readRoundTripData(QvDbObject* object, int mode, int version) override;

  bool isOn = false;
  double intensity = 1.0;
  QvCmColor color;
  LightTraitsRecord record;
  JulianTimeStamp dateTime;
  bool flag291 = false;
  // Kept in memory only.
  double horizontalAngle = 0.0;
  double verticalAngle = 0.0;
  QvGeVector3d vector;
};

// The sunlight of a drawing: a distant light whose direction follows from its date and
// time and the drawing's latitude and longitude. It draws nothing.
class QvDbSun : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbSun);
  QV_DECLARE_DB_FACTORY(QvDbSun);

  bool isOn() const;
  void setOn(bool on);
  double intensity() const;
  void setIntensity(double intensity);
  const QvCmColor& sunColor() const;
  void setSunColor(const QvCmColor& color);
  const LightTraitsRecord& traitsRecord() const;
  void setTraitsRecord(const LightTraitsRecord& record);
  // A local date and time.
  const JulianTimeStamp& dateTime() const;
  void setDateTime(const JulianTimeStamp& dateTime);
  bool flag291() const;
  void setFlag291(bool flag);
  // eInvalidInput, changing nothing, outside -pi to pi.
  int setHorizontalAngle(double angle);
  double horizontalAngle() const;
  // eInvalidInput, changing nothing, outside -pi/2 to pi/2.
  int setVerticalAngle(double angle);
  double verticalAngle() const;
  const QvGeVector3d& vector() const;
  void setVector(const QvGeVector3d& vector);

  // The direction of sunlight at a local date and time, at a latitude and longitude in
  // degrees: the time is taken to universal time through the process's time zone.
  static QvGeVector3d sunlightDirection(const JulianTimeStamp& localTime, double latitude, double longitude);

  std::uint32_t drawableKind() const override { return kGiDistantLight; }
  // A distant light switched on or off, its colour, intensity and shadows, marked as
  // sunlight and pointing along sunlightDirection at the drawing's location (0, 0 outside
  // a database). Traits of standard lights that are not distant throw eNotThatKindOfClass.
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override;

  // A class version first (1): a version of 0 or less ends the DWG read with the sun unchanged.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbSun(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }

private:
  QvDbSunImpl* impl() const { return static_cast<QvDbSunImpl*>(objectImpl()); }
};
