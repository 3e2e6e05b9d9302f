#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "DwgCtrlTestSupport.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/QvDbArc.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbPolyline.h"
#include "database/core/QvDbSelectionSet.h"
#include "graphics/gi/QvGiPathNode.h"
#include "geometry/QvGePoint2d.h"
#include "viewer/EntitySnapEngine.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace {

// Window pixels of 0.1 drawing units around (100, 100), y up in the drawing: 3 pixels
// are 0.3 units.
EntitySnapEngine testEngine()
{
  return EntitySnapEngine(
      [](const QvGePoint3d& p) {
        return POINT{int(p.x * 10.0 + 100.0 + 0.5), int(100.0 - p.y * 10.0 + 0.5)};
      },
      [](double x, double y) { return QvGePoint3d((x - 100.0) / 10.0, (100.0 - y) / 10.0, 0.0); });
}

QvSmartPtr<QvDbLine> makeLine(QvGePoint3d start, QvGePoint3d end)
{
  QvSmartPtr<QvDbLine> line = QvDbLine::instantiate();
  line->putStartPoint(start);
  line->putEndPoint(end);
  return line;
}

using SnapEngineTest = DwgCtrlTest;

TEST_F(SnapEngineTest, SnapsToEndMidAndCentrePointsByTheCases)
{
  const CPQDwgCtrl control; // starts the toolkit
  const QvSmartPtr<QvDbLine> line = makeLine(QvGePoint3d(0, 0, 0), QvGePoint3d(10, 0, 0));
  const QvSmartPtr<QvDbLine> shortLine = makeLine(QvGePoint3d(0, 0, 0), QvGePoint3d(0.2, 0, 0));
  const QvSmartPtr<QvDbCircle> circle = QvDbCircle::instantiate();
  circle->putCenter(QvGePoint3d(0, 0, 0));
  circle->putRadius(5.0);
  // A quarter arc from 0 to 90 degrees.
  const QvSmartPtr<QvDbArc> arc = QvDbArc::instantiate();
  arc->putCenter(QvGePoint3d(0, 0, 0));
  arc->putRadius(5.0);
  arc->putStartAngle(0.0);
  arc->putEndAngle(std::numbers::pi / 2);
  // A half circle from (0, 0) to (10, 0), then a straight piece to (10, 10).
  const QvSmartPtr<QvDbPolyline> polyline = QvDbPolyline::instantiate();
  polyline->insertVertexAt(0, QvGePoint2d(0, 0), 1.0);
  polyline->insertVertexAt(1, QvGePoint2d(10, 0));
  polyline->insertVertexAt(2, QvGePoint2d(10, 10));
  const struct
  {
    const char* what;
    const QvDbEntity* entity;
    POINT pointer;
    int kind;
    QvGePoint3d point;
    POINT window;
  } cases[] = {
      {"3 px from the start", line.get(), {103, 100}, 0, {0, 0, 0}, {100, 100}},
      {"3 px from the end, upwards", line.get(), {200, 97}, 0, {10, 0, 0}, {200, 100}},
      {"2.8 px diagonally", line.get(), {102, 102}, 0, {0, 0, 0}, {100, 100}},
      {"4 px from the start", line.get(), {96, 100}, -1, {}, {}},
      {"near the mid point", line.get(), {150, 102}, 2, {5, 0, 0}, {150, 100}},
      {"on the line, away from its points", line.get(), {130, 100}, -1, {}, {}},
      {"start and end both near: the start", shortLine.get(), {101, 100}, 0, {0, 0, 0}, {100, 100}},
      {"on the circumference: the centre", circle.get(), {150, 100}, 1, {0, 0, 0}, {100, 100}},
      {"far from the circle", circle.get(), {130, 100}, -1, {}, {}},
      {"arc start", arc.get(), {150, 98}, 0, {5, 0, 0}, {150, 100}},
      {"arc end", arc.get(), {100, 52}, 0, {0, 5, 0}, {100, 50}},
      {"arc circle outside the sweep", arc.get(), {50, 100}, 1, {0, 0, 0}, {100, 100}},
      {"polyline bulge piece", polyline.get(), {100, 101}, -1, {}, {}},
      {"polyline bulge top", polyline.get(), {150, 150}, -1, {}, {}},
      {"polyline straight piece mid", polyline.get(), {201, 50}, 2, {10, 5, 0}, {200, 50}},
      {"polyline straight piece end", polyline.get(), {200, 2}, 0, {10, 10, 0}, {200, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EntitySnapEngine engine = testEngine();
    SnapState state;
    state.tolerance = 0.3;
    const int found = engine.snapToEntity(c.pointer, c.entity, state);
    EXPECT_EQ(found, c.kind >= 0 ? 1 : 0);
    EXPECT_EQ(state.kind, c.kind);
    if (c.kind < 0)
      continue;
    EXPECT_NEAR(state.point.x, c.point.x, 1e-9);
    EXPECT_NEAR(state.point.y, c.point.y, 1e-9);
    EXPECT_NEAR(state.point.z, c.point.z, 1e-9);
    EXPECT_EQ(state.window.x, c.window.x);
    EXPECT_EQ(state.window.y, c.window.y);
  }
}

// Nested references snap in their placed position; a block that holds a reference to
// itself ends at the depth cap.
TEST_F(SnapEngineTest, ExplodesNestedReferencesUpToTheCap)
{
  CPQDwgCtrl control;
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  QvDbDatabase* database = control.database();
  const QvSmartPtr<QvDbSymbolTable> blocks(database->blockTableId().openObjectOrThrow(kForWrite));
  auto addBlock = [&](const char16_t* name) {
    const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
    block->setName(name);
    blocks->add(block.get());
    return block;
  };
  auto addReference = [](QvDbBlockTableRecord* owner, const QvDbObjectId& block, QvGePoint3d at) {
    const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::makeObject();
    owner->appendEntity(reference.get());
    reference->setBlockTableRecord(block);
    reference->setPosition(at);
    return reference;
  };
  // INNER holds a line from (0, 0) to (1, 0); MIDDLE places INNER at (1, 0), OUTER
  // places MIDDLE at (1, 0); the reference places OUTER at (1, 0): the line starts at
  // (3, 0) in the drawing.
  const QvSmartPtr<QvDbBlockTableRecord> inner = addBlock(u"INNER");
  const QvSmartPtr<QvDbLine> line = makeLine(QvGePoint3d(0, 0, 0), QvGePoint3d(1, 0, 0));
  inner->appendEntity(line.get());
  const QvSmartPtr<QvDbBlockTableRecord> middle = addBlock(u"MIDDLE");
  addReference(middle.get(), inner->drawableId(), QvGePoint3d(1, 0, 0));
  const QvSmartPtr<QvDbBlockTableRecord> outer = addBlock(u"OUTER");
  addReference(outer.get(), middle->drawableId(), QvGePoint3d(1, 0, 0));
  const QvSmartPtr<QvDbBlockTableRecord> loop = addBlock(u"LOOP");
  addReference(loop.get(), loop->drawableId(), QvGePoint3d(1, 0, 0));
  const QvSmartPtr<QvDbBlockTableRecord> owner(database->modelSpaceRecordId().openObjectOrThrow(kForWrite));
  const QvSmartPtr<QvDbBlockReference> nested = addReference(owner.get(), outer->drawableId(), QvGePoint3d(1, 0, 0));
  const QvSmartPtr<QvDbBlockReference> looping = addReference(owner.get(), loop->drawableId(), QvGePoint3d());

  EntitySnapEngine engine = testEngine();
  SnapState state;
  state.tolerance = 0.3;
  EXPECT_EQ(engine.snapToEntity(POINT{131, 100}, nested.get(), state), 1);
  EXPECT_EQ(state.kind, 0);
  EXPECT_NEAR(state.point.x, 3.0, 1e-9);
  EXPECT_NEAR(state.point.y, 0.0, 1e-9);
  // The loop holds nothing but itself: only the cap ends the explode.
  EXPECT_EQ(engine.snapToEntity(POINT{100 + 10 * (EntitySnapEngine::kMaxBlockDepth + 5), 100}, looping.get(), state),
            0);
}

// A path container > reference > nested reference > line: a hit marks the path up to the
// container's direct member, which it picks; the container itself is left unmarked.
TEST(PickedPathTest, MarksThePathUpToTheContainersMember)
{
  static QvIdStub stubs[] = {{nullptr, 0x10}, {nullptr, 0x11}, {nullptr, 0x12}, {nullptr, 0x13}};
  const QvDbObjectId container(&stubs[0]);
  const struct
  {
    int top;      // the path's top node: 0 the container, 1 the reference
    int hit;      // the node hit: 3 the line, 2 the nested reference, 1 the reference
    bool nullId;  // the hit node and all between have no id
    int expected; // the node whose id is returned, -1 none
    std::array<bool, 4> picked;
  } cases[] = {
      {0, 3, false, 1, {false, true, true, true}},
      {0, 2, false, 1, {false, true, true, false}},
      {0, 1, false, 1, {false, true, false, false}},
      // Outside the container: marked, nothing picked.
      {1, 3, false, -1, {false, true, true, true}},
      {0, 1, true, -1, {false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(&c - cases));
    std::array<QvGiLocalDrawableDesc, 4> path;
    for (int i = 0; i < 4; ++i) {
      path[i].id = c.nullId && i > 0 ? QvDbObjectId() : QvDbObjectId(&stubs[i]);
      path[i].parent = i > c.top ? &path[i - 1] : nullptr;
      path[i].status = 0x2;
    }
    const QvDbObjectId picked = EntitySnapEngine::markPickedPath(path[c.hit], container);
    EXPECT_EQ(picked, c.expected < 0 ? QvDbObjectId() : path[c.expected].id);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(path[i].status, c.picked[i] ? 0x3u : 0x2u) << i;
  }
}

// Every id the selection reports, duplicates too.
class CountingSelection : public QvDbSelectionSetImpl
{
public:
  explicit CountingSelection(QvDbDatabase* database)
      : QvDbSelectionSetImpl(database)
  {
  }
  void appendId(const QvDbObjectId& id, QvRxObject* method) override
  {
    reported.push_back(id);
    QvDbSelectionSetImpl::appendId(id, method);
  }
  std::vector<QvDbObjectId> reported;
};

// Once one line of a block reference is hit, the reference's other lines are not tested:
// the hit reports the reference once, and the reference once more when it is done.
TEST_F(SnapEngineTest, AHitInsideAReferenceEndsTheTestsOfItsOtherParts)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  QvDbDatabase* database = control.database();
  QvDbObjectId referenceId;
  {
    const QvSmartPtr<QvDbSymbolTable> blocks(database->blockTableId().openObjectOrThrow(kForWrite));
    const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
    block->setName(u"STAR");
    blocks->add(block.get());
    for (int i = 0; i < 6; ++i) {
      const double angle = i * std::numbers::pi / 6;
      const QvSmartPtr<QvDbLine> line =
          makeLine(QvGePoint3d(-std::cos(angle), -std::sin(angle), 0), QvGePoint3d(std::cos(angle), std::sin(angle), 0));
      block->appendEntity(line.get());
      line->close();
    }
    const QvSmartPtr<QvDbBlockTableRecord> owner(database->modelSpaceRecordId().openObjectOrThrow(kForWrite));
    const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::makeObject();
    owner->appendEntity(reference.get());
    reference->setBlockTableRecord(block->drawableId());
    reference->setPosition(QvGePoint3d(30, 10, 0));
    referenceId = reference->drawableId();
    reference->close();
    block->close();
    owner->close();
  }
  control.rebuildDeviceKeepingView(1);
  control.zoomExtents();
  shownPicture(control);
  auto* view = dynamic_cast<QvGsBaseVectorizeView*>(control.activeView());
  ASSERT_NE(view, nullptr);
  const POINT centre = control.worldToWindow(QvGePoint3d(30, 10, 0));
  QvStaticRxObject<CountingSelection> selection(database);
  EntitySnapEngine::selectInPickBox(view, database->currentLayoutId(),
                                    RECT{centre.x - 3, centre.y - 3, centre.x + 3, centre.y + 3}, selection);
  EXPECT_EQ(selection.reported, (std::vector<QvDbObjectId>{referenceId, referenceId}));
  EXPECT_EQ(selection.memberIds().length(), 1u);
}

// Line.dwg runs from (21.6078, 2.81192) to (11.0307, 16.6375).
TEST_F(SnapEngineTest, PointerNearALineEndOfTheDrawingSnapsAndShowsTheMarker)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  control.zoomExtents();
  const Picture before = shownPicture(control);
  EXPECT_EQ(control.snapAtCursor(5, 5), 0);
  EXPECT_EQ(control.snapState().kind, -1);
  const QvGePoint3d ends[] = {{21.6078, 2.81192, 0}, {11.0307, 16.6375, 0}};
  for (const QvGePoint3d& end : ends) {
    const POINT at = control.worldToWindow(end);
    POINT click{at.x + 2, at.y};
    EXPECT_EQ(control.snapClickPoint(click), 1);
    EXPECT_EQ(control.snapState().kind, 0);
    EXPECT_NEAR(control.snapState().point.x, end.x, 1e-4);
    EXPECT_NEAR(control.snapState().point.y, end.y, 1e-4);
    EXPECT_EQ(click.x, control.snapState().window.x);
    EXPECT_EQ(click.y, control.snapState().window.y);
    EXPECT_EQ(control.snapMarkerKind(), 0);
  }
  // The tolerance is 3 pixels in drawing units.
  const double pixel = control.windowToWorld(0, 1).distance(control.windowToWorld(0, 0));
  EXPECT_NEAR(control.snapState().tolerance, 3 * pixel, 1e-9);
  // A zoom repaints over the marker: nothing stale is erased afterwards.
  control.zoomExtents();
  shownPicture(control);
  EXPECT_EQ(control.snapMarkerKind(), -1);
  EXPECT_EQ(shownPicture(control).differences(before), 0);
}

// With two lines under the box the one earlier in the selection set's order wins, though
// the later one's start is nearer the pointer.
TEST_F(SnapEngineTest, FirstEntityInSelectionOrderWins)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  control.zoomExtents();
  const QvGePoint3d start(21.6078, 2.81192, 0);
  const POINT at = control.worldToWindow(start);
  const QvGePoint3d nearer = control.windowToWorld(at.x + 2, at.y);
  {
    const QvSmartPtr<QvDbBlockTableRecord> owner(control.database()->modelSpaceRecordId().openObjectOrThrow(kForWrite));
    const QvSmartPtr<QvDbLine> later = makeLine(nearer, QvGePoint3d(40, 40, 0));
    owner->appendEntity(later.get());
    later->close();
    owner->close();
  }
  control.rebuildDeviceKeepingView(1);
  EXPECT_EQ(control.snapAtCursor(at.x + 2, at.y), 1);
  EXPECT_NEAR(control.snapState().point.x, start.x, 1e-4);
  EXPECT_NEAR(control.snapState().point.y, start.y, 1e-4);
  // Away from the first line, the second one is found.
  const POINT far = control.worldToWindow(QvGePoint3d(40, 40, 0));
  EXPECT_EQ(control.snapAtCursor(far.x, far.y), 1);
  EXPECT_NEAR(control.snapState().point.x, 40.0, 1e-9);
}

// A pointer on a drawing's circle or arc, far from the arc's ends, snaps to the centre.
TEST_F(SnapEngineTest, CircleAndArcOfTheDrawingsSnapToTheirCentres)
{
  const struct
  {
    const char* sample;
    QvGePoint3d centre;
    double radius;
  } cases[] = {{"2000/circle.dwg", {23.4493, -1.09239, 0}, 13.5304}, {"2000/Arc.dwg", {-18.1933, 6.68652, 0}, 8.2931}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    CPQDwgCtrl control;
    place(control);
    ASSERT_EQ(control.OpenDwg(samplePath(c.sample)), 1);
    control.zoomExtents();
    // At 270 degrees, on the arc, which runs from about 116 degrees round to 87.
    const double angle = 1.5 * std::numbers::pi;
    const POINT on = control.worldToWindow(
        QvGePoint3d(c.centre.x + c.radius * std::cos(angle), c.centre.y + c.radius * std::sin(angle), 0));
    EXPECT_EQ(control.snapAtCursor(on.x, on.y), 1);
    EXPECT_EQ(control.snapState().kind, 1);
    EXPECT_NEAR(control.snapState().point.x, c.centre.x, 1e-4);
    EXPECT_NEAR(control.snapState().point.y, c.centre.y, 1e-4);
    EXPECT_EQ(control.snapMarkerKind(), std::string(c.sample) == "2000/Arc.dwg" ? 2 : 1);
  }
}

// The radius dimension's pick: on the curve and inside its sweep only; the angular
// dimension's: along a line and within 3 pixels of it, not past its ends.
TEST_F(SnapEngineTest, PicksTheArcInsideItsSweepAndTheLineAlongItsLength)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Arc.dwg")), 1);
  control.zoomExtents();
  const QvGePoint3d centre(-18.1933, 6.68652, 0);
  const double radius = 8.2931;
  const struct
  {
    double angle;
    double off;
    int picked;
  } arcCases[] = {
      {1.5 * std::numbers::pi, 0, 1}, // on the arc
      {0.0, 0, 1},
      {1.76, 0, 0}, // in the gap from 87 to 116 degrees
      {0.0, 1.0, 0}, // an eighth of the radius outside
  };
  for (const auto& c : arcCases) {
    const double r = radius * (1 + c.off / 8);
    const POINT at =
        control.worldToWindow(QvGePoint3d(centre.x + r * std::cos(c.angle), centre.y + r * std::sin(c.angle), 0));
    CircleTarget target;
    EXPECT_EQ(control.pickCircleOrArcAt(at.x, at.y, target), c.picked) << c.angle << " " << c.off;
    if (c.picked) {
      EXPECT_NEAR(target.radius, radius, 1e-4);
      EXPECT_NEAR(target.startAngle, 2.00242, 1e-5);
      EXPECT_NEAR(target.endAngle, 1.51876, 1e-5);
      EXPECT_NEAR(target.centre.x, centre.x, 1e-4);
    }
  }

  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  control.zoomExtents();
  const QvGePoint3d start(21.6078, 2.81192, 0), end(11.0307, 16.6375, 0);
  const POINT s = control.worldToWindow(start), e = control.worldToWindow(end);
  const double length = std::hypot(double(e.x - s.x), double(e.y - s.y));
  const POINT beyond{int(std::lround(e.x + (e.x - s.x) * 4 / length)),
                     int(std::lround(e.y + (e.y - s.y) * 4 / length))};
  const struct
  {
    POINT at;
    int picked;
  } lineCases[] = {
      {{(s.x + e.x) / 2, (s.y + e.y) / 2}, 1},
      {{(s.x + 3 * e.x) / 4 + 1, (s.y + 3 * e.y) / 4}, 1},
      {{(s.x + e.x) / 2 + 8, (s.y + e.y) / 2}, 0}, // beside it
      {beyond, 0}, // on its line past the end
  };
  for (const auto& c : lineCases) {
    QvGePoint3d a, b;
    EXPECT_EQ(control.pickLineAt(c.at.x, c.at.y, a, b), c.picked) << c.at.x << "," << c.at.y;
    if (c.picked) {
      EXPECT_NEAR(a.distance(start), 0, 1e-3);
      EXPECT_NEAR(b.distance(end), 0, 1e-3);
      EXPECT_EQ(control.snapMarkerKind(), 0);
    }
  }
}

} // namespace
