#include "graphics/gi/QvGiLightTraits.h"

QV_DEFINE_RTTI_MEMBERS(QvGiLightTraits, QvGiDrawableTraits, u"QvGiLightTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiStandardLightTraits, QvGiLightTraits, u"QvGiStandardLightTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiPointLightTraits, QvGiStandardLightTraits, u"QvGiPointLightTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiSpotLightTraits, QvGiStandardLightTraits, u"QvGiSpotLightTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiDistantLightTraits, QvGiStandardLightTraits, u"QvGiDistantLightTraits")
QV_DEFINE_MEMBERS(QvGiPointLightTraitsImpl, QvGiPointLightTraits, u"QvGiPointLightTraitsImpl")
QV_DEFINE_MEMBERS(QvGiSpotLightTraitsImpl, QvGiSpotLightTraits, u"QvGiSpotLightTraitsImpl")
QV_DEFINE_MEMBERS(QvGiDistantLightTraitsImpl, QvGiDistantLightTraits, u"QvGiDistantLightTraitsImpl")

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kWidestConeDegrees = 160.0;

}

bool QvGiSpotLightTraitsImpl::setHotspotAndFalloff(double hotspot, double falloff)
{
  // Written so that NaN angles fail too.
  const bool valid = hotspot >= 0.0 && falloff >= 0.0 && hotspot <= falloff &&
                     hotspot * kDegreesPerRadian <= kWidestConeDegrees &&
                     falloff * kDegreesPerRadian <= kWidestConeDegrees;
  if (!valid)
    return false;
  this->Data::hotspot = hotspot;
  this->Data::falloff = falloff;
  return true;
}
