#include "graphics/gi/QvGiDrawableTraits.h"

QV_DEFINE_RTTI_MEMBERS(QvGiDrawableTraits, QvRxObject, u"QvGiDrawableTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiSubEntityTraits, QvGiDrawableTraits, u"QvGiSubEntityTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiMaterialTraits, QvGiDrawableTraits, u"QvGiMaterialTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiLayerTraits, QvGiDrawableTraits, u"QvGiLayerTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiLinetypeTraits, QvGiDrawableTraits, u"QvGiLinetypeTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiTextStyleTraits, QvGiDrawableTraits, u"QvGiTextStyleTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiLightTraits, QvGiDrawableTraits, u"QvGiLightTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiViewportTraits, QvGiDrawableTraits, u"QvGiViewportTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiStandardLightTraits, QvGiLightTraits, u"QvGiStandardLightTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiPointLightTraits, QvGiStandardLightTraits, u"QvGiPointLightTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiSpotLightTraits, QvGiStandardLightTraits, u"QvGiSpotLightTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiDistantLightTraits, QvGiStandardLightTraits, u"QvGiDistantLightTraits")
