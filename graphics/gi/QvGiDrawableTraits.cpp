#include "graphics/gi/QvGiDrawableTraits.h"

int paletteIndexOf(std::uint32_t packedColor)
{
  switch (EntityColor(packedColor).colorMethod()) {
  case kColorByACI:
    return int(packedColor & 0xFFFF);
  case kColorForeground:
    return kColorIndexForeground;
  default:
    return -1;
  }
}

QV_DEFINE_RTTI_MEMBERS(QvGiDrawableTraits, QvRxObject, u"QvGiDrawableTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiSubEntityTraits, QvGiDrawableTraits, u"QvGiSubEntityTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiMaterialTraits, QvGiDrawableTraits, u"QvGiMaterialTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiLayerTraits, QvGiDrawableTraits, u"QvGiLayerTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiLinetypeTraits, QvGiDrawableTraits, u"QvGiLinetypeTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiTextStyleTraits, QvGiDrawableTraits, u"QvGiTextStyleTraits")
QV_DEFINE_RTTI_MEMBERS(QvGiViewportTraits, QvGiDrawableTraits, u"QvGiViewportTraits")
