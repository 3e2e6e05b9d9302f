#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "entities/EntityTestSupport.h"
#include "entities/QvDbLine.h"
#include "entities/SplitDwgFileStream.h"
#include "entities/block/QvDbBlockReference.h"
#include "graphics/gi/QvGiClipBoundary.h"
#include "objects/filters/QvDbLayerFilter.h"
#include "objects/filters/QvDbSpatialFilter.h"
#include "objects/indexes/QvDbIdBuffer.h"
#include "objects/indexes/QvDbLayerIndex.h"
#include "objects/indexes/QvDbSpatialIndex.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// The filters of block references and the indexes of blocks: attaching filters, the
// spatial filter's definition and filing, index time stamps, id buffers, the layer
// index's walk, and hostile counts.

namespace {

template <class Base> class HugeCount;

bool sameMatrix(const QvGeMatrix4x4& a, const QvGeMatrix4x4& b)
{
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      if (std::fabs(a(row, column) - b(row, column)) > 1e-12)
        return false;
  return true;
}

class BlockFiltersTest : public EntityTest
{
protected:
  QvSmartPtr<QvDbBlockReference> addReference()
  {
    QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::makeObject();
    addToModelSpace(reference.get());
    return reference;
  }
  QvSmartPtr<QvDbDictionary> filtersOf(const QvDbBlockReference* reference)
  {
    const QvSmartPtr<QvDbDictionary> extension(reference->extensionDictionaryId().openObjectOrThrow(kForRead));
    return QvSmartPtr<QvDbDictionary>(extension->openEntry(kFilterDictionaryName, kForRead));
  }
  template <class T, class Impl> int hugeCountCode()
  {
    const auto hostile = QvObjectWithImpl<HugeCount<T>, Impl>::makeObject();
    return readCutDwg<T>(hostile.get(), kDwgR2000, 0);
  }
  // The object written through a DWG file filer of two streams, as in a drawing file,
  // and read back into a new object of its class in the drawing.
  template <class T> QvSmartPtr<T> throughFileDwg(const T* source)
  {
    return readBackDwg<T>([&](QvDbDwgFiler* filer) { source->writeDwgData(filer); });
  }
  // A new object of the class read from what write put in a DWG file filer.
  template <class T, class Write> QvSmartPtr<T> readBackDwg(Write write, int expected = eOk)
  {
    const QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
    controller->setFileVersion(kDwgR2000, 0);
    controller->setDatabase(m_database.get());
    const QvSmartPtr<SplitDwgFileStream> stream = QvRxObjectImpl<SplitDwgFileStream>::createObject();
    stream->setController(controller.get());
    write(stream.get());
    const std::uint64_t bits = stream->rewind();
    QvSmartPtr<T> copy = T::makeObject();
    addToDrawing(copy.get());
    EXPECT_EQ(copy->readDwgData(stream.get()), expected);
    EXPECT_EQ(std::uint64_t(stream->bits().tellBits()), bits);
    return copy;
  }
  // A line of its own in model space.
  QvDbObjectId addLine() { return addToModelSpace(QvDbLine::makeObject().get()); }
};

// The parts of the DWG forms ahead of their first count.
void writeHead(const QvDbIdBuffer* buffer, QvDbDwgFiler* filer)
{
  buffer->QvDbObject::writeDwgData(filer);
  filer->writeUInt8(0);
}

void writeHead(const QvDbLayerIndex* index, QvDbDwgFiler* filer)
{
  index->QvDbIndex::writeDwgData(filer);
}

void writeHead(const QvDbSpatialIndex* index, QvDbDwgFiler* filer)
{
  index->QvDbIndex::writeDwgData(filer);
  for (int i = 0; i < 6; ++i)
    filer->writeDouble(0.0);
}

// An object whose DWG form claims more items than its record holds.
template <class Base> class HugeCount : public Base
{
public:
  explicit HugeCount(QvDbObjectImpl* impl)
      : Base(impl)
  {
  }
  void writeDwgData(QvDbDwgFiler* filer) const override
  {
    writeHead(static_cast<const Base*>(this), filer);
    filer->writeInt32(0x7FFFFFF0);
  }
};

} // namespace

TEST_F(BlockFiltersTest, FiltersAttachUnderTheirKeys)
{
  QvSmartPtr<QvDbBlockReference> reference = addReference();
  EXPECT_TRUE(reference->extensionDictionaryId().isNullId());
  const QvSmartPtr<QvDbLayerFilter> first = QvDbLayerFilter::makeObject();
  const QvSmartPtr<QvDbLayerFilter> second = QvDbLayerFilter::makeObject();
  addFilterToBlockReference(reference.get(), first.get());
  addFilterToBlockReference(reference.get(), second.get());
  // The reference gained an extension dictionary with "ACAD_FILTER" in it.
  ASSERT_FALSE(reference->extensionDictionaryId().isNullId());
  QvSmartPtr<QvDbDictionary> filters = filtersOf(reference.get());
  ASSERT_TRUE(filters);
  EXPECT_TRUE(filters->treatsAsHard());
  ASSERT_EQ(filters->entries().length(), 2u);
  EXPECT_NE(filters->entries()[0].name, filters->entries()[1].name);
  EXPECT_EQ(filters->entries()[0].name[0], u'*');
  filters = nullptr;

  const QvSmartPtr<QvDbSpatialFilter> spatial = QvDbSpatialFilter::makeObject();
  const QvSmartPtr<QvDbSpatialFilter> replacement = QvDbSpatialFilter::makeObject();
  addFilterToBlockReference(reference.get(), spatial.get());
  addFilterToBlockReference(reference.get(), replacement.get());
  filters = filtersOf(reference.get());
  EXPECT_EQ(filters->entries().length(), 3u);
  EXPECT_EQ(filters->findEntryId(kSpatialFilterKey), replacement->selfId());
  EXPECT_EQ(spatial->classOf(), QvDbSpatialFilter::classDescriptor());
  EXPECT_EQ(spatial->indexClass(), QvDbSpatialIndex::classDescriptor());
  EXPECT_EQ(first->indexClass(), QvDbLayerIndex::classDescriptor());
}

TEST_F(BlockFiltersTest, AnAcadFilterEntryThatIsNoDictionaryRefusesTheFilter)
{
  QvSmartPtr<QvDbBlockReference> reference = addReference();
  reference->ensureExtensionDictionary();
  {
    const QvSmartPtr<QvDbDictionary> extension(reference->extensionDictionaryId().openObjectOrThrow(kForWrite));
    extension->putEntry(kFilterDictionaryName, QvDbLayerFilter::makeObject().get());
  }
  EXPECT_EQ(errorCodeOf([&] { addFilterToBlockReference(reference.get(), QvDbLayerFilter::makeObject().get()); }),
            eNotThatKindOfClass);
}

TEST_F(BlockFiltersTest, IndexTimeStampsReadAndWriteAsJulianDates)
{
  const QvSmartPtr<QvDbIndex> index = fromDxfText<QvDbIndex>("  0\nINDEX\n100\nAcDbIndex\n 40\n2451545.25\n");
  EXPECT_EQ(lastResult(), eOk);
  EXPECT_EQ(index->lastUpdatedAt().julianDay(), 2451545u);
  EXPECT_EQ(index->lastUpdatedAt().milliseconds(), 21600000u);
  EXPECT_NE(dxfOf(index.get(), DxfForm::text).find("2451545.25"), std::string::npos);

  // A DWG day of more milliseconds than a day has ends at the day's last millisecond.
  const QvSmartPtr<QvDbIndex> late = readBackDwg<QvDbIndex>([&](QvDbDwgFiler* filer) {
    index->QvDbObject::writeDwgData(filer);
    filer->writeInt32(2451545);
    filer->writeInt32(90000000);
  });
  EXPECT_EQ(late->lastUpdatedAt().julianDay(), 2451545u);
  EXPECT_EQ(late->lastUpdatedAt().milliseconds(), 86399999u);
}

TEST_F(BlockFiltersTest, AnIndexIsUpToDateUntilTheDrawingIsNewer)
{
  const QvSmartPtr<QvDbIndex> outside = QvDbIndex::makeObject();
  EXPECT_FALSE(outside->isUpToDate());
  const QvSmartPtr<QvDbIndex> index = QvDbIndex::makeObject();
  addToDrawing(index.get());
  const QvDbDate update = m_database->currentTDUPDATE();
  index->indexImpl()->lastUpdated = update;
  EXPECT_TRUE(index->isUpToDate());
  QvDbDate earlier;
  if (update.milliseconds() > 0)
    earlier.set(update.julianDay(), update.milliseconds() - 1);
  else
    earlier.set(update.julianDay() - 1, 86399999);
  index->indexImpl()->lastUpdated = earlier;
  EXPECT_FALSE(index->isUpToDate());
  EXPECT_EQ(errorCodeOf([&] { index->makeIterator(nullptr); }), eNotApplicable);
}

TEST_F(BlockFiltersTest, SpatialFiltersDefineTheirClipTransform)
{
  const QvSmartPtr<QvDbSpatialFilter> filter = QvDbSpatialFilter::makeObject();
  // A new filter is enabled, unbounded and has no planes.
  EXPECT_TRUE(filter->isEnabled());
  EXPECT_EQ(filter->filterImpl()->frontDistance, kNoClipPlane);
  EXPECT_FALSE(filter->filterImpl()->clipBack);
  // Its definition draws no frame outside a drawing; in one, as XCLIPFRAME says.
  QvGiClipBoundary boundary;
  boundary.drawBoundary = true;
  filter->getDefinition(boundary);
  EXPECT_FALSE(boundary.drawBoundary);
  EXPECT_EQ(boundary.frontZ, kNoClipPlane);
  EXPECT_TRUE(boundary.points.isEmpty());
  addToDrawing(filter.get());
  m_database->updateXCLIPFRAME(true);
  filter->getDefinition(boundary);
  EXPECT_TRUE(boundary.drawBoundary);

  filter->setDefinition({{0, 0}, {4, 3}}, QvGeVector3d(0, 0, 1), 5.0, kNoClipPlane, 1e299, true);
  const QvDbSpatialFilterImpl* d = filter->filterImpl();
  EXPECT_TRUE(sameMatrix(d->toClipSpace, QvGeMatrix4x4::translationOf(QvGeVector3d(0, 0, -5))));
  EXPECT_TRUE(d->origin.coincides(QvGePoint3d(0, 0, 5)));
  EXPECT_TRUE(d->normal == QvGeVector3d(0, 0, 1));
  EXPECT_FALSE(d->clipFront);
  EXPECT_TRUE(d->clipBack);
  EXPECT_EQ(d->backDistance, 1e299);
  filter->setDefinition({{0, 0}, {4, 3}}, QvGeVector3d(0, 0, 1), 0.0, 1e299, kNoClipPlane, false);
  EXPECT_TRUE(d->clipFront);
  EXPECT_FALSE(d->clipBack);
  EXPECT_FALSE(filter->isEnabled());
}

// Front off and back on: 72 0, 73 1, 41, then the 24 matrix values, which read back.
TEST_F(BlockFiltersTest, SpatialFiltersFileTheirMatrices)
{
  const QvSmartPtr<QvDbSpatialFilter> filter = QvDbSpatialFilter::makeObject();
  QvGeMatrix4x4 clip = QvGeMatrix4x4::translationOf(QvGeVector3d(1, 2, 3));
  clip(0, 1) = 0.5;
  filter->setDefinitionByTransform({{0, 0}, {1, 0}, {0, 1}}, clip, kNoClipPlane, -2.0, true);
  filter->filterImpl()->inverseBlockTransform = QvGeMatrix4x4::translationOf(QvGeVector3d(7, 8, 9));
  std::string text = dxfOf(filter.get(), DxfForm::text);
  std::erase(text, '\r');
  EXPECT_NE(text.find(" 72\n     0\n 73\n     1\n 41\n-2.0"), std::string::npos) << text;
  std::size_t matrixGroups = 0;
  for (std::size_t at = text.find("\n 40\n"); at != std::string::npos; at = text.find("\n 40\n", at + 1))
    ++matrixGroups;
  EXPECT_EQ(matrixGroups, 24u);
  for (const DxfForm form : {DxfForm::text, DxfForm::binary}) {
    const QvSmartPtr<QvDbSpatialFilter> copy = throughDxf(filter.get(), form);
    EXPECT_TRUE(sameMatrix(copy->filterImpl()->toClipSpace, clip));
    EXPECT_TRUE(sameMatrix(copy->filterImpl()->inverseBlockTransform, filter->filterImpl()->inverseBlockTransform));
    EXPECT_FALSE(copy->filterImpl()->clipFront);
    EXPECT_EQ(copy->filterImpl()->backDistance, -2.0);
    EXPECT_EQ(copy->filterImpl()->points.length(), 3u);
  }
  const QvSmartPtr<QvDbSpatialFilter> dwg = throughFileDwg(filter.get());
  EXPECT_TRUE(sameMatrix(dwg->filterImpl()->toClipSpace, clip));
  EXPECT_EQ(dwg->filterImpl()->frontDistance, kNoClipPlane);
}

// Records cut inside the matrices, points before their count and negative counts fail
// the filter with a code instead of reading on into what follows.
TEST_F(BlockFiltersTest, DamagedSpatialFiltersFail)
{
  std::string head =
      "  0\nSPATIAL_FILTER\n100\nAcDbFilter\n100\nAcDbSpatialFilter\n 70\n2\n 10\n0\n 20\n0\n 10\n1\n 20\n1\n"
      " 71\n1\n 72\n0\n 73\n0\n";
  std::string cut = head;
  for (int i = 0; i < 20; ++i)
    cut += " 40\n1.0\n";
  fromDxfText<QvDbSpatialFilter>(cut + "  0\nLINE\n");
  EXPECT_EQ(lastResult(), eBadDxfSequence);
  fromDxfText<QvDbSpatialFilter>(cut + "100\nAcDbOther\n 40\n1\n 40\n1\n 40\n1\n 40\n1\n");
  EXPECT_EQ(lastResult(), eBadDxfSequence);
  fromDxfText<QvDbSpatialFilter>("  0\nSPATIAL_FILTER\n100\nAcDbFilter\n100\nAcDbSpatialFilter\n 70\n-3\n");
  EXPECT_EQ(lastResult(), eBadDxfSequence);
  QvSmartPtr<QvDbSpatialFilter> early = QvDbSpatialFilter::makeObject();
  EXPECT_EQ(errorCodeOf([&] {
              readDxfTextInto(early.get(),
                              "  0\nSPATIAL_FILTER\n100\nAcDbFilter\n100\nAcDbSpatialFilter\n 10\n0\n 20\n0\n");
            }),
            eInvalidIndex);
  // A DWG record cut inside its matrices.
  const QvSmartPtr<QvDbSpatialFilter> filter = QvDbSpatialFilter::makeObject();
  filter->setDefinition({{0, 0}, {1, 1}}, QvGeVector3d(0, 0, 1), 0.0, 1.0, -1.0, true);
  EXPECT_NE(readCutDwg(filter.get(), kDwgR2000, 200), eOk);
}

TEST_F(BlockFiltersTest, IdBuffersKeepTheirIdsAndWalkThem)
{
  const QvDbObjectId a = addLine();
  const QvDbObjectId b = addLine();
  const QvDbObjectId c = addLine();
  const QvSmartPtr<QvDbIdBuffer> buffer = QvDbIdBuffer::makeObject();
  for (const QvDbObjectId& id : {a, QvDbObjectId(), b})
    buffer->bufferImpl()->ids.append(id);
  // A file drops the null id, DXF keeps it.
  EXPECT_EQ(throughFileDwg(buffer.get())->bufferImpl()->ids, (QvArray<QvDbObjectId>{a, b}));
  EXPECT_EQ(throughDxf(buffer.get(), DxfForm::text)->bufferImpl()->ids, (QvArray<QvDbObjectId>{a, QvDbObjectId(), b}));

  buffer->bufferImpl()->ids = QvArray<QvDbObjectId>{a, b, c};
  QvSmartPtr<QvDbIdBufferIterator> it = buffer->makeIterator();
  EXPECT_FALSE(it->seek(QvDbObjectId()));
  EXPECT_TRUE(it->done());
  EXPECT_TRUE(it->seek(b));
  it->removeCurrent();
  EXPECT_EQ(it->objectId(), c);
  EXPECT_EQ(buffer->idCount(), 2);
  EXPECT_TRUE(QvDbIdBuffer::makeObject()->makeIterator()->done());
}

// Walks over buffers [a, b], [] and [c]; a filter of layers without buffers walks
// nothing.
TEST_F(BlockFiltersTest, LayerIndexesWalkTheBuffersOfTheFiltersLayers)
{
  const QvDbObjectId a = addLine();
  const QvDbObjectId b = addLine();
  const QvDbObjectId c = addLine();
  const auto bufferOf = [&](QvArray<QvDbObjectId> ids) {
    QvSmartPtr<QvDbIdBuffer> buffer = QvDbIdBuffer::makeObject();
    buffer->bufferImpl()->ids = ids;
    return addToDrawing(buffer.get());
  };
  const QvSmartPtr<QvDbLayerIndex> index = QvDbLayerIndex::makeObject();
  addToDrawing(index.get());
  index->indexImpl()->lastUpdated.set(9999999, 0);
  auto& entries = index->layerIndexImpl()->entries;
  entries.append({u"Zero", 2, bufferOf({a, b})});
  entries.append({u"EMPTY", 0, bufferOf({})});
  entries.append({u"0", 1, bufferOf({c})});
  EXPECT_EQ(index->idBufferIdOf(u"ZERO"), entries[0].idBufferId);
  const QvSmartPtr<QvDbLayerFilter> filter = QvDbLayerFilter::makeObject();
  addToDrawing(filter.get());
  // Only layer "0" exists in the drawing: a filter of it alone is valid.
  filter->addLayer(u"0");
  QvSmartPtr<QvDbFilteredBlockIterator> it = index->makeIterator(filter.get());
  ASSERT_TRUE(it);
  EXPECT_EQ(it->id(), c);
  EXPECT_TRUE(it->next().isNullId());
  filter->addLayer(u"Missing");
  EXPECT_FALSE(index->makeIterator(filter.get()));
  EXPECT_EQ(errorCodeOf([&] { index->makeIterator(QvDbSpatialFilter::makeObject().get()); }), eNotThatKindOfClass);

  std::vector<QvSmartPtr<QvDbIdBufferIterator>> buffers;
  for (const QvDbLayerIndexEntry& entry : entries)
    buffers.push_back(QvSmartPtr<QvDbIdBuffer>(entry.idBufferId.openObjectOrThrow(kForRead))->makeIterator());
  const auto walkOver = [&](std::vector<QvSmartPtr<QvDbIdBufferIterator>> iterators) {
    return QvSmartPtr<QvDbLayerIndexIterator>::attachRaw(
        new QvRxObjectImpl<QvDbLayerIndexIterator>(index.get(), std::move(iterators)));
  };
  const QvSmartPtr<QvDbLayerIndexIterator> walkHeld = walkOver(buffers);
  QvDbLayerIndexIterator& walk = *walkHeld;
  EXPECT_EQ(walk.id(), a);
  EXPECT_EQ(walk.next(), b);
  EXPECT_EQ(walk.next(), c);
  EXPECT_TRUE(walk.next().isNullId());
  EXPECT_TRUE(walk.seek(c));
  EXPECT_EQ(walk.id(), c);
  EXPECT_TRUE(walk.next().isNullId());
  const QvSmartPtr<QvDbLayerIndexIterator> noneHeld = walkOver({});
  QvDbLayerIndexIterator& none = *noneHeld;
  EXPECT_TRUE(none.id().isNullId());
  EXPECT_FALSE(none.seek(a));

  // DXF keeps the entries, an entry without its name taking the one before.
  const QvSmartPtr<QvDbLayerIndex> read =
      fromDxfText<QvDbLayerIndex>("  0\nLAYER_INDEX\n100\nAcDbIndex\n 40\n2451545.0\n100\nAcDbLayerIndex\n"
                                  "  8\nA\n360\n0\n 90\n3\n 90\n4\n");
  ASSERT_EQ(read->layerIndexImpl()->entries.length(), 2u);
  EXPECT_EQ(read->layerIndexImpl()->entries[1].layerName, QvString(u"A"));
  EXPECT_EQ(read->layerIndexImpl()->entries[1].count, 4);
  // A copy has no entries; a file keeps them.
  EXPECT_EQ(throughFileDwg(index.get())->layerIndexImpl()->entries.length(), 3u);
  // A rebuild changes nothing the index files.
  index->rebuildAllEntries(nullptr);
  index->rebuildChangedEntries(index.get());
  EXPECT_EQ(index->layerIndexImpl()->entries.length(), 3u);
  EXPECT_EQ(index->lastUpdatedAt().julianDay(), 9999999);
}

// Layer filters keep their names in order, twice when given twice.
TEST_F(BlockFiltersTest, LayerFiltersFileTheirNames)
{
  const QvSmartPtr<QvDbLayerFilter> filter = QvDbLayerFilter::makeObject();
  for (const char16_t* name : {u"A", u"B", u"A"})
    filter->addLayer(name);
  for (const QvSmartPtr<QvDbLayerFilter>& copy :
       {throughFileDwg(filter.get()), throughDxf(filter.get(), DxfForm::text)}) {
    ASSERT_EQ(copy->layerCount(), 3);
    EXPECT_EQ(copy->layerAt(2), QvString(u"A"));
    EXPECT_EQ(errorCodeOf([&] { copy->layerAt(3); }), eInvalidIndex);
  }
  EXPECT_FALSE(QvDbLayerFilter::makeObject()->isValid(nullptr));
}

// A filter asks the drawing's layer table for its names; a table of another kind in
// its place is refused, whatever names it holds.
TEST_F(BlockFiltersTest, LayerFiltersAreValidOnlyForLayersOfTheLayerTable)
{
  const QvSmartPtr<QvDbLayerFilter> filter = QvDbLayerFilter::makeObject();
  EXPECT_TRUE(filter->isValid(m_database.get()));
  filter->addLayer(u"0");
  EXPECT_TRUE(filter->isValid(m_database.get()));
  filter->addLayer(u"Missing");
  EXPECT_FALSE(filter->isValid(m_database.get()));

  const QvSmartPtr<QvDbLayerFilter> continuous = QvDbLayerFilter::makeObject();
  continuous->addLayer(u"Continuous");
  QvDbDatabaseImpl* data = m_database->databaseImpl();
  const QvDbObjectId layers = data->layerTableId;
  data->layerTableId = data->linetypeTableId;
  EXPECT_EQ(errorCodeOf([&] { continuous->isValid(m_database.get()); }), eNotThatKindOfClass);
  data->layerTableId = layers;
}

TEST_F(BlockFiltersTest, HugeCountsFailBeforeAnythingIsSized)
{
  EXPECT_EQ((hugeCountCode<QvDbIdBuffer, QvDbIdBufferImpl>()), eEndOfFile);
  EXPECT_EQ((hugeCountCode<QvDbLayerIndex, QvDbLayerIndexImpl>()), eDwgNeedsRecovery);
  EXPECT_EQ((hugeCountCode<QvDbSpatialIndex, QvDbSpatialIndexImpl>()), eDwgNeedsRecovery);
}

// A spatial index read from a file is read whole, then leaves its dictionary erased,
// its fields kept.
TEST_F(BlockFiltersTest, ASpatialIndexReadFromAFileLeavesTheDrawing)
{
  const QvDbObjectId line = addLine();
  const QvSmartPtr<QvDbSpatialIndex> source = QvDbSpatialIndex::makeObject();
  source->spatialImpl()->headerValues[5] = 2.5;
  source->spatialImpl()->ids = QvArray<QvDbObjectId>{line, QvDbObjectId()};
  source->spatialImpl()->data = QvBinaryData{1, 2, 3};
  const QvSmartPtr<QvDbSpatialIndex> read =
      readBackDwg<QvDbSpatialIndex>([&](QvDbDwgFiler* filer) { source->writeDwgData(filer); }, eWasErased);
  EXPECT_TRUE(read->selfId().wasErased());
  const QvSmartPtr<QvDbDictionary> named(m_database->namedObjectsDictionaryId().openObjectOrThrow(kForRead));
  EXPECT_FALSE(named->hasEntryId(read->selfId()));
  EXPECT_EQ(read->spatialImpl()->headerValues[5], 2.5);
  EXPECT_EQ(read->spatialImpl()->ids, (QvArray<QvDbObjectId>{line}));
  EXPECT_EQ(read->spatialImpl()->data.length(), 3u);
  EXPECT_FALSE(read->makeIterator(QvDbLayerFilter::makeObject().get()));

  // DXF takes it out the same way and answers 0.
  const QvSmartPtr<QvDbSpatialIndex> fromDxf = QvDbSpatialIndex::makeObject();
  QvSmartPtr<QvDbDictionary>(m_database->namedObjectsDictionaryId().openObjectOrThrow(kForWrite))
      ->putEntry(u"SPATIAL", fromDxf.get());
  EXPECT_EQ(readDxfTextInto(fromDxf.get(), "  0\nSPATIAL_INDEX\n100\nAcDbIndex\n 40\n2451545.25\n100\n"
                                           "AcDbSpatialIndex\n"),
            eOk);
  EXPECT_TRUE(fromDxf->selfId().wasErased());
  EXPECT_FALSE(named->hasEntryId(fromDxf->selfId()));
}
