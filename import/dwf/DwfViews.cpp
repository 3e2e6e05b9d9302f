#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "database/tables/QvDbViewportTable.h"
#include "database/tables/QvDbViewportTableRecord.h"
#include "entities/QvDbViewport.h"
#include "entities/block/QvDbBlockReference.h"
#include "geometry/QvGeArrays.h"
#include "import/dwf/DwfImporter.h"
#include "objects/filters/QvDbFilter.h"
#include "objects/filters/QvDbSpatialFilter.h"
#include "runtime/QvError.h"
#include "views/QvDbLayout.h"

namespace {

// The view box's corners and centre in drawing coordinates.
struct DrawingBox
{
  QvGePoint3d min;
  QvGePoint3d max;
  double width() const { return max.x - min.x; }
  double height() const { return max.y - min.y; }
  QvGePoint3d centre() const { return {(min.x + max.x) / 2.0, (min.y + max.y) / 2.0, (min.z + max.z) / 2.0}; }
};

DrawingBox drawingBox(const DwfImporter& importer, const W2dBounds& box)
{
  return {importer.mapper.toDrawingPoint({box.minX, box.minY}), importer.mapper.toDrawingPoint({box.maxX, box.maxY})};
}

} // namespace

void DwfBlockWriter::setCurrentBlock(const QvDbObjectId& blockId)
{
  currentBlock = QvSmartPtr<QvDbBlockTableRecord>(blockId.openObjectOrThrow(kForWrite));
}

QvDbObjectId DwfBlockWriter::makeViewport()
{
  const QvSmartPtr<QvDbBlockTableRecord> block(currentLayout->ownedBlockId().openObjectOrThrow(kForWrite));
  const QvSmartPtr<QvDbViewport> viewport = QvDbViewport::makeObject();
  return block->appendEntity(viewport.get());
}

QvSmartPtr<QvDbViewTableRecord> openDwfViewRecord(DwfImporter& importer, const QvString& name)
{
  const QvSmartPtr<QvDbSymbolTable> table(importer.targetDatabase->viewTableId().openObjectOrThrow(kForWrite));
  if (const QvDbObjectId known = table->getAt(name); !known.isNullId())
    return QvSmartPtr<QvDbViewTableRecord>(known.openObjectOrThrow(kForWrite));
  const QvSmartPtr<QvDbViewTableRecord> record = QvDbViewTableRecord::makeObject();
  record->setName(name);
  table->add(record.get());
  return record;
}

void addDwfNamedView(DwfImporter& importer, const W2dNamedView& view)
{
  const DrawingBox box = drawingBox(importer, view.box);
  const QvString name = symbolNameFromW2d(view.name);
  if (name.isEmpty())
    return;
  const QvSmartPtr<QvDbViewTableRecord> record = openDwfViewRecord(importer, name);
  record->setViewHeight(box.height());
  record->setViewWidth(box.width());
  record->setViewCenter({box.centre().x, box.centre().y});
  record->setViewTarget(QvGePoint3d(0, 0, 0));
  record->setCameraLens(50.0);
  record->setViewDirectionVector(QvGeVector3d(0, 0, 1));
  record->setIsPaperspaceView(true);
}

void applyDwfView(DwfImporter& importer, const W2dBounds& view)
{
  // The layout the stream reads into, whichever block takes its geometry now.
  DwfBlockWriter& writer = importer.blockWriter;
  const QvSmartPtr<QvDbLayout> layout(writer.currentLayout->objectImpl()->objectId().openObjectOrThrow(kForWrite));
  const W2dBounds& extents = importer.mapper.logicalExtents;
  if (extents.minX >= extents.maxX || extents.minY >= extents.maxY)
    return;
  const DrawingBox box = drawingBox(importer, view);
  const QvGePoint3d centre = box.centre();
  QvDbDatabase& database = *importer.targetDatabase;
  if (layout->ownedBlockId() == database.modelSpaceRecordId()) {
    const QvSmartPtr<QvDbViewportTable> table(database.viewportTableId().openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbViewportTableRecord> active(table->findActiveRecordId().openObjectOrThrow(kForWrite));
    active->setViewHeight(box.height());
    active->setViewWidth(box.width());
    active->setViewCenter({centre.x, centre.y});
    return;
  }
  QvDbObjectId viewportId = layout->firstViewportId();
  if (viewportId.isNullId())
    viewportId = writer.makeViewport();
  {
    const QvSmartPtr<QvDbViewport> viewport = openViewportOrThrow(viewportId, kForWrite);
    viewport->setPaperHeight(box.height());
    viewport->setPaperWidth(box.width());
    viewport->setPaperCenter(centre);
    viewport->setModelViewHeight(box.height());
    viewport->setModelViewCenter({centre.x, centre.y});
  }
  layout->setActiveViewport(viewportId);
}

void openDwfViewport(DwfImporter& importer, const W2dViewport& viewport, const W2dReader& reader)
{
  DwfBlockWriter& writer = importer.blockWriter;
  writer.setCurrentBlock(writer.currentLayout->ownedBlockId());
  writer.selectObjectNode(-1, QvString());
  if (viewport.contour.counts.empty())
    return;
  QvDbDatabase& database = *importer.targetDatabase;
  QvDbObjectId blockId;
  {
    const QvSmartPtr<QvDbSymbolTable> blocks(database.blockTableId().openObjectOrThrow(kForWrite));
    const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
    block->setName(makeUniqueName(
        u"Viewport", [&](const QvString& each) { return blocks->has(each); }, 1));
    blockId = blocks->add(block.get());
  }
  const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::instantiate();
  writer.appendEntity(reference.get(), reader);
  // Shown whatever the rendition's visibility, in colour 7.
  reference->setVisibility(0);
  reference->setColorIndex(7, true);
  reference->setBlockTableRecord(blockId);
  reference->setScaleFactors(QvGeScaleFactors(1, 1, 1));
  reference->setPosition(QvGePoint3d(0, 0, 0));
  writer.setCurrentBlock(blockId);

  // The first contour; its count was checked against the points by the reader.
  const std::size_t count = std::size_t(viewport.contour.counts.front());
  const W2dPoints& points = viewport.contour.points;
  std::size_t kept = count;
  if (count > 2 && points[count - 1] == points[0])
    --kept;
  QvGePoint2dArray boundary;
  for (std::size_t i = 0; i < kept; ++i) {
    const QvGePoint3d point = importer.mapper.toDrawingPoint(points[i]);
    boundary.append(QvGePoint2d(point.x, point.y));
  }
  const QvSmartPtr<QvDbSpatialFilter> filter = QvDbSpatialFilter::makeObject();
  filter->setDefinition(boundary, QvGeVector3d(0, 0, 1), 0.0, kNoClipPlane, kNoClipPlane, true);
  addFilterToBlockReference(reference.get(), filter.get());
}
