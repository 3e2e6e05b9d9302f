#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiPdf.h"
#include "QvTestSupport.h"
#include "viewer/CPQDwgCtrl.h"
#include "viewer/ImageOutput.h"
#include "viewer/ViewerServices.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPageSize>
#include <QPdfWriter>

#include <filesystem>
#include <memory>
#include <string>

// Publishing example_2000.dwg: its extents fitted onto an A3 PDF page at 300 dpi, and
// written as a PNG of 4000 by 3000 pixels. Each reports the seconds of one output and the
// file's size. Run with QT_QPA_PLATFORM=offscreen where no display is there.

namespace {

// The sample open in a shown control, and the output file removed at the end.
struct Published
{
  CPQDwgCtrl control;
  std::filesystem::path path;

  explicit Published(const char* extension)
      : path(std::filesystem::temp_directory_path() / (std::string("qvbench_output") + extension))
  {
    control.resize(1280, 800);
    control.show();
    QCoreApplication::processEvents();
  }
  ~Published() { std::filesystem::remove(path); }
  bool open() { return control.OpenDwg(QString::fromStdString(sampleFile("example_2000.dwg").string())) == 1; }
  double megabytes() const
  {
    return std::filesystem::exists(path) ? double(std::filesystem::file_size(path)) / 1e6 : 0;
  }
};

void pdfA3(benchmark::State& state)
{
  Published published(".pdf");
  if (!published.open()) {
    state.SkipWithError("example_2000.dwg does not open");
    return;
  }
  ViewerSettings& settings = published.control.settings();
  settings.printFitToPaper = 1;
  settings.printArea = 1;
  settings.printMarkups = 0;
  for (auto _ : state) {
    QPdfWriter writer(QString::fromStdString(published.path.string()));
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A3));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    const HDC dc = CreatePageDC(&writer);
    published.control.beginPrinting();
    const bool printed =
        published.control.printToDc(dc, RECT{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)});
    published.control.endPrinting();
    DeleteDC(dc);
    if (!printed)
      state.SkipWithError("the page was not printed");
  }
  state.counters["fileMB"] = published.megabytes();
}

void png4000(benchmark::State& state)
{
  Published published(".png");
  if (!published.open()) {
    state.SkipWithError("example_2000.dwg does not open");
    return;
  }
  ImageOutputRequest request;
  request.path = QString::fromStdString(published.path.string());
  request.format = QvImageFormat::Png;
  request.width = 4000;
  request.height = 3000;
  for (auto _ : state) {
    const QString failure = writeDrawingImage(published.control, request);
    if (!failure.isEmpty())
      state.SkipWithError(failure.toStdString().c_str());
  }
  state.counters["fileMB"] = published.megabytes();
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  QApplication application(argc, argv);
  // Holds the toolkit started for the whole program, as the viewer does.
  auto services = std::make_unique<ViewerServices>();
  benchmark::RegisterBenchmark("output/pdf_a3_300dpi/example_2000", pdfA3)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RegisterBenchmark("output/png_4000x3000/example_2000", png4000)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
