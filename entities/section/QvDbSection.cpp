#include "entities/section/QvDbSection.h"

#include "database/core/QvDxfFieldIo.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "entities/QvDbLoadChecks.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"
#include "objects/render/QvDbSectionManager.h"
#include "objects/render/QvDbSectionSettings.h"

#include <algorithm>
#include <type_traits>

QV_DEFINE_MEMBERS_WITH(QvDbSection, QvDbEntity, u"AcDbSection", &QvDbSection::createInstance,
                       (QvClassFilingData{26, 0, 0x401, u"SECTIONOBJECT", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbSection, QvDbSectionImpl)

namespace {

constexpr const char16_t* kSectionMarker = u"AcDbSection";
constexpr std::int32_t kKeptFlags = 0x5;
// The fewest bits of a DWG point: three bit doubles of two bits.
constexpr std::uint32_t kPointBits = 6;

// The points from first to end, one group each in DXF.
template <class Filer>
void writePoints(Filer* filer, const QvArray<QvGePoint3d>& points, std::uint32_t first, std::uint32_t end, int code)
{
  for (std::uint32_t i = first; i < end; ++i) {
    if constexpr (std::is_base_of_v<QvDbDxfFiler, Filer>)
      filer->writePoint3d(code, points[i]);
    else
      filer->writePoint3d(points[i]);
  }
}

template <class Filer> void readPoints(Filer* filer, QvArray<QvGePoint3d>& points, std::int32_t count)
{
  for (std::int32_t i = 0; i < count; ++i)
    points.append(filer->readPoint3d());
}

struct SectionFields
{
  template <class Io, class Impl> void operator()(Io& io, Impl& d) const
  {
    constexpr bool kWritable = !std::is_const_v<Impl>;
    io.int32(d.state, 90);
    io.int32(d.flags, 91);
    io.string(d.name, 1);
    io.vector3d(d.planeDirection, 10);
    io.real(d.real40, 40);
    io.real(d.real41, 41);
    io.int16As(d.short70, 70);
    io.color(d.secondColor, 62);
    io.int32(d.vertexCount, 92);
    const auto vertexEnd = [&] { return std::uint32_t(d.vertexCount); };
    io.dwg(
        [&](auto* filer) {
          if constexpr (kWritable) {
            d.flags &= kKeptFlags;
            d.points.clear();
            readPoints(filer, d.points, checkedDwgCount(filer, d.vertexCount, kPointBits));
            readPoints(filer, d.points, checkedDwgCount(filer, filer->readInt32(), kPointBits));
          }
        },
        [&](auto* filer) {
          writePoints(filer, d.points, 0, vertexEnd(), 11);
          filer->writeInt32(std::int32_t(d.points.length() - vertexEnd()));
          writePoints(filer, d.points, vertexEnd(), d.points.length(), 12);
        });
    io.dxfOut(QvDxfGroup(11), [&](auto* filer) {
      writePoints(filer, d.points, 0, vertexEnd(), 11);
      filer->writeInt32(93, std::int32_t(d.points.length() - vertexEnd()));
      writePoints(filer, d.points, vertexEnd(), d.points.length(), 12);
    });
    io.hardOwner(d.settingsId, 360);
  }
};

} // namespace

QV_DWG_FIELDS_FILING(QvDbSection, QvDbEntity, impl, SectionFields)

int QvDbSection::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kSectionMarker))
    return eOk;
  QvDbSectionImpl* d = impl();
  d->points.clear();
  // The points of one code after their count, until another group comes.
  const auto takePoints = [&](int code, std::int64_t count) {
    for (std::int64_t taken = 0; taken < count && !filer->atFieldsEnd(); ++taken) {
      if (filer->nextCode() != code) {
        filer->pushBackItem();
        return;
      }
      d->points.append(filer->readPoint3d());
    }
  };
  while (!filer->atFieldsEnd()) {
    const std::int32_t code = filer->nextCode();
    if (code == 92) {
      d->vertexCount = filer->readInt32();
      takePoints(11, d->vertexCount);
    } else if (code == 93) {
      takePoints(12, filer->readInt32());
    } else {
      readDxfFields<SectionFields>(filer, code, kDxfCurrent, *d);
    }
  }
  d->flags &= kKeptFlags;
  // A count beyond the points read would fail the next save: the points given are the vertices.
  d->vertexCount = std::clamp<std::int32_t>(d->vertexCount, 0, std::int32_t(d->points.length()));
  return eOk;
}

void QvDbSection::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  writeDxfSection<SectionFields>(filer, kSectionMarker, std::as_const(*impl()));
}

QvDbObjectId QvDbSectionImpl::ensureSettings()
{
  QvDbDatabase* drawing = database();
  if (settingsId.isNullId() && drawing) {
    const QvSmartPtr<QvDbSectionSettings> settings = QvDbSectionSettings::makeObject();
    settingsId = drawing->addObject(settings.get(), objectId());
  }
  return settingsId;
}

void QvDbSection::closeHook()
{
  requireReadAccess();
  QvDbSectionImpl* d = impl();
  QvDbDatabase* drawing = d->database();
  if (!isNewObject() || !drawing || drawing->isSaving() || isUndoing() || isErased())
    return;
  QvSmartPtr<QvDbSectionManager> manager;
  if (const QvDbObjectId managerId = drawing->sectionManagerId(); managerId.isNullId()) {
    manager = QvDbSectionManager::makeObject();
    const QvSmartPtr<QvDbDictionary> named(drawing->namedObjectsDictionaryId().openObjectOrThrow(kForWrite).get());
    named->putEntry(kSectionManagerKey, manager.get());
  } else {
    manager = QvSmartPtr<QvDbSectionManager>(managerId.openObjectOrThrow(kForWrite));
  }
  manager->addSectionId(d->objectId());
  d->ensureSettings();
}

bool QvDbSection::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  const QvDbSectionImpl* d = impl();
  const QvArray<QvGePoint3d>& points = d->points;
  if (points.length() < 2)
    return true;
  std::uint32_t count = 0;
  if (d->state == 1)
    count = 2;
  else if (d->state == 2)
    count = points.length();
  if (count == 0)
    return true;
  const QvGeVector3d segment = points[1] - points[0];
  QvGeVector3d normal;
  if (!segment.isZeroLength() && !segment.parallelWithin(d->planeDirection))
    normal = segment.cross(d->planeDirection);
  worldDraw->geometryInterface().drawPolyline(std::int32_t(count), points.begin(), &normal, -1);
  return true;
}

int QvDbSection::transformInPlace(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  if (matrix.isDegenerate())
    return eOk;
  QvDbSectionImpl* d = impl();
  d->planeDirection.applyMatrix(matrix);
  for (std::uint32_t i = 0; i < d->points.length(); ++i)
    d->points.writableItem(i).applyMatrix(matrix);
  transformXData(matrix);
  return eOk;
}

std::int32_t QvDbSection::state() const
{
  requireReadAccess();
  return impl()->state;
}

QvString QvDbSection::name() const
{
  requireReadAccess();
  return impl()->name;
}

QvGeVector3d QvDbSection::planeDirection() const
{
  requireReadAccess();
  return impl()->planeDirection;
}

std::int32_t QvDbSection::vertexCount() const
{
  requireReadAccess();
  return impl()->vertexCount;
}

QvArray<QvGePoint3d> QvDbSection::points() const
{
  requireReadAccess();
  return impl()->points;
}

QvDbObjectId QvDbSection::settingsId() const
{
  requireReadAccess();
  return impl()->settingsId;
}
