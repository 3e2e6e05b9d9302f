#include "objects/render/QvDbSun.h"

#include "database/core/QvDxfFieldIo.h"
#include "database/drawing/QvDbDatabase.h"
#include "geometry/QvGeAngle.h"

#include <cmath>
#include <type_traits>

QV_DEFINE_MEMBERS_WITH(QvDbSun, QvDbObject, u"AcDbSun", &QvDbSun::createInstance,
                       (QvClassFilingData{27, 1, 0x400, u"SUN", u"SCENEOE"}))
QV_DEFINE_DB_FACTORY(QvDbSun, QvDbSunImpl)

namespace {

constexpr const char16_t* kSunMarker = u"AcDbSun";
constexpr std::int32_t kSunClassVersion = 1;
constexpr std::uint32_t kMillisecondsPerDay = 86400000;
constexpr double kDegree = kGePi / 180.0;

// After the class version, which DWG and DXF place apart.
struct SunFields
{
  template <class Io, class Impl> void operator()(Io& io, Impl& d) const
  {
    constexpr bool kWritable = !std::is_const_v<Impl>;
    io.dxf(
        QvDxfGroup(90), [](auto* filer) { filer->readInt32(); },
        [](auto* filer) { filer->writeInt32(90, kSunClassVersion); });
    io.boolean(d.isOn, 290);
    io.color(d.color, 63);
    io.real(d.intensity, 40);
    io.boolean(d.flag291, 291);
    // A DWG time of day past its end is the day's last millisecond; DXF keeps it as read.
    io.dwg(
        [&](auto* filer) {
          if constexpr (kWritable) {
            const std::uint32_t day = std::uint32_t(filer->readInt32());
            const std::uint32_t milliseconds = std::uint32_t(filer->readInt32());
            d.dateTime.set(day, std::min(milliseconds, kMillisecondsPerDay - 1));
          }
        },
        [&](auto* filer) {
          filer->writeInt32(std::int32_t(d.dateTime.julianDay()));
          filer->writeInt32(std::int32_t(d.dateTime.milliseconds()));
        });
    io.dxf(
        QvDxfGroup(91),
        [&](auto* filer) {
          if constexpr (kWritable)
            d.dateTime.set(std::uint32_t(filer->readInt32()), d.dateTime.milliseconds());
        },
        [&](auto* filer) { filer->writeInt32(91, std::int32_t(d.dateTime.julianDay())); });
    io.dxf(
        QvDxfGroup(92),
        [&](auto* filer) {
          if constexpr (kWritable)
            d.dateTime.set(d.dateTime.julianDay(), std::uint32_t(filer->readInt32()));
        },
        [&](auto* filer) { filer->writeInt32(92, std::int32_t(d.dateTime.milliseconds())); });
    io.boolean(d.record.shadowsOn, 292);
    io.int32(d.record.shadowType, 70);
    io.dwg(
        [&](auto* filer) {
          if constexpr (kWritable)
            takeShadowMapSize(d.record, filer->readInt16());
        },
        [&](auto* filer) { filer->writeInt16(d.record.shadowMapSize); });
    io.dxf(
        QvDxfGroup(71),
        [&](auto* filer) {
          if constexpr (kWritable)
            takeShadowMapSize(d.record, filer->readInt16());
        },
        [&](auto* filer) { filer->writeInt16(71, d.record.shadowMapSize); });
    io.uint8(d.record.shadowSoftness, 280);
  }
};

// Adds or takes away whole turns until 0 <= angle <= 2 pi.
double wrapped(double angle)
{
  angle = std::fmod(angle, 2.0 * kGePi);
  return angle < 0.0 ? angle + 2.0 * kGePi : angle;
}

} // namespace

void QvDbSunImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::writeRoundTripData(object, mode, version);
  prepareForOlderRelease(object, version, version < kFirstRoundTripVersion || (version <= kDwgR2004 && mode == 1));
}

void QvDbSunImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::readRoundTripData(object, mode, version);
  if (version <= kDwgR2004)
    removeSavedByVersionMarker(object);
}

int QvDbSun::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  if (filer->readInt32() <= 0)
    return eOk;
  readDwgFields<SunFields>(filer, *impl());
  return eOk;
}

void QvDbSun::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  filer->writeInt32(kSunClassVersion);
  writeDwgFields<SunFields>(filer, std::as_const(*impl()));
}

int QvDbSun::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  readDxfSection<SunFields>(filer, kSunMarker, *impl());
  return eOk;
}

void QvDbSun::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  writeDxfSection<SunFields>(filer, kSunMarker, std::as_const(*impl()));
}

QvGeVector3d QvDbSun::sunlightDirection(const JulianTimeStamp& localTime, double latitude, double longitude)
{
  const double n = localTime.asJulianDate() - 2451545.0;
  const double meanLongitude = wrapped((280.472 + 0.9856474 * n) * kDegree);
  const double meanAnomaly = wrapped((357.528 + 0.9856003 * n) * kDegree);
  const double eclipticLongitude =
      meanLongitude + (1.915 * std::sin(meanAnomaly) + 0.02 * std::sin(2.0 * meanAnomaly)) * kDegree;
  const double obliquity = (23.439 - 0.0000004 * n) * kDegree;
  const double declination = std::asin(std::sin(obliquity) * std::sin(eclipticLongitude));

  JulianTimeStamp universal = localTime;
  universal.localToUtc();
  const double x = 2.0 * kGePi * universal.milliseconds() / kMillisecondsPerDay;
  const double hourAngle = (x > kGePi ? x - kGePi : x + kGePi) + longitude * kDegree;
  const double phi = latitude * kDegree;
  const double s = std::cos(phi) * std::cos(hourAngle) * std::cos(declination) + std::sin(phi) * std::sin(declination);
  return QvGeVector3d(
      -std::cos(declination) * std::sin(hourAngle),
      std::cos(hourAngle) * std::cos(declination) * std::sin(phi) - std::cos(phi) * std::sin(declination), -s);
}

std::uint32_t QvDbSun::setDrawableAttributes(QvGiDrawableTraits* traits) const
{
  requireReadAccess();
  const QvSmartPtr<QvGiStandardLightTraits> light = QvGiStandardLightTraits::cast(traits);
  if (!light)
    return 0;
  const QvDbSunImpl* d = impl();
  setStandardLightTraits(light.get(), d->isOn, d->color, d->intensity, d->record);
  const QvSmartPtr<QvGiDistantLightTraits> distant = QvGiDistantLightTraits::cast(traits);
  if (!distant)
    throw QvError(eNotThatKindOfClass);
  distant->setIsSunlight(true);
  const QvDbDatabase* database = objectImpl()->database();
  distant->setLightDirection(sunlightDirection(d->dateTime, database ? database->currentLATITUDE() : 0.0,
                                               database ? database->currentLONGITUDE() : 0.0));
  return 0;
}

bool QvDbSun::isOn() const
{
  requireReadAccess();
  return impl()->isOn;
}

void QvDbSun::setOn(bool on)
{
  requireWriteAccess();
  impl()->isOn = on;
}

double QvDbSun::intensity() const
{
  requireReadAccess();
  return impl()->intensity;
}

void QvDbSun::setIntensity(double intensity)
{
  requireWriteAccess();
  impl()->intensity = intensity;
}

const QvCmColor& QvDbSun::sunColor() const
{
  requireReadAccess();
  return impl()->color;
}

void QvDbSun::setSunColor(const QvCmColor& color)
{
  requireWriteAccess();
  impl()->color = color;
}

const LightTraitsRecord& QvDbSun::traitsRecord() const
{
  requireReadAccess();
  return impl()->record;
}

void QvDbSun::setTraitsRecord(const LightTraitsRecord& record)
{
  requireWriteAccess();
  impl()->record = record;
}

const JulianTimeStamp& QvDbSun::dateTime() const
{
  requireReadAccess();
  return impl()->dateTime;
}

void QvDbSun::setDateTime(const JulianTimeStamp& dateTime)
{
  requireWriteAccess();
  impl()->dateTime = dateTime;
}

bool QvDbSun::flag291() const
{
  requireReadAccess();
  return impl()->flag291;
}

void QvDbSun::setFlag291(bool flag)
{
  requireWriteAccess();
  impl()->flag291 = flag;
}

int QvDbSun::setHorizontalAngle(double angle)
{
  if (!(angle >= -kGePi && angle <= kGePi))
    return eInvalidInput;
  requireWriteAccess();
  impl()->horizontalAngle = angle;
  return eOk;
}

double QvDbSun::horizontalAngle() const
{
  requireReadAccess();
  return impl()->horizontalAngle;
}

int QvDbSun::setVerticalAngle(double angle)
{
  if (!(angle >= -kGePi / 2.0 && angle <= kGePi / 2.0))
    return eInvalidInput;
  requireWriteAccess();
  impl()->verticalAngle = angle;
  return eOk;
}

double QvDbSun::verticalAngle() const
{
  requireReadAccess();
  return impl()->verticalAngle;
}

const QvGeVector3d& QvDbSun::vector() const
{
  requireReadAccess();
  return impl()->vector;
}

void QvDbSun::setVector(const QvGeVector3d& vector)
{
  requireWriteAccess();
  impl()->vector = vector;
}
