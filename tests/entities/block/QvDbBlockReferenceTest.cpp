#include "TempFolder.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbObjectIterator.h"
#include "database/host/FileStreamBase.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/EntityTestSupport.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbLine.h"
#include "entities/text/QvDbAttribute.h"
#include "entities/text/QvDbText.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/block/QvDbMInsertBlock.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <tuple>

namespace {

// What the twins of a drawing must agree on for each insert.
struct InsertValues
{
  std::string block;
  QvGePoint3d position;
  QvGeScaleFactors scale;
  double rotation = 0.0;
  QvGeVector3d normal;
  std::size_t attributes = 0;
  bool sequenceEnd = false;
};

InsertValues referenceValuesOf(const QvDbBlockReference* insert)
{
  std::size_t attributes = 0;
  for (QvSmartPtr<QvDbObjectIterator> it = insert->attributeIterator(); !it->done(); it->step())
    ++attributes;
  return {symbolTableRecordName(insert->blockTableRecord()).toUtf8(),
          insert->position(),
          insert->scaleFactors(),
          insert->rotation(),
          insert->normal(),
          attributes,
          bool(insert->openSequenceEnd(kForRead))};
}

std::map<std::string, InsertValues> insertsOf(QvDbDatabase* drawing)
{
  return entityValuesByHandle<QvDbBlockReference>(drawing, &referenceValuesOf);
}

void expectSame(const InsertValues& a, const InsertValues& b)
{
  // Older twins name their blocks in capitals; anonymous blocks are numbered by the
  // order each form lists them.
  const bool anonymous = a.block.starts_with('*');
  const std::string nameA = anonymous ? a.block.substr(0, 2) : a.block;
  const std::string nameB = anonymous ? b.block.substr(0, 2) : b.block;
  EXPECT_EQ(QvString::fromUtf8(nameA).compareNoCase(QvString::fromUtf8(nameB).text()), 0) << a.block << b.block;
  EXPECT_LE(a.position.distance(b.position), 1e-9);
  EXPECT_NEAR(a.scale.sx, b.scale.sx, 1e-12);
  EXPECT_NEAR(a.scale.sy, b.scale.sy, 1e-12);
  EXPECT_NEAR(a.scale.sz, b.scale.sz, 1e-12);
  EXPECT_NEAR(a.rotation, b.rotation, 1e-9);
  EXPECT_TRUE(a.normal.isEqualWithin(b.normal));
  EXPECT_EQ(a.attributes, b.attributes);
  EXPECT_EQ(a.sequenceEnd, b.sequenceEnd);
}

using BlockReferenceTest = EntityTest;

}

TEST_F(BlockReferenceTest, SampleDrawingsAgreeWithTheirTwins)
{
  for (const auto& [dwgName, dxfName] : kSampleTwins) {
    SCOPED_TRACE(dwgName);
    const QvSmartPtr<QvDbDatabase> dwg = readSampleDrawing(dwgName);
    const QvSmartPtr<QvDbDatabase> dxf = readSampleDrawing(dxfName);
    const auto fromDwg = insertsOf(dwg.get());
    const auto fromDxf = insertsOf(dxf.get());
    EXPECT_GE(fromDxf.size(), 10u);
    EXPECT_LE(fromDxf.size(), 14u);
    std::size_t withAttributes = 0;
    for (const auto& [handle, b] : fromDxf) {
      SCOPED_TRACE(handle);
      const auto a = fromDwg.find(handle);
      // The R13 and R14 text forms write a hatch and a proxy of the DWG twin as inserts
      // of their anonymous blocks.
      if (a == fromDwg.end()) {
        EXPECT_TRUE(std::string(dwgName) == "example_r14.dwg" || std::string(dwgName) == "example_r13.dwg");
        EXPECT_TRUE(b.block.starts_with("*X") || b.block.starts_with("*T")) << b.block;
        continue;
      }
      expectSame(a->second, b);
      EXPECT_FALSE(b.block.empty());
      withAttributes += b.attributes > 0 ? 1 : 0;
    }
    EXPECT_EQ(withAttributes, 2u);
    EXPECT_GE(fromDwg.size() + 2, fromDxf.size());
  }
}

// R12 files name blocks before the BLOCKS section defines them and follow an insert by
// its ATTRIB records and a SEQEND.
TEST_F(BlockReferenceTest, R12AndOlderFilesLoadTheirInsertsWithAttributes)
{
  const struct
  {
    const char* file;
    std::size_t inserts;
    std::size_t withAttributes;
  } cases[] = {// One more insert of the example stands for a hatch, which loads as a hatch.
               {"example_r12.dxf", 34, 2},
               {"r12/Leader.dxf", 3, 0},
               {"r10/tmp_line.dxf", 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(c.file);
    const auto inserts = insertsOf(drawing.get());
    EXPECT_EQ(inserts.size(), c.inserts);
    std::size_t withAttributes = 0;
    for (const auto& [handle, values] : inserts) {
      SCOPED_TRACE(handle);
      EXPECT_FALSE(values.block.empty());
      EXPECT_EQ(values.sequenceEnd, values.attributes > 0);
      withAttributes += values.attributes > 0 ? 1 : 0;
    }
    EXPECT_EQ(withAttributes, c.withAttributes);
  }
  // Only the header's variables that later releases dropped are warned about.
  EXPECT_EQ(m_warnings, (std::vector<std::string>{"Database header: Unknown System Variable $FLATLAND",
                                                  "Database header: Unknown System Variable $UCSXORI",
                                                  "Database header: Unknown System Variable $UCSYORI"}));
}

// The entities drawings of every release place BLOCK1 at (6, 1) at half scale turned
// 30 degrees (the later ones raise it), and give BLOCK2 its attribute.
TEST_F(BlockReferenceTest, EntitiesDrawingsPlaceTheirBlocks)
{
  for (const char* file : {"r2.6/entities.dxf", "r2.10/entities.dxf", "r9/entities.dxf", "r10/entities.dxf",
                           "r11/entities-2d.dxf", "2000/entities-2d.dxf", "2000/entities-2d.dwg"}) {
    SCOPED_TRACE(file);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(file);
    std::map<std::string, InsertValues> byBlock;
    for (const auto& [handle, values] : insertsOf(drawing.get()))
      byBlock[values.block] = values;
    ASSERT_EQ(byBlock.size(), 2u);
    const InsertValues& first = byBlock["BLOCK1"];
    EXPECT_LE(first.position.distance(QvGePoint3d(6, 1, first.position.z)), 1e-12);
    EXPECT_NEAR(first.scale.sx, 0.5, 1e-12);
    EXPECT_NEAR(first.scale.sy, 0.5, 1e-12);
    EXPECT_NEAR(first.rotation, std::numbers::pi / 6.0, 1e-12);
    EXPECT_EQ(first.attributes, 0u);
    EXPECT_EQ(byBlock["BLOCK2"].attributes, 1u);
    EXPECT_TRUE(byBlock["BLOCK2"].sequenceEnd);
  }
}

// The block transform puts position, frame of the normal, rotation and scale together,
// and a matrix gives them back: a mirror as a negative X scale, a shear refused.
TEST_F(BlockReferenceTest, BlockTransformsComposeAndDecompose)
{
  const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::makeObject();
  addToModelSpace(reference.get());
  EXPECT_TRUE(reference->blockTransform().equalWithin(QvGeMatrix4x4::identityMatrix));
  reference->setPosition(QvGePoint3d(5, 0, 0));
  reference->setScaleFactors(QvGeScaleFactors(2, 2, 2));
  reference->setRotation(std::numbers::pi / 2.0);
  EXPECT_TRUE(QvGePoint3d(1, 0, 0).applyMatrix(reference->blockTransform()).coincides(QvGePoint3d(5, 2, 0)));

  QvGeMatrix4x4 shear;
  shear(0, 1) = 0.5;
  QvGeMatrix4x4 mirror;
  mirror(0, 0) = -1.0;
  const QvGeMatrix4x4 tilted = QvGeMatrix4x4::translationOf(QvGeVector3d(1, 2, 3)) *
                               QvGeMatrix4x4::rotationOf(0.7, QvGeVector3d(1, 1, 1), QvGePoint3d::originPoint) *
                               QvGeMatrix4x4::scalingOf(QvGeVector3d(-2, 3, 4), QvGePoint3d::originPoint);
  const struct
  {
    const char* name;
    QvGeMatrix4x4 matrix;
    int result;
  } cases[] = {{"shear", shear, eCannotTransformNonOrtho}, {"mirror", mirror, eOk}, {"tilted", tilted, eOk}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QvSmartPtr<QvDbBlockReference> placed = QvDbBlockReference::makeObject();
    addToModelSpace(placed.get());
    ASSERT_EQ(placed->setBlockTransform(c.matrix), c.result);
    if (c.result != eOk) {
      EXPECT_TRUE(placed->blockTransform().equalWithin(QvGeMatrix4x4::identityMatrix));
      continue;
    }
    // The fields give the matrix back, and putting it again changes nothing.
    EXPECT_TRUE(placed->blockTransform().equalWithin(c.matrix));
    const QvGeScaleFactors scale = placed->scaleFactors();
    const double rotation = placed->rotation();
    ASSERT_EQ(placed->setBlockTransform(placed->blockTransform()), eOk);
    EXPECT_NEAR(placed->scaleFactors().sx, scale.sx, 1e-12);
    EXPECT_NEAR(placed->rotation(), rotation, 1e-12);
  }
  const QvSmartPtr<QvDbBlockReference> mirrored = QvDbBlockReference::makeObject();
  addToModelSpace(mirrored.get());
  ASSERT_EQ(mirrored->setBlockTransform(mirror), eOk);
  EXPECT_EQ(mirrored->scaleFactors().sx, -1.0);
  EXPECT_EQ(mirrored->scaleFactors().sy, 1.0);
  EXPECT_EQ(mirrored->rotation(), 0.0);
  EXPECT_TRUE(mirrored->normal().isEqualWithin(QvGeVector3d::zAxisVector));

  EXPECT_EQ(errorCodeOf([&] { reference->setScaleFactors(QvGeScaleFactors(1e-16, 1, 1)); }), eInvalidInput);
  EXPECT_EQ(reference->scaleFactors().sx, 2.0);
}

// A scale factor of zero reads as 1 and is reported; an R12 insert may name a block the
// file defines later, and one it never defines becomes a new empty block, reported.
TEST_F(BlockReferenceTest, ReadsRepairZeroScalesAndResolveLateBlockNames)
{
  const QvSmartPtr<QvDbBlockReference> flat =
      fromDxfText<QvDbBlockReference>("0\nINSERT\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockReference\n2\n*Model_Space\n"
                                      "10\n1.0\n20\n2.0\n30\n0.0\n41\n0.0\n");
  ASSERT_EQ(lastResult(), eOk);
  EXPECT_EQ(flat->scaleFactors().sx, 1.0);
  ASSERT_EQ(m_warnings.size(), 1u);
  EXPECT_NE(m_warnings[0].find("Scale has zero component (0 1 1)"), std::string::npos) << m_warnings[0];
  m_warnings.clear();

  TempFolder folder;
  const std::filesystem::path path = std::filesystem::path(folder.path()) / "late.dxf";
  std::ofstream(path) << "0\nSECTION\n2\nENTITIES\n"
                         "0\nINSERT\n8\n0\n2\nLATER\n10\n1.0\n20\n2.0\n"
                         "0\nINSERT\n8\n0\n2\nNEVER\n10\n3.0\n20\n4.0\n0\nENDSEC\n"
                         "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nLATER\n70\n0\n10\n0.0\n20\n0.0\n"
                         "0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n11\n1.0\n21\n1.0\n0\nENDBLK\n8\n0\n0\nENDSEC\n0\nEOF\n";
  const QvSmartPtr<QvDbDatabase> drawing =
      m_database->hostServices()->readFile(QvString::fromUtf8(path.string()), kShareDenyWrite, false, QvString());
  std::map<std::string, InsertValues> byBlock;
  for (const auto& [handle, values] : insertsOf(drawing.get()))
    byBlock[values.block] = values;
  ASSERT_EQ(byBlock.size(), 2u);
  EXPECT_LE(byBlock["LATER"].position.distance(QvGePoint3d(1, 2, 0)), 1e-12);
  EXPECT_LE(byBlock["NEVER"].position.distance(QvGePoint3d(3, 4, 0)), 1e-12);
  const QvSmartPtr<QvDbBlockTableRecord> never(findBlockRecordIdByName(drawing.get(), u"NEVER").openObjectOrThrow(kForRead));
  EXPECT_TRUE(never->makeEntityIterator()->done());
  ASSERT_EQ(m_warnings.size(), 1u);
  EXPECT_NE(m_warnings[0].find("BlockTableRecord NEVER is missing - Created"), std::string::npos) << m_warnings[0];
}

// Exploding into a block clones the block's entities into it: as they are under the
// identity, transformed otherwise; a circle that cannot follow a non-uniform scale stays
// whole in a new "*E" block placed by a reference with that scale.
TEST_F(BlockReferenceTest, ExplodingIntoABlockPlacesClones)
{
  const QvSmartPtr<QvDbSymbolTable> blocks(m_database->blockTableId().openObjectOrThrow(kForWrite));
  const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
  block->setName(u"PARTS");
  const QvDbObjectId blockId = blocks->add(block.get());
  const QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
  line->putEndPoint(QvGePoint3d(1, 1, 0));
  block->appendEntity(line.get());
  const QvSmartPtr<QvDbCircle> circle = QvDbCircle::makeObject();
  circle->putCenter(QvGePoint3d(3, 0, 0));
  block->appendEntity(circle.get());
  line->close();
  circle->close();
  block->close();
  blocks->close();

  const QvSmartPtr<QvDbBlockTableRecord> owner(m_database->modelSpaceRecordId().openObjectOrThrow(kForWrite));
  for (const bool scaled : {false, true}) {
    SCOPED_TRACE(scaled);
    const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::makeObject();
    addToModelSpace(reference.get());
    reference->setBlockTableRecord(blockId);
    if (scaled)
      reference->setScaleFactors(QvGeScaleFactors(1, 2, 1));
    QvArray<QvDbObjectId> ids;
    ASSERT_EQ(reference->explodeIntoBlock(owner.get(), &ids), eOk);
    ASSERT_EQ(ids.length(), 2u);
    const QvSmartPtr<QvDbLine> placedLine(ids[0].openObjectOrThrow(kForRead));
    EXPECT_EQ(placedLine->objectImpl()->ownerId(), owner->objectImpl()->objectId());
    EXPECT_TRUE(placedLine->endPoint().coincides(QvGePoint3d(1, scaled ? 2 : 1, 0)));
    const QvSmartPtr<QvDbEntity> second(ids[1].openObjectOrThrow(kForRead));
    if (!scaled) {
      EXPECT_TRUE(QvDbCircle::centerPoint(second.get()).coincides(QvGePoint3d(3, 0, 0)));
      continue;
    }
    const QvSmartPtr<QvDbBlockReference> keeper = QvDbBlockReference::cast(second.get());
    ASSERT_TRUE(keeper);
    EXPECT_EQ(keeper->scaleFactors().sy, 2.0);
    EXPECT_TRUE(symbolTableRecordName(keeper->blockTableRecord()).toUtf8().starts_with("*E"));
    const QvSmartPtr<QvDbBlockTableRecord> kept(keeper->blockTableRecord().openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbObjectIterator> it = kept->makeEntityIterator();
    ASSERT_FALSE(it->done());
    EXPECT_TRUE(QvDbCircle::centerPoint(it->entity(kForRead).get()).coincides(QvGePoint3d(3, 0, 0)));
  }
  // The exploded block keeps what it held.
  std::size_t held = 0;
  const QvSmartPtr<QvDbBlockTableRecord> parts(blockId.openObjectOrThrow(kForRead));
  for (QvSmartPtr<QvDbObjectIterator> it = parts->makeEntityIterator(); !it->done(); it->step())
    ++held;
  EXPECT_EQ(held, 2u);
}

// A transformed copy takes a non-uniform scale into its fields when the block's axes stay
// perpendicular; its attributes are copies, turned over by a mirror whatever MIRRTEXT,
// and the original keeps its own.
TEST_F(BlockReferenceTest, TransformedCopiesScaleNonUniformlyAndCopyTheirAttributes)
{
  m_database->updateMIRRTEXT(false);
  QvDbObjectId blockId;
  {
    const QvSmartPtr<QvDbSymbolTable> blocks(m_database->blockTableId().openObjectOrThrow(kForWrite));
    const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
    block->setName(u"SIGN");
    blockId = blocks->add(block.get());
  }
  QvGeMatrix4x4 shear;
  shear(0, 1) = 0.5;
  const struct
  {
    const char* name;
    double rotation;
    QvGeMatrix4x4 matrix;
    int result;
    QvGeScaleFactors scale;
    double attributeHeight;
    bool attributeUpsideDown;
  } cases[] = {
      {"stretch", 0.0, QvGeMatrix4x4::scalingOf(QvGeVector3d(1, 2, 1), QvGePoint3d::originPoint), eOk,
       QvGeScaleFactors(1, 2, 1), 2.0, false},
      {"mirror", 0.0, QvGeMatrix4x4::scalingOf(QvGeVector3d(-1, 1, 1), QvGePoint3d::originPoint), eOk,
       QvGeScaleFactors(-1, 1, 1), 1.0, true},
      {"stretch of a turned block", std::numbers::pi / 4.0,
       QvGeMatrix4x4::scalingOf(QvGeVector3d(1, 2, 1), QvGePoint3d::originPoint), eCannotTransformNonOrtho,
       QvGeScaleFactors(), 0.0, false},
      {"shear", 0.0, shear, eCannotTransformNonOrtho, QvGeScaleFactors(), 0.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::makeObject();
    addToModelSpace(reference.get());
    reference->setBlockTableRecord(blockId);
    reference->setRotation(c.rotation);
    const QvSmartPtr<QvDbAttribute> attribute = QvDbAttribute::makeObject();
    attribute->putTextString(u"A");
    const QvDbObjectId attributeId = reference->appendAttribute(attribute.get());
    QvSmartPtr<QvDbEntity> copy;
    ASSERT_EQ(reference->transformedCopy(c.matrix, copy), c.result);
    if (c.result != eOk) {
      EXPECT_FALSE(copy);
      continue;
    }
    const QvSmartPtr<QvDbBlockReference> placed = QvDbBlockReference::cast(copy.get());
    ASSERT_TRUE(placed);
    EXPECT_NEAR(placed->scaleFactors().sx, c.scale.sx, 1e-12);
    EXPECT_NEAR(placed->scaleFactors().sy, c.scale.sy, 1e-12);
    EXPECT_TRUE(placed->blockTransform().equalWithin(c.matrix * reference->blockTransform()));
    const QvSmartPtr<QvDbObjectIterator> it = placed->attributeIterator();
    ASSERT_FALSE(it->done());
    const QvSmartPtr<QvDbAttribute> copied = QvDbAttribute::cast(it->entity(kForRead).get());
    ASSERT_TRUE(copied);
    EXPECT_NE(copied.get(), attribute.get());
    EXPECT_NEAR(copied->height(), c.attributeHeight, 1e-9);
    EXPECT_EQ(copied->isMirroredInY(), c.attributeUpsideDown);
    const QvSmartPtr<QvDbAttribute> own(attributeId.openObjectOrThrow(kForRead));
    EXPECT_NEAR(own->height(), 1.0, 1e-12);
    EXPECT_FALSE(own->isMirroredInY());
  }
}

// Under a non-uniform scale a nested reference is placed as a reference that carries
// the scale, not kept whole in a new "*E" block.
TEST_F(BlockReferenceTest, ExplodingIntoABlockScalesNestedReferencesNonUniformly)
{
  const QvSmartPtr<QvDbSymbolTable> blocks(m_database->blockTableId().openObjectOrThrow(kForWrite));
  const QvSmartPtr<QvDbBlockTableRecord> inner = QvDbBlockTableRecord::makeObject();
  inner->setName(u"WHEEL");
  const QvDbObjectId innerId = blocks->add(inner.get());
  const QvSmartPtr<QvDbCircle> circle = QvDbCircle::makeObject();
  inner->appendEntity(circle.get());
  const QvSmartPtr<QvDbBlockTableRecord> outer = QvDbBlockTableRecord::makeObject();
  outer->setName(u"CART");
  const QvDbObjectId outerId = blocks->add(outer.get());
  const QvSmartPtr<QvDbBlockReference> nested = QvDbBlockReference::makeObject();
  outer->appendEntity(nested.get());
  nested->setBlockTableRecord(innerId);
  nested->setPosition(QvGePoint3d(3, 1, 0));
  for (QvDbObject* object :
       std::initializer_list<QvDbObject*>{circle.get(), nested.get(), inner.get(), outer.get(), blocks.get()})
    object->close();

  const QvSmartPtr<QvDbBlockTableRecord> owner(m_database->modelSpaceRecordId().openObjectOrThrow(kForWrite));
  const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::makeObject();
  addToModelSpace(reference.get());
  reference->setBlockTableRecord(outerId);
  reference->setScaleFactors(QvGeScaleFactors(1, 2, 1));
  QvArray<QvDbObjectId> ids;
  ASSERT_EQ(reference->explodeIntoBlock(owner.get(), &ids), eOk);
  ASSERT_EQ(ids.length(), 1u);
  const QvSmartPtr<QvDbBlockReference> placed = QvDbBlockReference::cast(ids[0].openObjectOrThrow(kForRead).get());
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->blockTableRecord(), innerId);
  EXPECT_TRUE(placed->position().coincides(QvGePoint3d(3, 2, 0)));
  EXPECT_NEAR(placed->scaleFactors().sy, 2.0, 1e-12);
}

// A reference with a tilted normal and attributes keeps its world position and its
// attribute list through every DWG branch and DXF form; a multiple insert keeps its grid,
// and its DXF record carries the grid's groups and no defaults.
TEST_F(BlockReferenceTest, ReferencesSurviveEveryFileForm)
{
  const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::makeObject();
  addToModelSpace(reference.get());
  reference->setBlockTableRecord(m_database->modelSpaceRecordId());
  reference->setPosition(QvGePoint3d(1, 2, 3));
  reference->setNormal(QvGeVector3d(0, 0.6, 0.8));
  reference->setRotation(0.5);
  reference->setScaleFactors(QvGeScaleFactors(2, 3, 4));
  const InsertValues values = referenceValuesOf(reference.get());
  for (const int version : kDwgBranches) {
    SCOPED_TRACE(version);
    expectSame(referenceValuesOf(throughDwg(reference.get(), version).get()), values);
  }
  for (const DxfForm form : kDxfForms) {
    SCOPED_TRACE(int(form));
    expectSame(referenceValuesOf(throughDxf(reference.get(), form).get()), values);
  }
  EXPECT_EQ(dxfOf(reference.get(), DxfForm::text).find(" 66\r\n"), std::string::npos);

  const QvSmartPtr<QvDbMInsertBlock> grid = QvDbMInsertBlock::makeObject();
  addToModelSpace(grid.get());
  grid->setBlockTableRecord(m_database->modelSpaceRecordId());
  std::string plain = dxfOf(grid.get(), DxfForm::text);
  std::erase(plain, '\r');
  for (const char* group : {"\n 70\n", "\n 71\n", "\n 10\n", "\n  2\n", "AcDbMInsertBlock"})
    EXPECT_NE(plain.find(group), std::string::npos) << group;
  for (const char* group : {"\n 66\n", "\n 41\n", "\n 44\n", "\n 45\n", "\n 50\n", "\n210\n", "AcDbBlockReference"})
    EXPECT_EQ(plain.find(group), std::string::npos) << group;
  grid->setRowCount(3);
  grid->setColumnCount(2);
  grid->setRowSpacing(20.0);
  grid->setColumnSpacing(-10.0);
  const auto gridOf = [](const QvDbMInsertBlock* copy) {
    return std::tuple{copy->rowCount(), copy->columnCount(), copy->rowSpacing(), copy->columnSpacing()};
  };
  for (const int version : kDwgBranches)
    EXPECT_EQ(gridOf(throughDwg(grid.get(), version).get()), gridOf(grid.get())) << version;
  for (const DxfForm form : kDxfForms)
    EXPECT_EQ(gridOf(throughDxf(grid.get(), form).get()), gridOf(grid.get())) << int(form);
}

// The audit brings back a reference's erased block, gives a reference that has none a
// generated block that names itself, and sets a multiple insert's counts of 0 to 1.
TEST_F(BlockReferenceTest, AuditRepairsBlocksAndGrids)
{
  const QvSmartPtr<QvDbSymbolTable> blocks(m_database->blockTableId().openObjectOrThrow(kForWrite));
  const QvSmartPtr<QvDbBlockTableRecord> gone = QvDbBlockTableRecord::makeObject();
  gone->setName(u"GONE");
  const QvDbObjectId goneId = blocks->add(gone.get());
  gone->close();
  blocks->close();

  const QvSmartPtr<QvDbMInsertBlock> grid = QvDbMInsertBlock::makeObject();
  addToModelSpace(grid.get());
  grid->setBlockTableRecord(goneId);
  goneId.openObjectOrThrow(kForWrite)->setErased(true);
  const QvSmartPtr<QvDbBlockReference> orphan = QvDbBlockReference::makeObject();
  addToModelSpace(orphan.get());

  QvDbAuditInfo repair;
  repair.setRepairsErrors(true);
  grid->referenceImpl()->audit(&repair);
  EXPECT_EQ(repair.errorsFound(), 3);
  EXPECT_EQ(repair.errorsFixed(), 3);
  EXPECT_EQ(grid->blockTableRecord(), goneId);
  EXPECT_FALSE(goneId.openObjectOrThrow(kForRead)->isErased());
  EXPECT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(grid->columnCount(), 1);

  orphan->referenceImpl()->audit(&repair);
  EXPECT_EQ(repair.errorsFound(), 4);
  const std::string name = symbolTableRecordName(orphan->blockTableRecord()).toUtf8();
  EXPECT_EQ(name, "$QVT_AUDIT_GENERATED_(0)");
  const QvSmartPtr<QvDbBlockTableRecord> made(orphan->blockTableRecord().openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbObjectIterator> it = made->makeEntityIterator();
  ASSERT_FALSE(it->done());
  EXPECT_EQ(QvDbText::cast(it->entity(kForRead).get())->textString().toUtf8(), name);
}
