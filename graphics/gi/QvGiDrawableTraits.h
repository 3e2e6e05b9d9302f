#pragma once
#include "database/ids/QvDbObjectId.h"
#include "runtime/EntityColor.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

// The attributes that a drawable sets before it draws, and the traits of lights.
class QvGiDrawableTraits : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiDrawableTraits);
};

// How the faces of the geometry that follows are filled.
enum QvGiFillKind : int
{
  kFillAlways = 1,
  kFillNever = 2,
};

// The values of the sub-entity traits. By-layer and by-block values are kept as given:
// resolving them is the consumer's task.
struct QvGiSubEntityTraitsData
{
  std::uint32_t packedColor = std::uint32_t(kColorByLayer) << 24;
  QvDbObjectId layerId;
  QvDbObjectId linetypeId;
  std::int32_t subentMarker = -1;
  int fillKind = kFillNever;
  std::int16_t lineweight = -1;
  double linetypeScale = 1.0;
  double thickness = 0.0;
  int plotStyleType = 0;
  QvDbObjectId plotStyleId;
  QvDbObjectId materialId;
};

// Colour, layer, linetype, lineweight, fill and the other traits of the geometry that a
// drawable sends next.
class QvGiSubEntityTraits : public QvGiDrawableTraits
{
  QV_DECLARE_MEMBERS(QvGiSubEntityTraits);

  // 0 ByBlock, 256 ByLayer, 1 to 255 and 257 an index; the packed colour follows.
  virtual void setColorIndex(std::int16_t index) = 0;
  virtual void setPackedColor(std::uint32_t packedColor) = 0;
  virtual void setLayerId(const QvDbObjectId& layerId) = 0;
  virtual void setLinetypeId(const QvDbObjectId& linetypeId) = 0;
  virtual void setSubentMarker(std::int32_t marker) = 0;
  virtual void setFillKind(int fillKind) = 0;
  virtual void setLwValue(std::int16_t lineweight) = 0;
  virtual void setDashScale(double linetypeScale) = 0;
  virtual void setExtrusionDepth(double thickness) = 0;
  virtual void setPlotStyleRef(int type, const QvDbObjectId& plotStyleId) = 0;
  virtual void setMaterialId(const QvDbObjectId& materialId) = 0;

  // The index of the packed colour (the nearest one of a true colour).
  virtual std::int16_t colorIndex() const = 0;
  virtual std::uint32_t packedColor() const = 0;
  virtual QvDbObjectId layerId() const = 0;
  virtual QvDbObjectId linetypeId() const = 0;
  virtual std::int16_t lwValue() const = 0;
  virtual double dashScale() const = 0;
  virtual double extrusionDepth() const = 0;
  virtual int plotStyleType() const = 0;
  virtual QvDbObjectId plotStyleId() const = 0;
  virtual int fillKind() const = 0;
  virtual QvDbObjectId materialId() const = 0;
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
