#include "QvBenchMeasures.h"
#include "QvTestSupport.h"
#include "viewer/CPQDwgCtrl.h"
#include "viewer/ViewerServices.h"
#include "viewer/markups/CPQMarkerText.h"
#include "viewer/markups/MarkupList.h"
#include "viewer/markups/LongMarkupTexts.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <functional>
#include <memory>
#include <string>

// A text-box note of 1,000, 20,000 and 100,000 characters of ordinary words over
// 2000/Line.dwg in a shown control of 1280 × 800, its box 240 × 40 pixels (two rows
// show): the note's markup file read and its first paint; then a pan to and fro, and a
// zoom in and out, with their repaints, beside the same without the note. Then markup
// files of the reader's sizes: the hostile fixture whose angle mark's label is 160,000
// characters (beside it with the label of 6), and notes of one word of 2,000,000
// characters, of 400,000 words and of 300,000 row breaks, each read with its first
// paint, painted again and zoomed in and out. Reports wall and CPU seconds. Run with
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

// The markup file of a note of the text alone, as the control writes it.
std::string noteFile(CPQDwgCtrl& control, const std::string& content)
{
  auto note = std::make_unique<CPQMarkerText>();
  note->initFromWindowRect(500, 380, 740, 420);
  note->content = content;
  note->setLayoutName(control.layoutName());
  control.markups().append(std::move(note));
  std::string text = control.markupsToText();
  control.markups().clear();
  return text;
}

void readAndFirstPaint(benchmark::State& state, std::size_t characters)
{
  const auto control = shownDrawing(state);
  const std::string file = noteFile(*control, ordinaryWords(characters));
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

// Pans by 40 pixels, or zooms in, one way and back in turn, each painted at once; no
// note for 0 characters.
void moveRepaint(benchmark::State& state, std::size_t characters, bool zoom)
{
  const auto control = shownDrawing(state);
  if (characters > 0 && !control->markupsFromText(noteFile(*control, ordinaryWords(characters))))
    state.SkipWithError("the note's file was refused");
  control->repaint();
  bool there = true;
  const double started = processCpuSeconds();
  for (auto _ : state) {
    if (zoom)
      there ? control->zoomIn() : control->zoomOut();
    else
      control->panByPixels(there ? kPanPixels : -kPanPixels, 0);
    control->repaint();
    there = !there;
  }
  state.counters[zoom ? "zoomCpuMs" : "panCpuMs"] = 1e3 * (processCpuSeconds() - started) / double(state.iterations());
}

// A markup file read with its first paint, painted again, and zoomed in and out with
// their paints; none read for an empty file.
void longMarkupFile(benchmark::State& state, const std::function<std::string(CPQDwgCtrl&)>& fileOf)
{
  const auto control = shownDrawing(state);
  const std::string file = fileOf(*control);
  double readCpu = 0.0, paintCpu = 0.0, zoomCpu = 0.0;
  for (auto _ : state) {
    double started = processCpuSeconds();
    if (!file.empty() && !control->markupsFromText(file))
      state.SkipWithError("the markup file was refused");
    control->repaint();
    readCpu += processCpuSeconds() - started;
    started = processCpuSeconds();
    control->repaint();
    paintCpu += processCpuSeconds() - started;
    started = processCpuSeconds();
    control->zoomIn();
    control->repaint();
    control->zoomOut();
    control->repaint();
    zoomCpu += (processCpuSeconds() - started) / 2;
    state.PauseTiming();
    control->markups().clear();
    state.ResumeTiming();
  }
  const double runs = double(state.iterations());
  state.counters["readFirstPaintCpuMs"] = 1e3 * readCpu / runs;
  state.counters["paintCpuMs"] = 1e3 * paintCpu / runs;
  state.counters["zoomCpuMs"] = 1e3 * zoomCpu / runs;
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  QApplication application(argc, argv);
  // Holds the toolkit started for the whole program, as the viewer does.
  auto services = std::make_unique<ViewerServices>();
  for (const bool zoom : {false, true})
    benchmark::RegisterBenchmark(zoom ? "note_zoom/0" : "note_pan/0",
                                 [zoom](benchmark::State& state) { moveRepaint(state, 0, zoom); })
        ->Unit(benchmark::kMillisecond);
  for (const std::size_t characters : {1000u, 20000u, 100000u}) {
    const std::string size = std::to_string(characters);
    benchmark::RegisterBenchmark(("note_read_first_paint/" + size).c_str(),
                                 [characters](benchmark::State& state) { readAndFirstPaint(state, characters); })
        ->Unit(benchmark::kMillisecond);
    for (const bool zoom : {false, true})
      benchmark::RegisterBenchmark(((zoom ? "note_zoom/" : "note_pan/") + size).c_str(),
                                   [characters, zoom](benchmark::State& state) { moveRepaint(state, characters, zoom); })
          ->Unit(benchmark::kMillisecond);
  }
  const struct
  {
    const char* name;
    std::function<std::string(CPQDwgCtrl&)> fileOf;
  } longFiles[] = {
      {"none", [](CPQDwgCtrl&) { return std::string(); }},
      {"angle_label_6",
       [](CPQDwgCtrl&) {
         return withElementText(fileText(hostileFixture("mrk_angle_label_160k.mrk")), "TextContent", "90.000");
       }},
      {"angle_label_160k", [](CPQDwgCtrl&) { return fileText(hostileFixture("mrk_angle_label_160k.mrk")); }},
      {"note_word_2000000", [](CPQDwgCtrl& control) { return noteFile(control, std::string(2000000, 'x')); }},
      {"note_words_400000", [](CPQDwgCtrl& control) { return noteFile(control, repeatedText("word ", 400000)); }},
      {"note_breaks_300000", [](CPQDwgCtrl& control) { return noteFile(control, repeatedText("row \r\n", 300000)); }},
  };
  for (const auto& file : longFiles)
    benchmark::RegisterBenchmark((std::string("long_markup_file/") + file.name).c_str(),
                                 [fileOf = file.fileOf](benchmark::State& state) { longMarkupFile(state, fileOf); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  services.reset();
  return 0;
}
