#include "graphics/gi/QvGiDrawableTraits.h"

QV_DEFINE_RTTI_MEMBERS(QvGiDrawableTraits, QvRxObject, u"QvGiDrawableTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiSubEntityTraits, QvGiDrawableTraits, u"QvGiSubEntityTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiMaterialTraits, QvGiDrawableTraits, u"QvGiMaterialTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiLayerTraits, QvGiDrawableTraits, u"QvGiLayerTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiLinetypeTraits, QvGiDrawableTraits, u"QvGiLinetypeTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiTextStyleTraits, QvGiDrawableTraits, u"QvGiTextStyleTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiViewportTraits, QvGiDrawableTraits, u"QvGiViewportTraits")
