#include "entities/render/QvDbLight.h"

#include "database/core/QvDxfFieldIo.h"
#include "geometry/QvGeMatrix4x4.h"

#include <type_traits>

QV_DEFINE_MEMBERS_WITH(QvDbLight, QvDbEntity, u"AcDbLight", &QvDbLight::createInstance,
                       (QvClassFilingData{27, 1, 0x401, u"LIGHT", u"SCENEOE"}))
QV_DEFINE_DB_FACTORY(QvDbLight, QvDbLightImpl)

namespace {

constexpr const char16_t* kLightMarker = u"AcDbLight";
constexpr double kDefaultRangeStart = 1.0;
constexpr double kDefaultRangeEnd = 10.0;

struct LightFields
{
  template <class Io, class Impl> void operator()(Io& io, Impl& d) const
  {
    constexpr bool kWritable = !std::is_const_v<Impl>;
    io.int32(d.classVersion, 90);
    io.string(d.name, 1);
    io.int32(d.lightType, 70);
    io.boolean(d.isOn, 290);
    // DXF of 2000 and older gives the colour as its packed word in a second group 90.
    io.dwg(
        [&](auto* filer) {
          if constexpr (kWritable)
            d.color.readDwgColor(filer);
        },
        [&](auto* filer) { d.color.writeDwgColor(filer); });
    io.dxfOut(QvDxfGroup(63), [&](auto* filer) {
      if (filer->dwgVersion() > kDwgR2000)
        d.color.writeDxfColor(filer, 1);
      else
        filer->writeInt32(90, std::int32_t(d.color.colorWord()));
    });
    io.boolean(d.flag291, 291);
    io.real(d.intensity, 40);
    io.point3d(d.position, 10);
    io.point3d(d.target, 11);
    io.int32(d.range.attenuationType, 72);
    io.boolean(d.range.useLimits, 292);
    io.real(d.range.startLimit, 41);
    io.real(d.range.endLimit, 42);
    io.real(d.innerAngle, 50);
    io.real(d.outerAngle, 51);
    io.boolean(d.record.shadowsOn, 293);
    io.int32(d.record.shadowType, 73);
    // DWG gives the shadow map size in 16 bits, DXF in 32 of which the low 16 count.
    io.dwg(
        [&](auto* filer) {
          if constexpr (kWritable)
            takeShadowMapSize(d.record, filer->readInt16());
        },
        [&](auto* filer) { filer->writeInt16(d.record.shadowMapSize); });
    io.dxf(
        QvDxfGroup(91),
        [&](auto* filer) {
          if constexpr (kWritable)
            takeShadowMapSize(d.record, std::int16_t(filer->readInt32() & 0xFFFF));
        },
        [&](auto* filer) { filer->writeInt32(91, d.record.shadowMapSize); });
    io.uint8(d.record.shadowSoftness, 280);
  }
};

} // namespace

QV_DWG_FIELDS_FILING(QvDbLight, QvDbEntity, impl, LightFields)

int QvDbLight::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kLightMarker))
    return eOk;
  QvDbLightImpl* d = impl();
  d->range.startLimit = kDefaultRangeStart;
  d->range.endLimit = kDefaultRangeEnd;
  bool versionTaken = false;
  while (!filer->atFieldsEnd()) {
    const std::int32_t code = filer->nextCode();
    if (code == 63) {
      filer->pushBackItem();
      d->color.readDxfColor(filer, 1);
    } else if (code == 90 && versionTaken) {
      d->color = QvCmColor::fromWord(std::uint32_t(filer->readInt32()));
    } else {
      versionTaken = versionTaken || code == 90;
      readDxfFields<LightFields>(filer, code, kDxfCurrent, *d);
    }
  }
  return eOk;
}

void QvDbLight::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  writeDxfSection<LightFields>(filer, kLightMarker, std::as_const(*impl()));
}

void QvDbLightImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbEntityImpl::writeRoundTripData(object, mode, version);
  prepareForOlderRelease(object, version, version < kFirstRoundTripVersion || (version <= kDwgR14 && mode == 1));
}

void QvDbLightImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbEntityImpl::readRoundTripData(object, mode, version);
  if (version <= kDwgR2004)
    removeSavedByVersionMarker(object);
}

std::uint32_t QvDbLight::drawableKind() const
{
  requireReadAccess();
  return std::uint32_t(impl()->lightType);
}

std::uint32_t QvDbLight::setDrawableAttributes(QvGiDrawableTraits* traits) const
{
  const std::uint32_t result = QvDbEntity::setDrawableAttributes(traits);
  const QvSmartPtr<QvGiStandardLightTraits> light = QvGiStandardLightTraits::cast(traits);
  if (!light)
    return result;
  const QvDbLightImpl* d = impl();
  setStandardLightTraits(light.get(), d->isOn, d->color, d->intensity, d->record);
  switch (d->lightType) {
  case kGiDistantLight: {
    const QvSmartPtr<QvGiDistantLightTraits> distant = QvGiDistantLightTraits::cast(traits);
    if (!distant)
      throw QvError(eNotThatKindOfClass);
    distant->setLightDirection(d->target - d->position);
    distant->setIsSunlight(false);
    break;
  }
  case kGiPointLight: {
    const QvSmartPtr<QvGiPointLightTraits> point = QvGiPointLightTraits::cast(traits);
    if (!point)
      throw QvError(eNotThatKindOfClass);
    point->setPosition(d->position);
    point->setAttenuation(d->range);
    break;
  }
  case kGiSpotLight: {
    const QvSmartPtr<QvGiSpotLightTraits> spot = QvGiSpotLightTraits::cast(traits);
    if (!spot)
      throw QvError(eNotThatKindOfClass);
    spot->setPosition(d->position);
    spot->setTargetLocation(d->target);
    spot->setAttenuation(d->range);
    // Traits refuse a cone they cannot hold and keep theirs.
    spot->setHotspotAndFalloff(d->innerAngle, d->outerAngle);
    break;
  }
  default:
    break;
  }
  return result;
}

bool QvDbLight::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  return false;
}

void QvDbLight::drawInViewport(QvGiViewportDraw* viewportDraw) const
{
  requireReadAccess();
}

int QvDbLight::transformInPlace(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  impl()->target.applyMatrix(matrix);
  impl()->position.applyMatrix(matrix);
  return eOk;
}

QvString QvDbLight::name() const
{
  requireReadAccess();
  return impl()->name;
}

void QvDbLight::setName(const QvString& name)
{
  requireWriteAccess();
  impl()->name = name;
}

std::int32_t QvDbLight::lightType() const
{
  requireReadAccess();
  return impl()->lightType;
}

void QvDbLight::setLightType(std::int32_t type)
{
  requireWriteAccess();
  impl()->lightType = type;
}

bool QvDbLight::isOn() const
{
  requireReadAccess();
  return impl()->isOn;
}

void QvDbLight::setOn(bool on)
{
  requireWriteAccess();
  impl()->isOn = on;
}

const QvCmColor& QvDbLight::lightColor() const
{
  requireReadAccess();
  return impl()->color;
}

void QvDbLight::setLightColor(const QvCmColor& color)
{
  requireWriteAccess();
  impl()->color = color;
}

double QvDbLight::intensity() const
{
  requireReadAccess();
  return impl()->intensity;
}

void QvDbLight::setIntensity(double intensity)
{
  requireWriteAccess();
  impl()->intensity = intensity;
}

QvGePoint3d QvDbLight::position() const
{
  requireReadAccess();
  return impl()->position;
}

void QvDbLight::setPosition(const QvGePoint3d& position)
{
  requireWriteAccess();
  impl()->position = position;
}

QvGePoint3d QvDbLight::target() const
{
  requireReadAccess();
  return impl()->target;
}

void QvDbLight::setTarget(const QvGePoint3d& target)
{
  requireWriteAccess();
  impl()->target = target;
}

LightRangeRecord QvDbLight::range() const
{
  requireReadAccess();
  return impl()->range;
}

void QvDbLight::setRange(const LightRangeRecord& range)
{
  requireWriteAccess();
  impl()->range = range;
}

void QvDbLight::coneAngles(double& inner, double& outer) const
{
  requireReadAccess();
  inner = impl()->innerAngle;
  outer = impl()->outerAngle;
}

void QvDbLight::setConeAngles(double inner, double outer)
{
  requireWriteAccess();
  impl()->innerAngle = inner;
  impl()->outerAngle = outer;
}

LightTraitsRecord QvDbLight::traitsRecord() const
{
  requireReadAccess();
  return impl()->record;
}

void QvDbLight::setTraitsRecord(const LightTraitsRecord& record)
{
  requireWriteAccess();
  impl()->record = record;
}
