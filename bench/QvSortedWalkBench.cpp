#include "database/core/QvDbObjectIterator.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSortentsTable.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbLine.h"
#include "QvBenchToolkit.h"

#include <benchmark/benchmark.h>

#include <vector>

// Entities per second of the walk in draw order over a generated block of 1,000,000
// lines whose sort-ents table moves every tenth line in front of the one ten places
// earlier: the first walk builds the table's draw order, later walks reuse it.

namespace {

constexpr int kEntities = 1000000;
constexpr int kMovedEvery = 10;

QvDbObjectId generatedBlock(QvDbDatabase* drawing)
{
  const QvSmartPtr<QvDbSymbolTable> blocks(drawing->blockTableId().openObjectOrThrow(kForWrite));
  QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
  block->setName(u"ORDERED");
  const QvDbObjectId blockId = blocks->add(block.get());
  std::vector<QvDbObjectId> ids;
  ids.reserve(kEntities);
  for (int i = 0; i < kEntities; ++i)
    ids.push_back(block->appendEntity(QvDbLine::makeObject().get()));
  block->ensureExtensionDictionary();
  const QvSmartPtr<QvDbDictionary> dictionary(block->extensionDictionaryId().openObjectOrThrow(kForWrite));
  const QvSmartPtr<QvDbSortentsTable> table = QvDbSortentsTable::makeObject();
  for (int i = kMovedEvery; i < kEntities; i += kMovedEvery)
    table->sortentsImpl()->sortHandles.emplace(ids[i], ids[i - kMovedEvery].handleOf());
  table->sortentsImpl()->blockId = blockId;
  dictionary->putEntry(kSortentsEntryName, table.get());
  return blockId;
}

void walk(benchmark::State& state, const QvDbObjectId& blockId, bool firstWalk)
{
  const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbSortentsTable> table = QvDbSortentsTable::ofBlock(block.get(), kForRead);
  std::int64_t entities = 0;
  for (auto _ : state) {
    if (firstWalk)
      table->sortentsImpl()->drawOrder.clear();
    for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(true, true, true); !it->done(); it->step()) {
      benchmark::DoNotOptimize(it->objectId());
      ++entities;
    }
  }
  state.SetItemsProcessed(entities);
}

} // namespace

int main(int argc, char** argv)
{
  BenchDatabaseToolkit toolkit(&argc, argv);
  QvDbHostAppServices& host = toolkit.host();
  const QvSmartPtr<QvDbDatabase> drawing = host.makeDatabase(true, 0);
  const QvDbObjectId blockId = generatedBlock(drawing.get());
  benchmark::RegisterBenchmark("sortedwalk/1000000/first", [&](benchmark::State& state) {
    walk(state, blockId, true);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("sortedwalk/1000000/later", [&](benchmark::State& state) {
    walk(state, blockId, false);
  })->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
