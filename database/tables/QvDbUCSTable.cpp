#include "database/tables/QvDbUCSTable.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDxfFieldIo.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbUCSTableRecord, QvDbSymbolTableRecord, 63)
QV_DEFINE_DB_FACTORY(QvDbUCSTableRecord, QvDbUCSTableRecordImpl)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbUCSTable, QvDbSymbolTable, 62)
QV_DEFINE_DB_FACTORY(QvDbUCSTable, QvDbUCSTableImpl)

QvGePoint3d QvDbUCSTableRecord::origin() const
{
  requireReadAccess();
  return ucsImpl()->ucsOrigin;
}

void QvDbUCSTableRecord::setOrigin(const QvGePoint3d& origin)
{
  requireWriteAccess();
  ucsImpl()->ucsOrigin = origin;
}

QvGeVector3d QvDbUCSTableRecord::xAxis() const
{
  requireReadAccess();
  return ucsImpl()->ucsXAxis;
}

void QvDbUCSTableRecord::setXAxis(const QvGeVector3d& axis)
{
  requireWriteAccess();
  ucsImpl()->ucsXAxis = axis;
}

QvGeVector3d QvDbUCSTableRecord::yAxis() const
{
  requireReadAccess();
  return ucsImpl()->ucsYAxis;
}

void QvDbUCSTableRecord::setYAxis(const QvGeVector3d& axis)
{
  requireWriteAccess();
  ucsImpl()->ucsYAxis = axis;
}

QvGePoint3d QvDbUCSTableRecord::ucsBaseOrigin(std::int32_t orthographicType) const
{
  requireReadAccess();
  for (const QvDbUcsOrthoOrigin& kept : ucsImpl()->orthoOrigins) {
    if (kept.type == orthographicType)
      return kept.origin;
  }
  return ucsImpl()->ucsOrigin;
}

void QvDbUCSTableRecord::setUcsBaseOrigin(const QvGePoint3d& origin, std::int32_t orthographicType)
{
  requireWriteAccess();
  if (orthographicType < kTopView || orthographicType > kRightView)
    throw QvError(eInvalidInput);
  QvArray<QvDbUcsOrthoOrigin>& origins = ucsImpl()->orthoOrigins;
  for (std::uint32_t i = 0; i < origins.length(); ++i) {
    if (origins[i].type == orthographicType) {
      origins.writableItem(i).origin = origin;
      return;
    }
  }
  origins.append(QvDbUcsOrthoOrigin{std::int16_t(orthographicType), origin});
}

namespace {

using UcsImpl = QvDbUCSTableRecordImpl;

// The origins kept per orthographic type: DWG files their count and the pairs, DXF a
// type (71) followed by its origin (13) for each.
void readOrthoOriginsDwg(UcsImpl& d, QvDbDwgFiler* filer)
{
  const std::int16_t count = filer->readInt16();
  d.orthoOrigins.clear();
  for (std::int16_t i = 0; i < count; ++i) {
    const std::int16_t type = filer->readInt16();
    d.orthoOrigins.append(QvDbUcsOrthoOrigin{type, filer->readPoint3d()});
  }
}

void writeOrthoOriginsDwg(const UcsImpl& d, QvDbDwgFiler* filer)
{
  filer->writeInt16(std::int16_t(d.orthoOrigins.length()));
  for (const QvDbUcsOrthoOrigin& kept : d.orthoOrigins) {
    filer->writeInt16(kept.type);
    filer->writePoint3d(kept.origin);
  }
}

void writeOrthoOriginsDxf(const UcsImpl& d, QvDbDxfFiler* filer)
{
  for (const QvDbUcsOrthoOrigin& kept : d.orthoOrigins) {
    filer->writeInt16(71, kept.type);
    filer->writePoint3d(13, kept.origin);
  }
}

void readOrthoType(UcsImpl& d, QvDbDxfFiler* filer)
{
  d.orthoOrigins.append(QvDbUcsOrthoOrigin{filer->readInt16(), QvGePoint3d::originPoint});
}

void readOrthoOrigin(UcsImpl& d, QvDbDxfFiler* filer)
{
  const QvGePoint3d origin = filer->readPoint3d();
  if (!d.orthoOrigins.isEmpty())
    d.orthoOrigins.lastItemMutable().origin = origin;
}

struct UcsFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.point3d(d.ucsOrigin, 10);
    io.vector3d(d.ucsXAxis, 11);
    io.vector3d(d.ucsYAxis, 12);
    if (io.version() <= kDwgR14)
      return;
    // DXF files the type before the elevation, DWG after it.
    io.int16As(d.orthographicType, QvDxfGroup(79).currentOnly().dxfOnly());
    io.real(d.ucsElevation, QvDxfGroup(146).currentOnly());
    io.int16As(d.orthographicType);
    io.hardPointer(d.baseUcsId, QvDxfGroup(346).currentOnly().ifSet());
    io.hardPointer(d.namedUcsId);
    io.dwg([&](auto* filer) { readOrthoOriginsDwg(d, filer); }, [&](auto* filer) { writeOrthoOriginsDwg(d, filer); });
    io.dxf(QvDxfGroup(71).currentOnly(), [&](auto* filer) { readOrthoType(d, filer); },
           [&](auto* filer) { writeOrthoOriginsDxf(d, filer); });
    io.dxf(QvDxfGroup(13).currentOnly(), [&](auto* filer) { readOrthoOrigin(d, filer); }, [](auto*) {});
  }
};

}

QV_RECORD_FIELDS_FILING(QvDbUCSTableRecord, QvDbSymbolTableRecord, ucsImpl, UcsFields)
