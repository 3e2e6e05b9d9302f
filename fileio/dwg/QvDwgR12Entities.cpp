#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/host/QvDwgVersion.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/QvDbBlockBegin.h"
#include "entities/QvDbBlockEnd.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbVXTable.h"
#include "entities/QvDb2dPolyline.h"
#include "entities/QvDb2dVertex.h"
#include "entities/QvDb3dPolyline.h"
#include "entities/QvDb3dPolylineVertex.h"
#include "entities/QvDbArc.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbFace.h"
#include "entities/QvDbFaceRecord.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbPoint.h"
#include "entities/QvDbPolyFaceMesh.h"
#include "entities/QvDbPolygonMesh.h"
#include "entities/QvDbSequenceEnd.h"
#include "entities/QvDbShape.h"
#include "entities/QvDbTrace.h"
#include "entities/QvDbViewport.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/block/QvDbMInsertBlock.h"
#include "entities/dimension/QvDbDimension.h"
#include "entities/dimension/QvDbDimensionKinds.h"
#include "entities/text/QvDbAttribute.h"
#include "entities/text/QvDbAttributeDefinition.h"
#include "entities/text/QvDbText.h"
#include "fileio/dwg/QvDwgCrc.h"
#include "fileio/dwg/QvDwgR12Loader.h"
#include "runtime/QvFlatMemStream.h"
#include "runtime/QvRuntime.h"

#include <algorithm>
#include <cstdlib>

// The entity, block and extras sections of a drawing of R12 and older: the lists of
// records with their jumps, the framing and the properties every record shares, and the
// body of each type made into an entity of its class.

namespace {

// Entity type numbers of the file.
enum EntityType : int
{
  kLine = 1,
  kPoint = 2,
  kCircle = 3,
  kShape = 4,
  kText = 7,
  kArc = 8,
  kTrace = 9,
  kSolid = 11,
  kBlockBegin = 12,
  kBlockEnd = 13,
  kInsert = 14,
  kAttDef = 15,
  kAttrib = 16,
  kSeqEnd = 17,
  kJump = 18,
  kPolyline = 19,
  kVertex = 20,
  kLine3d = 21,
  kFace = 22,
  kDimension = 23,
  kViewport = 24,
};

constexpr std::uint8_t kEndOfList = 0xFF;
constexpr std::uint8_t kDeletedBit = 0x80;
constexpr std::uint8_t kByBlockLinetypeByte = 0xFF;
// Polyline flags that choose the class, and the vertex flags of each class.
constexpr int kPolyFaceMeshFlag = 0x40;
constexpr int kPolygonMeshFlag = 0x10;
constexpr int k3dPolylineFlag = 0x8;

// The dimension classes by the type in the low five bits of the type byte.
constexpr const char16_t* kDimensionClasses[] = {
    u"AcDbRotatedDimension",   u"AcDbAlignedDimension", u"AcDb2LineAngularDimension",
    u"AcDbDiametricDimension", u"AcDbRadialDimension",  u"AcDb3PointAngularDimension",
    u"AcDbOrdinateDimension",
};

QvGePoint3d toWorld(QvGePoint3d point, const QvGeVector3d& normal)
{
  if (normal != QvGeVector3d::zAxisVector)
    point.applyMatrix(QvGeMatrix4x4::frameOfNormal(normal));
  return point;
}

}

QvRxObjectPtr QvDwgR12FileLoader::newObjectOf(const char16_t* className)
{
  const QvSmartPtr<QvRxDictionary> classes = classDictionary();
  const QvRxObjectPtr found = classes ? classes->itemByName(className) : QvRxObjectPtr();
  const QvRxClass* objectClass = static_cast<QvRxClass*>(found.get());
  QvRxObjectPtr object = objectClass ? objectClass->instantiate() : QvRxObjectPtr();
  if (!object)
    throw QvError(eNotInitializedYet);
  return object;
}

// ---- Lists ----

void QvDwgR12FileLoader::readBlocks()
{
  const TableEntry& blocks = tables[kR12BlockTable];
  for (std::uint32_t i = 0; i < blocks.ids.size(); ++i) {
    QvSmartPtr<QvDbBlockTableRecord> block(recordIdAt(kR12BlockTable, i, false).openObjectOrThrow(kForWrite));
    const std::uint64_t start = std::uint64_t(blocksStart) + (i < blockOffsets.size() ? blockOffsets[i] : 0);
    if (!(block->recordImpl()->flags & kDroppableRecord) && i < blockOffsets.size() && start < blocksStart + blocksSize &&
        seekTo(std::uint32_t(start), u"BlockRecord")) {
      m_inBlock = true;
      readEntityList(block.get(), block.get(), blocksStart, blocksStart + blocksSize);
    }
    block->blockBeginEntity(kForRead);
    block->blockEndEntity(kForRead);
  }
}

void QvDwgR12FileLoader::readEntityList(QvDbBlockTableRecord* model, QvDbBlockTableRecord* paper,
                                        std::uint32_t jumpBase, std::uint32_t end)
{
  m_modelOwner = model;
  m_paperOwner = paper;
  m_jumpBase = jumpBase;
  m_listEnd = end;
  m_jumpTargets.clear();
  while (stream()->position() < m_listEnd && !stream()->atEnd()) {
    QvSmartPtr<QvDbEntity> entity;
    if (!readEntity(entity))
      return;
    const int type = m_entity.type;
    if (m_entity.deleted || type == kJump || type == kBlockBegin)
      continue;
    if (type == kBlockEnd)
      return;
    if (!entity)
      continue;
    QvDbBlockTableRecord* owner = m_entity.paper ? m_paperOwner : m_modelOwner;
    owner->appendEntity(entity.get());
    if (type == kAttDef && m_modelOwner != m_paperOwner)
      owner->recordImpl()->flags &= ~kBlockHasAttributeDefinitions;
    else if (ownsSubEntities() && !readSubEntities(entity.get()))
      return;
    else if (type == kViewport)
      linkViewport(entity.get());
  }
}

bool QvDwgR12FileLoader::ownsSubEntities() const
{
  return m_entity.type == kPolyline || (m_entity.type == kInsert && m_attributesFollow);
}

bool QvDwgR12FileLoader::readSubEntities(QvDbEntity* owner)
{
  struct OwnerScope
  {
    QvDbEntity*& owner;
    ~OwnerScope() { owner = nullptr; }
  } scope{m_subEntityOwner};
  m_subEntityOwner = owner;
  auto* container = dynamic_cast<QvEntitySeqEndContainer*>(owner->objectImpl());
  const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::cast(owner);
  while (stream()->position() < m_listEnd && !stream()->atEnd()) {
    QvSmartPtr<QvDbEntity> entity;
    if (!readEntity(entity))
      return false;
    if (m_entity.deleted || m_entity.type == kJump)
      continue;
    if (!entity || !container)
      return false;
    if (m_entity.type == kSeqEnd) {
      // The sequence end keeps the handle the file gives it.
      container->sequenceEndId = entity->objectImpl()->objectId();
      entity->assignOwner(owner->objectImpl()->objectId());
      return true;
    }
    if (reference)
      reference->appendAttribute(entity.get());
    else
      container->addEntityId(entity.get());
  }
  return false;
}

QvSmartPtr<QvDbEntity> QvDwgR12FileLoader::closeSubEntities()
{
  stream()->moveTo(std::int32_t(m_entity.start), kSeekFromStart);
  m_entity = EntityState();
  m_entity.type = kSeqEnd;
  m_attributesFollow = false;
  QvSmartPtr<QvDbEntity> end = QvDbSequenceEnd::makeObject();
  adoptEntity(end.get());
  return end;
}

// ---- Records ----

bool QvDwgR12FileLoader::readEntity(QvSmartPtr<QvDbEntity>& entity)
{
  QvStreamBuf* in = stream();
  m_crc->setCrc(kDwgSectionCrcSeed);
  m_entity = EntityState();
  m_entity.start = in->position();
  QvStaticRxObject<QvR12DwgFiler> frame;
  frame.open(in, this);
  const std::uint8_t typeByte = frame.readUInt8();
  if (typeByte == kEndOfList)
    return false;
  m_entity.deleted = typeByte & kDeletedBit;
  m_entity.type = typeByte & ~kDeletedBit;
  const int type = m_entity.type;
  if (type < kLine || type > kViewport || type == 5 || type == 6 || type == 10)
    throw QvError(eIllegalEntityType);
  m_entity.flags = frame.readUInt8();
  m_entity.length = std::uint16_t(frame.readInt16());
  if (type == kJump) {
    const std::uint32_t target = std::uint32_t(frame.readInt32());
    const std::uint32_t offset = target & 0x3FFFFFF;
    const bool toExtras = target & 0x80000000u;
    const std::uint32_t extrasEnd = extrasStart + extrasSize;
    std::uint32_t position = 0;
    if (m_inBlock) {
      position = blocksStart + offset;
      m_listEnd = toExtras && blocksStart + blocksSize == extrasStart ? extrasEnd : blocksStart + blocksSize;
    }
    else if (toExtras) {
      position = extrasStart + offset;
      m_listEnd = extrasEnd;
    }
    else {
      position = offset;
      m_listEnd = entitiesEnd;
    }
    // A jump back to a place the list has jumped to before ends the list.
    if (!m_jumpTargets.insert(position).second)
      return false;
    return seekTo(position, u"Entity NEXTLOCATION");
  }
  // A record that runs past its list's end is read whole: the list ends after it.
  const std::uint32_t checkSize = m_version > kDwgVersionAC1006 ? 2 : 0;
  if (m_entity.length < 8 + checkSize)
    throw QvError(eInvalidInput);
  m_entity.layer = frame.readInt16();
  m_entity.opts = std::uint16_t(frame.readInt16());
  if (m_entity.flags & 0x40) {
    m_entity.extendedFlags = frame.readUInt8();
    if (m_entity.extendedFlags & 0x2) {
      const std::int16_t size = frame.readInt16();
      if (size < 0)
        throw QvError(eInvalidInput);
      m_entity.extendedData.resize(std::size_t(size));
      frame.readBytes(m_entity.extendedData.data(), std::uint32_t(size));
    }
  }
  const std::int64_t bodySize = std::int64_t(m_entity.start) + m_entity.length - in->position() - checkSize;
  if (bodySize < 0)
    throw QvError(eInvalidInput);
  m_buffer.resize(std::size_t(bodySize));
  frame.readBytes(m_buffer.data(), std::uint32_t(bodySize));
  if (checkSize) {
    frame.readInt16();
    checkCrc(u"Object");
  }
  progress(m_entity.length);
  if (m_entity.deleted)
    return true;
  const QvSmartPtr<QvStreamBuf> body = QvFlatMemStream::makeStream(m_buffer.data(), std::uint32_t(m_buffer.size()));
  QvStaticRxObject<QvR12DwgFiler> filer;
  filer.open(body.get(), this);
  readCommonEntityData(filer);
  entity = readEntityBody(filer);
  if (!entity)
    return true;
  adoptEntity(entity.get());
  // A zero scale is repaired and reported once the reference is in the database.
  if (const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::cast(entity.get()))
    static_cast<QvDbBlockReferenceImpl*>(reference->objectImpl())->repairZeroScale(auditInfo());
  return true;
}

void QvDwgR12FileLoader::readCommonEntityData(QvR12DwgFiler& in)
{
  const int type = m_entity.type;
  const std::uint8_t flags = m_entity.flags;
  const bool zFlag = m_version > kDwgVersionAC1004 && (type == kLine || type == kPoint || type == kLine3d || type == kFace);
  m_entity.color = (flags & 0x1) ? std::int16_t(in.readUInt8()) : std::int16_t(-1);
  if (flags & 0x2) {
    const QvDbDatabaseImpl* data = database()->databaseImpl();
    if (m_version > kDwgVersionAC1006) {
      const std::int16_t index = in.readInt16();
      if (index == kByBlockLinetype)
        m_entity.linetype = data->linetypeByBlockId;
      else if (index != kByLayerLinetype)
        m_entity.linetype = tableRecordId(kR12LinetypeTable, index);
    }
    else {
      const std::uint8_t index = in.readUInt8();
      m_entity.linetype = index == kByBlockLinetypeByte ? data->linetypeByBlockId
                                                        : tableRecordId(kR12LinetypeTable, index);
    }
  }
  if ((flags & 0x4) && !zFlag)
    m_entity.elevation = in.readDouble();
  if (flags & 0x8)
    m_entity.thickness = in.readDouble();
  if ((flags & 0x20) && m_version > kDwgVersionAC1004) {
    const std::uint8_t size = in.readUInt8();
    std::uint64_t value = 0;
    for (std::uint8_t i = 0; i < size; ++i)
      value = (value << 8) | in.readUInt8();
    m_entity.handle = value;
  }
  if (m_version > kDwgVersionAC1006 && (m_entity.extendedFlags & 0x4))
    m_entity.paper = in.readInt16() & 1;
  m_entity.noZ = zFlag && (flags & 0x4);
}

void QvDwgR12FileLoader::adoptEntity(QvDbEntity* entity)
{
  const QvDbDatabaseImpl* data = database()->databaseImpl();
  const QvDbObjectId layer = m_entity.layer >= 0 ? tableRecordId(kR12LayerTable, m_entity.layer)
                                                 : symbolTableRecordId(data->layerTableId, kLayerZeroName);
  addObject(m_entity.handle, entity);
  entity->setLayerId(layer, false);
  entity->setLinetypeId(m_entity.linetype.isNullId() ? data->linetypeByLayerId : m_entity.linetype, false);
  if (m_entity.color >= 0)
    entity->setColorIndex(m_entity.color, false);
  if (!m_entity.extendedData.empty())
    convertExtendedData(entity);
}

QvSmartPtr<QvDbEntity> QvDwgR12FileLoader::readEntityBody(QvR12DwgFiler& in)
{
  const int type = m_entity.type;
  const std::uint16_t opts = m_entity.opts;
  auto has = [&](int bit) { return ((opts >> bit) & 1) != 0; };
  const bool r12 = m_version > kDwgVersionAC1004;
  const bool r13 = m_version > kDwgVersionAC1006;
  const double elevation = m_entity.elevation;
  const double thickness = m_entity.thickness;
  auto xy = [&](double z) {
    const double x = in.readDouble();
    const double y = in.readDouble();
    return QvGePoint3d(x, y, z);
  };
  auto xyz = [&](bool readZ, double fallback) {
    const double x = in.readDouble();
    const double y = in.readDouble();
    return QvGePoint3d(x, y, readZ ? in.readDouble() : fallback);
  };
  auto extrusion = [&](bool present) {
    return present ? QvDbEntityImpl::auditNormalVector(in.readVector3d(), auditInfo(), QvDbObjectId())
                   : QvGeVector3d::zAxisVector;
  };
  auto style = [&](int index) { return tableRecordId(kR12StyleTable, index); };
  auto textOptions = [&](QvDbTextImpl& d, int b) {
    if (has(b))
      d.rotation = in.readDouble();
    if (has(b + 1))
      d.widthFactor = in.readDouble();
    if (has(b + 2))
      d.obliqueAngle = in.readDouble();
    if (has(b + 3))
      d.textStyleId = style(in.readUInt8());
    if (has(b + 4))
      d.generationFlags = in.readUInt8() & 0x6;
    if (has(b + 5))
      d.horizontalMode = in.readUInt8();
    if (has(b + 6)) {
      const QvGePoint3d alignment = xy(elevation);
      d.alignmentPoint = QvGePoint2d(alignment.x, alignment.y);
    }
    if (r12 && has(b + 7))
      d.normal = extrusion(true);
    if (r13 && has(b + 8))
      d.verticalMode = in.readUInt8();
  };
  auto textStart = [&](QvDbTextImpl& d) {
    const QvGePoint3d position = xy(elevation);
    d.position = QvGePoint2d(position.x, position.y);
    d.elevation = elevation;
    d.QvDb2dEntityImpl::thickness = thickness;
    d.textStyleId = symbolTableRecordId(database()->databaseImpl()->textStyleTableId, kStandardName);
    d.height = in.readDouble();
    if (d.height <= 0.0)
      d.height = database()->databaseImpl()->header().TEXTSIZE;
    d.contents = textOf(in.readCountedBytes());
  };

  switch (type) {
  case kLine:
  case kLine3d: {
    const QvSmartPtr<QvDbLine> line = QvDbLine::instantiate();
    if (type == kLine || r12) {
      const bool readZ = r12 && !m_entity.noZ;
      const double fallback = type == kLine ? elevation : 0.0;
      line->putStartPoint(xyz(readZ, fallback));
      line->putEndPoint(xyz(readZ, fallback));
      line->putNormal(extrusion(r12 && has(0)));
    }
    else if (m_version >= kDwgVersionAC1003) {
      line->putStartPoint(xyz(has(0), 0.0));
      line->putEndPoint(xyz(has(1), 0.0));
    }
    line->putThickness(thickness);
    return line;
  }
  case kPoint: {
    const QvSmartPtr<QvDbPoint> point = QvDbPoint::instantiate();
    point->putPosition(xyz(r12 && !m_entity.noZ, elevation));
    point->putNormal(extrusion(r12 && has(0)));
    if (r12 && has(1))
      point->putXAxisAngle(in.readDouble());
    point->putThickness(thickness);
    return point;
  }
  case kCircle:
  case kArc: {
    const QvGePoint3d center = xy(elevation);
    const double radius = std::max(0.0, in.readDouble());
    const double start = type == kArc ? in.readDouble() : 0.0;
    const double end = type == kArc ? in.readDouble() : 0.0;
    const QvGeVector3d normal = extrusion(r12 && has(0));
    auto place = [&](const auto& round) {
      round->putNormal(normal);
      round->putCenter(toWorld(center, normal));
      round->putRadius(radius);
      round->putThickness(thickness);
    };
    if (type == kCircle) {
      const QvSmartPtr<QvDbCircle> circle = QvDbCircle::instantiate();
      place(circle);
      return circle;
    }
    const QvSmartPtr<QvDbArc> arc = QvDbArc::instantiate();
    place(arc);
    arc->putStartAngle(start);
    arc->putEndAngle(end);
    return arc;
  }
  case kShape: {
    const QvSmartPtr<QvDbShape> shape = QvDbShape::instantiate();
    auto* d = static_cast<QvDbShapeImpl*>(shape->objectImpl());
    d->position = xy(elevation);
    d->size = in.readDouble();
    d->shapeNumber = in.readUInt8();
    if (has(0))
      d->rotation = in.readDouble();
    d->styleId = style(in.readUInt8());
    if (has(2))
      d->widthFactor = in.readDouble();
    if (has(3))
      d->oblique = in.readDouble();
    d->normal = extrusion(r12 && has(4));
    d->QvDb2dEntityImpl::thickness = thickness;
    return shape;
  }
  case kText: {
    const QvSmartPtr<QvDbText> text = QvDbText::instantiate();
    auto* d = static_cast<QvDbTextImpl*>(text->objectImpl());
    textStart(*d);
    textOptions(*d, 0);
    return text;
  }
  case kAttDef:
  case kAttrib: {
    QvSmartPtr<QvDbEntity> entity;
    QvDbAttributeImpl* d = nullptr;
    QvString prompt;
    if (type == kAttDef) {
      const QvSmartPtr<QvDbAttributeDefinition> definition = QvDbAttributeDefinition::instantiate();
      d = static_cast<QvDbAttributeImpl*>(definition->objectImpl());
      entity = definition;
    }
    else {
      const QvSmartPtr<QvDbAttribute> attribute = QvDbAttribute::instantiate();
      d = static_cast<QvDbAttributeImpl*>(attribute->objectImpl());
      entity = attribute;
    }
    textStart(*d);
    if (type == kAttDef)
      static_cast<QvDbAttributeDefinitionImpl*>(d)->prompt = textOf(in.readCountedBytes());
    d->tag = textOf(in.readCountedBytes());
    d->putAttributeFlagBits(in.readUInt8());
    if (has(0))
      d->fieldLength = in.readUInt8();
    textOptions(*d, 1);
    return entity;
  }
  case kTrace:
  case kSolid: {
    const QvSmartPtr<QvDbTraceBase> trace = type == kTrace ? QvSmartPtr<QvDbTraceBase>(QvDbTrace::instantiate())
                                                           : QvSmartPtr<QvDbTraceBase>(QvDbSolid::instantiate());
    for (int corner = 0; corner < 4; ++corner)
      trace->putCornerPoint(corner, xy(elevation));
    trace->setNormal(extrusion(r12 && has(0)));
    trace->setThickness(thickness);
    static_cast<QvDbTraceImpl*>(trace->objectImpl())->convertCornersToWorld();
    return trace;
  }
  case kBlockBegin: {
    QvDbBlockTableRecord* block = m_entity.paper ? m_paperOwner : m_modelOwner;
    block->setOrigin(xy(elevation));
    if (r12 && has(0))
      in.readDouble();
    if (r13 && has(1))
      block->setXrefPathName(textOf(in.readCountedBytes()));
    if (r13 && has(2))
      in.readCountedBytes();
    return {};
  }
  case kBlockEnd:
    return {};
  case kInsert: {
    const QvDbObjectId block = tableRecordId(kR12BlockTable, in.readInt16());
    const QvGePoint3d position = xy(elevation);
    m_attributesFollow = m_entity.flags & 0x80;
    QvGeScaleFactors scale;
    double rotation = 0.0;
    if (has(0))
      scale.sx = in.readDouble();
    if (has(1))
      scale.sy = in.readDouble();
    if (has(2))
      rotation = in.readDouble();
    if (has(3))
      scale.sz = in.readDouble();
    std::int16_t columns = 1, rows = 1;
    double columnSpacing = 0.0, rowSpacing = 0.0;
    // Any of the array fields makes a multiple insert, even of one place.
    const bool array = (opts & 0xFF) >= 16;
    if (array) {
      if (has(4))
        columns = std::max<std::int16_t>(in.readInt16(), 1);
      if (has(5))
        rows = std::max<std::int16_t>(in.readInt16(), 1);
      if (has(6))
        columnSpacing = in.readDouble();
      if (has(7))
        rowSpacing = in.readDouble();
    }
    const QvGeVector3d normal = extrusion(r12 && has(8));
    QvSmartPtr<QvDbBlockReference> reference;
    if (array) {
      const QvSmartPtr<QvDbMInsertBlock> array = QvDbMInsertBlock::instantiate();
      array->setColumnCount(columns);
      array->setRowCount(rows);
      array->setColumnSpacing(columnSpacing);
      array->setRowSpacing(rowSpacing);
      reference = array;
    }
    else {
      reference = QvDbBlockReference::instantiate();
    }
    auto* d = static_cast<QvDbBlockReferenceImpl*>(reference->objectImpl());
    d->blockRecordId = block;
    d->position = toWorld(position, normal);
    d->scaleFactors = scale;
    d->rotation = rotation;
    d->normal = normal;
    return reference;
  }
  case kSeqEnd:
    if (m_attributesFollow) {
      in.readInt32();
      m_attributesFollow = false;
    }
    return QvDbSequenceEnd::makeObject();
  case kPolyline:
    return readPolyline(in);
  case kVertex:
    return readVertex(in);
  case kFace: {
    const QvSmartPtr<QvDbFace> face = QvDbFace::instantiate();
    if (m_version >= kDwgVersionAC1006) {
      for (int corner = 0; corner < 4; ++corner)
        face->setVertexAt(corner, xyz(!(m_entity.flags & 0x4), 0.0));
      const std::int16_t invisible = has(0) ? in.readInt16() : 0;
      for (int edge = 0; edge < 4; ++edge)
        if (invisible & (1 << edge))
          face->makeEdgeInvisibleAt(edge);
    }
    else if (m_version >= kDwgVersionAC1003) {
      for (int corner = 0; corner < 4; ++corner)
        face->setVertexAt(corner, xyz(has(corner), 0.0));
    }
    return face;
  }
  case kDimension:
    return readDimension(in);
  case kViewport: {
    const QvSmartPtr<QvDbViewport> viewport = QvDbViewport::makeObject();
    viewport->setPaperCenter(in.readPoint3d());
    viewport->setPaperWidth(in.readDouble());
    viewport->setPaperHeight(in.readDouble());
    auto* d = static_cast<QvDbViewportImpl*>(viewport->objectImpl());
    d->ucsSavedWithViewport = 0;
    d->storedStatusNumber = 1;
    d->storedListNumber = in.readInt16();
    return viewport;
  }
  }
  return {};
}

QvSmartPtr<QvDbEntity> QvDwgR12FileLoader::readPolyline(QvR12DwgFiler& in)
{
  const std::uint16_t opts = m_entity.opts;
  auto has = [&](int bit) { return ((opts >> bit) & 1) != 0; };
  const bool r12 = m_version > kDwgVersionAC1004;
  m_attributesFollow = true;
  const int flags = has(0) ? in.readUInt8() : 0;
  m_defaultStartWidth = has(1) ? in.readDouble() : 0.0;
  m_defaultEndWidth = has(2) ? in.readDouble() : 0.0;
  QvGeVector3d normal = QvGeVector3d::zAxisVector;
  std::int16_t counts[5] = {};
  if (r12) {
    if (has(3))
      normal = QvDbEntityImpl::auditNormalVector(in.readVector3d(), auditInfo(), QvDbObjectId());
    for (int bit = 4; bit <= 8; ++bit)
      if (has(bit))
        counts[bit - 4] = in.readInt16();
  }
  m_polylineFlags = flags;
  QvSmartPtr<QvDbEntity> polyline;
  if (flags & kPolyFaceMeshFlag) {
    const QvSmartPtr<QvDbPolyFaceMesh> mesh = QvDbPolyFaceMesh::instantiate();
    auto* d = static_cast<QvDbPolyFaceMeshImpl*>(mesh->objectImpl());
    d->vertexCount = counts[0];
    d->faceCount = counts[1];
    polyline = mesh;
  }
  else if (flags & kPolygonMeshFlag) {
    const QvSmartPtr<QvDbPolygonMesh> mesh = QvDbPolygonMesh::instantiate();
    auto* d = static_cast<QvDbPolygonMeshImpl*>(mesh->objectImpl());
    d->mCount = counts[0];
    d->nCount = counts[1];
    d->mDensity = counts[2];
    d->nDensity = counts[3];
    polyline = mesh;
  }
  else if (flags & k3dPolylineFlag) {
    polyline = QvDb3dPolyline::instantiate();
  }
  else {
    const QvSmartPtr<QvDb2dPolyline> plain = QvDb2dPolyline::instantiate();
    auto* d = static_cast<QvDb2dPolylineImpl*>(plain->objectImpl());
    d->defaultStartWidth = m_defaultStartWidth;
    d->defaultEndWidth = m_defaultEndWidth;
    d->elevation = m_entity.elevation;
    d->normal = normal;
    d->QvDb2dEntityImpl::thickness = m_entity.thickness;
    polyline = plain;
  }
  auto* d = static_cast<QvPolylineBaseImpl*>(polyline->objectImpl());
  d->flags = std::uint16_t(flags);
  d->curveType = std::uint16_t(counts[4]);
  return polyline;
}

QvSmartPtr<QvDbEntity> QvDwgR12FileLoader::readVertex(QvR12DwgFiler& in)
{
  const std::uint16_t opts = m_entity.opts;
  auto has = [&](int bit) { return ((opts >> bit) & 1) != 0; };
  const bool faceRecord = has(14);
  QvGePoint3d position(0.0, 0.0, m_entity.elevation);
  if (!(m_version == kDwgVersionAC1009 && faceRecord)) {
    position.x = in.readDouble();
    position.y = in.readDouble();
  }
  const bool startGiven = has(0), endGiven = has(1);
  const double startWidth = startGiven ? in.readDouble() : m_defaultStartWidth;
  const double endWidth = endGiven ? in.readDouble() : m_defaultEndWidth;
  const double bulge = has(2) ? in.readDouble() : 0.0;
  const std::uint8_t flags = has(3) ? in.readUInt8() & 0x1F : 0;
  const double tangent = has(4) ? in.readDouble() : 0.0;
  if ((m_version == kDwgVersionAC1005 || m_version == kDwgVersionAC1006) && has(5))
    in.readVector3d();
  std::int16_t indexes[4] = {};
  if (m_version > kDwgVersionAC1006 && faceRecord) {
    for (int i = 0; i < 4; ++i)
      indexes[i] = has(5 + i) ? in.readInt16() : 0;
    in.readVector3d();
  }
  if (m_polylineFlags & kPolyFaceMeshFlag) {
    if (faceRecord) {
      const QvSmartPtr<QvDbFaceRecord> face = QvDbFaceRecord::instantiate();
      std::copy(std::begin(indexes), std::end(indexes), static_cast<QvDbFaceRecordImpl*>(face->objectImpl())->indexes);
      return face;
    }
    const QvSmartPtr<QvDbPolyFaceMeshVertex> vertex = QvDbPolyFaceMeshVertex::instantiate();
    auto* d = static_cast<QvDb3dPolylineVertexImpl*>(vertex->objectImpl());
    d->position = position;
    d->flags = std::uint8_t(flags | 0xC0);
    return vertex;
  }
  if (m_polylineFlags & (kPolygonMeshFlag | k3dPolylineFlag)) {
    QvSmartPtr<QvDbEntity> vertex;
    if (m_polylineFlags & kPolygonMeshFlag)
      vertex = QvDbPolygonMeshVertex::instantiate();
    else
      vertex = QvDb3dPolylineVertex::instantiate();
    auto* d = static_cast<QvDb3dPolylineVertexImpl*>(vertex->objectImpl());
    d->position = position;
    d->flags = std::uint8_t(flags | (m_polylineFlags & kPolygonMeshFlag ? 0x40 : 0x20));
    return vertex;
  }
  const QvSmartPtr<QvDb2dVertex> vertex = QvDb2dVertex::instantiate();
  auto* d = static_cast<QvDb2dVertexImpl*>(vertex->objectImpl());
  d->position = position;
  d->startWidth = startWidth;
  d->endWidth = endWidth;
  d->bulge = bulge;
  d->tangent = tangent;
  d->flags = flags;
  return vertex;
}

QvSmartPtr<QvDbEntity> QvDwgR12FileLoader::readDimension(QvR12DwgFiler& in)
{
  const std::uint16_t opts = m_entity.opts;
  auto has = [&](int bit) { return ((opts >> bit) & 1) != 0; };
  const bool r12 = m_version > kDwgVersionAC1004;
  const bool r13 = m_version > kDwgVersionAC1006;
  auto point = [&](bool readZ, double fallback) {
    const double x = in.readDouble();
    const double y = in.readDouble();
    return QvGePoint3d(x, y, readZ ? in.readDouble() : fallback);
  };
  const std::int16_t blockIndex = in.readInt16();
  const QvDbObjectId block = blockIndex >= 0 ? tableRecordId(kR12BlockTable, blockIndex) : QvDbObjectId();
  const QvGePoint3d definition = point(r12, 0.0);
  const QvGePoint3d textPosition = point(false, m_entity.elevation);
  QvGePoint3d clone;
  if (has(0))
    clone = point(false, 0.0);
  const int typeByte = has(1) ? in.readUInt8() : 0;
  const int kind = typeByte & 0x1F;
  if (kind > 6)
    throw QvError(eInvalidIndex);
  const QvSmartPtr<QvDbDimension> dimension = QvDbDimension::cast(newObjectOf(kDimensionClasses[kind]).get());
  if (!dimension)
    throw QvError(eNotThatKindOfClass);
  QvDbDimensionImpl* d = dimension->dimensionImpl();
  d->dimBlockId = block;
  d->definitionPoint = definition;
  d->textPosition = textPosition;
  d->setDxfFlags(std::int16_t(typeByte & 0xE0));
  d->dimStyleId = database()->databaseImpl()->header().DIMSTYLE;
  if (has(2))
    d->userText = textOf(in.readCountedBytes());
  QvGePoint3d points[4];
  for (int i = 0; i < 3; ++i)
    if (has(3 + i))
      points[i] = point(r12, 0.0);
  if (has(6))
    points[3] = point(false, r12 ? m_entity.elevation : 0.0);
  const double leader = has(7) ? in.readDouble() : 0.0;
  const double rotation = has(8) ? in.readDouble() : 0.0;
  double oblique = 0.0;
  if (r12 && !r13) {
    if (has(13))
      d->horizontalDirection = in.readDouble();
    if (has(14))
      d->normal = in.readVector3d();
  }
  else if (r13) {
    if (has(9))
      oblique = in.readDouble();
    if (has(10))
      d->textRotation = in.readDouble();
    if (has(11))
      in.readDouble();
    if (has(12))
      d->blockRotation = in.readDouble();
    if (has(13))
      d->horizontalDirection = in.readDouble();
    if (has(14))
      d->normal = in.readVector3d();
    if (has(15))
      d->dimStyleId = tableRecordId(kR12DimStyleTable, in.readInt16());
  }
  switch (kind) {
  case 0:
  case 1: {
    auto* aligned = static_cast<QvDbAlignedDimensionImpl*>(d);
    aligned->point13 = points[0];
    aligned->point14 = points[1];
    aligned->obliqueAngle = oblique;
    if (kind == 0)
      static_cast<QvDbRotatedDimensionImpl*>(d)->rotation = rotation;
    break;
  }
  case 2:
  case 5: {
    auto* angular = static_cast<QvDb3PointAngularDimensionImpl*>(d);
    angular->point13 = points[0];
    angular->point14 = points[1];
    angular->point15 = points[2];
    if (kind == 2)
      static_cast<QvDb2LineAngularDimensionImpl*>(d)->arcPoint16 = toWorld(points[3], d->normal);
    break;
  }
  case 3:
  case 4: {
    auto* radial = static_cast<QvDbRadialDimensionImpl*>(d);
    radial->point15 = points[2];
    radial->leaderLength = leader;
    break;
  }
  case 6: {
    auto* ordinate = static_cast<QvDbOrdinateDimensionImpl*>(d);
    ordinate->point13 = points[0];
    ordinate->point14 = points[1];
    break;
  }
  }
  d->finishDxfKind();
  d->setBlockInsertionFromWorld(clone);
  d->regenerationPending = false;
  return dimension;
}

// ---- Viewports ----

// The VX record of the viewport record just read takes the viewport: its name says
// which VX record comes before it, and its on state switches the viewport.
void QvDwgR12FileLoader::linkViewport(QvDbEntity* entity)
{
  auto* viewport = static_cast<QvDbViewport*>(entity);
  viewport->objectImpl()->readRoundTripData(viewport, 0, m_version);
  const std::int16_t number = static_cast<QvDbViewportImpl*>(viewport->objectImpl())->storedListNumber;
  const TableEntry& vx = tables[kR12VxTable];
  for (const ViewportRecord& kept : viewportRecords) {
    if (kept.entityOffset != std::int64_t(m_entity.start))
      continue;
    const QvSmartPtr<QvDbVXTableRecord> record(kept.id.openObjectOrThrow(kForWrite));
    const int previous = std::atoi(record->getName().toUtf8().c_str());
    if (previous > 0 && std::size_t(previous) < vx.ids.size())
      record->setPreviousVxId(vx.ids[std::size_t(previous)]);
    record->setName(number == 1 ? QvString(u"1") : QvString());
    record->setViewportId(viewport->objectImpl()->objectId());
    if (number == currentViewportNumber)
      database()->databaseImpl()->vxHeaderId = kept.id;
    if (record->isOn())
      viewport->switchOn();
    else
      viewport->switchOff();
    return;
  }
}

// ---- Extended data ----

// The record's extended data by application: items before the first application are
// left out, applications and layers come by their index, and an application that
// extended data names stays after the purge.
void QvDwgR12FileLoader::convertExtendedData(QvDbEntity* entity)
{
  const std::vector<std::uint8_t>& bytes = m_entity.extendedData;
  const QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(const_cast<std::uint8_t*>(bytes.data()), std::uint32_t(bytes.size()));
  QvStaticRxObject<QvR12DwgFiler> in;
  in.open(stream.get(), this);
  QvSmartPtr<QvResBuf> head;
  QvResBuf* tail = nullptr;
  auto flush = [&] {
    if (head && head->nextInChain())
      entity->setXData(head.get());
    head = nullptr;
    tail = nullptr;
  };
  auto append = [&](int code) {
    QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(code);
    QvResBuf* added = item.get();
    if (tail)
      tail->setNext(added);
    else
      head = item;
    tail = added;
    return added;
  };
  while (stream->position() < bytes.size()) {
    const int code = 1000 + in.readUInt8();
    if (code == 1001) {
      flush();
      const std::int16_t index = in.readInt16();
      const QvSmartPtr<QvDbSymbolTableRecord> application(tableRecordId(kR12AppIdTable, index).openObjectOrThrow(kForWrite));
      if (!application || application->getName().isEmpty())
        throw QvError(eInvalidRegApp);
      application->recordImpl()->flags &= ~kDroppableRecord;
      append(code)->setString(application->getName());
      continue;
    }
    // Items outside an application are read over.
    QvSmartPtr<QvResBuf> loose;
    QvResBuf* item = head ? append(code) : (loose = QvResBuf::newResBuf(code)).get();
    switch (code) {
    case 1000:
    case 1004: {
      const std::uint8_t size = in.readUInt8();
      std::string value(size, '\0');
      in.readBytes(value.data(), size);
      if (code == 1000) {
        item->setString(textOf(value));
      }
      else {
        QvBinaryData data;
        for (char c : value)
          data.append(std::uint8_t(c));
        item->setBinary(data);
      }
      break;
    }
    case 1002:
      item->setString(in.readUInt8() == 0 ? u"{" : u"}");
      break;
    case 1003: {
      // A layer past the records is none; a layer named here counts as used.
      const std::int16_t index = in.readInt16();
      const TableEntry& layers = tables[kR12LayerTable];
      const bool known = index >= 0 && std::uint32_t(index) < layers.names.size();
      if (known)
        recordIdAt(kR12LayerTable, std::uint32_t(index), true);
      item->setString(known ? layers.names[std::size_t(index)] : QvString());
      break;
    }
    case 1005:
      item->setHandle(in.readHandle());
      break;
    case 1010:
    case 1011:
    case 1012:
    case 1013:
      item->setPoint(in.readPoint3d());
      break;
    case 1020:
    case 1021:
    case 1022:
    case 1023:
    case 1030:
    case 1031:
    case 1032:
    case 1033:
    case 1040:
    case 1041:
    case 1042:
      item->setDouble(in.readDouble());
      break;
    case 1070:
      item->setInt16(in.readInt16());
      break;
    case 1071:
      item->setInt32(in.readInt32());
      break;
    default:
      throw QvError(eInvalidGroupCode);
    }
  }
  flush();
}
