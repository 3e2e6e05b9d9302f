#include "database/core/QvDbColor.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbPropertyUtils.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "FilingTestSupport.h"
#include "runtime/QvMemoryStream.h"

#include <functional>

namespace {

class FileFormFiler : public QvDbDwgCopyFiler
{
public:
  using QvDbDwgCopyFiler::QvDbDwgCopyFiler;
  int filerKind() const override { return kFileFiler; }
};

class EntityTest : public FilingTest
{
protected:
  void SetUp() override
  {
    FilingTest::SetUp();
    m_database = makeFilingDatabase();
  }
  void TearDown() override
  {
    m_database.release();
    FilingTest::TearDown();
  }

  QvDbObjectId layer(const char16_t* name) const
  {
    return symbolTableRecordId(m_database->databaseImpl()->layerTableId, name);
  }
  QvDbObjectId linetype(const char16_t* name) const
  {
    return symbolTableRecordId(m_database->databaseImpl()->linetypeTableId, name);
  }
  // An entity with every common property away from its default.
  QvSmartPtr<TestEntity> dressedEntity()
  {
    QvSmartPtr<TestEntity> entity = addEntity(m_database.get());
    dressEntity(entity.get());
    return entity;
  }

  QvSmartPtr<QvDbDatabase> m_database;
};

TEST_F(EntityTest, NewEntitiesHaveTheDefaultProperties)
{
  QvSmartPtr<TestEntity> entity = addEntity(m_database.get());
  EXPECT_TRUE(entity->fullColor().isByLayer());
  EXPECT_EQ(entity->linetypeScale(), 1.0);
  EXPECT_EQ(entity->lineWeight(), -1);
  EXPECT_EQ(entity->visibility(), 0);
  EXPECT_TRUE(entity->castsShadows());
  EXPECT_TRUE(entity->receivesShadows());
  EXPECT_EQ(entity->plotStyleType(), 0);
  EXPECT_TRUE(entity->graphicsChanged());
  EXPECT_EQ(entity->getLayerId(), layer(u"0"));
  EXPECT_EQ(entity->entityImpl()->layerId, layer(u"0"));
  QvSmartPtr<TestEntity> loose = TestEntity::makeObject();
  EXPECT_TRUE(loose->getLayerId().isNullId());

  entity->setVisibility(2);
  EXPECT_EQ(entity->visibility(), 0);
  EXPECT_EQ(entity->setLayerByName(u"Missing"), eKeyNotFound);
  EXPECT_EQ(entity->setLinetypeByName(u"Missing"), eInvalidSymbolTableName);
  EXPECT_EQ(loose->setLayerByName(u"0"), eNoDatabase);
  EXPECT_EQ(errorCodeOf([&] { entity->setColorIndex(258); }), eInvalidInput);
  EXPECT_EQ(entity->setLayerByName(u"walls"), eOk);
  EXPECT_EQ(entity->getLayerId(), layer(u"Walls"));
  EXPECT_TRUE(entity->entityTrueQuery());

  // The write check comes before the name is looked up; a table id of another class is
  // the not-that-kind error.
  QvDbObjectId& layers = m_database->databaseImpl()->layerTableId;
  const QvDbObjectId kept = layers;
  layers = m_database->namedObjectsDictionaryId();
  EXPECT_EQ(errorCodeOf([&] { entity->setLayerByName(u"0"); }), eNotThatKindOfClass);
  layers = kept;
  const QvDbObjectId id = entity->objectImpl()->objectId();
  entity = nullptr;
  const QvSmartPtr<TestEntity> readOnly(id.openObjectOrThrow(kForRead));
  const std::function<void()> setters[] = {
      [&] { readOnly->setLayerByName(u"NoSuchLayer"); }, [&] { readOnly->setLinetypeByName(u"NoSuchLinetype"); },
      [&] { readOnly->setPlotStyleByName(u"NoSuchStyle"); }, [&] { readOnly->setMaterialByName(u"NoSuchMaterial"); }};
  for (const auto& setter : setters)
    EXPECT_EQ(errorCodeOf(setter), eNotOpenForWrite);
}

TEST_F(EntityTest, NamedColoursShareOneColourObject)
{
  QvCmColor named;
  named.setRGB(255, 0, 0);
  named.setNames(u"Signal", u"Book");
  QvSmartPtr<TestEntity> first = addEntity(m_database.get());
  QvSmartPtr<TestEntity> second = addEntity(m_database.get());
  first->setColor(named);
  second->setColor(named);
  const QvDbObjectId colorId = first->entityImpl()->colorObjectId;
  ASSERT_FALSE(colorId.isNullId());
  EXPECT_EQ(second->entityImpl()->colorObjectId, colorId);
  EXPECT_EQ(first->colorIndex(), 1);
  EXPECT_EQ(first->fullColor(), named);
  EXPECT_EQ(first->getColor().word(), 0xC2FF0000u);
  first->setColorIndex(3);
  EXPECT_TRUE(first->entityImpl()->colorObjectId.isNullId());

  // In R2004 form the colour goes out as its object's reference, not as a word.
  QvDbDwgCopyFiler filer(m_database.get());
  filer.setDwgVersion(kDwgR2004, 0);
  second->writeDwg(&filer);
  filer.rewind();
  QvSmartPtr<TestEntity> copy = addEntity(m_database.get());
  copy->readDwg(&filer);
  EXPECT_EQ(copy->entityImpl()->colorObjectId, colorId);
}

TEST_F(EntityTest, CopiesKeepWhatTheirVersionHolds)
{
  QvSmartPtr<TestEntity> source = dressedEntity();
  source->entityImpl()->savedGraphics = QvBinaryData{1, 2, 3};
  struct Case
  {
    int version;
    bool trueColor;
    bool transparency;
    bool lineweightAndFlags;
  };
  const Case cases[] = {
      {kDwgR14, false, false, false},
      {kDwgR2000, false, false, true},
      {kDwgR2004, true, true, true},
      {kDwgR2007, true, true, true},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.version);
    QvSmartPtr<TestEntity> copy = copyThroughFiler(source.get(), entry.version);
    EXPECT_EQ(copy->getLayerId(), layer(u"Walls"));
    EXPECT_EQ(copy->getLinetypeId(), linetype(u"Dashed"));
    EXPECT_EQ(copy->linetypeScale(), 2.5);
    EXPECT_EQ(copy->visibility(), 1);
    EXPECT_EQ(copy->savedGraphics(), source->savedGraphics());
    EXPECT_EQ(describe(copy->getXData().get()), describe(source->getXData().get()));
    if (entry.trueColor)
      EXPECT_EQ(copy->fullColor(), source->fullColor());
    else
      EXPECT_EQ(copy->fullColor().colorWord(), 0xC3000000u | std::uint32_t(source->colorIndex()));
    EXPECT_EQ(copy->transparency(), entry.transparency ? 0x02000080u : 0u);
    EXPECT_EQ(copy->lineWeight(), entry.lineweightAndFlags ? 35 : -1);
    EXPECT_EQ(copy->castsShadows(), !entry.lineweightAndFlags);
    EXPECT_EQ(copy->plotStyleType(), entry.lineweightAndFlags ? 2 : 0);
  }
}

TEST_F(EntityTest, FileFormCarriesNeighbourLinksOnce)
{
  QvSmartPtr<TestEntity> entity = addEntity(m_database.get());
  const std::uint64_t own = entity->selfId().handleOf();
  const QvDbObjectId previous = m_database->idFromHandle(own - 1, true);
  const QvDbObjectId next = m_database->idFromHandle(own + 1, true);
  entity->entityImpl()->setNeighbourLinks(previous, next);
  FileFormFiler first(m_database.get());
  first.setDwgVersion(kDwgR2000, 0);
  entity->writeDwgData(&first);
  FileFormFiler second(m_database.get());
  second.setDwgVersion(kDwgR2000, 0);
  entity->writeDwgData(&second);
  EXPECT_EQ(second.tellBits() - first.tellBits(), 2 * int(sizeof(std::uintptr_t)));

  // Reading the adjacent form finds the neighbours by the entity's own handle.
  first.rewind();
  entity->readDwgData(&first);
  EXPECT_EQ(entity->linkedPreviousEntityId(), previous);
  EXPECT_EQ(entity->linkedNextEntityId(), next);
}

TEST_F(EntityTest, FileFormRepairsUnknownLayersAndLinetypes)
{
  QvSmartPtr<TestEntity> entity = dressedEntity();
  entity->setLineWeight(kLineweightByDefault);
  entity->entityImpl()->layerId = m_database->idFromHandle(0xFFF0, true);
  FileFormFiler filer(m_database.get());
  entity->writeDwgData(&filer);
  filer.rewind();
  QvSmartPtr<TestEntity> read = addEntity(m_database.get());
  read->readDwgData(&filer);
  EXPECT_EQ(read->getLayerId(), layer(u"0"));
  EXPECT_EQ(read->getLinetypeId(), linetype(u"Dashed"));
  EXPECT_EQ(read->lineWeight(), kLineweightByDefault);
  EXPECT_EQ(read->plotStyleType(), 2);
}

TEST_F(EntityTest, DxfEntityPartWritesAndReadsTheProperties)
{
  QvSmartPtr<TestEntity> source = dressedEntity();
  QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
  QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  controller->setStream(stream.get());
  controller->setDatabase(m_database.get());
  QvSmartPtr<QvDbAsciiDxfFilerImpl> filer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
  filer->setController(controller.get());
  source->writeDxfData(filer.get());
  filer->writeString(0, u"EOF");
  std::string text(stream->size(), '\0');
  stream->toStart();
  stream->readBlock(text.data(), std::uint32_t(text.size()));
  EXPECT_NE(text.find("100\r\nAcDbEntity\r\n  8\r\nWalls\r\n  6\r\nDashed\r\n"), std::string::npos);
  EXPECT_NE(text.find(" 62\r\n"), std::string::npos);
  EXPECT_NE(text.find("420\r\n   706590\r\n"), std::string::npos);

  stream->toStart();
  QvSmartPtr<TestEntity> read = addEntity(m_database.get());
  EXPECT_EQ(read->readDxfData(filer.get()), eOk);
  EXPECT_EQ(read->getLayerId(), layer(u"Walls"));
  EXPECT_EQ(read->getLinetypeId(), linetype(u"Dashed"));
  EXPECT_EQ(read->fullColor().colorWord(), source->fullColor().colorWord());
  EXPECT_EQ(read->transparency(), source->transparency());
  EXPECT_EQ(read->linetypeScale(), 2.5);
  EXPECT_EQ(read->lineWeight(), 35);
  EXPECT_EQ(read->visibility(), 1);
  EXPECT_EQ(read->plotStyleType(), 2);
  EXPECT_FALSE(read->castsShadows());
}

TEST_F(EntityTest, DxfOwnersNamedByTheFileAreKept)
{
  const std::string text = "5\nAB\n330\n1F\n100\nAcDbEntity\n8\nMissing\n6\nMissing\n60\n2\n0\nEOF\n";
  QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
  stream->writeBlock(text.data(), std::uint32_t(text.size()));
  stream->toStart();
  QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  controller->setStream(stream.get());
  controller->setDatabase(m_database.get());
  QvSmartPtr<QvDbAsciiDxfFilerImpl> filer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
  filer->setController(controller.get());
  QvSmartPtr<TestEntity> read = addEntity(m_database.get());
  EXPECT_EQ(read->readDxfData(filer.get()), eOk);
  EXPECT_EQ(read->ownerIdChecked().handleOf().value(), 0x1Fu);
  // Unknown names fall back to layer "0" and the "ByLayer" linetype; any 60 not 0 hides.
  EXPECT_EQ(read->getLayerId(), layer(u"0"));
  EXPECT_EQ(read->getLinetypeId(), linetype(u"ByLayer"));
  EXPECT_EQ(read->visibility(), 1);
}

TEST_F(EntityTest, EntityPartCopiesAcrossDatabases)
{
  QvSmartPtr<TestEntity> source = dressedEntity();
  QvSmartPtr<TestEntity> loose = TestEntity::makeObject();
  QvDbEntity::copyEntityPartFrom(source.get(), loose.get());
  EXPECT_EQ(loose->objectImpl()->database(), m_database.get());
  EXPECT_EQ(loose->getLayerId(), layer(u"Walls"));
  EXPECT_EQ(loose->lineWeight(), 35);
  EXPECT_TRUE(loose->getXData().isNull());

  QvSmartPtr<QvDbDatabase> other = makeFilingDatabase();
  EXPECT_EQ(source->setPropertiesFromDatabase(other.get()), eWrongDatabase);
  EXPECT_EQ(loose->setPropertiesFromDatabase(nullptr), eOk);
  EXPECT_EQ(loose->lineWeight(), -1);
}

TEST_F(EntityTest, RecordsByPositionAndAcadData)
{
  const QvDbObjectId fallback = layer(u"0");
  EXPECT_EQ(layerIdAt(m_database.get(), 1, fallback), layer(u"Walls"));
  EXPECT_EQ(layerIdAt(m_database.get(), 99, fallback), fallback);
  EXPECT_EQ(layerIdAt(m_database.get(), -1, fallback), fallback);
  EXPECT_EQ(layerIndexOf(m_database.get(), layerIdAt(m_database.get(), 1, fallback)), 1);

  QvSmartPtr<TestEntity> entity = addEntity(m_database.get());
  addAcadXData(entity.get(), newResBufString(1000, u"first").get());
  addAcadXData(entity.get(), newResBufInt16(1070, 2).get());
  EXPECT_EQ(describe(entity->getXData(u"ACAD").get()),
            (std::vector<std::string>{"1001:ACAD", "1000:first", "1070:2"}));
}

TEST(PropertyUtilsTest, LineweightsAndTheirFileIndexes)
{
  // The round-trip and proxy form: a lineweight outside the table is index 0.
  for (std::int32_t lineweight : {0, 7, 12, 212, -4})
    EXPECT_EQ(lineweightToIndex(lineweight), 0) << lineweight;
  EXPECT_EQ(lineweightToIndex(211), 23);
  EXPECT_EQ(lineweightToIndex(-1), 29);
  EXPECT_EQ(lineweightToIndex(-2), 30);
  EXPECT_EQ(lineweightToIndex(-3), 31);
  for (std::uint8_t index : {29, 24, 200})
    EXPECT_EQ(indexToLineweight(index), -1) << int(index);
  EXPECT_EQ(indexToLineweight(31), -3);
  EXPECT_EQ(indexToLineweight(23), 211);
  const std::int32_t listed[] = {0,  5,  9,   13,  15,  18,  20,  25,  30,  35, 40, 50, 53, 60,
                                 70, 80, 90, 100, 106, 120, 140, 158, 200, 211, -1, -2, -3};
  for (std::int32_t lineweight : listed) {
    EXPECT_EQ(indexToLineweight(lineweightToIndex(lineweight)), lineweight);
    EXPECT_EQ(lineWeightFromIndex(lineWeightToIndex(lineweight)), lineweight);
  }

  // The DWG form: a lineweight outside the table has no index; 24 to 27 and indexes out
  // of range read as 0, 28 and 29 as ByLayer.
  for (std::int32_t lineweight : {7, 12, 212, -4})
    EXPECT_EQ(lineWeightToIndex(lineweight), -1) << lineweight;
  EXPECT_EQ(lineWeightToIndex(0), 0);
  EXPECT_EQ(lineWeightToIndex(-1), 29);
  const struct
  {
    std::int16_t index;
    std::int16_t lineweight;
  } reads[] = {{23, 211}, {24, 0}, {25, 0}, {27, 0}, {28, -1}, {29, -1}, {30, -2}, {31, -3}, {32, 0}, {-1, 0}};
  for (const auto& read : reads)
    EXPECT_EQ(lineWeightFromIndex(read.index), read.lineweight) << read.index;
}

}
