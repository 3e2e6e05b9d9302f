#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "entities/EntityTestSupport.h"
#include "entities/text/QvDbMText.h"
#include "entities/text/QvDbRText.h"
#include "entities/text/QvDbText.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

#include <string>
#include <vector>

namespace {

class RTextTest : public EntityDrawingTest
{
protected:
  QvSmartPtr<QvDbRText> newRText(const std::string& file)
  {
    QvSmartPtr<QvDbRText> text = QvDbRText::instantiate();
    addToModelSpace(text.get());
    text->setContents(QvString::fromUtf8(file));
    return text;
  }
  // The characters of the text primitives drawn, in order.
  std::string drawnText(const QvDbRText* text)
  {
    draw(text);
    std::u16string all;
    for (const RecordedPrimitive& primitive : sink.primitives())
      if (primitive.kind == RecordedPrimitive::Text)
        all += primitive.text;
    return QvString(all.c_str()).toUtf8();
  }
  const RecordedPrimitive& firstText() const
  {
    for (const RecordedPrimitive& primitive : sink.primitives())
      if (primitive.kind == RecordedPrimitive::Text)
        return primitive;
    throw std::runtime_error("no text drawn");
  }

  TempFolder folder;
};

TEST_F(RTextTest, TheNamedFileIsDrawnAtThePositionAndHeightInBothModes)
{
  const std::string file = folder.write("note.txt", "Total {\\C1;red}\r\nnext");
  QvSmartPtr<QvDbRText> text = newRText(file);
  text->setPosition(QvGePoint3d(10, 20, 0));
  text->setHeight(2.5);
  EXPECT_EQ(text->displayText().toUtf8(), "Total {\\C1;red}\r\nnext");
  // Words only: the codes show as they are written, each line on its own.
  EXPECT_EQ(drawnText(text.get()), "Total {\\C1;red}next");
  EXPECT_NEAR(firstText().v.norm(), 2.5, 1e-9);
  // The ink of the first letter starts at the position: the pen a little left of it.
  EXPECT_LT(firstText().points[0].x, 10.0);
  EXPECT_GT(firstText().points[0].x, 10.0 - 2.5 / 10.0);
  EXPECT_LT(firstText().points[0].y, 20.0);
  EXPECT_GT(firstText().points[0].y, 20.0 - 2.5 * 1.5);

  text->setFlags(kRTextFormatCodes);
  EXPECT_EQ(drawnText(text.get()), "Total rednext");

  // Moved by a scaling of 2 its height doubles, its rotation stays; turned, it turns.
  text->setRotation(0.5);
  ASSERT_EQ(text->transformInPlace(QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d())), eOk);
  EXPECT_DOUBLE_EQ(text->height(), 5.0);
  EXPECT_NEAR(text->rotation(), 0.5, 1e-12);
  EXPECT_TRUE(text->position().coincides(QvGePoint3d(20, 40, 0)));
  ASSERT_EQ(text->transformInPlace(QvGeMatrix4x4::rotationOf(1.0, QvGeVector3d(0, 0, 1), QvGePoint3d())), eOk);
  EXPECT_NEAR(text->rotation(), 1.5, 1e-12);
  EXPECT_DOUBLE_EQ(text->height(), 5.0);
}

TEST_F(RTextTest, WithoutFormatCodesPercentCodesTabsAndLineFeedsStayAsText)
{
  const struct
  {
    const char* file;
    const char* drawn;
    // The last text drawn lies on the first one's line.
    bool oneLine;
  } cases[] = {
      {"%%d %%c %%p", "%%d %%c %%p", true},
      {"a\tb", "a\tb", true},
      // A line feed alone breaks no line; a carriage return does.
      {"a\nb", "ab", true},
      {"a\rb", "ab", false},
      {"a\r\nb", "ab", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    QvSmartPtr<QvDbRText> text = newRText(folder.write("words.txt", c.file));
    EXPECT_EQ(drawnText(text.get()), c.drawn);
    double lastY = 0.0;
    for (const RecordedPrimitive& primitive : sink.primitives())
      if (primitive.kind == RecordedPrimitive::Text)
        lastY = primitive.points[0].y;
    EXPECT_EQ(std::fabs(lastY - firstText().points[0].y) < 1e-9, c.oneLine);
  }
  // A negative height is passed on: the text runs mirrored, as high.
  QvSmartPtr<QvDbRText> text = newRText(folder.write("words.txt", "ab"));
  text->setHeight(-2.0);
  drawnText(text.get());
  EXPECT_NEAR(firstText().v.norm(), 2.0, 1e-9);
  EXPECT_LT(firstText().v.y, 0.0);
}

TEST_F(RTextTest, ItsExtentsAreTheLaidOutBoxBelowAndAlongFromThePosition)
{
  // Descenders and a short last line: the glyphs cover less than the laid-out box.
  const std::string file = folder.write("box.txt", "Typography\r\nyg");
  for (const double rotation : {0.0, 0.5}) {
    SCOPED_TRACE(rotation);
    QvSmartPtr<QvDbRText> text = newRText(file);
    text->setPosition(QvGePoint3d(10, 20, 0));
    text->setHeight(2.0);
    text->setRotation(rotation);
    QvSmartPtr<QvDbMText> same = QvDbMText::makeObject();
    same->putTextStyle(text->textStyle());
    same->putLocation(QvGePoint3d(10, 20, 0));
    same->putTextHeight(2.0);
    same->putRotation(rotation);
    same->putContents(u"Typography\\Pyg");
    same->computeActualSize();
    const double w = same->actualWidth();
    const double h = same->actualHeight();
    ASSERT_GT(w, 0.0);
    ASSERT_GT(h, 2.0);
    const QvGeVector3d x(std::cos(rotation), std::sin(rotation), 0.0);
    const QvGeVector3d down(std::sin(rotation), -std::cos(rotation), 0.0);
    QvGeExtents3d expected;
    for (const QvGePoint3d& corner : {QvGePoint3d(10, 20, 0), QvGePoint3d(10, 20, 0) + x * w,
                                      QvGePoint3d(10, 20, 0) + down * h, QvGePoint3d(10, 20, 0) + x * w + down * h})
      expected.addPoint(corner);
    QvGeExtents3d extents;
    ASSERT_EQ(static_cast<const QvDbEntity*>(text.get())->geometricExtents(extents), eOk);
    EXPECT_TRUE(extents.minPoint().coincides(expected.minPoint())) << extents.minPoint().x << " "
                                                                            << extents.minPoint().y;
    EXPECT_TRUE(extents.maxPoint().coincides(expected.maxPoint())) << extents.maxPoint().x << " "
                                                                            << extents.maxPoint().y;
  }
}

TEST_F(RTextTest, WhatIsNoReadableFileShowsTheErrorText)
{
  const std::string fifo = folder.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = folder.write("large.txt", std::string(std::size_t(kRTextLargestFile) + 1, 'x'));
  for (const std::string& name : {std::string(), folder.path(), fifo, folder.file("missing.txt"), large}) {
    SCOPED_TRACE(name);
    QvSmartPtr<QvDbRText> text = newRText(name);
    EXPECT_EQ(drawnText(text.get()), "RTEXT: file open error");
  }
  // A new RText draws at the origin, 0.2 high, in "Standard", which it keeps.
  QvSmartPtr<QvDbRText> text = newRText("");
  text->setTextStyle(QvDbObjectId());
  drawnText(text.get());
  EXPECT_NEAR(firstText().v.norm(), 0.2, 1e-9);
  EXPECT_EQ(symbolTableRecordName(text->textStyle()).toUtf8(), "Standard");
}

TEST_F(RTextTest, LongContentsTravelInChunksAndAZeroNormalIsRepairedOnReading)
{
  QvSmartPtr<QvDbRText> text = newRText(std::string(600, 'c'));
  text->setFlags(kRTextNotFileName);
  const std::string dxf = dxfOf(text.get(), DxfForm::text);
  EXPECT_EQ(groupValues(dxf, 3), (std::vector<std::string>{std::string(250, 'c'), std::string(250, 'c')}));
  EXPECT_EQ(groupValues(dxf, 1), std::vector<std::string>{std::string(100, 'c')});
  EXPECT_EQ(groupValues(dxf, 7), std::vector<std::string>{"Standard"});
  EXPECT_EQ(throughDxf(text.get(), DxfForm::text)->contents().toUtf8(), std::string(600, 'c'));
  const QvSmartPtr<QvDbRText> copy = throughDwg(text.get(), kDwgR2007);
  EXPECT_EQ(copy->contents().toUtf8(), std::string(600, 'c'));
  EXPECT_EQ(copy->flags(), kRTextNotFileName);

  const QvSmartPtr<QvDbRText> read = fromDxfText<QvDbRText>(
      "0\nRTEXT\n5\n7E\n100\nAcDbEntity\n8\n0\n100\nRText\n10\n1.0\n20\n2.0\n30\n0.0\n210\n0.0\n220\n0.0\n230\n0.0\n"
      "40\n3.0\n1\n\n");
  EXPECT_EQ(lastResult(), eOk);
  EXPECT_TRUE(read->normal().isEqualWithin(QvGeVector3d(0, 0, 1)));
  EXPECT_EQ(drawnText(read.get()), "RTEXT: file open error");
}

TEST_F(RTextTest, OlderReleasesTakeTheExplodedTextInItsPlace)
{
  const std::string file = folder.write("one.txt", "Total");
  QvSmartPtr<QvDbRText> kept = newRText(file);
  kept->objectImpl()->writeRoundTripData(kept.get(), 0, kDwgR2000);
  EXPECT_TRUE(QvDbRText::cast(kept->objectImpl()->objectId().openObjectOrThrow(kForRead).get()));

  for (const int version : {kDwgR14, kDwgR12}) {
    SCOPED_TRACE(version);
    QvSmartPtr<QvDbRText> text = newRText(file);
    const QvDbObjectId id = text->objectImpl()->objectId();
    text->objectImpl()->writeRoundTripData(text.get(), 0, version);
    const QvSmartPtr<QvDbText> piece(id.openObjectOrThrow(kForRead).get());
    ASSERT_TRUE(piece);
    const std::string dxf = dxfOf(piece.get(), DxfForm::r12);
    EXPECT_EQ(groupValues(dxf, 0).front(), "TEXT");
    EXPECT_EQ(groupValues(dxf, 1), std::vector<std::string>{"Total"});
  }
}

TEST_F(RTextTest, AnEditDropsTheStoredGraphicsOnClosing)
{
  const QvBinaryData graphics = {8, 0, 0, 0, 0, 0, 0, 0};
  for (const bool edited : {false, true}) {
    SCOPED_TRACE(edited);
    QvSmartPtr<QvDbRText> text = newRText("");
    const QvDbObjectId id = text->objectImpl()->objectId();
    text->close();
    text = QvSmartPtr<QvDbRText>(id.openObjectOrThrow(kForWrite).get());
    text->impl()->savedGraphics = graphics;
    if (edited)
      text->setHeight(3.0);
    text->close();
    EXPECT_EQ(text->impl()->savedGraphics.length(), edited ? 0u : graphics.length());
  }
}

}
