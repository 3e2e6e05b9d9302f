#include "entities/hatch/QvDbHatch.h"
#include "entities/EntityTestSupport.h"
#include "geometry/QvGeCircArc2d.h"
#include "geometry/QvGeEllipArc2d.h"
#include "geometry/QvGeLineSeg2d.h"
#include "geometry/QvGeNurbCurve2d.h"

#include <gtest/gtest.h>

#include <cmath>

// The hatch through every filer: DWG of each release, text and binary DXF, the copy.

namespace {

using Edges = std::vector<std::unique_ptr<QvGeCurve2d>>;

// One edge of every kind, a clockwise arc among them, and a curve no file holds.
Edges everyEdgeKind()
{
  Edges edges;
  edges.push_back(std::make_unique<QvGeLineSeg2d>(QvGePoint2d(0, 0), QvGePoint2d(4, 0)));
  auto counterClockwise = std::make_unique<QvGeCircArc2d>();
  counterClockwise->assignArc(QvGePoint2d(4, 1), 1.0, -kGeHalfPi, kGeHalfPi, QvGeVector2d::xAxisVector, false);
  edges.push_back(std::move(counterClockwise));
  auto clockwise = std::make_unique<QvGeCircArc2d>();
  clockwise->assignArc(QvGePoint2d(4, 3), 1.0, 3 * kGeHalfPi, kGeHalfPi, QvGeVector2d::xAxisVector, true);
  edges.push_back(std::move(clockwise));
  edges.push_back(std::make_unique<QvGeEllipArc2d>(QvGePoint2d(2, 4), QvGeVector2d(1, 0), QvGeVector2d(0, 1), 2.0,
                                                   0.5, 0.0, kGePi));
  const double w = std::sqrt(0.5);
  edges.push_back(std::make_unique<QvGeNurbCurve2d>(
      2, QvGeKnotSequence({0, 0, 0, 1, 1, 1}), QvGePoint2dArray{QvGePoint2d(0, 4), QvGePoint2d(-1, 2), QvGePoint2d(0, 0)},
      QvGeDoubleArray{1, w, 1}));
  return edges;
}

// The pattern hatch: a closed polyline with a bulge, a derived edge loop of every kind,
// a double user-defined pattern, two seeds, a source id.
QvSmartPtr<QvDbHatch> patternHatch()
{
  QvSmartPtr<QvDbHatch> hatch = QvDbHatch::makeObject();
  hatch->setNormal(QvGeVector3d(0, 0, 1));
  hatch->setElevation(2.5);
  hatch->putAssociativeFlag(false);
  hatch->addPolylineBoundary(kHatchLoopPolyline | 1, {QvGePoint2d(0, 0), QvGePoint2d(10, 0), QvGePoint2d(10, 5)},
                             {0.0, 0.5, 0.0});
  hatch->appendEdgeLoop(kHatchLoopDerived, everyEdgeKind());
  QvDbHatchImpl* d = hatch->impl();
  d->patternDouble = true;
  d->patternScale = 0.75;
  d->patternAngle = 0.5;
  d->seedPoints = {QvGePoint2d(1, 1), QvGePoint2d(5, 2)};
  d->pixelSize = 0.125;
  d->hatchStyle = kHatchStyleOuter;
  return hatch;
}

// The gradient hatch: solid, two colours, from the 2004 release on.
QvSmartPtr<QvDbHatch> gradientHatch()
{
  QvSmartPtr<QvDbHatch> hatch = QvDbHatch::makeObject();
  hatch->putAssociativeFlag(false);
  hatch->addPolylineBoundary(kHatchLoopPolyline, {QvGePoint2d(0, 0), QvGePoint2d(3, 0), QvGePoint2d(3, 3)}, {});
  QvDbHatchImpl* d = hatch->impl();
  d->solidFill = true;
  d->patternType = kHatchPredefined;
  d->patternName = u"SOLID";
  d->gradient = true;
  d->singleColor = false;
  d->gradientName = u"INVSPHERICAL";
  d->gradientShift = 0.25;
  d->gradientTint = 0.5;
  d->patternAngle = 0.3;
  QvCmColor first;
  first.setColorIndex(5);
  QvCmColor second;
  second.setRGB(10, 200, 30);
  d->gradientColors = {first, second};
  d->gradientValues = {0.0, 1.0};
  return hatch;
}

bool samePoints(const QvGePoint2dArray& a, const QvGePoint2dArray& b)
{
  if (a.length() != b.length())
    return false;
  for (std::uint32_t i = 0; i < a.length(); ++i)
    if (!a[i].coincides(b[i], QvGeTolerance(1e-12, 1e-12)))
      return false;
  return true;
}

QvGePoint2d pointAt(const QvGeCurve2d& curve, double fraction)
{
  QvGeParamRange range;
  curve.getParamRange(range);
  return curve.evaluate(range.lower + fraction * (range.upper - range.lower));
}

// Loops, edges (by kind and by points along them), pattern, seeds and gradient.
void expectSameHatch(const QvDbHatch* a, const QvDbHatch* b, bool withGradient)
{
  const QvGeTolerance tolerance(1e-9, 1e-9);
  EXPECT_EQ(a->elevation(), b->elevation());
  EXPECT_EQ(a->patternName(), b->patternName());
  EXPECT_EQ(a->patternType(), b->patternType());
  EXPECT_EQ(a->isSolidFill(), b->isSolidFill());
  EXPECT_EQ(a->hatchStyle(), b->hatchStyle());
  EXPECT_NEAR(a->patternScale(), b->patternScale(), 1e-12);
  EXPECT_EQ(a->patternDouble(), b->patternDouble());
  ASSERT_EQ(a->numLoops(), b->numLoops());
  for (std::uint32_t i = 0; i < a->numLoops(); ++i) {
    const QvDbHatchImpl::Loop& left = a->loopAt(i);
    const QvDbHatchImpl::Loop& right = b->loopAt(i);
    EXPECT_EQ(left.flags, right.flags);
    ASSERT_EQ(bool(left.polyline), bool(right.polyline));
    if (left.polyline) {
      EXPECT_TRUE(samePoints(left.polyline->vertices(), right.polyline->vertices()));
      EXPECT_EQ(left.polyline->bulges(), right.polyline->bulges());
      EXPECT_EQ(left.polyline->isClosed(), right.polyline->isClosed());
    }
    ASSERT_EQ(left.edges.size(), right.edges.size());
    for (std::size_t j = 0; j < left.edges.size(); ++j) {
      SCOPED_TRACE(j);
      EXPECT_EQ(left.edges[j]->kind(), right.edges[j]->kind());
      for (const double fraction : {0.0, 0.3, 1.0})
        EXPECT_TRUE(pointAt(*left.edges[j], fraction).coincides(pointAt(*right.edges[j], fraction), tolerance));
    }
  }
  EXPECT_TRUE(samePoints(a->seedPoints(), b->seedPoints()));
  if (a->isSolidFill() && !withGradient)
    return;
  const QvHatchPattern left = a->patternLines();
  const QvHatchPattern right = b->patternLines();
  ASSERT_EQ(left.length(), right.length());
  for (std::uint32_t i = 0; i < left.length(); ++i) {
    EXPECT_NEAR(left[i].angle, right[i].angle, 1e-12);
    EXPECT_TRUE(left[i].basePoint.coincides(right[i].basePoint, tolerance));
    EXPECT_TRUE(left[i].offset.isEqualWithin(right[i].offset, tolerance));
  }
  if (!withGradient)
    return;
  EXPECT_EQ(a->isGradient(), b->isGradient());
  EXPECT_EQ(a->gradientName(), b->gradientName());
  EXPECT_EQ(a->gradientShift(), b->gradientShift());
  EXPECT_EQ(a->gradientTint(), b->gradientTint());
  EXPECT_EQ(a->patternAngle(), b->patternAngle());
  EXPECT_EQ(a->isSingleColorGradient(), b->isSingleColorGradient());
  EXPECT_EQ(a->gradientColors(), b->gradientColors());
  EXPECT_EQ(a->gradientValues(), b->gradientValues());
}

using QvDbHatchFilingTest = EntityTest;

TEST_F(QvDbHatchFilingTest, EveryFilerGivesTheSameHatchBack)
{
  QvSmartPtr<QvDbHatch> pattern = patternHatch();
  QvSmartPtr<QvDbHatch> gradient = gradientHatch();
  addToModelSpace(pattern.get());
  addToModelSpace(gradient.get());
  for (const int version : kDwgBranches) {
    SCOPED_TRACE(version);
    expectSameHatch(pattern.get(), throughDwg(pattern.get(), version).get(), false);
    expectSameHatch(gradient.get(), throughDwg(gradient.get(), version).get(), version >= kDwgR2004);
  }
  for (const DxfForm form : {DxfForm::text, DxfForm::binary}) {
    SCOPED_TRACE(int(form));
    expectSameHatch(pattern.get(), throughDxf(pattern.get(), form).get(), false);
    expectSameHatch(gradient.get(), throughDxf(gradient.get(), form).get(), true);
  }
  for (const QvDbHatch* source : {pattern.get(), gradient.get()}) {
    QvSmartPtr<QvDbHatch> copy = QvDbHatch::makeObject();
    addToModelSpace(copy.get());
    copy->copyContentsFrom(source);
    expectSameHatch(source, copy.get(), true);
  }
  EXPECT_TRUE(m_warnings.empty());
}

// A curve of a kind no file holds is filed as type 255: a DWG reader leaves it out of
// its loop, a DXF reader stops at it with eInvalidGroupCode, keeping the edges before.
TEST_F(QvDbHatchFilingTest, EdgesOfUnknownTypesAreLeftOut)
{
  QvSmartPtr<QvDbHatch> hatch = QvDbHatch::makeObject();
  Edges edges;
  edges.push_back(std::make_unique<QvGeLineSeg2d>(QvGePoint2d(0, 0), QvGePoint2d(1, 0)));
  edges.push_back(std::make_unique<QvGePolyline2d>(QvGePoint2dArray{QvGePoint2d(1, 0), QvGePoint2d(1, 1)},
                                                   QvGeDoubleArray(), false));
  edges.push_back(std::make_unique<QvGeLineSeg2d>(QvGePoint2d(1, 1), QvGePoint2d(0, 0)));
  hatch->appendEdgeLoop(0, std::move(edges));
  addToModelSpace(hatch.get());
  for (const int version : kDwgBranches) {
    const QvSmartPtr<QvDbHatch> back = throughDwg(hatch.get(), version);
    ASSERT_EQ(back->numLoops(), 1u);
    ASSERT_EQ(back->loopAt(0).edges.size(), 2u) << version;
    for (const auto& edge : back->loopAt(0).edges)
      EXPECT_EQ(edge->kind(), kGeLineSeg2d);
  }
  std::string text = dxfOf(hatch.get(), DxfForm::text);
  text = text.substr(0, text.rfind("0\nEOF"));
  EXPECT_EQ(errorCodeOf([&] { fromDxfText<QvDbHatch>(text); }), eInvalidGroupCode);
}

// Counts the rest of a DXF record cannot hold end at the record's end, reserving nothing.
TEST_F(QvDbHatchFilingTest, DxfCountsBeyondTheRecordEndThere)
{
  const std::string head = "  0\nHATCH\n  5\n9A\n100\nAcDbEntity\n  8\n0\n100\nAcDbHatch\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                           "  2\nSOLID\n 70\n1\n 71\n0\n";
  const char* const tails[] = {
      " 91\n1\n 92\n2\n 72\n0\n 73\n1\n 93\n2147483647\n 10\n0\n 20\n0\n",
      " 91\n1\n 92\n0\n 93\n2147483647\n 72\n1\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n",
      " 91\n1\n 92\n0\n 93\n1\n 72\n4\n 94\n3\n 73\n0\n 74\n0\n 95\n2147483647\n 96\n4\n 40\n0\n",
      " 91\n0\n 75\n0\n 76\n1\n 98\n2147483647\n 10\n0\n 20\n0\n",
      " 91\n0\n 75\n0\n 76\n1\n 78\n32767\n 53\n0\n 43\n0\n",
      " 91\n1\n 92\n0\n 93\n0\n 97\n2147483647\n330\n1F\n",
  };
  for (const char* tail : tails) {
    SCOPED_TRACE(tail);
    EXPECT_EQ(errorCodeOf([&] { fromDxfText<QvDbHatch>(head + tail); }), eBadDxfSequence);
  }
}

// A DXF gradient hatch that is not solid comes back solid and predefined, reported once;
// an associative one without seeds gets the seed (0, 0).
TEST_F(QvDbHatchFilingTest, ReadsEndWithTheGradientAndSeedRepairs)
{
  const QvSmartPtr<QvDbHatch> hatch = fromDxfText<QvDbHatch>(
      "  0\nHATCH\n  5\n9B\n100\nAcDbEntity\n  8\n0\n100\nAcDbHatch\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  2\nSOLID\n"
      " 70\n0\n 71\n1\n 91\n0\n 75\n0\n 76\n0\n450\n1\n451\n0\n460\n0.0\n461\n0.0\n452\n0\n462\n1.0\n453\n0\n"
      "470\nLINEAR\n");
  EXPECT_EQ(lastResult(), eOk);
  EXPECT_TRUE(hatch->isSolidFill());
  EXPECT_EQ(hatch->patternType(), kHatchPredefined);
  EXPECT_TRUE(samePoints(hatch->seedPoints(), QvGePoint2dArray{QvGePoint2d(0, 0)}));
  ASSERT_EQ(m_warnings.size(), 1u);
  EXPECT_NE(m_warnings[0].find("Hatch is gradient"), std::string::npos);
}

}
