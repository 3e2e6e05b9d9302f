#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "entities/EntityTestSupport.h"
#include "entities/dimension/ReportingAudit.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbPoint.h"
#include "entities/dimension/QvDbDimensionKinds.h"
#include "entities/dimension/QvDimensionRebuild.h"
#include "entities/text/QvDbMText.h"
#include "geometry/QvGeAngle.h"
#include "geometry/QvGePlane.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// The DXF text of a dimension: the common groups, then the kind's subclass.
std::string dimensionText(const std::string& common, const std::string& marker, const std::string& kind)
{
  return "0\nDIMENSION\n100\nAcDbEntity\n8\n0\n100\nAcDbDimension\n" + common + "100\n" + marker + "\n" + kind;
}

std::string point(int code, double x, double y, double z)
{
  char text[160];
  std::snprintf(text, sizeof text, "%d\n%.17g\n%d\n%.17g\n%d\n%.17g\n", code, x, code + 10, y, code + 20, z);
  return text;
}

const std::string kAlignedPoints = point(13, 0, 0, 0) + point(14, 4, 0, 0);

class DimensionTest : public EntityTest
{
protected:
  QvSmartPtr<QvDbAlignedDimension> aligned(const std::string& common)
  {
    QvSmartPtr<QvDbAlignedDimension> d =
        fromDxfText<QvDbAlignedDimension>(dimensionText(common, "AcDbAlignedDimension", kAlignedPoints));
    EXPECT_EQ(lastResult(), eOk);
    return d;
  }
  // A new aligned dimension in model space, its block still to be built.
  QvSmartPtr<QvDbAlignedDimension> newAligned()
  {
    QvSmartPtr<QvDbAlignedDimension> made = QvDbAlignedDimension::makeObject();
    auto* points = static_cast<QvDbAlignedDimensionImpl*>(made->objectImpl());
    points->point14 = QvGePoint3d(4, 0, 0);
    points->definitionPoint = QvGePoint3d(4, 1, 0);
    points->textPosition = QvGePoint3d(2, 1.5, 0);
    addToModelSpace(made.get());
    return made;
  }
  QvDbObjectId addBlock(const char16_t* name, std::initializer_list<QvSmartPtr<QvDbEntity>> entities)
  {
    QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
    block->setName(name);
    const QvSmartPtr<QvDbSymbolTable> table(m_database->databaseImpl()->blockTableId.openObjectOrThrow(kForWrite));
    const QvDbObjectId id = table->add(block.get());
    for (const QvSmartPtr<QvDbEntity>& entity : entities)
      block->appendEntity(entity.get());
    return id;
  }
};

void expectNear(const QvGePoint3d& actual, const QvGePoint3d& expected)
{
  EXPECT_LE(actual.distance(expected), 1e-9) << actual.x << " " << actual.y << " " << actual.z;
}

}

TEST_F(DimensionTest, CommonGroupsReadAsTheFileFormsSayThem)
{
  const struct
  {
    const char* what;
    std::string common;
    std::function<void(const QvDbDimension*)> check;
  } cases[] = {
      {"flags 32 and 128 with the type", "70\n161\n",
       [](const QvDbDimension* d) {
         EXPECT_FALSE(d->isUsingDefaultTextPosition());
         EXPECT_TRUE(d->isSingleReferenceBlock());
         EXPECT_FALSE(d->isOrdinateXType());
       }},
      {"flag 32 alone", "70\n32\n",
       [](const QvDbDimension* d) {
         EXPECT_TRUE(d->isUsingDefaultTextPosition());
         EXPECT_TRUE(d->isSingleReferenceBlock());
       }},
      {"measurement 0", "42\n0.0\n", [](const QvDbDimension* d) { EXPECT_EQ(d->measurement(), -1.0); }},
      {"73 before 75 inverts", "73\n1\n75\n1\n", [](const QvDbDimension* d) { EXPECT_EQ(d->flipArrowBits(), 0); }},
      {"75 before 73 does not", "75\n1\n73\n1\n", [](const QvDbDimension* d) { EXPECT_EQ(d->flipArrowBits(), 2); }},
      {"no group 12", point(11, 1, 2, 3),
       [](const QvDbDimension* d) { expectNear(d->blockInsertionInWorld(), QvGePoint3d(0, 0, 3)); }},
      // In the plane of normal (1, 0, 0) the elevation 7 lies at world x = 7.
      {"group 12 in a turned plane", point(11, 0, 0, 7) + point(12, 3, 4, 5) + "210\n1.0\n220\n0.0\n230\n0.0\n",
       [](const QvDbDimension* d) { expectNear(d->blockInsertionInWorld(), QvGePoint3d(7, 4, 5)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QvSmartPtr<QvDbAlignedDimension> d = aligned("2\n*D1\n" + c.common);
    c.check(d.get());
    c.check(throughDwg(d.get(), kDwgR2007).get());
    c.check(throughDxf(d.get(), DxfForm::text).get());
  }
}

TEST_F(DimensionTest, AnR12DimensionTakesItsElevationAndKind)
{
  const std::string r12 = "0\nDIMENSION\n8\n0\n" + point(10, 1, 2, 0) + point(11, 3, 4, 0) + "38\n2.5\n70\n1\n" +
                          point(13, 5, 6, 0) + point(14, 7, 8, 0);
  const QvSmartPtr<QvDbAlignedDimension> d = fromDxfText<QvDbAlignedDimension>(r12, kDwgR12);
  ASSERT_EQ(lastResult(), eOk);
  expectNear(d->definitionPoint(), QvGePoint3d(1, 2, 2.5));
  expectNear(d->textPosition(), QvGePoint3d(3, 4, 2.5));
  EXPECT_EQ(d->normal(), QvGeVector3d::zAxisVector);
  QvGePoint3d p14;
  ASSERT_TRUE(d->kindPoint(14, p14));
  expectNear(p14, QvGePoint3d(7, 8, 0));
}

// An R12 DIMENSION names its style from AC1007 on.
TEST_F(DimensionTest, AnR12DimensionNamesItsStyleFromAc1007)
{
  const QvSmartPtr<QvDbAlignedDimension> d = aligned("");
  d->setDimensionStyle(findDimStyleIdByName(u"Standard", m_database.get()));
  const struct
  {
    int version;
    std::vector<std::string> names;
  } cases[] = {{kDwgAC1005, {}}, {kDwgAC1007, {"Standard"}}, {kDwgR12, {"Standard"}}};
  for (const auto& c : cases)
    EXPECT_EQ(groupValues(dxfOf(d.get(), DxfForm::r12, c.version), 3), c.names) << c.version;
}

TEST_F(DimensionTest, TheBlockTransformPlacesTheBlock)
{
  // Outside a database the block placement follows a transformation.
  QvSmartPtr<QvDbRotatedDimension> d = QvDbRotatedDimension::makeObject();
  d->setBlockInsertionFromWorld(QvGePoint3d(10, 0, 0));
  expectNear(multiplyMatrixPoint(d->blockTransform(), QvGePoint3d(1, 0, 0)), QvGePoint3d(11, 0, 0));
  d = QvDbRotatedDimension::makeObject();
  ASSERT_EQ(d->transformInPlace(QvGeMatrix4x4::rotationOf(kGePi / 2, QvGeVector3d::zAxisVector,
                                                         QvGePoint3d::originPoint)),
            eOk);
  expectNear(multiplyMatrixPoint(d->blockTransform(), QvGePoint3d(1, 0, 0)), QvGePoint3d(0, 1, 0));
  ASSERT_EQ(d->transformInPlace(QvGeMatrix4x4::scalingUniformOf(2, QvGePoint3d::originPoint)), eOk);
  expectNear(multiplyMatrixPoint(d->blockTransform(), QvGePoint3d(1, 0, 0)), QvGePoint3d(0, 2, 0));
  // The X axis of the frame of (0, 0, -1) is (-1, 0, 0).
  const QvSmartPtr<QvDbAlignedDimension> down = aligned("210\n0.0\n220\n0.0\n230\n-1.0\n");
  expectNear(multiplyMatrixPoint(down->blockTransform(), QvGePoint3d(1, 0, 0)), QvGePoint3d(-1, 0, 0));
}

TEST_F(DimensionTest, TransformingKeepsTheBlockOfADimensionInTheDrawing)
{
  const QvSmartPtr<QvDbAlignedDimension> d = aligned(point(10, 1, 1, 0) + point(11, 2, 2, 0) + point(12, 3, 0, 0));
  const QvGeMatrix4x4 stretch = QvGeMatrix4x4::scalingOf(QvGeVector3d(2, 1, 1), QvGePoint3d::originPoint);
  EXPECT_EQ(d->transformInPlace(stretch), eCannotScaleNonUniformly);
  expectNear(d->definitionPoint(), QvGePoint3d(1, 1, 0));
  QvSmartPtr<QvDbEntity> copy;
  ASSERT_EQ(d->transformedCopy(stretch, copy), eOk);
  EXPECT_DOUBLE_EQ(QvDbDimension::cast(copy.get())->blockScale().x, 2.0);
  d->setRegenerationPending(false);
  ASSERT_EQ(d->transformInPlace(QvGeMatrix4x4::translationOf(QvGeVector3d(5, 0, 0))), eOk);
  expectNear(d->definitionPoint(), QvGePoint3d(6, 1, 0));
  expectNear(d->textPosition(), QvGePoint3d(7, 2, 0));
  expectNear(d->blockInsertionInWorld(), QvGePoint3d(3, 0, 0));
  EXPECT_TRUE(d->isRegenerationPending());
}

// Each kind's own points move with a transformation and take the elevation; no kind
// gives a point it does not have.
TEST_F(DimensionTest, EachKindsPointsFollowATransformationAndTheElevation)
{
  const std::string points = point(13, 1, 0, 0) + point(14, 2, 0, 0) + point(15, 3, 0, 0) + point(16, 4, 0, 0);
  const auto check = [&](QvDbDimension* d, std::vector<int> own) {
    SCOPED_TRACE(d->classOf()->className().toUtf8());
    ASSERT_EQ(lastResult(), eOk);
    ASSERT_EQ(d->transformInPlace(QvGeMatrix4x4::translationOf(QvGeVector3d(5, 0, 7))), eOk);
    for (const int code : {13, 14, 15, 16}) {
      SCOPED_TRACE(code);
      QvGePoint3d moved;
      const bool owns = std::find(own.begin(), own.end(), code) != own.end();
      ASSERT_EQ(d->kindPoint(code, moved), owns);
      if (owns)
        expectNear(moved, QvGePoint3d(code - 12 + 5, 0, 7));
    }
    d->setElevation(2.5);
    for (const int code : own) {
      QvGePoint3d lifted;
      ASSERT_TRUE(d->kindPoint(code, lifted));
      // The arc point of a two-line angle keeps its height.
      expectNear(lifted, QvGePoint3d(code - 12 + 5, 0, code == 16 ? 7 : 2.5));
    }
  };
  check(fromDxfText<QvDbAlignedDimension>(dimensionText("", "AcDbAlignedDimension", points)).get(), {13, 14});
  check(fromDxfText<QvDbRotatedDimension>(dimensionText("", "AcDbAlignedDimension", points)).get(), {13, 14});
  check(fromDxfText<QvDbOrdinateDimension>(dimensionText("", "AcDbOrdinateDimension", points)).get(), {13, 14});
  check(fromDxfText<QvDb3PointAngularDimension>(dimensionText("", "AcDb3PointAngularDimension", points)).get(),
        {13, 14, 15});
  check(fromDxfText<QvDb2LineAngularDimension>(dimensionText("", "AcDb2LineAngularDimension", points)).get(),
        {13, 14, 15, 16});
}

TEST_F(DimensionTest, ExplodingGivesTheBlockEntitiesInOrderWithoutPoints)
{
  const auto line = [](double y) {
    QvSmartPtr<QvDbLine> l = QvDbLine::makeObject();
    l->putStartPoint(QvGePoint3d(0, y, 0));
    l->putEndPoint(QvGePoint3d(1, y, 0));
    return QvSmartPtr<QvDbEntity>(l);
  };
  QvSmartPtr<QvDbMText> text = QvDbMText::makeObject();
  text->putContents(u"12");
  addBlock(u"DIMBLOCK", {line(0), QvSmartPtr<QvDbEntity>(QvDbPoint::makeObject()), line(1),
                    QvSmartPtr<QvDbEntity>(QvDbPoint::makeObject()), QvSmartPtr<QvDbEntity>(text),
                    QvSmartPtr<QvDbEntity>(QvDbPoint::makeObject())});
  const QvSmartPtr<QvDbAlignedDimension> d = aligned("2\nDIMBLOCK\n" + point(12, 10, 0, 0));
  QvArray<QvRxObjectPtr> pieces;
  ASSERT_EQ(d->explode(pieces), eOk);
  ASSERT_EQ(pieces.length(), 3u);
  const QvSmartPtr<QvDbLine> first = QvDbLine::cast(pieces[0].get());
  ASSERT_TRUE(first);
  expectNear(first->startPoint(), QvGePoint3d(10, 0, 0));
  EXPECT_TRUE(QvDbLine::cast(pieces[1].get()));
  EXPECT_TRUE(QvDbMText::cast(pieces[2].get()));
  // Without a block, a dimension open for read has nothing to explode; one open for
  // write rebuilds its block first.
  QvSmartPtr<QvDbAlignedDimension> blockless = aligned("");
  const QvDbObjectId id = blockless->objectImpl()->objectId();
  blockless->close();
  blockless = nullptr;
  QvArray<QvRxObjectPtr> none;
  EXPECT_EQ(QvSmartPtr<QvDbAlignedDimension>(id.openObjectOrThrow(kForRead))->explode(none), eCannotExplodeEntity);
  EXPECT_TRUE(none.isEmpty());
  QvSmartPtr<QvDbAlignedDimension> writable(id.openObjectOrThrow(kForWrite));
  QvArray<QvRxObjectPtr> rebuilt;
  EXPECT_EQ(writable->explode(rebuilt), eOk);
  EXPECT_FALSE(rebuilt.isEmpty());
  EXPECT_FALSE(writable->dimensionBlockId().isNullId());
}

TEST_F(DimensionTest, TheArcPointOfATwoLineAngleIsFiledInItsPlane)
{
  const std::string kind = point(13, 0, 0, 0) + point(14, 1, 0, 0) + point(15, 0, 1, 0) + point(16, 2, 3, 0);
  for (const std::string normal : {std::string("210\n0.0\n220\n0.6\n230\n0.8\n"), std::string()}) {
    SCOPED_TRACE(normal);
    const QvSmartPtr<QvDb2LineAngularDimension> d =
        fromDxfText<QvDb2LineAngularDimension>(dimensionText(normal, "AcDb2LineAngularDimension", kind));
    ASSERT_EQ(lastResult(), eOk);
    QvGePoint3d arc;
    ASSERT_TRUE(d->kindPoint(16, arc));
    // The file's 16 is in the plane; the dimension keeps the world point.
    expectNear(arc, multiplyMatrixPoint(QvGeMatrix4x4::frameOfNormal(d->normal()), QvGePoint3d(2, 3, 0)));
    for (const int version : kDwgBranches) {
      QvGePoint3d back;
      ASSERT_TRUE(throughDwg(d.get(), version)->kindPoint(16, back));
      expectNear(back, arc);
    }
    for (const DxfForm form : kDxfForms) {
      QvGePoint3d back;
      ASSERT_TRUE(throughDxf(d.get(), form)->kindPoint(16, back));
      expectNear(back, arc);
    }
  }
}

TEST_F(DimensionTest, TheAuditRepairsWildAnglesAndAMissingStyle)
{
  char degrees[64];
  std::snprintf(degrees, sizeof degrees, "54\n%.17g\n", 2e10 * 180.0 / kGePi);
  const QvSmartPtr<QvDbAlignedDimension> wild = aligned(degrees);
  const QvSmartPtr<QvDbAlignedDimension> limit = aligned("");
  ReportingAudit info;
  info.setRepairsErrors(true);
  wild->objectImpl()->audit(&info);
  ASSERT_EQ(info.reports.size(), 2u);
  EXPECT_EQ(info.reports[0], "Dimension Style (0)|Invalid|Standard");
  EXPECT_EQ(info.reports[1].substr(0, 26), "Dimension block rotation (");
  EXPECT_EQ(wild->blockRotation(), 0.0);
  EXPECT_EQ(wild->dimensionStyle(), standardDimStyleId(m_database.get()));
  EXPECT_EQ(info.errorsFound(), 2);
  EXPECT_EQ(info.errorsFixed(), 2);
}

// The lines of a block, as (start, end) pairs.
std::vector<std::pair<QvGePoint3d, QvGePoint3d>> blockLines(const QvDbObjectId& blockId)
{
  std::vector<std::pair<QvGePoint3d, QvGePoint3d>> lines;
  const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForRead).get());
  for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(true, true); !it->done(); it->step(true, true))
    if (const QvSmartPtr<QvDbLine> line = QvDbLine::cast(it->entity(kForRead).get()))
      lines.emplace_back(line->startPoint(), line->endPoint());
  return lines;
}

bool hasLine(const std::vector<std::pair<QvGePoint3d, QvGePoint3d>>& lines, const QvGePoint3d& from,
             const QvGePoint3d& to)
{
  return std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
    return line.first.distance(from) < 1e-9 && line.second.distance(to) < 1e-9;
  });
}

// While the drawing is being converted a dimension waits with its rebuild; it is
// rebuilt at its first close after the conversion.
TEST_F(DimensionTest, ADimensionIsNotRebuiltWhileItsDrawingConverts)
{
  QvSmartPtr<QvDbAlignedDimension> made = newAligned();
  ASSERT_TRUE(made->isRegenerationPending());
  QvDbDatabaseImpl* data = m_database->databaseImpl();
  data->startConversionMeter();
  ASSERT_NO_THROW(made->closeHook());
  EXPECT_TRUE(made->isRegenerationPending());
  data->stopConversionMeter();
  ASSERT_NO_THROW(made->closeHook());
  EXPECT_FALSE(made->isRegenerationPending());
}

// A dimension open for read changes nothing as it closes, its rebuild pending and its
// style erased; a style set on it then is refused before any style's reactors change.
// An audit of the current style walks its reactors so, and must not see them grow.
TEST_F(DimensionTest, ADimensionOpenForReadChangesNothing)
{
  QvDbDatabaseImpl* data = m_database->databaseImpl();
  const QvSmartPtr<QvDbDimStyleTableRecord> other = QvDbDimStyleTableRecord::makeObject();
  other->setName(u"OTHER");
  const QvDbObjectId otherId =
      QvSmartPtr<QvDbSymbolTable>(data->dimStyleTableId.openObjectOrThrow(kForWrite))->add(other.get());
  other->close();
  const QvDbObjectId id = newAligned()->selfId();
  data->startConversionMeter();
  {
    const QvSmartPtr<QvDbAlignedDimension> d(id.openObjectOrThrow(kForWrite).get());
    d->setDimensionStyle(otherId);
    d->setRegenerationPending(true);
  }
  data->stopConversionMeter();
  otherId.openObjectOrThrow(kForWrite)->setErased(true);
  const QvDbObjectId current = m_database->currentDIMSTYLE();
  const auto reactorsOf = [](const QvDbObjectId& styleId) {
    QvArray<QvDbObjectId> reactors;
    styleId.openObjectOrThrow(kForRead)->getPersistentReactors(reactors);
    return std::vector<QvDbObjectId>(reactors.begin(), reactors.end());
  };
  const std::vector<QvDbObjectId> before = reactorsOf(current);

  const QvSmartPtr<QvDbAlignedDimension> read(id.openObjectOrThrow(kForRead).get());
  EXPECT_NO_THROW(read->closeHook());
  EXPECT_TRUE(read->isRegenerationPending());
  EXPECT_EQ(read->dimensionStyle(), otherId);
  EXPECT_EQ(errorCodeOf([&] { read->setDimensionStyle(current); }), eNotOpenForWrite);
  EXPECT_EQ(reactorsOf(current), before);
}

TEST_F(DimensionTest, ALoadedDimensionClosesWithoutARebuildAndANewOneIsRebuiltFromItsDefinitionPoints)
{
  const QvSmartPtr<QvDbAlignedDimension> loaded = aligned("2\n*D1\n");
  EXPECT_FALSE(loaded->isRegenerationPending());
  EXPECT_NO_THROW(loaded->closeHook());

  QvSmartPtr<QvDbAlignedDimension> made = newAligned();
  EXPECT_TRUE(made->isRegenerationPending());
  QvRxClass* dimensionClass = QvDbDimension::classDescriptor();
  ASSERT_TRUE(QvDbDimensionRecomputePELoader::cast(
      dimensionClass->protocolExtension(QvDbDimensionRecomputePE::classDescriptor()).get()));
  ASSERT_NO_THROW(made->closeHook());
  // The loader found no module and gave way to the rebuild from the definition points.
  const QvRxObjectPtr rebuild = dimensionClass->protocolExtension(QvDbDimensionRecomputePE::classDescriptor());
  ASSERT_TRUE(rebuild);
  EXPECT_FALSE(QvDbDimensionRecomputePELoader::cast(rebuild.get()));
  EXPECT_FALSE(made->isRegenerationPending());
  EXPECT_FALSE(made->dimensionStyle().isNullId());

  // The block holds both extension lines (offset 0.0625, beyond 0.18), the dimension
  // line and the text, by block on layer 0; it is placed as it is.
  const QvDbObjectId blockId = made->dimensionBlockId();
  ASSERT_FALSE(blockId.isNullId());
  EXPECT_TRUE(made->blockTransform().equalWithin(QvGeMatrix4x4::identityMatrix));
  const auto lines = blockLines(blockId);
  EXPECT_TRUE(hasLine(lines, QvGePoint3d(0, 0.0625, 0), QvGePoint3d(0, 1.18, 0)));
  EXPECT_TRUE(hasLine(lines, QvGePoint3d(4, 0.0625, 0), QvGePoint3d(4, 1.18, 0)));
  EXPECT_TRUE(hasLine(lines, QvGePoint3d(0, 1, 0), QvGePoint3d(4, 1, 0)));
  const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForRead).get());
  EXPECT_EQ(block->getName().toUtf8().substr(0, 2), "*D");
  int texts = 0;
  for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(true, true); !it->done(); it->step(true, true)) {
    const QvSmartPtr<QvDbEntity> entity = it->entity(kForRead);
    EXPECT_EQ(entity->getLayerId(), m_database->layerZeroId());
    EXPECT_EQ(entity->colorIndex(), 0) << entity->classOf()->className().toUtf8();
    if (const QvSmartPtr<QvDbMText> text = QvDbMText::cast(entity.get())) {
      ++texts;
      EXPECT_TRUE(text->contents().toUtf8().starts_with("4")) << text->contents().toUtf8();
      expectNear(text->locationPoint(), QvGePoint3d(2, 1.5, 0));
    }
  }
  EXPECT_EQ(texts, 1);
}

// A loaded dimension moved in place writes its own block anew, keeping its entities' ids;
// a copy of it, new, gets a block of its own and leaves that block alone.
TEST_F(DimensionTest, AMovedDimensionRebuildsItsBlockWhenItCloses)
{
  QvSmartPtr<QvDbLine> old = QvDbLine::makeObject();
  old->putEndPoint(QvGePoint3d(1, 0, 0));
  const QvDbObjectId blockId = addBlock(u"MOVED", {QvSmartPtr<QvDbEntity>(old)});
  const QvDbObjectId oldLineId = old->selfId();
  old->close();
  const QvDbObjectId id = aligned("2\nMOVED\n" + point(10, 4, 1, 0) + point(11, 2, 1.5, 0))->selfId();
  const QvSmartPtr<QvDbAlignedDimension> d(id.openObjectOrThrow(kForWrite).get());
  ASSERT_EQ(d->dimensionBlockId(), blockId);
  ASSERT_EQ(d->transformInPlace(QvGeMatrix4x4::translationOf(QvGeVector3d(5, 0, 0))), eOk);
  ASSERT_NO_THROW(d->closeHook());
  EXPECT_FALSE(d->isRegenerationPending());
  EXPECT_EQ(d->dimensionBlockId(), blockId);
  const auto lines = blockLines(blockId);
  EXPECT_TRUE(hasLine(lines, QvGePoint3d(5, 0.0625, 0), QvGePoint3d(5, 1.18, 0)));
  EXPECT_TRUE(hasLine(lines, QvGePoint3d(5, 1, 0), QvGePoint3d(9, 1, 0)));
  const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForRead).get());
  QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(true, true);
  ASSERT_FALSE(it->done());
  EXPECT_EQ(it->objectId(), oldLineId);

  const QvSmartPtr<QvDbAlignedDimension> copy = QvDbAlignedDimension::cast(d->cloneObject().get());
  ASSERT_TRUE(copy);
  addToModelSpace(copy.get());
  ASSERT_NO_THROW(copy->closeHook());
  EXPECT_NE(copy->dimensionBlockId(), blockId);
  EXPECT_FALSE(copy->dimensionBlockId().isNullId());
  const auto kept = blockLines(blockId);
  ASSERT_EQ(kept.size(), lines.size());
  for (const auto& line : lines)
    EXPECT_TRUE(hasLine(kept, line.first, line.second));
}

TEST_F(DimensionTest, EveryDimensionOfTheSamplesClosesWithoutThrowing)
{
  for (const char* name :
       {"example_2000.dwg", "example_2004.dwg", "example_2007.dwg", "example_r13.dwg", "example_r14.dwg",
        "example_2000.dxf", "example_2004.dxf", "example_2007.dxf", "example_r13.dxf", "example_r14.dxf",
        "example_r12.dxf", "r2.6/dim.dxf", "2000/entities-2d.dxf", "r9/entities.dxf", "r10/entities.dxf",
        "r11/entities-2d.dxf"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(name);
    int count = 0;
    entityValuesByHandle<QvDbDimension>(drawing.get(), [&](QvDbDimension* d) {
      ++count;
      EXPECT_FALSE(d->isRegenerationPending());
      EXPECT_NO_THROW(d->closeHook());
      return 0;
    });
    EXPECT_GE(count, 1);
  }
}

TEST_F(DimensionTest, ANewDimensionStartsFromTheCurrentStyleAndOverridesItAlone)
{
  const QvSmartPtr<QvDbRotatedDimension> d = QvDbRotatedDimension::makeObject();
  EXPECT_TRUE(d->dimensionBlockId().isNullId());
  EXPECT_EQ(d->measurement(), -1.0);
  EXPECT_EQ(d->textAttachment(), 5);
  EXPECT_EQ(d->lineSpacingStyle(), 1);
  EXPECT_EQ(d->blockScale(), QvGeVector3d(1, 1, 1));
  EXPECT_TRUE(d->isSingleReferenceBlock());
  addToModelSpace(d.get());
  ASSERT_EQ(d->setPropertiesFromDatabase(m_database.get()), eOk);
  ASSERT_FALSE(d->dimensionStyle().isNullId());
  EXPECT_EQ(d->dimensionStyle(), m_database->currentDIMSTYLE());
  const double styleText = d->getDIMTXT();
  d->setDIMTXT(styleText + 5.0);
  EXPECT_EQ(d->getDIMTXT(), styleText + 5.0);
  EXPECT_EQ(effectiveDIMTXT(d->dimensionStyle(), nullptr), styleText);
}

namespace {

// The groups of the subclass of the marker in the DXF text, as (code, value) pairs.
std::vector<std::pair<int, std::string>> subclassGroups(const std::string& dxf, const std::string& marker)
{
  std::vector<std::pair<int, std::string>> groups;
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < dxf.size()) {
    const std::size_t end = std::min(dxf.find('\n', at), dxf.size());
    std::string line = dxf.substr(at, end - at);
    line.erase(0, line.find_first_not_of(' '));
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  bool inside = false;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    const int code = std::stoi(lines[i]);
    if (code == 100 || code == 0 || code == 1001) {
      if (inside)
        break;
      inside = code == 100 && lines[i + 1] == marker;
      continue;
    }
    if (inside)
      groups.emplace_back(code, lines[i + 1]);
  }
  return groups;
}

std::vector<int> codesOf(const std::vector<std::pair<int, std::string>>& groups)
{
  std::vector<int> codes;
  for (const auto& group : groups)
    codes.push_back(group.first);
  return codes;
}

}

TEST_F(DimensionTest, ArcLengthAndLargeRadialKindsFileTheirOwnGroups)
{
  const std::string common = point(10, 9, 8, 0);
  // A flag of 5 reads true and is written as 1.
  const std::string arcKind = point(13, 1, 0, 0) + point(14, 2, 0, 0) + point(15, 3, 0, 0) +
                              "70\n5\n40\n0.25\n41\n0.75\n71\n0\n" + point(16, 4, 0, 0) + point(17, 5, 0, 0);
  const QvSmartPtr<QvDbArcDimension> arc =
      fromDxfText<QvDbArcDimension>(dimensionText(common, "AcDbArcDimension", arcKind));
  ASSERT_EQ(lastResult(), eOk);
  const auto* arcData = static_cast<const QvDbArcDimensionImpl*>(arc->objectImpl());
  EXPECT_TRUE(arcData->arcFlag70);
  EXPECT_FALSE(arcData->arcFlag71);
  EXPECT_EQ(arcData->arcValue40, 0.25);
  EXPECT_EQ(arcData->arcValue41, 0.75);
  expectNear(arcData->definitionPointCopy, QvGePoint3d(9, 8, 0));
  const auto arcGroups = subclassGroups(dxfOf(arc.get(), DxfForm::text), "AcDbArcDimension");
  EXPECT_EQ(codesOf(arcGroups), (std::vector<int>{13, 23, 33, 14, 24, 34, 15, 25, 35, 70, 40, 41, 71, 16, 26, 36, 17,
                                                  27, 37}));
  ASSERT_EQ(arcGroups.size(), 19u);
  EXPECT_EQ(std::stoi(arcGroups[9].second), 1);
  EXPECT_EQ(std::stoi(arcGroups[12].second), 0);

  // The large radial kind reads neither 40 nor 16; it writes 40 as 0 and no 16.
  const std::string largeKind =
      point(13, 1, 0, 0) + point(14, 2, 0, 0) + point(15, 3, 0, 0) + point(16, 4, 0, 0) + "40\n3.0\n";
  const QvSmartPtr<QvDbRadialDimensionLarge> large =
      fromDxfText<QvDbRadialDimensionLarge>(dimensionText(common, "AcDbRadialDimensionLarge", largeKind));
  ASSERT_EQ(lastResult(), eOk);
  QvGePoint3d p16;
  EXPECT_FALSE(large->kindPoint(16, p16));
  expectNear(static_cast<const QvDbRadialDimensionLargeImpl*>(large->objectImpl())->definitionPointCopy,
             QvGePoint3d(9, 8, 0));
  const auto largeGroups = subclassGroups(dxfOf(large.get(), DxfForm::text), "AcDbRadialDimensionLarge");
  EXPECT_EQ(codesOf(largeGroups), (std::vector<int>{13, 23, 33, 14, 24, 34, 15, 25, 35, 40}));
  ASSERT_FALSE(largeGroups.empty());
  EXPECT_EQ(std::stod(largeGroups.back().second), 0.0);

  // Through DWG both the definition point and its copy are the kind's first point.
  for (const int version : {kDwgR2004, kDwgR2007}) {
    const QvSmartPtr<QvDbArcDimension> back = throughDwg(arc.get(), version);
    const auto* backData = static_cast<const QvDbArcDimensionImpl*>(back->objectImpl());
    expectNear(backData->definitionPoint, QvGePoint3d(9, 8, 0));
    expectNear(backData->definitionPointCopy, QvGePoint3d(9, 8, 0));
    EXPECT_TRUE(backData->arcFlag70);
    EXPECT_EQ(backData->arcValue41, 0.75);
  }

  // A transform moves all six own points of the arc-length kind and leaves its values.
  ASSERT_EQ(arc->transformInPlace(QvGeMatrix4x4::translationOf(QvGeVector3d(5, 0, 7))), eOk);
  for (const int code : {13, 14, 15, 16, 17}) {
    QvGePoint3d moved;
    ASSERT_TRUE(arc->kindPoint(code, moved)) << code;
    expectNear(moved, QvGePoint3d(code - 12 + 5, 0, 7));
  }
  expectNear(arcData->definitionPointCopy, QvGePoint3d(14, 8, 7));
  EXPECT_EQ(arcData->arcValue40, 0.25);
  EXPECT_EQ(arcData->arcValue41, 0.75);
  ASSERT_EQ(large->transformInPlace(QvGeMatrix4x4::translationOf(QvGeVector3d(5, 0, 7))), eOk);
  for (const int code : {13, 14, 15}) {
    QvGePoint3d moved;
    ASSERT_TRUE(large->kindPoint(code, moved)) << code;
    expectNear(moved, QvGePoint3d(code - 12 + 5, 0, 7));
  }
}
