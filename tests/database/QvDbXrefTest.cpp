#include "database/core/QvRxEvent.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "database/host/FileStreamBase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbXrefGraph.h"
#include "database/tables/QvDbXrefLoading.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "entities/QvDbLine.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "DrawingTestSupport.h"
#include "QvTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

namespace {

// Host services that count the searches for external-reference drawings.
class CountingHost : public QvDbHostAppServices
{
public:
  QvString locateFile(const QvString& fileName, QvDbDatabase* database, int hint) const override
  {
    if (hint == kFindXrefDrawing)
      ++xrefSearches;
    return QvDbHostAppServices::locateFile(fileName, database, hint);
  }
  mutable int xrefSearches = 0;
};

// An R12 DXF drawing: its VISRETAIN, layer records ("NAME,flags,colour,linetype"),
// linetypes, blocks (external references: name and path) and model-space lines (their
// layers).
std::string r12Drawing(bool visretain, std::initializer_list<const char*> layers,
                       std::initializer_list<const char*> linetypes,
                       std::initializer_list<std::pair<const char*, const char*>> xrefs,
                       std::initializer_list<const char*> lineLayers)
{
  std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$VISRETAIN\n70\n";
  text += visretain ? "1\n" : "0\n";
  text += "0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n70\n1\n";
  text += "0\nLTYPE\n2\nCONTINUOUS\n70\n0\n3\nSolid\n72\n65\n73\n0\n40\n0.0\n";
  for (const char* linetype : linetypes)
    text += std::string("0\nLTYPE\n2\n") + linetype + "\n70\n0\n3\n" + linetype + "\n72\n65\n73\n0\n40\n0.0\n";
  text += "0\nENDTAB\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n";
  for (std::string layer : layers) {
    const std::size_t a = layer.find(','), b = layer.find(',', a + 1), c = layer.find(',', b + 1);
    text += "0\nLAYER\n2\n" + layer.substr(0, a) + "\n70\n" + layer.substr(a + 1, b - a - 1) + "\n62\n" +
            layer.substr(b + 1, c - b - 1) + "\n6\n" + layer.substr(c + 1) + "\n";
  }
  text += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n";
  for (const auto& [name, path] : xrefs) {
    text += std::string("0\nBLOCK\n8\n0\n2\n") + name + "\n70\n4\n10\n0\n20\n0\n30\n0\n3\n" + name + "\n1\n" + path +
            "\n0\nENDBLK\n8\n0\n";
  }
  text += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  for (const char* layer : lineLayers)
    text += std::string("0\nLINE\n8\n") + layer + "\n10\n0\n20\n0\n30\n0\n11\n5\n21\n0\n31\n0\n";
  return text + "0\nENDSEC\n0\nEOF\n";
}

class XrefTest : public DrawingTest
{
protected:
  // host.dxf -> sub\a.dxf -> ..\lib\b.dxf, a.dxf referring back to the host as well, and
  // a reference whose file is missing (a folder of its name stands in its place).
  void SetUp() override
  {
    DrawingTest::SetUp();
    m_folder.write("host.dxf", r12Drawing(true, {"WALLS,0,1,CONTINUOUS", "A|WALLS,48,5,CONTINUOUS", "A|OLD,48,2,CONTINUOUS"},
                                          {}, {{"A", "sub\\a.dxf"}, {"MISSING", "gone\\missing.dxf"}}, {"0"}));
    m_folder.write("sub/a.dxf", r12Drawing(true, {"WALLS,0,3,DASHED", "DOORS,0,4,DASHED"}, {"DASHED"},
                                           {{"B", "..\\lib\\b.dxf"}, {"HOST", "..\\host.dxf"}}, {"WALLS", "DOORS"}));
    m_folder.write("lib/b.dxf", r12Drawing(true, {}, {}, {}, {"0"}));
    std::filesystem::create_directories(m_folder.file("gone/missing.dxf"));
    m_host = m_counting;
    m_drawing = m_counting->readFile(QvString::fromUtf8(m_folder.file("host.dxf")), kShareDenyNone, false, QvString());
  }
  void TearDown() override
  {
    m_drawing = nullptr;
    DrawingTest::TearDown();
  }

  QvDbObjectId block(const char* name) const
  {
    return open<QvDbSymbolTable>(m_drawing->blockTableId(), kForRead)->getAt(QvString::fromUtf8(name));
  }
  QvDbObjectId layer(const char16_t* name) const
  {
    return open<QvDbSymbolTable>(m_drawing->layerTableId(), kForRead)->getAt(name);
  }
  int load(const char* name) { return loadXrefBlock(open<QvDbBlockTableRecord>(block(name), kForWrite).get()); }
  static std::uint32_t liveRecords(const QvDbObjectId& tableId)
  {
    std::uint32_t count = 0;
    for (const QvDbObjectId& id : open<QvDbSymbolTable>(tableId, kForRead)->recordIds())
      count += id.wasErased() ? 0 : 1;
    return count;
  }

  TempFolder m_folder;
  QvSmartPtr<CountingHost> m_counting = QvRxObjectImpl<CountingHost>::createObject();
  QvSmartPtr<QvDbDatabase> m_drawing;
};

// The referenced drawing's layers come in as "A|NAME", dependent on the block and
// resolved, with their linetypes; a dependent layer the host kept (VISRETAIN) keeps its
// settings and stands for the drawing's layer, one the drawing no longer has is purged,
// and the host's own layer of the same name stays as it was.
TEST_F(XrefTest, AttachingBringsDependentLayersNamedAfterTheBlock)
{
  const QvDbObjectId retained = layer(u"A|WALLS");
  ASSERT_FALSE(retained.isNullId());
  ASSERT_FALSE(layer(u"A|OLD").isNullId());
  ASSERT_EQ(load("A"), eOk);

  EXPECT_TRUE(layer(u"A|OLD").isNullId());
  EXPECT_EQ(layer(u"A|WALLS"), retained);
  EXPECT_EQ(open<QvDbLayerTableRecord>(retained, kForRead)->color().colorIndex(), 5);
  EXPECT_EQ(open<QvDbLayerTableRecord>(layer(u"WALLS"), kForRead)->color().colorIndex(), 1);
  const QvSmartPtr<QvDbLayerTableRecord> doors = open<QvDbLayerTableRecord>(layer(u"A|DOORS"), kForRead);
  EXPECT_TRUE(doors->isDependent());
  EXPECT_TRUE(doors->isResolved());
  EXPECT_EQ(doors->xrefBlockId(), block("A"));
  EXPECT_EQ(doors->color().colorIndex(), 4);
  const QvDbObjectId dashed = open<QvDbSymbolTable>(m_drawing->linetypeTableId(), kForRead)->getAt(u"A|DASHED");
  EXPECT_FALSE(dashed.isNullId());
  EXPECT_EQ(doors->linetypeObjectId(), dashed);
  EXPECT_EQ(dashed.databaseOf(), m_drawing.get());

  // The block walks the drawing's model space, whose ids stand for the host's records.
  const QvSmartPtr<QvDbBlockTableRecord> a = open<QvDbBlockTableRecord>(block("A"), kForRead);
  ASSERT_NE(a->attachedXrefDatabase(), nullptr);
  QvArray<QvDbObjectId> layers;
  for (QvSmartPtr<QvDbObjectIterator> it = a->makeEntityIterator(); !it->done(); it->step())
    layers.append(it->entity(kForRead)->getLayerId());
  ASSERT_EQ(layers.length(), 2u);
  EXPECT_EQ(layers[0], retained);
  EXPECT_EQ(layers[1], doors->objectImpl()->objectId());
  EXPECT_EQ(QvDbObjectId(layers[1]).resolveRedirect().databaseOf(), m_drawing.get());

  // The drawing's own tables still find their records by their own names.
  QvDbDatabase* referenced = a->attachedXrefDatabase();
  const QvDbObjectId ownWalls = open<QvDbSymbolTable>(referenced->layerTableId(), kForRead)->getAt(u"WALLS");
  ASSERT_FALSE(ownWalls.isNullId());
  EXPECT_EQ(ownWalls.stub()->database, referenced);
  EXPECT_EQ(ownWalls, retained);
  // It keeps the load's mapping and the block that mapping reports.
  EXPECT_TRUE(referenced->databaseImpl()->xrefLoadMapping);
  EXPECT_EQ(referenced->databaseImpl()->xrefLoadBlockId, block("A"));

  // Loading again does nothing.
  const int searches = m_counting->xrefSearches;
  EXPECT_EQ(load("A"), eOk);
  EXPECT_EQ(m_counting->xrefSearches, searches);
}

// a.dxf's reference to b.dxf becomes a block of the host whose path is relative to the
// host and which loads from there; its reference back to the host stands as the shared
// empty anonymous block, so that no cycle of loads arises.
TEST_F(XrefTest, NestedReferencesBecomeBlocksOfTheHost)
{
  ASSERT_EQ(load("A"), eOk);
  const QvDbObjectId b = block("B");
  ASSERT_FALSE(b.isNullId());
  const QvSmartPtr<QvDbBlockTableRecord> nested = open<QvDbBlockTableRecord>(b, kForRead);
  EXPECT_TRUE(nested->isFromExternalReference());
  EXPECT_EQ(nested->xrefPathName(), QvString(u".\\lib\\b.dxf"));
  EXPECT_TRUE(block("HOST").isNullId());
  const QvArray<QvDbObjectId> nestedIds = open<QvDbBlockTableRecord>(block("A"), kForRead)->nestedXrefIds();
  ASSERT_EQ(nestedIds.length(), 1u);
  EXPECT_EQ(nestedIds[0], b);

  // The drawing's two references stand for host blocks: B, and the empty "*U" block.
  QvDbDatabase* a = open<QvDbBlockTableRecord>(block("A"), kForRead)->attachedXrefDatabase();
  int standIns = 0;
  for (const QvDbObjectId& id : open<QvDbSymbolTable>(a->blockTableId(), kForRead)->recordIds()) {
    if (!(id.stub()->flags & kStubRedirected))
      continue;
    const QvSmartPtr<QvDbBlockTableRecord> standIn(id.openObjectOrThrow(kForRead));
    EXPECT_EQ(standIn->objectImpl()->database(), m_drawing.get());
    if (standIn->objectImpl()->objectId() == b)
      continue;
    ++standIns;
    EXPECT_TRUE(standIn->isAnonymous());
    EXPECT_TRUE(standIn->makeEntityIterator()->done());
  }
  EXPECT_EQ(standIns, 1);

  EXPECT_EQ(load("B"), eOk);
  EXPECT_NE(open<QvDbBlockTableRecord>(b, kForRead)->attachedXrefDatabase(), nullptr);
}

// Drawing a block loads its drawing first. A reference whose file is missing (only a
// folder has its name) draws empty, reports status 4 and is marked failed, so that
// further paints do not search for it again; an explicit load does.
TEST_F(XrefTest, DrawingLoadsOnceAndAMissingFileIsSearchedForOnce)
{
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(m_drawing.get());
  const auto paint = [&](const char* name, QvGeExtents3d& box) {
    QvStaticRxObject<QvGiExtCalc> calculator;
    calculator.setDrawContext(&context);
    calculator.drawNested(open<QvDbBlockTableRecord>(block(name), kForRead).get());
    const bool drawn = calculator.extentsOut(box);
    calculator.setDrawContext(nullptr);
    return drawn;
  };
  QvGeExtents3d box;
  ASSERT_TRUE(paint("A", box));
  EXPECT_NEAR(box.maxPoint().x, 5.0, 1e-9);
  EXPECT_NE(open<QvDbBlockTableRecord>(block("A"), kForRead)->attachedXrefDatabase(), nullptr);

  const int searches = m_counting->xrefSearches;
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(paint("MISSING", box));
  EXPECT_EQ(m_counting->xrefSearches, searches + 1);
  context.bindDatabase(nullptr);
  {
    const QvSmartPtr<QvDbBlockTableRecord> missing = open<QvDbBlockTableRecord>(block("MISSING"), kForWrite);
    missing->blockImpl()->setFlag(kRecordReferenced, true);
    EXPECT_EQ(missing->xrefState(), 4);
  }
  EXPECT_EQ(loadXrefBlocks({block("MISSING")}), eFileNotFound);
  EXPECT_EQ(m_counting->xrefSearches, searches + 2);
}

// Sample drawings attach whole: each of their own layers comes in as "S|NAME".
TEST_F(XrefTest, SampleDrawingsAttachWithAllTheirLayers)
{
  for (const char* sample : {"example_2000.dwg", "example_2007.dwg", "example_r14.dxf", "example_2018.dxf"}) {
    SCOPED_TRACE(sample);
    const std::string name = std::string("s/") + sample;
    std::filesystem::create_directories(m_folder.file("s"));
    std::filesystem::copy_file(sampleFile(sample), m_folder.file(name), std::filesystem::copy_options::overwrite_existing);
    const std::string host = r12Drawing(true, {}, {}, {{"S", name.c_str()}}, {});
    m_drawing = m_counting->readFile(QvString::fromUtf8(m_folder.write("sample-host.dxf", host)), kShareDenyNone,
                                     false, QvString());
    ASSERT_EQ(load("S"), eOk);
    QvDbDatabase* referenced = open<QvDbBlockTableRecord>(block("S"), kForRead)->attachedXrefDatabase();
    ASSERT_NE(referenced, nullptr);
    int layers = 0;
    for (const QvDbObjectId& id : open<QvDbSymbolTable>(referenced->layerTableId(), kForRead)->recordIds()) {
      const QvString own = ownRecordName(id);
      if (id.wasErased() || own == u"0" || namesEqualNoCase(own, u"Defpoints"))
        continue;
      ++layers;
      EXPECT_FALSE(layer((u"S|" + own).text()).isNullId()) << own.toUtf8();
    }
    EXPECT_GT(layers, 0);
  }
}

// A referenced file that is no drawing fails the load with the reader's error: the
// block is marked failed and the host gains no records.
TEST_F(XrefTest, ADamagedDrawingFailsTheLoadAndLeavesTheHostAsItWas)
{
  m_folder.write("sub/a.dxf", "not a drawing at all\n");
  const std::uint32_t layers = liveRecords(m_drawing->layerTableId());
  EXPECT_NE(load("A"), eOk);
  EXPECT_EQ(liveRecords(m_drawing->layerTableId()), layers);
  const QvSmartPtr<QvDbBlockTableRecord> a = open<QvDbBlockTableRecord>(block("A"), kForRead);
  EXPECT_NE(a->blockImpl()->blockFlags & kBlockLoadFailed, 0u);
  EXPECT_EQ(a->blockImpl()->blockFlags & kBlockFileNotFound, 0u);
  EXPECT_EQ(a->attachedXrefDatabase(), nullptr);
}

namespace {

// Notes the attach events it is told, with the mapping's and databases' presence.
class AttachEventReactor : public QvRxEventReactor
{
public:
  void beginAttach(QvDbDatabase* host, const QvString& path, QvDbDatabase* referenced) override
  {
    events.push_back("begin " + path.toUtf8() + (host && referenced && host != referenced ? "" : " ?"));
  }
  void beginIdTranslation(QvDbIdMapping* mapping) override { events.push_back(mapping ? "translate" : "translate ?"); }
  void otherAttach(QvDbDatabase* host, QvDbDatabase* referenced) override { events.push_back("other"); }
  void endAttach(QvDbDatabase* host) override { events.push_back("end"); }
  void abortIdTranslation(QvDbIdMapping* mapping) override
  {
    events.push_back(mapping ? "translation aborted" : "translation aborted ?");
  }
  void abortAttach(QvDbDatabase* host) override { events.push_back("attach aborted"); }

  std::vector<std::string> events;
};

}

// Event reactors are told the steps of an attach in order, and of its abort when the
// referenced drawing cannot be read; a missing file tells nothing.
TEST_F(XrefTest, AttachingTellsTheEventReactors)
{
  const QvSmartPtr<AttachEventReactor> reactor = QvRxObjectImpl<AttachEventReactor>::createObject();
  rxEventInstance()->addEventReactor(reactor.get());
  EXPECT_EQ(load("A"), eOk);
  EXPECT_EQ(reactor->events, (std::vector<std::string>{"begin sub\\a.dxf", "translate", "other", "end"}));
  reactor->events.clear();
  EXPECT_EQ(load("MISSING"), eFileNotFound);
  EXPECT_EQ(reactor->events, std::vector<std::string>{});
  m_folder.write("lib/b.dxf", "not a drawing at all\n");
  EXPECT_NE(load("B"), eOk);
  EXPECT_EQ(reactor->events, (std::vector<std::string>{"translation aborted", "attach aborted"}));
  rxEventInstance()->removeEventReactor(reactor.get());
}

// Unloading without VISRETAIN erases the reference's dependent records and lets its
// drawing go, while a graph built before keeps the drawing it lists.
TEST_F(XrefTest, UnloadingErasesDependentsAndTheGraphKeepsItsDrawings)
{
  ASSERT_EQ(load("A"), eOk);
  QvDbObjectId referenceId;
  {
    QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
    referenceId = open<QvDbBlockTableRecord>(m_drawing->modelSpaceRecordId(), kForWrite)->appendEntity(line.get());
  }
  QvDbBlockTableRecord::addBlockReferenceId(block("A"), referenceId);
  QvDbXrefGraph graph;
  QvDbXrefGraph::buildXrefGraph(m_drawing.get(), graph);
  ASSERT_EQ(graph.nodeCount(), 4u);
  const auto* first = static_cast<QvDbXrefGraphNode*>(graph.firstNode());
  EXPECT_EQ(first->nodeName(), QvString(u"host"));
  const QvDbXrefGraphNode* a = graph.findNode(block("A"));
  const QvDbXrefGraphNode* b = graph.findNode(block("B"));
  const QvDbXrefGraphNode* missing = graph.findNode(block("MISSING"));
  ASSERT_TRUE(a && b && missing);
  EXPECT_EQ(a->status(), 1);
  EXPECT_EQ(b->status(), 5);
  EXPECT_EQ(missing->status(), 3);
  EXPECT_EQ(first->outgoing(), std::vector<QvDbGraphNode*>({const_cast<QvDbXrefGraphNode*>(a)}));
  EXPECT_EQ(a->outgoing(), std::vector<QvDbGraphNode*>({const_cast<QvDbXrefGraphNode*>(b)}));
  EXPECT_FALSE(graph.detectCycles());

  m_drawing->updateVISRETAIN(false);
  unloadXrefBlocks({block("A")});
  EXPECT_TRUE(layer(u"A|WALLS").isNullId());
  EXPECT_TRUE(layer(u"A|DOORS").isNullId());
  EXPECT_FALSE(layer(u"WALLS").isNullId());
  const QvSmartPtr<QvDbBlockTableRecord> unloaded = open<QvDbBlockTableRecord>(block("A"), kForRead);
  EXPECT_EQ(unloaded->xrefState(), 2);
  EXPECT_EQ(unloaded->attachedXrefDatabase(), nullptr);
  ASSERT_NE(a->database(), nullptr);
  EXPECT_EQ(a->database()->modelSpaceRecordId().databaseOf(), a->database());
}

// Undoing the load of a reference unloads its drawing again, undoing its unload loads
// the drawing again, as the database's undo records of the two replay.
TEST_F(XrefTest, UndoingALoadUnloadsAndUndoingAnUnloadReloads)
{
  ASSERT_EQ(load("A"), eOk);
  const auto replay = [&](std::int16_t kind, bool hadDrawing) {
    QvDbDwgCopyFiler record(m_drawing.get());
    record.writeInt16(kind);
    record.writeSoftPointerId(block("A"));
    record.writeBool(hadDrawing);
    record.writeBool(false);
    record.rewind();
    m_drawing->replayPartialUndo(&record, QvDbDatabase::classDescriptor());
  };
  const auto referenced = [&] { return open<QvDbBlockTableRecord>(block("A"), kForRead); };
  replay(kUndoXrefLoad, false);
  EXPECT_TRUE(referenced()->isMarkedUnloaded());
  EXPECT_EQ(referenced()->attachedXrefDatabase(), nullptr);
  replay(kUndoXrefUnload, true);
  EXPECT_FALSE(referenced()->isMarkedUnloaded());
  ASSERT_NE(referenced()->attachedXrefDatabase(), nullptr);
  EXPECT_FALSE(layer(u"A|DOORS").isNullId());
}

// The cycle search of the graph, case by case.
TEST(QvDbGraphTest, CyclesAreFoundByPeeling)
{
  struct Case
  {
    const char* name;
    std::vector<std::pair<int, int>> edges;
    int nodes;
    bool cyclic;
    std::vector<bool> onCycle;
    std::size_t edgesFromFirst;
  };
  const Case cases[] = {
      {"single node", {}, 1, false, {false}, 0},
      {"chain", {{0, 1}, {1, 2}}, 3, false, {false, false, false}, 1},
      {"both ways", {{0, 1}, {1, 0}}, 2, true, {true, true}, 1},
      {"cycle behind a chain", {{0, 1}, {1, 2}, {2, 1}}, 3, true, {false, true, true}, 1},
      {"same edge twice", {{0, 1}, {0, 1}}, 2, false, {false, false}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QvDbGraph graph;
    std::vector<QvSmartPtr<QvDbGraphNode>> nodes;
    for (int i = 0; i < c.nodes; ++i) {
      nodes.push_back(QvRxObjectImpl<QvDbGraphNode>::createObject());
      graph.insertNode(nodes.back().get());
    }
    for (const auto& [from, to] : c.edges)
      nodes[from]->linkTo(nodes[to].get());
    EXPECT_EQ(graph.detectCycles(), c.cyclic);
    EXPECT_EQ(graph.acyclicCount() == std::uint32_t(c.nodes), !c.cyclic);
    for (int i = 0; i < c.nodes; ++i)
      EXPECT_EQ(nodes[i]->isOnCycle(), c.onCycle[i]) << i;
    EXPECT_EQ(nodes[0]->outgoing().size(), c.edgesFromFirst);
  }
  QvDbGraph one;
  QvDbGraph other;
  const QvSmartPtr<QvDbGraphNode> here = QvRxObjectImpl<QvDbGraphNode>::createObject();
  const QvSmartPtr<QvDbGraphNode> there = QvRxObjectImpl<QvDbGraphNode>::createObject();
  one.insertNode(here.get());
  other.insertNode(there.get());
  EXPECT_EQ(errorCodeOf([&] { one.linkNodes(here.get(), there.get()); }), eInvalidOwnerObject);
  EXPECT_EQ(errorCodeOf([&] { other.insertNode(here.get()); }), eInvalidOwnerObject);
  EXPECT_TRUE(here->outgoing().empty());
}

}
