#include "database/core/QvDbAuditInfo.h"
#include "entities/EntityTestSupport.h"
#include "entities/QvDbCurve.h"
#include "entities/QvDbLine.h"
#include "entities/hatch/QvDbHatch.h"
#include "geometry/QvGeCircArc2d.h"
#include "geometry/QvGeLineSeg2d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"

#include <gtest/gtest.h>

#include <cmath>

// Closed chains of solid fills, gradient evaluation, transformation and audit.

namespace {

using Edges = std::vector<std::unique_ptr<QvGeCurve2d>>;

std::unique_ptr<QvGeCurve2d> segment(double x0, double y0, double x1, double y1)
{
  return std::make_unique<QvGeLineSeg2d>(QvGePoint2d(x0, y0), QvGePoint2d(x1, y1));
}

QvGePoint2d startOf(const QvGeCurve2d& edge)
{
  QvGePoint2d point;
  edge.getStartPoint(point);
  return point;
}

QvGePoint2d endOf(const QvGeCurve2d& edge)
{
  QvGePoint2d point;
  edge.getEndPoint(point);
  return point;
}

class AuditLines : public QvDbAuditInfo
{
public:
  explicit AuditLines(bool repair) { setRepairsErrors(repair); }
  void printError(const QvDbObject*, const QvString& value, const QvString& validation,
                  const QvString& fix) override
  {
    lines.push_back(value.toUtf8() + " | " + validation.toUtf8() + " | " + fix.toUtf8());
  }
  std::vector<std::string> lines;
};

class QvDbHatchGeometryTest : public EntityTest
{
protected:
  QvSmartPtr<QvDbHatch> added()
  {
    QvSmartPtr<QvDbHatch> hatch = QvDbHatch::makeObject();
    addToModelSpace(hatch.get());
    return hatch;
  }
};

// A solid fill orders its edge loops into one closed chain, turning edges that run the
// other way; a gap wider than 1e-6 is refused.
TEST_F(QvDbHatchGeometryTest, SolidFillsOrderTheirEdgesIntoAClosedChain)
{
  QvSmartPtr<QvDbHatch> hatch = added();
  hatch->putPatternByName(kHatchPredefined, u"SOLID");
  Edges edges;
  edges.push_back(segment(0, 0, 2, 0));
  edges.push_back(segment(0, 2, 2, 2));
  edges.push_back(segment(2, 2, 2, 0));
  auto arc = std::make_unique<QvGeCircArc2d>();
  arc->assignArc(QvGePoint2d(0, 1), 1.0, -kGeHalfPi, kGeHalfPi, QvGeVector2d::xAxisVector, false);
  edges.push_back(std::move(arc));
  hatch->appendEdgeLoop(0, std::move(edges));
  const QvDbHatchImpl::Loop& loop = hatch->loopAt(0);
  ASSERT_EQ(loop.edges.size(), 4u);
  const QvGePoint2d expectedStarts[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(startOf(*loop.edges[i]).coincides(expectedStarts[i], QvGeTolerance(1e-9, 1e-9))) << i;
    EXPECT_TRUE(endOf(*loop.edges[i]).coincides(expectedStarts[(i + 1) % 4], QvGeTolerance(1e-9, 1e-9))) << i;
  }
  const std::vector<std::vector<double>> refused = {
      {0, 0, 2, 0, 2, 0, 2, 2, 2, 2, 0, 2.001},
      {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 1},
  };
  for (const std::vector<double>& points : refused) {
    Edges open;
    for (std::size_t i = 0; i < points.size(); i += 4)
      open.push_back(segment(points[i], points[i + 1], points[i + 2], points[i + 3]));
    EXPECT_EQ(errorCodeOf([&] { hatch->appendEdgeLoop(0, std::move(open)); }), eInvalidInput);
  }
  EXPECT_EQ(hatch->numLoops(), 1u);
}

TEST_F(QvDbHatchGeometryTest, GradientValuesOfEachKind)
{
  QvSmartPtr<QvDbHatch> hatch = added();
  QvDbHatchImpl* d = hatch->impl();
  const QvGePoint2d low(0, 0);
  const QvGePoint2d high(10, 10);
  struct Case
  {
    int kind;
    double shift;
    QvGePoint2d point;
    double value;
  };
  const Case cases[] = {
      {4, 0.0, {0, 5}, 0.0},  {4, 0.0, {10, 5}, 1.0}, {4, 0.0, {5, 5}, 0.5},  {4, 1.0, {0, 5}, 0.25},
      {3, 0.0, {5, 0}, 1.0},  {3, 0.0, {5, 10}, 0.0}, {1, 0.0, {5, 5}, 1.0},  {1, 0.0, {5, 10}, 0.0},
      {5, 0.0, {5, 3}, 1.0},  {5, 0.0, {0, 3}, 0.0},  {5, 0.0, {10, 3}, 0.0}, {2, 0.0, {5, 0}, 1.0},
  };
  for (const Case& c : cases) {
    d->gradientShift = c.shift;
    EXPECT_NEAR(d->gradientValueAt(low, high, c.point, c.kind, false), c.value, 1e-12) << c.kind;
    EXPECT_NEAR(d->gradientValueAt(low, high, c.point, c.kind, true), 1.0 - c.value, 1e-12) << c.kind;
  }
  EXPECT_EQ(errorCodeOf([&] { d->gradientValueAt(low, high, low, 0, false); }), eInvalidInput);
  // A box without width gives no number, which counts as 0.
  EXPECT_EQ(d->gradientValueAt(low, QvGePoint2d(0, 10), low, 4, false), 0.0);
  struct Name
  {
    const char16_t* name;
    int kind;
    bool inverted;
  };
  for (const Name& n : {Name{u"INVLINEAR", 4, true}, Name{u"invLINEAR", 0, false}, Name{u"SPHERICAL", 1, false},
                        Name{u"HEMISPHERICAL", 2, false}, Name{u"CURVED", 3, false}, Name{u"INVCYLINDER", 5, true}}) {
    d->gradientName = n.name;
    int kind = -1;
    bool inverted = false;
    d->gradientKind(kind, inverted);
    EXPECT_EQ(kind, n.kind);
    EXPECT_EQ(inverted, n.inverted);
  }
  QvCmColor red;
  red.setColorIndex(1);
  d->gradientColors = {red};
  std::uint8_t rgb[6] = {};
  EXPECT_EQ(errorCodeOf([&] { d->gradientColorsRgb(rgb); }), eInvalidIndex);
  EXPECT_EQ(std::vector<int>(rgb, rgb + 3), (std::vector<int>{255, 0, 0}));
}

// Matrices that keep shapes move the loops, seeds and pattern as they are; others turn
// arcs into elliptical arcs, and only a copy takes them.
TEST_F(QvDbHatchGeometryTest, TransformsMoveLoopsSeedsAndPattern)
{
  auto make = [&](bool bulged) {
    QvSmartPtr<QvDbHatch> hatch = added();
    hatch->addPolylineBoundary(kHatchLoopPolyline, {QvGePoint2d(0, 0), QvGePoint2d(4, 0), QvGePoint2d(4, 4)},
                               bulged ? QvGeDoubleArray{0.5, 0.0, 0.0} : QvGeDoubleArray());
    hatch->impl()->seedPoints = {QvGePoint2d(1, 1)};
    hatch->putPatternByName(kHatchPredefined, u"DASH");
    return hatch;
  };
  const QvGeTolerance tolerance(1e-9, 1e-9);
  {
    QvSmartPtr<QvDbHatch> hatch = make(true);
    ASSERT_EQ(hatch->transformInPlace(QvGeMatrix4x4::translationOf(QvGeVector3d(1, 2, 3))), eOk);
    EXPECT_EQ(hatch->normal(), QvGeVector3d(0, 0, 1));
    EXPECT_NEAR(hatch->elevation(), 3.0, 1e-12);
    EXPECT_TRUE(hatch->loopAt(0).polyline->vertices()[1].coincides(QvGePoint2d(5, 2), tolerance));
    EXPECT_TRUE(hatch->seedPoints()[0].coincides(QvGePoint2d(2, 3), tolerance));
    EXPECT_TRUE(hatch->patternLines()[0].basePoint.coincides(QvGePoint2d(1, 2), tolerance));
  }
  {
    QvSmartPtr<QvDbHatch> hatch = make(true);
    ASSERT_EQ(hatch->transformInPlace(QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d::originPoint)), eOk);
    EXPECT_NEAR(hatch->patternScale(), 2.0, 1e-12);
    EXPECT_NEAR(hatch->patternAngle(), 0.0, 1e-12);
    const QvHatchPatternLine line = hatch->patternLines()[0];
    EXPECT_TRUE(line.offset.isEqualWithin(QvGeVector2d(0.25, 0.25), tolerance));
    EXPECT_NEAR(line.dashes[0], 0.25, 1e-12);
  }
  {
    QvSmartPtr<QvDbHatch> hatch = make(true);
    hatch->setPatternAngle(0.3);
    ASSERT_EQ(hatch->transformInPlace(mirroringOf(QvGePlane(QvGePoint3d::originPoint, QvGeVector3d(0, 1, 0),
                                                            QvGeVector3d(0, 0, 1)))),
              eOk);
    EXPECT_TRUE(hatch->loopAt(0).isPolyline());
    EXPECT_NEAR(std::cos(hatch->patternAngle()), std::cos(kGePi - 0.3), 1e-12);
    EXPECT_NEAR(std::sin(hatch->patternAngle()), std::sin(kGePi - 0.3), 1e-12);
  }
  {
    QvSmartPtr<QvDbHatch> hatch = make(true);
    ASSERT_EQ(hatch->transformInPlace(QvGeMatrix4x4::rotationOf(kGeHalfPi, QvGeVector3d(0, 0, 1),
                                                                QvGePoint3d::originPoint)),
              eOk);
    EXPECT_NEAR(hatch->patternAngle(), kGeHalfPi, 1e-12);
  }
  const QvGeMatrix4x4 stretch = QvGeMatrix4x4::scalingOf(QvGeVector3d(2, 1, 1), QvGePoint3d::originPoint);
  for (const bool bulged : {true, false}) {
    QvSmartPtr<QvDbHatch> hatch = make(bulged);
    EXPECT_EQ(hatch->transformInPlace(stretch), eCannotScaleNonUniformly);
    QvSmartPtr<QvDbEntity> copied;
    ASSERT_EQ(hatch->transformedCopy(stretch, copied), eOk);
    const QvSmartPtr<QvDbHatch> copy = QvDbHatch::cast(copied.get());
    ASSERT_TRUE(copy);
    const QvDbHatchImpl::Loop& loop = copy->loopAt(0);
    EXPECT_EQ(loop.isPolyline(), !bulged);
    if (bulged) {
      ASSERT_EQ(loop.edges.size(), 3u);
      EXPECT_EQ(loop.edges[0]->kind(), kGeEllipArc2d);
      EXPECT_TRUE(startOf(*loop.edges[0]).coincides(QvGePoint2d(0, 0), tolerance));
      EXPECT_TRUE(endOf(*loop.edges[0]).coincides(QvGePoint2d(8, 0), tolerance));
      EXPECT_EQ(loop.edges[2]->kind(), kGeLineSeg2d);
    }
    else {
      EXPECT_TRUE(loop.polyline->vertices()[2].coincides(QvGePoint2d(8, 4), tolerance));
    }
  }
}

TEST_F(QvDbHatchGeometryTest, AuditFindsAndRepairsWhatOnlyAHatchGetsWrong)
{
  // An associative hatch whose only source was erased: its id, then its flag.
  for (const bool repair : {false, true}) {
    QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
    addToModelSpace(line.get());
    QvSmartPtr<QvDbHatch> hatch = added();
    hatch->addPolylineBoundary(kHatchLoopPolyline, {QvGePoint2d(0, 0), QvGePoint2d(1, 0), QvGePoint2d(1, 1)}, {});
    hatch->impl()->loops[0].sourceIds.append(line->selfId());
    line->addPersistentReactor(hatch->selfId());
    line->setErased(true);
    AuditLines audit(repair);
    hatch->objectImpl()->audit(&audit);
    EXPECT_EQ(audit.errorsFound(), 2);
    EXPECT_EQ(audit.errorsFixed(), repair ? 2 : 0);
    EXPECT_EQ(hatch->loopAt(0).sourceIds.isEmpty(), repair);
    EXPECT_EQ(hatch->associative(), !repair);
    ASSERT_EQ(audit.lines.size(), 2u);
    EXPECT_EQ(audit.lines[1], "Associative flag is true but associative objects are missing | Invalid | Set to False");
  }
  // A source that is itself a hatch, even one that follows this one.
  {
    QvSmartPtr<QvDbHatch> other = added();
    QvSmartPtr<QvDbHatch> hatch = added();
    hatch->addPolylineBoundary(kHatchLoopPolyline, {QvGePoint2d(0, 0), QvGePoint2d(1, 0), QvGePoint2d(1, 1)}, {});
    hatch->impl()->loops[0].sourceIds.append(other->selfId());
    other->addPersistentReactor(hatch->selfId());
    AuditLines audit(false);
    hatch->objectImpl()->audit(&audit);
    ASSERT_FALSE(audit.lines.empty());
    EXPECT_NE(audit.lines[0].find("is Hatch | Invalid | Associativity removed"), std::string::npos);
  }
  // Duplicated vertices of a polyline boundary, one finding per loop; a pattern that
  // gives no lines, never repaired.
  {
    QvSmartPtr<QvDbHatch> hatch = added();
    hatch->putAssociativeFlag(false);
    hatch->addPolylineBoundary(kHatchLoopPolyline,
                               {QvGePoint2d(0, 0), QvGePoint2d(1, 0), QvGePoint2d(1, 0), QvGePoint2d(1, 0),
                                QvGePoint2d(1, 1)},
                               {});
    hatch->impl()->patternType = kHatchCustomDefined;
    hatch->impl()->patternName = u"NOWHERE";
    AuditLines audit(true);
    hatch->objectImpl()->audit(&audit);
    EXPECT_EQ(audit.errorsFound(), 2);
    EXPECT_EQ(audit.errorsFixed(), 1);
    EXPECT_EQ(audit.lines, (std::vector<std::string>{
                               "No hatch pattern definition | Invalid | Ignored",
                               "Hatch has invalid boundary data | Polyline hatch boundary has duplicated vertices | Removed",
                           }));
    EXPECT_EQ(hatch->loopAt(0).polyline->vertices().length(), 3u);
  }
  // A solid fill has no pattern to check.
  {
    QvSmartPtr<QvDbHatch> hatch = added();
    hatch->putAssociativeFlag(false);
    hatch->putPatternByName(kHatchPredefined, u"SOLID");
    AuditLines audit(true);
    hatch->objectImpl()->audit(&audit);
    EXPECT_EQ(audit.errorsFound(), 0);
  }
}

}
