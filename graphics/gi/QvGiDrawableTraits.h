#pragma once
#include "database/ids/QvDbObjectId.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiLinetypeData.h"
#include "graphics/gi/QvGiMaterialTexture.h"
#include "runtime/EntityColor.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

class QvGePlane;
class QvGiTextStyle;

// The attributes that a drawable sets before it draws, and the traits of lights.
class QvGiDrawableTraits : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiDrawableTraits);
};

// The palette index a packed entity colour is drawn with: its index for an index colour,
// 7 for the foreground; -1 for a true colour, drawn by its red, green and blue. Inline:
// devices ask it for every entity they draw.
inline int paletteIndexOf(std::uint32_t packedColor)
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

// How the faces of the geometry that follows are filled.
enum QvGiFillKind : int
{
  kFillAlways = 1,
  kFillNever = 2,
};

// Bits of SubEntityTraitsRecord::flags.
enum QvGiTraitsFlag : std::uint32_t
{
  // The layer is off, or not plotted while plotting.
  kTraitsHidden = 0x1,
  // The layer is frozen or not shown in the view.
  kTraitsNotShown = 0x2,
};

// Lineweight values that defer to something else.
enum QvGiLineweightRule : std::int32_t
{
  kGiLineweightByLayer = -1,
  kGiLineweightByBlock = -2,
  kGiLineweightDefault = -3,
};

// Plot style reference kinds; any other value names the style by its id.
enum QvGiPlotStyleRule : std::int32_t
{
  kGiPlotStyleByLayer = 0,
  kGiPlotStyleByBlock = 1,
  kGiPlotStyleById = 2,
};

// How a material is laid onto the faces that follow: the projection, tiling and
// automatic-transform kinds and the mapping's transform. The default stands for no
// mapping of its own.
struct QvGiMapper
{
  std::int32_t projection = 1;
  std::int32_t tiling = 1;
  std::int32_t autoTransform = 1;
  QvGeMatrix4x4 transform;
};

// One map channel of a material: an image file (source 1), a procedural texture (source 2)
// or neither. The texture is shared with the map's copies. The sample drawings give a new
// map projection 2: their DWG forms hold 2 where their DXF twins leave the group out.
struct QvGiMaterialMap
{
  enum Source : std::int32_t
  {
    kNoMap = 0,
    kImageFile = 1,
    kProcedural = 2,
  };
  static constexpr std::int32_t kDefaultProjection = 2;
  static QvGiMapper newMapper()
  {
    QvGiMapper mapper;
    mapper.projection = kDefaultProjection;
    return mapper;
  }

  std::int32_t source = kImageFile;
  QvString fileName;
  double blendFactor = 1.0;
  QvGiMapper mapper = newMapper();
  QvSmartPtr<QvGiMaterialTexture> texture;
};

// The sub-entity traits a traits implementation keeps, and the resolved copy the
// conveyor reads back as the effective traits. The colour is a packed EntityColor word;
// by-layer and by-block values stay as given until resolved.
struct SubEntityTraitsRecord
{
  std::uint32_t flags = 0;
  std::uint32_t color = std::uint32_t(kColorForeground) << 24;
  QvDbObjectId layerId;
  QvDbObjectId linetypeId;
  std::int32_t fillKind = kFillNever;
  std::int32_t lineweight = 0;
  double linetypeScale = 1.0;
  double thickness = 0.0;
  std::int32_t plotStyleType = kGiPlotStyleById;
  QvDbObjectId plotStyleId;
  QvDbObjectId materialId;

  void reset() { *this = SubEntityTraitsRecord(); }
  bool operator==(const SubEntityTraitsRecord&) const = default;
  bool hidden() const { return (flags & kTraitsHidden) != 0; }
  bool notShown() const { return (flags & kTraitsNotShown) != 0; }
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
  // The plane of the filled geometry that follows, null for none: a view then fills it
  // only where it faces the viewer. Kept by the implementations that honour it.
  virtual void setFillBasePlane(const QvGePlane*) {}
  virtual void setLwValue(std::int32_t lineweight) = 0;
  virtual void setDashScale(double linetypeScale) = 0;
  virtual void setExtrusionDepth(double thickness) = 0;
  virtual void setPlotStyleRef(int type, const QvDbObjectId& plotStyleId) = 0;
  virtual void setMaterialId(const QvDbObjectId& materialId) = 0;
  // Null for no mapping of its own. Kept by the implementations that honour it.
  virtual void setMaterialMapping(const QvGiMapper*) {}

  // The index of the packed colour (the nearest one of a true colour).
  virtual std::int16_t colorIndex() const = 0;
  virtual std::uint32_t packedColor() const = 0;
  virtual QvDbObjectId layerId() const = 0;
  virtual QvDbObjectId linetypeId() const = 0;
  virtual std::int32_t lwValue() const = 0;
  virtual double dashScale() const = 0;
  virtual double extrusionDepth() const = 0;
  virtual int plotStyleType() const = 0;
  virtual QvDbObjectId plotStyleRefId() const = 0;
  virtual int fillKind() const = 0;
  // False, the plane untouched, when no fill plane is set.
  virtual bool fillBasePlane(QvGePlane&) const { return false; }
  virtual QvDbObjectId materialId() const = 0;
  // Null when no mapping is set.
  virtual const QvGiMapper* materialMapping() const { return nullptr; }
};

// What a material sets when it is asked for its drawable attributes.
class QvGiMaterialTraits : public QvGiDrawableTraits
{
  QV_DECLARE_MEMBERS(QvGiMaterialTraits);

  virtual void setAmbient(const QvGiMaterialColor& color) = 0;
  virtual void setDiffuse(const QvGiMaterialColor& color, const QvGiMaterialMap& map) = 0;
  virtual void setSpecular(const QvGiMaterialColor& color, const QvGiMaterialMap& map, double gloss) = 0;
  virtual void setReflection(const QvGiMaterialMap& map) = 0;
  virtual void setOpacity(double percentage, const QvGiMaterialMap& map) = 0;
  virtual void setBump(const QvGiMaterialMap& map) = 0;
  virtual void setRefraction(double index, const QvGiMaterialMap& map) = 0;
};

// Bits of the flags a layer's drawable attributes return.
enum QvGiLayerFlag : std::uint32_t
{
  // Layer zero: inside a block its entities take the layer of the block.
  kLayerTakesBlockLayer = 0x200,
  kLayerFrozenFlag = 0x400,
  kLayerOffFlag = 0x800,
  kLayerPlottable = 0x1000,
};

// What a layer sets when it is asked for its drawable attributes.
class QvGiLayerTraits : public QvGiDrawableTraits
{
  QV_DECLARE_MEMBERS(QvGiLayerTraits);

  virtual std::uint32_t color() const = 0;
  virtual std::int32_t lineweight() const = 0;
  virtual QvDbObjectId linetypeId() const = 0;
  virtual std::int32_t plotStyleType() const = 0;
  virtual QvDbObjectId plotStyleId() const = 0;
  virtual void setColor(std::uint32_t packedColor) = 0;
  virtual void setLineweight(std::int32_t lineweight) = 0;
  virtual void setLinetypeId(const QvDbObjectId& linetypeId) = 0;
  virtual void setPlotStyle(std::int32_t type, const QvDbObjectId& plotStyleId) = 0;
};

// What a linetype record fills when it is asked for its pattern.
class QvGiLinetypeTraits : public QvGiDrawableTraits
{
  QV_DECLARE_MEMBERS(QvGiLinetypeTraits);

  // The sum of the absolute element lengths unless a length was set.
  virtual double patternLength() = 0;
  virtual QvArray<LinetypeDashRecord> dashes() const = 0;
  virtual double scale() const { return 1.0; }
  // Shares the array; a linetype given this way is read again on the next request.
  virtual void setDashes(const QvArray<LinetypeDashRecord>& dashes) = 0;
  virtual void setScale(double scale) = 0;
  // A length within 1e-10 of zero counts as not set.
  virtual void setPatternLength(double length) = 0;
};

// What a text style record fills when it is asked for its style.
class QvGiTextStyleTraits : public QvGiDrawableTraits
{
  QV_DECLARE_MEMBERS(QvGiTextStyleTraits);

  virtual void textStyle(QvGiTextStyle& style) const = 0;
  virtual void setTextStyle(const QvGiTextStyle& style) = 0;
};

// What a linetype record's setDrawableAttributes answers for the linetypes that stand
// for another or for none, leaving the traits untouched.
enum QvGiLinetypeKind : std::uint32_t
{
  kGiLinetypeByBlock = 0x200,
  kGiLinetypeByLayer = 0x400,
  kGiLinetypeContinuous = 0x800,
};

class QvGiViewportTraits : public QvGiDrawableTraits
{
  QV_DECLARE_MEMBERS(QvGiViewportTraits);
};
