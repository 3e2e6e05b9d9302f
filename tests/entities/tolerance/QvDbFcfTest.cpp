#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/variables/QvDimStyleOverrides.h"
#include "entities/EntityTestSupport.h"
#include "entities/dimension/ReportingAudit.h"
#include "entities/tolerance/QvDbFcf.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"

#include <map>
#include <string>

namespace {

struct FrameValues
{
  std::string text;
  QvGePoint3d location;
  QvGeVector3d direction;
  QvGeVector3d normal;
  std::string style;
};

// Every tolerance frame of the drawing, by handle.
std::map<std::string, FrameValues> framesOf(QvDbDatabase* drawing)
{
  return entityValuesByHandle<QvDbFcf>(drawing, [](const QvDbFcf* frame) {
    return FrameValues{frame->text().toUtf8(), frame->location(), frame->direction(), frame->normal(),
                       symbolTableRecordName(frame->dimensionStyle()).toUtf8()};
  });
}

// A frame of the text at the location, of the drawing's standard dimension style.
std::string frameDxf(const std::string& text, const std::string& more = "")
{
  return "0\nTOLERANCE\n100\nAcDbEntity\n8\n0\n100\nAcDbFcf\n3\nStandard\n10\n-5.0\n20\n1.0\n30\n0.0\n1\n" + text +
         "\n" + more;
}

using FcfTest = EntityTest;

}

TEST_F(FcfTest, SampleFramesAgreeWithTheirTwins)
{
  for (const auto& [dwgName, dxfName] : kSampleTwins) {
    SCOPED_TRACE(dwgName);
    const auto fromDwg = framesOf(readSampleDrawing(dwgName).get());
    const auto fromDxf = framesOf(readSampleDrawing(dxfName).get());
    ASSERT_EQ(fromDxf.size(), 1u);
    ASSERT_EQ(fromDwg.size(), 1u);
    const FrameValues& a = fromDwg.begin()->second;
    const FrameValues& b = fromDxf.begin()->second;
    EXPECT_EQ(fromDwg.begin()->first, fromDxf.begin()->first);
    EXPECT_EQ(a.text, "{\\Fgdt;r}%%v1%%v2%%v%%v%%v\n10");
    EXPECT_EQ(a.text, b.text);
    EXPECT_LE(a.location.distance(b.location), 1e-9);
    EXPECT_TRUE(a.direction.isEqualWithin(b.direction));
    EXPECT_TRUE(a.normal.isEqualWithin(b.normal));
    EXPECT_EQ(a.style, b.style);
  }
}

TEST_F(FcfTest, TheTextLaysOutInRowsOfBoxes)
{
  // Rows of boxes, the count of separators per row: "%%v" ends a box, a line feed a row,
  // a box without text adds nothing, a row without text gets one empty box.
  const struct
  {
    const char* text;
    std::vector<std::size_t> rows;
  } cases[] = {
      {"A%%vB", {3}},        {"A%%vB^JC", {3, 2}}, {"A^M^JB", {2, 2}}, {"A^MB", {2}},
      {"A^J", {2}},          {"A^J^JB", {2, 2, 2}}, {"%%v%%vA", {2}},   {"{\\Fgdt;r}%%v1%%v2%%v%%v%%v^J10", {4, 2}},
  };
  const double h = effectiveDIMTXT(QvDbObjectId(), nullptr) * 1.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QvSmartPtr<QvDbFcf> frame = fromDxfText<QvDbFcf>(frameDxf(c.text));
    ASSERT_EQ(lastResult(), eOk);
    QvGePoint3dArray outline;
    frame->getBoundingPline(outline);
    QvGePoint3dArray corners;
    frame->getBoundingPoints(corners);
    ASSERT_EQ(corners.length(), 4u);
    // Rows of twice the text height under one another, the frame's left edge at its location.
    EXPECT_NEAR(corners[0].x, -5.0, 1e-9);
    EXPECT_NEAR(corners[0].y - corners[3].y, 2.0 * h * c.rows.size(), 1e-9);
    EXPECT_NEAR(corners[0].y, 1.0 + h, 1e-9);
    EXPECT_GT(corners[1].x, -5.0);
    QvGeExtents3d extents;
    ASSERT_EQ(frame->geometricExtents(extents), eOk);
    EXPECT_NEAR(extents.maxPoint().x, corners[1].x, 1e-9);
    EXPECT_NEAR(extents.minPoint().y, corners[3].y, 1e-9);
    EXPECT_GE(outline.length(), 3u);
  }
  // A text that parses into nothing has no rows and reports no extents.
  const QvSmartPtr<QvDbFcf> empty = fromDxfText<QvDbFcf>(frameDxf(""));
  QvGePoint3dArray none;
  empty->getBoundingPoints(none);
  EXPECT_EQ(none.length(), 0u);
  QvGeExtents3d extents;
  EXPECT_EQ(empty->geometricExtents(extents), eNullExtents);
}

TEST_F(FcfTest, FramesFileAndTransformAsTheirDimensionStyleSays)
{
  const QvSmartPtr<QvDbFcf> frame = fromDxfText<QvDbFcf>(frameDxf("A%%vB", "11\n0.0\n21\n2.0\n31\n0.0\n"));
  // The direction is kept as read; drawing turns the frame a quarter round its location.
  EXPECT_EQ(frame->direction(), QvGeVector3d(0.0, 2.0, 0.0));
  QvGePoint3dArray corners;
  frame->getBoundingPoints(corners);
  EXPECT_NEAR(corners[0].x, -5.0 - effectiveDIMTXT(QvDbObjectId(), nullptr), 1e-9);
  EXPECT_NEAR(corners[0].y, 1.0, 1e-9);
  for (const int version : kDwgBranches) {
    SCOPED_TRACE(version);
    const QvSmartPtr<QvDbFcf> copy = throughDwg(frame.get(), version);
    EXPECT_EQ(copy->text(), frame->text());
    EXPECT_EQ(copy->direction(), frame->direction());
    EXPECT_EQ(copy->dimensionStyle(), frame->dimensionStyle());
  }
  const QvSmartPtr<QvDbFcf> copy = throughDxf(frame.get(), DxfForm::text);
  EXPECT_EQ(copy->text(), frame->text());
  EXPECT_LE(copy->location().distance(frame->location()), 1e-12);
  // A scale of 2 doubles DIMTXT and DIMGAP through overrides; a stretch is refused.
  const QvDbObjectId style = frame->dimensionStyle();
  const double text = frame->dimtxt();
  const double gap = effectiveDIMGAP(style, frame.get());
  ASSERT_EQ(frame->transformInPlace(QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d::originPoint)), eOk);
  EXPECT_DOUBLE_EQ(frame->dimtxt(), 2.0 * text);
  EXPECT_DOUBLE_EQ(effectiveDIMGAP(style, frame.get()), 2.0 * gap);
  EXPECT_DOUBLE_EQ(effectiveDIMTXT(style, nullptr), text);
  EXPECT_LE(frame->location().distance(QvGePoint3d(-10.0, 2.0, 0.0)), 1e-12);
  EXPECT_EQ(frame->transformInPlace(QvGeMatrix4x4::scalingOf(QvGeVector3d(2.0, 1.0, 1.0), QvGePoint3d::originPoint)),
            75);
  // A DWG normal without length is made (0, 0, 1) on reading.
  frame->setOrientation(QvGeVector3d(0.0, 0.0, 0.0), QvGeVector3d::xAxisVector);
  EXPECT_EQ(throughDwg(frame.get(), kDwgR2000)->normal(), QvGeVector3d::zAxisVector);
}

// A style record's data given to a frame makes it the frame's style; no record changes
// nothing.
TEST_F(FcfTest, AStyleRecordGivesTheFrameItsStyle)
{
  const QvSmartPtr<QvDbFcf> frame = fromDxfText<QvDbFcf>(frameDxf("A"));
  frame->setDimensionStyle(QvDbObjectId());
  const QvDbObjectId standard = standardDimStyleId(m_database.get());
  frame->setDimstyleData(QvSmartPtr<QvDbDimStyleTableRecord>(standard.openObjectOrThrow(kForRead)).get());
  EXPECT_EQ(frame->dimensionStyle(), standard);
  frame->setDimstyleData(nullptr);
  EXPECT_EQ(frame->dimensionStyle(), standard);
}

// A frame whose style is no dimension style is reported and, when repairing, given
// "Standard", as leaders and dimensions are.
TEST_F(FcfTest, TheAuditGivesAFrameWithoutAStyleTheStandardOne)
{
  const QvSmartPtr<QvDbFcf> frame = fromDxfText<QvDbFcf>(frameDxf("A"));
  frame->setDimensionStyle(m_database->layerZeroId());
  ReportingAudit info;
  info.setRepairsErrors(true);
  frame->objectImpl()->audit(&info);
  ASSERT_EQ(info.reports.size(), 1u);
  EXPECT_EQ(info.reports[0].substr(info.reports[0].find('|')), "|Invalid|Standard");
  EXPECT_EQ(frame->dimensionStyle(), standardDimStyleId(m_database.get()));
  EXPECT_EQ(info.errorsFixed(), 1);
}

using FcfDrawingTest = EntityDrawingTest;

// The frame of each sample, "{\Fgdt;r}" in its first box, draws the concentricity symbol
// in the font of tolerance symbols: two circles about one centre, where the letter "r"
// has none. Codes beyond the font, escapes cut short and braces out of order draw what
// they can.
TEST_F(FcfDrawingTest, SampleFramesDrawTheirSymbols)
{
  // The vectorizer keeps the traits of what it drew last: the drawings stay until the end.
  std::vector<QvSmartPtr<QvDbDatabase>> drawings;
  for (const auto& [dwgName, dxfName] : kSampleTwins) {
    for (const char* name : {dwgName, dxfName}) {
      SCOPED_TRACE(name);
      const QvSmartPtr<QvDbDatabase>& drawing = drawings.emplace_back(readSampleDrawing(name));
      QvSmartPtr<QvDbFcf> frame;
      for (const QvDbObjectId& id : blockEntityIds(drawing.get()))
        if (!frame)
          frame = QvDbFcf::cast(id.openObjectOrThrow(kForWrite).get());
      ASSERT_TRUE(frame);
      context.bindDatabase(drawing.get());
      draw(frame.get());
      int symbols = 0;
      for (const RecordedPrimitive& primitive : sink.primitives()) {
        if (primitive.kind != RecordedPrimitive::Text || primitive.text != u"r")
          continue;
        ++symbols;
        ASSERT_TRUE(primitive.style && primitive.style->font);
        RecordingGeometry glyph;
        QvGePoint2d advance;
        primitive.style->font->drawCharacter('r', advance, glyph, QvCharacterDrawParams());
        ASSERT_EQ(glyph.kinds(), "circle,circle");
        EXPECT_LE(glyph[0].points[0].distance(glyph[1].points[0]), 1e-9);
      }
      EXPECT_EQ(symbols, 1);
      for (const char* text : {"{\\Fgdt;\\U+4E2D}%%v%%v\\M+5FFFF", "{\\Fgdt;\\M+9", "{\\Fgdt;%%", "{\\Fgdt;}}}{{{r"}) {
        frame->setText(QvString::fromUtf8(text));
        EXPECT_NO_THROW(draw(frame.get())) << text;
      }
      context.bindDatabase(m_database.get());
    }
  }
}
