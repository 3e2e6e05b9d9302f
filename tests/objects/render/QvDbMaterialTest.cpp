#include "database/core/QvDbXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "objects/render/QvDbMaterial.h"
#include "runtime/QvRxObject.h"
#include "RenderTestSupport.h"

// Materials: their DXF groups and defaults, maps with procedural textures through every
// form, matrices cut short, the round trip through older releases and renaming.

namespace {

class MaterialTest : public RenderTest
{
protected:
  // A diffuse map with a wood (kind 0) or marble texture of distinct values.
  static MaterialMap proceduralMap(int kind)
  {
    MaterialMap map;
    map.source = MaterialMap::kProcedural;
    map.blendFactor = 0.75;
    map.mapper.transform(0, 3) = 2.5;
    QvSmartPtr<QvGiProceduralTexture> texture;
    if (kind == QvGiProceduralTexture::kWood) {
      QvSmartPtr<QvGiWoodTexture> wood = QvGiWoodTexture::makeThroughClass();
      wood->setThirdValue(0.125);
      texture = wood;
    } else {
      texture = QvGiMarbleTexture::makeThroughClass();
    }
    texture->setFirstColor({1, 0.25, EntityColor(0xC2102030)});
    texture->setSecondColor({0, 0.5, EntityColor(0xC2405060)});
    texture->setFirstValue(0.5);
    texture->setSecondValue(1.5);
    map.texture = texture;
    return map;
  }
  static MaterialMap diffuseOf(const QvDbMaterial* material)
  {
    MaterialColor color;
    MaterialMap map;
    material->diffuse(color, map);
    return map;
  }
  // The xrecord of round-trip data, null when there is none.
  static QvSmartPtr<QvDbXrecord> roundTripRecord(const QvDbMaterial* material)
  {
    const QvDbObjectId dictionaryId = material->extensionDictionaryId();
    if (dictionaryId.isNullId())
      return QvSmartPtr<QvDbXrecord>();
    const QvSmartPtr<QvDbDictionary> dictionary(dictionaryId.openObjectOrThrow(kForRead));
    return QvSmartPtr<QvDbXrecord>(kQvNoCheck, dictionary->openEntry(u"ACAD_XREC_ROUNDTRIP", kForRead).get());
  }
};

TEST_F(MaterialTest, DxfLeavesOutWhatEqualsItsDefault)
{
  QvSmartPtr<QvDbMaterial> material = added<QvDbMaterial>();
  EXPECT_EQ(ownGroups(material.get(), "AcDbMaterial"), std::vector<std::string>{"1="});
  EXPECT_EQ(ownGroups(fromDxfText<QvDbMaterial>(dxfOf(material.get(), DxfForm::text)).get(), "AcDbMaterial"),
            std::vector<std::string>{"1="});

  // A refraction map is written with its source unless that is 0; a matrix within 1e-10
  // of the identity is not written.
  MaterialMap map;
  map.mapper.transform(1, 2) = 1e-10;
  material->setRefraction(1.0, map);
  EXPECT_EQ(ownGroups(material.get(), "AcDbMaterial"), (std::vector<std::string>{"1=", "273=     1"}));
}

TEST_F(MaterialTest, MatricesAreTakenByTheirCodeWithinTheRecord)
{
  std::string matrix15;
  for (int i = 0; i < 15; ++i)
    matrix15 += "43\n" + std::to_string(i == 0 ? 2.0 : 0.0) + "\n";
  const struct
  {
    const char* name;
    std::string groups;
    double first;
    double gloss;
  } cases[] = {
      {"whole", matrix15 + "43\n1.0\n44\n0.7\n", 2.0, 0.7},
      {"cut by another group", matrix15 + "44\n0.7\n", 1.0, 0.7},
      {"cut by the record's end", matrix15, 1.0, 0.5},
      {"cut by extended data", matrix15 + "1001\nACAD\n1000\nx\n", 1.0, 0.5},
  };
  for (const auto& c : cases) {
    const QvSmartPtr<QvDbMaterial> read = fromDxfText<QvDbMaterial>(
        "0\nMATERIAL\n5\n7A0\n100\nAcDbMaterial\n1\nCut\n" + c.groups + "0\nMATERIAL\n5\n7A1\n100\nAcDbMaterial\n");
    EXPECT_EQ(lastResult(), eOk) << c.name;
    const MaterialMap map = diffuseOf(read.get());
    EXPECT_EQ(map.mapper.transform(0, 0), c.first) << c.name;
    EXPECT_TRUE(map.mapper.transform.equalWithin(c.first == 1.0 ? QvGeMatrix4x4::identityMatrix : map.mapper.transform))
        << c.name;
    double gloss = 0.0;
    MaterialColor color;
    MaterialMap specular;
    read->specular(color, specular, gloss);
    EXPECT_EQ(gloss, c.gloss) << c.name;
    EXPECT_EQ(read->name().toUtf8(), "Cut") << c.name;
  }
}

TEST_F(MaterialTest, ProceduralMapsTravelThroughEveryForm)
{
  for (const int kind : {QvGiProceduralTexture::kWood, QvGiProceduralTexture::kMarble}) {
    SCOPED_TRACE(kind);
    QvSmartPtr<QvDbMaterial> material = added<QvDbMaterial>();
    material->setName(u"Textured");
    material->setDiffuse({1, 0.5, EntityColor(0xC2010203)}, proceduralMap(kind));
    material->setReal148(0.5);
    material->setInt94(0);
    const MaterialMap map = diffuseOf(material.get());
    EXPECT_TRUE(sameMaterialMap(diffuseOf(throughDwgFile(material.get(), kDwgR2004).get()), map));
    for (const QvSmartPtr<QvDbMaterial>& read : {throughDwgFile(material.get(), kDwgR2007), throughCopy(material.get()),
                                                 fromDxfText<QvDbMaterial>(dxfOf(material.get(), DxfForm::text))}) {
      EXPECT_TRUE(sameMaterialMap(diffuseOf(read.get()), map));
      EXPECT_TRUE(sameGroups(ownGroups(read.get(), "AcDbMaterial"), ownGroups(material.get(), "AcDbMaterial")));
    }
  }
  // 2004 files have no room for the six newer values: they keep their defaults.
  QvSmartPtr<QvDbMaterial> material = added<QvDbMaterial>();
  material->setReal148(0.5);
  material->setInt94(0);
  const QvSmartPtr<QvDbMaterial> read = throughDwgFile(material.get(), kDwgR2004);
  EXPECT_EQ(read->real148(), 0.0);
  EXPECT_EQ(read->int94(), 127);
}

TEST_F(MaterialTest, AProceduralMapWithoutItsTextureCopiesWhole)
{
  QvSmartPtr<QvDbMaterial> material = added<QvDbMaterial>();
  MaterialMap map;
  map.source = MaterialMap::kProcedural;
  material->setDiffuse(MaterialColor(), map);
  material->setBump(proceduralMap(QvGiProceduralTexture::kWood));
  material->setOpacity(0.25, MaterialMap());
  for (const QvSmartPtr<QvDbMaterial>& read :
       {throughDwgFile(material.get(), kDwgR2007), throughCopy(material.get())}) {
    EXPECT_TRUE(sameMaterialMap(diffuseOf(read.get()), map));
    double opacity = 0.0;
    MaterialMap opacityMap;
    read->opacity(opacity, opacityMap);
    EXPECT_EQ(opacity, 0.25);
  }
}

TEST_F(MaterialTest, OlderReleasesKeepTheProceduralMapAside)
{
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    m_database->hostServices()->setSAVEROUNDTRIP(keep);
    QvSmartPtr<QvDbMaterial> material = QvDbMaterial::makeObject();
    addToDrawing(material.get());
    const MaterialMap wood = proceduralMap(QvGiProceduralTexture::kWood);
    material->setDiffuse(MaterialColor(), wood);
    material->setReal468(0.0375);
    material->setInt94(5);
    MaterialMap specular;
    specular.source = MaterialMap::kNoMap;
    material->setSpecular(MaterialColor(), specular, 0.5);

    material->objectImpl()->writeRoundTripData(material.get(), 0, kDwgR2004);
    EXPECT_EQ(diffuseOf(material.get()).source, MaterialMap::kImageFile);
    const QvSmartPtr<QvDbXrecord> record = roundTripRecord(material.get());
    ASSERT_EQ(record != nullptr, keep);
    if (!keep)
      continue;
    const QvSmartPtr<QvResBuf> chain = record->dataChain();
    std::vector<int> codes;
    for (const QvResBuf* item = chain.get(); item; item = item->next().get())
      codes.push_back(item->restype());
    EXPECT_EQ(codes, (std::vector<int>{102, 148, 149, 149, 93,  94,  282, 72,  277, 278, 140, 95,
                                       279, 141, 96,  142, 143, 144, 77,  171, 175, 179, 273}));
    EXPECT_EQ(chain->getString().toUtf8(), "MATERIAL");
    EXPECT_EQ(chain->next()->next()->next()->getDouble(), 0.0375);

    // What the older file kept comes back, and the record goes.
    material->setReal468(0.0);
    material->setInt94(127);
    material->objectImpl()->readRoundTripData(material.get(), 0, kDwgR2004);
    EXPECT_TRUE(sameMaterialMap(diffuseOf(material.get()), wood));
    EXPECT_EQ(material->real468(), 0.0375);
    EXPECT_EQ(material->int94(), 5);
    MaterialColor color;
    double gloss = 0.0;
    material->specular(color, specular, gloss);
    EXPECT_EQ(specular.source, MaterialMap::kNoMap);
    EXPECT_FALSE(roundTripRecord(material.get()));
  }
}

TEST_F(MaterialTest, RenamingInADrawingRenamesTheDictionaryEntry)
{
  const QvSmartPtr<QvDbDictionary> materials(m_database->materialDictionaryId(true).openObjectOrThrow(kForWrite));
  QvSmartPtr<QvDbMaterial> stone = QvDbMaterial::makeObject();
  stone->setName(u"Stone");
  materials->setAt(u"Stone", stone.get());
  QvSmartPtr<QvDbMaterial> sand = QvDbMaterial::makeObject();
  sand->setName(u"Sand");
  materials->setAt(u"Sand", sand.get());
  EXPECT_EQ(stone->setName(u"Stone"), eOk);
  EXPECT_EQ(stone->setName(u"STONE"), eInvalidKey);
  EXPECT_EQ(stone->setName(u"sand"), eInvalidKey);
  EXPECT_EQ(stone->name().toUtf8(), "Stone");
  EXPECT_EQ(stone->setName(u"Granite"), eOk);
  EXPECT_EQ(stone->name().toUtf8(), "Granite");
  EXPECT_EQ(materials->getAt(u"Granite"), stone->objectImpl()->objectId());
  EXPECT_TRUE(materials->getAt(u"Stone").isNullId());
}

} // namespace

namespace {

// Material traits that note each call and keep what it was given.
class RecordingMaterialTraits : public QvGiMaterialTraits
{
public:
  void setAmbient(const QvGiMaterialColor& color) override { log += "ambient,", ambient = color; }
  void setDiffuse(const QvGiMaterialColor&, const QvGiMaterialMap& map) override { log += "diffuse,", diffuse = map; }
  void setSpecular(const QvGiMaterialColor&, const QvGiMaterialMap&, double value) override
  {
    log += "specular,", gloss = value;
  }
  void setReflection(const QvGiMaterialMap&) override { log += "reflection,"; }
  void setOpacity(double percentage, const QvGiMaterialMap&) override { log += "opacity,", opacity = percentage; }
  void setBump(const QvGiMaterialMap&) override { log += "bump,"; }
  void setRefraction(double index, const QvGiMaterialMap& map) override
  {
    log += "refraction,", refraction = index, refractionSource = map.source;
  }

  std::string log;
  QvGiMaterialColor ambient;
  QvGiMaterialMap diffuse;
  double gloss = 0.0;
  double opacity = 0.0;
  double refraction = 0.0;
  std::int32_t refractionSource = -1;
};

} // namespace

TEST_F(MaterialTest, MaterialTraitsTakeTheWholeDescriptionInOrder)
{
  const QvSmartPtr<QvDbMaterial> material = QvDbMaterial::makeObject();
  material->setAmbient({1, 0.5, EntityColor(0xC2010203)});
  material->setDiffuse({}, proceduralMap(QvGiProceduralTexture::kMarble));
  material->setSpecular({}, MaterialMap(), 0.7);
  material->setOpacity(0.4, MaterialMap());
  material->setRefraction(1.5, MaterialMap());

  QvStaticRxObject<RecordingMaterialTraits> traits;
  EXPECT_EQ(material->setDrawableAttributes(&traits), 0u);
  EXPECT_EQ(traits.log, "ambient,diffuse,specular,reflection,opacity,bump,refraction,");
  EXPECT_TRUE(sameMaterialColor(traits.ambient, {1, 0.5, EntityColor(0xC2010203)}));
  EXPECT_TRUE(sameMaterialMap(traits.diffuse, proceduralMap(QvGiProceduralTexture::kMarble)));
  EXPECT_EQ(traits.gloss, 0.7);
  EXPECT_EQ(traits.opacity, 0.4);
  EXPECT_EQ(traits.refraction, 1.5);
  EXPECT_EQ(traits.refractionSource, MaterialMap::kImageFile);
}
