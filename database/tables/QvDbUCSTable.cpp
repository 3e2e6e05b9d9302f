#include "database/tables/QvDbUCSTable.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDwgFieldIo.h"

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

template <class Io, class Impl>
void fileUcs(Io& io, Impl& d)
{
  io.point3d(d.ucsOrigin);
  io.vector3d(d.ucsXAxis);
  io.vector3d(d.ucsYAxis);
  if (io.filer()->dwgVersion() <= kDwgR14)
    return;
  io.real(d.ucsElevation);
  io.int16As(d.orthographicType);
  io.hardPointer(d.baseUcsId);
  io.hardPointer(d.namedUcsId);
  std::int16_t count = std::int16_t(d.orthoOrigins.length());
  io.int16(count);
  if constexpr (Io::kReading) {
    d.orthoOrigins.clear();
    for (std::int16_t i = 0; i < count; ++i) {
      QvDbUcsOrthoOrigin kept{};
      io.int16(kept.type);
      io.point3d(kept.origin);
      d.orthoOrigins.append(kept);
    }
  }
  else {
    for (const QvDbUcsOrthoOrigin& kept : d.orthoOrigins) {
      io.int16(kept.type);
      io.point3d(kept.origin);
    }
  }
}

}

int QvDbUCSTableRecord::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbSymbolTableRecord::readDwgData(filer))
    return result;
  QvDwgIn io(filer);
  fileUcs(io, *ucsImpl());
  return eOk;
}

void QvDbUCSTableRecord::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbSymbolTableRecord::writeDwgData(filer);
  QvDwgOut io(filer);
  fileUcs(io, std::as_const(*ucsImpl()));
}

// ---- DXF ----

namespace {

using UcsImpl = QvDbUCSTableRecordImpl;

bool baseUcsSet(const UcsImpl& d, QvDbDxfFiler*)
{
  return !d.baseUcsId.isNullId();
}

// The origins kept per orthographic type: 71 the type, 13 its origin.
void writeOrthoOrigins(const UcsImpl& d, QvDbDxfFiler* filer)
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

const QvDxfField<UcsImpl> kUcsFields[] = {
    {10, QvDxfValue::kPoint, &UcsImpl::ucsOrigin},
    {11, QvDxfValue::kPoint, &UcsImpl::ucsXAxis},
    {12, QvDxfValue::kPoint, &UcsImpl::ucsYAxis},
    {79, QvDxfValue::kInt16, &UcsImpl::orthographicType, kDxfCurrent, 22},
    {146, QvDxfValue::kReal, &UcsImpl::ucsElevation, kDxfCurrent, 22},
    {346, QvDxfValue::kId, &UcsImpl::baseUcsId, kDxfCurrent, 22, &baseUcsSet},
    {71, QvDxfValue::kInt16, &UcsImpl::orthographicType, kDxfCurrent, 22, nullptr, &writeOrthoOrigins,
     &readOrthoType},
    {13, QvDxfValue::kPoint, &UcsImpl::ucsOrigin, kDxfCurrent, 22, nullptr, [](const UcsImpl&, QvDbDxfFiler*) {},
     &readOrthoOrigin},
};

}

bool QvDbUCSTableRecord::readOwnDxfGroup(int code, QvDbDxfFiler* filer, QvDxfForm form)
{
  return readDxfField<UcsImpl>(filer, code, *ucsImpl(), kUcsFields, form);
}

void QvDbUCSTableRecord::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbSymbolTableRecord::writeDxfData(filer);
  writeDxfFields<UcsImpl>(filer, *ucsImpl(), kUcsFields, kDxfCurrent);
}

void QvDbUCSTableRecord::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  QvDbSymbolTableRecord::writeDxfR12Data(filer);
  writeDxfFields<UcsImpl>(filer, *ucsImpl(), kUcsFields, kDxfR12);
}
