#include "database/dictionaries/QvDbDictionary.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "DwfTestSupport.h"
#include "entities/QvDbPolyline.h"
#include "FinishesInTime.h"
#include "graphics/gi/QvGiLinetypeApplier.h"
#include "QvTestSupport.h"
#include "ScopedEnvironment.h"
#include "viewer/ViewerHostAppServices.h"
#include "views/QvDbLayout.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

// Damaged and hostile packages and streams end with a result code or the toolkit's
// error, or with the drawing read up to the damage; nothing else is written than the
// bounded temporary copy, which is gone afterwards.

namespace {

class DwfHostileInputTest : public DwfImportTest
{
protected:
  void SetUp() override
  {
    DwfImportTest::SetUp();
    std::filesystem::create_directory(m_temporary);
  }

  // The result code, or the error's code plus 1000.
  int outcome(const std::string& path)
  {
    try {
      return importFile(path);
    } catch (const QvError& error) {
      return 1000 + error.resultCode();
    }
  }
  int outcomeInTime(const std::string& path)
  {
    int result = -1;
    finishesInTime([&] { result = outcome(path); }, path.c_str());
    return result;
  }
  std::string package(const std::vector<PackageEntry>& entries)
  {
    const std::string path = m_folder.file("hostile.dwf");
    writeZip(path, entries);
    return path;
  }
  std::size_t temporaryFilesLeft() const
  {
    return std::size_t(
        std::distance(std::filesystem::directory_iterator(m_temporary), std::filesystem::directory_iterator()));
  }
  std::vector<std::string> polylinesOf(const std::string& layout)
  {
    std::vector<std::string> texts;
    for (const auto& entity : entitiesOf(layout))
      if (const auto* polyline = dynamic_cast<const QvDbPolyline*>(entity.get()))
        for (std::uint32_t i = 0; i < polyline->numVerts(); ++i)
          texts.push_back(std::to_string(polyline->pointAt2d(i).x) + "," + std::to_string(polyline->pointAt2d(i).y));
    return texts;
  }

  // The temporary copies go to a folder of the test's own.
  std::string m_temporary = m_folder.file("tmp");
  ScopedEnvironment m_tmpdir{"TMPDIR", m_temporary};
};

std::vector<PackageEntry> sheetWithStream(const std::string& stream)
{
  return packageEntries({{"Sheet", "com.example.dwf.ePlot", "Sheet", "", "", {stream}}});
}

TEST_F(DwfHostileInputTest, OversizedAndExplodingEntriesStopAtTheirLimits)
{
  const std::string polyline = W2dStream(true).polyline({{0, 0}, {10, 10}}).bytes();
  std::vector<PackageEntry> claimsFourGigabytes = sheetWithStream(polyline);
  claimsFourGigabytes.back().declaredSize = 0xFFFFFFF0u;
  // 64 MB of zeros claiming 1000 bytes: the copy stops at the claim.
  std::vector<PackageEntry> bomb = sheetWithStream(W2dStream(true).raw(std::string(64 << 20, '\0')).bytes());
  bomb.back().declaredSize = 1000;
  std::vector<PackageEntry> damagedManifest = sheetWithStream(polyline);
  damagedManifest.front().bytes.resize(damagedManifest.front().bytes.size() / 2);
  std::vector<PackageEntry> missingStream = sheetWithStream(polyline);
  missingStream.pop_back();
  struct Case
  {
    const char* what;
    std::vector<PackageEntry> entries;
    // What the error says after the package's path.
    std::string reason;
  };
  const std::string stream = "section0/graphics0.w2d";
  const Case cases[] = {
      {"an entry that claims 4 GB", claimsFourGigabytes, "the package entry " + stream + " is damaged"},
      {"a deflate bomb", bomb, "the package entry " + stream + " is damaged \\(at byte [0-9]+\\)"},
      {"a cut manifest", damagedManifest, "the package entry manifest.xml is no well-formed XML \\(line 4\\)"},
      {"a stream the manifest names but the archive lacks", missingStream,
       "the package entry " + stream + " is missing"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startAgain();
    const std::string path = package(c.entries);
    finishesInTime(
        [&] {
          try {
            importFile(path);
            ADD_FAILURE() << "imported";
          }
          catch (const QvError& error) {
            EXPECT_EQ(error.resultCode(), eFileInternalError);
            const std::string message = error.messageText().toUtf8();
            EXPECT_TRUE(std::regex_match(message, std::regex(".*" + path + ": " + c.reason))) << message;
          }
        },
        c.what);
    EXPECT_EQ(temporaryFilesLeft(), 0u);
  }
  // A sound package leaves no copy behind either.
  startAgain();
  EXPECT_EQ(outcomeInTime(package(sheetWithStream(polyline))), 0);
  EXPECT_EQ(temporaryFilesLeft(), 0u);
}

// A file the window cannot import is refused saying what is wrong and where: a file that
// is no DWF or W2D, one cut inside its header, a package cut before its directory.
TEST_F(DwfHostileInputTest, RefusedFilesSayWhatIsWrongAndWhere)
{
  const std::string cut = hostileFixture("refused_no_reason_dwf_cut_150.dwf");
  const std::string text = m_folder.write("notes.dwf", "Minutes of the meeting\nNothing was drawn.\n");
  const std::string header = m_folder.write("header.dwf", "(DWF V06");
  const struct
  {
    std::string path;
    int code;
    std::string message;
  } cases[] = {
      {cut, eFileInternalError,
       "File internal error " + cut + ": the package directory is missing or damaged (at byte 150)"},
      {text, eInvalidDrawing,
       "Invalid Drawing " + text + ": the file starts with neither a DWF nor a W2D header (at byte 0)"},
      {header, eEndOfFile, "Unexpected end of file " + header + ": the file ends inside its file header (at byte 8)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    startAgain();
    try {
      importDwfFile(*m_database, QvString::fromUtf8(c.path));
      ADD_FAILURE() << "imported";
    }
    catch (const QvError& error) {
      EXPECT_EQ(error.resultCode(), c.code);
      EXPECT_EQ(error.messageText().toUtf8(), c.message);
    }
  }
}

TEST_F(DwfHostileInputTest, DamagedStreamsKeepWhatCameBefore)
{
  const auto before = [](bool binary) { return W2dStream(binary).polyline({{0, 0}, {10, 10}}); };
  struct Case
  {
    const char* what;
    std::function<W2dStream(bool)> stream;
    std::size_t polylines;
  };
  const Case cases[] = {
      {"contour counts beyond the points",
       [&](bool binary) {
         return before(binary).contourSet({4, 4}, {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {1, 1}});
       },
       1},
      {"deep nesting of extended opcodes",
       [&](bool binary) {
         return before(binary).raw(std::string(100000, '(')).polyline({{0, 0}, {1, 1}});
       },
       1},
      {"a compressed run that expands beyond its limit",
       [&](bool binary) {
         return before(binary).compressed(std::string(80 << 20, ' ')).polyline({{0, 0}, {1, 1}});
       },
       1},
      {"a damaged compressed run",
       [&](bool binary) { return before(binary).binaryExtended(W2dReader::kCompressedRunOpcode, "not deflated"); }, 1},
      {"a binary extended opcode larger than the stream",
       [&](bool binary) { return before(binary).raw("{\xFF\xFF\xFF\x7F\x10"); }, 1},
      {"an unknown opcode",
       [&](bool binary) {
         return before(binary).raw("\x01").polyline({{0, 0}, {1, 1}});
       },
       1},
      {"an ellipse too flat to hold",
       [&](bool binary) {
         return before(binary).ellipse({0, 0}, 10000000, 1, 0, 0, 0).polyline({{0, 0}, {1, 1}});
       },
       2},
      {"a dash pattern of zero lengths",
       [&](bool binary) {
         return before(binary).extended("DashPattern 100 0 0").polyline({{0, 0}, {1, 1}});
       },
       2},
  };
  for (const Case& c : cases)
    for (const bool binary : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (binary ? ", binary" : ", ASCII"));
      startAgain();
      EXPECT_EQ(outcomeInTime(m_folder.write("stream.w2d", c.stream(binary).bytes())), 0);
      EXPECT_EQ(polylinesOf("Model").size(), 2 * c.polylines);
      // Every linetype made has dashes of finite length.
      for (const auto& entity : modelEntities()) {
        const QvSmartPtr<QvDbLinetypeTableRecord> linetype(entity->getLinetypeId().openObjectOrThrow(kForRead));
        EXPECT_TRUE(std::isfinite(linetype->patternLength()));
        for (int dash = 0; dash < linetype->numDashes(); ++dash)
          EXPECT_TRUE(std::isfinite(linetype->dashLengthAt(dash))) << linetype->getName().toUtf8();
      }
    }
}

TEST_F(DwfHostileInputTest, AStreamCutAnywhereReadsUpToTheCut)
{
  for (const bool binary : {false, true}) {
    W2dStream stream(binary);
    stream.extended("Layer 1 \"Walls\"")
        .colorIndex(3)
        .polyline({{0, 0}, {100, 50}})
        .polygon({{0, 0}, {50, 0}, {50, 50}});
    stream.contourSet({3}, {{0, 0}, {9, 0}, {9, 9}}).ellipse({20, 20}, 10, 5, 0, 100, 0).polymarker({{1, 1}});
    stream.extended("URL (0 \"http://a\" \"A\")").polyline({{0, 0}, {7, 7}});
    const std::string& bytes = stream.bytes();
    for (std::size_t length = 0; length < bytes.size(); ++length) {
      SCOPED_TRACE(length);
      startAgain();
      const int result = outcome(m_folder.write("cut.w2d", bytes.substr(0, length)));
      // Shorter than the header: the file error; else read up to the cut.
      EXPECT_EQ(result, length < 12 ? 1000 + eEndOfFile : 0);
    }
  }
}

TEST_F(DwfHostileInputTest, ExtentsAtTheLimitsAndEmptyExtentsMapToFinitePoints)
{
  struct Case
  {
    const char* what;
    W2dPoints points;
  };
  const Case cases[] = {
      {"extents at the 32-bit limits", {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}}},
      {"a single point", {{INT_MAX, INT_MIN}}},
      {"a vertical line", {{5, INT_MIN}, {5, INT_MAX}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startAgain();
    m_database->updateTILEMODE(false);
    ASSERT_EQ(outcome(m_folder.write("limits.w2d", W2dStream(false).polyline(c.points).bytes())), 0);
    const auto entities = entitiesOf("Layout1");
    ASSERT_EQ(entities.size(), 1u);
    const auto& polyline = dynamic_cast<const QvDbPolyline&>(*entities[0]);
    for (std::uint32_t i = 0; i < polyline.numVerts(); ++i) {
      const QvGePoint2d vertex = polyline.pointAt2d(i);
      EXPECT_TRUE(std::isfinite(vertex.x) && std::isfinite(vertex.y));
      // On the sheet's paper.
      EXPECT_GE(vertex.x, -1e-6);
      EXPECT_GE(vertex.y, -1e-6);
      EXPECT_LE(vertex.x, 420.0);
      EXPECT_LE(vertex.y, 420.0);
    }
  }
}

// The shared hostile files open and every layout draws: a hatch whose pattern lines
// each take the dash walker ends its dashes at its budget and draws the rest solid, and
// a sheet whose paper height is not a number gets the default paper.
TEST_F(DwfHostileInputTest, HostileFilesOpenAndEveryLayoutDraws)
{
  for (const char* name : {"hang_w2d_polygon_count.w2d", "hang_single_stream_chunkdel.dwf", "dwf_paper_nan.dwf"}) {
    SCOPED_TRACE(name);
    startAgain();
    EXPECT_EQ(outcomeInTime(hostileFixture(name)), 0);
    finishesInTime([&] { EXPECT_EQ(errorCodeOf([&] { drawEveryLayout(m_database.get()); }), eOk); }, name);
  }
  // The sheet of the paper "420 by nan" millimetres is a default sheet.
  const QvSmartPtr<QvDbDictionary> layouts(m_database->layoutDictionaryId(false).openObjectOrThrow(kForRead));
  int sheets = 0;
  for (QvSmartPtr<QvDbDictionaryIterator> it = layouts->makeIterator(false); !it->done(); it->next()) {
    const QvSmartPtr<QvDbLayout> layout = QvDbLayout::cast(it->getObject(kForRead).get());
    if (layout->getLayoutName() == u"Model")
      continue;
    ++sheets;
    double width = 0.0;
    double height = 0.0;
    layout->getPaperSize(width, height);
    EXPECT_TRUE(std::isfinite(width) && width > 0.0) << width;
    EXPECT_TRUE(std::isfinite(height) && height > 0.0) << height;
    const QvGePoint2d limits = layout->limitsMax();
    EXPECT_TRUE(std::isfinite(limits.x) && std::isfinite(limits.y));
  }
  EXPECT_GT(sheets, 0);
}

namespace {

// Counts the polylines that leave a linetype stage, a dash each; past the limit each one
// throws, which ends the drawing of the entity that makes it.
class DashCount : public QvGiEmptyGeometry
{
public:
  explicit DashCount(std::uint64_t limit)
      : m_limit(limit)
  {
  }
  void emitPolyline(std::int32_t, const QvGePoint3d*, const QvGeVector3d*, const QvGeVector3d*, std::int32_t) override
  {
    take();
  }
  void emitLwPolyline(const QvGiPolyline&, const QvGeMatrix4x4*, std::uint32_t, std::uint32_t) override { take(); }
  std::uint64_t count() const { return m_count; }

private:
  void take()
  {
    if (++m_count > m_limit)
      throw QvError(eOutOfRange);
  }
  std::uint64_t m_limit;
  std::uint64_t m_count = 0;
};

} // namespace

// The hang files opened as the window opens a DWF (into an imperial drawing, whose hatches
// dash their pattern lines far more finely than the metric drawings of the other tests)
// and shown as it shows them, on a device of a window's size: each hatch's dashes end at
// the budget of one entity and its other pattern lines draw solid. Without that bound the
// walk goes on for minutes; here the count ends it at once, past the bound.
TEST_F(DwfHostileInputTest, HangFilesDrawnAsTheWindowDrawsThemStayWithinTheDashBudget)
{
  // One entity's budget, and one solid stroke for each pattern line a hatch may have.
  const std::uint64_t bound =
      std::uint64_t(QvGiLinetypeApplier::kMaxEntityElements) + m_services.hostServices().hatchLineLimit();
  for (const char* name : {"hang_w2d_polygon_count.w2d", "hang_single_stream_chunkdel.dwf"}) {
    SCOPED_TRACE(name);
    startAsTheWindow();
    ASSERT_EQ(outcomeInTime(hostileFixture(name)), 0);
    DashCount dashes(bound);
    finishesInTime([&] { EXPECT_EQ(errorCodeOf([&] { drawCurrentLayout(m_database.get(), 1024, 768, &dashes); }), eOk); },
                   name);
    EXPECT_GT(dashes.count(), 500000u);
    EXPECT_LE(dashes.count(), bound);
  }
}

// Damaged copies of the test's packages and streams, bytes changed at random with a
// fixed seed: each ends with a result code, the toolkit's error or a partial drawing, and
// what was read draws without an error.
TEST_F(DwfHostileInputTest, MutatedPackagesAndStreamsEndCleanly)
{
  W2dStream stream(true);
  stream.extended("Layer 1 \"Walls\"").extended("Node 3 \"N\"").colorIndex(3).lineWeight(2);
  stream.polyline({{0, 0}, {100, 50}, {300, 20}}).polygon({{0, 0}, {50, 0}, {50, 50}});
  stream.contourSet({3, 3}, {{0, 0}, {9, 0}, {9, 9}, {1, 1}, {2, 1}, {2, 2}}).polytriangle({{0, 0}, {1, 5}, {5, 0}});
  stream.fill(true).ellipse({20, 20}, 10, 5, 0, 100, 300).fill(false).ellipse({0, 0}, 30, 30, 0, 0, 0);
  stream.compressed(W2dStream(true, "").polymarker({{1, 1}, {2, 2}}).bytes()).extended("Title \"T\"");
  const std::string ascii = W2dStream(false)
                                .extended("LinePattern Dashed")
                                .polyline({{0, 0}, {100, 50}})
                                .contourSet({3}, {{0, 0}, {9, 0}, {9, 9}})
                                .bytes();
  const std::string packagePath = m_folder.file("sound.dwf");
  writeZip(packagePath, packageEntries({{"A",
                                         "com.example.dwf.ePlot",
                                         "A",
                                         "",
                                         "units=\"mm\" width=\"420\" height=\"297\"",
                                         {stream.bytes(), ascii}}}));
  std::string packageBytes;
  {
    std::ifstream file(packagePath, std::ios::binary);
    packageBytes.assign(std::istreambuf_iterator<char>(file), {});
  }
  std::mt19937 random(87);
  const std::string binary = stream.bytes();
  for (const std::string* original : std::initializer_list<const std::string*>{&packageBytes, &binary, &ascii}) {
    for (int run = 0; run < 150; ++run) {
      std::string damaged = *original;
      const int changes = 1 + int(random() % 8);
      for (int i = 0; i < changes; ++i)
        damaged[random() % damaged.size()] = char(random());
      SCOPED_TRACE(run);
      startAgain();
      const int result = outcomeInTime(m_folder.write("damaged.dwf", damaged));
      EXPECT_TRUE(result == 0 || result == 1 || result == 3 || result > 1000) << result;
      // Every third copy is drawn as well: drawing each would take most of the program's time.
      if (run % 3 == 0)
        finishesInTime([&] { EXPECT_EQ(errorCodeOf([&] { drawEveryLayout(m_database.get()); }), eOk); },
                       "drawing a damaged package or stream");
    }
  }
  EXPECT_EQ(temporaryFilesLeft(), 0u);
}

// Text, image, view and viewport opcodes, sound and damaged at random with a fixed seed:
// each stream ends with a result code, the toolkit's error or a partial drawing.
TEST_F(DwfHostileInputTest, MutatedTextImageAndViewportStreamsEndCleanly)
{
  W2dImage rgb;
  rgb.format = W2dImage::Rgb;
  rgb.columns = 2;
  rgb.rows = 2;
  rgb.maxCorner = {40, 40};
  rgb.data.assign(12, 0x80);
  W2dImage bitonal = rgb;
  bitonal.format = W2dImage::Bitonal;
  bitonal.columns = 8;
  bitonal.colorMap = {0xFFFFFFFF, 0xFF000000};
  bitonal.data = {0x3C, 0x00};
  W2dImage group4 = bitonal;
  group4.format = W2dImage::Group4;
  group4.data = {0x2E, 0xE3, 0x00, 0x10, 0x01};
  W2dStream stream(true);
  stream.extended("Font (Name \"Arial\") (Height 100) (Spacing 2048) (Oblique 16202) (Flags 24)");
  stream.extended("Text 10,10 \"Spaced\"").extended("Font (Flags 8192) (Height 0)");
  stream.extended("Text 0,0 \"Fitted\" (Bounds 0,0 100,0 100,20 0,20)");
  stream.image(rgb).image(bitonal).image(group4);
  stream.extended("Viewport \"V\" (Contour 2 4 3 0,0 200,0 200,100 0,100 0,0 9,0 0,9)");
  stream.polyline({{0, 0}, {100, 50}}).extended("View 0,0 200,100").extended("NamedView 0,0 50,50 \"N\"");
  stream.extended("Viewport \"W\"").polyline({{5, 5}, {60, 60}});
  const std::string sound = stream.bytes();
  startAgain();
  ASSERT_EQ(outcomeInTime(m_folder.write("sound.w2d", sound)), 0);
  std::mt19937 random(88);
  for (int run = 0; run < 200; ++run) {
    std::string damaged = sound;
    const int changes = 1 + int(random() % 8);
    for (int i = 0; i < changes; ++i)
      damaged[random() % damaged.size()] = char(random());
    SCOPED_TRACE(run);
    startAgain();
    const int result = outcomeInTime(m_folder.write("damaged.w2d", damaged));
    EXPECT_TRUE(result == 0 || result == 3 || result > 1000) << result;
  }
}

// Model sections' W3D streams, sound and damaged at random with a fixed seed: each ends
// with a result code, the toolkit's error or a partial drawing.
TEST_F(DwfHostileInputTest, MutatedW3dStreamsEndCleanly)
{
  W3dStream stream;
  stream.open("?Include Library/bracket")
      .shell({{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 3, 0}, {-1, 1, 0}}, {5, 0, 1, 2, 3, 4, 4, 0, 1, 2, 3, 3, 2, 3, 4},
             {{1, {1, 0, 0.5f}}});
  stream.close().open("model").color(5, 10, 20, 30).matrix({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1});
  stream.reference("?Include Library/bracket").line({0, 0, 0}, {1, 1, 1}).polypoint({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  stream.circle('C', {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}).circle('c', {0, 2, 0}, {-2, 0, 0}, {0, -2, 0});
  stream.ellipse('E', {0, 0, 0}, {2, 0, 0}, {0, 1, 0}).ellipse('e', {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, 0.25f, 0.5f);
  stream.camera({{0, 0, 10}, {0, 0, 0}, {0, 1, 0}, 20, 10, false, "Top"});
  stream.camera({{0, -5, 0}, {}, {0, 0, 1}, 4, 3, true, ""});
  W3dTextFont font;
  font.mask = W3dTextFont::kNames | W3dTextFont::kSize | W3dTextFont::kRotation | W3dTextFont::kUnderline;
  font.names = "Arial";
  font.size = 2;
  font.rotation = 30;
  stream.textFont(font).text({1, 1, 0}, "W3D").text({2, 2, 0}, std::string("A\0", 2), 5);
  stream.nurbsCurve({W3dNurbsCurve::kWeights, 2, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {1, 2, 1}, {}});
  stream.open("model/child").reference("?Include Library/bracket").close().close();
  m_importW3d = true;
  const std::string path = m_folder.file("model.dwf");
  writeZip(path, modelPackageEntries(stream.bytes()));
  ASSERT_EQ(outcomeInTime(path), 0);
  std::mt19937 random(89);
  for (int run = 0; run < 200; ++run) {
    std::string damaged = stream.bytes();
    const int changes = 1 + int(random() % 8);
    for (int i = 0; i < changes; ++i)
      damaged[random() % damaged.size()] = char(random());
    SCOPED_TRACE(run);
    startAgain();
    m_importW3d = true;
    writeZip(path, modelPackageEntries(damaged));
    const int result = outcomeInTime(path);
    EXPECT_TRUE(result == 0 || result == eInvalidInput || result > 1000) << result;
  }
}

} // namespace
