#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiDrawableTraits.h"

#include <cstdint>

// A colour of a material with its weight; its value counts only with method 1.
using MaterialColor = QvGiMaterialColor;

// One map channel: its source, its file or texture and how it is laid onto a surface.
using MaterialMap = QvGiMaterialMap;

// Value comparisons: colours by method, factor and (with method 1) word; maps with their textures' kinds
// and values, matrices exactly.
bool sameMaterialColor(const MaterialColor& a, const MaterialColor& b);
bool sameMaterialMap(const MaterialMap& a, const MaterialMap& b);

class QvDbMaterialImpl : public QvDbObjectImpl
{
public:
  QvDbMaterialImpl() { refractionMap.source = MaterialMap::kNoMap; }

  // For 2000 to 2004 with round-trip data kept: what those releases cannot hold goes to the
  // "ACAD_XREC_ROUNDTRIP" xrecord; a procedural diffuse map becomes an image map.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  // Takes that data back and erases the xrecord.
  void readRoundTripData(QvDbObject* object, int mode, int version) override;

  QvString name;
  QvString description;
  MaterialColor ambient;
  MaterialColor diffuseColor;
  MaterialMap diffuseMap;
  MaterialColor specularColor;
  MaterialMap specularMap;
  double specularGloss = 0.5;
  MaterialMap reflectionMap;
  MaterialMap opacityMap;
  double opacityPercentage = 1.0;
  MaterialMap bumpMap;
  MaterialMap refractionMap;
  double refractionIndex = 1.0;
  // Values of 2007 and later files, kept as read.
  double real148 = 0.0;
  double real149 = 0.0;
  double real468 = 0.0;
  std::int32_t int93 = 0;
  std::int32_t int94 = 127;
  std::int32_t byte282 = 0;
};

// A material of the drawing's material dictionary: colours, maps and values of how a
// surface is shaded. It draws nothing.
class QvDbMaterial : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbMaterial);
  QV_DECLARE_DB_FACTORY(QvDbMaterial);

  // In a database the material's dictionary entry is renamed too: eInvalidKey, changing
  // nothing, when the dictionary has the name already (in any letter case) or refuses it.
  int setName(const QvString& name);
  QvString name() const;
  void setDescription(const QvString& description);
  QvString description() const;
  void setAmbient(const MaterialColor& color);
  void ambient(MaterialColor& color) const;
  void setDiffuse(const MaterialColor& color, const MaterialMap& map);
  void diffuse(MaterialColor& color, MaterialMap& map) const;
  void setSpecular(const MaterialColor& color, const MaterialMap& map, double gloss);
  void specular(MaterialColor& color, MaterialMap& map, double& gloss) const;
  void setReflection(const MaterialMap& map);
  void reflection(MaterialMap& map) const;
  void setOpacity(double percentage, const MaterialMap& map);
  void opacity(double& percentage, MaterialMap& map) const;
  void setBump(const MaterialMap& map);
  void bump(MaterialMap& map) const;
  void setRefraction(double index, const MaterialMap& map);
  void refraction(double& index, MaterialMap& map) const;
  double real148() const;
  void setReal148(double value);
  double real149() const;
  void setReal149(double value);
  double real468() const;
  void setReal468(double value);
  std::int32_t int93() const;
  void setInt93(std::int32_t value);
  std::int32_t int94() const;
  void setInt94(std::int32_t value);
  std::int32_t byte282() const;
  void setByte282(std::int32_t value);

  // Material traits take the whole description but the values of newer files; 0.
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // Groups in any order; a map matrix cut short becomes the identity.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbMaterial(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }

private:
  QvDbMaterialImpl* impl() const { return static_cast<QvDbMaterialImpl*>(objectImpl()); }
};
