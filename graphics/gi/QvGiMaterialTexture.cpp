#include "graphics/gi/QvGiMaterialTexture.h"

QV_DEFINE_RTTI_MEMBERS(QvGiMaterialTexture, QvRxObject, u"QvGiMaterialTexture")
QV_DEFINE_RTTI_MEMBERS(QvGiProceduralTexture, QvGiMaterialTexture, u"QvGiProceduralTexture")
QV_DEFINE_MEMBERS(QvGiWoodTexture, QvGiProceduralTexture, u"QvGiWoodTexture")
QV_DEFINE_MEMBERS(QvGiMarbleTexture, QvGiProceduralTexture, u"QvGiMarbleTexture")
