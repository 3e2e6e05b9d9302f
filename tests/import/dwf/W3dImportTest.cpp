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
  ASSERT_EQ(importModel(stream), 0);

  const QvSmartPtr<QvDbSymbolTable> views(m_database->viewTableId().openObjectOrThrow(kForRead));
  const std::vector<std::tuple<const char16_t*, QvGePoint3d, QvGePoint3d>> cases = {{u"Front", {1, 2, 3}, {0, 0, 1}},
                                                                                    {u"Side", {5, 0, 0}, {-1, 0, 0}}};
  int count = 0;
  for (QvSmartPtr<QvDbSymbolTableIterator> it = views->makeIterator(); !it->done(); it->step())
    ++count;
  EXPECT_EQ(count, 2);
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

// Hostile streams end with eInvalidInput; what came before the damage stays, and
// geometry before any segment is passed over.
TEST_F(W3dImportTest, HostileStreamsEndWithACodeAndKeepWhatCameBefore)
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
      {"unknown opcode", W3dStream().raw("?")},
      {"cut short", W3dStream().raw(std::string("l\x00\x00", 3))},
  };
  for (const auto& [name, hostile] : cases) {
    SCOPED_TRACE(name);
    startAgain();
    m_importW3d = true;
    W3dStream stream;
    stream.line({5, 5, 5}, {6, 6, 6}).open("kept").line({0, 0, 0}, {1, 0, 0}).close().open("rest");
    stream.raw(hostile.bytes().substr(W3dStream().bytes().size())).line({0, 0, 0}, {9, 9, 9});
    EXPECT_EQ(importModel(stream), eInvalidInput);
    const auto model = modelEntities();
    ASSERT_GE(model.size(), 1u);
    EXPECT_EQ(text(QvDbLine::cast(model[0].get())->endPoint()), text(QvGePoint3d(1, 0, 0)));
    for (const auto& entity : model)
      if (const auto line = QvDbLine::cast(entity.get()))
        EXPECT_NE(text(line->endPoint()), text(QvGePoint3d(9, 9, 9)));
  }
}

} // namespace
