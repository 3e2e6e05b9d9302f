#include "database/conversion/QvDbIdMapping.h"
#include "database/conversion/QvDbVersionConversion.h"
#include "database/core/QvDbXrecord.h"
#include "database/core/QvResBuf.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/host/QvDwgVersion.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/dimension/QvDbDimensionKinds.h"
#include "entities/table/QvDbTable.h"
#include "entities/text/QvDbArcAlignedText.h"
#include "entities/text/QvDbAttribute.h"
#include "entities/tolerance/QvDbFcf.h"
#include "EntityTestSupport.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace {

// Whether the entity of the id is still one of the class: a replaced entity hands its id
// to what took its place, or is erased when its drawing makes nothing.
bool stillOfClass(const QvDbObjectId& id, const QvString& className)
{
  const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead);
  return object && object->classOf()->className() == className;
}

struct EntityCase
{
  const char* sample;
  const char16_t* className;
  int target;
  bool keep;
  int flag;
  bool kept;
};

const EntityCase kEntityCases[] = {
    // R12 has no MText and no tolerance frames.
    {"example_2007.dxf", u"AcDbMText", kDwgVersionAC1009, true, 0, false},
    {"example_2007.dxf", u"AcDbMText", kDwgVersionAC1012, true, 0, true},
    {"example_2007.dxf", u"AcDbFcf", kDwgVersionAC1009, true, 0, false},
    {"example_2007.dxf", u"AcDbFcf", kDwgVersionAC1012, true, 0, true},
    // Releases before R13 have no leaders and no proxies.
    {"2010/Leader.dxf", u"AcDbLeader", kDwgVersionAC1011, true, 0, false},
    {"2010/Leader.dxf", u"AcDbLeader", kDwgVersionAC1012, true, 0, true},
    {"r14/Leader.dxf", u"AcDbProxyEntity", kDwgVersionAC1009, true, 0, false},
    {"r14/Leader.dxf", u"AcDbProxyEntity", kDwgVersionAC1012, true, 0, true},
    // Arc-length dimensions and tables of 2004 reach R13 to 2000 only through round-trip
    // data of a DWG conversion.
    {"example_2007.dxf", u"AcDbArcDimension", kDwgVersionAC1018, false, 0, true},
    {"example_2007.dxf", u"AcDbArcDimension", kDwgVersionAC1015, true, 0, true},
    {"example_2007.dxf", u"AcDbArcDimension", kDwgVersionAC1015, true, 1, false},
    {"example_2007.dxf", u"AcDbArcDimension", kDwgVersionAC1015, false, 0, false},
    {"example_2007.dxf", u"AcDbArcDimension", kDwgVersionAC1009, true, 0, false},
    {"example_2007.dxf", u"AcDbTable", kDwgVersionAC1018, false, 0, true},
    {"example_2007.dxf", u"AcDbTable", kDwgVersionAC1015, true, 0, true},
    {"example_2007.dxf", u"AcDbTable", kDwgVersionAC1015, true, 1, false},
    {"example_2007.dxf", u"AcDbTable", kDwgVersionAC1014, false, 0, false},
    {"example_2007.dxf", u"AcDbTable", kDwgVersionAC1009, true, 0, false},
};

class EntityConversionDownTest : public EntityTest
{
protected:
  QvSmartPtr<QvDbDatabase> readWithRoundTrip(const char* sample, bool keep)
  {
    QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(sample);
    drawing->hostServices()->setSAVEROUNDTRIP(keep);
    return drawing;
  }
  static std::vector<QvDbObjectId> idsOfClass(QvDbDatabase* drawing, const QvString& className)
  {
    std::vector<QvDbObjectId> ids;
    for (const QvDbObjectId& id : blockEntityIds(drawing))
      if (stillOfClass(id, className))
        ids.push_back(id);
    return ids;
  }
};

} // namespace

TEST_F(EntityConversionDownTest, EntitiesAnOlderReleaseCannotHoldAreReplacedByTheirExplosion)
{
  for (const EntityCase& c : kEntityCases) {
    const QvString className(c.className);
    SCOPED_TRACE(className.toUtf8() + " to " + std::to_string(c.target) + (c.keep ? " keeping" : " dropping") +
                 " flag " + std::to_string(c.flag));
    const QvSmartPtr<QvDbDatabase> drawing = readWithRoundTrip(c.sample, c.keep);
    const std::vector<QvDbObjectId> ids = idsOfClass(drawing.get(), className);
    ASSERT_FALSE(ids.empty());
    convertDatabaseVersion(drawing.get(), c.target, c.flag);
    for (const QvDbObjectId& id : ids)
      EXPECT_EQ(stillOfClass(id, className), c.kept);
  }
}

TEST_F(EntityConversionDownTest, ATableBecomesAPlainReferenceToItsBlock)
{
  const QvSmartPtr<QvDbDatabase> drawing = readWithRoundTrip("example_2007.dxf", false);
  const std::vector<QvDbObjectId> ids = idsOfClass(drawing.get(), u"AcDbTable");
  ASSERT_EQ(ids.size(), 1u);
  QvDbObjectId block;
  QvGePoint3d position;
  QvDbObjectId owner;
  {
    const QvSmartPtr<QvDbTable> table(ids[0].openObjectOrThrow(kForRead).get());
    block = table->blockTableRecord();
    position = table->position();
    owner = table->ownerIdChecked();
  }
  ASSERT_FALSE(block.isNullId());
  convertDatabaseVersion(drawing.get(), kDwgVersionAC1015, 0);
  const QvSmartPtr<QvDbObject> replaced = ids[0].openObjectOrThrow(kForRead);
  EXPECT_EQ(replaced->classOf(), QvDbBlockReference::classDescriptor());
  const QvSmartPtr<QvDbBlockReference> reference(replaced.get());
  EXPECT_EQ(reference->blockTableRecord(), block);
  EXPECT_TRUE(reference->position().coincides(position));
  EXPECT_EQ(reference->ownerIdChecked(), owner);
}

TEST_F(EntityConversionDownTest, TableStylesAreDroppedOrKeepTheirFormatsInTheRoundTripRecord)
{
  struct StyleCase
  {
    int target;
    int flag;
    bool inDictionary;
    bool record;
  };
  const StyleCase cases[] = {
      {kDwgVersionAC1018, 0, true, true},
      {kDwgVersionAC1015, 0, true, true},
      // A DXF conversion drops the style; R12 walks no dictionary and leaves it.
      {kDwgVersionAC1015, 1, false, false},
      {kDwgVersionAC1009, 0, true, false},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.target) + " flag " + std::to_string(c.flag));
    const QvSmartPtr<QvDbDatabase> drawing = readWithRoundTrip("example_2007.dxf", true);
    const QvSmartPtr<QvDbDictionary> styles(drawing->tableStyleDictionaryId(false).openObjectOrThrow(kForRead).get());
    const QvDbObjectId style = styles->findEntryId(u"Standard");
    ASSERT_FALSE(style.isNullId());
    convertDatabaseVersion(drawing.get(), c.target, c.flag);
    EXPECT_EQ(styles->findEntryId(u"Standard") == style, c.inDictionary);
    const QvSmartPtr<QvDbObject> object = style.openObjectOrThrow(kForWrite);
    const QvSmartPtr<QvDbDictionary> extension(kQvNoCheck, object->extensionDictionaryId().fetchObject(kForRead).get());
    const QvSmartPtr<QvDbXrecord> record(
        kQvNoCheck, extension ? extension->openEntry(u"ACAD_XREC_ROUNDTRIP", kForRead).get() : nullptr);
    ASSERT_EQ(record != nullptr, c.record);
    if (!record)
      continue;
    const QvSmartPtr<QvResBuf> data = record->dataChain();
    EXPECT_EQ(data->restype(), 102);
    EXPECT_EQ(data->getString(), QvString(u"ACAD_ROUNDTRIP_PRE2007_TABLESTYLE"));
    // Three rows of data type, unit type and format.
    int items = 0;
    for (const QvResBuf* item = data.get(); item; item = item->nextInChain())
      ++items;
    EXPECT_EQ(items, 10);
  }
}

TEST_F(EntityConversionDownTest, AReferencesLockedAttributeKeepsItsLockInExtendedDataBefore2007)
{
  const QvSmartPtr<QvDbDatabase> drawing = readWithRoundTrip("example_r12.dxf", true);
  QvDbObjectId referenceId;
  QvDbObjectId attributeId;
  for (const QvDbObjectId& id : idsOfClass(drawing.get(), u"AcDbBlockReference")) {
    const QvSmartPtr<QvDbBlockReference> reference(id.openObjectOrThrow(kForRead).get());
    if (const QvSmartPtr<QvDbObjectIterator> it = reference->attributeIterator(); !it->done()) {
      referenceId = id;
      attributeId = it->objectId();
      break;
    }
  }
  ASSERT_FALSE(attributeId.isNullId());
  {
    const QvSmartPtr<QvDbAttribute> attribute(attributeId.openObjectOrThrow(kForWrite).get());
    static_cast<QvDbAttributeImpl*>(attribute->objectImpl())->setLockPosition(true);
  }
  // The reference's hook, as the conversion's walk of the block runs it.
  {
    const QvSmartPtr<QvDbObject> reference = referenceId.openObjectOrThrow(kForWrite);
    reference->objectImpl()->writeRoundTripData(reference.get(), 0, kDwgR2004);
  }
  const QvSmartPtr<QvDbAttribute> attribute(attributeId.openObjectOrThrow(kForRead).get());
  const QvSmartPtr<QvResBuf> kept = attribute->getXData(u"AcDbAttr");
  ASSERT_TRUE(kept);
  ASSERT_TRUE(kept->next() && kept->next()->next());
  EXPECT_EQ(kept->next()->next()->getInt16(), 1);
}

TEST_F(EntityConversionDownTest, ArcAlignedTextBeforeR13BecomesItsCharacters)
{
  for (const int target : {kDwgVersionAC1009, kDwgVersionAC1011, kDwgVersionAC1012}) {
    SCOPED_TRACE(target);
    const QvSmartPtr<QvDbDatabase> drawing = readWithRoundTrip("example_2007.dxf", true);
    QvSmartPtr<QvDbArcAlignedText> text = QvDbArcAlignedText::instantiate();
    QvDbArcAlignedTextImpl* d = text->impl();
    d->radius = 10.0;
    d->startAngle = 0.0;
    d->endAngle = std::numbers::pi;
    d->textSize = 1.0;
    d->contents = u"ARC";
    QvDbObjectId id;
    {
      const QvSmartPtr<QvDbBlockTableRecord> model(drawing->modelSpaceRecordId().openObjectOrThrow(kForWrite).get());
      id = model->appendEntity(text.get());
    }
    text = nullptr;
    convertDatabaseVersion(drawing.get(), target, 0);
    EXPECT_EQ(stillOfClass(id, u"AcDbArcAlignedText"), target >= kDwgVersionAC1012);
  }
}

TEST_F(EntityConversionDownTest, TextsOfFramesAndDimensionsGoToTheCodePageBefore2007)
{
  const QvSmartPtr<QvDbDatabase> drawing = readWithRoundTrip("example_2007.dxf", true);
  // U+0416 is not in the drawing's code page: older files hold its escape.
  const QvString text(u"A\u0416");
  const QvSmartPtr<QvDbObject> frame = idsOfClass(drawing.get(), u"AcDbFcf").at(0).openObjectOrThrow(kForWrite);
  QvDbFcf::cast(frame.get())->setText(text);
  const QvSmartPtr<QvDbObject> dimension =
      idsOfClass(drawing.get(), u"AcDbRotatedDimension").at(0).openObjectOrThrow(kForWrite);
  QvDbDimension::cast(dimension.get())->dimensionImpl()->userText = text;
  for (const QvDbObject* object : {frame.get(), dimension.get()}) {
    SCOPED_TRACE(object->classOf()->className().toUtf8());
    const std::string current = dxfOf(object, DxfForm::text, kDwgVersionAC1021);
    const std::string older = dxfOf(object, DxfForm::text, kDwgVersionAC1018);
    EXPECT_NE(current.find("\r\n  1\r\nA\xD0\x96\r\n"), std::string::npos) << current;
    EXPECT_NE(older.find("\r\n  1\r\nA\\U+0416\r\n"), std::string::npos) << older;
  }
  EXPECT_EQ(std::string(QvDbDimension::cast(dimension.get())->dimensionImpl()->encodedUserText().text()), "A\\U+0416");
}

// A dimension cloned without its block record loses the mark that its block serves it
// alone; cloned with it, the mark stays.
TEST_F(EntityConversionDownTest, AClonedDimensionKeepsItsSingleReferenceOnlyWithItsBlock)
{
  for (const bool blockCloned : {false, true}) {
    SCOPED_TRACE(blockCloned);
    const QvSmartPtr<QvDbDatabase> source = readWithRoundTrip("example_2007.dxf", true);
    const QvDbObjectId dimensionId = idsOfClass(source.get(), u"AcDbRotatedDimension").at(0);
    QvDbObjectId owner;
    {
      const QvSmartPtr<QvDbDimension> dimension(dimensionId.openObjectOrThrow(kForRead).get());
      ASSERT_TRUE(dimension->isSingleReferenceBlock());
      owner = dimension->ownerIdChecked();
    }
    QvStaticRxObject<QvDbIdMappingImpl> mapping(source.get(), m_database.get(), kCloneWblockObjects);
    QvDbDatabase::mapDatabaseRoots(mapping);
    const QvSmartPtr<QvDbObject> clone = dimensionId.openObjectOrThrow(kForRead)->wblockCloneInto(mapping);
    // The roots map model space to model space as cloned; here it stays behind unless
    // the case clones it, and the clone is placed into the other drawing's model space.
    QvDbIdPair blockPair;
    blockPair.key = owner;
    ASSERT_TRUE(mapping.lookup(blockPair));
    blockPair.isCloned = blockCloned;
    mapping.assign(blockPair);
    QvDbIdPair pair;
    pair.key = dimensionId;
    ASSERT_TRUE(mapping.lookup(pair));
    const QvSmartPtr<QvDbObject> model = m_database->modelSpaceRecordId().openObjectOrThrow(kForWrite);
    pair.value.openObjectOrThrow(kForWrite)->moveToNewOwner(pair, model.get(), mapping);
    EXPECT_EQ(QvDbDimension::cast(clone.get())->isSingleReferenceBlock(), blockCloned);
  }
}
