#include "database/conversion/QvDbCloneFilers.h"
#include "database/conversion/QvDbIdMapping.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "entities/EntityTestSupport.h"
#include "entities/QvDbArc.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbPolyline.h"
#include "entities/QvDbSpline.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/hatch/QvDbHatch.h"
#include "entities/text/QvDbMText.h"
#include "entities/text/QvDbText.h"
#include "geometry/QvGeCircArc2d.h"
#include "geometry/QvGeEllipArc2d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeParamRange.h"
#include "graphics/gs/SampleDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// Loops built from the outlines of database entities, and the link of an associative
// hatch with the entities its loops came from.

namespace {

using Ids = QvArray<QvDbObjectId>;

// Start, middle and end of an edge.
struct EdgePoints
{
  QvGePoint2d start;
  QvGePoint2d middle;
  QvGePoint2d end;
};

EdgePoints pointsOf(const QvGeCurve2d& edge)
{
  QvGeParamRange range;
  edge.getParamRange(range);
  EdgePoints points;
  edge.getStartPoint(points.start);
  edge.getEndPoint(points.end);
  points.middle = edge.evaluate((range.lower + range.upper) / 2.0);
  return points;
}

bool near(const QvGePoint2d& a, const QvGePoint2d& b)
{
  return a.distance(b) < 1e-9;
}

class HatchLoopsTest : public EntityTest
{
public:
  // Adds the entity to model space and closes it.
  template <class T>
  QvDbObjectId added(const QvSmartPtr<T>& entity)
  {
    const QvDbObjectId id = addToModelSpace(entity.get());
    entity->close();
    return id;
  }
  QvDbObjectId circle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal = QvGeVector3d::zAxisVector)
  {
    const QvSmartPtr<QvDbCircle> circle = QvDbCircle::makeObject();
    circle->putNormal(normal);
    circle->putCenter(centre);
    circle->putRadius(radius);
    return added(circle);
  }
  QvDbObjectId line(const QvGePoint3d& start, const QvGePoint3d& end)
  {
    const QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
    line->putStartPoint(start);
    line->putEndPoint(end);
    return added(line);
  }
  // The quadratic arch over (0, 0) to (4, 0) that peaks at (2, 1).
  QvDbObjectId arch()
  {
    const QvSmartPtr<QvDbSpline> spline = QvDbSpline::makeObject();
    spline->putNurbsData(2, false, false, false, QvGePoint3dArray{{0, 0, 0}, {2, 2, 0}, {4, 0, 0}},
                         QvGeDoubleArray{0, 0, 0, 1, 1, 1}, QvGeDoubleArray(), 1e-10, 1e-10);
    return added(spline);
  }
  QvSmartPtr<QvDbPolyline> polyline(std::initializer_list<QvGePoint2d> points, std::initializer_list<double> bulges,
                                    bool closed)
  {
    const QvSmartPtr<QvDbPolyline> polyline = QvDbPolyline::makeObject();
    auto bulge = bulges.begin();
    for (const QvGePoint2d& point : points)
      polyline->insertVertexAt(polyline->numVerts(), point, *bulge++);
    polyline->setClosed(closed);
    return polyline;
  }
  QvDbObjectId text(const QvGePoint3d& position, double rotation)
  {
    const QvSmartPtr<QvDbText> text = QvDbText::makeObject();
    addToModelSpace(text.get());
    text->putTextString(u"HATCH");
    text->putHeight(2.0);
    text->putRotation(rotation);
    text->putPosition(position);
    text->close();
    return text->objectImpl()->objectId();
  }
  // A reference at (10, 10) to a block of a line, a half circle and an open polyline
  // that run around a box of 4 by 2 from the origin.
  QvDbObjectId blockReference()
  {
    const QvSmartPtr<QvDbSymbolTable> blocks(m_database->blockTableId().openObjectOrThrow(kForWrite));
    const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
    block->setName(u"OUTLINE");
    const QvDbObjectId blockId = blocks->add(block.get());
    const QvSmartPtr<QvDbLine> bottom = QvDbLine::makeObject();
    bottom->putEndPoint(QvGePoint3d(4, 0, 0));
    block->appendEntity(bottom.get());
    const QvSmartPtr<QvDbArc> side = QvDbArc::makeObject();
    side->putCenter(QvGePoint3d(4, 1, 0));
    side->putRadius(1.0);
    side->putStartAngle(-kGeHalfPi);
    side->putEndAngle(kGeHalfPi);
    block->appendEntity(side.get());
    const QvSmartPtr<QvDbPolyline> rest = polyline({{4, 2}, {0, 2}, {0, 0}}, {0, 0, 0}, false);
    block->appendEntity(rest.get());
    for (QvDbEntity* entity : std::initializer_list<QvDbEntity*>{bottom.get(), side.get(), rest.get()})
      entity->close();
    block->close();
    const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::makeObject();
    addToModelSpace(reference.get());
    reference->setBlockTableRecord(blockId);
    reference->setPosition(QvGePoint3d(10, 10, 0));
    return added(reference);
  }
  QvSmartPtr<QvDbHatch> newHatch(bool solid = false)
  {
    QvSmartPtr<QvDbHatch> hatch = QvDbHatch::makeObject();
    addToModelSpace(hatch.get());
    hatch->putPatternByName(kHatchPredefined, solid ? u"SOLID" : u"ANSI31");
    return hatch;
  }
  static int reactorCount(const QvDbObjectId& source, const QvDbObjectId& hatch)
  {
    QvArray<QvDbObjectId> reactors;
    source.openObjectOrThrow(kForRead, true)->getPersistentReactors(reactors);
    return int(std::count(reactors.begin(), reactors.end(), hatch));
  }
  static QvDbObjectId idOf(const QvDbObject* object) { return object->objectImpl()->objectId(); }
};

struct LoopCase
{
  const char* name;
  std::function<Ids(HatchLoopsTest&)> sources;
  std::vector<QvGeKind> kinds;
  // Start, middle and end of each edge in the hatch plane.
  std::vector<EdgePoints> points;
};

// Each entity kind gives its outline as the edges of one loop, flattened onto the hatch
// plane, in the order of the objects and of their curves.
TEST_F(HatchLoopsTest, EntitiesGiveTheirOutlinesAsEdges)
{
  const double c60 = std::cos(kGePi / 3.0);
  const double s60 = std::sin(kGePi / 3.0);
  const LoopCase cases[] = {
      {"circle", [](HatchLoopsTest& t) { return Ids{t.circle(QvGePoint3d(5, 5, 0), 3.0)}; }, {kGeCircArc2d},
       {{{8, 5}, {2, 5}, {8, 5}}}},
      {"circle above the plane",
       [](HatchLoopsTest& t) { return Ids{t.circle(QvGePoint3d(5, 5, 7), 3.0)}; },
       {kGeCircArc2d},
       {{{8, 5}, {2, 5}, {8, 5}}}},
      // Turned about the x axis: its points lean out of the plane and flatten onto an
      // ellipse half as high.
      {"tilted circle",
       [=](HatchLoopsTest& t) { return Ids{t.circle(QvGePoint3d(0, 0, 0), 2.0, QvGeVector3d(0, s60, c60))}; },
       {kGeEllipArc2d},
       {{{-2, 0}, {2, 0}, {-2, 0}}}},
      {"closed polyline bulging out",
       [](HatchLoopsTest& t) { return Ids{t.added(t.polyline({{0, 0}, {2, 0}, {2, 2}}, {0, 1, 0}, true))}; },
       {kGeLineSeg2d, kGeCircArc2d, kGeLineSeg2d},
       {{{0, 0}, {1, 0}, {2, 0}}, {{2, 0}, {3, 1}, {2, 2}}, {{2, 2}, {1, 1}, {0, 0}}}},
      {"closed polyline bulging in",
       [](HatchLoopsTest& t) { return Ids{t.added(t.polyline({{0, 0}, {2, 0}, {2, 2}}, {0, -1, 0}, true))}; },
       {kGeLineSeg2d, kGeCircArc2d, kGeLineSeg2d},
       {{{0, 0}, {1, 0}, {2, 0}}, {{2, 0}, {1, 1}, {2, 2}}, {{2, 2}, {1, 1}, {0, 0}}}},
      {"exploded block reference",
       [](HatchLoopsTest& t) { return Ids{t.blockReference()}; },
       {kGeLineSeg2d, kGeCircArc2d, kGeLineSeg2d, kGeLineSeg2d},
       {{{10, 10}, {12, 10}, {14, 10}},
        {{14, 10}, {15, 11}, {14, 12}},
        {{14, 12}, {12, 12}, {10, 12}},
        {{10, 12}, {10, 11}, {10, 10}}}},
      {"spline closed by a line",
       [](HatchLoopsTest& t) { return Ids{t.arch(), t.line(QvGePoint3d(4, 0, 0), QvGePoint3d(0, 0, 0))}; },
       {kGeNurbCurve2d, kGeLineSeg2d},
       {{{0, 0}, {2, 1}, {4, 0}}, {{4, 0}, {2, 0}, {0, 0}}}},
      {"lines in the order given",
       [](HatchLoopsTest& t) {
         return Ids{t.line(QvGePoint3d(0, 0, 1), QvGePoint3d(4, 0, 1)), t.line(QvGePoint3d(4, 0, 1), QvGePoint3d(0, 3, 1)),
                    t.line(QvGePoint3d(0, 3, 1), QvGePoint3d(0, 0, 1))};
       },
       {kGeLineSeg2d, kGeLineSeg2d, kGeLineSeg2d},
       {{{0, 0}, {2, 0}, {4, 0}}, {{4, 0}, {2, 1.5}, {0, 3}}, {{0, 3}, {0, 1.5}, {0, 0}}}},
  };
  for (const LoopCase& row : cases) {
    SCOPED_TRACE(row.name);
    const Ids sources = row.sources(*this);
    const QvSmartPtr<QvDbHatch> hatch = newHatch(true);
    hatch->appendLoopFromObjects(0, sources);
    const QvDbHatchImpl::Loop& loop = hatch->loopAt(0);
    EXPECT_EQ(loop.flags, 0);
    ASSERT_EQ(loop.edges.size(), row.kinds.size());
    for (std::size_t i = 0; i < row.kinds.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(loop.edges[i]->kind(), row.kinds[i]);
      const EdgePoints points = pointsOf(*loop.edges[i]);
      EXPECT_TRUE(near(points.start, row.points[i].start)) << points.start.x << " " << points.start.y;
      EXPECT_TRUE(near(points.middle, row.points[i].middle)) << points.middle.x << " " << points.middle.y;
      EXPECT_TRUE(near(points.end, row.points[i].end)) << points.end.x << " " << points.end.y;
    }
    EXPECT_EQ(loop.sourceIds.length(), sources.length());
    hatch->setErased(true);
  }
}

// A circle gives one full circular arc; a tilted one an ellipse of the flattened radii.
TEST_F(HatchLoopsTest, CirclesKeepTheirShapeInThePlane)
{
  const QvSmartPtr<QvDbHatch> hatch = newHatch();
  hatch->appendLoopFromObjects(0, Ids{circle(QvGePoint3d(5, 5, 0), 3.0)});
  const auto* arc = static_cast<const QvGeCircArc2d*>(hatch->loopAt(0).edges[0].get());
  EXPECT_DOUBLE_EQ(arc->radius(), 3.0);
  EXPECT_DOUBLE_EQ(arc->startAngleOfArc(), 0.0);
  EXPECT_DOUBLE_EQ(arc->endAngleOfArc(), kGeTwoPi);
  hatch->appendLoopFromObjects(0, Ids{circle(QvGePoint3d(0, 0, 0), 2.0, QvGeVector3d(0, std::sin(kGePi / 3.0), 0.5))});
  const auto* ellipse = static_cast<const QvGeEllipArc2d*>(hatch->loopAt(1).edges[0].get());
  EXPECT_NEAR(ellipse->majorRadius(), 2.0, 1e-12);
  EXPECT_NEAR(ellipse->minorRadius(), 1.0, 1e-12);
}

// A text's loop is the box around its measured corners a third of its height away, in
// its own turned frame, a multiline text's the box of its measured size from the lower
// left of its frame a quarter of its text height away; both carry the text-box flag, a
// loop whose first object is not a text box does not.
TEST_F(HatchLoopsTest, TextsGiveBoxLoops)
{
  const QvDbObjectId upright = text(QvGePoint3d(20, 5, 0), kGeHalfPi);
  QvGePoint3dArray corners;
  QvSmartPtr<QvDbText>(upright.openObjectOrThrow(kForRead))->getBoundingPoints(corners);
  ASSERT_EQ(corners.length(), 4u);
  QvGePoint2d low(1e300, 1e300);
  QvGePoint2d high(-1e300, -1e300);
  for (const QvGePoint3d& corner : corners) {
    low = QvGePoint2d(std::min(low.x, corner.x), std::min(low.y, corner.y));
    high = QvGePoint2d(std::max(high.x, corner.x), std::max(high.y, corner.y));
  }
  const double margin = 2.0 / 3.0;
  low = QvGePoint2d(low.x - margin, low.y - margin);
  high = QvGePoint2d(high.x + margin, high.y + margin);

  const QvSmartPtr<QvDbHatch> hatch = newHatch();
  hatch->appendLoopFromObjects(0, Ids{upright});
  const QvDbHatchImpl::Loop& loop = hatch->loopAt(0);
  EXPECT_EQ(loop.flags, kHatchLoopTextbox);
  ASSERT_EQ(loop.edges.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(loop.edges[i]->kind(), kGeLineSeg2d);
    const EdgePoints points = pointsOf(*loop.edges[i]);
    EXPECT_TRUE(near(points.start, pointsOf(*loop.edges[(i + 3) % 4]).end));
    EXPECT_TRUE(near(points.start, low) || near(points.start, high) || near(points.start, QvGePoint2d(low.x, high.y)) ||
                near(points.start, QvGePoint2d(high.x, low.y)))
        << points.start.x << " " << points.start.y;
  }
  // Turned a quarter: the text's lower left is the box's lower right.
  EXPECT_TRUE(near(pointsOf(*loop.edges[0]).start, QvGePoint2d(high.x, low.y)));

  hatch->appendLoopFromObjects(0, Ids{line(QvGePoint3d(0, 0, 0), QvGePoint3d(1, 0, 0)), upright});
  EXPECT_EQ(hatch->loopAt(1).flags, 0);
  EXPECT_EQ(hatch->loopAt(1).edges.size(), 5u);

  const QvSmartPtr<QvDbMText> note = QvDbMText::makeObject();
  addToModelSpace(note.get());
  note->putContents(u"MULTI\\PLine");
  note->putTextHeight(2.0);
  note->putWidth(20.0);
  note->putLocation(QvGePoint3d(0, 30, 0));
  note->close();
  hatch->appendLoopFromObjects(0, Ids{idOf(note.get())});
  const QvSmartPtr<QvDbMText> measured(idOf(note.get()).openObjectOrThrow(kForRead));
  const QvGePoint3d lowerLeft = measured->frameCornerPoints()[2];
  const double width = measured->actualWidth();
  const double height = measured->actualHeight();
  EXPECT_GT(width, 0.0);
  EXPECT_GT(height, 2.0);
  const QvDbHatchImpl::Loop& box = hatch->loopAt(2);
  EXPECT_EQ(box.flags, kHatchLoopTextbox);
  ASSERT_EQ(box.edges.size(), 4u);
  const QvGePoint2d expected[] = {{lowerLeft.x - 0.5, lowerLeft.y - 0.5},
                                  {lowerLeft.x - 0.5, lowerLeft.y + height + 0.5},
                                  {lowerLeft.x + width + 0.5, lowerLeft.y + height + 0.5},
                                  {lowerLeft.x + width + 0.5, lowerLeft.y - 0.5}};
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_TRUE(near(pointsOf(*box.edges[i]).start, expected[i])) << i;
}

// Ids that give no outline, polylines without vertices and solid fills that do not close
// are refused, and the hatch and the objects stay as they were.
TEST_F(HatchLoopsTest, LoopsThatCannotBeBuiltAreRefused)
{
  const QvDbObjectId stroke = line(QvGePoint3d(0, 0, 0), QvGePoint3d(1, 0, 0));
  const QvDbObjectId erased = line(QvGePoint3d(0, 0, 0), QvGePoint3d(1, 1, 0));
  QvSmartPtr<QvDbObject>(erased.openObjectOrThrow(kForWrite))->setErased(true);
  const QvDbObjectId empty = added(QvDbPolyline::makeObject());
  struct Refusal
  {
    const char* name;
    Ids ids;
    bool solid;
    int code;
  };
  const Refusal refusals[] = {
      {"no ids", Ids{}, false, eInvalidInput},
      {"erased", Ids{erased}, false, eWasErased},
      {"null", Ids{QvDbObjectId()}, false, eNullObjectId},
      {"no vertices", Ids{empty}, false, eDegenerateGeometry},
      {"open solid", Ids{stroke}, true, eInvalidInput},
  };
  QvSmartPtr<QvDbHatch> kept = newHatch();
  kept->close();
  for (const Refusal& row : refusals) {
    SCOPED_TRACE(row.name);
    QvSmartPtr<QvDbHatch> fresh = newHatch(row.solid);
    EXPECT_EQ(errorCodeOf([&] { fresh->appendLoopFromObjects(0, row.ids); }), row.code);
    EXPECT_EQ(fresh->numLoops(), 0u);
    fresh->setErased(true);
    const QvSmartPtr<QvDbHatch> hatch(idOf(kept.get()).openObjectOrThrow(kForWrite));
    if (row.solid)
      hatch->putPatternByName(kHatchPredefined, u"SOLID");
    EXPECT_EQ(errorCodeOf([&] { hatch->appendLoopFromObjects(0, row.ids); }), row.code);
    EXPECT_EQ(hatch->numLoops(), 0u);
  }
  EXPECT_EQ(reactorCount(stroke, idOf(kept.get())), 0);
}

// A new associative hatch registers with each source of each loop once, at its first
// close; a hatch already in the drawing registers when the loop is built; one that is
// not associative records no source and touches none.
TEST_F(HatchLoopsTest, AssociativeHatchesRegisterOnceWithEachSource)
{
  const QvDbObjectId sources[] = {circle(QvGePoint3d(5, 5, 0), 3.0), text(QvGePoint3d(4, 4, 0), 0.0),
                                  blockReference(), line(QvGePoint3d(10, 10, 0), QvGePoint3d(14, 10, 0))};
  QvSmartPtr<QvDbHatch> hatch = newHatch();
  hatch->appendLoopFromObjects(0, Ids{sources[0], sources[1]});
  hatch->appendLoopFromObjects(0, Ids{sources[2], sources[3]});
  const QvDbObjectId hatchId = idOf(hatch.get());
  EXPECT_EQ(hatch->loopAt(1).sourceIds, (Ids{sources[2], sources[3]}));
  for (const QvDbObjectId& source : sources)
    EXPECT_EQ(reactorCount(source, hatchId), 0);
  hatch->close();
  for (const QvDbObjectId& source : sources)
    EXPECT_EQ(reactorCount(source, hatchId), 1);
  // Closed again after a change, and given a further loop of a source it has.
  hatch = QvSmartPtr<QvDbHatch>(hatchId.openObjectOrThrow(kForWrite));
  hatch->setHatchStyle(kHatchStyleOuter);
  hatch->appendLoopFromObjects(0, Ids{sources[0]});
  hatch->close();
  for (const QvDbObjectId& source : sources)
    EXPECT_EQ(reactorCount(source, hatchId), 1);
  // In the drawing already: at once.
  const QvDbObjectId later = circle(QvGePoint3d(30, 0, 0), 1.0);
  hatch = QvSmartPtr<QvDbHatch>(hatchId.openObjectOrThrow(kForWrite));
  hatch->appendLoopFromObjects(0, Ids{later});
  EXPECT_EQ(reactorCount(later, hatchId), 1);
  hatch->close();

  QvSmartPtr<QvDbHatch> plain = newHatch();
  plain->putAssociativeFlag(false);
  plain->appendLoopFromObjects(0, Ids{sources[0]});
  EXPECT_TRUE(plain->loopAt(0).sourceIds.isEmpty());
  plain->close();
  EXPECT_EQ(reactorCount(sources[0], idOf(plain.get())), 0);
}

// A modified associative hatch tells the watcher extension of its class as it closes,
// except while its drawing is being converted.
TEST_F(HatchLoopsTest, AHatchClosedWhileItsDrawingConvertsAsksForNoRecomputation)
{
  CountingEvalWatcher watcher(QvDbHatch::classDescriptor());

  QvSmartPtr<QvDbHatch> hatch = newHatch();
  hatch->appendLoopFromObjects(0, Ids{circle(QvGePoint3d(5, 5, 0), 3.0)});
  const QvDbObjectId hatchId = idOf(hatch.get());
  hatch->close();
  for (const bool converting : {true, false}) {
    SCOPED_TRACE(converting);
    const int calls = watcher.callsOf(m_database.get(), converting, [&] {
      hatch = QvSmartPtr<QvDbHatch>(hatchId.openObjectOrThrow(kForWrite));
      hatch->setHatchStyle(converting ? kHatchStyleOuter : kHatchStyleNormal);
      hatch->close();
    });
    EXPECT_EQ(calls, converting ? 0 : 1);
  }
}

// The associative hatches of the samples, whatever the file form, name each source once
// and are named by it once: reading a drawing registers nothing a second time.
TEST_F(HatchLoopsTest, SampleHatchesLoadWithOneLinkEachWay)
{
  for (const char* name : {"example_2000.dxf", "example_2000.dwg", "example_r14.dxf", "example_2018.dxf",
                           "example_2018.dxfb", "example_r13.dwg", "example_r13.dxf", "example_r12.dxf"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(name);
    ASSERT_TRUE(drawing);
    int hatches = 0;
    for (const QvDbObjectId& id : blockEntityIds(drawing.get())) {
      const QvSmartPtr<QvDbHatch> hatch = QvDbHatch::cast(id.openObjectOrThrow(kForRead).get());
      if (!hatch)
        continue;
      ++hatches;
      EXPECT_TRUE(hatch->associative());
      ASSERT_EQ(hatch->numLoops(), 1u);
      ASSERT_EQ(hatch->loopAt(0).sourceIds.length(), 1u);
      EXPECT_EQ(reactorCount(hatch->loopAt(0).sourceIds[0], id), 1);
    }
    EXPECT_EQ(hatches, 1);
  }
}

// Nothing names what is gone: an erased source leaves the hatch's loops, and the last
// one its associativity; an erased hatch leaves its sources' reactors, for good without
// undo, and comes back to them when unerased. A source that moves keeps the link and the loop stays where it was
// built: no boundary is computed again from its sources.
TEST_F(HatchLoopsTest, TheLinkFollowsErasingOnBothSides)
{
  // Without undo an erased hatch leaves the drawing for good, and its source with it.
  ASSERT_EQ(m_database->databaseImpl()->undoFiler(), nullptr);
  const QvDbObjectId kept = circle(QvGePoint3d(50, 0, 0), 1.0);
  QvSmartPtr<QvDbHatch> gone = newHatch();
  gone->appendLoopFromObjects(0, Ids{kept});
  gone->close();
  const QvDbObjectId goneId = idOf(gone.get());
  gone = nullptr;
  ASSERT_EQ(reactorCount(kept, goneId), 1);
  QvSmartPtr<QvDbEntity>(goneId.openObjectOrThrow(kForWrite))->setErased(true);
  EXPECT_EQ(reactorCount(kept, goneId), 0);

  // Recording undo keeps an erased hatch, so that it can be unerased.
  ASSERT_NE(m_database->databaseImpl()->undoFilerToRecord(), nullptr);
  const QvDbObjectId round = circle(QvGePoint3d(5, 5, 0), 3.0);
  const QvDbObjectId edge = line(QvGePoint3d(0, 0, 0), QvGePoint3d(1, 0, 0));
  QvSmartPtr<QvDbHatch> hatch = newHatch();
  hatch->appendLoopFromObjects(0, Ids{round});
  hatch->appendLoopFromObjects(0, Ids{edge});
  hatch->close();
  const QvDbObjectId hatchId = idOf(hatch.get());
  hatch = nullptr;
  auto openHatch = [&] { return QvSmartPtr<QvDbHatch>(hatchId.openObjectOrThrow(kForRead, true)); };

  QvSmartPtr<QvDbEntity>(round.openObjectOrThrow(kForWrite))
      ->transformInPlace(QvGeMatrix4x4::translationOf(QvGeVector3d(100, 0, 0)));
  EXPECT_EQ(reactorCount(round, hatchId), 1);
  EXPECT_TRUE(near(pointsOf(*openHatch()->loopAt(0).edges[0]).start, QvGePoint2d(8, 5)));

  QvSmartPtr<QvDbEntity>(hatchId.openObjectOrThrow(kForWrite))->setErased(true);
  EXPECT_EQ(reactorCount(round, hatchId), 0);
  EXPECT_EQ(reactorCount(edge, hatchId), 0);
  QvSmartPtr<QvDbEntity>(hatchId.openObjectOrThrow(kForWrite, true))->setErased(false);
  EXPECT_EQ(reactorCount(round, hatchId), 1);
  EXPECT_EQ(reactorCount(edge, hatchId), 1);

  QvSmartPtr<QvDbEntity>(round.openObjectOrThrow(kForWrite))->setErased(true);
  EXPECT_TRUE(openHatch()->loopAt(0).sourceIds.isEmpty());
  EXPECT_EQ(openHatch()->loopAt(1).sourceIds, Ids{edge});
  EXPECT_TRUE(openHatch()->associative());
  QvSmartPtr<QvDbEntity>(edge.openObjectOrThrow(kForWrite))->setErased(true);
  EXPECT_FALSE(openHatch()->associative());
  EXPECT_EQ(openHatch()->numLoops(), 2u);
}

// A deep clone keeps the link when all its sources were cloned along, each clone naming
// the other once and the originals untouched; with any source left behind it follows
// nothing, and the sources that came along do not name it.
TEST_F(HatchLoopsTest, ClonesKeepTheLinkOnlyWithClonedSources)
{
  const QvDbObjectId round = circle(QvGePoint3d(5, 5, 0), 3.0);
  const QvDbObjectId square = added(polyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 0, 0, 0}, true));
  QvSmartPtr<QvDbHatch> hatch = newHatch();
  hatch->appendLoopFromObjects(0, Ids{round});
  hatch->appendLoopFromObjects(0, Ids{square});
  hatch->close();
  const QvDbObjectId hatchId = idOf(hatch.get());
  hatch = nullptr;

  const std::vector<QvDbObjectId> clonedSources[] = {{}, {round}, {round, square}};
  for (const std::vector<QvDbObjectId>& sources : clonedSources) {
    SCOPED_TRACE(sources.size());
    QvSmartPtr<QvDbIdMappingImpl> mapping = QvDbIdMappingImpl::makeThroughClass();
    mapping->setSourceDatabase(m_database.get());
    QvDbDatabase::mapDatabaseRoots(*mapping);
    for (const QvDbObjectId& id : sources)
      id.openObjectOrThrow(kForRead)->deepCloneInto(*mapping);
    hatchId.openObjectOrThrow(kForRead)->deepCloneInto(*mapping);
    mapping->translateOwners();
    QvDbXlateFiler::processIdMap(*mapping);

    const bool whole = sources.size() == 2;
    const QvDbObjectId cloneId = mapping->clonedIdOf(hatchId);
    const QvSmartPtr<QvDbHatch> clone(cloneId.openObjectOrThrow(kForRead));
    EXPECT_EQ(clone->associative(), whole);
    for (const QvDbObjectId& source : {round, square}) {
      EXPECT_EQ(reactorCount(source, hatchId), 1);
      EXPECT_EQ(reactorCount(source, cloneId), 0);
    }
    for (const QvDbObjectId& source : sources) {
      EXPECT_EQ(reactorCount(mapping->clonedIdOf(source), cloneId), whole ? 1 : 0);
      EXPECT_EQ(reactorCount(mapping->clonedIdOf(source), hatchId), 0);
    }
    EXPECT_EQ(clone->loopAt(0).sourceIds, whole ? Ids{mapping->clonedIdOf(round)} : Ids{});
    EXPECT_EQ(clone->loopAt(1).sourceIds, whole ? Ids{mapping->clonedIdOf(square)} : Ids{});
  }
}

class HatchLoopsRenderTest : public SampleDeviceTest
{
};

// Drawn alone by the bitmap device: a solid hatch of the loop of a circle fills the disc
// and nothing outside it, and still does after the circle has moved away.
TEST_F(HatchLoopsRenderTest, ASolidLoopFromACircleFillsItsDisc)
{
  QvSmartPtr<QvDbDatabase> drawing = read("example_2000.dwg");
  ASSERT_TRUE(drawing);
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(drawing->modelSpaceRecordId().openObjectOrThrow(kForWrite));
  const QvSmartPtr<QvDbCircle> circle = QvDbCircle::makeObject();
  circle->putCenter(QvGePoint3d(5, 5, 0));
  circle->putRadius(3.0);
  const QvDbObjectId circleId = modelSpace->appendEntity(circle.get());
  circle->close();
  QvSmartPtr<QvDbHatch> hatch = QvDbHatch::makeObject();
  const QvDbObjectId hatchId = modelSpace->appendEntity(hatch.get());
  hatch->putPatternByName(kHatchPredefined, u"SOLID");
  hatch->appendLoopFromObjects(0, Ids{circleId});
  hatch->close();
  hatch = nullptr;

  constexpr int kSize = 200;
  auto render = [&] {
    const QvSmartPtr<QvDbHatch> shown(hatchId.openObjectOrThrow(kForRead));
    return renderDrawable(drawing.get(), shown.get(), kSize, kSize,
                          [](const QvGeExtents3d&) { return Placement{QvGePoint3d(5, 5, 0), 10.0, 10.0}; });
  };
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved);
    if (moved)
      QvSmartPtr<QvDbEntity>(circleId.openObjectOrThrow(kForWrite))
          ->transformInPlace(QvGeMatrix4x4::translationOf(QvGeVector3d(100, 0, 0)));
    const Rendering rendering = render();
    const QvGePoint2d centre = rendering.devicePoint(QvGePoint3d(5, 5, 0));
    const double radius = 3.0 * rendering.scale;
    int inside = 0;
    int filledInside = 0;
    int filledOutside = 0;
    for (int y = 0; y < rendering.height; ++y)
      for (int x = 0; x < rendering.width; ++x) {
        const double distance = centre.distance(QvGePoint2d(x + 0.5, y + 0.5));
        if (std::fabs(distance - radius) <= 1.5)
          continue;
        inside += distance < radius;
        if (rendering.at(x, y))
          ++(distance < radius ? filledInside : filledOutside);
      }
    EXPECT_GT(inside, kSize * kSize / 5);
    EXPECT_EQ(filledInside, inside);
    EXPECT_EQ(filledOutside, 0);
  }
}

}
