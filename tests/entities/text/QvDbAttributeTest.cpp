#include "database/conversion/QvDbIdMapping.h"
#include "database/core/QvResBuf.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/text/QvDbAttributeDefinition.h"
#include "entities/EntityTestSupport.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "graphics/gi/QvGiDrawable.h"

#include <numbers>
#include <sstream>
#include <string>

namespace {

// An attribute of the tag and flags at the origin, height 1, in model space.
std::string attributeDxf(int flags, const std::string& tail = "")
{
  return "0\nATTRIB\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n10\n0.0\n20\n0.0\n30\n0.0\n40\n1.0\n1\nvalue\n"
         "100\nAcDbAttribute\n2\nTAG\n70\n" +
         std::to_string(flags) + "\n" + tail;
}

// A definition of the tag and default value, centred on (10, 0).
std::string definitionDxf(const std::string& tag, const std::string& value, int flags = 0)
{
  return "0\nATTDEF\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n10\n0.0\n20\n0.0\n30\n0.0\n40\n1.0\n1\n" + value +
         "\n72\n1\n11\n10.0\n21\n0.0\n31\n0.0\n100\nAcDbAttributeDefinition\n3\nprompt\n2\n" + tag + "\n70\n" +
         std::to_string(flags) + "\n";
}

// Whether the DXF text holds a group of the code (and of the value, when one is given).
bool hasGroup(const std::string& dxf, int code, const char* value = nullptr)
{
  std::istringstream lines(dxf);
  const auto trimmed = [](std::string line) {
    line.erase(0, line.find_first_not_of(' '));
    line.erase(line.find_last_not_of(" \r") + 1);
    return line;
  };
  std::string groupCode;
  std::string groupValue;
  while (std::getline(lines, groupCode) && std::getline(lines, groupValue)) {
    if (trimmed(groupCode) == std::to_string(code) && (!value || trimmed(groupValue) == value))
      return true;
  }
  return false;
}

bool drawsNothing(const QvDbEntity* entity)
{
  QvGeExtents3d extents;
  return entity->geometricExtents(extents) == eNullExtents;
}

using AttributeTest = EntityTest;

}

TEST_F(AttributeTest, AttributeModeHidesAttributesAsItSays)
{
  const struct
  {
    int mode;
    bool invisible;
    bool hidden;
  } cases[] = {{0, false, true}, {0, true, true}, {1, false, false}, {1, true, true}, {2, false, false}, {2, true, false}};
  const QvSmartPtr<QvDbAttribute> visible = fromDxfText<QvDbAttribute>(attributeDxf(0));
  const QvSmartPtr<QvDbAttribute> invisible = fromDxfText<QvDbAttribute>(attributeDxf(kAttributeInvisible));
  ASSERT_TRUE(invisible->invisibleFlag());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    m_database->updateATTMODE(std::int16_t(c.mode));
    const QvDbAttribute* attribute = c.invisible ? invisible.get() : visible.get();
    EXPECT_EQ((attribute->setDrawableAttributes(nullptr) & kDrawableIsInvisible) != 0, c.hidden);
  }
}

TEST_F(AttributeTest, FlagsItemsSetOnlyTheirBitsAndTheLockBitComesFromItsOwnItem)
{
  // 0x1F in group 70 sets the four low bits; the lock bit stays as it was, then 280 sets it.
  const QvSmartPtr<QvDbAttribute> plain = fromDxfText<QvDbAttribute>(attributeDxf(0x1F));
  EXPECT_EQ(plain->attributeFlagBits(), 0x0F);
  EXPECT_FALSE(plain->lockPositionFlag());
  const QvSmartPtr<QvDbAttribute> locked = fromDxfText<QvDbAttribute>(attributeDxf(0x1F, "280\n1\n"));
  EXPECT_TRUE(locked->lockPositionFlag());
  EXPECT_TRUE(locked->constantFlag() && locked->verifyFlag() && locked->presetFlag());
  // The DWG lock bit exists from AC701a on.
  EXPECT_TRUE(throughDwg(locked.get(), kDwgR2007)->lockPositionFlag());
  EXPECT_FALSE(throughDwg(locked.get(), kDwgR2004)->lockPositionFlag());
  EXPECT_EQ(throughDwg(locked.get(), kDwgR2004)->attributeFlagBits(), 0x0F);
  // DXF writes group 280 from AC701a on only.
  EXPECT_TRUE(hasGroup(dxfOf(locked.get(), DxfForm::text), 280, "1"));
  EXPECT_TRUE(throughDxf(locked.get(), DxfForm::text)->lockPositionFlag());
}

TEST_F(AttributeTest, TheLockBitCrossesAnOlderFileInExtendedData)
{
  const QvSmartPtr<QvDbAttribute> locked = fromDxfText<QvDbAttribute>(attributeDxf(0, "280\n1\n"));
  locked->objectImpl()->writeRoundTripData(locked.get(), 0, kDwgR2004);
  const QvSmartPtr<QvResBuf> kept = locked->getXData(u"AcDbAttr");
  ASSERT_TRUE(kept);
  ASSERT_TRUE(kept->next() && kept->next()->next());
  EXPECT_EQ(kept->next()->getInt16(), 0);
  EXPECT_EQ(kept->next()->next()->getInt16(), 1);
  // The file's record has no lock bit; its extended data brings it back.
  const QvSmartPtr<QvDbAttribute> copy = throughDwg(locked.get(), kDwgR2004);
  EXPECT_FALSE(copy->lockPositionFlag());
  copy->setXData(kept.get());
  copy->objectImpl()->readRoundTripData(copy.get(), 0, kDwgR2004);
  EXPECT_TRUE(copy->lockPositionFlag());
  const QvSmartPtr<QvResBuf> left = copy->getXData(u"AcDbAttr");
  EXPECT_TRUE(!left || !left->next());
  // Without the data an older file clears the bit.
  const QvSmartPtr<QvDbAttribute> unlocked = throughDwg(locked.get(), kDwgR14);
  unlocked->setXData(newResBufString(1001, u"AcDbAttr").get());
  unlocked->objectImpl()->readRoundTripData(unlocked.get(), 0, kDwgR14);
  EXPECT_FALSE(unlocked->lockPositionFlag());
}

TEST_F(AttributeTest, DefinitionsAndAttributesSurviveEveryFileForm)
{
  const QvSmartPtr<QvDbAttributeDefinition> definition =
      fromDxfText<QvDbAttributeDefinition>(definitionDxf("NAME", "X", kAttributeVerify) + "73\n7\n74\n2\n");
  ASSERT_EQ(lastResult(), eOk);
  ASSERT_EQ(definition->verticalMode(), 2);
  ASSERT_EQ(definition->fieldLength(), 7);
  const QvSmartPtr<QvDbAttribute> attribute = fromDxfText<QvDbAttribute>(attributeDxf(kAttributePreset, "74\n3\n"));
  ASSERT_EQ(attribute->verticalMode(), 3);
  const auto same = [](const QvDbAttributeText* a, const QvDbAttributeText* b) {
    EXPECT_EQ(a->tag().toUtf8(), b->tag().toUtf8());
    EXPECT_EQ(a->attributeFlagBits(), b->attributeFlagBits());
    EXPECT_EQ(a->verticalMode(), b->verticalMode());
    EXPECT_EQ(a->horizontalMode(), b->horizontalMode());
    EXPECT_EQ(a->textString().toUtf8(), b->textString().toUtf8());
    EXPECT_LE(a->alignmentPoint().distance(b->alignmentPoint()), 1e-9);
  };
  for (const int version : kDwgBranches) {
    SCOPED_TRACE(version);
    const QvSmartPtr<QvDbAttributeDefinition> copy = throughDwg(definition.get(), version);
    same(copy.get(), definition.get());
    EXPECT_EQ(copy->prompt().toUtf8(), "prompt");
    EXPECT_EQ(copy->fieldLength(), 7);
    same(throughDwg(attribute.get(), version).get(), attribute.get());
  }
  for (const DxfForm form : kDxfForms) {
    SCOPED_TRACE(int(form));
    const QvSmartPtr<QvDbAttributeDefinition> copy = throughDxf(definition.get(), form);
    same(copy.get(), definition.get());
    EXPECT_EQ(copy->prompt().toUtf8(), "prompt");
    same(throughDxf(attribute.get(), form).get(), attribute.get());
  }
  // The vertical mode goes as group 74; group 73 (the field length) is never written.
  for (const DxfForm form : {DxfForm::text, DxfForm::r12}) {
    const std::string text = dxfOf(definition.get(), form);
    EXPECT_TRUE(hasGroup(text, 74, "2"));
    EXPECT_FALSE(hasGroup(text, 73));
  }
}

TEST_F(AttributeTest, AnR12AttributeTakesItsElevationFromItsPoint)
{
  const QvSmartPtr<QvDbAttribute> attribute = fromDxfText<QvDbAttribute>(
      "0\nATTRIB\n8\n0\n10\n2.0\n20\n2.0\n30\n4.0\n40\n0.1\n1\n4\n2\nATTR2\n70\n0\n50\n90.0\n", kDwgR12);
  ASSERT_EQ(lastResult(), eOk);
  EXPECT_LE(attribute->positionPoint().distance(QvGePoint3d(2.0, 2.0, 4.0)), 1e-12);
  EXPECT_EQ(attribute->tag().toUtf8(), "ATTR2");
  EXPECT_NEAR(attribute->rotation(), std::numbers::pi / 2.0, 1e-12);
}

TEST_F(AttributeTest, ADefinitionShowsItsTagOutsideBlocksAndNothingInsideUnlessConstant)
{
  // In model space the tag is measured and shown: centred on the width of NAME, not X.
  const QvSmartPtr<QvDbAttributeDefinition> definition = fromDxfText<QvDbAttributeDefinition>(definitionDxf("NAME", "X"));
  definition->adjustAlignment();
  const double shift = 10.0 - definition->positionPoint().x;
  EXPECT_GT(shift, 1.0);
  QvGeExtents3d shown;
  ASSERT_EQ(definition->geometricExtents(shown), eOk);
  EXPECT_GT(shown.maxPoint().x - shown.minPoint().x, 2.0);

  // In a block definition: nothing, unless constant and visible, which shows its value.
  QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
  block->setName(u"B");
  const QvSmartPtr<QvDbSymbolTable> blocks(m_database->blockTableId().openObjectOrThrow(kForWrite));
  blocks->add(block.get());
  const struct
  {
    int flags;
    bool shows;
  } cases[] = {{0, false}, {kAttributeInvisible, false}, {kAttributeConstant | kAttributeInvisible, false},
               {kAttributeConstant, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    const QvSmartPtr<QvDbAttributeDefinition> inside = QvDbAttributeDefinition::makeObject();
    block->appendEntity(inside.get());
    EXPECT_EQ(readDxfTextInto(inside.get(), definitionDxf("NAME", "X", c.flags)), eOk);
    EXPECT_EQ(!drawsNothing(inside.get()), c.shows);
    if (c.shows) {
      // The value is measured: X is narrower than NAME.
      inside->adjustAlignment();
      EXPECT_LT(10.0 - inside->positionPoint().x, shift / 2.0);
    }
  }
  EXPECT_TRUE(block->hasAttributeDefinitions());
}

// A definition moved into a block, as a clone is, marks the block as holding
// definitions; a layout's block stays unmarked.
TEST_F(AttributeTest, ADefinitionMovedIntoABlockMarksTheBlock)
{
  QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
  block->setName(u"B");
  const QvSmartPtr<QvDbSymbolTable> blocks(m_database->blockTableId().openObjectOrThrow(kForWrite));
  blocks->add(block.get());
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(m_database->modelSpaceRecordId().openObjectOrThrow(kForWrite));
  QvSmartPtr<QvDbIdMappingImpl> mapping = QvDbIdMappingImpl::makeThroughClass();
  for (QvDbBlockTableRecord* owner : {block.get(), modelSpace.get()}) {
    const QvSmartPtr<QvDbAttributeDefinition> definition = QvDbAttributeDefinition::makeObject();
    m_database->addObject(definition.get());
    QvDbIdPair pair{definition->selfId(), {}};
    definition->moveToNewOwner(pair, owner, *mapping);
    EXPECT_EQ(definition->objectImpl()->ownerId(), owner->selfId());
  }
  EXPECT_TRUE(block->hasAttributeDefinitions());
  EXPECT_FALSE(modelSpace->hasAttributeDefinitions());
}

TEST_F(AttributeTest, TheSampleEntitiesDrawingsShowTheModelSpaceDefinitionOnly)
{
  for (const char* name : {"r2.6/entities.dxf", "r9/entities.dxf", "r10/entities.dxf", "r11/entities-2d.dxf",
                           "r11/entities-3d.dxf", "2000/entities-2d.dxf", "2000/entities-3d.dxf",
                           "2000/entities-2d.dwg"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(name);
    int seen = 0;
    bool foo = false;
    for (std::uint64_t handle = 1; handle < drawing->handseed(); ++handle) {
      const QvSmartPtr<QvDbObject> object = drawing->idFromHandle(QvDbHandleValue(handle)).fetchObject(kForRead);
      if (const QvSmartPtr<QvDbAttributeDefinition> definition = QvDbAttributeDefinition::cast(object.get())) {
        const std::string tag = definition->tag().toUtf8();
        ASSERT_TRUE(tag == "ATTR1" || tag == "ATTR2") << tag;
        EXPECT_EQ(drawsNothing(definition.get()), tag == "ATTR2");
        EXPECT_EQ(definition->prompt().toUtf8(), "PROMPT");
        ++seen;
      }
      else if (const QvSmartPtr<QvDbText> text = QvDbText::cast(object.get());
               text && !QvDbAttribute::cast(object.get()) && text->textString() == u"FOO") {
        foo = true;
        EXPECT_EQ(text->horizontalMode(), 3);
        EXPECT_NEAR(text->positionPoint().x, 1.0, 1e-12);
        EXPECT_NEAR(text->positionPoint().y, 4.0, 1e-12);
        EXPECT_NEAR(text->alignmentPoint().x, 3.0, 1e-12);
        EXPECT_NEAR(text->alignmentPoint().y, 4.0, 1e-12);
        EXPECT_FALSE(drawsNothing(text.get()));
      }
    }
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(foo);
  }
}

TEST_F(AttributeTest, AttributesFromDefinitionsTurnOverWithAMirroringBlock)
{
  m_database->updateMIRRTEXT(false);
  const QvSmartPtr<QvDbAttributeDefinition> definition =
      fromDxfText<QvDbAttributeDefinition>(definitionDxf("NAME", "X", kAttributePreset) + "280\n1\n");
  const QvSmartPtr<QvDbAttribute> attribute = QvDbAttribute::makeObject();
  addToModelSpace(attribute.get());
  // Mirrored in the y axis and moved by (100, 0).
  QvGeMatrix4x4 mirror = QvGeMatrix4x4::scalingOf(QvGeVector3d(-1.0, 1.0, 1.0), QvGePoint3d::originPoint);
  mirror.preMultiply(QvGeMatrix4x4::translationOf(QvGeVector3d(100.0, 0.0, 0.0)));
  attribute->setAttributesFromDefinition(definition.get(), mirror);
  EXPECT_EQ(attribute->tag().toUtf8(), "NAME");
  EXPECT_EQ(attribute->textString().toUtf8(), "X");
  EXPECT_TRUE(attribute->presetFlag());
  EXPECT_TRUE(attribute->lockPositionFlag());
  EXPECT_EQ(attribute->horizontalMode(), 1);
  EXPECT_NEAR(attribute->alignmentPoint().x, 90.0, 1e-9);
  // Mirror text on whatever MIRRTEXT: turned half round and upside down.
  EXPECT_NEAR(attribute->rotation(), std::numbers::pi, 1e-9);
  EXPECT_TRUE(attribute->isMirroredInY());
  EXPECT_NEAR(attribute->height(), 1.0, 1e-9);
}
