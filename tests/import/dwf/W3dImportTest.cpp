#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "database/tables/QvDbViewportTable.h"
#include "database/tables/QvDbViewportTableRecord.h"
#include "DwfTestSupport.h"
#include "entities/QvDb3dPolyline.h"
#include "entities/QvDb3dPolylineVertex.h"
#include "entities/QvDbArc.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbEllipse.h"
#include "entities/QvDbFaceRecord.h"
#include "entities/QvDbLine.h"
#include "geometry/QvGeExtents3d.h"
#include "entities/QvDbPolyFaceMesh.h"
#include "entities/QvDbSpline.h"
#include "entities/text/QvDbText.h"
#include "import/dwf/DwfImporter.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/hatch/QvDbHatch.h"
#include "runtime/QvResult.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

// Model sections of a package, read as W3D streams when "ImportW3d" is set: segments,
// their colours and matrices, and the geometry they hold.

namespace {

class W3dImportTest : public DwfImportTest
{
protected:
  void SetUp() override
  {
    DwfImportTest::SetUp();
    m_importW3d = true;
  }

  int importModel(const W3dStream& stream)
  {
    const std::string path = m_folder.file("model.dwf");
    writeZip(path, modelPackageEntries(stream.bytes()));
    return importFile(path);
  }

  std::vector<QvSmartPtr<QvDbEntity>> blockEntities(const std::string& name) const
  {
    const QvSmartPtr<QvDbSymbolTable> blocks(m_database->blockTableId().openObjectOrThrow(kForRead));
    const QvDbObjectId id = blocks->getAt(QvString::fromUtf8(name));
    EXPECT_FALSE(id.isNullId()) << name;
    std::vector<QvSmartPtr<QvDbEntity>> entities;
    if (id.isNullId())
      return entities;
    const QvSmartPtr<QvDbBlockTableRecord> block(id.openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step())
      entities.push_back(it->entity(kForRead));
    return entities;
  }
};

std::string text(const QvGePoint3d& point)
{
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%g,%g,%g", point.x, point.y, point.z);
  return buffer;
}

// A text font of the mask and values; the others keep their defaults.
W3dTextFont fontOf(std::uint32_t mask, const std::string& names = {}, float size = 0, float rotation = 0,
                   float widthScale = 1, float spacing = 1)
{
  W3dTextFont font;
  font.mask = mask;
  font.names = names;
  font.size = size;
  font.rotation = rotation;
  font.widthScale = widthScale;
  font.spacing = spacing;
  return font;
}

const std::array<float, 16> kShift{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};

// The mesh's face records as their four corner numbers, and its vertex positions.
struct MeshContents
{
  std::vector<std::array<int, 4>> faces;
  std::vector<QvGePoint3d> vertices;
};

MeshContents contentsOf(const QvDbPolyFaceMesh& mesh)
{
  MeshContents contents;
  for (QvSmartPtr<QvDbObjectIterator> it = mesh.vertexIterator(); !it->done(); it->step()) {
    const QvSmartPtr<QvDbEntity> entity = it->entity(kForRead);
    if (const auto face = QvDbFaceRecord::cast(entity.get()))
      contents.faces.push_back(
          {face->getVertexAt(0), face->getVertexAt(1), face->getVertexAt(2), face->getVertexAt(3)});
    else if (const auto vertex = QvDbPolyFaceMeshVertex::cast(entity.get()))
      contents.vertices.push_back(vertex->position());
  }
  return contents;
}

TEST_F(W3dImportTest, IncludeLibrarySegmentBecomesABlockReferencedThroughTheSegmentMatrix)
{
  W3dStream stream;
  stream.open("?Include Library/bolt").line({0, 0, 0}, {1, 0, 0}).close();
  stream.open("model").matrix(kShift).reference("?Include Library/bolt").reference("never opened").close();
  ASSERT_EQ(importModel(stream), 0);

  const auto inBlock = blockEntities("?Include Library/bolt");
  ASSERT_EQ(inBlock.size(), 1u);
  EXPECT_EQ(text(QvDbLine::cast(inBlock[0].get())->endPoint()), text(QvGePoint3d(1, 0, 0)));
  const auto model = modelEntities();
  ASSERT_EQ(model.size(), 1u);
  const auto reference = QvDbBlockReference::cast(model[0].get());
  ASSERT_TRUE(reference);
  const QvSmartPtr<QvDbSymbolTable> blocks(m_database->blockTableId().openObjectOrThrow(kForRead));
  EXPECT_EQ(reference->blockTableRecord(), blocks->getAt(u"?Include Library/bolt"));
  EXPECT_EQ(text(reference->position()), text(QvGePoint3d(10, 20, 30)));
}

// A colour with mask 4 reaches the lines added after it in the segment and in segments
// opened inside it afterwards, not its shells; a segment's matrix its children.
// A segment lists what its parent held when it was opened, then what it adds itself; the
// parent's list does not grow with its child's.
TEST_F(W3dImportTest, SegmentsListTheirEntitiesAfterTheirParentsAtOpening)
{
  W3dStream stream;
  stream.open("a").line({0, 0, 0}, {1, 0, 0});
  stream.open("a/child").line({0, 0, 0}, {2, 0, 0}).line({0, 0, 0}, {3, 0, 0}).close();
  stream.line({0, 0, 0}, {4, 0, 0}).close();
  ASSERT_EQ(importModel(stream), 0);

  const auto model = modelEntities();
  ASSERT_EQ(model.size(), 4u);
  const auto idOf = [&](std::size_t i) { return model[i]->objectImpl()->objectId(); };
  const auto& segments = dynamic_cast<DwfImporter&>(*m_importer).segmentsByPath;
  const std::vector<std::pair<std::string, std::vector<QvDbObjectId>>> cases = {
      {"a", {idOf(0), idOf(3)}}, {"a/child", {idOf(0), idOf(1), idOf(2)}}};
  for (const auto& [path, expected] : cases) {
    const QvArray<QvDbObjectId>& listed = segments.at(path).entityIds;
    EXPECT_EQ(std::vector<QvDbObjectId>(listed.begin(), listed.end()), expected) << path;
  }
}

TEST_F(W3dImportTest, SegmentColourAndMatrixReachLaterGeometryOfTheirKind)
{
  W3dStream stream;
  stream.open("a").line({0, 0, 0}, {1, 1, 1}).color(4, 255, 0, 128).matrix(kShift);
  stream.line({0, 0, 0}, {2, 0, 0}).shell({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {3, 0, 1, 2});
  stream.open("a/child").line({0, 0, 0}, {3, 0, 0}).close().close();
  ASSERT_EQ(importModel(stream), 0);

  const auto model = modelEntities();
  ASSERT_EQ(model.size(), 4u);
  EXPECT_TRUE(model[0]->fullColor().isByLayer());
  EXPECT_EQ(text(QvDbLine::cast(model[0].get())->endPoint()), text(QvGePoint3d(1, 1, 1)));
  for (const int coloured : {1, 3}) {
    const QvCmColor color = model[std::size_t(coloured)]->fullColor();
    EXPECT_TRUE(color.isByColor());
    EXPECT_EQ(color.red(), 255);
    EXPECT_EQ(color.green(), 0);
    EXPECT_EQ(color.blue(), 128);
    EXPECT_EQ(text(QvDbLine::cast(model[std::size_t(coloured)].get())->startPoint()), text(QvGePoint3d(10, 20, 30)));
  }
  EXPECT_TRUE(model[2]->fullColor().isByLayer());
}

// A matrix that scales space down, however far, still places what follows: only one
// that flattens it is damage.
TEST_F(W3dImportTest, AMatrixThatScalesDownPlacesLaterGeometry)
{
  for (const float factor : {1e-4f, 1e-6f}) {
    SCOPED_TRACE(factor);
    startRecordingWarnings();
    m_importW3d = true;
    W3dStream stream;
    stream.open("a").matrix({factor, 0, 0, 0, 0, factor, 0, 0, 0, 0, factor, 0, 0, 0, 0, 1});
    stream.line({0, 0, 0}, {1000, 2000, 3000}).close();
    ASSERT_EQ(importModel(stream), 0);
    EXPECT_TRUE(m_warnings.empty()) << (m_warnings.empty() ? "" : m_warnings[0]);
    const auto model = modelEntities();
    ASSERT_EQ(model.size(), 1u);
    const QvGePoint3d end = QvDbLine::cast(model[0].get())->endPoint();
    EXPECT_NEAR(end.x, 1000 * double(factor), 1e-9);
    EXPECT_NEAR(end.z, 3000 * double(factor), 1e-9);
  }
}

TEST(W3dColorChannel, TruncatesToBytes)
{
  const std::vector<std::pair<float, int>> cases = {
      {0.5f, 127}, {1.0f, 255}, {0.0f, 0}, {2.0f, 255}, {-1.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& [channel, expected] : cases)
    EXPECT_EQ(w3dColorChannel(channel), expected) << channel;
}

TEST_F(W3dImportTest, CirclePointsGiveCirclesArcsOrALineAndPolypointsPolylines)
{
  W3dStream stream;
  stream.open("a").circle('C', {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}).circle('c', {0, 2, 0}, {-2, 0, 0}, {0, -2, 0});
  stream.circle('C', {0, 0, 0}, {1, 1, 1}, {2, 2, 2}).circle('c', {0, 0, 0}, {0, 0, 0}, {5, 0, 0});
  stream.polypoint({{0, 0, 0}, {1, 0, 0}, {1, 1, 1}});
  ASSERT_EQ(importModel(stream), 0);

  const auto model = modelEntities();
  ASSERT_EQ(model.size(), 5u);
  const auto polyline = QvDb3dPolyline::cast(model[4].get());
  ASSERT_TRUE(polyline);
  std::vector<std::string> vertices;
  for (QvSmartPtr<QvDbObjectIterator> it = polyline->vertexIterator(); !it->done(); it->step())
    vertices.push_back(text(QvDb3dPolylineVertex::cast(it->entity(kForRead).get())->position()));
  EXPECT_EQ(vertices, (std::vector<std::string>{"0,0,0", "1,0,0", "1,1,1"}));
  const auto circle = QvDbCircle::cast(model[0].get());
  ASSERT_TRUE(circle);
  EXPECT_NEAR(circle->radius(), 1.0, 1e-9);
  EXPECT_NEAR(circle->center().distance(QvGePoint3d(0, 0, 0)), 0.0, 1e-9);
  const auto arc = QvDbArc::cast(model[1].get());
  ASSERT_TRUE(arc);
  EXPECT_NEAR(arc->radius(), 2.0, 1e-9);
  EXPECT_NEAR(arc->startAngle(), std::numbers::pi / 2, 1e-9);
  EXPECT_NEAR(std::remainder(arc->endAngle() - 3 * std::numbers::pi / 2, 2 * std::numbers::pi), 0.0, 1e-9);
  const std::vector<std::pair<QvGePoint3d, QvGePoint3d>> lines = {{{0, 0, 0}, {2, 2, 2}}, {{0, 0, 0}, {5, 0, 0}}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto line = QvDbLine::cast(model[i + 2].get());
    ASSERT_TRUE(line) << i;
    EXPECT_EQ(text(line->startPoint()), text(lines[i].first));
    EXPECT_EQ(text(line->endPoint()), text(lines[i].second));
  }
}

// An elliptical arc takes its ends as fractions of a turn; a filled ellipse gets a solid
// hatch bound to it, in the segment's place once.
TEST_F(W3dImportTest, EllipsesGiveArcsAndSolidHatches)
{
  W3dStream stream;
  stream.open("a").matrix(kShift).ellipse('e', {0, 0, 0}, {4, 0, 0}, {0, 2, 0}, 0.25f, 0.5f);
  stream.ellipse('E', {0, 0, 5}, {0, 3, 5}, {-1, 0, 5});
  ASSERT_EQ(importModel(stream), 0);

  const auto model = modelEntities();
  ASSERT_EQ(model.size(), 3u);
  const auto arc = QvDbEllipse::cast(model[0].get());
  ASSERT_TRUE(arc);
  EXPECT_NEAR(arc->startAngle(), std::numbers::pi / 2, 1e-9);
  EXPECT_NEAR(arc->endAngle(), std::numbers::pi, 1e-9);
  EXPECT_NEAR(arc->radiusRatio(), 0.5, 1e-9);
  EXPECT_EQ(text(arc->center()), text(QvGePoint3d(10, 20, 30)));
  const auto filled = QvDbEllipse::cast(model[1].get());
  ASSERT_TRUE(filled);
  EXPECT_EQ(text(filled->center()), text(QvGePoint3d(10, 20, 35)));
  const auto hatch = QvDbHatch::cast(model[2].get());
  ASSERT_TRUE(hatch);
  EXPECT_TRUE(hatch->isSolidFill());
  EXPECT_TRUE(hatch->associative());
  ASSERT_EQ(hatch->numLoops(), 1u);
  QvGeExtents3d extents;
  ASSERT_EQ(hatch->geometricExtents(extents), eOk);
  EXPECT_NEAR(extents.minPoint().z, 35.0, 1e-9);
  EXPECT_NEAR(extents.minPoint().y, 17.0, 1e-3);
}

// Faces of five, four and three points; coordinates that are not finite become 0.
TEST_F(W3dImportTest, ShellFacesBecomeFaceRecords)
{
  const float infinite = std::numeric_limits<float>::infinity();
  const float notANumber = std::numeric_limits<float>::quiet_NaN();
  W3dStream stream;
  stream.open("a").shell({{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 3, 0}, {-1, 1, 0}, {infinite, notANumber, 1e-40f}},
                         {5, 0, 1, 2, 3, 4, 4, 0, 1, 2, 5, 3, 2, 3, 4, 2, 0, 1});
  ASSERT_EQ(importModel(stream), 0);

  const auto model = modelEntities();
  ASSERT_EQ(model.size(), 1u);
  const auto mesh = QvDbPolyFaceMesh::cast(model[0].get());
  ASSERT_TRUE(mesh);
  const MeshContents contents = contentsOf(*mesh);
  ASSERT_EQ(contents.vertices.size(), 6u);
  EXPECT_EQ(text(contents.vertices[5]), text(QvGePoint3d(0, 0, 0)));
  ASSERT_EQ(contents.faces.size(), 5u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(contents.faces[i][3], 0) << i;
    for (const int corner : {contents.faces[i][0], contents.faces[i][1], contents.faces[i][2]}) {
      EXPECT_GE(corner, 1);
      EXPECT_LE(corner, 5);
    }
  }
  EXPECT_EQ(contents.faces[3], (std::array<int, 4>{1, 2, 3, 6}));
  EXPECT_EQ(contents.faces[4], (std::array<int, 4>{3, 4, 5, 0}));
}

// A text font selects a style per distinct font and sets the size of the segment's text
// from then on; text is centred on its point, narrow or UTF-16 by its encoding.
TEST_F(W3dImportTest, TextFontsGiveStylesAndTextTheirSize)
{
  const std::uint32_t names = W3dTextFont::kNames;
  W3dStream stream;
  stream.open("a").textFont(fontOf(names | W3dTextFont::kSize, "Arial", 2.5f)).text({1, 2, 3}, "AB");
  stream.text({4, 0, 0}, std::string("\xA9\x03\x41\x00", 4), 4).text({5, 0, 0}, "\xE9", 0);
  stream.textFont(fontOf(names | W3dTextFont::kUnderline, "Arial")).open("a/child").text({6, 0, 0}, "C").close();
  stream.textFont(fontOf(names, "Arial", 7.0f)).color(16, 0, 255, 0).text({7, 0, 0}, "D").close();
  ASSERT_EQ(importModel(stream), 0);

  const QvSmartPtr<QvDbSymbolTable> styles(m_database->textStyleTableId().openObjectOrThrow(kForRead));
  const QvDbObjectId plain = styles->getAt(u"style0");
  const QvDbObjectId underlined = styles->getAt(u"style1");
  ASSERT_FALSE(plain.isNullId());
  ASSERT_FALSE(underlined.isNullId());
  EXPECT_FALSE(styles->has(u"style2"));
  const struct
  {
    QvGePoint3d point;
    const char16_t* string;
    double height;
    QvDbObjectId style;
  } expected[] = {{{1, 2, 3}, u"AB", 2.5, plain},
                  {{4, 0, 0}, u"\u03A9A", 2.5, plain},
                  {{5, 0, 0}, u"\u00E9", 2.5, plain},
                  {{6, 0, 0}, u"C", 2.5, underlined},
                  {{7, 0, 0}, u"D", 2.5, plain}};
  const auto model = modelEntities();
  ASSERT_EQ(model.size(), std::size(expected));
  for (std::size_t i = 0; i < model.size(); ++i) {
    const auto single = QvDbText::cast(model[i].get());
    ASSERT_TRUE(single) << i;
    EXPECT_EQ(single->horizontalMode(), 1) << i;
    EXPECT_EQ(text(single->alignmentPoint()), text(expected[i].point)) << i;
    EXPECT_EQ(single->textString(), QvString(expected[i].string)) << i;
    EXPECT_DOUBLE_EQ(single->height(), expected[i].height) << i;
    EXPECT_EQ(single->textStyle(), expected[i].style) << i;
    EXPECT_EQ(single->fullColor().isByColor(), i == 4) << i;
  }
}

// The font's values as the W2D font gives them: the rotation by the W3D font's own
// constant, width and spacing in 1024ths, the style bits as flags.
TEST(W3dTextFontConversion, GivesTheW2dFontValues)
{
  const struct
  {
    W3dTextFont font;
    std::uint16_t rotation;
    std::uint16_t widthScale;
    std::uint16_t spacing;
    std::uint32_t flags;
  } cases[] = {
      {fontOf(0), 0, 1024, 1024, 0},
      {fontOf(W3dTextFont::kRotation, "", 0, 90.0f), 16408, 1024, 1024, 0},
      {fontOf(W3dTextFont::kRotation, "", 0, -90.0f), 65536 - 16408, 1024, 1024, 0},
      {fontOf(W3dTextFont::kRotation, "", 0, 1e30f), 0, 1024, 1024, 0},
      {fontOf(W3dTextFont::kWidthScale | W3dTextFont::kSpacing, "", 0, 0, 0.8f, 1.5f), 0, 819, 1537, 0},
      {fontOf(W3dTextFont::kWidthScale | W3dTextFont::kSpacing, "", 0, 0, -2.0f, 1e9f), 0, 0, 65535, 0},
      {fontOf(W3dTextFont::kUnderline | W3dTextFont::kOverline | W3dTextFont::kOutline), 0, 1024, 1024, 0x4018},
  };
  for (const auto& c : cases) {
    const W2dFont font = w3dTextFontToW2dFont(c.font);
    EXPECT_EQ(font.rotation, c.rotation) << c.font.rotation;
    EXPECT_EQ(font.widthScale, c.widthScale) << c.font.widthScale;
    EXPECT_EQ(font.spacing, c.spacing) << c.font.spacing;
    EXPECT_EQ(font.flags, c.flags) << c.font.mask;
  }
  EXPECT_EQ(w3dTextFontToW2dFont(fontOf(W3dTextFont::kNames, "Times")).name, QvString(u"Times"));
}

// A curve without knots gets clamped uniform ones; given knots and weights are kept.
TEST_F(W3dImportTest, NurbsCurvesBecomeSplines)
{
  W3dStream stream;
  stream.open("a").color(4, 255, 0, 0).matrix(kShift);
  stream.nurbsCurve({0, 2, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, {}, {}});
  stream.nurbsCurve({W3dNurbsCurve::kWeights | W3dNurbsCurve::kKnots,
                     3,
                     {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}},
                     {1, 2, 2, 1},
                     {0, 0, 0, 0, 2, 2, 2, 2}});
  ASSERT_EQ(importModel(stream), 0);

  const struct
  {
    int degree;
    bool rational;
    std::vector<double> knots;
    std::vector<double> weights;
  } expected[] = {{2, false, {0, 0, 0, 0.5, 1, 1, 1}, {}}, {3, true, {0, 0, 0, 0, 2, 2, 2, 2}, {1, 2, 2, 1}}};
  const auto model = modelEntities();
  ASSERT_EQ(model.size(), 2u);
  for (std::size_t i = 0; i < model.size(); ++i) {
    const auto spline = QvDbSpline::cast(model[i].get());
    ASSERT_TRUE(spline) << i;
    std::int32_t degree = 0;
    bool rational = false, closed = true, periodic = true;
    QvGePoint3dArray points;
    QvGeDoubleArray knots, weights;
    double pointTolerance = 0, knotTolerance = 0;
    spline->getNurbsData(degree, rational, closed, periodic, points, knots, weights, pointTolerance, knotTolerance);
    EXPECT_EQ(degree, expected[i].degree);
    EXPECT_EQ(rational, expected[i].rational);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(periodic);
    EXPECT_EQ(std::vector<double>(knots.begin(), knots.end()), expected[i].knots) << i;
    EXPECT_EQ(std::vector<double>(weights.begin(), weights.end()), expected[i].weights) << i;
    ASSERT_EQ(points.length(), 4u);
    EXPECT_EQ(text(points[0]), text(QvGePoint3d(10, 20, 30)));
    EXPECT_EQ(spline->fullColor().red(), 255);
  }
}

// Faces whose attributes carry a colour get it, split ones on each of their triangles;
// the others keep theirs.
TEST_F(W3dImportTest, ShellFacesTakeTheirOwnColours)
{
  W3dStream stream;
  stream.open("a").shell({{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 3, 0}, {-1, 1, 0}},
                         {3, 0, 1, 2, 5, 0, 1, 2, 3, 4, 4, 0, 1, 2, 3, 3, 1, 2, 3},
                         {{1, {1.0f, 0.0f, 0.5f}}, {1, {0.0f, 1.0f, 0.0f}}, {0, {1.0f, 1.0f, 1.0f}}});
  ASSERT_EQ(importModel(stream), 0);

  const auto model = modelEntities();
  ASSERT_EQ(model.size(), 1u);
  std::vector<std::string> colors;
  for (QvSmartPtr<QvDbObjectIterator> it = QvDbPolyFaceMesh::cast(model[0].get())->vertexIterator(); !it->done();
       it->step()) {
    const QvSmartPtr<QvDbEntity> entity = it->entity(kForRead);
    if (!QvDbFaceRecord::cast(entity.get()))
      continue;
    const QvCmColor color = entity->fullColor();
    colors.push_back(color.isByColor() ? std::to_string(color.red()) + "," + std::to_string(color.green()) + "," +
                                             std::to_string(color.blue())
                                       : "own");
  }
  EXPECT_EQ(colors, (std::vector<std::string>{"255,0,127", "0,255,0", "0,255,0", "0,255,0", "own", "own"}));
}

// A named camera updates the view of its name, or makes one; the other camera sets the
// active viewport.
TEST_F(W3dImportTest, CamerasSetNamedViewsAndTheActiveViewport)
{
  {
    const QvSmartPtr<QvDbSymbolTable> views(m_database->viewTableId().openObjectOrThrow(kForWrite));
    const QvSmartPtr<QvDbViewTableRecord> front = QvDbViewTableRecord::makeObject();
    front->setName(u"Front");
    views->add(front.get());
  }
  W3dStream stream;
  stream.camera({{1, 2, 13}, {1, 2, 3}, {0, 1, 0}, 40, 30, false, "Front"});
  stream.camera({{0, 0, 0}, {5, 0, 0}, {0, 0, 1}, 8, 6, false, "Side"});
  stream.camera({{0, -10, 0}, {0, 0, 0}, {0, 0, 1}, 20, 10, false, ""});
  // A view's name is narrow text in the default code page.
  stream.camera({{0, 0, 7}, {0, 0, 0}, {0, 1, 0}, 8, 6, false, "Caf\xe9"});
  ASSERT_EQ(importModel(stream), 0);

  const QvSmartPtr<QvDbSymbolTable> views(m_database->viewTableId().openObjectOrThrow(kForRead));
  const std::vector<std::tuple<const char16_t*, QvGePoint3d, QvGePoint3d>> cases = {
      {u"Front", {1, 2, 3}, {0, 0, 1}}, {u"Side", {5, 0, 0}, {-1, 0, 0}}, {u"Caf\u00e9", {0, 0, 0}, {0, 0, 1}}};
  int count = 0;
  for (QvSmartPtr<QvDbSymbolTableIterator> it = views->makeIterator(); !it->done(); it->step())
    ++count;
  EXPECT_EQ(count, 3);
  for (const auto& [name, target, direction] : cases) {
    const QvSmartPtr<QvDbViewTableRecord> view(views->getAt(name).openObjectOrThrow(kForRead));
    EXPECT_EQ(text(view->viewTarget()), text(target));
    EXPECT_EQ(text(QvGePoint3d() + view->viewDirection().unitCopy()), text(direction));
  }
  const QvSmartPtr<QvDbViewportTable> viewports(m_database->viewportTableId().openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbViewportTableRecord> active(viewports->findActiveRecordId().openObjectOrThrow(kForRead));
  EXPECT_EQ(text(QvGePoint3d() + active->viewDirection().unitCopy()), text(QvGePoint3d(0, -1, 0)));
}

TEST_F(W3dImportTest, ModelSectionsAddNothingUnlessAsked)
{
  m_importW3d = false;
  W3dStream stream;
  stream.open("a").line({0, 0, 0}, {1, 0, 0}).open("?Include Library/b").close();
  ASSERT_EQ(importModel(stream), 0);
  EXPECT_TRUE(modelEntities().empty());
  const QvSmartPtr<QvDbSymbolTable> blocks(m_database->blockTableId().openObjectOrThrow(kForRead));
  EXPECT_FALSE(blocks->has(u"?Include Library/b"));
}

// A segment matrix of 16 floats with the one at the index replaced.
W3dStream matrixWith(std::size_t index, float value)
{
  std::array<float, 16> values = kShift;
  values[index] = value;
  return W3dStream().matrix(values);
}

// Hostile streams end at the damage, which the host hears of with its reason and byte;
// what came before stays, the package opens, and geometry before any segment is passed
// over.
TEST_F(W3dImportTest, HostileStreamsEndWithAWarningAndKeepWhatCameBefore)
{
  const std::vector<std::pair<const char*, W3dStream>> cases = {
      {"index beyond the points", W3dStream().shell({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {3, 0, 1, 3})},
      {"negative face count", W3dStream().shell({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {3, 0, 1, 2, -1, 0})},
      {"count beyond the face list", W3dStream().shell({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {4, 0, 1, 2})},
      {"segment including itself",
       W3dStream().open("?Include Library/a").reference("?Include Library/a").close().reference("?Include Library/a")},
      {"segments including each other", W3dStream()
                                            .open("?Include Library/a")
                                            .close()
                                            .open("?Include Library/b")
                                            .reference("?Include Library/a")
                                            .close()
                                            .open("?Include Library/a")
                                            .reference("?Include Library/b")},
      {"model space inside itself", W3dStream().open("b").close().reference("b")},
      {"negative point count", W3dStream().raw(std::string("L\xFF\xFF\xFF\xFF", 5))},
      {"count beyond the bytes", W3dStream().raw(std::string("S\xFF\xFF\xFF\x0F", 5))},
      {"curve of too few points", W3dStream().nurbsCurve({0, 3, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {}, {}})},
      {"curve of degree 0", W3dStream().nurbsCurve({0, 0, {{0, 0, 0}, {1, 0, 0}}, {}, {}})},
      {"knots going back",
       W3dStream().nurbsCurve({W3dNurbsCurve::kKnots, 1, {{0, 0, 0}, {1, 0, 0}}, {}, {0, 1, 0.5f, 2}})},
      {"weight of 0", W3dStream().nurbsCurve({W3dNurbsCurve::kWeights, 1, {{0, 0, 0}, {1, 0, 0}}, {1, 0}, {}})},
      {"curve count beyond the bytes", W3dStream().raw(std::string("N\x00\x02\xFF\xFF\xFF\x0F", 7))},
      {"face attributes beyond the bytes",
       W3dStream().raw(std::string("S\x00\x00\x00\x00\x00\x00\x00\x00\xFF\xFF\x00\x00", 13))},
      {"font name beyond the bytes", W3dStream().raw(std::string("F\x01\x00\x00\x00\xFF\xFF\xFF\xFF\x0F", 10))},
      {"text beyond the bytes",
       W3dStream().raw(std::string("x\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x04\xFF\xFF\xFF\xFF\x0F", 19))},
      {"unknown opcode", W3dStream().raw("?")},
      {"cut short", W3dStream().raw(std::string("l\x00\x00", 3))},
      // A matrix that flattens Z, by a scale of 0 or of a value that was no number, and
      // one whose w is 0, place nothing.
      {"matrix flattening Z", matrixWith(10, 0.0f)},
      {"matrix with Z not a number", matrixWith(10, std::numeric_limits<float>::quiet_NaN())},
      {"matrix with w 0", matrixWith(15, 0.0f)},
      {"matrix with a projection", matrixWith(3, 0.5f)},
  };
  for (const auto& [name, hostile] : cases) {
    SCOPED_TRACE(name);
    startRecordingWarnings();
    m_importW3d = true;
    W3dStream stream;
    stream.line({5, 5, 5}, {6, 6, 6}).open("kept").line({0, 0, 0}, {1, 0, 0}).close().open("rest");
    const std::size_t damageAt = stream.bytes().size();
    stream.raw(hostile.bytes().substr(W3dStream().bytes().size())).line({0, 0, 0}, {9, 9, 9});
    EXPECT_EQ(importModel(stream), 0);
    ASSERT_EQ(m_warnings.size(), 1u);
    const std::string& warning = m_warnings[0];
    EXPECT_NE(warning.find("model.dwf: model/graphics.w3d: Invalid input (at byte "), std::string::npos) << warning;
    if (std::string(name).starts_with("matrix"))
      EXPECT_NE(warning.find("(at byte " + std::to_string(damageAt) + ")"), std::string::npos) << warning;
    const auto model = modelEntities();
    ASSERT_GE(model.size(), 1u);
    EXPECT_EQ(text(QvDbLine::cast(model[0].get())->endPoint()), text(QvGePoint3d(1, 0, 0)));
    for (const auto& entity : model)
      if (const auto line = QvDbLine::cast(entity.get()))
        EXPECT_NE(text(line->endPoint()), text(QvGePoint3d(9, 9, 9)));
  }
}

// A package whose model section is damaged opens with what was read, and the same
// whichever side of its plot sheet the section stands.
TEST_F(W3dImportTest, ADamagedModelSectionOpensWhateverTheOrderOfTheSections)
{
  W3dStream damaged;
  damaged.open("a").line({0, 0, 0}, {1, 0, 0}).raw("?").line({0, 0, 0}, {9, 9, 9});
  SheetFixture model;
  model.sectionName = "M";
  model.sectionType = "com.example.dwf.eModel";
  model.streamRole = "3d streaming graphics";
  model.streams = {damaged.bytes()};
  SheetFixture sheet;
  sheet.sectionName = "Sheet";
  sheet.layoutName = "Sheet";
  sheet.streams = {W2dStream(true).polyline({{0, 0}, {100, 100}}).bytes()};
  for (const bool modelFirst : {true, false}) {
    SCOPED_TRACE(modelFirst ? "model first" : "sheet first");
    startRecordingWarnings();
    const std::string path = m_folder.file("package.dwf");
    writeZip(path, packageEntries(modelFirst ? std::vector{model, sheet} : std::vector{sheet, model}));
    EXPECT_EQ(importFile(path), 0);
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_NE(m_warnings[0].find("(at byte "), std::string::npos) << m_warnings[0];
    EXPECT_EQ(entitiesOf("Sheet").size(), 1u);
    const auto entities = modelEntities();
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(text(QvDbLine::cast(entities[0].get())->endPoint()), text(QvGePoint3d(1, 0, 0)));
  }
}

} // namespace
