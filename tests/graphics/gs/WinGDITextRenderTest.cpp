#include "database/classes/QvAcadModule.h"
#include "database/core/QvDbObjectIterator.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbShape.h"
#include "entities/text/QvDbMText.h"
#include "entities/text/QvDbText.h"
#include "entities/tolerance/QvDbFcf.h"
#include "fonts/ShxFontBytes.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/SampleDeviceTestSupport.h"
#include "platform/QvRasterDecoder.h"
#include "platform/QvRasterEncoder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

// Text and shapes drawn glyph by glyph on the bitmap device, pixel for pixel as the
// pictures in tests/data/text, which this code made. QV_WRITE_GOLDEN=1 writes them anew.

namespace {

// Lines of text in styles, drawn by hand.
class TextLines : public QvGiDrawable
{
public:
  struct Line
  {
    QvGePoint3d position;
    std::u16string text;
    QvGiTextStyle style;
  };

  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    worldDraw->traitsInterface().setColorIndex(2);
    for (const Line& line : lines)
      worldDraw->geometryInterface().drawTextStyled(line.position, QvGeVector3d::zAxisVector,
                                                    QvGeVector3d::xAxisVector, line.text.c_str(), -1, false,
                                                    line.style);
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

  // A line at the height in a style of the font file, 4 high; its style.
  const QvGiTextStyle& add(QvDbDatabase* drawing, const char16_t* font, const char16_t* text, double y)
  {
    QvGiTextStyle style;
    style.putFontFileName(QvString(font));
    style.putTextSize(4.0);
    style.loadFonts(drawing);
    lines.push_back({QvGePoint3d(0, y, 0), text, style});
    return lines.back().style;
  }

  std::vector<Line> lines;
};

// Draws another drawable after a colour of its own: the device starts each frame with the
// colour of the background, and colour 7 would not change it.
class AfterColor : public QvGiDrawable
{
public:
  explicit AfterColor(const QvGiDrawable* drawable)
      : m_drawable(drawable)
  {
  }
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    worldDraw->traitsInterface().setColorIndex(2);
    worldDraw->geometryInterface().drawNested(m_drawable);
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

private:
  const QvGiDrawable* m_drawable;
};

class TextRenderTest : public SampleDeviceTest
{
protected:
  // The drawable on a bitmap device of the size, the field's lower left corner at the
  // corner given.
  QvDecodedRaster render(QvDbDatabase* drawing, QvGiDrawable& drawable, const QvGePoint3d& corner,
                         double fieldWidth, int width, int height)
  {
    QvStaticRxObject<QvGiContextForDbDatabase> context;
    context.bindDatabase(drawing);
    QvSmartPtr<QvGsDevice> device = newBitmapDevice();
    auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
    bitmap.setDrawingContext(&context);
    bitmap.setOutputRect(GsDeviceRect{0, height, width, 0});
    QvSmartPtr<QvGsBaseVectorizeView> view = bitmap.newView();
    bitmap.appendView(view.get());
    view->setLineweightScale(0.0);
    const double fieldHeight = fieldWidth * height / width;
    const QvGePoint3d target = corner + QvGeVector3d(fieldWidth / 2, fieldHeight / 2, 0);
    view->setCamera(target + QvGeVector3d(0, 0, 1), target, QvGeVector3d(0, 1, 0), fieldWidth, fieldHeight, 0);
    view->addDrawable(&drawable, nullptr);
    bitmap.updateViews();
    const QvDecodedRaster picture = pictureOf(bitmap);
    view = nullptr;
    device = nullptr;
    context.bindDatabase(nullptr);
    return picture;
  }

  // The drawable compared with the picture of the name.
  void expectPicture(QvDbDatabase* drawing, QvGiDrawable& drawable, const QvGePoint3d& corner,
                     double fieldWidth, int width, int height, const std::string& name)
  {
    const QvDecodedRaster picture = render(drawing, drawable, corner, fieldWidth, width, height);
    const std::string file = "text/" + name + ".png";
    const char* write = std::getenv("QV_WRITE_GOLDEN");
    if (write && std::string(write) == "1") {
      ASSERT_TRUE(writePngFile(std::string(testDataFolder()) + "/" + file, picture));
      return;
    }
    std::ifstream in(testDataFile(file), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QvDecodedRaster expected;
    decodeRaster(bytes.data(), bytes.size(), expected);
    ASSERT_EQ(expected.width, picture.width);
    ASSERT_EQ(expected.height, picture.height);
    // Compared as drawn or not drawn, pixel by pixel.
    int drawn = 0;
    int differing = 0;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
      for (std::uint32_t x = 0; x < picture.width; ++x) {
        const bool mine = pixelSet(picture, x, y);
        drawn += mine;
        differing += mine != pixelSet(expected, x, y);
      }
    }
    EXPECT_GT(drawn, 100) << name;
    EXPECT_EQ(differing, 0) << name;
  }

  static bool pixelSet(const QvDecodedRaster& raster, std::uint32_t x, std::uint32_t y)
  {
    const std::uint32_t bytesPerPixel = raster.bitsPerPixel / 8;
    const std::uint8_t* pixel = raster.pixels.data() + std::size_t(y) * raster.rowBytes + x * bytesPerPixel;
    for (std::uint32_t i = 0; i < std::min(bytesPerPixel, 3u); ++i)
      if (pixel[i] != 0)
        return true;
    return false;
  }
};

} // namespace

TEST_F(TextRenderTest, StrokeFontsDrawLinesOfText)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("example_2000.dxf");
  QvStaticRxObject<TextLines> lines;
  const struct
  {
    const char16_t* font;
    const char16_t* text;
    double y;
  } kLines[] = {
      {u"txt", u"Quovel 12.5%%d %%p0.1 %%c20", 12.0},
      {u"romand.shx", u"%%uDuplex%%u text, AVA", 6.0},
      {u"nosuchfont", u"g j q y: 0123456789", 0.0},
  };
  for (const auto& line : kLines)
    lines.add(drawing.get(), line.font, line.text, line.y);
  expectPicture(drawing.get(), lines, QvGePoint3d(-2, -4, 0), 110.0, 440, 96, "stroke-lines");
}

TEST_F(TextRenderTest, ShapeDrawsFromTheShapeFileBesideTheDrawing)
{
  TempFolder folder;
  const std::string copy = folder.file("entities-2d.dwg");
  std::filesystem::copy_file(sampleFile("2000/entities-2d.dwg"), copy);
  QvSmartPtr<QvDbDatabase> drawing =
      host->readFile(QvString::fromUtf8(copy), kShareDenyWrite, false, QvString());
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
  QvSmartPtr<QvDbShape> shape;
  for (auto it = modelSpace->makeEntityIterator(); !it->done() && !shape; it->step())
    shape = QvDbShape::cast(it->entity(kForRead).get());
  ASSERT_TRUE(shape);
  const std::vector<std::uint8_t> font = ShxFontBytes::shapeFont({
      {0, "es", {4, 0, 2}},
      {std::uint16_t(shape->shapeNumber()), "DIODE", {0x44, 8, 4, 0xFE, 8, 0xFC, 0xFE, 2, 8, 4, 0, 1, 0x44, 10, 2, 0x00}},
  });
  const QvGePoint3d at = shape->worldPosition();
  // Without its shape file nothing draws, no stand-in glyph either; read again beside
  // it, the shape draws.
  {
    QvStaticRxObject<AfterColor> missing(shape.get());
    const QvDecodedRaster nothing = render(drawing.get(), missing, at - QvGeVector3d(2.0, 1.5, 0), 6.0, 120, 120);
    int lit = 0;
    for (std::uint32_t y = 0; y < nothing.height; ++y)
      for (std::uint32_t x = 0; x < nothing.width; ++x)
        lit += pixelSet(nothing, x, y);
    EXPECT_EQ(lit, 0);
  }
  shape = nullptr;
  folder.write("es.shx", std::string(font.begin(), font.end()));
  drawing = host->readFile(QvString::fromUtf8(copy), kShareDenyWrite, false, QvString());
  const QvSmartPtr<QvDbBlockTableRecord> space(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
  for (auto it = space->makeEntityIterator(); !it->done() && !shape; it->step())
    shape = QvDbShape::cast(it->entity(kForRead).get());
  ASSERT_TRUE(shape);
  QvStaticRxObject<AfterColor> drawn(shape.get());
  expectPicture(drawing.get(), drawn, at - QvGeVector3d(2.0, 1.5, 0), 6.0, 120, 120, "shape-diode");
}

// Keeps the warnings the drawings hand their host.
class WarningHost : public QvDbHostAppServices
{
public:
  void warningText(const QvString& text) const override { warnings.push_back(text.toUtf8()); }
  mutable std::vector<std::string> warnings;
};

// A line of the drawing in a linetype whose gaps carry shape 130 of a shape-file style of
// the file name; without a name the gaps carry nothing.
QvSmartPtr<QvDbLine> lineInShapeLinetype(QvDbDatabase* drawing, const char16_t* name, const char16_t* shapeFile)
{
  QvDbObjectId styleId;
  if (shapeFile) {
    QvSmartPtr<QvDbTextStyleTableRecord> style = QvDbTextStyleTableRecord::makeObject();
    style->setName(QvString(name));
    style->setIsShapeFile(true);
    style->assignFontFile(QvString(shapeFile));
    styleId = QvSmartPtr<QvDbSymbolTable>(drawing->textStyleTableId().openObjectOrThrow(kForWrite))->add(style.get());
  }
  QvSmartPtr<QvDbLinetypeTableRecord> linetype = QvDbLinetypeTableRecord::makeObject();
  linetype->setName(QvString(name));
  linetype->setNumDashes(2);
  QvDbLinetypeDash dash;
  dash.length = 1.0;
  linetype->setDashAt(0, dash);
  QvDbLinetypeDash gap;
  gap.length = -1.0;
  if (shapeFile) {
    gap.flags = kDashShape;
    gap.shapeNumber = 130;
    gap.styleId = styleId;
    gap.offset = QvGeVector2d(-0.5, 0.0);
    gap.scale = 0.5;
  }
  linetype->setDashAt(1, gap);
  linetype->setPatternLength(2.0);
  const QvDbObjectId linetypeId =
      QvSmartPtr<QvDbSymbolTable>(drawing->linetypeTableId().openObjectOrThrow(kForWrite))->add(linetype.get());
  QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
  line->putStartPoint(QvGePoint3d(0, 0, 0));
  line->putEndPoint(QvGePoint3d(10, 0, 0));
  QvSmartPtr<QvDbBlockTableRecord>(modelSpaceRecordId(drawing).openObjectOrThrow(kForWrite))->appendEntity(line.get());
  line->setLinetypeId(linetypeId);
  return line;
}

// A complex linetype's shape file named by the path of the machine that saved the
// drawing is the file of that name beside the drawing; one found nowhere draws nothing
// but the dashes, and its name reaches the host.
TEST_F(TextRenderTest, LinetypeShapesComeFromTheirFileBesideTheDrawingOrDrawNothing)
{
  const QvSmartPtr<WarningHost> warned = QvRxObjectImpl<WarningHost>::createObject();
  host = QvSmartPtr<QvDbHostAppServices>(warned.get());
  TempFolder folder;
  const std::string copy = folder.file("plan.dwg");
  std::filesystem::copy_file(sampleFile("2000/Line.dwg"), copy);
  const auto picture = [&](const char16_t* name, const char16_t* shapeFile) {
    const QvSmartPtr<QvDbDatabase> drawing =
        host->readFile(QvString::fromUtf8(copy), kShareDenyWrite, false, QvString());
    const QvSmartPtr<QvDbLine> line = lineInShapeLinetype(drawing.get(), name, shapeFile);
    QvStaticRxObject<AfterColor> drawn(line.get());
    return render(drawing.get(), drawn, QvGePoint3d(-1, -3, 0), 12.0, 240, 120).pixels;
  };
  const std::vector<std::uint8_t> dashesOnly = picture(u"PLAIN", nullptr);
  const char16_t* const windowsPath = u"D:\\Drawings\\shapes.shx";
  EXPECT_EQ(picture(u"FENCE", windowsPath), dashesOnly);
  ASSERT_EQ(warned->warnings.size(), 1u);
  EXPECT_EQ(warned->warnings[0], "File not found D:\\Drawings\\shapes.shx");

  // A square of 1 on its baseline, drawn at half size.
  const std::vector<std::uint8_t> font =
      ShxFontBytes::shapeFont({{0, "shapes", {4, 0, 2}}, {130, "BOX", {1, 0x40, 0x44, 0x48, 0x4C}}});
  folder.write("shapes.shx", std::string(font.begin(), font.end()));
  const std::vector<std::uint8_t> beside = picture(u"BESIDE", u"shapes.shx");
  EXPECT_NE(beside, dashesOnly);
  EXPECT_EQ(picture(u"FENCE", windowsPath), beside);
  EXPECT_EQ(warned->warnings.size(), 1u);
}

TEST_F(TextRenderTest, TrueTypeFacesDrawFilled)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("2007/Arc.dxf");
  QvStaticRxObject<TextLines> lines;
  const struct
  {
    const char16_t* file;
    const char16_t* face;
    const char16_t* text;
    double y;
  } kLines[] = {
      {u"arial.ttf", nullptr, u"Arial: AVO 8%%d", 12.0},
      {nullptr, u"Times New Roman", u"Times: Bag @ 30%%p", 6.0},
      {nullptr, u"WenQuanYi Micro Hei", u"\u4E2D\u6587 CJK", 0.0},
  };
  for (const auto& line : kLines) {
    QvGiTextStyle style;
    if (line.file)
      style.putFontFileName(QvString(line.file));
    else
      style.putTypeface(QvString(line.face), false, false, 0, 0);
    style.putTextSize(4.0);
    style.loadFonts(drawing.get());
    lines.lines.push_back({QvGePoint3d(0, line.y, 0), line.text, style});
  }
  expectPicture(drawing.get(), lines, QvGePoint3d(-2, -4, 0), 110.0, 440, 96, "truetype-lines");
}

TEST_F(TextRenderTest, StrokeFontsDrawLatinAndGreekLettersBeyondAscii)
{
  // The stroke fonts that stand in for txt and romand draw every letter of the lines with
  // strokes of their own: none is the question mark of a missing character.
  const QvSmartPtr<QvDbDatabase> drawing = read("example_2000.dxf");
  QvStaticRxObject<TextLines> lines;
  const struct
  {
    const char16_t* font;
    const char16_t* text;
    double y;
  } kLines[] = {
      {u"txt", u"ÄÖÜäöüßéèçñ αβγΩ", 12.0},
      {u"txt", u"ĄąČčĐđŁłŐőŻż ÆæŒœ ¡¿ ×÷ µ", 6.0},
      {u"romand.shx", u"Ångström Œuvre ΣΦΨ ıİ", 0.0},
  };
  for (const auto& line : kLines) {
    const QvGiTextStyle& style = lines.add(drawing.get(), line.font, line.text, line.y);
    ASSERT_TRUE(style.font);
    for (const char16_t* c = line.text; *c; ++c)
      EXPECT_TRUE(style.font->hasCharacter(*c)) << int(*c);
  }
  expectPicture(drawing.get(), lines, QvGePoint3d(-2, -4, 0), 110.0, 880, 192, "stroke-beyond-ascii");
}

TEST_F(TextRenderTest, ToleranceSymbolsDrawInTheBuiltInFont)
{
  // Every symbol of the "gdt" font, no file of that name being found, and the letters it
  // leaves as they are.
  const QvSmartPtr<QvDbDatabase> drawing = read("example_2000.dxf");
  QvStaticRxObject<TextLines> lines;
  const struct
  {
    const char16_t* text;
    double y;
  } kLines[] = {{u"a b c d e f g h i", 12.0}, {u"j k l m n p r s t u", 6.0}, {u"%%c0.1 A B", 0.0}};
  for (const auto& line : kLines)
    lines.add(drawing.get(), u"gdt", line.text, line.y);
  expectPicture(drawing.get(), lines, QvGePoint3d(-2, -4, 0), 110.0, 880, 192, "tolerance-symbols");
}

TEST_F(TextRenderTest, DoubleByteTextOfAMissingBigFontDrawsItsCharacters)
{
  // The sample's text and MText in its style, given the big font gbcbig.shx that is not
  // to be found: the bytes of GBK codes as the drawing's code page 1252 reads them, and
  // "\M+" escapes of the code pages 936, 950 and 932, draw as the same characters given
  // in Unicode.
  const QvSmartPtr<QvDbDatabase> drawing = read("example_2000.dwg");
  const QvSmartPtr<QvDbText> text(drawing->idFromHandle(QvDbHandleValue(0x17B)).openObjectOrThrow(kForWrite));
  {
    const QvSmartPtr<QvDbTextStyleTableRecord> style(text->textStyle().openObjectOrThrow(kForWrite));
    style->assignBigFontFile(QvString(u"gbcbig.shx"));
  }
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
  QvSmartPtr<QvDbMText> mtext;
  for (auto it = modelSpace->makeEntityIterator(); !it->done() && !mtext; it->step())
    mtext = QvDbMText::cast(it->entity(kForWrite).get());
  ASSERT_TRUE(mtext);
  mtext->putTextStyle(text->textStyle());
  text->setColorIndex(2);
  mtext->setColorIndex(2);
  const auto pictureOf = [&](QvDbEntity& entity) {
    QvGeExtents3d extents;
    QvStaticRxObject<QvGiContextForDbDatabase> context;
    context.bindDatabase(drawing.get());
    EXPECT_TRUE(drawnExtents(context, entity, extents));
    context.bindDatabase(nullptr);
    const QvGeVector3d size = extents.maxPoint() - extents.minPoint();
    const double field = 1.5 * std::max(size.x, size.y);
    return render(drawing.get(), entity, extents.minPoint() - QvGeVector3d(0.1 * field, 0.1 * field, 0), field, 300,
                  300);
  };
  const struct
  {
    bool multiline;
    const char16_t* stored;
    const char16_t* unicode;
  } cases[] = {
      {false, u"\u00D6\u00D0\u00CE\u00C4 \u00B1\u00EA\u00D7\u00BC", u"\u4E2D\u6587 \u6807\u51C6"},
      {true, u"\u00D6\u00D0\\M+5CEC4 \\M+2A4A4\\M+182A0", u"\u4E2D\u6587 \u4E2D\u3042"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QvString(c.unicode).toUtf8());
    QvDbEntity& entity = c.multiline ? static_cast<QvDbEntity&>(*mtext) : *text;
    const auto put = [&](const char16_t* contents) {
      if (c.multiline)
        mtext->putContents(QvString(contents));
      else
        text->putTextString(QvString(contents));
    };
    put(c.unicode);
    const QvDecodedRaster expected = pictureOf(entity);
    put(c.stored);
    const QvDecodedRaster picture = pictureOf(entity);
    int drawn = 0;
    int differing = 0;
    for (std::uint32_t y = 0; y < picture.height; ++y)
      for (std::uint32_t x = 0; x < picture.width; ++x) {
        drawn += pixelSet(expected, x, y);
        differing += pixelSet(picture, x, y) != pixelSet(expected, x, y);
      }
    EXPECT_GT(drawn, 200);
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(TextRenderTest, MTextsDrawInsideTheirFrames)
{
  // Each MText alone, in a field twice the size of the frame the saving program measured
  // around the same place: its ink falls inside the frame, a line height around it.
  const QvSmartPtr<QvDbDatabase> drawing = read("example_2000.dwg");
  std::vector<QvSmartPtr<QvDbMText>> texts;
  const QvSmartPtr<QvDbSymbolTable> blocks(drawing->blockTableId().openObjectOrThrow(kForRead));
  for (const QvDbObjectId& blockId : blocks->recordIds()) {
    if (blockId.wasErased())
      continue;
    const QvSmartPtr<QvDbBlockTableRecord> record(blockId.openObjectOrThrow(kForRead));
    // Dimension blocks turn their texts along their dimension lines.
    if (record->getName().findText(u"*D") == 0)
      continue;
    for (auto it = record->makeEntityIterator(); !it->done(); it->step())
      if (QvSmartPtr<QvDbMText> text = QvDbMText::cast(it->entity(kForWrite).get())) {
        // Texts of colour by block show on black in a colour of their own.
        text->setColorIndex(2);
        texts.push_back(text);
      }
  }
  EXPECT_EQ(texts.size(), 8u);
  for (const QvSmartPtr<QvDbMText>& text : texts) {
    SCOPED_TRACE(text->contents().toUtf8());
    ASSERT_TRUE(text->xDirectionVector().isEqualWithin(QvGeVector3d::xAxisVector));
    const double w = text->actualWidth();
    const double h = text->actualHeight();
    const int column = (text->attachment() - 1) % 3;
    const int row = (text->attachment() - 1) / 3;
    const QvGePoint3d frameCorner = text->locationPoint() - QvGeVector3d(column * w / 2, (2 - row) * h / 2, 0);
    const double field = 2.0 * std::max(w, h);
    const QvGePoint3d corner = frameCorner - QvGeVector3d((field - w) / 2, (field - h) / 2, 0);
    constexpr int kSize = 200;
    QvStaticRxObject<AfterColor> drawn(text.get());
    const QvDecodedRaster picture = render(drawing.get(), drawn, corner, field, kSize, kSize);
    // The frame grown by a line's height, in pixels, top down.
    const double scale = kSize / field;
    const double margin = text->textHeight() * scale;
    const double left = (frameCorner.x - corner.x) * scale - margin;
    const double right = (frameCorner.x + w - corner.x) * scale + margin;
    const double top = kSize - (frameCorner.y + h - corner.y) * scale - margin;
    const double bottom = kSize - (frameCorner.y - corner.y) * scale + margin;
    int inside = 0;
    int outside = 0;
    for (std::uint32_t y = 0; y < picture.height; ++y)
      for (std::uint32_t x = 0; x < picture.width; ++x)
        if (pixelSet(picture, x, y))
          ++(x >= left && x <= right && y >= top && y <= bottom ? inside : outside);
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
  }
}

TEST_F(TextRenderTest, MTextOfOneLineDrawsOneLine)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("2000/Text.dwg");
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
  QvSmartPtr<QvDbMText> text;
  for (auto it = modelSpace->makeEntityIterator(); !it->done() && !text; it->step())
    text = QvDbMText::cast(it->entity(kForRead).get());
  ASSERT_TRUE(text);
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing.get());
  QvGeExtents3d extents;
  ASSERT_TRUE(drawnExtents(context, *text, extents));
  context.bindDatabase(nullptr);
  const QvGeVector3d size = extents.maxPoint() - extents.minPoint();
  EXPECT_LT(size.y, 1.5 * text->textHeight());
  EXPECT_GT(size.x, 0.5 * text->actualWidth());
  EXPECT_LT(size.x, 1.5 * text->actualWidth());
}

TEST_F(TextRenderTest, TextsDrawUprightInsideTheirBoundingPoints)
{
  // The sample's left-justified "teksto simpla", aligned and turned "xx", and the first
  // again as "TTTT". The picture's row 0 is its bottom row. Each pixel of ink, taken back
  // into the text's own frame, lies within its bounding points grown by a fifth of its
  // height and stands on the baseline (only the descender of the "p" goes below it); a
  // "T" has more ink at its top, the bar, than at its foot.
  const QvSmartPtr<QvDbDatabase> drawing = read("example_2000.dwg");
  const struct
  {
    std::uint64_t handle;
    const char16_t* contents;
    double belowShare;
  } cases[] = {{0x17B, nullptr, 0.1}, {0x4E3, nullptr, 0.0}, {0x17B, u"TTTT", 0.0}};
  for (const auto& c : cases) {
    const QvSmartPtr<QvDbText> text(drawing->idFromHandle(QvDbHandleValue(c.handle)).openObjectOrThrow(kForWrite));
    if (c.contents)
      text->putTextString(c.contents);
    SCOPED_TRACE(text->textString().toUtf8());
    text->setColorIndex(2);
    QvGePoint3dArray corners;
    text->getBoundingPoints(corners);
    const QvGePoint3d origin = corners[2];
    const QvGeVector3d along = (corners[3] - origin).unitCopy();
    const QvGeVector3d up = QvGeVector3d::zAxisVector.cross(along);
    const double length = corners[3].distance(origin);
    const double tall = corners[0].distance(origin);
    const double h = text->height();
    const double margin = 0.2 * h;
    const double field = 2.0 * std::max(length, tall) + 4.0 * h;
    const QvGePoint3d middle = origin + along * (length / 2.0) + up * (tall / 2.0);
    const QvGePoint3d corner = middle - QvGeVector3d(field / 2.0, field / 2.0, 0.0);
    constexpr int kSize = 200;
    const QvDecodedRaster picture = render(drawing.get(), *text, corner, field, kSize, kSize);
    const double pixel = field / kSize;
    // The baseline in the box's frame: the insertion point's height above the box's foot.
    const double baseline = (text->positionPoint() - origin).dot(up);
    int inside = 0;
    int outside = 0;
    int below = 0;
    int foot = 0;
    int top = 0;
    double farthest = 0.0;
    for (std::uint32_t y = 0; y < picture.height; ++y)
      for (std::uint32_t x = 0; x < picture.width; ++x) {
        if (!pixelSet(picture, x, y))
          continue;
        const QvGePoint3d world = corner + QvGeVector3d((x + 0.5) * pixel, (y + 0.5) * pixel, 0.0);
        const double u = (world - origin).dot(along);
        const double v = (world - origin).dot(up) - baseline;
        const bool within = u >= -margin && u <= length + margin && v >= -baseline - margin &&
                            v <= tall - baseline + margin;
        ++(within ? inside : outside);
        below += v < -pixel;
        foot += v >= 0.0 && v < 0.25 * h;
        top += v >= 0.75 * h && v < h + pixel;
        farthest = std::max(farthest, u);
      }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    EXPECT_LE(below, c.belowShare * inside + 2);
    EXPECT_GT(farthest, 0.8 * length);
    if (c.contents)
      EXPECT_GT(top, 2 * foot);
  }
}

TEST_F(TextRenderTest, ToleranceFrameDrawsTwoRowsOfBoxesAroundItsSymbols)
{
  // The sample's frame "{\Fgdt;r}%%v1%%v2%%v%%v%%v" over "10": three boxes over one. Its
  // ink lies within its bounding points, three lines run across it and symbols stand
  // inside the boxes.
  const QvSmartPtr<QvDbDatabase> drawing = read("example_2000.dwg");
  const QvSmartPtr<QvDbFcf> frame(drawing->idFromHandle(QvDbHandleValue(0x4F1)).openObjectOrThrow(kForWrite));
  frame->setColorIndex(2);
  QvGePoint3dArray corners;
  frame->getBoundingPoints(corners);
  ASSERT_EQ(corners.length(), 4u);
  const double width = corners[1].x - corners[0].x;
  const double height = corners[0].y - corners[3].y;
  ASSERT_GT(width, 0.0);
  const double field = 1.5 * std::max(width, height);
  const QvGePoint3d corner(corners[0].x - (field - width) / 2.0, corners[3].y - (field - height) / 2.0, 0.0);
  constexpr int kSize = 300;
  const QvDecodedRaster picture = render(drawing.get(), *frame, corner, field, kSize, kSize);
  const double pixel = field / kSize;
  int outside = 0;
  int inner = 0;
  // Bands of neighbouring pixel rows that hold a run of ink longer than a fifth of the
  // frame: the frame's lines across, wider than any stroke of a glyph.
  int lineBands = 0;
  bool inBand = false;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    int run = 0;
    int longest = 0;
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const bool set = pixelSet(picture, x, y);
      run = set ? run + 1 : 0;
      longest = std::max(longest, run);
      if (!set)
        continue;
      const double wx = corner.x + (x + 0.5) * pixel;
      const double wy = corner.y + (y + 0.5) * pixel;
      outside += wx < corners[0].x - 2 * pixel || wx > corners[1].x + 2 * pixel || wy < corners[3].y - 2 * pixel ||
                 wy > corners[0].y + 2 * pixel;
      inner += wx > corners[0].x + 3 * pixel && wx < corners[1].x - 3 * pixel && wy > corners[3].y + 3 * pixel &&
               wy < corners[0].y - 3 * pixel;
    }
    const bool across = longest > 0.2 * width / pixel;
    lineBands += across && !inBand;
    inBand = across;
  }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inner, 30);
  // The top of the first row, the line between the rows and the bottom of the second.
  EXPECT_EQ(lineBands, 3);
}
