#include "database/core/QvDbAuditInfo.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "entities/EntityTestSupport.h"
#include "entities/QvDbCurve.h"
#include "entities/annotation/QvDbMline.h"
#include "geometry/QvGeMatrix4x4.h"
#include "objects/styles/QvDbMlineStyle.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// What a multiline's twins must agree on.
struct MlineValues
{
  std::uint16_t flags = 0;
  int justification = 0;
  double scale = 0;
  int elements = 0;
  std::vector<QvGePoint3d> positions;
  std::vector<std::vector<double>> parameters;
};

MlineValues mlineValuesOf(const QvDbMline* mline)
{
  const QvDbMlineImpl* d = mline->mlineImpl();
  MlineValues values{d->flags, d->justification, d->scale, d->elementCount, {}, {}};
  for (const MlineVertex& vertex : d->vertices) {
    values.positions.push_back(vertex.position);
    for (const MlineElementParams& record : vertex.elements)
      values.parameters.emplace_back(record.segmentParameters.begin(), record.segmentParameters.end());
  }
  return values;
}

void expectMlinePoint(const QvGePoint3d& actual, const QvGePoint3d& expected, const char* what)
{
  EXPECT_LE(actual.distance(expected), 1e-9) << what << " (" << actual.x << " " << actual.y << " " << actual.z << ")";
}

class MlineTest : public EntityDrawingTest
{
protected:
  // A style in the drawing's dictionary of the elements' offsets, with the flags.
  QvDbObjectId addStyle(const char16_t* name, std::initializer_list<double> offsets, std::uint16_t flags)
  {
    QvSmartPtr<QvDbMlineStyle> style = QvDbMlineStyle::makeObject();
    style->setStyleName(name);
    for (const double offset : offsets)
      style->appendElement(offset, QvCmColor(), m_database->databaseImpl()->linetypeByLayerId);
    style->mlineStyleImpl()->flags = flags;
    const QvSmartPtr<QvDbDictionary> styles(m_database->mlineStyleDictionaryId().openObjectOrThrow(kForWrite));
    return styles->putEntry(name, style.get());
  }
  // A multiline of the style through the points, its vertex data computed.
  QvSmartPtr<QvDbMline> mlineThrough(const QvDbObjectId& style, std::initializer_list<QvGePoint3d> points,
                                     std::uint16_t flags = 0)
  {
    QvSmartPtr<QvDbMline> mline = QvDbMline::makeObject();
    addToModelSpace(mline.get());
    mline->setStyle(style);
    QvDbMlineImpl* d = mline->mlineImpl();
    d->flags = flags;
    for (const QvGePoint3d& point : points)
      d->vertices.appendSlot()->position = point;
    d->update();
    return mline;
  }
  std::size_t pointsOf(std::size_t index) const { return sink[index].points.size(); }
};

}

TEST_F(MlineTest, SampleMultilinesAgreeWithTheirTwinsAndDrawTheirTwoLines)
{
  const std::pair<const char*, const char*> twins[] = {
      {"example_r13.dwg", "example_r13.dxf"},   {"example_r14.dwg", "example_r14.dxf"},
      {"example_2000.dwg", "example_2000.dxf"}, {"example_2004.dwg", "example_2004.dxf"},
      {"example_2007.dwg", "example_2007.dxf"}, {"2000/Multiline.dwg", nullptr},
      {"2004/Multiline.dwg", nullptr},          {"2007/Multiline.dwg", nullptr},
  };
  for (const auto& [dwgName, dxfName] : twins) {
    SCOPED_TRACE(dwgName);
    const QvSmartPtr<QvDbDatabase> dwg = readSampleDrawing(dwgName);
    const auto fromDwg = entityValuesByHandle<QvDbMline>(dwg.get(), &mlineValuesOf);
    ASSERT_FALSE(fromDwg.empty());
    if (dxfName) {
      const QvSmartPtr<QvDbDatabase> dxf = readSampleDrawing(dxfName);
      const auto fromDxf = entityValuesByHandle<QvDbMline>(dxf.get(), &mlineValuesOf);
      EXPECT_EQ(fromDwg.size(), fromDxf.size());
      for (const auto& [handle, b] : fromDxf) {
        SCOPED_TRACE(handle);
        const auto a = fromDwg.find(handle);
        ASSERT_NE(a, fromDwg.end());
        EXPECT_EQ(a->second.flags, b.flags);
        EXPECT_EQ(a->second.justification, b.justification);
        EXPECT_EQ(a->second.elements, b.elements);
        EXPECT_NEAR(a->second.scale, b.scale, 1e-9);
        ASSERT_EQ(a->second.positions.size(), b.positions.size());
        for (std::size_t i = 0; i < b.positions.size(); ++i)
          EXPECT_LE(a->second.positions[i].distance(b.positions[i]), 1e-9);
        ASSERT_EQ(a->second.parameters.size(), b.parameters.size());
        for (std::size_t i = 0; i < b.parameters.size(); ++i) {
          ASSERT_EQ(a->second.parameters[i].size(), b.parameters[i].size());
          for (std::size_t j = 0; j < b.parameters[i].size(); ++j)
            EXPECT_NEAR(a->second.parameters[i][j], b.parameters[i][j], 1e-9);
        }
      }
    }
    else {
      const std::string dump = std::string(dwgName).replace(std::string(dwgName).size() - 3, 3, "txt");
      const std::vector<double> listed = dumpNumbers(sampleDump(dump).at("Coordinates"));
      ASSERT_EQ(listed.size(), 6u);
      const MlineValues& values = fromDwg.begin()->second;
      ASSERT_GE(values.positions.size(), 2u);
      for (int i = 0; i < 2; ++i) {
        expectDumpValue(values.positions[i].x, listed[3 * i], "x");
        expectDumpValue(values.positions[i].y, listed[3 * i + 1], "y");
        expectDumpValue(values.positions[i].z, listed[3 * i + 2], "z");
      }
    }
    // Each draws the two lines of its style, closed ones back to their start.
    QvStaticRxObject<QvGiContextForDbDatabase> sampleContext;
    sampleContext.bindDatabase(dwg.get());
    QvStaticRxObject<QvGiBaseVectorizer> sampleVectorizer;
    sampleVectorizer.setDrawContext(&sampleContext);
    RecordingGeometry drawn;
    sampleVectorizer.outputPort().setTarget(drawn);
    entityValuesByHandle<QvDbMline>(dwg.get(), [&](QvDbMline* mline) {
      drawn.clear();
      sampleVectorizer.drawNested(mline);
      EXPECT_EQ(drawn.kinds(), "polyline,polyline");
      const std::size_t expected = mline->vertexCount() + (mline->isClosed() ? 1 : 0);
      for (const RecordedPrimitive& line : drawn.primitives())
        EXPECT_EQ(line.points.size(), expected);
      return 0;
    });
    sampleVectorizer.setDrawContext(nullptr);
    sampleContext.bindDatabase(nullptr);
  }
}

TEST_F(MlineTest, VertexDataFollowsThePositionsAndTheStyle)
{
  const QvDbObjectId standard = addStyle(u"Pair", {0.5, -0.5}, 0);
  // Parameters of the standard pair, top justified: the first line through the vertices,
  // the second one unit to the right.
  QvSmartPtr<QvDbMline> bent = mlineThrough(standard, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  const QvDbMlineImpl* d = bent->mlineImpl();
  EXPECT_TRUE(d->vertices[0].miter.isEqualWithin(QvGeVector3d(0, 1, 0)));
  EXPECT_EQ(d->vertices[0].elements[0].segmentParameters, QvGeDoubleArray({0.0, 0.0}));
  EXPECT_EQ(d->vertices[0].elements[1].segmentParameters, QvGeDoubleArray({-1.0, 0.0}));

  const struct
  {
    std::initializer_list<QvGePoint3d> points;
    QvGeVector3d firstDirection;
    QvGeVector3d secondMiter;
  } cases[] = {
      // One vertex; coincident vertices taking the next real segment's direction; all
      // coincident; straight on; a turn back.
      {{{1, 1, 0}}, {0, 1, 0}, {}},
      {{{0, 0, 0}, {0, 0, 0}, {0, 5, 0}}, {0, 1, 0}, {-1, 0, 0}},
      {{{2, 2, 0}, {2, 2, 0}}, {1, 0, 0}, {0, 1, 0}},
      {{{0, 0, 0}, {5, 0, 0}, {9, 0, 0}}, {1, 0, 0}, {0, 1, 0}},
      {{{0, 0, 0}, {5, 0, 0}, {1, 0, 0}}, {1, 0, 0}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points.size());
    const QvSmartPtr<QvDbMline> mline = mlineThrough(standard, c.points);
    const QvDbMlineImpl* data = mline->mlineImpl();
    EXPECT_TRUE(data->vertices[0].direction.isEqualWithin(c.firstDirection));
    if (data->vertices.length() > 1)
      EXPECT_TRUE(data->vertices[1].miter.isEqualWithin(c.secondMiter))
          << data->vertices[1].miter.x << " " << data->vertices[1].miter.y;
  }

  QvGeMatrix4x4 stretch;
  stretch(0, 0) = 2.0;
  EXPECT_EQ(bent->transformInPlace(stretch), eCannotScaleNonUniformly);
  EXPECT_EQ(bent->transformInPlace(QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d::originPoint)), eOk);
  EXPECT_EQ(d->vertices[0].elements[1].segmentParameters, QvGeDoubleArray({-2.0, 0.0}));
  EXPECT_DOUBLE_EQ(d->scale, 2.0);
}

TEST_F(MlineTest, StyleFlagsDrawFillMitersCapsAndArcs)
{
  constexpr std::uint16_t kFill = 1, kMiters = 2, kStartSquare = 16, kStartInner = 32, kStartOuter = 64;
  const struct
  {
    const char* name;
    std::initializer_list<double> offsets;
    std::uint16_t styleFlags;
    std::uint16_t mlineFlags;
    const char* kinds;
  } cases[] = {
      {"standard", {0.5, -0.5}, 0, 0, "polyline,polyline"},
      {"miters", {0.5, -0.5}, kMiters, 0, "polyline,polyline,polyline,polyline"},
      {"closed", {0.5, -0.5}, kMiters, kMlineClosed, "polyline,polyline,polyline,polyline,polyline,polyline,polyline,polyline"},
      {"outer arc", {0.5, -0.5}, kStartOuter, 0, "arc,arc,polyline,polyline"},
      {"inner arcs", {1.5, 0.5, -0.5, -1.5}, kStartInner, 0, "arc,arc,polyline,polyline,polyline,polyline"},
      {"both arcs", {1.5, 0.5, -0.5, -1.5}, kStartInner | kStartOuter, 0,
       "arc,arc,arc,arc,polyline,polyline,polyline,polyline"},
      {"fill", {0.5, -0.5}, kFill | kStartOuter, 0, "polygon,polygon,arc,arc,arc,polyline,polyline"},
      {"suppressed", {0.5, -0.5}, kFill | kStartOuter | kStartSquare, kMlineSuppressStartCaps,
       "polygon,polygon,polyline,polyline"},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QvString name = QvString::format(u"Style%d", number++);
    const QvSmartPtr<QvDbMline> mline =
        mlineThrough(addStyle(name.text(), c.offsets, c.styleFlags), {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, c.mlineFlags);
    draw(mline.get());
    EXPECT_EQ(sink.kinds(), c.kinds);
  }

  // Two quarter arcs of radius 0.5 meet one unit behind the first vertex's mid line.
  const QvSmartPtr<QvDbMline> capped =
      mlineThrough(addStyle(u"Capped", {0.5, -0.5}, kStartOuter), {{0, 0, 0}, {10, 0, 0}});
  draw(capped.get());
  ASSERT_EQ(sink.count(RecordedPrimitive::Arc), 2u);
  for (int i = 0; i < 2; ++i) {
    expectMlinePoint(sink[i].points[0], QvGePoint3d(0, -0.5, 0), "centre");
    EXPECT_DOUBLE_EQ(sink[i].radius, 0.5);
    EXPECT_NEAR(sink[i].sweep, std::numbers::pi / 2.0, 1e-12);
  }
  // The first line through the vertices, the second one unit to the right.
  expectMlinePoint(sink[2].points[0], QvGePoint3d(0, 0, 0), "first line");
  expectMlinePoint(sink[3].points[1], QvGePoint3d(10, -1, 0), "second line");
}

TEST_F(MlineTest, RecordsTheStyleCannotPlaceAreLeftOut)
{
  const QvDbObjectId pair = addStyle(u"Pair", {0.5, -0.5}, 2);
  QvSmartPtr<QvDbMline> mline = mlineThrough(pair, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  QvDbMlineImpl* d = mline->mlineImpl();
  // A record more than the style has, and a record without parameters.
  MlineElementParams extra;
  extra.segmentParameters = {3.0, 0.0};
  d->vertices.writableItem(0).elements.append(extra);
  d->vertices.writableItem(1).elements.writableItem(1).segmentParameters.clear();
  d->elementCount = 3;
  draw(mline.get());
  EXPECT_EQ(sink.kinds(), "polyline,polyline");
  EXPECT_EQ(pointsOf(0), 3u);
  EXPECT_EQ(pointsOf(1), 2u);
}

TEST_F(MlineTest, TheAuditCountsAnElementCountFixedOnlyWhenItChanged)
{
  QvSmartPtr<QvDbMline> mline = mlineThrough(addStyle(u"Pair", {0.5, -0.5}, 0), {{0, 0, 0}, {10, 0, 0}});
  mline->mlineImpl()->elementCount = 3;
  QvDbAuditInfo first;
  first.setRepairsErrors(true);
  mline->mlineImpl()->audit(&first);
  EXPECT_EQ(first.errorsFound(), 1);
  EXPECT_EQ(first.errorsFixed(), 1);
  EXPECT_EQ(mline->elementCount(), 2);
  QvDbAuditInfo second;
  second.setRepairsErrors(true);
  mline->mlineImpl()->audit(&second);
  EXPECT_EQ(second.errorsFound(), 0);
}

TEST_F(MlineTest, DxfCountsThatAreNegativeReadNothing)
{
  const std::string text = "0\nMLINE\n100\nAcDbEntity\n8\n0\n100\nAcDbMline\n2\nSTANDARD\n40\n1.0\n70\n0\n71\n1\n"
                           "72\n2\n73\n2\n10\n0\n20\n0\n30\n0\n"
                           "11\n0\n21\n0\n31\n0\n12\n1\n22\n0\n32\n0\n13\n0\n23\n1\n33\n0\n"
                           "74\n-2\n75\n-1\n74\n2\n41\n-1.0\n41\n0.0\n75\n0\n"
                           "11\n5\n21\n0\n31\n0\n12\n1\n22\n0\n32\n0\n13\n0\n23\n1\n33\n0\n"
                           "74\n2\n41\n0.0\n41\n0.0\n75\n0\n74\n9\n41\n-1.0\n";
  const QvSmartPtr<QvDbMline> mline = fromDxfText<QvDbMline>(text);
  ASSERT_EQ(lastResult(), eOk);
  const QvDbMlineImpl* d = mline->mlineImpl();
  ASSERT_EQ(d->vertices.length(), 2u);
  ASSERT_EQ(d->vertices[0].elements.length(), 2u);
  EXPECT_TRUE(d->vertices[0].elements[0].segmentParameters.isEmpty());
  EXPECT_EQ(d->vertices[0].elements[1].segmentParameters, QvGeDoubleArray({-1.0, 0.0}));
  // A count beyond the groups reads those there are.
  EXPECT_EQ(d->vertices[1].elements[1].segmentParameters, QvGeDoubleArray({-1.0}));
}

// ---- Multiline styles ----

TEST_F(MlineTest, StyleNamesAndElementLimit)
{
  const struct
  {
    std::u16string name;
    bool valid;
  } names[] = {
      {std::u16string(31, u'A'), true}, {std::u16string(32, u'A'), false}, {u"My Style", false},
      {u"\\U+00C4" + std::u16string(30, u'A'), true}, {u"", true},
  };
  for (const auto& n : names)
    EXPECT_EQ(isValidMlineStyleName(QvString(n.name.c_str())), n.valid) << QvString(n.name.c_str()).toUtf8();

  QvSmartPtr<QvDbMlineStyle> style = QvDbMlineStyle::makeObject();
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(style->appendElement(i, QvCmColor(), QvDbObjectId()), i);
  EXPECT_EQ(style->appendElement(16, QvCmColor(), QvDbObjectId()), -1);
  EXPECT_EQ(errorCodeOf([&] { style->setStyleName(u"My Style"); }), eInvalidInput);
}

TEST_F(MlineTest, StyleAuditRepairsAnglesCountsAndNames)
{
  const QvDbObjectId id = addStyle(u"Taken", {0.5}, 0);
  addStyle(u"My_Style", {0.5}, 0);
  addStyle(u"My_Style0", {0.5}, 0);
  QvSmartPtr<QvDbMlineStyle> style(id.openObjectOrThrow(kForWrite));
  QvDbMlineStyleImpl* d = style->mlineStyleImpl();
  const QvSmartPtr<QvDbDictionary> styles(m_database->mlineStyleDictionaryId().openObjectOrThrow(kForWrite));
  styles->renameEntry(u"Taken", u"My Style");
  d->name = u"My Style";
  d->startAngle = 10.0 / 180.0 * std::numbers::pi;
  d->endAngle = 9.9 / 180.0 * std::numbers::pi;
  d->elements.clear();
  QvDbAuditInfo audit;
  audit.setRepairsErrors(true);
  d->audit(&audit);
  // The end angle, the missing element and the name.
  EXPECT_EQ(audit.errorsFound(), 3);
  EXPECT_EQ(audit.errorsFixed(), 3);
  EXPECT_DOUBLE_EQ(d->endAngle, std::numbers::pi / 2.0);
  EXPECT_DOUBLE_EQ(d->startAngle, 10.0 / 180.0 * std::numbers::pi);
  EXPECT_EQ(d->elements.length(), 1u);
  EXPECT_EQ(d->name, QvString(u"My_Style1"));
  EXPECT_EQ(styles->getAt(u"My_Style1"), id);
}

TEST_F(MlineTest, StylesOfManyElementsFromDxfAreCutToSixteenByTheAudit)
{
  std::string text = "0\nMLINESTYLE\n100\nAcDbMlineStyle\n2\nWIDE\n70\n2\n3\n\n62\n256\n51\n90.0\n52\n90.0\n71\n300\n";
  for (int i = 0; i < 300; ++i)
    text += "49\n" + std::to_string(i) + ".0\n62\n256\n6\nBYLAYER\n";
  QvSmartPtr<QvDbMlineStyle> style = QvDbMlineStyle::makeObject();
  m_database->addObject(style.get(), m_database->mlineStyleDictionaryId());
  ASSERT_EQ(readDxfTextInto(style.get(), text), eOk);
  EXPECT_EQ(style->elementCount(), 300);
  EXPECT_EQ(style->elementAt(0).linetypeId, m_database->databaseImpl()->linetypeByLayerId);
  QvDbAuditInfo audit;
  audit.setRepairsErrors(true);
  style->mlineStyleImpl()->audit(&audit);
  EXPECT_EQ(style->elementCount(), 16);
  EXPECT_EQ(style->elementAt(15).offset, 15.0);

  // Written back: the flags and the linetype names.
  std::string written = dxfOf(style.get(), DxfForm::text);
  std::erase(written, '\r');
  EXPECT_NE(written.find(" 71\n    16\n"), std::string::npos) << written;
  EXPECT_NE(written.find("  6\nBYLAYER\n"), std::string::npos) << written;
}
