#include "solids/entities/QvDbSurface.h"

#include "database/classes/QvDbDwgClassMap.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDwgFieldIo.h"
#include "database/core/QvDxfFieldIo.h"
#include "entities/QvDbHelix.h"
#include "fileio/dwg/QvDwgFileController.h"
#include "fileio/dwg/QvDwgFileStream.h"
#include "solids/entities/QvDb3dSolid.h"
#include "solids/entities/QvDbBody.h"
#include "solids/entities/QvDbRegion.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr QvClassFilingData kSurfaceFiling{26, 0, 4095, u"SURFACE", u"ObjectDBX Classes"};
constexpr const char16_t* kSurfaceMarker = u"AcDbSurface";
constexpr std::int32_t kRegionType = 37;
constexpr std::int32_t kSolidType = 38;
constexpr std::int32_t kBodyType = 39;
constexpr int kBitSizeCode = 90;
constexpr int kDataCode = 310;
constexpr std::uint32_t kDataChunk = 127;

} // namespace

QV_DEFINE_MEMBERS_WITH(QvDbSurface, QvDbEntity, u"AcDbSurface", &QvDbSurface::createInstance, kSurfaceFiling)
QV_DEFINE_DB_FACTORY(QvDbSurface, QvDbSurfaceImpl)
QV_DEFINE_MEMBERS_WITH(QvDbPlaneSurface, QvDbSurface, u"AcDbPlaneSurface", &QvDbPlaneSurface::createInstance,
                       (QvClassFilingData{26, 0, 4095, u"PLANESURFACE", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbPlaneSurface, QvDbPlaneSurfaceImpl)

namespace {

bool isModelerType(std::int32_t code)
{
  return code == kRegionType || code == kSolidType || code == kBodyType;
}

// A new region, 3D solid or body holding the model.
QvSmartPtr<QvDbEntity> modelerEntity(std::int32_t code, QvModelerGeometry* geometry)
{
  QvSmartPtr<QvDbModelerGeometryEntity> made;
  if (code == kRegionType)
    made = QvDbRegion::makeObject();
  else if (code == kSolidType)
    made = QvDb3dSolid::makeObject();
  else
    made = QvDbBody::makeObject();
  made->setModelerGeometry(geometry);
  return made;
}

// An empty entity of the type code: a helix for its own code; else the class a DWG
// loader reading the record has for the number, whose error for a number it has none for
// ends the read; else the database module's fixed class. Null for a class that is no
// entity, and without a loader for a number the module lacks.
QvSmartPtr<QvDbEntity> entityOfType(std::int32_t code, const QvDbFiler* filer)
{
  if (code == QvDbSurfaceSource::kHelix)
    return QvDbHelix::instantiate();
  if (const QvSmartPtr<QvDwgInController> loader = QvDwgInController::cast(filer->controller()))
    return QvDbEntity::cast(loader->classForTypeNumber(code)->instantiate().get());
  QvDbDwgClassMap* classes = databaseModule();
  if (!classes || code <= 0 || code >= QvDbDwgClassMap::kEntryCount)
    return nullptr;
  return QvDbEntity::cast(classes->entryAt(code).instantiate().get());
}

QvModelerGeometry* geometryOf(const QvDbEntity* entity)
{
  const auto* holder = dynamic_cast<const QvDbModelerGeometryEntity*>(entity);
  return holder ? holder->modelerGeometry().get() : nullptr;
}

// The bytes a file's record has left; no bound for the other filers, which read what
// this system wrote.
std::uint64_t bytesLeft(QvDbDwgFiler* filer)
{
  const auto* stream = filer->filerKind() == kFileFiler ? dynamic_cast<QvDwgFileStream*>(filer) : nullptr;
  return stream ? stream->bits().bitsRemaining() / 8 : UINT64_MAX;
}

struct SurfaceFields
{
  template <class Io, class Impl> void operator()(Io& io, Impl& d) const
  {
    io.int16(d.uIsolines, 71);
    io.int16(d.vIsolines, 72);
  }
};

} // namespace

// ---- Source entities ----

void QvDbSurfaceSource::readDwg(QvDbDwgFiler* filer)
{
  *this = QvDbSurfaceSource();
  typeCode = filer->readInt32();
  if (typeCode == kNone)
    return;
  if (isModelerType(typeCode)) {
    QvSmartPtr<QvModelerGeometry> geometry;
    QvDbModelerGeometryImpl::readAcisBlockDwg(filer, geometry);
    entity = modelerEntity(typeCode, geometry.get());
    return;
  }
  entity = entityOfType(typeCode, filer);
  bitSize = filer->readInt32();
  const std::uint32_t count = std::uint32_t(bitSize / 8);
  if (bitSize < 0 || count > bytesLeft(filer))
    throw QvError(eDwgObjectImproperlyRead);
  data.setLength(count);
  if (count)
    filer->readBytes(data.writableData(), count);
}

void QvDbSurfaceSource::writeDwg(QvDbDwgFiler* filer) const
{
  filer->writeInt32(typeCode);
  if (typeCode == kNone)
    return;
  if (isModelerType(typeCode)) {
    QvDbModelerGeometryImpl::writeAcisBlockDwg(filer, geometryOf(entity.get()));
    return;
  }
  filer->writeInt32(bitSize);
  if (!data.isEmpty())
    filer->writeBytes(data.dataOrNull(), data.length());
}

int QvDbSurfaceSource::readDxf(QvDbDxfFiler* filer, std::int32_t code)
{
  *this = QvDbSurfaceSource();
  typeCode = code;
  if (typeCode == kNone)
    return eOk;
  if (isModelerType(typeCode)) {
    entity = modelerEntity(typeCode, QvDbModelerGeometryImpl::readSatDxf(filer).get());
    return eOk;
  }
  entity = entityOfType(typeCode, filer);
  if (filer->atFieldsEnd() || filer->nextCode() != kBitSizeCode)
    return eBadDxfSequence;
  bitSize = filer->readInt32();
  if (bitSize < 0)
    return eBadDxfSequence;
  const std::uint32_t expected = std::uint32_t(bitSize / 8);
  while (!filer->atFieldsEnd()) {
    if (filer->nextCode() != kDataCode) {
      filer->pushBackItem();
      break;
    }
    QvBinaryData chunk;
    filer->readBinaryChunk(chunk);
    if (chunk.length() > expected - data.length())
      return eBadDxfSequence;
    const std::uint32_t at = data.length();
    data.setLength(at + chunk.length());
    if (!chunk.isEmpty())
      std::memcpy(data.writableData() + at, chunk.dataOrNull(), chunk.length());
  }
  return data.length() == expected ? eOk : eBadDxfSequence;
}

void QvDbSurfaceSource::writeDxf(QvDbDxfFiler* filer, int code) const
{
  filer->writeInt32(code, typeCode);
  if (typeCode == kNone)
    return;
  if (isModelerType(typeCode)) {
    QvDbModelerGeometryImpl::writeSatDxf(filer, geometryOf(entity.get()));
    return;
  }
  filer->writeInt32(kBitSizeCode, bitSize);
  for (std::uint32_t at = 0; at < data.length(); at += kDataChunk)
    filer->writeBinaryChunk(kDataCode, data.dataOrNull() + at, std::min(kDataChunk, data.length() - at));
}

// ---- Surface ----

int QvDbSurface::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbModelerGeometryEntity::readDwgData(filer))
    return result;
  readDwgFields<SurfaceFields>(filer, *surfaceImpl());
  return eOk;
}

void QvDbSurface::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbModelerGeometryEntity::writeDwgData(filer);
  writeDwgFields<SurfaceFields>(filer, std::as_const(*surfaceImpl()));
}

int QvDbSurface::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbModelerGeometryEntity::readDxfData(filer))
    return result;
  readDxfSection<SurfaceFields>(filer, kSurfaceMarker, *surfaceImpl());
  return eOk;
}

void QvDbSurface::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbModelerGeometryEntity::writeDxfData(filer);
  writeDxfSection<SurfaceFields>(filer, kSurfaceMarker, std::as_const(*surfaceImpl()));
}

std::int16_t QvDbSurface::uIsolines() const
{
  requireReadAccess();
  return surfaceImpl()->uIsolines;
}

void QvDbSurface::setUIsolines(std::int32_t count)
{
  requireWriteAccess();
  surfaceImpl()->uIsolines = std::int16_t(count & 0xFFFF);
}

std::int16_t QvDbSurface::vIsolines() const
{
  requireReadAccess();
  return surfaceImpl()->vIsolines;
}

void QvDbSurface::setVIsolines(std::int32_t count)
{
  requireWriteAccess();
  surfaceImpl()->vIsolines = std::int16_t(count & 0xFFFF);
}
