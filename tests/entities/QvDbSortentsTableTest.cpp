#include "database/core/QvDbAuditInfo.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/tables/QvDbSortedEntitiesIterator.h"
#include "database/tables/QvDbSortentsTable.h"
#include "entities/QvDbLine.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "EntityTestSupport.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

// The draw order of blocks: the sort-ents table read from DWG and DXF samples and
// written back, the sorted walk over it, its seek and its audit.

namespace {

using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// The table's pairs as (entity handle, sort handle).
Pairs handlePairs(const QvDbSortentsTable* table)
{
  Pairs pairs;
  for (const auto& [id, sortHandle] : table->sortHandles())
    pairs.emplace_back(id.handleOf().value(), sortHandle.value());
  return pairs;
}

std::vector<QvDbObjectId> walk(const QvDbBlockTableRecord* block, bool forward, bool skipErased)
{
  std::vector<QvDbObjectId> ids;
  for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(forward, skipErased, true); !it->done();
       it->step(forward, skipErased))
    ids.push_back(it->objectId());
  return ids;
}

// The sort-ents tables of the drawing's blocks, by block.
std::vector<std::pair<QvDbObjectId, QvSmartPtr<QvDbSortentsTable>>> sortentsTables(QvDbDatabase* drawing)
{
  std::vector<std::pair<QvDbObjectId, QvSmartPtr<QvDbSortentsTable>>> tables;
  const QvSmartPtr<QvDbSymbolTable> blocks(drawing->blockTableId().openObjectOrThrow(kForRead));
  for (const QvDbObjectId& blockId : blocks->recordIds()) {
    const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForRead));
    if (QvSmartPtr<QvDbSortentsTable> table = QvDbSortentsTable::ofBlock(block.get(), kForRead))
      tables.emplace_back(blockId, table);
  }
  return tables;
}

// Records the entities a block draws, in the order they reach it.
class OrderVectorizer : public QvStaticRxObject<QvGiBaseVectorizer>
{
public:
  bool drawNested(const QvGiDrawable* drawable) override
  {
    if (m_depth == 1)
      if (const QvDbObject* object = dynamic_cast<const QvDbObject*>(drawable))
        drawn.push_back(object->selfId());
    ++m_depth;
    const bool done = QvStaticRxObject<QvGiBaseVectorizer>::drawNested(drawable);
    --m_depth;
    return done;
  }
  std::vector<QvDbObjectId> drawn;

private:
  int m_depth = 0;
};

class SortentsTableTest : public EntityTest
{
protected:
  // A new block of new lines; answers the lines' ids.
  std::vector<QvDbObjectId> addLines(int count, const char16_t* name = u"B")
  {
    const QvSmartPtr<QvDbSymbolTable> blocks(m_database->blockTableId().openObjectOrThrow(kForWrite));
    QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
    block->setName(name);
    m_blockId = blocks->add(block.get());
    std::vector<QvDbObjectId> ids;
    for (int i = 0; i < count; ++i)
      ids.push_back(block->appendEntity(QvDbLine::makeObject().get()));
    return ids;
  }
  // The block's table, made and entered with the pairs when missing.
  QvSmartPtr<QvDbSortentsTable> tableWith(const std::vector<std::pair<QvDbObjectId, std::uint64_t>>& pairs)
  {
    QvSmartPtr<QvDbBlockTableRecord> block(m_blockId.openObjectOrThrow(kForWrite));
    block->ensureExtensionDictionary();
    QvSmartPtr<QvDbDictionary> dictionary(block->extensionDictionaryId().openObjectOrThrow(kForWrite));
    QvSmartPtr<QvDbSortentsTable> table = QvDbSortentsTable::makeObject();
    table->sortentsImpl()->blockId = m_blockId;
    for (const auto& [id, handle] : pairs)
      table->sortentsImpl()->sortHandles.emplace(id, handle);
    dictionary->putEntry(kSortentsEntryName, table.get());
    return table;
  }
  QvSmartPtr<QvDbBlockTableRecord> block()
  {
    return QvSmartPtr<QvDbBlockTableRecord>(m_blockId.openObjectOrThrow(kForRead));
  }

  QvDbObjectId m_blockId;
};

// DWG and DXF samples load their tables as sort-ents tables; the twins agree pair for
// pair, and every sorted walk is the order of ascending sort handles.
TEST_F(SortentsTableTest, SampleTablesLoadAndOrderTheirBlocks)
{
  std::map<std::string, Pairs> pairsOf;
  for (const char* name : {"2000/PolyLine2D.dwg", "2000/PolyLine2D.dxf", "2004/HatchG.dwg"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(name);
    ASSERT_TRUE(drawing);
    const auto tables = sortentsTables(drawing.get());
    ASSERT_FALSE(tables.empty());
    for (const auto& [blockId, table] : tables) {
      EXPECT_EQ(table->ownerBlockId(), blockId);
      pairsOf[name] = handlePairs(table.get());
      std::map<QvDbObjectId, std::uint64_t> moved;
      for (const auto& [id, sortHandle] : table->sortHandles())
        moved[id] = sortHandle.value();
      const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForRead));
      std::vector<std::pair<std::uint64_t, std::uint64_t>> expected;
      for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step()) {
        const std::uint64_t own = it->objectId().handleOf().value();
        const auto found = moved.find(it->objectId());
        expected.emplace_back(found != moved.end() ? found->second : own, own);
      }
      std::sort(expected.begin(), expected.end());
      std::vector<std::pair<std::uint64_t, std::uint64_t>> walked;
      for (const QvDbObjectId& id : walk(block.get(), true, true)) {
        const auto found = moved.find(id);
        walked.emplace_back(found != moved.end() ? found->second : id.handleOf().value(), id.handleOf().value());
      }
      EXPECT_EQ(walked, expected);
    }
  }
  EXPECT_EQ(pairsOf["2000/PolyLine2D.dwg"], pairsOf["2000/PolyLine2D.dxf"]);
  EXPECT_FALSE(pairsOf["2004/HatchG.dwg"].empty());
  // The DXF twin's pair without an entity is kept.
  EXPECT_EQ(pairsOf["2000/PolyLine2D.dxf"], (Pairs{{0, 0x237}}));
}

// The table's pairs, written through DWG and DXF and read back, are the same.
TEST_F(SortentsTableTest, DwgAndDxfWriteAndReadTheSamePairs)
{
  const std::vector<QvDbObjectId> ids = addLines(3);
  // A table of no dictionary: the test's DWG stream keeps references in their place,
  // which the reactor of an owner dictionary would not survive.
  const QvSmartPtr<QvDbSortentsTable> table = QvDbSortentsTable::makeObject();
  table->sortentsImpl()->blockId = m_blockId;
  for (const auto& [id, handle] : {std::pair{ids[2], 1}, {ids[0], 0x7777}, {QvDbObjectId(), 0x237}})
    table->sortentsImpl()->sortHandles.emplace(id, handle);
  const Pairs pairs = handlePairs(table.get());
  for (const int version : {kDwgR2000, kDwgR2004, kDwgR2007}) {
    SCOPED_TRACE(version);
    const QvSmartPtr<QvDbSortentsTable> copy = throughDwg(table.get(), version);
    EXPECT_EQ(handlePairs(copy.get()), pairs);
    EXPECT_EQ(copy->sortentsImpl()->blockId, m_blockId);
  }
  for (const DxfForm form : {DxfForm::text, DxfForm::binary}) {
    const QvSmartPtr<QvDbSortentsTable> copy = throughDxf(table.get(), form);
    EXPECT_EQ(handlePairs(copy.get()), pairs);
    EXPECT_EQ(copy->sortentsImpl()->blockId, m_blockId);
  }
}

// Model space of the gradient sample reaches the drawing in its table's order.
TEST_F(SortentsTableTest, ModelSpaceDrawsInDrawOrder)
{
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("2004/HatchG.dwg");
  ASSERT_TRUE(drawing);
  drawing->updateSORTENTS(127);
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbSortentsTable> table = QvDbSortentsTable::ofBlock(modelSpace.get(), kForRead);
  ASSERT_TRUE(table);
  std::vector<QvDbObjectId> order;
  for (const QvDbSortEntry& entry : table->drawOrder())
    if (!entry.id.wasErased())
      order.push_back(entry.id);
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing.get());
  OrderVectorizer vectorizer;
  vectorizer.setDrawContext(&context);
  vectorizer.drawNested(modelSpace.get());
  vectorizer.setDrawContext(nullptr);
  context.bindDatabase(nullptr);
  EXPECT_EQ(vectorizer.drawn, order);
  EXPECT_GT(order.size(), 1u);
  // The moved entities do not come in their stored order.
  std::vector<QvDbObjectId> stored;
  for (QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator(); !it->done(); it->step())
    stored.push_back(it->objectId());
  EXPECT_NE(stored, order);
}

TEST_F(SortentsTableTest, SortedWalksFollowTheSortHandles)
{
  const std::vector<QvDbObjectId> ids = addLines(4);
  const std::uint64_t a = ids[0].handleOf().value();
  // B takes A's handle as its sort handle: A, the owner of the handle, still comes first.
  QvSmartPtr<QvDbSortentsTable> table = tableWith({{ids[3], a}});
  table = nullptr;
  EXPECT_EQ(walk(block().get(), true, true), (std::vector<QvDbObjectId>{ids[0], ids[3], ids[1], ids[2]}));
  // Backward is the reverse.
  EXPECT_EQ(walk(block().get(), false, true), (std::vector<QvDbObjectId>{ids[2], ids[1], ids[3], ids[0]}));
  // Erased entities come only when asked for.
  QvSmartPtr<QvDbEntity>(ids[1].openObjectOrThrow(kForWrite))->setErased(true);
  EXPECT_EQ(walk(block().get(), true, true), (std::vector<QvDbObjectId>{ids[0], ids[3], ids[2]}));
  EXPECT_EQ(walk(block().get(), true, false), (std::vector<QvDbObjectId>{ids[0], ids[3], ids[1], ids[2]}));
  // A seek lands on the first of the run of its sort handle.
  QvSmartPtr<QvDbObjectIterator> it = block()->makeEntityIterator(true, true, true);
  EXPECT_TRUE(it->seek(ids[3]));
  EXPECT_EQ(it->objectId(), ids[0]);
  EXPECT_TRUE(it->seek(ids[2]));
  EXPECT_EQ(it->objectId(), ids[2]);
  it = nullptr;
  // An entity appended after the order was built walks too, the moves kept.
  const QvDbObjectId appended =
      QvSmartPtr<QvDbBlockTableRecord>(m_blockId.openObjectOrThrow(kForWrite))->appendEntity(QvDbLine::makeObject().get());
  EXPECT_EQ(walk(block().get(), true, true), (std::vector<QvDbObjectId>{ids[0], ids[3], ids[2], appended}));
}

TEST_F(SortentsTableTest, AnEmptyMapWalksByOwnHandle)
{
  addLines(0);
  QvSmartPtr<QvDbBlockTableRecord> writable(m_blockId.openObjectOrThrow(kForWrite));
  // Lines with handles of their own, appended in falling handle order.
  std::vector<QvDbObjectId> ids;
  for (const std::uint64_t handle : {0x900, 0x800, 0x700}) {
    QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
    m_database->addObject(line.get(), m_blockId, QvDbHandleValue(handle));
    ids.push_back(writable->appendEntity(line.get()));
  }
  writable = nullptr;
  tableWith({});
  EXPECT_EQ(walk(block().get(), true, true), (std::vector<QvDbObjectId>{ids[2], ids[1], ids[0]}));
}

TEST_F(SortentsTableTest, TheFirstSortHandleOfAnEntityStays)
{
  const std::vector<QvDbObjectId> ids = addLines(1);
  const std::string handle = ids[0].handleOf().toText().toUtf8();
  const QvSmartPtr<QvDbSortentsTable> read = fromDxfText<QvDbSortentsTable>(
      "  0\nSORTENTSTABLE\n100\nAcDbSortentsTable\n331\n" + handle + "\n  5\n3A\n  5\n3B\n");
  EXPECT_EQ(lastResult(), eOk);
  EXPECT_EQ(handlePairs(read.get()), (Pairs{{ids[0].handleOf().value(), 0x3A}}));
}

TEST_F(SortentsTableTest, TheAuditNumbersDuplicateSortHandlesUpward)
{
  for (const bool repair : {false, true}) {
    SCOPED_TRACE(repair);
    const std::vector<QvDbObjectId> ids = addLines(4, repair ? u"R" : u"N");
    const std::uint64_t base = ids[3].handleOf().value() + 0x100;
    QvSmartPtr<QvDbSortentsTable> table =
        tableWith({{ids[0], base}, {ids[1], base}, {ids[2], base}, {ids[3], base + 1}});
    QvDbAuditInfo info;
    info.setRepairsErrors(repair);
    table->sortentsImpl()->audit(&info);
    EXPECT_EQ(info.errorsFound(), 1);
    EXPECT_EQ(info.errorsFixed(), repair ? 1 : 0);
    std::vector<std::uint64_t> handles;
    for (const QvDbSortEntry& entry : table->drawOrder())
      handles.push_back(entry.sortHandle.value());
    if (repair) {
      EXPECT_EQ(handles, (std::vector<std::uint64_t>{base, base + 1, base + 2, base + 3}));
      EXPECT_TRUE(table->sortentsImpl()->sortHandles.empty());
      table->sortentsImpl()->flushDrawOrder();
      EXPECT_EQ(table->sortHandles().size(), 4u);
    } else {
      EXPECT_EQ(handles, (std::vector<std::uint64_t>{base, base, base, base + 1}));
      EXPECT_EQ(table->sortHandles().size(), 4u);
    }
  }
}

TEST_F(SortentsTableTest, TheAuditFindsTheBlockThroughTheOwnerDictionary)
{
  addLines(2);
  QvSmartPtr<QvDbSortentsTable> table = tableWith({});
  table->sortentsImpl()->blockId = QvDbObjectId();
  QvDbAuditInfo info;
  info.setRepairsErrors(true);
  table->sortentsImpl()->audit(&info);
  EXPECT_EQ(info.errorsFound(), 1);
  EXPECT_EQ(info.errorsFixed(), 1);
  EXPECT_EQ(table->sortentsImpl()->blockId, m_blockId);
}

// A table whose DWG form claims more pairs than its record holds.
class HugeCountTable : public QvDbSortentsTable
{
public:
  explicit HugeCountTable(QvDbObjectImpl* impl)
      : QvDbSortentsTable(impl)
  {
  }
  void writeDwgData(QvDbDwgFiler* filer) const override
  {
    QvDbObject::writeDwgData(filer);
    filer->writeInt32(0x7FFFFFF0);
    filer->writeSoftPointerId(QvDbObjectId());
  }
};

// A count of pairs beyond what the record holds fails before anything is sized.
TEST_F(SortentsTableTest, AHugeDwgCountFails)
{
  const QvSmartPtr<HugeCountTable> hostile = QvObjectWithImpl<HugeCountTable, QvDbSortentsTableImpl>::makeObject();
  EXPECT_EQ(readCutDwg<QvDbSortentsTable>(hostile.get(), kDwgR2000, 0), eDwgNeedsRecovery);
}

} // namespace
