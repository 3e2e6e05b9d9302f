#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "fonts/QvFontFlags.h"
#include "fonts/QvFontTable.h"
#include "fonts/QvShxBigFont.h"
#include "fonts/ShxFontBytes.h"
#include "graphics/gi/QvGiConveyorGeometry.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiFastExtCalc.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "QvTestSupport.h"
#include "SymbolTableTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>

// The fonts text styles of real drawings resolve to: the file beside the drawing when
// there is one, the system's stroke font of the kind when it is missing, the built-in
// fonts when nothing is found or the file is damaged.

namespace {

const TestShape kInformation{0, "test font", {21, 6, 2}};

class FontServicesTest : public SymbolTableTest
{
protected:
  QvSmartPtr<QvDbDatabase> readDrawing(const std::string& path)
  {
    return m_host->readFile(QvString::fromUtf8(path), kShareDenyWrite, false, QvString());
  }
  // The drawing's style of that name, filled as text draws with it.
  static QvGiTextStyle styleOf(QvDbDatabase* database, const char16_t* name)
  {
    const QvDbObjectId id = open<QvDbSymbolTable>(database->databaseImpl()->textStyleTableId, kForRead)->getAt(name);
    QvGiTextStyle style;
    EXPECT_TRUE(giTextStyleFromRecordId(id, style)) << QvString(name).toUtf8();
    return style;
  }
  // A copy of the sample in the temporary folder, beside which tests put font files.
  std::string copySample(const std::string& name) const
  {
    const std::string copy = m_folder.file(std::filesystem::path(name).filename().string());
    std::filesystem::copy_file(sampleFile(name), copy);
    return copy;
  }
  void writeFont(const std::string& name, const std::vector<std::uint8_t>& bytes) const
  {
    m_folder.write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  QvSmartPtr<QvDbHostAppServices> m_host = QvRxObjectImpl<QvDbHostAppServices>::createObject();
  TempFolder m_folder;
};

// Host services that count the files they are asked to find.
class CountingHost : public QvDbHostAppServices
{
public:
  QvString locateFile(const QvString& fileName, QvDbDatabase* database, int hint) const override
  {
    ++searches;
    return QvDbHostAppServices::locateFile(fileName, database, hint);
  }
  mutable int searches = 0;
};

// A drawable whose world drawing is the function given.
class DrawingProbe : public QvStaticRxObject<QvGiDrawable>
{
public:
  std::function<void(QvGiWorldDraw&)> draw;

  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    draw(*worldDraw);
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }
};

std::string fileNameOf(const QvString& path)
{
  return std::filesystem::path(path.toUtf8()).filename().string();
}

} // namespace

TEST_F(FontServicesTest, SampleStylesResolveToStrokeFonts)
{
  const struct
  {
    const char* drawing;
    const char16_t* style;
    const char* strokeFile;
  } cases[] = {
      {"example_2000.dxf", u"Standard", "rowmans.jhf"},
      {"r13/v.dxf", u"STANDARD", "rowmand.jhf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drawing);
    const QvSmartPtr<QvDbDatabase> database = readDrawing(sampleFile(c.drawing).string());
    const QvGiTextStyle style = styleOf(database.get(), c.style);
    EXPECT_TRUE(style.fontsLoaded());
    EXPECT_EQ(fileNameOf(style.loadedFontPath), c.strokeFile);
    ASSERT_TRUE(style.font);
    EXPECT_TRUE(style.font->isShxFont());
    EXPECT_EQ(style.font->above(), 21.0);
    EXPECT_TRUE(style.font->hasCharacter('A'));
    EXPECT_FALSE(style.bigFont);
  }
  // The shape file of a linetype, missing here, draws with the built-in font.
  const QvSmartPtr<QvDbDatabase> database = readDrawing(sampleFile("2000/PolyLine2D.dxf").string());
  QvGiTextStyle shapes;
  shapes.putFontFileName(QvString(u"GOST 2.303-68.shx"));
  shapes.markShapeFile(true);
  shapes.loadFonts(database.get());
  EXPECT_EQ(shapes.font.get(), QvFontTable::instance()->defaultFont().get());
  // "gdt" gets the font of tolerance symbols; any other missing name the stroke font
  // that stands in for the host's default font.
  for (const char16_t* name : {u"GDT", u"gdt.shx"}) {
    QvGiTextStyle style;
    style.putFontFileName(QvString(name));
    style.loadFonts(database.get());
    EXPECT_EQ(style.font.get(), QvFontTable::instance()->gdtFont().get()) << QvString(name).toUtf8();
    EXPECT_NE(style.font->flags() & kFontToleranceSymbols, 0);
  }
  QvGiTextStyle unknown;
  unknown.putFontFileName(QvString(u"nosuchfont.shx"));
  unknown.loadFonts(database.get());
  EXPECT_EQ(fileNameOf(unknown.loadedFontPath), "rowmans.jhf");
  EXPECT_EQ(unknown.font->flags() & kFontToleranceSymbols, 0);
}

TEST_F(FontServicesTest, AFontFileBesideTheDrawingWinsAndADamagedOneDrawsBuiltIn)
{
  const std::string drawing = copySample("example_2000.dxf");
  writeFont("txt.shx", ShxFontBytes::shapeFont({kInformation, {65, "A", {0x10}}}));
  const QvSmartPtr<QvDbDatabase> database = readDrawing(drawing);
  const QvGiTextStyle style = styleOf(database.get(), u"Standard");
  EXPECT_EQ(style.loadedFontPath.toUtf8(), m_folder.file("txt.shx"));
  ASSERT_TRUE(style.font);
  EXPECT_TRUE(style.font->hasCharacter(65));
  EXPECT_FALSE(style.font->hasCharacter(66));
  // The path alone is found, and kept, without loading a font.
  QvGiTextStyle unloaded;
  unloaded.putFontFileName(QvString(u"txt"));
  const QvFont* builtIn = unloaded.font.get();
  EXPECT_EQ(unloaded.fontFilePath(database.get()).toUtf8(), m_folder.file("txt.shx"));
  EXPECT_EQ(unloaded.loadedFontPath.toUtf8(), m_folder.file("txt.shx"));
  EXPECT_FALSE(unloaded.fontsLoaded());
  EXPECT_EQ(unloaded.font.get(), builtIn);
  EXPECT_EQ(QvGiTextStyle(style).fontFilePath(database.get()).toUtf8(), m_folder.file("txt.shx"));

  // A font file whose index runs past its end draws with the built-in font, every time.
  std::vector<std::uint8_t> damaged = ShxFontBytes::shapeFont({kInformation, {65, "A", {0x10}}});
  damaged[24 + 4] = 0xFF;
  writeFont("romand.shx", damaged);
  for (int round = 0; round < 2; ++round) {
    QvGiTextStyle romand;
    romand.putFontFileName(QvString(u"romand"));
    romand.loadFonts(database.get());
    EXPECT_EQ(romand.font.get(), QvFontTable::instance()->defaultFont().get());
    EXPECT_EQ(romand.loadedFontPath.toUtf8(), m_folder.file("romand.shx"));
  }
}

TEST_F(FontServicesTest, BigFontBesideTheDrawingFallsBackOnTheMainFont)
{
  const std::string drawing = copySample("example_2000.dxf");
  writeFont("txt.shx", ShxFontBytes::shapeFont({kInformation, {65, "A", {0x10}}}));
  writeFont("bigtest.shx", ShxFontBytes::bigFont({{0x81, 0x9F}}, 8, {{0x8140, "K", {7, 65}}}));
  const QvSmartPtr<QvDbDatabase> database = readDrawing(drawing);
  QvGiTextStyle style;
  style.putFontFileName(QvString(u"txt"));
  style.putBigFontFileName(QvString(u"bigtest.shx"));
  style.loadFonts(database.get());
  ASSERT_TRUE(style.bigFont);
  auto* bigFont = static_cast<QvShxBigFont*>(style.bigFont.get());
  EXPECT_EQ(bigFont->fileName(), QvString(u"bigtest.shx"));
  EXPECT_EQ(bigFont->mainFont(), style.font.get());
  EXPECT_TRUE(bigFont->isEscapeByte(0x81));
  // A big font that is missing is stood in for by the CJK face, which draws the
  // characters the shape font lacks.
  QvGiTextStyle missing;
  missing.putFontFileName(QvString(u"txt"));
  missing.putBigFontFileName(QvString(u"gbcbig.shx"));
  missing.loadFonts(database.get());
  ASSERT_TRUE(missing.bigFont);
  EXPECT_FALSE(missing.bigFont->isShxFont());
  EXPECT_TRUE(missing.font->isShxFont());
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(database.get());
  QvGePoint3d minimum, maximum, end;
  context.measureTextExtents(missing, u"\u4E2D\u6587", -1, false, false, minimum, maximum, &end);
  EXPECT_GT(maximum.x - minimum.x, missing.textSize);
  EXPECT_GT(maximum.y - minimum.y, 0.5 * missing.textSize);
  // Without the stand-in they are the shape font's question marks, narrower.
  QvGiTextStyle shapesOnly = missing;
  shapesOnly.bigFont = nullptr;
  QvGePoint3d questionEnd;
  context.measureTextExtents(shapesOnly, u"\u4E2D\u6587", -1, false, false, minimum, maximum, &questionEnd);
  EXPECT_LT(questionEnd.x, end.x);
  context.bindDatabase(nullptr);
}

TEST_F(FontServicesTest, TrueTypeStylesResolveToTheirStandIns)
{
  for (const char* drawing : {"2007/Arc.dxf", "2000/Leader.dxf"}) {
    SCOPED_TRACE(drawing);
    const QvSmartPtr<QvDbDatabase> database = readDrawing(sampleFile(drawing).string());
    const QvGiTextStyle style = styleOf(database.get(), u"Standard");
    ASSERT_TRUE(style.font);
    EXPECT_FALSE(style.font->isShxFont());
    EXPECT_EQ(style.font->above(), 1000.0);
    EXPECT_EQ(style.fontDescriptor.typeface.toUtf8(), "Liberation Sans");
    EXPECT_FALSE(style.bigFont);
  }
  // The same face is one font.
  const QvSmartPtr<QvDbDatabase> database = readDrawing(sampleFile("2007/Arc.dxf").string());
  EXPECT_EQ(styleOf(database.get(), u"Standard").font.get(), styleOf(database.get(), u"Annotative").font.get());
}

TEST_F(FontServicesTest, TextThroughADrawTakesTheStyleAndKeepsTheDrawsTraits)
{
  // "L": up the font's full height of 21, back down with the pen up, 10 along the baseline.
  const std::string drawing = copySample("example_2000.dxf");
  writeFont("txt.shx", ShxFontBytes::shapeFont({kInformation, {76, "L", {0xF4, 0x64, 2, 8, 0, 0xEB, 1, 0xA0}}}));
  const QvSmartPtr<QvDbDatabase> database = readDrawing(drawing);
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(database.get());
  const double k = 2.0 / 21.0;
  const double slant = 2.0 * std::tan(std::numbers::pi / 6.0);
  const struct
  {
    const char* name;
    double widthFactor;
    double obliqueAngle;
    bool backward;
    bool upsideDown;
    double thickness;
    QvGePoint3d minimum;
    QvGePoint3d maximum;
    double endX;
  } cases[] = {
      {"plain", 1.0, 0.0, false, false, 0.0, {0, 0, 0}, {10 * k, 2, 0}, 10 * k},
      {"wide", 3.0, 0.0, false, false, 0.0, {0, 0, 0}, {30 * k, 2, 0}, 30 * k},
      {"oblique", 1.0, std::numbers::pi / 6.0, false, false, 0.0, {0, 0, 0}, {slant, 2, 0}, 10 * k},
      {"too steep to slant", 1.0, 1.5, false, false, 0.0, {0, 0, 0}, {10 * k, 2, 0}, 10 * k},
      {"backward", 1.0, 0.0, true, false, 0.0, {-10 * k, 0, 0}, {0, 2, 0}, -10 * k},
      {"upside down", 1.0, 0.0, false, true, 0.0, {0, -2, 0}, {10 * k, 0, 0}, 10 * k},
      {"thick", 1.0, 0.0, false, false, 0.5, {0, 0, 0}, {10 * k, 2, 0.5}, 10 * k},
  };
  const QvDbObjectId linetype = database->databaseImpl()->linetypeByLayerId;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QvGiTextStyle style;
    style.set(QvString(u"txt"), QvString(), 2.0, c.widthFactor, c.obliqueAngle, 1.0, c.backward, c.upsideDown,
              false, false, false);
    QvGePoint3d end;
    DrawingProbe probe;
    probe.draw = [&](QvGiWorldDraw& draw) {
      QvGiSubEntityTraits& traits = draw.traitsInterface();
      traits.setLinetypeId(linetype);
      traits.setExtrusionDepth(c.thickness);
      // Drawn where a model transform puts the origin; the end comes back in world terms.
      draw.geometryInterface().pushModelMatrix(QvGeMatrix4x4::translationOf(QvGeVector3d(5, 0, 0)));
      end = context.drawTextThroughDraw(draw, u"L", -1, style, 0);
      draw.geometryInterface().popModelMatrix();
      EXPECT_EQ(traits.linetypeId(), linetype);
      EXPECT_EQ(traits.extrusionDepth(), c.thickness);
    };
    QvStaticRxObject<QvGiFastExtCalc> extents;
    extents.drawNested(&probe);
    QvGeExtents3d box;
    ASSERT_TRUE(extents.resultExtents(box));
    const QvGeVector3d shift(5, 0, 0);
    EXPECT_TRUE(box.minPoint().coincides(c.minimum + shift)) << box.minPoint().x << " " << box.minPoint().y;
    EXPECT_TRUE(box.maxPoint().coincides(c.maximum + shift)) << box.maxPoint().x << " " << box.maxPoint().y
                                                             << " " << box.maxPoint().z;
    EXPECT_TRUE(end.coincides(QvGePoint3d(5 + c.endX, 0, 0))) << end.x;
  }
  context.bindDatabase(nullptr);
}

TEST_F(FontServicesTest, AStyleRecordLoadsItsFontsOnceForItsNames)
{
  const QvSmartPtr<CountingHost> host = QvRxObjectImpl<CountingHost>::createObject();
  const QvSmartPtr<QvDbDatabase> database =
      host->readFile(QvString::fromUtf8(sampleFile("example_2000.dxf").string()), kShareDenyWrite, false, QvString());
  const QvDbObjectId id =
      open<QvDbSymbolTable>(database->databaseImpl()->textStyleTableId, kForRead)->getAt(u"Standard");
  QvGiTextStyle first;
  ASSERT_TRUE(giTextStyleFromRecordId(id, first));
  const int searches = host->searches;
  EXPECT_GT(searches, 0);
  QvGiTextStyle second;
  ASSERT_TRUE(giTextStyleFromRecordId(id, second));
  EXPECT_EQ(host->searches, searches);
  EXPECT_EQ(second.font.get(), first.font.get());
  EXPECT_EQ(second.loadedFontPath, first.loadedFontPath);
  EXPECT_TRUE(second.fontsLoaded());

  // New names are resolved again; the sizes always come from the record.
  {
    const QvSmartPtr<QvDbTextStyleTableRecord> record(kQvNoCheck, id.fetchObject(kForWrite).get());
    record->assignFontFile(QvString(u"romand"));
    record->setTextSize(3.0);
  }
  QvGiTextStyle renamed;
  ASSERT_TRUE(giTextStyleFromRecordId(id, renamed));
  EXPECT_GT(host->searches, searches);
  EXPECT_EQ(fileNameOf(renamed.loadedFontPath), "rowmand.jhf");
  EXPECT_EQ(renamed.textSize, 3.0);
}

TEST_F(FontServicesTest, ShapeFontGlyphsCarryTheExtrusionOfTheirText)
{
  // What glyphs reach a conveyor geometry: the extrusions of curves, and shells.
  struct Glyphs : QvGiEmptyGeometry
  {
    void emitPolyline(std::int32_t, const QvGePoint3d*, const QvGeVector3d*, const QvGeVector3d* extrusion,
                      std::int32_t) override
    {
      extrusions.push_back(extrusion ? *extrusion : QvGeVector3d());
    }
    void emitShell(std::int32_t, const QvGePoint3d*, std::int32_t, const std::int32_t*, const EdgeAttributes*,
                   const FaceAttributes*, const VertexAttributes*) override
    {
      ++shells;
    }
    std::vector<QvGeVector3d> extrusions;
    int shells = 0;
  };
  const std::string drawing = copySample("example_2000.dxf");
  writeFont("txt.shx", ShxFontBytes::shapeFont({kInformation, {76, "L", {0xF4, 0x64, 2, 8, 0, 0xEB, 1, 0xA0}}}));
  const QvSmartPtr<QvDbDatabase> database = readDrawing(drawing);
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(database.get());
  const QvGeVector3d extrusion(0, 0, 0.5);
  const QvGeVector3d u(2, 0, 0), v(0, 2, 0);

  QvGiTextStyle shapes;
  shapes.putFontFileName(QvString(u"txt"));
  Glyphs strokes;
  context.textToGeometry(strokes, QvGePoint3d::originPoint, u, v, u"L", -1, true, shapes, &extrusion);
  ASSERT_FALSE(strokes.extrusions.empty());
  for (const QvGeVector3d& carried : strokes.extrusions)
    EXPECT_TRUE(carried == extrusion) << carried.z;

  // Glyphs of a typeface are outlines and fills, drawn flat.
  QvGiTextStyle face;
  face.putTypeface(QvString(u"Arial"), false, false, 0, 0);
  Glyphs outlines;
  context.textToGeometry(outlines, QvGePoint3d::originPoint, u, v, u"L", -1, true, face, &extrusion);
  EXPECT_EQ(outlines.shells, 1);
  for (const QvGeVector3d& carried : outlines.extrusions)
    EXPECT_TRUE(carried.isZeroLength());
  context.bindDatabase(nullptr);
}
