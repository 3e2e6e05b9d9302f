#include "database/core/QvDbXrecord.h"
#include "database/core/QvIdFiler.h"
#include "database/core/QvXDataBlock.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "database/tables/QvDbBlockTable.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/hatch/QvDbHatch.h"
#include "entities/hatch/QvHatchRoundTrip.h"
#include "entities/QvDbLine.h"
#include "entities/EntityTestSupport.h"
#include "FilingTestSupport.h"
#include "objects/aux/QvHatchXDataFiler.h"
#include "geometry/QvGeCircArc2d.h"
#include "geometry/QvGeEllipArc2d.h"
#include "geometry/QvGeLineSeg2d.h"
#include "geometry/QvGeNurbCurve2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

namespace {

// A filer of references that keeps the counts and ids written to it and counts the
// other values.
class ReferenceRecorder : public QvIdFiler
{
public:
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }
  void writeSoftOwnerId(const QvDbObjectId&) override { ++others; }
  void writeHardOwnerId(const QvDbObjectId&) override { ++others; }
  void writeHardPointerId(const QvDbObjectId&) override { ++others; }
  void writeInt32(std::int32_t value) override { counts.push_back(value); }
  void writeSoftPointerId(const QvDbObjectId& id) override { ids.push_back(id); }
  void writeBool(bool) override { ++others; }
  void writeString(const QvString&) override { ++others; }
  void writeInt16(std::int16_t) override { ++others; }
  void writeDouble(double) override { ++others; }

  std::vector<std::int32_t> counts;
  std::vector<QvDbObjectId> ids;
  int others = 0;
};

std::vector<QvArray<QvDbObjectId>> sourceIdsOf(const QvDbHatch* hatch)
{
  std::vector<QvArray<QvDbObjectId>> ids;
  for (std::uint32_t i = 0; i < hatch->numLoops(); ++i)
    ids.push_back(hatch->loopAt(i).sourceIds);
  return ids;
}

}

// A drawing file leaves out the source ids of erased objects and null ones, the copy
// filer keeps every id, and a filer of references files each loop's count and ids and
// nothing else, reading no loop in or out.
TEST_F(QvDbHatchFilingTest, EachFilerKeepsTheSourceIdsOfItsKind)
{
  QvSmartPtr<QvDbHatch> hatch = patternHatch();
  addToModelSpace(hatch.get());
  QvSmartPtr<QvDbLine> kept = QvDbLine::makeObject();
  QvSmartPtr<QvDbLine> erased = QvDbLine::makeObject();
  const QvDbObjectId keptId = addToModelSpace(kept.get());
  const QvDbObjectId erasedId = addToModelSpace(erased.get());
  erased->setErased(true);
  hatch->impl()->loops[0].sourceIds = {keptId, erasedId, QvDbObjectId()};
  hatch->impl()->loops[1].sourceIds = {erasedId};

  for (const int version : kDwgBranches)
    EXPECT_EQ(sourceIdsOf(throughDwg(hatch.get(), version).get()),
              (std::vector<QvArray<QvDbObjectId>>{{keptId}, {}}))
        << version;

  QvDbDwgCopyFiler copyFiler(m_database.get());
  hatch->writeDwgData(&copyFiler);
  copyFiler.rewind();
  QvSmartPtr<QvDbHatch> copy = QvDbHatch::makeObject();
  addToModelSpace(copy.get());
  EXPECT_EQ(copy->readDwgData(&copyFiler), eOk);
  EXPECT_EQ(sourceIdsOf(copy.get()), sourceIdsOf(hatch.get()));

  ReferenceRecorder references;
  hatch->impl()->writeDwgFields(&references, QvGePoint2d());
  EXPECT_EQ(references.counts, (std::vector<std::int32_t>{3, 1}));
  EXPECT_EQ(references.ids, (std::vector<QvDbObjectId>{keptId, erasedId, QvDbObjectId(), erasedId}));
  EXPECT_EQ(references.others, 0);
  hatch->impl()->readDwgFields(&references);
  EXPECT_EQ(sourceIdsOf(hatch.get()), (std::vector<QvArray<QvDbObjectId>>{{}, {}}));
}

// ---- Older releases ----

using Items = std::vector<std::pair<int, std::string>>;

// The items of a chain as "code:value" texts.
struct HatchChainText : FilingTest
{
  using FilingTest::describe;
};

// Extended data from items given as code and text: 1000 to 1002 texts, 1005 a handle in
// hexadecimal, 1010 and 1011 "x y z", 1040 a real, 1070 and 1071 integers.
QvSmartPtr<QvResBuf> xdataOf(const Items& items)
{
  QvResBufChainBuilder chain;
  for (const auto& [code, text] : items) {
    QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(code);
    std::istringstream in(text);
    double x = 0, y = 0, z = 0;
    switch (code) {
    case 1005:
      item->setHandle(QvDbHandleValue(std::stoull(text, nullptr, 16)));
      break;
    case 1010:
    case 1011:
      in >> x >> y >> z;
      item->setPoint(QvGePoint3d(x, y, z));
      break;
    case 1040:
      item->setDouble(std::stod(text));
      break;
    case 1070:
      item->setInt16(std::int16_t(std::stoi(text)));
      break;
    case 1071:
      item->setInt32(std::stoi(text));
      break;
    default:
      item->setString(QvString::fromUtf8(text));
    }
    chain.append(item);
  }
  return chain.head();
}

std::string hexOf(const QvDbObjectId& id)
{
  return id.handleOf().toText().toUtf8();
}

bool hasReactor(const QvDbObjectId& sourceId, const QvDbObjectId& reactorId)
{
  QvArray<QvDbObjectId> reactors;
  sourceId.openObjectOrThrow(kForRead)->getPersistentReactors(reactors);
  return std::find(reactors.begin(), reactors.end(), reactorId) != reactors.end();
}

class HatchRoundTripTest : public EntityTest
{
protected:
  // A block reference to a new anonymous block in model space, open for write.
  QvSmartPtr<QvDbBlockReference> substitute(const QvSmartPtr<QvResBuf>& xdata)
  {
    QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
    block->setName(u"*U");
    QvSmartPtr<QvDbBlockTable>(m_database->blockTableId().openObjectOrThrow(kForWrite))->add(block.get());
    QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::makeObject();
    addToModelSpace(reference.get());
    reference->setBlockTableRecord(block->selfId());
    if (xdata)
      reference->setXData(xdata.get());
    return reference;
  }
  QvDbObjectId addLine()
  {
    QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
    return addToModelSpace(line.get());
  }
};

// The solid form of the data, one triangle of three line edges bounded by the source.
Items solidSubstitute(const std::string& source)
{
  Items items = {{1001, "ACAD"},  {1002, "{"},     {1000, "R14_HATCH_DATA"},
                 {1000, "2A"},    {1011, "1 0 0"}, {1011, "0 1 0"},
                 {1011, "0 0 1"}, {1040, "0"},     {1010, "0 0 1"},
                 {1000, "SOLID"}, {1070, "1"},     {1070, "1"},
                 {1071, "1"},     {1071, "0"},     {1071, "3"}};
  const char* const edges[3][4] = {{"0", "0", "4", "0"}, {"4", "0", "0", "3"}, {"0", "3", "0", "0"}};
  for (const auto& edge : edges) {
    items.push_back({1070, "1"});
    for (const char* value : edge)
      items.push_back({1040, value});
  }
  items.insert(items.end(), {{1071, "1"}, {1005, source}, {1070, "0"}, {1070, "1"}, {1071, "0"}, {1002, "}"}});
  return items;
}

// Where the solid form keeps its loop count, first loop's flags and edge count, first
// edge, source handle and seed count.
constexpr std::size_t kLoopCountAt = 12;
constexpr std::size_t kFlagsAt = 13;
constexpr std::size_t kEdgeCountAt = 14;
constexpr std::size_t kFirstEdgeAt = 15;
constexpr std::size_t kSourceAt = 31;
constexpr std::size_t kSeedCountAt = 34;

TEST_F(HatchRoundTripTest, SubstituteDataBecomesAHatchOnlyWhenItHoldsAWholeOne)
{
  const struct
  {
    const char* what;
    void (*edit)(Items& items);
    bool converted;
    std::size_t edges;
  } cases[] = {
      {"the solid form", [](Items&) {}, true, 3},
      {"edge types 5 and -1 add nothing",
       [](Items& items) {
         items[kEdgeCountAt].second = "5";
         items.insert(items.begin() + kFirstEdgeAt, {{1070, "5"}, {1070, "-1"}});
       },
       true, 3},
      {"an unknown source stays as a null id", [](Items& items) { items[kSourceAt].second = "FFFFF"; }, true, 3},
      {"a pattern header of another kind",
       [](Items& items) {
         items.insert(items.begin() + 1, {{1000, "HATCH"}, {1002, "{"}, {1070, "16"}});
       },
       false, 0},
      {"the data marker outside braces", [](Items& items) { items.erase(items.begin() + 1); }, false, 0},
      {"the pattern marker inside braces",
       [](Items& items) {
         items.insert(items.begin() + 2, {{1000, "HATCH"}, {1002, "{"}, {1070, "19"}});
       },
       false, 0},
      {"no loop", [](Items& items) { items[kLoopCountAt].second = "0"; }, false, 0},
      {"an edge count beyond the data", [](Items& items) { items[kEdgeCountAt].second = "2147483647"; }, false, 0},
      {"a vertex count beyond the data",
       [](Items& items) {
         items[kFlagsAt].second = "2";
         items[kEdgeCountAt] = {1070, "0"};
         items[kFirstEdgeAt] = {1070, "1"};
         items[kFirstEdgeAt + 1] = {1071, "2147483647"};
       },
       false, 0},
      {"a seed count beyond the data", [](Items& items) { items[kSeedCountAt].second = "1000000"; }, false, 0},
      {"data cut after the sources", [](Items& items) { items.resize(kSourceAt + 1); }, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QvDbObjectId line = addLine();
    Items items = solidSubstitute(hexOf(line));
    c.edit(items);
    QvSmartPtr<QvDbBlockReference> reference = substitute(xdataOf(items));
    const QvDbObjectId id = reference->selfId();
    const QvDbObjectId blockId = reference->blockTableRecord();
    EXPECT_EQ(restoreHatchFromSubstitute(reference.get()), c.converted);
    reference = nullptr;
    const QvSmartPtr<QvDbHatch> hatch = QvDbHatch::cast(id.openObjectOrThrow(kForRead).get());
    ASSERT_EQ(bool(hatch), c.converted);
    // Reactors given to the boundary while the data was read go again when it fails.
    const bool sourceKept = std::find(items.begin(), items.end(), std::pair{1005, hexOf(line)}) != items.end();
    EXPECT_EQ(hasReactor(line, id), c.converted && sourceKept);
    EXPECT_EQ(blockId.wasErased(), c.converted);
    if (!hatch)
      continue;
    EXPECT_TRUE(hatch->isSolidFill());
    EXPECT_TRUE(hatch->associative());
    ASSERT_EQ(hatch->numLoops(), 1u);
    EXPECT_EQ(hatch->loopAt(0).edges.size(), c.edges);
    EXPECT_EQ(hatch->loopAt(0).sourceIds.length(), 1u);
    EXPECT_FALSE(hatch->getXData(u"ACAD"));
  }
}

// Saved for R13 and older, a hatch becomes a block reference to an anonymous block of its
// drawing that carries the hatch in its extended data; through the copy filer that data
// gives the same hatch back.
TEST_F(HatchRoundTripTest, HatchesConvertedDownComeBackThroughTheCopyFiler)
{
  for (const bool solid : {false, true}) {
    SCOPED_TRACE(solid);
    QvSmartPtr<QvDbHatch> hatch = solid ? gradientHatch() : patternHatch();
    hatch->impl()->seedPoints = {QvGePoint2d(1, 1), QvGePoint2d(5, 2)};
    const QvDbObjectId id = addToModelSpace(hatch.get());
    const QvDbObjectId line = addLine();
    hatch->impl()->associative = true;
    hatch->impl()->loops.back().sourceIds = {line, QvDbObjectId()};
    QvSmartPtr<QvDbObject>(line.openObjectOrThrow(kForWrite))->addPersistentReactor(id);

    hatch->objectImpl()->writeRoundTripData(hatch.get(), 0, kDwgAC1013);
    const QvSmartPtr<QvDbBlockReference> reference(id.openObjectOrThrow(kForRead).get());
    ASSERT_TRUE(reference);
    const QvSmartPtr<QvDbBlockTableRecord> block(reference->blockTableRecord().openObjectOrThrow(kForRead).get());
    EXPECT_EQ(block->getName().toUtf8().substr(0, 2), solid ? "*U" : "*X");
    EXPECT_FALSE(hasReactor(line, id));
    // A pattern hatch names itself in its boundary's data instead.
    const Items bounds = {{1001, "ACAD"}, {1000, "ASC_BOUNDS"}, {1002, "{"},
                          {1070, "19"},   {1005, hexOf(id)},    {1002, "}"}};
    EXPECT_EQ(HatchChainText::describe(line.openObjectOrThrow(kForRead)->getXData(u"ACAD").get()),
              solid ? std::vector<std::string>{} : HatchChainText::describe(xdataOf(bounds).get()));

    QvSmartPtr<QvDbBlockReference> copy = QvDbBlockReference::makeObject();
    const QvDbObjectId copyId = addToModelSpace(copy.get());
    copy->copyContentsFrom(reference.get());
    ASSERT_TRUE(restoreHatchFromSubstitute(copy.get()));
    copy = nullptr;
    const QvSmartPtr<QvDbHatch> back = QvDbHatch::cast(copyId.openObjectOrThrow(kForRead).get());
    ASSERT_TRUE(back);
    expectSameHatch(hatch.get(), back.get(), false);
    EXPECT_TRUE(back->associative());
    EXPECT_EQ(back->loopAt(back->numLoops() - 1).sourceIds, hatch->loopAt(hatch->numLoops() - 1).sourceIds);
  }
}

// Before 2004 a gradient travels in the round-trip xrecord: a name of 11 characters fits
// the one chunk of 128 bytes, one of 12 is split into 112 and 25 bytes.
TEST_F(HatchRoundTripTest, GradientsTravelInChunksAndComeBackWhole)
{
  const struct
  {
    const char* name;
    std::vector<std::uint32_t> chunks;
    std::vector<std::int32_t> heads;
  } cases[] = {{"ABCDEFGHIJK", {128}, {128, 2}}, {"ABCDEFGHIJKL", {112, 25}, {88, 3, 25, 4}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QvSmartPtr<QvDbHatch> source = gradientHatch();
    source->impl()->gradientName = QvString::fromUtf8(c.name);
    addToModelSpace(source.get());
    QvSmartPtr<QvDbHatch> hatch = gradientHatch();
    hatch->impl()->gradientName = source->impl()->gradientName;
    addToModelSpace(hatch.get());
    hatch->objectImpl()->writeRoundTripData(hatch.get(), 0, kDwgR2000);
    const QvSmartPtr<QvDbXrecord> xrecord = hatch->extensionXrecord(u"ACAD_XREC_ROUNDTRIP", 1);
    std::vector<std::uint32_t> chunks;
    std::vector<std::int32_t> heads;
    for (QvSmartPtr<QvResBuf> item = xrecord->dataChain(); item; item = item->next()) {
      if (item->restype() != 1004)
        continue;
      const QvBinaryData& bytes = item->getBinary();
      chunks.push_back(bytes.length());
      for (std::uint32_t at : {0u, 4u})
        heads.push_back(std::int32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24));
    }
    EXPECT_EQ(chunks, c.chunks);
    EXPECT_EQ(heads, c.heads);

    hatch->impl()->gradient = false;
    hatch->impl()->gradientName = QvString();
    hatch->impl()->gradientColors.clear();
    hatch->objectImpl()->readRoundTripData(hatch.get(), 0, kDwgR2000);
    expectSameHatch(source.get(), hatch.get(), true);
    EXPECT_TRUE(hatch->extensionDictionaryId().isNullId());
  }
}

// Gradient data that does not hold a whole gradient changes nothing and goes.
TEST_F(HatchRoundTripTest, DamagedGradientDataLeavesTheHatchAsItWas)
{
  QvSmartPtr<QvDbHatch> written = gradientHatch();
  addToModelSpace(written.get());
  written->objectImpl()->writeRoundTripData(written.get(), 0, kDwgR2000);
  const QvSmartPtr<QvResBuf> whole = written->extensionXrecord(u"ACAD_XREC_ROUNDTRIP", 1)->dataChain();
  const QvBinaryData chunk = whole->next()->getBinary();
  const auto cut = [&](std::uint32_t length, std::int32_t nameLength) {
    QvBinaryData bytes;
    for (std::uint32_t i = 0; i < length; ++i)
      bytes.append(chunk[i]);
    if (length >= 116)
      for (int i = 0; i < 4; ++i)
        bytes.writableItem(112 + std::uint32_t(i)) = std::uint8_t(std::uint32_t(nameLength) >> (8 * i));
    QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(1004);
    item->setBinary(bytes);
    return item;
  };
  const struct
  {
    const char* what;
    QvSmartPtr<QvResBuf> data;
  } cases[] = {
      {"the marker alone", newResBufString(102, u"Gradient1")},
      {"a chunk shorter than its numbers", buildResBufChain({newResBufString(102, u"Gradient1"), cut(60, 0)})},
      {"a used-up chunk and nothing after", buildResBufChain({newResBufString(102, u"Gradient1"), cut(112, 0)})},
      {"a name length of 0", buildResBufChain({newResBufString(102, u"Gradient1"), cut(chunk.length(), 0)})},
      {"a name longer than the chunk",
       buildResBufChain({newResBufString(102, u"Gradient1"), cut(chunk.length(), 1000)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QvSmartPtr<QvDbHatch> hatch = patternHatch();
    addToModelSpace(hatch.get());
    hatch->extensionXrecord(u"ACAD_XREC_ROUNDTRIP", 1)->setDataChain(c.data.get());
    hatch->objectImpl()->readRoundTripData(hatch.get(), 0, kDwgR2000);
    EXPECT_FALSE(hatch->isGradient());
    EXPECT_TRUE(hatch->gradientName().isEmpty());
    EXPECT_TRUE(hatch->extensionDictionaryId().isNullId());
  }
}

// The extended-data filer: each value one item, read by its group code alone.
TEST_F(HatchRoundTripTest, TheXDataFilerReadsValuesByTheirGroupCodes)
{
  const QvSmartPtr<QvResBuf> chain =
      xdataOf({{1001, "ACAD"}, {1070, "7"}, {1071, "70000"}, {1071, "5"}, {1070, "3"}, {1000, "x"}, {1070, "0"}});
  QvHatchXDataFiler filer(chain.get());
  EXPECT_EQ(filer.readDouble(), 0.0);
  EXPECT_EQ(filer.readInt16(), std::int16_t(70000));
  EXPECT_EQ(filer.readInt32(), 5);
  EXPECT_EQ(filer.readInt32(), 0);
  EXPECT_TRUE(filer.readBool());
  EXPECT_FALSE(filer.readBool());
  EXPECT_EQ(errorCodeOf([&] { filer.readInt16(); }), eInvalidResBuf);
  EXPECT_EQ(errorCodeOf([&] { filer.readInt16(); }), eInvalidResBuf);

  // Writing after an item cuts off what followed it.
  const QvSmartPtr<QvResBuf> written = xdataOf({{1001, "ACAD"}, {1040, "1"}, {1040, "2"}});
  QvHatchXDataFiler writer(written.get());
  writer.writePoint2d(QvGePoint2d(3, 4));
  writer.writeBool(true);
  EXPECT_EQ(HatchChainText::describe(written.get()),
            HatchChainText::describe(xdataOf({{1001, "ACAD"}, {1040, "3"}, {1040, "4"}, {1070, "1"}}).get()));
  EXPECT_EQ(writer.itemsLeft(), 0u);

  // The filer is of its own registered class, under the DWG filer.
  const QvRxClass* descriptor = writer.classOf();
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(descriptor->className().toUtf8(), "HatchXDataFiler");
  EXPECT_EQ(descriptor->parentClass(), QvDbDwgFiler::classDescriptor());
  EXPECT_EQ(writer.queryProtocol(descriptor), &writer);
}

}
