#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbBlockTable.h"
#include "entities/hatch/QvDbHatch.h"
#include "fileio/dwg/DwgLoadingTestSupport.h"
#include "fileio/dwg/QvDwgFileLoader.h"
#include "geometry/QvGeLineSeg2d.h"

#include <algorithm>
#include <fstream>
#include <iterator>

// The hatches of the shared samples, read whole through the host services.

namespace {

// The example drawings keep one hatch, pattern ANGLE, under the same handle.
const QvDbHandleValue kExampleHatchHandle(0x24F);

class HatchSamplesTest : public DwgLoadingTest
{
protected:
  QvSmartPtr<QvDbHatch> exampleHatch(const std::string& sample)
  {
    // Read partially, a DWG loader stays and reads the hatch when it is opened.
    m_drawing = readSample(sample, true);
    if (!m_drawing)
      return nullptr;
    const QvDbObjectId id = m_drawing->idFromHandle(kExampleHatchHandle);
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
    const QvSmartPtr<QvDbObject> object = m_drawing->idFromHandle(kExampleHatchHandle).openObjectOrThrow(kForRead);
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

// The groups as text DXF lines: each code right-aligned in three places, its value.
std::string dxfGroups(const std::vector<std::pair<int, std::string>>& groups)
{
  std::string text;
  for (const auto& [code, value] : groups) {
    const std::string number = std::to_string(code);
    text += std::string(number.size() < 3 ? 3 - number.size() : 0, ' ') + number + "\r\n" + value + "\r\n";
  }
  return text;
}

// Writers of 2010 and later follow a spline edge with its fit data: the count (97), the
// fit points (11) and the tangents (12, 13) where it has them; a count of 0 may stand
// alone. The example's first or last line edge, made a spline over the same ends with
// each form, reads as a spline edge of the loop, which keeps its source.
TEST_F(HatchSamplesTest, SplineEdgesOfLaterReleasesReadWithOrWithoutTheirFitData)
{
  std::ifstream in(sampleFile("example_2018.dxf"), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const struct
  {
    std::size_t index;
    QvGePoint2d start;
    QvGePoint2d end;
    std::pair<std::string, std::string> startText;
    std::pair<std::string, std::string> endText;
  } edges[] = {
      {0,
       {1403.271282119223, 1189.00937966363},
       {1394.543262823821, 1405.563510462793},
       {"1403.271282119223", "1189.00937966363"},
       {"1394.543262823821", "1405.563510462793"}},
      {5,
       {1220.093913200391, 1073.17362782951},
       {1403.271282119223, 1189.00937966363},
       {"1220.093913200391", "1073.17362782951"},
       {"1403.271282119223", "1189.00937966363"}},
  };
  for (const auto& edge : edges) {
    const std::string line = dxfGroups({{72, "     1"},
                                        {10, edge.startText.first},
                                        {20, edge.startText.second},
                                        {11, edge.endText.first},
                                        {21, edge.endText.second}});
    const std::size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos);
    std::vector<std::pair<int, std::string>> spline = {{72, "4"}, {94, "3"}, {73, "0"},
                                                       {74, "0"}, {95, "8"}, {96, "4"}};
    for (const char* knot : {"0.0", "0.0", "0.0", "0.0", "1.0", "1.0", "1.0", "1.0"})
      spline.emplace_back(40, knot);
    for (int i = 0; i < 4; ++i) {
      const QvGePoint2d point = edge.start + (edge.end - edge.start) * (i / 3.0);
      spline.emplace_back(10, std::to_string(point.x));
      spline.emplace_back(20, std::to_string(point.y));
    }
    const std::string fitData[] = {
        dxfGroups({{97, "0"}}),
        dxfGroups({{97, "2"},
                   {11, edge.startText.first},
                   {21, edge.startText.second},
                   {11, edge.endText.first},
                   {21, edge.endText.second},
                   {12, "0.8451"},
                   {22, "0.5346"},
                   {13, "0.8451"},
                   {23, "0.5346"}}),
    };
    for (const std::string& fit : fitData) {
      SCOPED_TRACE(fit);
      SCOPED_TRACE(edge.index);
      std::string edited = text;
      edited.replace(at, line.size(), dxfGroups(spline) + fit);
      std::vector<std::uint8_t> bytes(edited.begin(), edited.end());
      QvSmartPtr<QvDbDatabase> drawing;
      ASSERT_EQ(errorCodeOf([&] { drawing = readBytes(bytes); }), eOk);
      const QvSmartPtr<QvDbHatch> hatch =
          QvDbHatch::cast(drawing->idFromHandle(kExampleHatchHandle).openObjectOrThrow(kForRead).get());
      ASSERT_TRUE(hatch);
      ASSERT_EQ(hatch->numLoops(), 1u);
      const QvDbHatchImpl::Loop& loop = hatch->loopAt(0);
      ASSERT_EQ(loop.edges.size(), 6u);
      const QvGeCurve2d& read = *loop.edges[edge.index];
      EXPECT_EQ(read.kind(), kGeNurbCurve2d);
      QvGePoint2d readStart;
      QvGePoint2d readEnd;
      ASSERT_TRUE(read.getStartPoint(readStart) && read.getEndPoint(readEnd));
      EXPECT_TRUE(readStart.coincides(edge.start, QvGeTolerance(1e-5, 1e-5)));
      EXPECT_TRUE(readEnd.coincides(edge.end, QvGeTolerance(1e-5, 1e-5)));
      EXPECT_EQ(loop.edges[(edge.index + 1) % 6]->kind(), kGeLineSeg2d);
      EXPECT_EQ(loop.sourceIds.length(), 1u);
    }
  }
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
  const QvSmartPtr<QvDbObject> object = m_drawing->idFromHandle(kExampleHatchHandle).openObjectOrThrow(kForRead);
  const QvSmartPtr<QvDbHatch> hatch = QvDbHatch::cast(object.get());
  ASSERT_TRUE(hatch) << object->classOf()->className().toUtf8();
  EXPECT_FALSE(hatch->getXData(u"ACAD"));
  EXPECT_EQ(hatch->ownerIdChecked(), m_drawing->modelSpaceRecordId());
  QvSmartPtr<QvDbBlockTable> blocks(m_drawing->blockTableId().openObjectOrThrow(kForRead).get());
  EXPECT_FALSE(blocks->has(u"*X17"));
}
