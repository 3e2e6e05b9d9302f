#include "database/core/QvDbAuditInfo.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "entities/EntityTestSupport.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/annotation/QvDbLeader.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/text/QvDbMText.h"
#include "entities/tolerance/QvDbFcf.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

// What a leader's twins must agree on.
struct LeaderValues
{
  std::vector<QvGePoint3d> vertices;
  bool hookline = false;
  bool spline = false;
  bool arrowhead = false;
  int annotationType = 0;
};

LeaderValues leaderValuesOf(const QvDbLeader* leader)
{
  LeaderValues values;
  for (int i = 0; i < leader->vertexCount(); ++i)
    values.vertices.push_back(leader->vertexAt(i));
  values.hookline = leader->hasHookline();
  values.spline = leader->isSplinePath();
  values.arrowhead = leader->isArrowheadOn();
  values.annotationType = leader->annotationType();
  return values;
}

std::string dxfPoints(std::initializer_list<QvGePoint3d> points)
{
  std::string text;
  for (const QvGePoint3d& p : points)
    text += "10\n" + std::to_string(p.x) + "\n20\n" + std::to_string(p.y) + "\n30\n" + std::to_string(p.z) + "\n";
  return text;
}

void expectPoint(const QvGePoint3d& actual, const QvGePoint3d& expected, const char* what)
{
  EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-9) << what;
}

// Leaders of a drawing drawn through the vectorizer into a recording sink.
class LeaderTest : public EntityDrawingTest
{
protected:
  // A straight leader in model space through the points, open for write.
  QvSmartPtr<QvDbLeader> leaderThrough(std::initializer_list<QvGePoint3d> points)
  {
    QvSmartPtr<QvDbLeader> leader = QvDbLeader::makeObject();
    for (const QvGePoint3d& point : points)
      leader->leaderImpl()->vertices.append(point);
    addToModelSpace(leader.get());
    return leader;
  }
  // An MText in model space at the location, attached at the point given, with the
  // measured size.
  QvSmartPtr<QvDbMText> mtextAt(const QvGePoint3d& location, std::uint8_t attachment, double width, double height)
  {
    QvSmartPtr<QvDbMText> text = QvDbMText::makeObject();
    text->putLocation(location);
    text->putAttachment(attachment);
    text->putWidth(width);
    text->putContents(u"Note");
    addToModelSpace(text.get());
    text->mtextImpl()->actualWidth = width;
    text->mtextImpl()->actualHeight = height;
    return text;
  }
  // The recorded two-point polylines of the path.
  std::vector<std::pair<QvGePoint3d, QvGePoint3d>> segments() const
  {
    std::vector<std::pair<QvGePoint3d, QvGePoint3d>> found;
    for (const RecordedPrimitive& p : sink.primitives())
      if (p.kind == RecordedPrimitive::Polyline && p.points.size() == 2)
        found.emplace_back(p.points[0], p.points[1]);
    return found;
  }
};

}

TEST_F(LeaderTest, SampleLeadersLoadAndTheirDwgHooklinesMatchTheDxfGroup)
{
  const std::pair<const char*, const char*> twins[] = {
      {"2000/Leader.dwg", "2000/Leader.dxf"},
      {"2004/Leader.dwg", "2004/Leader.dxf"},
      {"2007/Leader.dwg", "2007/Leader.dxf"},
      {"r14/Leader.dwg", "r14/Leader.dxf"},
      {nullptr, "2010/Leader.dxf"},
      {nullptr, "2013/Leader.dxf"},
      {nullptr, "2018/Leader.dxf"},
  };
  for (const auto& [dwgName, dxfName] : twins) {
    SCOPED_TRACE(dxfName);
    const QvSmartPtr<QvDbDatabase> dxf = readSampleDrawing(dxfName);
    const auto fromDxf = entityValuesByHandle<QvDbLeader>(dxf.get(), &leaderValuesOf);
    ASSERT_FALSE(fromDxf.empty());
    for (const auto& [handle, values] : fromDxf)
      EXPECT_GE(values.vertices.size(), 2u) << handle;
    if (!dwgName)
      continue;
    const QvSmartPtr<QvDbDatabase> dwg = readSampleDrawing(dwgName);
    const auto fromDwg = entityValuesByHandle<QvDbLeader>(dwg.get(), &leaderValuesOf);
    EXPECT_EQ(fromDwg.size(), fromDxf.size());
    for (const auto& [handle, b] : fromDxf) {
      SCOPED_TRACE(handle);
      const auto a = fromDwg.find(handle);
      ASSERT_NE(a, fromDwg.end());
      EXPECT_EQ(a->second.hookline, b.hookline);
      EXPECT_EQ(a->second.spline, b.spline);
      EXPECT_EQ(a->second.arrowhead, b.arrowhead);
      EXPECT_EQ(a->second.annotationType, b.annotationType);
      ASSERT_EQ(a->second.vertices.size(), b.vertices.size());
      for (std::size_t i = 0; i < b.vertices.size(); ++i)
        EXPECT_LE(a->second.vertices[i].distance(b.vertices[i]), 1e-9);
    }
  }
}

TEST_F(LeaderTest, ArrowheadAndTrimmingFollowTheArrowSize)
{
  struct Case
  {
    double length, dimasz, dimscale;
    bool arrow;
    double trimmed;
  };
  const Case cases[] = {
      // The first segment must be two arrows long; DIMSCALE 0 draws with scale 1.
      {0.3, 0.18, 1.0, false, 0.0},
      {0.36, 0.18, 1.0, true, 0.18},
      {1.0, 0.18, 0.0, true, 0.18},
      {1.0, 0.18, 2.0, true, 0.36},
      {1.0, 0.0, 1.0, false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    SCOPED_TRACE(c.dimscale);
    const QvSmartPtr<QvDbLeader> leader = leaderThrough({{0, 0, 0}, {c.length, 0, 0}, {c.length, 1, 0}});
    leader->setDimaszOverride(c.dimasz);
    leader->setDimscaleOverride(c.dimscale);
    draw(leader.get());
    EXPECT_EQ(sink.kinds(), c.arrow ? "polygon,polyline,polyline" : "polyline,polyline");
    if (c.arrow) {
      // The tip at the first vertex, the body back along the first segment.
      const double a = c.trimmed;
      expectPoint(sink[0].points[1], QvGePoint3d(0, 0, 0), "tip");
      expectPoint(sink[0].points[0], QvGePoint3d(a, -a / 6.0, 0), "body");
      expectPoint(sink[0].points[2], QvGePoint3d(a, a / 6.0, 0), "body");
    }
    expectPoint(segments().at(0).first, QvGePoint3d(c.trimmed, 0, 0), "first point");
  }
}

TEST_F(LeaderTest, ArrowBlocksDrawNestedAndSomeLeaveTheLineWhole)
{
  const struct
  {
    const char16_t* block;
    double trimmed;
  } cases[] = {{u"_DotSmall", 0.0}, {u"_dotsmall", 0.0}, {u"_ClosedBlank", 0.18}, {u"_Oblique", 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QvString(c.block).toUtf8());
    const QvSmartPtr<QvDbLeader> leader = leaderThrough({{0, 0, 0}, {2, 0, 0}});
    leader->setDimldrblkOverrideByName(c.block);
    draw(leader.get());
    // The block's own geometry comes before the path.
    const auto path = segments();
    EXPECT_GT(sink.size(), 1u);
    ASSERT_FALSE(path.empty());
    expectPoint(path.back().first, QvGePoint3d(c.trimmed, 0, 0), "first point");
    expectPoint(path.back().second, QvGePoint3d(2, 0, 0), "second point");
  }
}

TEST_F(LeaderTest, HookAndTextExtensionExtendThePath)
{
  // A, B, C with a hookline along the direction: the trimmed A to B, B to the hook point
  // C + a, and the hook point to C.
  QvSmartPtr<QvDbLeader> hooked = leaderThrough({{0, 0, 0}, {5, 5, 0}, {10, 5, 0}});
  hooked->leaderImpl()->hasHookline = true;
  draw(hooked.get());
  auto path = segments();
  ASSERT_EQ(path.size(), 3u);
  const double a = 0.18;
  expectPoint(path[0].first, QvGePoint3d(a / std::sqrt(2.0), a / std::sqrt(2.0), 0), "trimmed A");
  expectPoint(path[1].first, QvGePoint3d(5, 5, 0), "B");
  expectPoint(path[1].second, QvGePoint3d(10 + a, 5, 0), "hook point");
  expectPoint(path[2].second, QvGePoint3d(10, 5, 0), "C");

  // DIMTAD 1 with an MText: the line runs on under the text, |DIMGAP| plus its width.
  QvSmartPtr<QvDbLeader> underlined = leaderThrough({{0, 0, 0}, {5, 0, 0}});
  QvDbLeaderImpl* d = underlined->leaderImpl();
  d->annotationType = kLeaderAnnotationMText;
  d->annotationWidth = 2.0;
  underlined->setDimtadOverride(1);
  underlined->setDimgapOverride(0.09);
  draw(underlined.get());
  path = segments();
  ASSERT_EQ(path.size(), 2u);
  expectPoint(path[1].second, QvGePoint3d(5 - 2.09, 0, 0), "end under the text");
}

TEST_F(LeaderTest, ANegativeGapFramesTheMTextAnnotation)
{
  QvSmartPtr<QvDbMText> text = mtextAt(QvGePoint3d(10, 0, 0), 1, 4.0, 1.0);
  const QvDbObjectId textId = text->objectImpl()->objectId();
  QvSmartPtr<QvDbLeader> leader = leaderThrough({{0, 0, 0}, {9, 0, 0}});
  leader->attachAnnotation(textId);
  leader->setDimgapOverride(-0.09);
  draw(leader.get());
  const RecordedPrimitive& frame = sink.last();
  ASSERT_EQ(frame.points.size(), 5u);
  // The MText's own frame: its reference width and the height its layout measured.
  const double h = text->actualHeight();
  EXPECT_NE(h, 1.0);
  const QvGePoint3d corners[] = {
      {9.91, 0.09, 0}, {14.09, 0.09, 0}, {14.09, -h - 0.09, 0}, {9.91, -h - 0.09, 0}, {9.91, 0.09, 0}};
  for (std::size_t i = 0; i < 5; ++i)
    expectPoint(frame.points[i], corners[i], "frame corner");

  // The frame reads the annotation: one that is telling its own listeners, which may
  // not be opened for write, is framed all the same.
  text->objectImpl()->setStatus(kStatusNotifying, true);
  draw(leader.get());
  EXPECT_EQ(sink.last().points.size(), 5u);
  text->objectImpl()->setStatus(kStatusNotifying, false);

  leader->setDimgapOverride(0.09);
  draw(leader.get());
  EXPECT_EQ(sink.kinds(), "polygon,polyline");
}

TEST_F(LeaderTest, CoincidentFirstPointsDrawWithoutArrowhead)
{
  // A negative arrow size passes the size tests; the first segment has no direction.
  const QvSmartPtr<QvDbLeader> leader = leaderThrough({{1, 1, 0}, {1, 1, 0}, {4, 1, 0}});
  leader->setDimaszOverride(-0.18);
  draw(leader.get());
  EXPECT_EQ(sink.kinds(), "polyline,polyline");
  expectPoint(segments()[0].first, QvGePoint3d(1, 1, 0), "first point");
}

TEST_F(LeaderTest, StraightAndSplineCurveQueries)
{
  const QvSmartPtr<QvDbLeader> leader = leaderThrough({{0, 0, 0}, {10, 0, 0}, {10, 5, 0}});
  double value = 0;
  QvGePoint3d point;
  QvGeVector3d vector;
  EXPECT_EQ(leader->endParameter(value), eOk);
  EXPECT_EQ(value, 2.0);
  EXPECT_EQ(leader->pointForParameter(1.5, point), eOk);
  expectPoint(point, QvGePoint3d(10, 2.5, 0), "at 1.5");
  EXPECT_EQ(leader->pointForParameter(2.0, point), eOk);
  expectPoint(point, QvGePoint3d(10, 5, 0), "at 2");
  EXPECT_EQ(leader->pointForParameter(3.0, point), eInvalidInput);
  EXPECT_EQ(leader->parameterForPoint(QvGePoint3d(5, 0, 0), value), eOk);
  EXPECT_DOUBLE_EQ(value, 0.5);
  EXPECT_EQ(leader->distanceForParameter(1.5, value), eOk);
  EXPECT_DOUBLE_EQ(value, 12.5);
  EXPECT_EQ(leader->parameterForDistance(12.5, value), eOk);
  EXPECT_DOUBLE_EQ(value, 1.5);
  EXPECT_EQ(leader->parameterForDistance(16.0, value), eInvalidInput);
  EXPECT_EQ(leader->firstDerivative(0.3, vector), eOk);
  EXPECT_TRUE(vector.isEqualWithin(QvGeVector3d(10, 0, 0)));
  EXPECT_EQ(leader->firstDerivative(2.0, vector), eOk);
  EXPECT_TRUE(vector.isEqualWithin(QvGeVector3d(0, 5, 0)));
  EXPECT_EQ(leader->secondDerivative(0.5, vector), eNotApplicable);

  leader->setSplinePath();
  EXPECT_EQ(leader->endParameter(value), eOk);
  EXPECT_DOUBLE_EQ(value, 15.0);
  EXPECT_EQ(leader->pointForParameter(0.0, point), eOk);
  expectPoint(point, QvGePoint3d(0, 0, 0), "spline start");

  const QvSmartPtr<QvDbLeader> single = leaderThrough({{1, 2, 0}});
  EXPECT_EQ(single->endParameter(value), eDegenerateGeometry);
  EXPECT_EQ(single->startPointOut(point), eOk);
  expectPoint(point, QvGePoint3d(1, 2, 0), "single start");

  // Two equal vertices make a segment of no length, which has no parameter to give.
  const QvSmartPtr<QvDbLeader> doubled = leaderThrough({{0, 0, 0}, {0, 0, 0}, {5, 0, 0}});
  EXPECT_EQ(doubled->parameterForPoint(QvGePoint3d(0, 0, 0), value), eDegenerateGeometry);
  EXPECT_EQ(doubled->parameterForDistance(0.0, value), eDegenerateGeometry);

  // Every query but the start parameter asks for read access.
  doubled->objectImpl()->setOpenMode(-1);
  EXPECT_EQ(doubled->startParameter(value), eOk);
  EXPECT_EQ(errorCodeOf([&] { doubled->secondDerivative(0.5, vector); }), eNotOpenForRead);
  EXPECT_EQ(errorCodeOf([&] { doubled->endParameter(value); }), eNotOpenForRead);
}

TEST_F(LeaderTest, DxfHookPointsAndDwgHooklines)
{
  // A hooked DXF leader lists its hook point before the last vertex; reading drops it.
  const std::string head = "0\nLEADER\n100\nAcDbEntity\n8\n0\n100\nAcDbLeader\n3\nStandard\n73\n0\n75\n1\n";
  const QvSmartPtr<QvDbLeader> hooked =
      fromDxfText<QvDbLeader>(head + "76\n3\n" + dxfPoints({{0, 0, 0}, {4, 3, 0}, {6, 3, 0}}));
  ASSERT_EQ(lastResult(), eOk);
  ASSERT_EQ(hooked->vertexCount(), 2);
  expectPoint(hooked->lastVertex(), QvGePoint3d(6, 3, 0), "last");
  const QvSmartPtr<QvDbLeader> two = fromDxfText<QvDbLeader>(head + "76\n2\n" + dxfPoints({{0, 0, 0}, {6, 3, 0}}));
  EXPECT_EQ(two->vertexCount(), 2);
  // A count that is negative or far beyond the points reads the points there are.
  const QvSmartPtr<QvDbLeader> miscounted =
      fromDxfText<QvDbLeader>(head + "76\n-5\n" + dxfPoints({{0, 0, 0}, {6, 3, 0}}));
  EXPECT_EQ(miscounted->vertexCount(), 2);
  fromDxfText<QvDbLeader>("0\nLEADER\n100\nAcDbEntity\n8\n0\n100\nAcDbLeader\n76\n0\n");
  EXPECT_EQ(lastResult(), eDegenerateGeometry);
  // Common entity groups in the leader's section still count.
  const QvSmartPtr<QvDbLeader> moved =
      fromDxfText<QvDbLeader>(head + "62\n1\n48\n2.5\n76\n2\n" + dxfPoints({{0, 0, 0}, {6, 3, 0}}));
  ASSERT_EQ(lastResult(), eOk);
  EXPECT_EQ(moved->colorIndex(), 1);
  EXPECT_DOUBLE_EQ(moved->linetypeScale(), 2.5);

  // Written back: the hook point DIMASZ against the direction when the hook runs against it.
  hooked->leaderImpl()->hookAlongDirection = false;
  const QvSmartPtr<QvDbLeader> again = throughDxf(hooked.get(), DxfForm::text);
  EXPECT_EQ(again->vertexCount(), 2);
  std::string written = dxfOf(hooked.get(), DxfForm::text);
  std::erase(written, '\r');
  EXPECT_NE(written.find(" 76\n     3\n"), std::string::npos) << written;
  EXPECT_NE(written.find("5.82"), std::string::npos) << written;

  // DWG readers work the hookline out from the last segment's angle to the direction.
  const struct
  {
    double degrees;
    bool spline;
    bool hookline;
  } cases[] = {{0, false, false}, {180, false, false}, {15, false, false}, {16, false, true}, {90, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    const double angle = c.degrees * std::numbers::pi / 180.0;
    const QvSmartPtr<QvDbLeader> leader = leaderThrough({{-std::cos(angle), -std::sin(angle), 0}, {0, 0, 0}});
    leader->leaderImpl()->annotationType = kLeaderAnnotationMText;
    leader->leaderImpl()->splinePath = c.spline;
    for (const int version : kDwgBranches) {
      const QvSmartPtr<QvDbLeader> read = throughDwg(leader.get(), version);
      EXPECT_EQ(read->hasHookline(), c.hookline) << version;
      EXPECT_EQ(read->vertexCount(), 2);
    }
  }
}

TEST_F(LeaderTest, AnAttachedMTextMovesTheLastVertexAndTheAuditTiesKindToId)
{
  QvSmartPtr<QvDbMText> text = mtextAt(QvGePoint3d(5, 0, 0), 1, 4.0, 1.0);
  const QvDbObjectId textId = text->objectImpl()->objectId();
  QvSmartPtr<QvDbLeader> leader = leaderThrough({{-5, -5, 0}, {0, 0, 0}, {1, 0, 0}});
  leader->setDimgapOverride(0.09);
  leader->attachAnnotation(textId);
  EXPECT_EQ(leader->annotationType(), kLeaderAnnotationMText);
  EXPECT_TRUE(text->hasPersistentReactor(leader->objectImpl()->objectId()));
  // Top left, to the right of the second-to-last vertex: the attachment stays, the hook
  // runs against the direction and the end lies the gap before the text.
  EXPECT_EQ(leader->followAnnotation(), eOk);
  EXPECT_FALSE(leader->isHookAlongDirection());
  EXPECT_EQ(text->attachment(), 1);
  expectPoint(leader->lastVertex(), QvGePoint3d(4.91, 0, 0), "end");

  // A line is no annotation; the old one is let go.
  QvSmartPtr<QvDbLeader> other = leaderThrough({{0, 0, 0}, {1, 0, 0}});
  EXPECT_EQ(errorCodeOf([&] { leader->attachAnnotation(other->objectImpl()->objectId()); }), eInvalidInput);
  EXPECT_EQ(leader->annotationType(), kLeaderAnnotationNone);
  EXPECT_TRUE(leader->getAnnotationId().isNullId());
  EXPECT_FALSE(text->hasPersistentReactor(leader->objectImpl()->objectId()));

  leader->leaderImpl()->annotationType = kLeaderAnnotationMText;
  leader->setDimensionStyleId(standardDimStyleId(m_database.get()));
  QvDbAuditInfo audit;
  audit.setRepairsErrors(true);
  leader->leaderImpl()->audit(&audit);
  EXPECT_EQ(audit.errorsFound(), 1);
  EXPECT_EQ(audit.errorsFixed(), 1);
  EXPECT_EQ(leader->annotationType(), kLeaderAnnotationNone);

  // An arrow block that is no block, or is gone, is let go.
  for (const QvDbObjectId& arrow : {textId, QvDbObjectId(m_database->idFromHandle(QvDbHandleValue(0xFFFFF), true))}) {
    leader->setDimldrblkOverride(arrow);
    QvDbAuditInfo arrowAudit;
    arrowAudit.setRepairsErrors(true);
    leader->leaderImpl()->audit(&arrowAudit);
    EXPECT_EQ(arrowAudit.errorsFound(), 1);
    EXPECT_TRUE(leader->getEffectiveDimldrblk().isNullId());
  }
}

TEST_F(LeaderTest, OlderFilesNameTheArrowBlockInAnOverride)
{
  const QvSmartPtr<QvDbLeader> leader = leaderThrough({{0, 0, 0}, {2, 0, 0}});
  leader->setDimldrblkOverrideByName(u"_Dot");
  const QvDbObjectId dot = leader->getEffectiveDimldrblk();
  ASSERT_FALSE(dot.isNullId());
  QvDbLeaderImpl* d = leader->leaderImpl();
  d->writeRoundTripData(leader.get(), 0, kDwgR14);
  const QvSmartPtr<QvResBuf> named = getDimVarOverride(leader.get(), 5);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->getString(), QvString(u"DOT"));

  // Read back from such a file without the leader's own arrow block override.
  removeDimVarOverride(leader.get(), 341);
  EXPECT_TRUE(leader->getEffectiveDimldrblk().isNullId());
  d->readRoundTripData(leader.get(), 0, kDwgR14);
  EXPECT_EQ(leader->getEffectiveDimldrblk(), dot);
}

TEST_F(LeaderTest, ALeaderFollowsItsMTextWhenTheTextMovesAndLetsGoWhenItIsErased)
{
  QvSmartPtr<QvDbMText> text = mtextAt(QvGePoint3d(5, 0, 0), 1, 4.0, 1.0);
  const QvDbObjectId textId = text->objectImpl()->objectId();
  QvSmartPtr<QvDbLeader> leader = leaderThrough({{-5, -5, 0}, {0, 0, 0}, {1, 0, 0}});
  const QvDbObjectId leaderId = leader->objectImpl()->objectId();
  leader->setDimgapOverride(0.09);
  leader->attachAnnotation(textId);
  text = nullptr;
  leader = nullptr;
  const QvGePoint3d attachedEnd = QvSmartPtr<QvDbLeader>(leaderId.openObjectOrThrow(kForRead))->lastVertex();

  // Moved while the drawing is being converted: the leader waits.
  m_database->databaseImpl()->startConversionMeter();
  text = QvSmartPtr<QvDbMText>(textId.openObjectOrThrow(kForWrite));
  text->putLocation(QvGePoint3d(8, 0, 0));
  text = nullptr;
  m_database->databaseImpl()->stopConversionMeter();
  leader = QvSmartPtr<QvDbLeader>(leaderId.openObjectOrThrow(kForRead));
  expectPoint(leader->lastVertex(), attachedEnd, "end while converting");
  leader = nullptr;

  // Moved to the left of the leader: the text turns to middle right and the hook runs
  // along the direction.
  text = QvSmartPtr<QvDbMText>(textId.openObjectOrThrow(kForWrite));
  text->putLocation(QvGePoint3d(-10, 0, 0));
  text = nullptr;
  leader = QvSmartPtr<QvDbLeader>(leaderId.openObjectOrThrow(kForRead));
  expectPoint(leader->lastVertex(), QvGePoint3d(-9.91, 0, 0), "end");
  EXPECT_TRUE(leader->isHookAlongDirection());
  leader = nullptr;
  text = QvSmartPtr<QvDbMText>(textId.openObjectOrThrow(kForRead));
  EXPECT_EQ(text->attachment(), 6);
  text = nullptr;

  // Erased, the text is let go.
  text = QvSmartPtr<QvDbMText>(textId.openObjectOrThrow(kForWrite));
  ASSERT_EQ(text->setErased(true), eOk);
  text = nullptr;
  leader = QvSmartPtr<QvDbLeader>(leaderId.openObjectOrThrow(kForRead));
  EXPECT_TRUE(leader->getAnnotationId().isNullId());
  EXPECT_EQ(leader->annotationType(), kLeaderAnnotationNone);
}

// A tolerance frame ends the leader at its left edge, or at its right edge once its middle
// lies before the second-to-last vertex; a block reference keeps the end where it was
// from its insertion point. Either way the end follows the annotation when it moves, and
// the tie comes back when an erased annotation is unerased.
// A leader of a tolerance frame keeps the frame's width as its annotation height and its
// height as the width, as the file's groups 40 and 41 hold them.
TEST_F(LeaderTest, AFramesWidthIsTheAnnotationHeight)
{
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("2010/Leader.dxf");
  QvSmartPtr<QvDbLeader> leader;
  for (const QvDbObjectId& id : blockEntityIds(drawing.get()))
    if (id.handleOf().toText().toUtf8() == "9DD")
      leader = QvSmartPtr<QvDbLeader>(id.openObjectOrThrow(kForWrite));
  ASSERT_TRUE(leader);
  ASSERT_EQ(leader->annotationType(), kLeaderAnnotationTolerance);
  EXPECT_NEAR(leader->annotationHeight(), 0.696302864938609, 1e-12);
  EXPECT_NEAR(leader->annotationWidth(), 0.36, 1e-12);
  ASSERT_EQ(leader->followAnnotation(), eOk);
  EXPECT_NEAR(leader->annotationHeight(), 0.696302864938609, 0.05);
  EXPECT_NEAR(leader->annotationWidth(), 0.36, 1e-9);
}

TEST_F(LeaderTest, ALeaderFollowsItsToleranceFrameOrBlockReference)
{
  // Recording undo keeps an erased annotation, so that it can be unerased.
  ASSERT_NE(m_database->databaseImpl()->undoFilerToRecord(), nullptr);
  const QvSmartPtr<QvDbSymbolTable> blocks(m_database->blockTableId().openObjectOrThrow(kForWrite));
  const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
  block->setName(u"MARK");
  const QvDbObjectId blockId = blocks->add(block.get());
  block->close();
  blocks->close();

  const auto frameAt = [&](const QvGePoint3d& location) {
    const QvSmartPtr<QvDbFcf> frame = QvDbFcf::makeObject();
    frame->setText(u"A%%vB");
    frame->setDimensionStyle(standardDimStyleId(m_database.get()));
    frame->setLocation(location);
    return addToModelSpace(frame.get());
  };
  const auto moveFrame = [](const QvDbObjectId& id, const QvGePoint3d& to) {
    QvSmartPtr<QvDbFcf>(id.openObjectOrThrow(kForWrite))->setLocation(to);
  };
  const auto referenceAt = [&](const QvGePoint3d& position) {
    const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::makeObject();
    const QvDbObjectId id = addToModelSpace(reference.get());
    reference->setBlockTableRecord(blockId);
    reference->setPosition(position);
    return id;
  };
  const auto moveReference = [](const QvDbObjectId& id, const QvGePoint3d& to) {
    QvSmartPtr<QvDbBlockReference>(id.openObjectOrThrow(kForWrite))->setPosition(to);
  };
  const struct
  {
    const char* name;
    QvDbLeaderAnnotationType kind;
    std::function<QvDbObjectId(const QvGePoint3d&)> make;
    std::function<void(const QvDbObjectId&, const QvGePoint3d&)> move;
    QvGePoint3d to;
    // The end lies this far from the annotation's new place, plus these many frame widths
    // along the direction.
    QvGeVector3d offset;
    double widths;
    bool hookAlong;
  } cases[] = {
      {"frame moved on", kLeaderAnnotationTolerance, frameAt, moveFrame, {10, 2, 0}, {}, 0.0, false},
      {"frame moved back", kLeaderAnnotationTolerance, frameAt, moveFrame, {-10, 2, 0}, {}, 1.0, true},
      {"reference moved", kLeaderAnnotationBlockReference, referenceAt, moveReference, {10, 2, 0}, {-1, 0, 0}, 0.0,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QvDbObjectId annotationId = c.make({5, 0, 0});
    QvSmartPtr<QvDbLeader> leader = leaderThrough({{-5, -5, 0}, {0, 0, 0}, {4, 0, 0}});
    const QvDbObjectId leaderId = leader->objectImpl()->objectId();
    leader->attachAnnotation(annotationId);
    EXPECT_EQ(leader->annotationType(), c.kind);
    leader = nullptr;

    c.move(annotationId, c.to);
    double width = 0.0;
    if (c.kind == kLeaderAnnotationTolerance) {
      QvGePoint3dArray corners;
      QvSmartPtr<QvDbFcf>(annotationId.openObjectOrThrow(kForRead))->getBoundingPoints(corners);
      ASSERT_EQ(corners.length(), 4u);
      width = corners[1].distance(corners[0]);
      EXPECT_GT(width, 0.0);
    }
    leader = QvSmartPtr<QvDbLeader>(leaderId.openObjectOrThrow(kForRead));
    expectPoint(leader->lastVertex(), c.to + c.offset + QvGeVector3d(c.widths * width, 0, 0), "end");
    EXPECT_EQ(leader->isHookAlongDirection(), c.hookAlong);
    leader = nullptr;

    // Erased, the annotation is let go; unerased, it is tied again as the same kind.
    for (const bool erase : {true, false}) {
      ASSERT_EQ(QvSmartPtr<QvDbObject>(annotationId.openObjectOrThrow(kForWrite, true))->setErased(erase), eOk);
      leader = QvSmartPtr<QvDbLeader>(leaderId.openObjectOrThrow(kForRead));
      EXPECT_EQ(leader->annotationType(), erase ? kLeaderAnnotationNone : c.kind);
      EXPECT_EQ(leader->getAnnotationId(), erase ? QvDbObjectId() : annotationId);
      leader = nullptr;
    }
  }
}
