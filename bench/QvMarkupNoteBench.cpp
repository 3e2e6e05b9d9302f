#include "QvBenchMeasures.h"
#include "QvTestSupport.h"
#include "viewer/CPQDwgCtrl.h"
#include "viewer/ViewerServices.h"
#include "viewer/markups/CPQMarkerText.h"
#include "viewer/markups/MarkupList.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>

// A text-box note of 1,000, 20,000 and 100,000 characters of ordinary words over
// 2000/Line.dwg in a shown control of 1280 × 800, its box 240 × 40 pixels (two rows
// show): the note's markup file read and its first paint; then a pan to and fro with its
// repaint, beside the same pan without the note. Reports wall and CPU seconds. Run with
// QT_QPA_PLATFORM=offscreen where no display is there.

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kPanPixels = 40;

std::string ordinaryWords(std::size_t characters)
{
  static const char* const kWords[] = {"the ", "valve ", "drawing ", "is ", "checked ", "against ", "a ", "pipe ", "and "};
  std::string text;
  for (std::size_t i = 0; text.size() < characters; ++i)
    text += kWords[(i * 7) % std::size(kWords)];
  text.resize(characters);
  return text;
}

// A control showing the sample drawing fitted to the window.
std::unique_ptr<CPQDwgCtrl> shownDrawing(benchmark::State& state)
{
  auto control = std::make_unique<CPQDwgCtrl>();
  control->resize(kWidth, kHeight);
  control->show();
  QCoreApplication::processEvents();
  if (control->OpenDwg(QString::fromStdString(sampleFile("2000/Line.dwg").string())) != 1)
    state.SkipWithError("2000/Line.dwg did not open");
  control->zoomExtents();
  return control;
}

// The markup file of the note alone, as the control writes it.
std::string noteFile(CPQDwgCtrl& control, std::size_t characters)
{
  auto note = std::make_unique<CPQMarkerText>();
  note->initFromWindowRect(500, 380, 740, 420);
  note->content = ordinaryWords(characters);
  note->setLayoutName(control.layoutName());
  control.markups().append(std::move(note));
  std::string text = control.markupsToText();
  control.markups().clear();
  return text;
}

void readAndFirstPaint(benchmark::State& state, std::size_t characters)
{
  const auto control = shownDrawing(state);
  const std::string file = noteFile(*control, characters);
  double readCpu = 0.0, paintCpu = 0.0, paintWall = 0.0;
  for (auto _ : state) {
    double started = processCpuSeconds();
    if (!control->markupsFromText(file))
      state.SkipWithError("the note's file was refused");
    readCpu += processCpuSeconds() - started;
    started = processCpuSeconds();
    const double startedWall = wallSeconds();
    control->repaint();
    paintCpu += processCpuSeconds() - started;
    paintWall += wallSeconds() - startedWall;
    state.PauseTiming();
    control->markups().clear();
    state.ResumeTiming();
  }
  const double runs = double(state.iterations());
  state.counters["readCpuMs"] = 1e3 * readCpu / runs;
  state.counters["firstPaintCpuMs"] = 1e3 * paintCpu / runs;
  state.counters["firstPaintWallMs"] = 1e3 * paintWall / runs;
}

// Pans by 40 pixels, one way and back in turn, each pan painted at once; no note for 0
// characters.
void panRepaint(benchmark::State& state, std::size_t characters)
{
  const auto control = shownDrawing(state);
  if (characters > 0 && !control->markupsFromText(noteFile(*control, characters)))
    state.SkipWithError("the note's file was refused");
  control->repaint();
  int direction = 1;
  const double started = processCpuSeconds();
  for (auto _ : state) {
    control->panByPixels(direction * kPanPixels, 0);
    control->repaint();
    direction = -direction;
  }
  state.counters["panCpuMs"] = 1e3 * (processCpuSeconds() - started) / double(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  QApplication application(argc, argv);
  // Holds the toolkit started for the whole program, as the viewer does.
  auto services = std::make_unique<ViewerServices>();
  benchmark::RegisterBenchmark("note_pan/0", [](benchmark::State& state) { panRepaint(state, 0); })
      ->Unit(benchmark::kMillisecond);
  for (const std::size_t characters : {1000u, 20000u, 100000u}) {
    const std::string size = std::to_string(characters);
    benchmark::RegisterBenchmark(("note_read_first_paint/" + size).c_str(),
                                 [characters](benchmark::State& state) { readAndFirstPaint(state, characters); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("note_pan/" + size).c_str(),
                                 [characters](benchmark::State& state) { panRepaint(state, characters); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  services.reset();
  return 0;
}
