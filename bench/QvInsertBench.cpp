#include "database/drawing/QvDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "QvBenchMeasures.h"
#include "QvBitmapFrame.h"
#include "viewer/ViewerHostAppServices.h"
#include "viewer/ViewerServices.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

// Block references drawn by the bitmap device at 1280 × 800: a generated R12 drawing of
// 100,000 inserts of a block of ten entities (lines, arcs, a circle and a closed
// polyline) on a grid, each turned and scaled a little. Reports the CPU seconds of the
// first frame (the layout helper fitted to the extents and its first update, which
// records every insert into the graphics cache) and the inserts drawn per CPU second.
// Run with QT_QPA_PLATFORM=offscreen where no display is there.

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr std::uint32_t kInserts = 100000;
constexpr std::uint32_t kGridWidth = 400;
constexpr double kSpacing = 12.0;

// The drawing's file, written once and removed at the end.
struct InsertDrawing
{
  std::filesystem::path path = std::filesystem::temp_directory_path() / "qvbench_inserts.dxf";

  InsertDrawing()
  {
    std::ofstream out(path);
    out << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nTEN\n70\n0\n10\n0.0\n20\n0.0\n";
    for (int i = 0; i < 6; ++i)
      out << "0\nLINE\n8\n0\n10\n" << i << ".0\n20\n0.0\n11\n" << i + 1 << ".0\n21\n4.0\n";
    out << "0\nARC\n8\n0\n10\n2.0\n20\n2.0\n40\n1.5\n50\n0.0\n51\n180.0\n"
        << "0\nARC\n8\n0\n10\n6.0\n20\n2.0\n40\n1.0\n50\n90.0\n51\n270.0\n"
        << "0\nCIRCLE\n8\n0\n62\n3\n10\n4.0\n20\n6.0\n40\n1.0\n"
        << "0\nPOLYLINE\n8\n0\n66\n1\n70\n1\n0\nVERTEX\n8\n0\n10\n0.0\n20\n0.0\n0\nVERTEX\n8\n0\n10\n8.0\n20\n0.0\n"
        << "0\nVERTEX\n8\n0\n10\n8.0\n20\n8.0\n0\nVERTEX\n8\n0\n10\n0.0\n20\n8.0\n0\nSEQEND\n8\n0\n"
        << "0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (std::uint32_t i = 0; i < kInserts; ++i)
      out << "0\nINSERT\n8\n0\n2\nTEN\n10\n" << double(i % kGridWidth) * kSpacing << "\n20\n"
          << double(i / kGridWidth) * kSpacing << "\n41\n" << 1.0 + 0.01 * (i % 7) << "\n42\n"
          << 1.0 + 0.01 * (i % 7) << "\n50\n" << double(i % 13) << "\n";
    out << "0\nENDSEC\n0\nEOF\n";
  }
  ~InsertDrawing() { std::filesystem::remove(path); }
};

void firstFrameOfInserts(benchmark::State& state, ViewerServices& services)
{
  const InsertDrawing file;
  double frameCpu = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    QvSmartPtr<QvDbDatabase> drawing = services.hostServices().readFile(
        QvString::fromUtf8(file.path.string()), kShareDenyWrite, false, QvString());
    state.ResumeTiming();
    const double started = processCpuSeconds();
    auto shown = std::make_unique<BitmapFrame>(drawing.get(), kWidth, kHeight);
    shown->helper->updateViews();
    frameCpu = processCpuSeconds() - started;
    state.PauseTiming();
    shown.reset();
    drawing = nullptr;
    state.ResumeTiming();
  }
  state.counters["frameCpuS"] = frameCpu;
  state.counters["insertsPerCpuS"] = frameCpu > 0.0 ? kInserts / frameCpu : 0.0;
}

}

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  QApplication application(argc, argv);
  // Holds the toolkit started for the whole program, as the viewer does.
  auto services = std::make_unique<ViewerServices>();
  benchmark::RegisterBenchmark("first_frame/bitmap/inserts_100000",
                               [&services](benchmark::State& state) { firstFrameOfInserts(state, *services); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  services.reset();
  return 0;
}
