#include "database/drawing/QvDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "graphics/gi/QvGiHLRemover.h"
#include "QvBitmapFrame.h"
#include "QvTestSupport.h"
#include "geometry/QvGeMatrix4x4.h"
#include "viewer/EntitySnapEngine.h"
#include "viewer/ViewerHostAppServices.h"
#include "viewer/ViewerServices.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

// Picking work measured apart from the tests. Hidden-line removal: 100,000 segments of
// up to 20 units under 10,000 triangles of up to 40 units, all in a 1000 × 1000 square
// at random depths, collected and processed by the hidden-line stage; reports segments
// per second. Pick-box selection: the 10 × 10 pixel box the snapping takes, run through
// the view's selection at points across a 1280 × 800 frame of example_2000.dwg; reports
// selections per second. Snap tests: the whole test a pointer move of a measuring command
// makes (the box's selection, then end, mid and centre points of what it picked) at
// points 20 pixels apart across the same frame; reports snap tests per second. Run with QT_QPA_PLATFORM=offscreen where no display is there.

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kSegments = 100000;
constexpr int kTriangles = 10000;

// Counts the pieces that reach it.
class PieceCounter : public QvGiEmptyGeometry
{
public:
  void emitPolyline(std::int32_t, const QvGePoint3d*, const QvGeVector3d*, const QvGeVector3d*, std::int32_t) override
  {
    ++pieces;
  }
  std::uint64_t pieces = 0;
};

void hiddenLineSegments(benchmark::State& state)
{
  std::mt19937 random(67);
  std::uniform_real_distribution<double> place(0.0, 1000.0);
  std::uniform_real_distribution<double> offset(-20.0, 20.0);
  std::uniform_real_distribution<double> depth(-100.0, 100.0);
  std::vector<QvGePoint3d> segments;
  for (int i = 0; i < kSegments; ++i) {
    const QvGePoint3d a(place(random), place(random), depth(random));
    segments.push_back(a);
    segments.push_back(QvGePoint3d(a.x + offset(random) / 2, a.y + offset(random) / 2, depth(random)));
  }
  std::vector<QvGePoint3d> triangles;
  for (int i = 0; i < kTriangles; ++i) {
    const QvGePoint3d a(place(random), place(random), depth(random));
    triangles.push_back(a);
    triangles.push_back(QvGePoint3d(a.x + offset(random), a.y + offset(random), depth(random)));
    triangles.push_back(QvGePoint3d(a.x + offset(random), a.y + offset(random), depth(random)));
  }
  // A vectorizer with nothing to draw stands for the stage's context.
  QvStaticRxObject<QvGiExtCalc> context;
  PieceCounter counter;
  const QvSmartPtr<QvGiHLRemover> stage = QvRxObjectImpl<QvGiHLRemover>::createObject();
  stage->attachContext(&context);
  stage->outputSide().setTarget(counter);
  stage->enable(true);
  for (auto _ : state) {
    for (int i = 0; i < kTriangles; ++i) {
      stage->setVertexData(3, &triangles[std::size_t(3 * i)], nullptr);
      stage->sinkTriangle(0, 1, 2, nullptr);
    }
    for (int i = 0; i < kSegments; ++i)
      stage->sinkPolyline(2, &segments[std::size_t(2 * i)]);
    stage->process();
  }
  state.SetItemsProcessed(state.iterations() * kSegments);
  state.counters["piecesPerRun"] = double(counter.pieces) / double(state.iterations());
}

class PickCount : public QvGiSelectionReactor
{
public:
  bool selected(const QvGiPathNode&) override
  {
    ++picked;
    return true;
  }
  std::uint64_t picked = 0;
};

void pickBoxSelections(benchmark::State& state, ViewerServices& services)
{
  QvSmartPtr<QvDbDatabase> drawing = services.hostServices().readFile(
      QvString::fromUtf8(sampleFile("example_2000.dwg").string()), kShareDenyWrite, false, QvString());
  BitmapFrame frame(drawing.get(), kWidth, kHeight);
  frame.helper->updateViews();
  const QvSmartPtr<QvGsBaseVectorizeView> view = frame.helper->activeView();
  PickCount count;
  std::int64_t boxes = 0;
  for (auto _ : state) {
    // A 16 × 10 raster of pointer positions over the frame.
    for (int y = 40; y < kHeight; y += 80)
      for (int x = 40; x < kWidth; x += 80) {
        const QvGePoint2d corners[] = {{double(x + 5), double(y - 5)}, {double(x - 5), double(y + 5)}};
        view->selectAt(corners, 2, count, 1);
        ++boxes;
      }
  }
  state.SetItemsProcessed(boxes);
  state.counters["picksPerBox"] = double(count.picked) / double(boxes);
}

void snapTests(benchmark::State& state, ViewerServices& services)
{
  QvSmartPtr<QvDbDatabase> drawing = services.hostServices().readFile(
      QvString::fromUtf8(sampleFile("example_2000.dwg").string()), kShareDenyWrite, false, QvString());
  BitmapFrame frame(drawing.get(), kWidth, kHeight);
  frame.helper->updateViews();
  const QvSmartPtr<QvGsBaseVectorizeView> view = frame.helper->activeView();
  const QvGeMatrix4x4 toDevice = view->worldToDeviceMatrix();
  const QvGeMatrix4x4 fromDevice = toDevice.inverseCopy();
  EntitySnapEngine engine(
      [&toDevice](const QvGePoint3d& point) {
        const QvGePoint3d onWindow = QvGePoint3d(point).applyMatrix(toDevice);
        return POINT{int(onWindow.x + 0.5), int(onWindow.y + 0.5)};
      },
      [&fromDevice](double x, double y) { return QvGePoint3d(x, y, 0.0).applyMatrix(fromDevice); });
  SnapState snap;
  snap.tolerance = QvGePoint3d(0, 3, 0).applyMatrix(fromDevice).distance(QvGePoint3d(0, 0, 0).applyMatrix(fromDevice));
  const QvDbObjectId layout = drawing->findLayoutNamed(drawing->findActiveLayoutName(true));
  std::int64_t tests = 0;
  std::int64_t found = 0;
  for (auto _ : state) {
    for (int y = 10; y < kHeight; y += 20)
      for (int x = 10; x < kWidth; x += 20) {
        found += engine.snapAt(view.get(), layout, RECT{x - 5, y - 5, x + 5, y + 5}, snap, HDC(0));
        ++tests;
      }
  }
  state.SetItemsProcessed(tests);
  state.counters["snapsPerTest"] = double(found) / double(tests);
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  QApplication application(argc, argv);
  auto services = std::make_unique<ViewerServices>();
  benchmark::RegisterBenchmark("hidden_lines/segments_100000_under_triangles_10000", hiddenLineSegments)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("pick_box/example_2000", [&services](benchmark::State& state) {
    pickBoxSelections(state, *services);
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("snap_tests/example_2000", [&services](benchmark::State& state) {
    snapTests(state, *services);
  })->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  services.reset();
  return 0;
}
