#include "objects/render/QvDbMaterial.h"

#include "database/core/QvDwgFieldIo.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/core/QvResBuf.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/core/QvDbXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "objects/render/QvRenderRecords.h"

#include <type_traits>

QV_DEFINE_MEMBERS_WITH(QvDbMaterial, QvDbObject, u"AcDbMaterial", &QvDbMaterial::createInstance,
                       (QvClassFilingData{23, 14, 0x400, u"MATERIAL", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbMaterial, QvDbMaterialImpl)

namespace {

constexpr const char16_t* kMaterialMarker = u"AcDbMaterial";
constexpr const char16_t* kRoundTripGroup = u"MATERIAL";
constexpr int kGroupKeyCode = 102;
// The DWG kind of a map of source 2 without a procedural texture: read back as none.
constexpr std::int16_t kNoTextureKind = -1;
constexpr int kMatrixEntries = 16;

QvSmartPtr<QvGiProceduralTexture> newTexture(int kind)
{
  if (kind == QvGiProceduralTexture::kWood)
    return QvGiWoodTexture::makeThroughClass();
  if (kind == QvGiProceduralTexture::kMarble)
    return QvGiMarbleTexture::makeThroughClass();
  return QvSmartPtr<QvGiProceduralTexture>();
}

QvSmartPtr<QvGiProceduralTexture> proceduralOf(const MaterialMap& map)
{
  return QvGiProceduralTexture::cast(map.texture.get());
}

// The reals of a texture in filing order: the wood has three, the marble two.
int realCount(const QvGiProceduralTexture* texture)
{
  return texture->textureKind() == QvGiProceduralTexture::kWood ? 3 : 2;
}

double realOf(const QvGiProceduralTexture* texture, int index)
{
  if (index == 0)
    return texture->firstValue();
  if (index == 1)
    return texture->secondValue();
  return static_cast<const QvGiWoodTexture*>(texture)->thirdValue();
}

void setRealOf(QvGiProceduralTexture* texture, int index, double value)
{
  if (index == 0)
    texture->setFirstValue(value);
  else if (index == 1)
    texture->setSecondValue(value);
  else if (QvGiWoodTexture* wood = QvGiWoodTexture::cast(texture).get())
    wood->setThirdValue(value);
}

// ---- DWG ----

void readColorRecord(QvDbDwgFiler* filer, MaterialColor& color)
{
  color.method = filer->readUInt8();
  color.factor = filer->readDouble();
  if (color.method == 1)
    color.color = EntityColor(std::uint32_t(filer->readInt32()));
}

void writeColorRecord(QvDbDwgFiler* filer, const MaterialColor& color)
{
  filer->writeUInt8(std::uint8_t(color.method));
  filer->writeDouble(color.factor);
  if (color.method == 1)
    filer->writeInt32(std::int32_t(color.color.word()));
}

void readTextureRecord(QvDbDwgFiler* filer, MaterialMap& map)
{
  const QvSmartPtr<QvGiProceduralTexture> texture = newTexture(filer->readInt16());
  if (texture) {
    MaterialColor first;
    MaterialColor second;
    readColorRecord(filer, first);
    readColorRecord(filer, second);
    texture->setFirstColor(first);
    texture->setSecondColor(second);
    for (int i = 0; i < realCount(texture.get()); ++i)
      setRealOf(texture.get(), i, filer->readDouble());
  }
  map.texture = texture;
}

void writeTextureRecord(QvDbDwgFiler* filer, const MaterialMap& map)
{
  const QvSmartPtr<QvGiProceduralTexture> texture = proceduralOf(map);
  if (!texture) {
    filer->writeInt16(kNoTextureKind);
    return;
  }
  filer->writeInt16(std::int16_t(texture->textureKind()));
  writeColorRecord(filer, texture->firstColor());
  writeColorRecord(filer, texture->secondColor());
  for (int i = 0; i < realCount(texture.get()); ++i)
    filer->writeDouble(realOf(texture.get(), i));
}

void readMapRecord(QvDbDwgFiler* filer, MaterialMap& map)
{
  map.blendFactor = filer->readDouble();
  map.mapper.projection = filer->readUInt8();
  map.mapper.tiling = filer->readUInt8();
  map.mapper.autoTransform = filer->readUInt8();
  for (int i = 0; i < kMatrixEntries; ++i)
    map.mapper.transform(i / 4, i % 4) = filer->readDouble();
  map.source = filer->readUInt8();
  if (map.source == MaterialMap::kImageFile)
    map.fileName = filer->readString();
  else if (map.source == MaterialMap::kProcedural)
    readTextureRecord(filer, map);
}

void writeMapRecord(QvDbDwgFiler* filer, const MaterialMap& map)
{
  filer->writeDouble(map.blendFactor);
  filer->writeUInt8(std::uint8_t(map.mapper.projection));
  filer->writeUInt8(std::uint8_t(map.mapper.tiling));
  filer->writeUInt8(std::uint8_t(map.mapper.autoTransform));
  for (int i = 0; i < kMatrixEntries; ++i)
    filer->writeDouble(map.mapper.transform(i / 4, i % 4));
  filer->writeUInt8(std::uint8_t(map.source));
  if (map.source == MaterialMap::kImageFile)
    filer->writeString(map.fileName);
  else if (map.source == MaterialMap::kProcedural)
    writeTextureRecord(filer, map);
}

template <class Io, class Color> void fileColor(Io& io, Color& color)
{
  io.dwg(
      [&](auto* filer) {
        if constexpr (!std::is_const_v<Color>)
          readColorRecord(filer, color);
      },
      [&](auto* filer) { writeColorRecord(filer, color); });
}

template <class Io, class Map> void fileMap(Io& io, Map& map)
{
  io.dwg(
      [&](auto* filer) {
        if constexpr (!std::is_const_v<Map>)
          readMapRecord(filer, map);
      },
      [&](auto* filer) { writeMapRecord(filer, map); });
}

struct MaterialDwgFields
{
  template <class Io, class Impl> void operator()(Io& io, Impl& d) const
  {
    io.string(d.name);
    io.string(d.description);
    fileColor(io, d.ambient);
    fileColor(io, d.diffuseColor);
    fileMap(io, d.diffuseMap);
    fileColor(io, d.specularColor);
    fileMap(io, d.specularMap);
    io.real(d.specularGloss);
    fileMap(io, d.reflectionMap);
    io.real(d.opacityPercentage);
    fileMap(io, d.opacityMap);
    fileMap(io, d.bumpMap);
    io.real(d.refractionIndex);
    fileMap(io, d.refractionMap);
    if (io.version() > kDwgR2004) {
      io.real(d.real148);
      io.real(d.real149);
      io.real(d.real468);
      io.int32(d.int93);
      io.int32(d.int94);
      io.int32(d.byte282);
    }
  }
};

// ---- DXF ----

struct ColorCodes
{
  MaterialColor QvDbMaterialImpl::*color;
  int method;
  int factor;
  int value;
};

constexpr ColorCodes kColorCodes[] = {
    {&QvDbMaterialImpl::ambient, 70, 40, 90},
    {&QvDbMaterialImpl::diffuseColor, 71, 41, 91},
    {&QvDbMaterialImpl::specularColor, 76, 45, 92},
};

// The groups of a map, in their written order.
struct MapCodes
{
  MaterialMap QvDbMaterialImpl::*map;
  int blend;
  int source;
  int fileName;
  int projection;
  int tiling;
  int autoTransform;
  int matrix;
};

constexpr MapCodes kMapCodes[] = {
    {&QvDbMaterialImpl::diffuseMap, 42, 72, 3, 73, 74, 75, 43},
    {&QvDbMaterialImpl::specularMap, 46, 77, 4, 78, 79, 170, 47},
    {&QvDbMaterialImpl::reflectionMap, 48, 171, 6, 172, 173, 174, 49},
    {&QvDbMaterialImpl::opacityMap, 141, 175, 7, 176, 177, 178, 142},
    {&QvDbMaterialImpl::bumpMap, 143, 179, 8, 270, 271, 272, 144},
    {&QvDbMaterialImpl::refractionMap, 146, 273, 9, 274, 275, 276, 147},
};

// The groups of the diffuse map's procedural texture: its kind, each colour's method,
// factor and value, and the reals.
constexpr int kTextureKindCode = 277;
struct TextureCodes
{
  int kind;
  int methods[2];
  int factors[2];
  int values[2];
  int reals[3];
};

constexpr TextureCodes kWoodCodes{QvGiProceduralTexture::kWood, {278, 279}, {460, 461}, {95, 96}, {462, 463, 464}};
// The marble's first real comes in the group of its second colour's factor, after that colour.
constexpr TextureCodes kMarbleCodes{QvGiProceduralTexture::kMarble, {280, 281}, {465, 466}, {97, 98}, {466, 467, 0}};

const TextureCodes& codesOf(const QvGiProceduralTexture* texture)
{
  return texture->textureKind() == QvGiProceduralTexture::kWood ? kWoodCodes : kMarbleCodes;
}

void writeColorGroups(QvDbDxfFiler* filer, const MaterialColor& color, const ColorCodes& codes)
{
  filer->writeInt16IfNotDefault(codes.method, std::int16_t(color.method), 0);
  filer->writeDoubleIfNotDefault(codes.factor, color.factor, 1.0);
  if (color.method == 1)
    filer->writeInt32(codes.value, std::int32_t(color.color.word()));
}

// A texture's colours always carry their method and factor, so that the marble's doubled
// group reads back unambiguously; their value counts, and is written, with method 1 only.
void writeTextureGroups(QvDbDxfFiler* filer, const QvGiProceduralTexture* texture)
{
  const TextureCodes& codes = codesOf(texture);
  filer->writeInt16(kTextureKindCode, std::int16_t(texture->textureKind()));
  const MaterialColor* colors[] = {&texture->firstColor(), &texture->secondColor()};
  for (int i = 0; i < 2; ++i) {
    if (codes.kind == QvGiProceduralTexture::kWood)
      filer->writeInt16(codes.methods[i], std::int16_t(colors[i]->method));
    else
      filer->writeUInt8(codes.methods[i], std::uint8_t(colors[i]->method));
    filer->writeDouble(codes.factors[i], colors[i]->factor);
    if (colors[i]->method == 1)
      filer->writeInt32(codes.values[i], std::int32_t(colors[i]->color.word()));
  }
  for (int i = 0; i < realCount(texture); ++i)
    filer->writeDoubleIfNotDefault(codes.reals[i], realOf(texture, i), 0.0);
}

void writeMapGroups(QvDbDxfFiler* filer, const MaterialMap& map, const MapCodes& codes, bool withTexture)
{
  filer->writeDoubleIfNotDefault(codes.blend, map.blendFactor, 1.0);
  const bool refraction = codes.map == &QvDbMaterialImpl::refractionMap;
  filer->writeInt16IfNotDefault(codes.source, std::int16_t(map.source),
                                refraction ? MaterialMap::kNoMap : MaterialMap::kImageFile);
  filer->writeStringIfSet(codes.fileName, map.fileName);
  filer->writeInt16IfNotDefault(codes.projection, std::int16_t(map.mapper.projection), MaterialMap::kDefaultProjection);
  filer->writeInt16IfNotDefault(codes.tiling, std::int16_t(map.mapper.tiling), 1);
  filer->writeInt16IfNotDefault(codes.autoTransform, std::int16_t(map.mapper.autoTransform), 1);
  if (!map.mapper.transform.equalWithin(QvGeMatrix4x4::identityMatrix)) {
    for (int i = 0; i < kMatrixEntries; ++i)
      filer->writeDouble(codes.matrix, map.mapper.transform(i / 4, i % 4));
  }
  if (withTexture) {
    if (const QvSmartPtr<QvGiProceduralTexture> texture = proceduralOf(map))
      writeTextureGroups(filer, texture.get());
  }
}

// The first entry was met in the group just read; the others must follow in groups of the
// same code within the record. A matrix cut short is the identity, the group after it
// left for the caller.
void readMatrixGroups(QvDbDxfFiler* filer, int code, QvGeMatrix4x4& matrix)
{
  QvGeMatrix4x4 read;
  read(0, 0) = filer->readDouble();
  int entries = 1;
  while (entries < kMatrixEntries && !filer->atFieldsEnd()) {
    if (filer->nextCode() != code) {
      filer->pushBackItem();
      break;
    }
    read(entries / 4, entries % 4) = filer->readDouble();
    ++entries;
  }
  matrix = entries == kMatrixEntries ? read : QvGeMatrix4x4::identityMatrix;
}

// One group of the diffuse map's procedural texture; false when the code is none of them.
// Groups of a texture the map does not hold are passed over.
bool readTextureGroup(QvDbDxfFiler* filer, int code, int previousCode, MaterialMap& map)
{
  if (code == kTextureKindCode) {
    map.texture = newTexture(filer->readInt16());
    return true;
  }
  QvGiProceduralTexture* texture = proceduralOf(map).get();
  for (const TextureCodes* codes : {&kWoodCodes, &kMarbleCodes}) {
    const bool ours = texture && texture->textureKind() == codes->kind;
    for (int i = 0; i < 2; ++i) {
      // The marble's second factor comes right after its second method.
      const bool factorHere =
          code == codes->factors[i] && (code != codes->reals[0] || previousCode == codes->methods[1]);
      if (code != codes->methods[i] && !factorHere && code != codes->values[i])
        continue;
      if (!ours)
        return true;
      MaterialColor color = i == 0 ? texture->firstColor() : texture->secondColor();
      if (code == codes->methods[i])
        color.method = codes->kind == QvGiProceduralTexture::kWood ? filer->readUInt16() : filer->readUInt8();
      else if (factorHere)
        color.factor = filer->readDouble();
      else
        color.color = EntityColor(std::uint32_t(filer->readInt32()));
      if (i == 0)
        texture->setFirstColor(color);
      else
        texture->setSecondColor(color);
      return true;
    }
    for (int i = 0; i < 3; ++i) {
      if (code == 0 || code != codes->reals[i])
        continue;
      if (ours && i < realCount(texture))
        setRealOf(texture, i, filer->readDouble());
      return true;
    }
  }
  return false;
}

bool readMapGroup(QvDbDxfFiler* filer, int code, MaterialMap& map, const MapCodes& codes)
{
  if (code == codes.blend)
    map.blendFactor = filer->readDouble();
  else if (code == codes.source)
    map.source = filer->readInt16();
  else if (code == codes.fileName)
    map.fileName = filer->readString();
  else if (code == codes.projection)
    map.mapper.projection = filer->readInt16();
  else if (code == codes.tiling)
    map.mapper.tiling = filer->readInt16();
  else if (code == codes.autoTransform)
    map.mapper.autoTransform = filer->readInt16();
  else if (code == codes.matrix)
    readMatrixGroups(filer, code, map.mapper.transform);
  else
    return false;
  return true;
}

bool readColorGroup(QvDbDxfFiler* filer, int code, MaterialColor& color, const ColorCodes& codes)
{
  if (code == codes.method)
    color.method = filer->readInt16();
  else if (code == codes.factor)
    color.factor = filer->readDouble();
  else if (code == codes.value)
    color.color = EntityColor(std::uint32_t(filer->readInt32()));
  else
    return false;
  return true;
}

bool sameTexture(const QvGiMaterialTexture* a, const QvGiMaterialTexture* b)
{
  if (!a || !b)
    return a == b;
  const QvSmartPtr<QvGiProceduralTexture> first = QvGiProceduralTexture::cast(a);
  const QvSmartPtr<QvGiProceduralTexture> second = QvGiProceduralTexture::cast(b);
  if (!first || !second)
    return a == b;
  if (!first->sameTextureKind(second.get()) || !sameMaterialColor(first->firstColor(), second->firstColor()) ||
      !sameMaterialColor(first->secondColor(), second->secondColor()))
    return false;
  for (int i = 0; i < realCount(first.get()); ++i)
    if (realOf(first.get(), i) != realOf(second.get(), i))
      return false;
  return true;
}

} // namespace

bool sameMaterialColor(const MaterialColor& a, const MaterialColor& b)
{
  return a.method == b.method && a.factor == b.factor && (a.method != 1 || a.color.word() == b.color.word());
}

bool sameMaterialMap(const MaterialMap& a, const MaterialMap& b)
{
  return a.source == b.source && a.fileName == b.fileName && a.blendFactor == b.blendFactor &&
         a.mapper.projection == b.mapper.projection && a.mapper.tiling == b.mapper.tiling &&
         a.mapper.autoTransform == b.mapper.autoTransform &&
         a.mapper.transform.equalWithin(b.mapper.transform, geZeroTolerance) &&
         sameTexture(a.texture.get(), b.texture.get());
}

std::uint32_t QvDbMaterial::setDrawableAttributes(QvGiDrawableTraits* traits) const
{
  requireReadAccess();
  QvGiMaterialTraits* material = QvGiMaterialTraits::cast(traits).get();
  if (!material)
    return 0;
  const QvDbMaterialImpl* d = impl();
  material->setAmbient(d->ambient);
  material->setDiffuse(d->diffuseColor, d->diffuseMap);
  material->setSpecular(d->specularColor, d->specularMap, d->specularGloss);
  material->setReflection(d->reflectionMap);
  material->setOpacity(d->opacityPercentage, d->opacityMap);
  material->setBump(d->bumpMap);
  material->setRefraction(d->refractionIndex, d->refractionMap);
  return 0;
}

int QvDbMaterial::readDwgData(QvDbDwgFiler* filer)
{
  requireWriteAccess();
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  readDwgFields<MaterialDwgFields>(filer, *impl());
  return eOk;
}

void QvDbMaterial::writeDwgData(QvDbDwgFiler* filer) const
{
  requireReadAccess();
  QvDbObject::writeDwgData(filer);
  writeDwgFields<MaterialDwgFields>(filer, std::as_const(*impl()));
}

int QvDbMaterial::readDxfData(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kMaterialMarker))
    return eOk;
  QvDbMaterialImpl* d = impl();
  int previousCode = 0;
  while (!filer->atFieldsEnd()) {
    const int code = filer->nextCode();
    bool taken = readTextureGroup(filer, code, previousCode, d->diffuseMap);
    for (const ColorCodes& codes : kColorCodes)
      taken = taken || readColorGroup(filer, code, d->*codes.color, codes);
    for (const MapCodes& codes : kMapCodes)
      taken = taken || readMapGroup(filer, code, d->*codes.map, codes);
    previousCode = code;
    if (taken)
      continue;
    switch (code) {
    case 1:
      d->name = filer->readString();
      break;
    case 2:
      d->description = filer->readString();
      break;
    case 44:
      d->specularGloss = filer->readDouble();
      break;
    case 140:
      d->opacityPercentage = filer->readDouble();
      break;
    case 145:
      d->refractionIndex = filer->readDouble();
      break;
    case 148:
      d->real148 = filer->readDouble();
      break;
    case 149:
      d->real149 = filer->readDouble();
      break;
    case 468:
      d->real468 = filer->readDouble();
      break;
    case 93:
      d->int93 = filer->readInt32();
      break;
    case 94:
      d->int94 = filer->readInt32();
      break;
    case 282:
      d->byte282 = filer->readUInt8();
      break;
    default:
      break;
    }
  }
  return eOk;
}

void QvDbMaterial::writeDxfData(QvDbDxfFiler* filer) const
{
  requireReadAccess();
  QvDbObject::writeDxfData(filer);
  const QvDbMaterialImpl* d = impl();
  const bool newer = filer->dwgVersion() > kDwgR2004;
  filer->writeSubclassMarker(kMaterialMarker);
  filer->writeString(1, d->name);
  filer->writeStringIfSet(2, d->description);
  writeColorGroups(filer, d->ambient, kColorCodes[0]);
  writeColorGroups(filer, d->diffuseColor, kColorCodes[1]);
  writeMapGroups(filer, d->diffuseMap, kMapCodes[0], newer);
  filer->writeDoubleIfNotDefault(44, d->specularGloss, 0.5);
  writeColorGroups(filer, d->specularColor, kColorCodes[2]);
  writeMapGroups(filer, d->specularMap, kMapCodes[1], false);
  writeMapGroups(filer, d->reflectionMap, kMapCodes[2], false);
  filer->writeDoubleIfNotDefault(140, d->opacityPercentage, 1.0);
  writeMapGroups(filer, d->opacityMap, kMapCodes[3], false);
  writeMapGroups(filer, d->bumpMap, kMapCodes[4], false);
  filer->writeDoubleIfNotDefault(145, d->refractionIndex, 1.0);
  writeMapGroups(filer, d->refractionMap, kMapCodes[5], false);
  if (!newer)
    return;
  filer->writeDoubleIfNotDefault(148, d->real148, 0.0);
  filer->writeDoubleIfNotDefault(149, d->real149, 0.0);
  filer->writeDoubleIfNotDefault(468, d->real468, 0.0);
  filer->writeInt32IfNotDefault(93, d->int93, 0);
  filer->writeInt32IfNotDefault(94, d->int94, 127);
  filer->writeUInt8IfNotDefault(282, std::uint8_t(d->byte282), 0);
}

// ---- Round trip ----

void QvDbMaterialImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::writeRoundTripData(object, mode, version);
  if (version > kDwgR2004)
    return;
  if (version >= kFirstRoundTripVersion && roundTripKept(database())) {
    QvResBufChainBuilder chain;
    chain.append(newResBufString(kGroupKeyCode, kRoundTripGroup));
    chain.append(newResBufDouble(148, real148));
    chain.append(newResBufDouble(149, real149));
    chain.append(newResBufDouble(149, real468));
    chain.append(newResBufInt32(93, int93));
    chain.append(newResBufInt32(94, int94));
    chain.append(newResBufInt8(282, std::int8_t(byte282)));
    chain.append(newResBufInt16(72, std::int16_t(diffuseMap.source)));
    const QvSmartPtr<QvGiProceduralTexture> texture = proceduralOf(diffuseMap);
    if (diffuseMap.source == MaterialMap::kProcedural && texture) {
      const bool wood = texture->textureKind() == QvGiProceduralTexture::kWood;
      chain.append(newResBufInt16(kTextureKindCode, std::int16_t(texture->textureKind())));
      // Wood: 278, 140, 95 and 279, 141, 96 for its colours, 142 to 144 its reals;
      // marble: 280, 145, 97 and 281, 146, 98, 147 and 148.
      const int methods[2] = {wood ? 278 : 280, wood ? 279 : 281};
      const int factors[2] = {wood ? 140 : 145, wood ? 141 : 146};
      const int values[2] = {wood ? 95 : 97, wood ? 96 : 98};
      const MaterialColor* colors[] = {&texture->firstColor(), &texture->secondColor()};
      for (int i = 0; i < 2; ++i) {
        chain.append(wood ? newResBufInt16(methods[i], std::int16_t(colors[i]->method))
                          : newResBufInt8(methods[i], std::int8_t(colors[i]->method)));
        chain.append(newResBufDouble(factors[i], colors[i]->factor));
        chain.append(newResBufInt32(values[i], std::int32_t(colors[i]->color.word())));
      }
      for (int i = 0; i < realCount(texture.get()); ++i)
        chain.append(newResBufDouble((wood ? 142 : 147) + i, realOf(texture.get(), i)));
    }
    for (const MapCodes& codes : kMapCodes) {
      if (codes.map != &QvDbMaterialImpl::diffuseMap)
        chain.append(newResBufInt16(codes.source, std::int16_t((this->*codes.map).source)));
    }
    object->extensionXrecord(kRoundTripXrecordKey, 1)->setDataChain(chain.head().get());
  }
  if (diffuseMap.source == MaterialMap::kProcedural) {
    object->requireWriteAccess();
    diffuseMap.source = MaterialMap::kImageFile;
  }
}

void QvDbMaterialImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::readRoundTripData(object, mode, version);
  QvRoundTripXrecord xrecord(object);
  if (!xrecord.exists())
    return;
  const std::size_t first = xrecord.findGroup(kRoundTripGroup);
  const std::vector<QvSmartPtr<QvResBuf>>& items = xrecord.items();
  if (first >= items.size() || !xrecord.followedBy(first, {148, 149, 149, 93, 94, 282, 72}))
    return;
  std::size_t at = first + 1;
  real148 = items[at++]->getDouble();
  real149 = items[at++]->getDouble();
  real468 = items[at++]->getDouble();
  int93 = items[at++]->getInt32();
  int94 = items[at++]->getInt32();
  byte282 = std::uint8_t(items[at++]->getInt8());
  diffuseMap.source = items[at++]->getInt16();
  if (diffuseMap.source == MaterialMap::kProcedural) {
    QvSmartPtr<QvGiProceduralTexture> texture;
    for (; at < items.size(); ++at) {
      const QvResBuf& item = *items[at];
      const int code = item.restype();
      const bool wood = texture && texture->textureKind() == QvGiProceduralTexture::kWood;
      const bool marble = texture && !wood;
      const int second = (code == 96 || code == 98 || code == 141 || code == 146 || code == 279 || code == 281);
      if (code == kTextureKindCode) {
        texture = newTexture(item.getInt16());
        continue;
      }
      MaterialColor color = second ? (texture ? texture->secondColor() : MaterialColor())
                                   : (texture ? texture->firstColor() : MaterialColor());
      if ((wood && (code == 95 || code == 96)) || (marble && (code == 97 || code == 98)))
        color.color = EntityColor(std::uint32_t(item.getInt32()));
      else if ((wood && (code == 140 || code == 141)) || (marble && (code == 145 || code == 146)))
        color.factor = item.getDouble();
      else if (wood && (code == 278 || code == 279))
        color.method = std::uint16_t(item.getInt16());
      else if (marble && (code == 280 || code == 281))
        color.method = std::uint8_t(item.getInt8());
      else if (wood && code >= 142 && code <= 144) {
        setRealOf(texture.get(), code - 142, item.getDouble());
        continue;
      } else if (marble && (code == 147 || code == 148)) {
        setRealOf(texture.get(), code - 147, item.getDouble());
        continue;
      } else
        break;
      if (second)
        texture->setSecondColor(color);
      else
        texture->setFirstColor(color);
    }
    diffuseMap.texture = texture;
  }
  for (const MapCodes& codes : kMapCodes) {
    if (codes.map == &QvDbMaterialImpl::diffuseMap)
      continue;
    if (at >= items.size() || items[at]->restype() != codes.source)
      break;
    (this->*codes.map).source = items[at++]->getInt16();
  }
  xrecord.cut(first, at);
  xrecord.store();
}

// ---- Accessors ----

int QvDbMaterial::setName(const QvString& name)
{
  requireWriteAccess();
  QvDbMaterialImpl* d = impl();
  if (name == d->name)
    return eOk;
  if (QvDbDatabase* database = d->database()) {
    const QvSmartPtr<QvDbObject> owner = database->materialDictionaryId(true).openObjectOrThrow(kForWrite);
    const QvSmartPtr<QvDbDictionary> dictionary = QvDbDictionary::cast(owner.get());
    if (!dictionary)
      throw QvError(eNotThatKindOfClass);
    if (dictionary->has(name) || !dictionary->renameEntry(d->name, name))
      return eInvalidKey;
  }
  d->name = name;
  return eOk;
}

QvString QvDbMaterial::name() const
{
  requireReadAccess();
  return impl()->name;
}

void QvDbMaterial::setDescription(const QvString& description)
{
  requireWriteAccess();
  impl()->description = description;
}

QvString QvDbMaterial::description() const
{
  requireReadAccess();
  return impl()->description;
}

void QvDbMaterial::setAmbient(const MaterialColor& color)
{
  requireWriteAccess();
  impl()->ambient = color;
}

void QvDbMaterial::ambient(MaterialColor& color) const
{
  requireReadAccess();
  color = impl()->ambient;
}

void QvDbMaterial::setDiffuse(const MaterialColor& color, const MaterialMap& map)
{
  requireWriteAccess();
  impl()->diffuseColor = color;
  impl()->diffuseMap = map;
}

void QvDbMaterial::diffuse(MaterialColor& color, MaterialMap& map) const
{
  requireReadAccess();
  color = impl()->diffuseColor;
  map = impl()->diffuseMap;
}

void QvDbMaterial::setSpecular(const MaterialColor& color, const MaterialMap& map, double gloss)
{
  requireWriteAccess();
  impl()->specularColor = color;
  impl()->specularMap = map;
  impl()->specularGloss = gloss;
}

void QvDbMaterial::specular(MaterialColor& color, MaterialMap& map, double& gloss) const
{
  requireReadAccess();
  color = impl()->specularColor;
  map = impl()->specularMap;
  gloss = impl()->specularGloss;
}

void QvDbMaterial::setReflection(const MaterialMap& map)
{
  requireWriteAccess();
  impl()->reflectionMap = map;
}

void QvDbMaterial::reflection(MaterialMap& map) const
{
  requireReadAccess();
  map = impl()->reflectionMap;
}

void QvDbMaterial::setOpacity(double percentage, const MaterialMap& map)
{
  requireWriteAccess();
  impl()->opacityPercentage = percentage;
  impl()->opacityMap = map;
}

void QvDbMaterial::opacity(double& percentage, MaterialMap& map) const
{
  requireReadAccess();
  percentage = impl()->opacityPercentage;
  map = impl()->opacityMap;
}

void QvDbMaterial::setBump(const MaterialMap& map)
{
  requireWriteAccess();
  impl()->bumpMap = map;
}

void QvDbMaterial::bump(MaterialMap& map) const
{
  requireReadAccess();
  map = impl()->bumpMap;
}

void QvDbMaterial::setRefraction(double index, const MaterialMap& map)
{
  requireWriteAccess();
  impl()->refractionIndex = index;
  impl()->refractionMap = map;
}

void QvDbMaterial::refraction(double& index, MaterialMap& map) const
{
  requireReadAccess();
  index = impl()->refractionIndex;
  map = impl()->refractionMap;
}

double QvDbMaterial::real148() const
{
  requireReadAccess();
  return impl()->real148;
}

void QvDbMaterial::setReal148(double value)
{
  requireWriteAccess();
  impl()->real148 = value;
}

double QvDbMaterial::real149() const
{
  requireReadAccess();
  return impl()->real149;
}

void QvDbMaterial::setReal149(double value)
{
  requireWriteAccess();
  impl()->real149 = value;
}

double QvDbMaterial::real468() const
{
  requireReadAccess();
  return impl()->real468;
}

void QvDbMaterial::setReal468(double value)
{
  requireWriteAccess();
  impl()->real468 = value;
}

std::int32_t QvDbMaterial::int93() const
{
  requireReadAccess();
  return impl()->int93;
}

void QvDbMaterial::setInt93(std::int32_t value)
{
  requireWriteAccess();
  impl()->int93 = value;
}

std::int32_t QvDbMaterial::int94() const
{
  requireReadAccess();
  return impl()->int94;
}

void QvDbMaterial::setInt94(std::int32_t value)
{
  requireWriteAccess();
  impl()->int94 = value;
}

std::int32_t QvDbMaterial::byte282() const
{
  requireReadAccess();
  return impl()->byte282;
}

void QvDbMaterial::setByte282(std::int32_t value)
{
  requireWriteAccess();
  impl()->byte282 = value;
}
