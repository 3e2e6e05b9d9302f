#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbBlockTable.h"
#include "entities/hatch/QvDbHatch.h"
#include "fileio/dwg/DwgLoadingTestSupport.h"
#include "fileio/dwg/QvDwgFileLoader.h"
#include "geometry/QvGeLineSeg2d.h"

#include <algorithm>

// The hatches of the shared samples, read whole through the host services.

namespace {

// The example drawings keep one hatch, pattern ANGLE, under the same handle.
const QvDbHandleValue kExampleHatch(0x24F);

class HatchSamplesTest : public DwgLoadingTest
{
protected:
  QvSmartPtr<QvDbHatch> exampleHatch(const std::string& sample)
  {
    // Read partially, a DWG loader stays and reads the hatch when it is opened.
    m_drawing = readSample(sample, true);
    if (!m_drawing)
      return nullptr;
    const QvDbObjectId id = m_drawing->idFromHandle(kExampleHatch);
    return QvDbHatch::cast(id.openObjectOrThrow(kForRead).get());
  }

  QvSmartPtr<QvDbDatabase> m_drawing;
};

QvString layerName(const QvDbEntity* entity)
{
  const QvSmartPtr<QvDbObject> layer = entity->getLayerId().openObjectOrThrow(kForRead);
  return static_cast<const QvDbSymbolTableRecord*>(layer.get())->getName();
}

// What two readings of one hatch must share.
void expectSameHatch(const QvDbHatch* a, const QvDbHatch* b)
{
  EXPECT_EQ(a->patternName(), b->patternName());
  EXPECT_EQ(a->patternType(), b->patternType());
  EXPECT_NEAR(a->patternAngle(), b->patternAngle(), 1e-12);
  EXPECT_NEAR(a->patternScale(), b->patternScale(), 1e-12);
  EXPECT_EQ(a->isSolidFill(), b->isSolidFill());
  EXPECT_EQ(a->associative(), b->associative());
  EXPECT_EQ(a->hatchStyle(), b->hatchStyle());
  ASSERT_EQ(a->numLoops(), b->numLoops());
  for (std::uint32_t i = 0; i < a->numLoops(); ++i) {
    const QvDbHatchImpl::Loop& left = a->loopAt(i);
    const QvDbHatchImpl::Loop& right = b->loopAt(i);
    EXPECT_EQ(left.flags, right.flags);
    EXPECT_EQ(left.sourceIds.length(), right.sourceIds.length());
    ASSERT_EQ(left.edges.size(), right.edges.size());
    for (std::size_t j = 0; j < left.edges.size(); ++j) {
      EXPECT_EQ(left.edges[j]->kind(), right.edges[j]->kind());
      QvGePoint2d leftStart;
      QvGePoint2d rightStart;
      left.edges[j]->getStartPoint(leftStart);
      right.edges[j]->getStartPoint(rightStart);
      EXPECT_TRUE(leftStart.coincides(rightStart, QvGeTolerance(1e-9, 1e-9))) << "edge " << j;
    }
  }
  ASSERT_EQ(a->seedPoints().length(), b->seedPoints().length());
  for (std::uint32_t i = 0; i < a->seedPoints().length(); ++i)
    EXPECT_TRUE(a->seedPoints()[i].coincides(b->seedPoints()[i]));
  const QvHatchPattern left = a->patternLines();
  const QvHatchPattern right = b->patternLines();
  ASSERT_EQ(left.length(), right.length());
  for (std::uint32_t i = 0; i < left.length(); ++i) {
    EXPECT_NEAR(left[i].angle, right[i].angle, 1e-12);
    EXPECT_TRUE(left[i].offset.isEqualWithin(right[i].offset, QvGeTolerance(1e-9, 1e-9)));
    EXPECT_EQ(left[i].dashes.length(), right[i].dashes.length());
  }
}

TEST_F(HatchSamplesTest, ExampleHatchesLoadAndAgreeWithTheirDxfTwins)
{
  for (const std::string name : {"example_2000", "example_2004", "example_2007", "example_r14"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbHatch> fromDwg = exampleHatch(name + ".dwg");
    ASSERT_TRUE(fromDwg);
    const auto* loader = dynamic_cast<QvDwgFileLoader*>(m_drawing->databaseImpl()->filerController());
    ASSERT_NE(loader, nullptr);
    const auto& improper = loader->improperlyReadIds();
    EXPECT_EQ(std::find(improper.begin(), improper.end(), fromDwg->selfId()), improper.end());
    const QvSmartPtr<QvDbDatabase> dwgDrawing = m_drawing;
    const QvSmartPtr<QvDbHatch> fromDxf = exampleHatch(name + ".dxf");
    ASSERT_TRUE(fromDxf);
    EXPECT_EQ(fromDwg->patternName(), u"ANGLE");
    EXPECT_EQ(fromDwg->patternType(), kHatchPredefined);
    EXPECT_EQ(fromDwg->numLoops(), 1u);
    EXPECT_EQ(fromDwg->loopAt(0).edges.size(), 6u);
    EXPECT_EQ(fromDwg->patternLines().length(), 2u);
    expectSameHatch(fromDwg.get(), fromDxf.get());
  }
  for (const std::string name : {"example_2010.dxf", "example_2013.dxf", "example_2018.dxf", "example_2018.dxfb"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbHatch> hatch = exampleHatch(name);
    ASSERT_TRUE(hatch);
    EXPECT_EQ(hatch->patternName(), u"ANGLE");
    EXPECT_EQ(hatch->numLoops(), 1u);
    EXPECT_EQ(hatch->loopAt(0).edges.size(), 6u);
    EXPECT_EQ(hatch->loopAt(0).sourceIds.length(), 1u);
    // The pattern lines the file keeps, in the hatch's plane: 0.275 at scale 2 in millimetres.
    const QvHatchPattern lines = hatch->patternLines();
    ASSERT_EQ(lines.length(), 2u);
    EXPECT_NEAR(lines[1].angle, kGeHalfPi, 1e-12);
    EXPECT_NEAR(lines[1].offset.x, -13.97, 1e-9);
    ASSERT_EQ(lines[1].dashes.length(), 2u);
    EXPECT_NEAR(lines[1].dashes[0], 10.16, 1e-9);
  }
}

// Releases without hatches kept the example's hatch as a block reference to an anonymous
// block with the whole hatch in its extended data: it loads as the hatch of the R14 twin.
TEST_F(HatchSamplesTest, HatchesKeptByOlderReleasesLoadAsTheHatchOfTheirR14Twin)
{
  const QvSmartPtr<QvDbHatch> twin = exampleHatch("example_r14.dxf");
  ASSERT_TRUE(twin);
  // The twin's drawing stays open while the others are read.
  const QvSmartPtr<QvDbDatabase> twinDrawing = m_drawing;
  // The R13 drawing keeps the layer's full name for newer releases.
  for (const auto& [name, layer] : {std::pair{"example_r13.dwg", "Tavolo 3"}, std::pair{"example_r13.dxf", "TAVOLO_3"},
                                    std::pair{"example_r12.dxf", "TAVOLO_3"}}) {
    SCOPED_TRACE(name);
    m_drawing = readSample(name);
    ASSERT_TRUE(m_drawing);
    const QvSmartPtr<QvDbObject> object = m_drawing->idFromHandle(kExampleHatch).openObjectOrThrow(kForRead);
    const QvSmartPtr<QvDbHatch> hatch = QvDbHatch::cast(object.get());
    ASSERT_TRUE(hatch) << object->classOf()->className().toUtf8();
    expectSameHatch(hatch.get(), twin.get());
    EXPECT_EQ(layerName(hatch.get()).toUtf8(), layer);
    EXPECT_EQ(hatch->ownerIdChecked(), m_drawing->modelSpaceRecordId());
    EXPECT_FALSE(hatch->getXData(u"ACAD"));
    // The boundary names the hatch again.
    ASSERT_EQ(hatch->loopAt(0).sourceIds.length(), 1u);
    QvArray<QvDbObjectId> reactors;
    hatch->loopAt(0).sourceIds[0].openObjectOrThrow(kForRead)->getPersistentReactors(reactors);
    EXPECT_EQ(reactors, QvArray<QvDbObjectId>{hatch->objectImpl()->objectId()});
    QvSmartPtr<QvDbBlockTable> blocks(m_drawing->blockTableId().openObjectOrThrow(kForRead).get());
    EXPECT_FALSE(blocks->has(u"*X17"));
  }
}

// Every hatch of the 2004 gradient sample loads with its gradient.
TEST_F(HatchSamplesTest, GradientHatchesLoadWithTheirGradients)
{
  m_drawing = readSample("2004/HatchG.dwg", true);
  ASSERT_TRUE(m_drawing);
  const auto* loader = dynamic_cast<QvDwgFileLoader*>(m_drawing->databaseImpl()->filerController());
  ASSERT_NE(loader, nullptr);
  std::vector<QvSmartPtr<QvDbHatch>> hatches;
  for (const QvDwgFileLoader::MapEntry& entry : loader->objectMap()) {
    if (entry.id.wasErased() && !entry.id.hasObjectInMemory())
      continue;
    QvSmartPtr<QvDbObject> object = entry.id.openObjectOrThrow(kForRead, true);
    QvSmartPtr<QvDbHatch> hatch = QvDbHatch::cast(object.get());
    EXPECT_EQ(object->classOf()->dxfClassName() == u"HATCH", bool(hatch));
    if (hatch) {
      const auto& improper = loader->improperlyReadIds();
      EXPECT_EQ(std::find(improper.begin(), improper.end(), entry.id), improper.end());
      hatches.push_back(hatch);
    }
  }
  // A linear and an inverted cylinder gradient, both from blue to yellow.
  ASSERT_EQ(hatches.size(), 2u);
  std::vector<std::string> names;
  for (const QvSmartPtr<QvDbHatch>& hatch : hatches) {
    EXPECT_TRUE(hatch->isGradient());
    EXPECT_TRUE(hatch->isSolidFill());
    EXPECT_EQ(hatch->patternType(), kHatchPredefined);
    EXPECT_EQ(hatch->numLoops(), 1u);
    names.push_back(hatch->gradientName().toUtf8());
    EXPECT_EQ(hatch->gradientShift(), 0.0);
    ASSERT_EQ(hatch->gradientColors().length(), 2u);
    ASSERT_EQ(hatch->gradientValues().length(), 2u);
    std::uint8_t rgb[6] = {};
    hatch->impl()->gradientColorsRgb(rgb);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 6), (std::vector<int>{0, 0, 255, 255, 255, 0}));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"INVCYLINDER", "LINEAR"}));
}

}

// A partial load of an R13 drawing leaves in the file the objects nothing asked for:
// the hatches that block references stood for come back as the loader reads the
// references, not by a pass that reads every object. The example's hatch is a hatch.
TEST_F(HatchSamplesTest, APartialLoadOfAnR13DrawingLeavesObjectsInTheFileAndGivesHatchesBack)
{
  m_drawing = readSample("example_r13.dwg", true);
  ASSERT_TRUE(m_drawing);
  EXPECT_GT(objectsInFile(m_drawing.get()), 0);
  const QvSmartPtr<QvDbObject> object = m_drawing->idFromHandle(kExampleHatch).openObjectOrThrow(kForRead);
  const QvSmartPtr<QvDbHatch> hatch = QvDbHatch::cast(object.get());
  ASSERT_TRUE(hatch) << object->classOf()->className().toUtf8();
  EXPECT_FALSE(hatch->getXData(u"ACAD"));
  EXPECT_EQ(hatch->ownerIdChecked(), m_drawing->modelSpaceRecordId());
  QvSmartPtr<QvDbBlockTable> blocks(m_drawing->blockTableId().openObjectOrThrow(kForRead).get());
  EXPECT_FALSE(blocks->has(u"*X17"));
}
