// Speed of the DWF import: W2D opcodes and MB per second over a generated stream of
// about 10 MB, read alone and imported with both passes; the time to open a package of
// 50 sheets; image bytes decoded per second into the bytes a definition keeps.
#include "DwfTestSupport.h"
#include "QvBitmapFrame.h"
#include "database/core/QvDbObjectIterator.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/text/QvDbText.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "import/dwf/DwfImages.h"

#include "viewer/ViewerHostAppServices.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <optional>
#include <string>

namespace {

// An importer of the file into the drawing.
QvSmartPtr<QvDwfImport> importerOf(QvDbDatabase* database, const std::string& path)
{
  QvSmartPtr<QvDwfImport> importer = createDwfImporter();
  importer->properties()->setItem(u"Database", database);
  QvSmartPtr<QvRxVariant> value = QvRxObjectImpl<QvRxVariant>::createObject();
  value->storeString(QvString::fromUtf8(path));
  importer->properties()->setItem(u"DwfPath", value.get());
  return importer;
}

// Times the file's import into a new drawing (its 3D streams too when asked), each made
// and let go untimed.
void timeImports(benchmark::State& state, ViewerServices& services, const std::string& path, bool withW3d = false)
{
  for (auto _ : state) {
    state.PauseTiming();
    QvSmartPtr<QvDbDatabase> database = services.hostServices().makeDatabase(true, 1);
    QvSmartPtr<QvDwfImport> importer = importerOf(database.get(), path);
    if (withW3d) {
      QvSmartPtr<QvRxVariant> importW3d = QvRxObjectImpl<QvRxVariant>::createObject();
      importW3d->storeBool(true);
      importer->properties()->setItem(u"ImportW3d", importW3d.get());
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(importer->import());
    state.PauseTiming();
    importer = nullptr;
    database = nullptr;
    state.ResumeTiming();
  }
}

constexpr std::size_t kStreamBytes = 10 * 1024 * 1024;

// Polylines, polygons, markers, ellipses and attribute changes in binary opcodes, the
// mix a plotted sheet carries, repeated to the size.
std::string generatedStream(std::size_t size)
{
  W2dStream stream(true);
  for (std::int32_t i = 0; stream.bytes().size() < size; ++i) {
    const std::int32_t x = (i * 37) % 100000;
    const std::int32_t y = (i * 91) % 70000;
    stream.colorIndex(1 + i % 250);
    stream.polyline({{x, y}, {x + 120, y + 40}, {x + 300, y - 20}, {x + 310, y + 500}});
    if (i % 4 == 0)
      stream.polygon({{x, y}, {x + 50, y}, {x + 50, y + 50}, {x, y + 50}});
    if (i % 8 == 0)
      stream.ellipse({x, y}, 200, 100, 0, 0, 1000);
    if (i % 16 == 0)
      stream.polymarker({{x, y}, {x + 5, y + 5}});
  }
  return stream.bytes();
}

void countingActions(benchmark::State& state, const std::string& bytes)
{
  W2dActions actions;
  std::uint64_t opcodes = 0;
  for (auto _ : state) {
    W2dReader reader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), actions);
    benchmark::DoNotOptimize(reader.readAll());
    opcodes += reader.opcodeCount();
  }
  state.counters["opcodes/s"] = benchmark::Counter(double(opcodes), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

void BM_W2dReadOnly(benchmark::State& state)
{
  static const std::string bytes = generatedStream(kStreamBytes);
  countingActions(state, bytes);
}
BENCHMARK(BM_W2dReadOnly)->Unit(benchmark::kMillisecond);

// Both passes into a new drawing: the measuring pass and the creating pass.
void BM_W2dImport(benchmark::State& state)
{
  static const std::string bytes = generatedStream(kStreamBytes);
  ViewerServices services;
  TempFolder folder;
  const std::string path = folder.write("bench.w2d", bytes);
  W2dActions counter;
  W2dReader counting(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), counter);
  counting.readAll();
  timeImports(state, services, path);
  const double opcodes = 2.0 * double(counting.opcodeCount()) * double(state.iterations());
  state.counters["opcodes/s"] = benchmark::Counter(opcodes, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_W2dImport)->Unit(benchmark::kMillisecond)->Iterations(3);

// A package of 50 sheets, each a small plotted plan, opened into a new drawing.
void BM_Open50SheetPackage(benchmark::State& state)
{
  ViewerServices services;
  TempFolder folder;
  std::vector<SheetFixture> sheets;
  const std::string sheetStream = generatedStream(64 * 1024);
  for (int i = 0; i < 50; ++i)
    sheets.push_back({"Sheet" + std::to_string(i),
                      "com.example.dwf.ePlot",
                      "Sheet " + std::to_string(i),
                      "",
                      "units=\"mm\" width=\"420\" height=\"297\" color=\"255 255 255\"",
                      {sheetStream}});
  const std::string path = folder.file("fifty.dwf");
  writeZip(path, packageEntries(sheets));
  timeImports(state, services, path);
}
BENCHMARK(BM_Open50SheetPackage)->Unit(benchmark::kMillisecond)->Iterations(3);

// A sheet of the generated stream drawn at 1280 by 800 as it opens, without (0) and with
// (1) a text of 1,000,000 characters fitted into bounds a tenth of the sheet wide.
void BM_W2dFittedTextDraw(benchmark::State& state)
{
  W2dStream stream(true);
  stream.raw(generatedStream(64 * 1024).substr(12));
  if (state.range(0) != 0) {
    stream.extended("Font (Name \"Arial\") (Height 100) (Flags 8192)");
    stream.extended("Text 0,0 \"" + std::string(1000000, 'x') + "\" (Bounds 0,0 10000,0 10000,200 0,200)");
  }
  ViewerServices services;
  TempFolder folder;
  const std::string path = folder.write("sheet.w2d", stream.bytes());
  QvSmartPtr<QvDbDatabase> database = services.hostServices().makeDatabase(true, 1);
  importerOf(database.get(), path)->import();
  for (auto _ : state)
    drawCurrentLayout(database.get(), 1280, 800);
}
BENCHMARK(BM_W2dFittedTextDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// The sheet of the generated stream with a text fitted into bounds from (0, 0), 200 high:
// 1,000,000 characters a tenth of the sheet wide, or one character a ten-thousandth.
std::string fittedTextSheet(bool longText)
{
  W2dStream stream(true);
  stream.raw(generatedStream(64 * 1024).substr(12));
  stream.extended("Font (Name \"Arial\") (Height 100) (Flags 8192)");
  stream.extended(longText ? "Text 0,0 \"" + std::string(1000000, 'x') + "\" (Bounds 0,0 10000,0 10000,200 0,200)"
                        : std::string("Text 0,0 \"x\" (Bounds 0,0 10,0 10,200 0,200)"));
  return stream.bytes();
}

// A sheet of fittedTextSheet opened and shown at 1280 by 800 on a bitmap device, zoomed
// to its extents as it opens.
class ShownSheet
{
public:
  explicit ShownSheet(bool longText)
      : m_path(m_folder.write("sheet.w2d", fittedTextSheet(longText)))
      , m_database(m_services.hostServices().makeDatabase(true, 1))
  {
    importerOf(m_database.get(), m_path)->import();
    m_frame.emplace(m_database.get(), 1280, 800);
    m_frame->helper->updateViews();
  }

  void paint()
  {
    m_frame->helper->invalidateAll();
    m_frame->helper->updateViews();
  }
  // The field the sheet opened with, divided by the zoom, about the text's start; painted
  // when asked.
  void placeCamera(double zoom, bool painted)
  {
    QvGsBaseVectorizeView& view = *m_frame->helper->activeView();
    if (m_field.x == 0.0)
      lookAtTextStart(view);
    view.setCamera(m_target + (view.cameraPosition() - view.cameraTarget()), m_target, view.cameraUp(),
                   m_field.x / zoom, m_field.y / zoom, 0);
    if (painted)
      m_frame->helper->updateViews();
  }

private:
  void lookAtTextStart(const QvGsBaseVectorizeView& view)
  {
    m_field = QvGePoint2d(view.viewFieldWidth(), view.viewFieldHeight());
    const QvSmartPtr<QvDbBlockTableRecord> model(m_database->modelSpaceRecordId().openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbObjectIterator> it = model->makeEntityIterator(); !it->done(); it->step()) {
      const QvSmartPtr<QvDbEntity> entity = it->entity(kForRead);
      if (const auto* text = dynamic_cast<const QvDbText*>(entity.get()))
        m_target = text->positionPoint();
    }
  }

  ViewerServices m_services;
  TempFolder m_folder;
  std::string m_path;
  QvSmartPtr<QvDbDatabase> m_database;
  std::optional<BitmapFrame> m_frame;
  QvGePoint3d m_target;
  QvGePoint2d m_field;
};

// fittedTextSheet with a short (0) or a long (1) text opened.
void BM_W2dFittedTextOpen(benchmark::State& state)
{
  ViewerServices services;
  TempFolder folder;
  timeImports(state, services, folder.write("sheet.w2d", fittedTextSheet(state.range(0) != 0)));
}
BENCHMARK(BM_W2dFittedTextOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// fittedTextSheet with a short (0) or a long (1) text painted again as it opened.
void BM_W2dFittedTextPaint(benchmark::State& state)
{
  ShownSheet sheet(state.range(0) != 0);
  for (auto _ : state)
    sheet.paint();
}
BENCHMARK(BM_W2dFittedTextPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// fittedTextSheet with a short (0) or a long (1) text zoomed in from the view it opened
// with by the second argument about the text's start, which the view then centres: by 10
// the long text's glyphs are still far under a pixel wide, by 100,000 about ten pixels,
// and both times the text runs beyond the view's right edge.
void BM_W2dFittedTextZoomIn(benchmark::State& state)
{
  ShownSheet sheet(state.range(0) != 0);
  for (auto _ : state) {
    sheet.placeCamera(1.0, false);
    sheet.placeCamera(double(state.range(1)), true);
  }
}
BENCHMARK(BM_W2dFittedTextZoomIn)
    ->Args({0, 10})
    ->Args({1, 10})
    ->Args({0, 100000})
    ->Args({1, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A 1024 by 1024 image of each raw format, its data turned into the BMP it is kept as.
void BM_W2dImageDecode(benchmark::State& state)
{
  W2dImage image;
  image.format = std::uint8_t(state.range(0));
  image.columns = 1024;
  image.rows = 1024;
  const std::size_t rowBytes = image.format == W2dImage::Bitonal ? 128 : image.format == W2dImage::Rgb ? 3072 : 1024;
  image.data.resize(rowBytes * image.rows);
  for (std::size_t i = 0; i < image.data.size(); ++i)
    image.data[i] = std::uint8_t(i * 131 + i / 977);
  if (image.hasColorMap())
    image.colorMap.assign(image.format == W2dImage::Bitonal ? 2 : 256, 0xFF808080);
  for (auto _ : state)
    benchmark::DoNotOptimize(encodeW2dImage(image));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(image.data.size()));
}
BENCHMARK(BM_W2dImageDecode)
    ->Arg(W2dImage::Rgb)
    ->Arg(W2dImage::Mapped)
    ->Arg(W2dImage::Bitonal)
    ->Unit(benchmark::kMillisecond);

// A model section's W3D shell of a 100 by 100 grid of points in triangles, imported with
// "ImportW3d" set into a new drawing.
void BM_W3dShellImport(benchmark::State& state)
{
  constexpr int kSide = 100;
  std::vector<W3dPoint> points;
  std::vector<std::int32_t> faces;
  for (int row = 0; row < kSide; ++row)
    for (int column = 0; column < kSide; ++column)
      points.push_back({float(column), float(row), float((row * column) % 7)});
  for (int row = 0; row + 1 < kSide; ++row)
    for (int column = 0; column + 1 < kSide; ++column) {
      const std::int32_t corner = row * kSide + column;
      faces.insert(faces.end(),
                   {3, corner, corner + 1, corner + kSide + 1, 3, corner, corner + kSide + 1, corner + kSide});
    }
  const std::int64_t triangles = std::int64_t(faces.size() / 4);
  W3dStream stream;
  stream.open("grid").shell(points, faces).close();
  ViewerServices services;
  TempFolder folder;
  const std::string path = folder.file("model.dwf");
  writeZip(path, modelPackageEntries(stream.bytes()));
  timeImports(state, services, path, true);
  state.counters["triangles/s"] =
      benchmark::Counter(double(triangles * std::int64_t(state.iterations())), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_W3dShellImport)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
