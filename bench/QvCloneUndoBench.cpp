#include "database/conversion/QvDbCloneFilers.h"
#include "database/conversion/QvDbIdMapping.h"
#include "database/core/QvDbObjectIterator.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/filers/QvDbUndoFiler.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbLine.h"
#include "QvBenchToolkit.h"

#include <benchmark/benchmark.h>

#include <vector>

// Objects deep-cloned per second from a generated block of 100,000 lines (each clone
// through its filer, then the translation of the clones' references), and undo records
// per second: 100,000 full copies of those lines recorded, then recorded and undone.

namespace {

constexpr int kLines = 100000;

std::vector<QvDbObjectId> generatedLines(QvDbDatabase* drawing)
{
  const QvSmartPtr<QvDbSymbolTable> blocks(drawing->blockTableId().openObjectOrThrow(kForWrite));
  QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
  block->setName(u"LINES");
  blocks->add(block.get());
  std::vector<QvDbObjectId> ids;
  ids.reserve(kLines);
  for (int i = 0; i < kLines; ++i) {
    QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
    line->putEndPoint(QvGePoint3d(i, 1, 0));
    ids.push_back(block->appendEntity(line.get()));
  }
  return ids;
}

void deepClone(benchmark::State& state, QvDbDatabase* drawing, const std::vector<QvDbObjectId>& lines)
{
  std::int64_t objects = 0;
  for (auto _ : state) {
    QvStaticRxObject<QvDbIdMappingImpl> mapping(drawing, drawing, kCloneExplode);
    for (const QvDbObjectId& id : lines)
      benchmark::DoNotOptimize(id.openObjectOrThrow(kForRead)->deepCloneInto(mapping));
    QvDbXlateFiler::processIdMap(mapping);
    objects += std::int64_t(lines.size());
  }
  state.SetItemsProcessed(objects);
}

void undoRecords(benchmark::State& state, QvDbDatabase* drawing, const std::vector<QvDbObjectId>& lines, bool undo)
{
  std::int64_t records = 0;
  for (auto _ : state) {
    const QvSmartPtr<QvDbUndoFiler> filer = QvRxObjectImpl<QvDbUndoFiler>::createObject(drawing);
    filer->beginTransactionLevel(1);
    for (const QvDbObjectId& id : lines)
      filer->beginObjectRecord(id.openObjectOrThrow(kForRead).get(), true);
    if (undo)
      filer->undoToTransactionLevel(1);
    records += std::int64_t(lines.size());
  }
  state.SetItemsProcessed(records);
}

} // namespace

int main(int argc, char** argv)
{
  BenchDatabaseToolkit toolkit(&argc, argv);
  QvDbHostAppServices& host = toolkit.host();
  const QvSmartPtr<QvDbDatabase> drawing = host.makeDatabase(true, 0);
  const std::vector<QvDbObjectId> lines = generatedLines(drawing.get());
  benchmark::RegisterBenchmark("clone/deep/100000",
                               [&](benchmark::State& state) { deepClone(state, drawing.get(), lines); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RegisterBenchmark("undo/record/100000", [&](benchmark::State& state) {
    undoRecords(state, drawing.get(), lines, false);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("undo/recordandundo/100000", [&](benchmark::State& state) {
    undoRecords(state, drawing.get(), lines, true);
  })->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
