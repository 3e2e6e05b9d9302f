// How 3D solids, regions and bodies draw: the edges of the sample solids, the face
// loops of regions, and the cached iso-line wires replayed without the modeler.
#include "EntityTestSupport.h"
#include "solids/DirectionViewport.h"

#include "solids/acis/AcisFile.h"
#include "solids/acis/AcisTopology.h"
#include "solids/brep/QvBrEntity.h"
#include "solids/entities/QvDb3dSolid.h"
#include "solids/entities/QvDbRegion.h"
#include "solids/modeler/QvModelerGeometryImpl.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbViewportTableRecord.h"
#include "entities/QvDbViewport.h"
#include "graphics/gi/QvGiViewport.h"
#include "views/QvDbLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace {

// A vectorizer whose regeneration kind, viewport and viewport object the test sets.
class RegenVectorizer : public QvGiBaseVectorizer
{
public:
  int regenKind() const override { return regen; }
  QvGiViewport* viewportInterface() const override { return viewport; }
  QvDbObjectId viewportObjectId() const override { return viewportObject; }
  int regen = kGiStandardDisplay;
  QvGiViewport* viewport = nullptr;
  QvDbObjectId viewportObject;
};

class ModelerDrawingTest
    : public EntityDrawingTestOf<QvStaticRxObject<QvGiContextForDbDatabase>, QvStaticRxObject<RegenVectorizer>>
{
protected:
  // The first entity of the class in the drawing, open for write.
  template <class Entity> QvSmartPtr<Entity> firstOf(QvDbDatabase* drawing)
  {
    for (const QvDbObjectId& id : blockEntityIds(drawing))
      if (QvSmartPtr<Entity> entity = Entity::cast(id.openObjectOrThrow(kForWrite).get()))
        return entity;
    ADD_FAILURE() << "no entity of the class";
    return nullptr;
  }
  template <class Entity> QvSmartPtr<Entity> ofHandle(QvDbDatabase* drawing, const char* handle)
  {
    const QvDbObjectId id = drawing->idFromHandle(QvDbHandleValue::fromText(handle));
    return Entity::cast(id.openObjectOrThrow(kForWrite).get());
  }
  // Draws through the context over the drawing; the entity's answer.
  bool drawIn(QvDbDatabase* drawing, const QvDbEntity* entity, int regen = kGiStandardDisplay)
  {
    context.bindDatabase(drawing);
    vectorizer.regen = regen;
    sink.clear();
    vectorizer.setDrawContext(&context);
    return entity->drawInWorld(&vectorizer);
  }
  static QvDbModelerGeometryImpl& dataOf(const QvDbModelerGeometryEntity* entity)
  {
    return *static_cast<QvDbModelerGeometryImpl*>(entity->objectImpl());
  }
  // A box of the modeler in the test's drawing with the cached wires given.
  QvSmartPtr<QvDb3dSolid> boxWithWires(std::int32_t isolineCount, std::vector<wrWire> wires)
  {
    QvSmartPtr<QvDb3dSolid> solid = QvDb3dSolid::makeObject();
    addToModelSpace(solid.get());
    solid->createBox(2, 2, 2);
    wrWiresCache& cache = dataOf(solid.get()).wiresCache;
    cache.isolineCount = isolineCount;
    cache.wires = std::move(wires);
    cache.matrix = QvGeMatrix4x4::translationOf(QvGeVector3d(100, 0, 0));
    return solid;
  }
  // The coedges of the entity's model: the sides its face loops draw.
  static int coedgesOf(const QvDbModelerGeometryEntity* entity)
  {
    QvBrBrep brep;
    if (!entity->modelerGeometry()->getBrep(brep))
      return -1;
    int count = 0;
    for (int i = 0; i < brep.model()->entityCount(); ++i)
      count += dynamic_cast<const ACIS::Coedge*>(brep.model()->entityAt(i)) != nullptr;
    return count;
  }
  static wrWire wire(std::uint8_t type, std::vector<QvGePoint3d> points, std::int32_t acisIndex = -1)
  {
    wrWire made;
    made.type = type;
    made.acisIndex = acisIndex;
    for (const QvGePoint3d& point : points)
      made.points.append(point);
    return made;
  }
};

} // namespace

TEST_F(ModelerDrawingTest, SampleSolidDrawsEveryEdgeOnceAndEachFacesLoops)
{
  for (const char* name : {"example_2000.dwg", "example_2000.dxf"}) {
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(name);
    ASSERT_TRUE(drawing) << name;
    const QvSmartPtr<QvDb3dSolid> solid = ofHandle<QvDb3dSolid>(drawing.get(), "2E1");
    ASSERT_TRUE(solid) << name;
    const QvSmartPtr<QvModelerGeometry> modeler = solid->modelerGeometry();
    context.bindDatabase(drawing.get());
    vectorizer.setDrawContext(&context);

    sink.clear();
    EXPECT_TRUE(modeler->drawInWorld(&vectorizer, kModelerDrawEdges)) << name;
    ASSERT_EQ(sink.count(RecordedPrimitive::Polyline), 18u) << name;
    std::set<std::tuple<double, double, double>> corners;
    for (const RecordedPrimitive& line : sink.primitives()) {
      ASSERT_EQ(line.points.size(), 2u) << name;
      for (const QvGePoint3d& point : line.points)
        corners.emplace(std::round(point.x * 1e6), std::round(point.y * 1e6), std::round(point.z * 1e6));
    }
    EXPECT_EQ(corners.size(), 12u) << name;

    // Face loops: 36 sides, the markers counting from 0 on each face.
    sink.clear();
    EXPECT_TRUE(modeler->drawInWorld(&vectorizer, kModelerDrawFaceEdges)) << name;
    EXPECT_EQ(sink.count(RecordedPrimitive::Polyline), 36u) << name;
  }
}

TEST_F(ModelerDrawingTest, RegionDrawsTheFourSidesOfItsRectangle)
{
  const QvGePoint3d low(-6836.33, -45.81, 0), high(-3632.04, 3983.34, 0);
  for (const char* name : {"example_2000.dwg", "example_2000.dxf"}) {
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(name);
    const QvSmartPtr<QvDbRegion> region = ofHandle<QvDbRegion>(drawing.get(), "176");
    ASSERT_TRUE(region) << name;
    EXPECT_TRUE(drawIn(drawing.get(), region.get())) << name;
    ASSERT_EQ(sink.kinds(), "polyline,polyline,polyline,polyline") << name;
    for (const RecordedPrimitive& side : sink.primitives())
      for (const QvGePoint3d& point : side.points) {
        EXPECT_TRUE(std::abs(point.x - low.x) < 0.01 || std::abs(point.x - high.x) < 0.01) << name << " " << point.x;
        EXPECT_TRUE(std::abs(point.y - low.y) < 0.01 || std::abs(point.y - high.y) < 0.01) << name << " " << point.y;
      }
  }
}

TEST_F(ModelerDrawingTest, ConeDrawsItsBaseCircleAndNoApexEdge)
{
  const QvSmartPtr<QvDbDatabase> drawing = readDrawingFile(sampleFile("2000/Cone.dwg").string());
  ASSERT_TRUE(drawing);
  const QvSmartPtr<QvDb3dSolid> cone = firstOf<QvDb3dSolid>(drawing.get());
  ASSERT_TRUE(cone);
  const QvGeTolerance close(1e-9, 1e-9);
  const QvGePoint3d centre(10, 10, 0), apex(10, 10, 15);
  // Its edges: the base circle alone, placed by the body's transformation.
  drawIn(drawing.get(), cone.get());
  sink.clear();
  cone->modelerGeometry()->drawInWorld(&vectorizer, kModelerDrawEdges);
  ASSERT_EQ(sink.kinds(), "ellipticarc");
  const QvGeEllipArc3d& circle = *sink[0].ellipse;
  EXPECT_NEAR(circle.majorRadius(), 5.0, 1e-9);
  EXPECT_NEAR(circle.minorRadius(), 5.0, 1e-9);
  EXPECT_TRUE(circle.centerPoint().coincides(centre, close));
  EXPECT_TRUE(circle.isClosedCurve());

  // In standard display also the four iso-lines the file stored, base to apex.
  drawIn(drawing.get(), cone.get());
  EXPECT_EQ(sink.count(RecordedPrimitive::EllipticArc), 1u) << sink.kinds();
  ASSERT_EQ(sink.count(RecordedPrimitive::Polyline), 4u) << sink.kinds();
  for (const RecordedPrimitive& line : sink.primitives()) {
    if (line.kind != RecordedPrimitive::Polyline)
      continue;
    ASSERT_EQ(line.points.size(), 2u);
    EXPECT_NEAR((line.points[0] - centre).norm(), 5.0, 1e-9);
    EXPECT_TRUE(line.points[1].coincides(apex, close));
  }
}

// Recorded afresh, the cone's iso-lines are its generators at equal turns from its
// reference direction, base circle to apex; the next draw replays them from the wires.
TEST_F(ModelerDrawingTest, ConeRecordsItsGeneratorsAsWires)
{
  const QvSmartPtr<QvDbDatabase> drawing = readDrawingFile(sampleFile("2000/Cone.dwg").string());
  ASSERT_TRUE(drawing);
  const QvSmartPtr<QvDb3dSolid> cone = firstOf<QvDb3dSolid>(drawing.get());
  ASSERT_TRUE(cone);
  const QvGeTolerance close(1e-9, 1e-9);
  const QvGePoint3d centre(10, 10, 0), apex(10, 10, 15);
  for (const std::int16_t isolines : {4, 8}) {
    drawing->databaseImpl()->header().ISOLINES = isolines;
    dataOf(cone.get()).wiresCache.isolineCount = -1;
    drawIn(drawing.get(), cone.get());
    const std::vector<RecordedPrimitive> first = sink.primitives();
    EXPECT_EQ(sink.count(RecordedPrimitive::EllipticArc), 1u) << isolines;
    ASSERT_EQ(sink.count(RecordedPrimitive::Polyline), std::size_t(isolines)) << sink.kinds();
    for (int k = 0; k < isolines; ++k) {
      const double angle = 2 * std::numbers::pi * k / isolines;
      const QvGePoint3d base = centre + 5.0 * QvGeVector3d(std::cos(angle), std::sin(angle), 0);
      const auto found = std::find_if(first.begin(), first.end(), [&](const RecordedPrimitive& line) {
        return line.kind == RecordedPrimitive::Polyline && line.points.size() == 2 &&
               line.points[0].coincides(base, close) && line.points[1].coincides(apex, close);
      });
      EXPECT_NE(found, first.end()) << isolines << " line " << k;
    }
    const wrWiresCache& cache = dataOf(cone.get()).wiresCache;
    EXPECT_EQ(cache.isolineCount, isolines);
    EXPECT_EQ(cache.wires.size(), std::size_t(isolines));
    EXPECT_FALSE(cache.validated);

    // Replayed from the wires: the same lines.
    drawIn(drawing.get(), cone.get());
    EXPECT_TRUE(cache.validated) << isolines;
    ASSERT_EQ(sink.size(), first.size()) << isolines;
    for (std::size_t i = 0; i < first.size(); ++i)
      if (first[i].kind == RecordedPrimitive::Polyline)
        for (std::size_t k = 0; k < 2; ++k)
          EXPECT_TRUE(sink[i].points[k].coincides(first[i].points[k], close)) << isolines << " " << i;
  }
}

// The cached wires against ISOLINES, their shapes, and the regeneration kinds.
TEST_F(ModelerDrawingTest, CachedWiresAndRegenerationKinds)
{
  const std::vector<QvGePoint3d> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const std::vector<wrWire> fourWires = {
      wire(wrWire::kPolyline, {square[0], square[1]}), wire(wrWire::kPolyline, {square[1], square[2]}),
      wire(wrWire::kCircle, {square[0], square[1], square[2]}), wire(wrWire::kArc, {square[1], square[2], square[3]})};
  struct Case
  {
    const char* what;
    std::int16_t isolines;
    std::int32_t cachedCount;
    std::vector<wrWire> wires;
    const char* drawnWires; // the kinds drawn before the box's 12 edges
    std::int32_t countAfter;
    std::size_t wiresAfter;
  } cases[] = {
      {"four wires through the stored matrix", 4, 4, fourWires, "polyline,polyline,circle3,arc3", 4, 4},
      {"ISOLINES changed: recorded again", 6, 4, fourWires, "", 6, 0},
      {"no wires: the edges alone", 4, 4, {}, "", 4, 0},
      {"a two-point circle and a one-point polyline",
       4,
       4,
       {wire(wrWire::kCircle, {square[0], square[1]}), wire(wrWire::kPolyline, {square[0]})},
       "",
       4,
       2},
      {"a NURBS wire beyond the NURBS cache", 4, 4, {wire(wrWire::kNurbs, {}, 5)}, "", 4, 1},
  };
  for (const Case& c : cases) {
    m_database->databaseImpl()->header().ISOLINES = c.isolines;
    const QvSmartPtr<QvDb3dSolid> solid = boxWithWires(c.cachedCount, c.wires);
    EXPECT_FALSE(drawIn(m_database.get(), solid.get())) << c.what;
    std::string expected = c.drawnWires;
    for (int i = 0; i < 12; ++i)
      expected += std::string(expected.empty() ? "" : ",") + "polyline";
    EXPECT_EQ(sink.kinds(), expected) << c.what;
    const wrWiresCache& cache = dataOf(solid.get()).wiresCache;
    EXPECT_EQ(cache.isolineCount, c.countAfter) << c.what;
    EXPECT_EQ(cache.wires.size(), c.wiresAfter) << c.what;
    if (std::string(c.drawnWires).empty())
      continue;
    // The wires drawn through the stored matrix, the edges without it.
    EXPECT_TRUE(sink[0].points[0].coincides(QvGePoint3d(100, 0, 0))) << c.what;
    EXPECT_TRUE(sink[1].points[1].coincides(QvGePoint3d(101, 1, 0))) << c.what;
    EXPECT_TRUE(cache.validated) << c.what;
  }

  // Shading kinds draw the box's six faces as shells; kinds 0 and 1 draw nothing.
  m_database->databaseImpl()->header().ISOLINES = 4;
  const QvSmartPtr<QvDb3dSolid> box = boxWithWires(-1, {});
  for (int regen : {0, 1, 3, 4, 5, 6}) {
    EXPECT_FALSE(drawIn(m_database.get(), box.get(), regen)) << regen;
    EXPECT_EQ(sink.size(), regen >= 3 ? sink.count(RecordedPrimitive::Shell) : 0u) << regen;
    EXPECT_EQ(sink.count(RecordedPrimitive::Shell), regen >= 3 ? 6u : 0u) << regen;
  }
  EXPECT_FALSE(drawIn(m_database.get(), box.get(), kGiForExtents));
  EXPECT_EQ(sink.count(RecordedPrimitive::Polyline), 12u);
}

TEST_F(ModelerDrawingTest, RegionAtStandardDisplayDrawsItsFaceLoopsAndAnswersTrue)
{
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("example_2000.dwg");
  const QvSmartPtr<QvDbRegion> region = ofHandle<QvDbRegion>(drawing.get(), "37D");
  ASSERT_TRUE(region);
  EXPECT_TRUE(drawIn(drawing.get(), region.get(), kGiStandardDisplay));
  EXPECT_GT(sink.size(), 0u);
  EXPECT_EQ(sink.size(), std::size_t(coedgesOf(region.get())));
}

// Seen from the side, the cone's outline is the two generators through the ends of its
// base; each viewport keeps its own, replayed while its view stays; a closed viewport's
// entry goes, and the cache keeps only viewports the drawing has.
TEST_F(ModelerDrawingTest, ConeSilhouettesAreCachedPerViewport)
{
  const QvSmartPtr<QvDbDatabase> drawing = readDrawingFile(sampleFile("2000/Cone.dwg").string());
  ASSERT_TRUE(drawing);
  const QvSmartPtr<QvDb3dSolid> cone = firstOf<QvDb3dSolid>(drawing.get());
  ASSERT_TRUE(cone);
  QvDbHeaderVariables& header = drawing->databaseImpl()->header();
  header.DISPSILH = true;
  ASSERT_TRUE(header.TILEMODE);
  const auto addViewport = [&] {
    const QvSmartPtr<QvDbViewportTableRecord> record = QvDbViewportTableRecord::makeObject();
    record->setName(u"*Active");
    return QvDbSymbolTable::cast(drawing->viewportTableId().openObjectOrThrow(kForWrite).get())->add(record.get());
  };
  const auto erase = [](const QvDbObjectId& id) { EXPECT_EQ(id.openObjectOrThrow(kForWrite)->setErased(true), eOk); };
  std::vector<QvDbObjectId> records = {addViewport(), addViewport(), addViewport()};
  DirectionViewport viewport;
  vectorizer.viewport = &viewport;
  wrSilhouetteCache& cache = dataOf(cone.get()).silhouetteCache;
  cache.clear();
  const QvGePoint3d apex(10, 10, 15);
  const auto outline = [&](const QvDbObjectId& id, const QvGeVector3d& direction, int regen = kGiStandardDisplay) {
    vectorizer.viewportObject = id;
    viewport.direction = direction;
    drawIn(drawing.get(), cone.get(), regen);
    sink.clear();
    cone->drawInViewport(&vectorizer.viewportDraw());
    std::set<std::pair<long, long>> bases;
    for (const RecordedPrimitive& line : sink.primitives()) {
      EXPECT_EQ(line.kind, RecordedPrimitive::Polyline);
      EXPECT_EQ(line.points.size(), 2u);
      // From the base to the apex, whichever way the generator's parameter runs.
      const bool apexLast = line.points.back().coincides(apex, QvGeTolerance(1e-9, 1e-9));
      const QvGePoint3d& base = apexLast ? line.points.front() : line.points.back();
      EXPECT_NEAR(base.z, 0.0, 1e-9);
      EXPECT_TRUE((apexLast ? line.points.back() : line.points.front()).coincides(apex, QvGeTolerance(1e-9, 1e-9)));
      bases.emplace(std::lround(base.x * 1e6), std::lround(base.y * 1e6));
    }
    return bases;
  };
  using Bases = std::set<std::pair<long, long>>;
  const Bases alongY = {{5000000, 10000000}, {15000000, 10000000}};
  const Bases alongX = {{10000000, 5000000}, {10000000, 15000000}};

  EXPECT_EQ(outline(records[0], {0, 1, 0}), alongY);
  ASSERT_EQ(cache.silhouettes.size(), 1u);
  EXPECT_EQ(cache.silhouettes[0].viewportId, records[0]);
  EXPECT_EQ(cache.silhouettes[0].wires.size(), 2u);
  EXPECT_TRUE(cache.silhouettes[0].validated);
  EXPECT_FALSE(cache.unchangedSinceLoad);
  // The same view replays the cached wires: one taken away stays away.
  cache.silhouettes[0].wires.pop_back();
  EXPECT_EQ(outline(records[0], {0, 1, 0}).size(), 1u);
  // Another viewport gets its own; turning the first re-records it in its place.
  EXPECT_EQ(outline(records[1], {1, 0, 0}), alongX);
  EXPECT_EQ(outline(records[0], {-1, 0, 0}), alongX);
  ASSERT_EQ(cache.silhouettes.size(), 2u);
  EXPECT_EQ(cache.silhouettes[0].viewportId, records[0]);
  EXPECT_EQ(cache.silhouettes[0].wires.size(), 2u);
  // Looking down the axis the outline is the base circle, an edge: no silhouette.
  EXPECT_TRUE(outline(records[2], {0, 0, 1}).empty());

  // Nothing without DISPSILH, outside standard display, outside a device view or for a
  // view of no viewport object.
  header.DISPSILH = false;
  EXPECT_TRUE(outline(records[0], {0, 1, 0}).empty());
  header.DISPSILH = true;
  EXPECT_TRUE(outline(records[0], {0, 1, 0}, kGiHideOrShadeCommand).empty());
  vectorizer.viewport = nullptr;
  EXPECT_TRUE(outline(records[0], {0, 1, 0}).empty());
  vectorizer.viewport = &viewport;
  const std::size_t entries = cache.silhouettes.size();
  EXPECT_TRUE(outline(QvDbObjectId(), {0, 1, 0}).empty());
  EXPECT_EQ(cache.silhouettes.size(), entries);

  // Closing a viewport drops its entry at the next drawing, whichever viewport draws.
  ASSERT_TRUE(cache.findByViewport(records[1]));
  erase(records[1]);
  outline(records[0], {0, 1, 0});
  EXPECT_FALSE(cache.findByViewport(records[1]));
  EXPECT_TRUE(cache.findByViewport(records[0]));
  // Viewports opened and closed one after another never grow the cache.
  for (int i = 0; i < 40; ++i) {
    const QvDbObjectId opened = addViewport();
    EXPECT_EQ(outline(opened, {0, 1, 0}), alongY);
    erase(opened);
  }
  outline(records[0], {0, 1, 0});
  EXPECT_EQ(cache.silhouettes.size(), entries - 1);
  // Viewports that all stay open are bounded too: the oldest entries make room.
  std::vector<QvDbObjectId> open;
  for (int i = 0; i < 40; ++i)
    outline(open.emplace_back(addViewport()), {0, 1, 0});
  EXPECT_EQ(cache.silhouettes.size(), wrSilhouetteCache::kMaxEntries);
  EXPECT_EQ(cache.silhouettes.back().viewportId, open.back());

  // A save numbers the silhouettes by the viewport table's live records and drops those
  // of closed viewports; a cache unchanged since it was read is written as it is.
  cache.clear();
  outline(records[0], {0, 1, 0});
  outline(records[2], {0, 1, 0});
  outline(open[0], {0, 1, 0});
  erase(open[0]);
  cache.unchangedSinceLoad = true;
  cache.prepareForSave(drawing.get());
  EXPECT_EQ(cache.silhouettes.size(), 3u);
  cache.markModified();
  cache.prepareForSave(drawing.get());
  const QvSmartPtr<QvDbSymbolTable> table =
      QvDbSymbolTable::cast(drawing->viewportTableId().openObjectOrThrow(kForRead).get());
  std::vector<QvDbObjectId> live;
  for (const QvSmartPtr<QvDbSymbolTableIterator> it = table->makeIterator(); !it->done(); it->step())
    live.push_back(it->getRecordId());
  ASSERT_EQ(cache.silhouettes.size(), 2u);
  for (const wrSilhouette& entry : cache.silhouettes) {
    ASSERT_GE(entry.viewportIndex, 0);
    ASSERT_LT(std::size_t(entry.viewportIndex), live.size());
    EXPECT_EQ(live[std::size_t(entry.viewportIndex)], entry.viewportId);
  }
}

// The indexes a file stores name viewports: in model space the viewport table's records,
// in paper space the current layout's switched-on viewports, each counted from 0 in
// order. An index that names none keeps no viewport and goes at the next save, which
// numbers the entries again after the viewports changed.
TEST_F(ModelerDrawingTest, StoredSilhouetteIndexesNameTheirViewports)
{
  enum Change
  {
    kNoChange,
    kEraseSecond,
    kSwitchOnSecond,
  };
  struct Case
  {
    const char* name;
    bool paper;
    std::vector<std::int32_t> stored;
    // The viewport each stored index names, by place among the three made; -1 none.
    std::vector<int> named;
    Change change;
    // After a save: the index of each named entry; the others are gone.
    std::vector<std::int32_t> saved;
  };
  // In paper space the second of the three viewports is switched off.
  const Case cases[] = {
      {"model space", false, {0, 2, 7}, {0, 2, -1}, kNoChange, {0, 2}},
      {"model space, second viewport closed", false, {0, 2, 7}, {0, 2, -1}, kEraseSecond, {0, 1}},
      {"paper space", true, {0, 1, 2}, {0, 2, -1}, kNoChange, {0, 1}},
      {"paper space, second viewport switched on", true, {0, 1, 2}, {0, 2, -1}, kSwitchOnSecond, {0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QvSmartPtr<QvDbDatabase> drawing = readDrawingFile(sampleFile("2000/Cone.dwg").string());
    ASSERT_TRUE(drawing);
    drawing->databaseImpl()->header().TILEMODE = !c.paper;
    std::vector<QvDbObjectId> viewports;
    if (c.paper) {
      // The layout's own viewports are switched off: only the three made count.
      const QvSmartPtr<QvDbLayout> layout =
          QvDbLayout::cast(drawing->currentLayoutId().openObjectOrThrow(kForRead).get());
      ASSERT_TRUE(layout);
      for (const QvDbObjectId& id : layout->viewportIds())
        QvDbViewport::cast(id.openObjectOrThrow(kForWrite).get())->switchOff();
      const QvSmartPtr<QvDbBlockTableRecord> paper =
          QvDbBlockTableRecord::cast(drawing->paperSpaceRecordId().openObjectOrThrow(kForWrite).get());
      for (int i = 0; i < 3; ++i) {
        const QvSmartPtr<QvDbViewport> viewport = QvDbViewport::makeObject();
        if (i == 1)
          viewport->switchOff();
        viewports.push_back(paper->appendEntity(viewport.get()));
      }
    } else {
      // Model space counts the table's live records: the drawing's own are erased.
      const QvSmartPtr<QvDbSymbolTable> table =
          QvDbSymbolTable::cast(drawing->viewportTableId().openObjectOrThrow(kForWrite).get());
      for (const QvSmartPtr<QvDbSymbolTableIterator> it = table->makeIterator(); !it->done(); it->step())
        EXPECT_EQ(it->getRecord(kForWrite)->setErased(true), eOk);
      for (int i = 0; i < 3; ++i) {
        const QvSmartPtr<QvDbViewportTableRecord> record = QvDbViewportTableRecord::makeObject();
        record->setName(u"*Active");
        viewports.push_back(table->add(record.get()));
      }
    }
    wrSilhouetteCache cache;
    for (const std::int32_t index : c.stored)
      cache.silhouettes.emplace_back().viewportIndex = index;
    cache.resolveViewportIds(drawing.get());
    for (std::size_t i = 0; i < c.stored.size(); ++i) {
      const QvDbObjectId expected = c.named[i] < 0 ? QvDbObjectId() : viewports[std::size_t(c.named[i])];
      EXPECT_EQ(cache.silhouettes[i].viewportId, expected) << "index " << c.stored[i];
      EXPECT_EQ(cache.findByIndex(c.stored[i]), &cache.silhouettes[i]);
      if (c.named[i] >= 0)
        EXPECT_EQ(cache.findByViewport(expected), &cache.silhouettes[i]);
    }
    EXPECT_FALSE(cache.findByViewport(viewports[1]));
    EXPECT_FALSE(cache.findByViewport(QvDbObjectId()));

    if (c.change == kEraseSecond)
      EXPECT_EQ(viewports[1].openObjectOrThrow(kForWrite)->setErased(true), eOk);
    if (c.change == kSwitchOnSecond)
      QvDbViewport::cast(viewports[1].openObjectOrThrow(kForWrite).get())->switchOn();
    cache.markModified();
    cache.prepareForSave(drawing.get());
    std::vector<std::int32_t> saved;
    for (const wrSilhouette& entry : cache.silhouettes)
      saved.push_back(entry.viewportIndex);
    EXPECT_EQ(saved, c.saved);
  }
}
