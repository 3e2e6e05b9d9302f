#pragma once
#include "runtime/QvRxClass.h"

// The attributes that a drawable sets before it draws, and the traits of lights.
class QvGiDrawableTraits : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiDrawableTraits);
};

class QvGiSubEntityTraits : public QvGiDrawableTraits
{
  QV_DECLARE_MEMBERS(QvGiSubEntityTraits);
};

class QvGiMaterialTraits : public QvGiDrawableTraits
{
  QV_DECLARE_MEMBERS(QvGiMaterialTraits);
};

class QvGiLayerTraits : public QvGiDrawableTraits
{
  QV_DECLARE_MEMBERS(QvGiLayerTraits);
};

class QvGiLinetypeTraits : public QvGiDrawableTraits
{
  QV_DECLARE_MEMBERS(QvGiLinetypeTraits);
};

class QvGiTextStyleTraits : public QvGiDrawableTraits
{
  QV_DECLARE_MEMBERS(QvGiTextStyleTraits);
};

class QvGiLightTraits : public QvGiDrawableTraits
{
  QV_DECLARE_MEMBERS(QvGiLightTraits);
};

class QvGiViewportTraits : public QvGiDrawableTraits
{
  QV_DECLARE_MEMBERS(QvGiViewportTraits);
};

class QvGiStandardLightTraits : public QvGiLightTraits
{
  QV_DECLARE_MEMBERS(QvGiStandardLightTraits);
};

class QvGiPointLightTraits : public QvGiStandardLightTraits
{
  QV_DECLARE_MEMBERS(QvGiPointLightTraits);
};

class QvGiSpotLightTraits : public QvGiStandardLightTraits
{
  QV_DECLARE_MEMBERS(QvGiSpotLightTraits);
};

class QvGiDistantLightTraits : public QvGiStandardLightTraits
{
  QV_DECLARE_MEMBERS(QvGiDistantLightTraits);
};
